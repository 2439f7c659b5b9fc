// The LAN copy program's parts in process: the cipher, the configuration file's reader, the
// reason codes, the received-name rule and the two record conversions.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include "platform/dos/dos.h"
#include "workstation/kvftlc/comm_config.h"
#include "workstation/kvftlc/tests/lancopy_fixture.h"
#include "workstation/kvftlc/transfer_file.h"

namespace {

using namespace kvftlc;

// Checks the transfer parts by direct calls, without starting the program. The cipher tests and
// the configuration reader share one process-wide cipher state, so a set-up has to come before any
// enciphering or deciphering. The configuration tests write an enciphered file to drive C: and
// read it back through the open, read, find and close calls. The remaining tests are tables of
// cases for reason codes, target names and the conversions between router and log records.
TEST(CommCipher, DecipherRestoresAcrossPositionBoundaries) {
  const CipherKey key = CommConfigKey();
  ASSERT_EQ(CipherRequest(CIPHER_SET_UP, key.size(), 0, key.data(), nullptr), 0);
  std::vector<std::uint8_t> plain(700);
  // The byte values wrap after 255, so the 700 bytes repeat the run 0 to 255.
  std::iota(plain.begin(), plain.end(), 0);
  // Position 250 crosses 256 after six bytes, and 65500 plus 700 bytes runs past 65535, the
  // largest 16-bit position.
  for (std::uint16_t position : {0, 250, 65500}) {
    std::vector<std::uint8_t> buffer = plain;
    ASSERT_EQ(CipherRequest(CIPHER_ENCIPHER, buffer.size(), position, buffer.data(), buffer.data()), 0);
    EXPECT_NE(buffer, plain) << position;
    ASSERT_EQ(CipherRequest(CIPHER_DECIPHER, buffer.size(), position, buffer.data(), buffer.data()), 0);
    EXPECT_EQ(buffer, plain) << position;
  }
  // The same bytes at another position encipher differently: each block is its own.
  std::vector<std::uint8_t> at0 = plain, at512 = plain;
  CipherRequest(CIPHER_ENCIPHER, 64, 0, at0.data(), at0.data());
  CipherRequest(CIPHER_ENCIPHER, 64, 512, at512.data(), at512.data());
  // Only the first 64 bytes were enciphered; the rest still equal plain in both buffers.
  EXPECT_NE(std::vector(at0.begin(), at0.begin() + 64), std::vector(at512.begin(), at512.begin() + 64));
}

TEST(CommCipher, RefusesAZeroFirstSeedAndRequestsBeforeSetUp) {
  const CipherKey zero{0, 0, 1, 2, 3, 4, 5, 6};
  EXPECT_EQ(CipherRequest(CIPHER_SET_UP, zero.size(), 0, zero.data(), nullptr), CIPHER_RC_BAD_KEY);
  std::uint8_t byte = 7;
  // A refused set-up must also leave the cipher unusable, even if an earlier test in this process
  // had set it up.
  EXPECT_EQ(CipherRequest(CIPHER_DECIPHER, 1, 0, &byte, &byte), CIPHER_RC_NOT_SET_UP);
  const CipherKey key = CommConfigKey();
  ASSERT_EQ(CipherRequest(CIPHER_SET_UP, key.size(), 0, key.data(), nullptr), 0);
  EXPECT_EQ(CipherRequest(5, 1, 0, &byte, &byte), CIPHER_RC_BAD_REQUEST);
}

TEST(CommCipher, TheKeyComesFromItsSetting) {
  ::setenv("KV_COMM_CONFIG_KEY", "0102030405060708", 1);
  // Sixteen hex digits give eight bytes, the first pair being the first byte.
  EXPECT_EQ(CommConfigKey(), (CipherKey{1, 2, 3, 4, 5, 6, 7, 8}));
  ::setenv("KV_COMM_CONFIG_KEY", "not a key", 1);
  // Taken while the bad setting is still in place, then compared with the key read once the
  // variable is gone.
  const CipherKey fallback = CommConfigKey();
  ::unsetenv("KV_COMM_CONFIG_KEY");
  EXPECT_EQ(fallback, CommConfigKey()) << "a setting that is no key leaves the program's own";
}

class CommConfigFile : public ::testing::Test {
 protected:
  void SetUp() override { dos::ResetForTests(); }
  // The open file is state outside the fixture, so it is closed here even when an assertion ends a
  // test early.
  void TearDown() override { CloseCommConfig(); }
  static void Write(const std::string& text) {
    kvtest::WriteHostFile(kvtest::Drive('C') / "KVCOMCFG.DAT", kvtest::EncipherConfig(text));
  }
};

TEST_F(CommConfigFile, ReadsConnectionsLineByLine) {
  // Blanks and tabs dropped, keywords in any case, values upper-cased and cut to their room, a
  // value without ')' to the end of the line; the lines before the first NAME( count for nothing.
  std::string text = "user_id(early)\nname(a b)\nremotepath(\\\\x\\y)\nuser_id(jsmith\n"
                     "Connection_Type ( os2lan )\nmode_name(abcdefghij)\nnonsense line\nfoo(bar)\n"
                     "NAME(SECOND)\nRECEIVE_PATH(c:\\recv)\n";
  // The 600 filler characters put NAME(THIRD) beyond byte 512 whatever comes before, so the reader
  // must fetch a second block and decipher it at its own offset.
  text += std::string(600, '#') + "\nNAME(THIRD)\nUSER_ID(FAR)\n";  // past the first block
  Write(text);
  ASSERT_EQ(OpenCommConfig("C:\\KVCOMCFG.DAT", CommConfigKey()), 0);
  ConnectionRecord record;
  ASSERT_EQ(ReadCommConfigRecord(record), 0);
  EXPECT_STREQ(record.name, "AB");
  EXPECT_STREQ(record.remotePath, "\\\\X\\Y");
  EXPECT_STREQ(record.userId, "JSMITH");
  EXPECT_STREQ(record.connectionType, "OS2LAN");
  // Ten characters were given and six are kept.
  EXPECT_STREQ(record.modeName, "ABCDEF");
  ASSERT_EQ(ReadCommConfigRecord(record), 0);
  EXPECT_STREQ(record.name, "SECOND");
  EXPECT_STREQ(record.userId, "") << "a new connection starts zero-filled";
  EXPECT_STREQ(record.receivePath, "C:\\RECV");
  ASSERT_EQ(ReadCommConfigRecord(record), 0);
  EXPECT_STREQ(record.userId, "FAR");
  // 1 means there are no more connections, as opposed to -1 for no open file.
  EXPECT_EQ(ReadCommConfigRecord(record), 1);

  // The reads above have reached the end, so a find has to start again from the top of the file.
  EXPECT_EQ(FindCommConfigConnection("SECOND", record), 0);
  EXPECT_STREQ(record.receivePath, "C:\\RECV");
  EXPECT_EQ(FindCommConfigConnection("second", record), 1) << "names are compared exactly";
  EXPECT_EQ(FindCommConfigConnection("MISSING", record), 1);
  EXPECT_EQ(CloseCommConfig(), 0);
  // With nothing open, both a second close and a read give -1.
  EXPECT_EQ(CloseCommConfig(), -1);
  EXPECT_EQ(ReadCommConfigRecord(record), -1);
}

TEST_F(CommConfigFile, OpenReportsAMissingFileAndABadKey) {
  // Open hands back the DOS error for a missing file but the cipher's own code for a bad key.
  EXPECT_EQ(OpenCommConfig("C:\\NONE.DAT", CommConfigKey()), dos::DOSERR_FILE_NOT_FOUND);
  Write("NAME(A)\n");
  EXPECT_EQ(OpenCommConfig("C:\\KVCOMCFG.DAT", CipherKey{0, 0, 1, 1, 1, 1, 1, 1}), CIPHER_RC_BAD_KEY);
  // An open that failed on the key must not leave the file open.
  EXPECT_EQ(CloseCommConfig(), -1);
}

TEST(ReasonCodes, TableAndItsDefault) {
  // Error 1 gives 30 + 1 and so "2831", and error 38 gives "2868". 39 and -5 lie outside the table
  // and take the default, and only 30 asks for an abort.
  const struct {
    int error;
    const char* code;
    int abort;
  } cases[] = {{0, "0000", 0},  {1, "2831", 0},  {2, "2002", 0},  {13, "2005", 0}, {17, "2810", 0},
               {24, "2004", 0}, {28, "280F", 0}, {30, "2803", 1}, {38, "2868", 0}, {39, "2899", 0},
               {-5, "2899", 0}};
  for (const auto& c : cases) {
    // The function writes four characters and no terminator, so the fifth byte must already be
    // zero.
    char code[5] = {};
    EXPECT_EQ(ReasonCodeForError(c.error, code), c.abort) << c.error;
    EXPECT_STREQ(code, c.code) << c.error;
  }
}

TEST(ReceivedNames, StayInsideTheReceiveDirectory) {
  TransferContext context;
  context.remotePath = "F:\\ROUTER\\";
  context.receiveDirectory = "C:\\recv";
  // C:\RECVX begins with the same letters as C:\RECV but is another directory, so the comparison
  // has to include the trailing backslash. The lower-case receive directory shows that case does
  // not matter.
  const struct {
    std::uint8_t nameKind;  // 0: none
    const char* remoteName;
    const char* target;  // nullptr: refused
  } cases[] = {
      {'1', "a.txt", "C:\\RECV\\A.TXT"},
      {0, "", "C:\\RECV\\REPORT.TXT"},  // the base name of the file name
      {'0', "SUB\\B.TXT", "C:\\RECV\\SUB\\B.TXT"},
      {'2', "C:\\RECV\\IN\\A.TXT", "C:\\RECV\\IN\\A.TXT"},
      {'2', "C:\\DATA\\A.TXT", nullptr},
      {'3', "C:\\RECVX\\A.TXT", nullptr},
      {'1', "..\\AUTOEXEC.BAT", nullptr},
      {'1', "\\CONFIG.SYS", nullptr},
      {'1', "D:X.TXT", nullptr},
      {'2', "C:\\RECV\\..\\X", nullptr},
  };
  for (const auto& c : cases) {
    wsacc::LogRecord record;
    record.hasFileName = 1;
    codec::CopyText(record.fileName, "F:\\ROUTER\\report.txt");
    record.hasNameKind = c.nameKind != 0;
    record.nameKind = c.nameKind;
    record.hasRemoteName = c.remoteName[0] != 0;
    codec::CopyText(record.remoteName, c.remoteName);
    std::string source;
    TransferTarget target;
    int error = 0;
    const bool built = BuildTransferNames(context, record, TransferDirection::Receive, source, target, error);
    // The source name is built before the target is checked, so it is filled in for refused names
    // too.
    EXPECT_EQ(source, "F:\\ROUTER\\REPORT.TXT");
    if (c.target == nullptr) {
      EXPECT_FALSE(built) << c.remoteName;
      EXPECT_EQ(error, RTL_EACCES) << c.remoteName;
    } else {
      EXPECT_TRUE(built) << c.remoteName;
      EXPECT_EQ(target.path, c.target);
    }
  }
}

TEST(RecordConversion, StatusesBothWays) {
  // Several statuses share one log form, so not every row returns its own status: 2 comes back as
  // 0, 7 as 5, 18 as 17 and 130 as 0.
  const struct {
    std::uint8_t status;
    std::uint8_t kind, qualifier;
    std::uint8_t back;  // the status the log record converts back to
  } cases[] = {{0, 0x01, 0, 0},       {2, 0x01, 0, 0},        {1, 0x01, 0x01, 1},    {5, 0x02, 0, 5},
               {7, 0x02, 0, 5},       {6, 0x04, 0, 6},        {8, 0x02, 0x04, 8},    {13, 0x01, 0x04, 13},
               {16, 0x08, 0, 16},     {18, 0x08, 0x01, 17},   {24, 0x08, 0x04, 24},  {32, 0x80, 0, 32},
               {33, 0x80, 0x40, 33},  {49, 0x10, 0, 49},      {57, 0x10, 0x04, 57},  {'q', 0x10, 0x80, 'q'},
               {130, 0x01, 0, 0}};
  for (const auto& c : cases) {
    sfl::SendFileListRecord router;
    router.status = c.status;
    wsacc::LogRecord log;
    ConvertSflToLog(log, router);
    EXPECT_EQ(log.kind, c.kind) << int(c.status);
    EXPECT_EQ(log.qualifier, c.qualifier) << int(c.status);
    // 'q' is 0x71, so the source is left with 0x31. The bit survives in the log as qualifier 0x80,
    // from which the way back rebuilds 0x71.
    EXPECT_EQ(router.status, c.status & ~0x40) << "the taken bit leaves the source";
    sfl::SendFileListRecord back;
    ConvertLogToSfl(back, log);
    EXPECT_EQ(back.status, c.back) << int(c.status);
  }
  wsacc::LogRecord none;
  sfl::SendFileListRecord out;
  ConvertLogToSfl(out, none);
  // A log record left as constructed must not pass for a real status.
  EXPECT_EQ(out.status, sfl::SFL_STATUS_NONE);
}

TEST(RecordConversion, ActionsRenamesAndRemoteNames) {
  wsacc::LogRecord log;
  log.hasKind = 1;
  log.kind = 0x01;
  log.hasAction = 1;
  log.action = '3';
  log.hasNameKind = 1;
  log.nameKind = '2';
  log.hasRemoteName = 1;
  codec::CopyText(log.remoteName, "C:\\DATA\\A.TXT");
  log.jobNumberLength = 3;
  std::memcpy(log.jobNumber, "1A3", 3);
  sfl::SendFileListRecord router;
  ConvertLogToSfl(router, log);
  EXPECT_EQ(router.afterSendAction, '1');
  // The router record has no separate field for the name kind here: it becomes the first character
  // of the remote name.
  EXPECT_STREQ(router.remoteName, "2C:\\DATA\\A.TXT");
  // The job number is stored as a length byte and then its characters. The literal is split
  // because "\x031A3" would be read as one long hex escape.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(router.jobNumber), 4), "\x03" "1A3");

  log.action = '2';
  ConvertLogToSfl(router, log);
  EXPECT_EQ(router.afterSendAction, '0');
  // The log record names no extension, so the conversion supplies "SNT".
  EXPECT_STREQ(router.renameExtension, "SNT");

  // After-send '1' and '2' both become action '3'. With '0' the extension decides: none keeps '0',
  // any given here makes it '2', and the default "SNT" is dropped while "BAK" is kept.
  const struct {
    std::uint8_t afterSend;
    const char* extension;
    std::uint8_t action;
    const char* keptExtension;
  } back[] = {{'2', "", '3', ""}, {'1', "", '3', ""}, {'0', "", '0', ""}, {'0', "SNT", '2', ""}, {'0', "BAK", '2', "BAK"}};
  for (const auto& c : back) {
    sfl::SendFileListRecord in;
    in.afterSendAction = c.afterSend;
    codec::CopyText(in.renameExtension, c.extension);
    // The leading '1' is the name kind and is split off from the name A.TXT.
    codec::CopyText(in.remoteName, "1A.TXT");
    wsacc::LogRecord out;
    ConvertSflToLog(out, in);
    EXPECT_EQ(out.action, c.action) << c.afterSend << c.extension;
    EXPECT_STREQ(out.renameExtension, c.keptExtension);
    EXPECT_EQ(out.nameKind, '1');
    EXPECT_STREQ(out.remoteName, "A.TXT");
  }
}

}  // namespace
