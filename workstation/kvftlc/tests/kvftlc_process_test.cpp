// kvftlc run as a process in a throw-away workstation: the router directory on F:, files to
// receive and to send, the router send file list and the transfer log before and after, the
// exact lines printed, the log read back by kvextrct, stops from the keyboard script and from the
// parent stand-in, and the command lines and settings it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/netos/client/workstation_client.h"
#include "platform/netos/server/server.h"
#include "platform/wsacc/log_record.h"
#include "workstation/sfl/send_file_list.h"
#include "workstation/kvftlc/tests/lancopy_fixture.h"

namespace {

namespace fs = std::filesystem;
using kvtest::Drive;
using kvtest::ReadHostFile;
using kvtest::TLanCopyRun;
using kvtest::WriteHostFile;
using sfl::SendFileListRecord;
using wsacc::LogRecord;

// Checks the program from outside, by what it prints, returns and leaves on disk. SetUp builds a
// fresh workstation, the helpers write router and log records in their stored form, Kvftlc runs
// the built program, and Router and Log decode what it left. The expected lines and records are
// written out in full, so a change in wording, order or padding fails here. Tests that loop over
// cases call SetUp again or replace the files, because one run's records would otherwise feed the
// next. The three connections of this text give a usable LAN entry, one of another type and one
// without a user id.
const std::string CONFIG_TEXT =
    "NAME(LAN1)\nCONNECTION_TYPE(os2lan)\nUSER_ID(jsmith)\nREMOTEPATH(F:\\ROUTER)\nRECEIVE_PATH(C:\\RECV)\n"
    "NAME(HOST)\nCONNECTION_TYPE(APPC)\nUSER_ID(JSMITH)\n"
    "NAME(NOUSER)\nCONNECTION_TYPE(OS2LAN)\nREMOTEPATH(F:\\ROUTER)\n";

// The pattern repeats every 61 bytes. As 61 divides no power of two, a block of such a size copied
// twice or to the wrong place changes the content.
std::string Bytes(std::size_t size, char seed) {
  std::string bytes(size, 0);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 61);
  return bytes;
}

// A queued router record as another workstation would leave it. remoteName starts with the kind
// digit, and replace is '0' to keep an existing target, '1' to replace it or '2' to append.
SendFileListRecord RouterFile(const char* copy, const char* user, const char* remoteName, std::uint8_t replace) {
  SendFileListRecord r;
  r.dataLength = sfl::SFL_DATA_LENGTH;
  r.status = sfl::SFL_STATUS_QUEUED;
  codec::CopyText(r.fileName, copy);
  codec::CopyText(r.userId, user);
  codec::CopyText(r.remoteName, remoteName);
  r.replaceOption = replace;
  r.fileType = '1';
  // Lies a day before the clock the runs see, so a time carried over from the record can be told
  // from one set during the session.
  r.sflTime = {2026, 12, 20, 8, 30, 0, 0};
  return r;
}

// A log record waiting to be sent. It has no remote name and no time, so what the router list
// shows for these comes from the program.
LogRecord QueuedSend(const char* fileName, const char* user, std::uint8_t action) {
  LogRecord r;
  r.recordNumber = 1;
  r.hasKind = 1;
  r.kind = wsacc::LOG_KIND_QUEUED;
  r.hasFileName = 1;
  codec::CopyText(r.fileName, fileName);
  r.hasUserId = 1;
  codec::CopyText(r.userId, user);
  r.hasAction = 1;
  r.action = action;
  r.hasFileType = 1;
  r.fileType = '1';
  return r;
}

// Builds the progress line of one file: 0K first, then each count after a carriage return that
// redraws the line. 5000 bytes give 3, 5, 5. An empty list leaves the bare 0K of a copy that
// failed before counting anything.
std::string FileLines(const char* code, const char* name, std::initializer_list<int> counts) {
  char head[64];
  std::snprintf(head, sizeof head, "%s - File: - %-12s", code, name);
  std::string out = std::string(head) + " - 0K";
  for (int count : counts) out += "\r" + std::string(head) + " - " + std::to_string(count) + "K";
  return out;
}

// Gives each test an empty workstation with drive C: for the local files and F: for the router,
// and static helpers that work on the files directly, without going through the program.
class KvftlcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(kvtest::TempWorkstation());
    fs::create_directories(kvtest::TempWorkstation());
    wsacc::PcConfigBlock config;
    codec::CopyText(config.commConfigPath, "C:\\KELVAN\\KVCOMCFG.DAT");
    // In lower case on purpose: the runs without a connection argument find LAN1 through it.
    codec::CopyText(config.defaultConnection, "lan1");
    // LAN1 names a receive path of its own, so files turning up in RECV also show that the
    // connection's path goes before this one.
    codec::CopyText(config.receiveDirectory, "C:\\DEFAULT");
    kvtest::WritePcConfig(config);
    WriteHostFile(Drive('C') / "KELVAN" / "KVCOMCFG.DAT", kvtest::EncipherConfig(CONFIG_TEXT));
    fs::create_directories(Drive('C') / "RECV");
    fs::create_directories(Drive('F') / "ROUTER");
  }

  // Named after LAN1's user id, which the configuration text has in lower case.
  static fs::path RouterList() { return Drive('F') / "ROUTER" / "JSMITH.SFL"; }
  static void WriteRouter(const std::vector<SendFileListRecord>& records) {
    WriteHostFile(RouterList(), kvtest::EncodeSfl(records));
  }
  static std::vector<SendFileListRecord> Router() { return kvtest::DecodeSfl(ReadHostFile(RouterList())); }

  static std::vector<LogRecord> Log() {
    const std::string bytes = ReadHostFile(wsacc::TransferLogFilePath());
    std::vector<LogRecord> records;
    // The log is a plain row of fixed-length records; a partial one at the end would not be
    // decoded.
    for (std::size_t at = 0; at + wsacc::LOG_RECORD_LENGTH <= bytes.size(); at += wsacc::LOG_RECORD_LENGTH) {
      LogRecord r;
      codec::Decode(wsacc::LOG_RECORD_LAYOUT,
                    std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, wsacc::LOG_RECORD_LENGTH), r);
      records.push_back(r);
    }
    return records;
  }

  static TLanCopyRun Kvftlc(const std::vector<std::string>& arguments, std::map<std::string, std::string> env = {}) {
    return kvtest::RunBuilt("kvftlc", arguments, env);
  }
};

// The full round in one run: a file received, a file of another user left alone, a file sent and
// deleted, and an acknowledgement taken.
TEST_F(KvftlcTest, SessionReceivesSendsAndTakesAcknowledgements) {
  WriteHostFile(Drive('F') / "ROUTER" / "14000000.00", Bytes(5000, 'a'));
  WriteHostFile(Drive('F') / "ROUTER" / "14000000.01", "for somebody else");
  // GONE.TXT is not created, because taking an acknowledgement moves no file. The lower-case user
  // id below must still match JSMITH.
  SendFileListRecord ack = RouterFile("F:\\ROUTER\\GONE.TXT", "HOSTUSR", "1DATA.BIN", '1');
  ack.status = sfl::SFL_STATUS_ACKNOWLEDGE;
  codec::CopyText(ack.ackUserId, "jsmith");
  WriteRouter({RouterFile("F:\\ROUTER\\14000000.00", "JSMITH", "1report.txt", '1'),
               RouterFile("F:\\ROUTER\\14000000.01", "OTHER", "1OTHER.TXT", '1'), ack});
  WriteHostFile(Drive('C') / "OUT" / "DATA.BIN", Bytes(100, 'A'));
  kvtest::WriteTransferLog({QueuedSend("C:\\OUT\\DATA.BIN", "HOSTUSR", '3')});

  // No arguments, so the connection and the user id both come from the configuration.
  const TLanCopyRun run = Kvftlc({});
  EXPECT_EQ(run.exitCode, 0);
  // Of the two line ends after a file, the first closes its progress line and the second closes
  // the phase.
  EXPECT_EQ(run.printed, "LCF001I - Receiving files.\n" + FileLines("LCF002I", "REPORT.TXT", {3, 5, 5}) + "\n\n" +
                             "LCF011I - Sending files.\n" + FileLines("LCF012I", "DATA.BIN", {1}) + "\n\n" +
                             "LCF023E - Receiving acknowledgements.\n" + "LC2066I - File transfer complete.\n");

  EXPECT_EQ(ReadHostFile(Drive('C') / "RECV" / "REPORT.TXT"), Bytes(5000, 'a'));
  EXPECT_FALSE(fs::exists(Drive('C') / "OUT" / "DATA.BIN")) << "sent with action DELETE";
  // The send target is named from the clock: the 21st, 10:00:00.00.
  EXPECT_EQ(ReadHostFile(Drive('F') / "ROUTER" / "150A0000.00"), Bytes(100, 'A'));

  const std::vector<SendFileListRecord> router = Router();
  // The three records from before plus the one appended for the sent file.
  ASSERT_EQ(router.size(), 4u);
  SendFileListRecord received = RouterFile("F:\\ROUTER\\14000000.00", "JSMITH", "1report.txt", '1');
  received.status = sfl::SFL_STATUS_SENT;
  std::memcpy(received.reasonCode, "0000", 4);
  SendFileListRecord takenAck = ack;
  // 'q' is 113, the acknowledge status 49 with the taken bit 64 added.
  takenAck.status = 'q';
  // The sent file's record is built field by field: the addressee HOSTUSR becomes its user, and
  // the session's JSMITH is the one to be acknowledged.
  SendFileListRecord sent;  // as the conversion and the append make it
  sent.dataLength = sfl::SFL_DATA_LENGTH;
  sent.status = sfl::SFL_STATUS_QUEUED;
  std::memcpy(sent.reasonCode, "0000", 4);
  sent.sflTime = {2026, 12, 21, 10, 0, 0, 0};
  // Day 21 is 15 in hexadecimal and hour 10 is 0A; minutes, seconds and hundredths are zero.
  codec::CopyText(sent.fileName, "F:\\ROUTER\\150A0000.00");
  codec::CopyText(sent.ackUserId, "JSMITH");
  sent.fileType = '1';
  // The log's delete action '3' appears in the list as '1'.
  sent.afterSendAction = '1';
  codec::CopyText(sent.remoteName, "1DATA.BIN");
  codec::CopyText(sent.userId, "HOSTUSR");
  // Compares the whole file, so the other user's record must have kept its bytes as well.
  EXPECT_EQ(ReadHostFile(RouterList()),
            kvtest::EncodeSfl({received, RouterFile("F:\\ROUTER\\14000000.01", "OTHER", "1OTHER.TXT", '1'), takenAck,
                               sent}));

  const std::vector<LogRecord> log = Log();
  // The queued record is updated in its place and so stays ahead of the start record; the received
  // file, the acknowledgement and the end record follow.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[0].kind, wsacc::LOG_KIND_SENT);
  EXPECT_STREQ(log[0].reasonCode, "0000");
  EXPECT_STREQ(log[0].ackUserId, "JSMITH");
  EXPECT_EQ(log[1].kind, wsacc::LOG_KIND_SESSION);
  EXPECT_EQ(log[1].qualifier, 0);
  EXPECT_EQ(log[2].kind, wsacc::LOG_KIND_RECEIVED);
  EXPECT_STREQ(log[2].fileName, "C:\\RECV\\REPORT.TXT");
  EXPECT_EQ(log[2].nameKind, '1');
  EXPECT_EQ(log[3].kind, wsacc::LOG_KIND_ACKNOWLEDGE);
  // The remote name without its kind digit, not the router path GONE.TXT.
  EXPECT_STREQ(log[3].fileName, "DATA.BIN");
  EXPECT_EQ(log[4].qualifier, wsacc::LOG_QUALIFIER_END);

  // The log extract reads what the session left; its output lands in the current directory of
  // the workstation's current drive.
  const fs::path cwd = kvtest::TempWorkstation() / "run";
  fs::create_directories(cwd);
  const TLanCopyRun extract = kvtest::RunBuilt("kvextrct", {}, {}, cwd);
  EXPECT_EQ(extract.exitCode, 0) << extract.printed;
  const std::string lines = ReadHostFile(kvtest::Drive('C') / "EXTRACT.FLE");
  const std::string blankTail = R"("","","","","","","","","","","",,"",0,0)";
  // Records 3 and 4 keep the time of their router records, while 1, 2 and 5 show the run's clock.
  // The acknowledgement's user id stays in lower case, since matching it does not rewrite it.
  EXPECT_EQ(lines,
            R"(1,"SENT",12/21/2026,10:00:00,"0000",0,"C:\OUT\DATA.BIN","BINARY","JSMITH","","DELETE","","","DATA.BIN","HOSTUSR","","","","",,"",0,0)"
            "\r\n"
            R"(2,"START SESSION",12/21/2026,10:00:00,"0000",0,"","BINARY",)" + blankTail + "\r\n" +
            R"(3,"RECEIVED",12/20/2026,08:30:00,"0000",0,"C:\RECV\REPORT.TXT","BINARY","","","","","","C:\RECV\REPORT.TXT","JSMITH","","","REPLACE","",,"",0,0)"
            "\r\n"
            R"(4,"ACKNOWLEDGE",12/20/2026,08:30:00,"0000",0,"DATA.BIN","BINARY","jsmith","","","","","DATA.BIN","HOSTUSR","","","REPLACE","",,"",0,0)"
            "\r\n"
            R"(5,"END SESSION",12/21/2026,10:00:00,"0000",0,"","BINARY",)" + blankTail + "\r\n");
}

// Each case is refused while the settings are read, before the router list or the log is opened.
// The user id ABCDEFGHIJK has 11 characters, one over the limit.
TEST_F(KvftlcTest, RefusedCommandLinesAndSettingsTouchNothing) {
  // 2 is the system's code for a file not found; the second code is fixed at 0 for this message.
  const std::string codesMissing = "Error codes: 2, 0\n";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void()> arrange;
    // The program returns -1, which a process exit status of eight bits shows as 255.
    int exitCode;
    std::string printed;
  } cases[] = {
      {"four arguments", {"LAN1", "JSMITH", "/T", "/R"}, {}, 255,
       "LC2050I - Usage:\n      KVFTLC <connection> [<userid>] [<option>]\n"},
      {"a user id longer than the session holds", {"LAN1", "ABCDEFGHIJK"}, {}, 255,
       "LC2050I - Usage:\n      KVFTLC <connection> [<userid>] [<option>]\n"},
      {"unknown connection", {"nope"}, {}, 255, "LC2052E - Connection not found in config file.\n"},
      {"a third word", {"LAN1", "JSMITH", "MORE"}, {}, 255, "LC2052E - Connection not found in config file.\n"},
      {"not a LAN connection", {"host"}, {}, 255, "LC2053E - Cannot use this connection.\n"},
      {"no user id anywhere", {"NOUSER"}, {}, 255, "LC2065E - No userid is specified for this connection.\n"},
      {"no configuration file", {"LAN1"}, [] { fs::remove(Drive('C') / "KELVAN" / "KVCOMCFG.DAT"); }, 255,
       "LC2051E - Error opening communications config file.\n" + codesMissing},
      {"no PC configuration", {"LAN1"}, [] { fs::remove(wsacc::PcConfigFilePath()); }, 255,
       "LC2063E - Error reading PC configuration. RC=2/1538\n"},
  };
  for (const auto& c : cases) {
    // An earlier case may have removed a configuration file, so the workstation is built anew.
    SetUp();
    WriteRouter({RouterFile("F:\\ROUTER\\X.00", "JSMITH", "1X.TXT", '1')});
    const std::string routerBefore = ReadHostFile(RouterList());
    // Runs after the set-up, which would otherwise put the removed file back. A case without an
    // arrangement holds an empty function, which tests as false.
    if (c.arrange) c.arrange();
    const TLanCopyRun run = Kvftlc(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.printed, c.printed) << c.name;
    EXPECT_EQ(ReadHostFile(RouterList()), routerBefore) << c.name;
    // The log would come into being with the start record, so its absence shows that the session
    // did not begin.
    EXPECT_FALSE(fs::exists(wsacc::TransferLogFilePath())) << c.name;
  }
}

// The test process keeps the list open for update while the program tries to do the same.
TEST_F(KvftlcTest, ARouterListHeldElsewhereEndsWithCodeOne) {
  WriteRouter({});
  std::uint16_t handle = 0, rc2 = 0;
  ASSERT_EQ(sfl::AllocateSflHandle(handle, "F:\\ROUTER\\JSMITH.SFL", rc2), 0);
  ASSERT_EQ(sfl::OpenSendFileList(handle, sfl::SFL_MODE_UPDATE, rc2), 0);
  const TLanCopyRun run = Kvftlc({"LAN1"});
  // Released before the checks, so the list is free again whatever they find.
  sfl::ReleaseSflHandle(handle, rc2);
  EXPECT_EQ(run.exitCode, 1);
  // 32 is the system's code for a sharing violation. This failure has exit code 1 to itself, apart
  // from the general 255.
  EXPECT_EQ(run.printed, "LC2058E - Unable to open router SFL access.\nError codes: 32, 0\n");
  EXPECT_FALSE(fs::exists(wsacc::TransferLogFilePath()));
}

// First both phases are skipped, then an option stands where the connection would be.
TEST_F(KvftlcTest, OptionsSkipPhasesAndPositionsCountThem) {
  WriteHostFile(Drive('F') / "ROUTER" / "A.00", "abc");
  // The record is for CONN but lies in JSMITH's list, so it can be received only when the command
  // line makes CONN the session's user.
  WriteRouter({RouterFile("F:\\ROUTER\\A.00", "CONN", "1A.TXT", '1')});
  // Lower-case options, which the program has to accept like /T and /R.
  TLanCopyRun run = Kvftlc({"LAN1", "/t", "/r"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.printed, "LCF023E - Receiving acknowledgements.\nLC2066I - File transfer complete.\n");
  std::vector<LogRecord> log = Log();
  // The start and end records are written even though no phase ran.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].qualifier, 0);
  EXPECT_EQ(log[1].qualifier, wsacc::LOG_QUALIFIER_END);

  // "/R CONN": the default connection, CONN as the user id, so its file is received.
  run = Kvftlc({"/R", "CONN"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.printed, "LCF001I - Receiving files.\n" + FileLines("LCF002I", "A.TXT", {1}) + "\n\n" +
                             "LCF023E - Receiving acknowledgements.\nLC2066I - File transfer complete.\n");
  EXPECT_EQ(ReadHostFile(Drive('C') / "RECV" / "A.TXT"), "abc");
}

// Three ways for a receive to fail: the target exists and may not be replaced, the name lies
// outside the receive directory, and the router's copy is missing. None of them ends the session
// or changes its exit code.
TEST_F(KvftlcTest, FailedFilesAreMarkedAndTheSessionGoesOn) {
  WriteHostFile(Drive('F') / "ROUTER" / "A.00", "new");
  WriteHostFile(Drive('F') / "ROUTER" / "B.00", "outside");
  WriteHostFile(Drive('C') / "RECV" / "A.TXT", "kept");
  WriteRouter({RouterFile("F:\\ROUTER\\A.00", "JSMITH", "1A.TXT", '0'),
               RouterFile("F:\\ROUTER\\B.00", "JSMITH", "2C:\\AUTOEXEC.BAT", '1'),
               RouterFile("F:\\ROUTER\\MISSING.00", "JSMITH", "1M.TXT", '1')});
  const TLanCopyRun run = Kvftlc({"LAN1", "/R"});
  EXPECT_EQ(run.exitCode, 0);
  // B.00 has no 0K, because its target name is turned down before a copy starts. The line then
  // shows the router copy's name, padded to 12 characters.
  EXPECT_EQ(run.printed, "LCF001I - Receiving files.\n" + FileLines("LCF002I", "A.TXT", {}) +
                             " *Error*  RC = 2810\n" + "LCF002I - File: - B.00         *Error*  RC = 2005\n" +
                             FileLines("LCF002I", "M.TXT", {}) + " *Error*  RC = 2002\n\n" +
                             "LCF023E - Receiving acknowledgements.\nLC2066I - File transfer complete.\n");
  EXPECT_EQ(ReadHostFile(Drive('C') / "RECV" / "A.TXT"), "kept") << "a NOREP target stays as it was";
  EXPECT_FALSE(fs::exists(Drive('C') / "AUTOEXEC.BAT"));
  EXPECT_FALSE(fs::exists(Drive('C') / "RECV" / "M.TXT"));
  const std::vector<SendFileListRecord> router = Router();
  // Failed files are marked in their own records; nothing is appended to the list.
  ASSERT_EQ(router.size(), 3u);
  const char* reasons[] = {"2810", "2005", "2002"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(router[i].status, sfl::SFL_STATUS_QUEUED_ERROR) << i;
    EXPECT_EQ(std::string(router[i].reasonCode, 4), reasons[i]) << i;
  }
  const std::vector<LogRecord> log = Log();
  // Start, three failed files, end; index 1 is the first failure.
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[1].kind, wsacc::LOG_KIND_RECEIVED);
  EXPECT_EQ(log[1].qualifier, wsacc::LOG_QUALIFIER_ERROR);
}

// The two ESC have to follow each other directly: with an x between them the session runs to its
// end.
TEST_F(KvftlcTest, EscapeTwiceFromTheKeyboardStopsTheSession) {
  const struct {
    const char* keys;
    bool stops;
  } cases[] = {{"\x1b\x1b", true}, {"\x1bx\x1b", false}};
  for (const auto& c : cases) {
    SetUp();
    WriteHostFile(Drive('F') / "ROUTER" / "BIG.00", Bytes(5000, 'a'));
    WriteHostFile(Drive('C') / "RECV" / "BIG.TXT", "old content");
    // Replace option '2' appends, so a stop has to restore the old content and not just delete the
    // target.
    WriteRouter({RouterFile("F:\\ROUTER\\BIG.00", "JSMITH", "1BIG.TXT", '2')});
    const TLanCopyRun run = Kvftlc({"LAN1"}, {{"KV_KBD_SCRIPT", c.keys}});
    const std::vector<LogRecord> log = Log();
    if (c.stops) {
      EXPECT_EQ(run.exitCode, 255);
      // The single count shows that the copy stopped after its first block. The stop is announced
      // once, by the copy itself.
      EXPECT_EQ(run.printed, "LCF001I - Receiving files.\n" + FileLines("LCF002I", "BIG.TXT", {3}) +
                                 "\nUser Terminated File Transfer\n *Error*  RC = 2803\n" +
                                 "LCF020E - Error During File Transfer - Files May Still Be Queued\n\n");
      EXPECT_EQ(ReadHostFile(Drive('C') / "RECV" / "BIG.TXT"), "old content") << "the append is taken back";
      EXPECT_EQ(Router()[0].status, sfl::SFL_STATUS_QUEUED_ERROR);
      ASSERT_EQ(log.size(), 2u) << "no end record";
      EXPECT_EQ(log[1].qualifier, wsacc::LOG_QUALIFIER_ERROR);
    } else {
      EXPECT_EQ(run.exitCode, 0) << run.printed;
      EXPECT_EQ(ReadHostFile(Drive('C') / "RECV" / "BIG.TXT"), "old content" + Bytes(5000, 'a'));
      // Start record, received file and end record.
      EXPECT_EQ(log.size(), 3u);
    }
  }
}

TEST_F(KvftlcTest, TheParentStandInShowsThePostedTextsAndCanStopTheSession) {
  WriteHostFile(Drive('F') / "ROUTER" / "BIG.00", Bytes(5000, 'a'));
  WriteRouter({RouterFile("F:\\ROUTER\\BIG.00", "JSMITH", "1BIG.TXT", '1')});
  const char* binDir = std::getenv("KV_BIN_DIR");
  const std::string program = std::string(binDir != nullptr ? binDir : ".") + "/kvftlc";

  // /P counts among the three arguments.
  TLanCopyRun run = kvtest::RunBuilt("kvlcparent", {"--suffix", "main", program, "LAN1", "/T", "/R"});
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_EQ(run.printed, "LC2050I - Usage:\n      KVFTLC <connection> [<userid>] [<option>]\nLC XFER DONE\n");
  run = kvtest::RunBuilt("kvlcparent", {"--suffix", "main", program, "LAN1", "/T"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.printed, "LCF011I - Sending files.\n\nLCF023E - Receiving acknowledgements.\n"
                         "LC2066I - File transfer complete.\nLC XFER DONE\n");
  // The refused first run logged nothing, so these are the start and end records of the second.
  EXPECT_EQ(Log().size(), 2u);

  // Keys posted with the second text: the program sees them at its next post and stops after
  // the block; the rest of its texts go out without waiting to be taken.
  run = kvtest::RunBuilt("kvlcparent", {"--stop-after", "2", program, "LAN1"});
  EXPECT_EQ(run.exitCode, 255);
  // BIG.TXT padded to 12 characters, as the progress line prints it; what follows it is left open.
  const std::string line = "LCF002I - File: - BIG.TXT     ";
  // Texts that overwrite untaken ones after the stop may be missed; the last is always there.
  EXPECT_TRUE(run.printed.starts_with("LCF001I - Receiving files.\n" + line)) << run.printed;
  EXPECT_TRUE(run.printed.ends_with("LC XFER DONE\n")) << run.printed;
  // The part already copied is removed again, since there was no earlier file to restore.
  EXPECT_FALSE(fs::exists(Drive('C') / "RECV" / "BIG.TXT"));
  EXPECT_EQ(Log().size(), 4u) << "this session's start record and its failed file, no end record";
}

// With a node id set, records are chosen by node in both directions. Each list holds records that
// a choice by user would have decided differently.
TEST_F(KvftlcTest, AWorkstationWithANodeIdTakesByNode) {
  wsacc::PcConfigBlock config;
  codec::CopyText(config.commConfigPath, "C:\\KELVAN\\KVCOMCFG.DAT");
  codec::CopyText(config.defaultConnection, "LAN1");
  config.nodeIdFlag = 1;
  codec::CopyText(config.nodeId, "NODEA");
  kvtest::WritePcConfig(config);
  WriteHostFile(Drive('F') / "ROUTER" / "MINE.00", "mine");
  WriteHostFile(Drive('F') / "ROUTER" / "ANY.00", "any");
  SendFileListRecord mine = RouterFile("F:\\ROUTER\\MINE.00", "SOMEONE", "1MINE.TXT", '1');
  // Lower case against NODEA, so the comparison must ignore case.
  codec::CopyText(mine.nodeId, "nodea");
  SendFileListRecord any = RouterFile("F:\\ROUTER\\ANY.00", "JSMITH", "1ANY.TXT", '1');
  // Addressed to the session's own user, yet not received, because "*" names no node.
  codec::CopyText(any.nodeId, "*");
  WriteRouter({mine, any});
  std::vector<LogRecord> queued;
  // The three records share one source file. Only the one for NODEB may be sent; NODEA is this
  // workstation, and "*" goes nowhere.
  for (const char* node : {"NODEB", "NODEA", "*"}) {
    LogRecord r = QueuedSend("C:\\OUT\\DATA.BIN", "HOSTUSR", '2');
    r.recordNumber = static_cast<std::uint16_t>(queued.size() + 1);
    r.hasNodeId = 1;
    codec::CopyText(r.nodeId, node);
    r.hasRenameExtension = 1;
    // The source is renamed with the log's full text, giving DATA.OLD, while the router list has
    // room for three characters.
    codec::CopyText(r.renameExtension, ".OLD");
    queued.push_back(r);
  }
  kvtest::WriteTransferLog(queued);
  WriteHostFile(Drive('C') / "OUT" / "DATA.BIN", "data");

  const TLanCopyRun run = Kvftlc({});
  EXPECT_EQ(run.exitCode, 0) << run.printed;
  EXPECT_EQ(ReadHostFile(Drive('C') / "RECV" / "MINE.TXT"), "mine") << "addressed to this node, whoever the user";
  EXPECT_FALSE(fs::exists(Drive('C') / "RECV" / "ANY.TXT"));
  EXPECT_EQ(ReadHostFile(Drive('C') / "OUT" / "DATA.OLD"), "data") << "the sent source renamed";
  EXPECT_FALSE(fs::exists(Drive('C') / "OUT" / "DATA.BIN"));

  const std::vector<SendFileListRecord> router = Router();
  // The two records from before and one appended.
  ASSERT_EQ(router.size(), 3u) << "only the record for another node was sent";
  EXPECT_STREQ(router[2].nodeId, "NODEB");
  // The sender's own node goes along, so that the acknowledgement can find its way back.
  EXPECT_STREQ(router[2].ackNodeId, "NODEA");
  EXPECT_STREQ(router[2].renameExtension, ".OL") << "cut to the list's three characters";
  const std::vector<LogRecord> log = Log();
  // The three queued records keep their places ahead of the session's records, so index 0 is the
  // one for NODEB.
  EXPECT_EQ(log[0].kind, wsacc::LOG_KIND_SENT);
  EXPECT_EQ(log[1].kind, wsacc::LOG_KIND_QUEUED);
  EXPECT_EQ(log[2].kind, wsacc::LOG_KIND_QUEUED);
}

}  // namespace

namespace {

// The session's user id must be the user the workstation is logged in as.
TEST_F(KvftlcTest, TheSessionUserIsTheUserLoggedIn) {
  // Lies beside the workstation directory, not in it, and carries the process id so that parallel
  // test runs do not share a network.
  const fs::path network = kvtest::TempWorkstation().parent_path() / ("kv_net_" + std::to_string(::getpid()));
  fs::remove_all(network);
  ::setenv("KV_NETWORK", network.c_str(), 1);
  netos::ServerSettings settings;
  settings.name = "HUB";
  ASSERT_EQ(netos::TServer::Create(settings, "SECRET"), KR_SUCCESS);
  {
    // The inner block closes the server before the client attaches to it.
    std::unique_ptr<netos::TServer> server;
    ASSERT_EQ(netos::TServer::Open("HUB", server), KR_SUCCESS);
    ASSERT_EQ(server->CreateObject("JSMITH", netos::OT_USER, 0, 0x31), KR_SUCCESS);
    ASSERT_EQ(server->SetObjectPassword(1, "JSMITH", netos::OT_USER, "", "PW"), KR_SUCCESS);
  }
  auto& client = netos::TWorkstationClient::Get();
  std::uint16_t id = 0;
  ASSERT_EQ(client.Attach("HUB", id), KR_SUCCESS);

  // The id may differ from the login in case but not in name. In the last case the refused id
  // comes from the connection, not from the command line.
  const struct {
    const char* user;
    const char* password;
    std::vector<std::string> arguments;
    bool refused;
  } cases[] = {
      {"JSMITH", "PW", {"LAN1"}, false},
      {"JSMITH", "PW", {"LAN1", "jsmith"}, false},
      {"JSMITH", "PW", {"LAN1", "BROWN"}, true},
      {"SUPERVISOR", "SECRET", {"LAN1"}, true},
  };
  for (const auto& c : cases) {
    // Written anew for each case, because an accepted run changes the record's status.
    WriteHostFile(Drive('F') / "ROUTER" / "X.00", "abc");
    WriteRouter({RouterFile("F:\\ROUTER\\X.00", "JSMITH", "1X.TXT", '1')});
    // The login is made in the test process; the program started next has to see it as the
    // workstation's own.
    ASSERT_EQ(client.Login(id, c.user, netos::OT_USER, c.password), KR_SUCCESS) << c.user;
    const TLanCopyRun run = Kvftlc(c.arguments);
    const std::string who = std::string(c.user) + " as " + c.arguments.back();
    if (c.refused) {
      EXPECT_EQ(run.exitCode, 255) << who;
      // The message shows the id in upper case, as the program converts its arguments before using
      // them.
      std::string upper = c.arguments.back();
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(run.printed, "LC2064E - Userid " + (c.arguments.size() > 1 ? upper : std::string("JSMITH")) +
                                 " is not the user logged in at this workstation.\n")
          << who;
      // Still queued, so the rightful user can receive the file later.
      EXPECT_EQ(Router()[0].status, sfl::SFL_STATUS_QUEUED) << who;
      EXPECT_FALSE(fs::exists(Drive('C') / "RECV" / "X.TXT")) << who;
    } else {
      EXPECT_EQ(run.exitCode, 0) << who << run.printed;
      EXPECT_EQ(ReadHostFile(Drive('C') / "RECV" / "X.TXT"), "abc") << who;
      // The refused cases that follow check that this file is absent.
      fs::remove(Drive('C') / "RECV" / "X.TXT");
    }
  }
  client.Detach(id);
  fs::remove_all(network);
}

}  // namespace
