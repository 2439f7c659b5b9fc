// Writes the fuzz targets' seed corpora, one folder per target under the folder given, from the
// records, files and command lines the tests use: each target starts from inputs that its reader
// takes whole, so the mutations begin deep inside the formats.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "common/job_records.h"
#include "common/list_records.h"
#include "common/server_files.h"
#include "installer/client_config.h"
#include "platform/codec/codec.h"
#include "platform/recmgr/tests/databases.h"
#include "platform/wsacc/log_record.h"
#include "platform/wsacc/pc_config.h"
#include "workstation/sfl/sfl_record.h"

namespace fs = std::filesystem;

namespace {

using TBytes = std::string;

// Builds byte strings and writes each as a numbered file in the folder of the fuzz target it is
// meant for. Fixed records go through their codec layouts, so those seeds follow a layout when it
// changes; counts, lengths and texts around them are put together by hand and have to agree with
// the order in which the target takes its input apart. One TCorpus is passed through all the Add
// functions and keeps the numbering. The main function empties the output folder before the first
// seed is added.
template <typename R, std::size_t N>
TBytes Encoded(const codec::Layout<R, N>& layout, const R& record) {
  std::vector<std::uint8_t> bytes(layout.size);
  codec::Encode(layout, record, bytes);
  return TBytes(bytes.begin(), bytes.end());
}

// Built by count, so a zero gives a real zero byte where a "\0" literal would add nothing. Values
// above 255 keep their low eight bits.
TBytes U8(unsigned v) { return TBytes(1, static_cast<char>(v)); }
// Low byte first: 848 is 0x0350 and becomes 50 03.
TBytes U16(unsigned v) { return U8(v & 0xFF) + U8((v >> 8) & 0xFF); }
// An empty text still gives one zero byte, which keeps the fields after it in place.
TBytes Z(std::string_view text) { return TBytes(text) + TBytes(1, '\0'); }
TBytes Bytes(const recmgr_test::TBytes& b) { return TBytes(b.begin(), b.end()); }

class TCorpus {
 public:
  explicit TCorpus(fs::path root) : root_(std::move(root)) {}
  // The counter starts at 0 for a target not seen before, so its files are seed-000, seed-001 and
  // so on in the order of the calls. The name buffer holds "seed-", ten digits and the ending
  // zero, enough for any count an int can reach.
  void Add(const std::string& target, const TBytes& bytes) {
    const fs::path folder = root_ / target;
    fs::create_directories(folder);
    char name[16];
    std::snprintf(name, sizeof name, "seed-%03d", count_[target]++);
    // Binary mode keeps line ends and control bytes as they are. The stream is a temporary, so the
    // file is closed at the end of this statement.
    std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  fs::path root_;
  std::map<std::string, int> count_;
};

common::JobControlRecord JobRecord() {
  common::JobControlRecord job;
  job.flags = common::JOB_FLAG_PUSH;
  job.recordType = common::JOB_RECORD_TYPE_JOB;
  codec::CopyText(job.packageName, "Office Suite");
  codec::CopyText(job.version, "2.0");
  codec::CopyText(job.distributionServer, "DIST");
  codec::CopyText(job.distributionListPath, "F:\\LIST.SDF");
  codec::CopyText(job.contentsListPath, "F:\\LIST.SCF");
  codec::CopyText(job.scriptPath, "F:\\KELVAN\\SCRIPTS\\SETUP.KVS");
  return job;
}

// The five record kinds share the target "records", one kind to a seed; the others have targets of
// their own.
void AddRecordSeeds(TCorpus& corpus) {
  corpus.Add("records", Encoded(common::JOB_CONTROL_LAYOUT, JobRecord()));
  common::ServerEntry server;
  codec::CopyText(server.serverName, "HQ");
  codec::CopyText(server.clientListFile, "F:\\LIST.CDF");
  // The same entry twice, so a reader that goes through a list has a second record to step to.
  corpus.Add("records", Encoded(common::SERVER_ENTRY_LAYOUT, server) + Encoded(common::SERVER_ENTRY_LAYOUT, server));
  common::ClientEntry client;
  codec::CopyText(client.clientName, "WS01");
  corpus.Add("records", Encoded(common::CLIENT_ENTRY_LAYOUT, client) + Encoded(common::CLIENT_ENTRY_LAYOUT, client));
  common::ContentsEntry contents;
  codec::CopyText(contents.sourceDirectory, "F:\\APPS\\OFFICE");
  codec::CopyText(contents.fileName, "00000001");
  codec::CopyText(contents.receivePath, "C:\\OFFICE");
  codec::CopyText(contents.targetFileName, "SETUP.EXE");
  corpus.Add("records", Encoded(common::CONTENTS_ENTRY_LAYOUT, contents));
  common::ServerListRecord list;
  codec::CopyText(list.serverName, "RELAY1");
  codec::CopyText(list.adjacentServer, "HQ");
  list.flags = common::SERVER_LIST_FLAG_RELAY;
  corpus.Add("records", Encoded(common::SERVER_LIST_RECORD_LAYOUT, list));

  common::JobAdminRecord admin;
  admin.jobCounter = 41;
  admin.completedJobTimeout = 86400;
  admin.activeJobTimeout = 3600;
  admin.maxRetryCount = 3;
  corpus.Add("job_admin", Encoded(common::JOB_ADMIN_LAYOUT, admin));
  // 65535 is the largest 16-bit number, where a counter of that width wraps. The added text makes
  // the input eight bytes longer than the record.
  admin.jobCounter = 65535;
  corpus.Add("job_admin", Encoded(common::JOB_ADMIN_LAYOUT, admin) + "trailing");

  // Two volume names that the server configuration test also creates, one it does not, and an
  // empty one; the entry after the header is the same each time.
  for (const char* volume : {"VOL1", "APPS", "NOSUCH", ""}) {
    common::ServerConfigHeader header;
    codec::CopyText(header.installVolume, volume);
    common::DistServerEntry entry;
    entry.networkNumber = 0x0A000001;
    codec::CopyText(entry.serverName, "DIST");
    corpus.Add("server_config", Encoded(common::SERVER_CONFIG_HEADER_LAYOUT, header) +
                                    Encoded(common::DIST_SERVER_ENTRY_LAYOUT, entry));
  }
}

void AddTextSeeds(TCorpus& corpus) {
  const std::vector<std::string> paths = {
      "F:\\KELVAN\\JOBS\\SD0001.JCF", "\\A\\B\\FILE.TXT", "A\\..\\..\\..\\ETC", "F:..\\OUTSIDE\\SECRET.TXT",
      "F:\\LINK\\SECRET.TXT", "a/b//file.txt", "C:\\WINDOWS\\WIN.INI", "SYS:SYSTEM", "F:\\A\\SECRET.TXT",
      "F:\\NEW\\..\\A\\.\\B", "F:\\KELVAN\\JOBS\\*.JCF"};
  // The leading byte runs from 0 to 10, so every path comes with a different number. The first
  // path ends in a zero byte; the second has none and takes the rest of the input.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    corpus.Add("dos_path", U8(static_cast<unsigned>(i)) + Z(paths[i]) + "F:\\A\\B\\MOVED.TXT");
  }
  // Four steps up from a path two folders deep, so the second text climbs past its start.
  corpus.Add("dos_path", U8(10) + Z("A\\B") + "..\\..\\..\\..\\X");

  // Plain conversions, widths and precisions taken from the arguments (*), a conversion not in the
  // usual set (%c aside, see %#o with its flag), more %s than texts supplied, and a format that
  // ends in a bare %.
  const std::vector<std::string> formats = {
      "Unable to map a drive on server %s.\nrc = %d", "%-10.10s|%5d|%04x|%lu", "%*d %.*s %c %%", "%ld %lX %#o %+d",
      "%s%s%s%s", "%02s %-3c %"};
  // The same argument bytes go before every format, and the format comes last without an ending
  // zero. The words 0xFFFF and 0x7FFF lie side by side as FF FF FF 7F, which read as one
  // little-endian long is 0x7FFFFFFF.
  for (const std::string& format : formats)
    corpus.Add("format", U8(40) + U8(2) + Z("KVDIST") + U8(0) + U16(0xFFFF) + U16(0x7FFF) + U8(1) + U16('A') + U16(0) +
                             U8(0) + U16(5) + U16(0) + format);

  // The doubled backslashes leave escapes in the script itself, so its reader sees F:\\X. and \n
  // as typed characters. Line ends are mixed on purpose of coverage: LF, CR LF, a blank line and a
  // last line with no end.
  corpus.Add("script",
             "wait DLG_LOGIN\ntype 104 \"supervisor\"\ntype 105 \"secret\"\nclick IDOK\nmenu \"File>Open\" F1\n"
             "key SHIFT+TAB 104\nmsgbox \"Unable to open file F:\\\\X.\\n rc = 2\" \"Error\" -> OK\nclock +5000\n"
             "idle 3\nshow 106 \"HQ\" \"LAB\"\nclose\r\n\nend");
  corpus.Add("script", "CTRL+SHIFT+F1");
  corpus.Add("script", "select 102 \"Alpha 1.0\"\ncheck 103\nuncheck IDCANCEL\nfocus 101\n");

  // Section, key and value come first, each with its zero byte, and the rest is the profile's
  // text. The key has spaces around its = and after its value, and a comment and a second section
  // surround it.
  corpus.Add("profile", U8(20) + Z("kelvan") + Z("distsrvr") + Z("DIST") +
                            "[windows]\r\nload=\r\n; comment\r\n[kelvan]\r\ndistsrvr = DIST \r\n\r\n[Other]\nkey=value\n");
  // Here the section is not in the text at all, and the value has spaces at both ends.
  corpus.Add("profile", U8(3) + Z("New Section") + Z("key") + Z("  spaced value  ") + "[a]\nb=c");

  // Operations: code index, key number, data room, key room, then a write's record or a search's key.
  const TBytes insert = U8(2) + U8(0) + U8(103) + U8(0) + TBytes(103, 'A');
  // The data room of 103 is exactly the length of the inserted record.
  const TBytes first = U8(12) + U8(0) + U8(103) + U8(255);
  const TBytes next = U8(6) + U8(0) + U8(103) + U8(255);
  // The search is by key number 1, and its 49 bytes match the start of the inserted record, which
  // is all A.
  const TBytes equal = U8(5) + U8(1) + U8(103) + U8(49) + TBytes(49, 'A');
  // A full record like the insert's, but filled with B, so the change is visible to a later read.
  const TBytes update = U8(3) + U8(0) + U8(103) + U8(255) + TBytes(103, 'B');
  const TBytes remove = U8(4) + U8(0) + U8(0) + U8(0);
  // The order matters: the insert gives the searches something to find, the update comes straight
  // after a search, and the file is read from the start again before the remove.
  corpus.Add("recmgr", Z("/m:32/p:2048/f:20/u:2/l:8") + U8(2) + U8(80) + Bytes(recmgr_test::ListFileSpec()) + U8(0) +
                           insert + first + next + equal + update + first + remove + U8(13) + U8(0) + U8(103) + U8(255));
  // An empty option text, then five bytes of junk with their length in front, then the same
  // 96-byte record inserted twice.
  corpus.Add("recmgr", Z("") + U8(3) + U8(32) + Bytes(recmgr_test::ReportsSpec()) + U8(5) + "JUNK!" + U8(2) + U8(0) +
                           U8(96) + U8(0) + TBytes(96, '\1') + U8(2) + U8(0) + U8(96) + U8(0) + TBytes(96, '\1') + U8(5) +
                           U8(0) + U8(96) + U8(2) + "\1\0" + U8(7) + U8(0) + U8(96) + U8(2));
  // Ends after the file specification, so no operation follows; the next seed does the same with
  // another option and specification.
  corpus.Add("recmgr", Z("/F:2/p:512") + U8(3) + U8(64) + Bytes(recmgr_test::NodesSpec()));
  corpus.Add("recmgr", Z("/x:1") + U8(0) + U8(80) + Bytes(recmgr_test::ClientMapSpec()));
}

TBytes SflRecord(std::string_view fileName, std::string_view jobDigits, std::uint8_t status) {
  sfl::SendFileListRecord record;
  record.status = status;
  codec::CopyText(record.fileName, fileName);
  codec::CopyText(record.remoteName, "1REMOTE.NAME");
  codec::CopyText(record.userId, "ADMIN");
  codec::CopyText(record.nodeId, "NODE1");
  codec::CopyText(record.terminalId, "T1");
  // The job number is stored as a length byte followed by its digits: "1F" becomes 2, '1', 'F'.
  // Callers pass at most eight digits, the number the loop copies.
  record.jobNumber[0] = static_cast<std::uint8_t>(jobDigits.size());
  for (std::size_t i = 0; i < jobDigits.size() && i < 8; ++i) record.jobNumber[1 + i] = static_cast<std::uint8_t>(jobDigits[i]);
  record.sflTime = {1995, 6, 1, 12, 30, 45, 0};
  std::uint8_t bytes[sfl::SFL_RECORD_LENGTH];
  sfl::EncodeSflRecord(record, bytes);
  // The length is given because the record contains zero bytes, at which a plain C string would
  // end.
  return TBytes(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Each optional field is filled together with its "has" flag. Unlike the send file list record,
// the job number keeps its length in a field of its own, so the digits start at index 0.
TBytes LogRecordBytes(std::uint8_t kind, std::string_view jobDigits) {
  wsacc::LogRecord record;
  record.hasKind = 1;
  record.kind = kind;
  record.hasLogTime = 1;
  record.logHour = 9;
  record.logMinute = 2;
  record.logDay = 15;
  record.logMonth = 3;
  record.logYear = 1993;
  record.hasTerminalId = 1;
  codec::CopyText(record.terminalId, "T1");
  record.hasFileName = 1;
  codec::CopyText(record.fileName, "C:\\OUT\\A.TXT");
  record.jobNumberLength = static_cast<std::uint8_t>(jobDigits.size());
  for (std::size_t i = 0; i < jobDigits.size() && i < 8; ++i) record.jobNumber[i] = jobDigits[i];
  return Encoded(wsacc::LOG_RECORD_LAYOUT, record);
}

// The LAN copy's communications configuration (plain text; the target enciphers it) and the SCHED
// command's value texts.
void AddProgramTextSeeds(TCorpus& corpus) {
  corpus.Add("comm_config", std::string("NAME=HOST1\r\nCONNECTION_TYPE=LAN\r\nUSER_ID=JSMITH\r\nRECEIVE_PATH=C:\\RECV\r\n"
                                        "NAME=HOST2\r\nREMOTEPATH=F:\\ROUTER\r\n"));
  // A number first, then value texts separated by line feeds; the second seed has short forms of
  // the date and time and a keyword with nothing after it.
  corpus.Add("sched_texts", U8(0) + "12/24/2026\n10:30:00\nMON,WED\nDESCRIPTION=Backup");
  corpus.Add("sched_texts", U8(1) + "1/1/27\n+01:05\nALL\nTIME=");
  corpus.Add("event_log", U8(7) + "Added BACKUP\r\nTest CHECK: CHKDSK.EXE\r\n");
  // The length of 16 counts the zero byte in the middle; without it the string would end after
  // "two" and its line end.
  corpus.Add("event_log", U8(0) + std::string("one\ntwo\r\n\0three\r", 16));

  // The install's server text files: start-up file, name lists, login templates over old scripts.
  const std::string nul(1, '\0');
  // These texts are divided by zero bytes, added through a string because a literal zero would be
  // lost in the joining.
  corpus.Add("installer_texts", U8(1) + "file server name DIST\r\nload install\r\n" + nul);
  // Contains a DOS end-of-file mark (0x1A) after the start-up text, an empty name between two zero
  // bytes, and "dist", which differs from the DIST in the text only by case.
  corpus.Add("installer_texts", U8(3) + "file server name DIST\r\n\x1a" + nul + "STAGE\r\nDIST2" + nul + "" + nul + "dist");
  corpus.Add("installer_texts",
             U8(0x1C) + "MAP INS S16:=%s\\SYS:KELVAN\\CODE\r\nDOS SET KVSERVER=\"%s\"\r\nDOS SET KVCODE=\"SYS:KELVAN\\CODE\"\r\n" +
                 nul + "SET KVSERVER=%s\r\nSET KVCODE=%s\\SYS:KELVAN\\OS2CODE\r\n" + nul + "MAP F:=SYS:\r\n" + nul +
                 "@ECHO OFF\r\n" + nul + "WS1");
}

// A client configuration file of two clients, the second superseded: the header, then records.
void AddInstallerSeeds(TCorpus& corpus) {
  installer::ClientConfigRecord first, second;
  codec::CopyText(first.clientName, "WS1");
  codec::CopyText(first.pathEntry, "SYS:KELVAN");
  codec::CopyText(second.clientName, "WS2");
  second.superseded = 1;
  // The file is put together first so that its measured size can go in front of it below; a new
  // field in either layout then needs no change here.
  const TBytes file = Encoded(installer::CLIENT_CONFIG_HEADER_LAYOUT, installer::ClientConfigHeader{}) +
                      Encoded(installer::CLIENT_CONFIG_RECORD_LAYOUT, first) +
                      Encoded(installer::CLIENT_CONFIG_RECORD_LAYOUT, second);
  // read, find WS2, add WS3, then the volume rewrite to DATA:
  corpus.Add("client_config", U8(4) + U16(static_cast<unsigned>(file.size())) + file + U16(848) + U8(0) + U16(848) +
                                  U8(2) + U8(3) + "WS2" + U16(0) + U8(3) + U8(3) + "WS3" + U16(848) + U8(0) + U8(5) +
                                  "DATA:");
  // A header with no client records after it, the smallest file of this shape.
  corpus.Add("client_config", U8(2) + U16(16) + Encoded(installer::CLIENT_CONFIG_HEADER_LAYOUT,
                                                         installer::ClientConfigHeader{}) + U16(0) + U8(4) + U16(3) + "abc");
}

void AddWorkstationSeeds(TCorpus& corpus) {
  // Two records that differ in file, job number and status; the same list also ends the kvfdbk
  // seeds, so a change here changes those too.
  const TBytes list = SflRecord("C:\\OUT\\A.TXT", "0000002A", 1) + SflRecord("C:\\OUT\\B.TXT", "1F", 33);
  corpus.Add("send_file_list", U8(1) + U8(8) + U16(static_cast<unsigned>(list.size())) + list + U8(0) + U16(1) +
                                   U8(3) + U16(0x21) + U16(1) + U8(1) + U8(0) + U8(0) + U8(0) + U8(4) + U8(2) + "REM" +
                                   U8(4) + U8(4) + U8(2) + U8(0) + U8(2));
  // The empty job number gives a length byte of 0, a record with no digits at all.
  corpus.Add("send_file_list", U8(2) + U8(8) + U16(256) + SflRecord("X", "", 96) + U8(1) + U16(1) + U8(3) + "NEW" + U8(2) +
                                   U8(3) + "ABC" + U8(7));

  wsacc::PcConfigBlock config;
  codec::CopyText(config.receiveDirectory, "C:\\RECEIVE");
  codec::CopyText(config.defaultConnection, "HOST1");
  const TBytes configBytes = Encoded(wsacc::PC_CONFIG_LAYOUT, config);
  // Seven bytes follow the two whole records, too few for a third, so the log ends in the middle
  // of one.
  const TBytes log = LogRecordBytes(2, "0000002A") + LogRecordBytes(5, "1F") + "partial";
  // The configuration and the log each have their 16-bit length in front, which is how the
  // operations after them can be found.
  corpus.Add("wsacc", U16(static_cast<unsigned>(configBytes.size())) + configBytes + U16(static_cast<unsigned>(log.size())) +
                          log + U8(2) + U8(0) + U16(1) + U8(1) + U16(0) + U8(2) + U8(3) + U16(20) + TBytes(20, 'x') + U8(4) +
                          U16(2) + U16(0));
  // "short file" is ten characters, matching its length, and stands where a configuration record
  // would be; the log's length is zero.
  corpus.Add("wsacc", U16(10) + "short file" + U16(0) + U8(1) + U8(0) + U16(1));

  // The first byte counts the zero-ended words that follow, here two, and the batch file's text
  // takes the rest. Adding a word to one of these seeds means raising its count.
  corpus.Add("kvepath", U8(2) + Z("C:\\APP") + Z("PATH") + "@ECHO OFF\r\nPATH=C:\\DOS;C:\\BIN\r\nSET TEMP=C:\\TMP\r\n");
  corpus.Add("kvepath", U8(4) + Z("/a") + Z("C:\\APP\\") + Z("PATH") + Z("x.bat") +
                            "PATH C:\\DOS\nSET PATH=C:\\APP;C:\\DOS\n@set Path=C:\\X;\npath\nREM PATH=C:\\DOS\n");
  // The literal is split after \x1A because a hexadecimal escape takes every hex digit that
  // follows, and the "af" of "after" would be swallowed by it.
  corpus.Add("kvepath", U8(5) + Z("/r") + Z("/v=TEMP") + Z("/i=IN.BAT") + Z("/o=OUT.BAT") + Z("C:\\TMP") +
                            "SET TEMP=C:\\TMP;C:\\X\nno end\x1A" "after the end");
  corpus.Add("kvepath", U8(3) + Z("/s") + Z("C:\\NEW;") + Z("lib") + "set LIB=old\r\n");

  // The third record has no job digits, so its job number length is 0.
  const TBytes logs = LogRecordBytes(2, "0000002A") + LogRecordBytes(5, "1F") + LogRecordBytes(9, "");
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"ALL"}, {"SENT", "TERM=T1", "FILE=out.csv"}, {"FILE=", "new out.csv"}, {"SDATE=6/1/1995", "STIME=12:30:46"},
           {"QUE", "REC=1-2"}, {"/?"}, {"SDATE=12/31/93,EDATE=01/01/95"}}) {
    // The word count leads, then each word with a zero byte, then the log: {"QUE", "REC=1-2"}
    // gives 2, two words and three records.
    TBytes input = U8(static_cast<unsigned>(words.size()));
    for (const std::string& word : words) input += Z(word);
    corpus.Add("kvextrct", input + logs);
  }

  const TBytes script = Z("Script started\r\nCOPY A.TXT\r\nScript ended rc=0\r\n");
  // Five zero-ended texts, the script's output with its own zero, and then the records to the end
  // of the input.
  corpus.Add("kvfdbk", Z("0") + Z("1") + Z("SCRIPT.LOG") + Z("LIST") + Z("F:\\KELVAN") + script + list);
  corpus.Add("kvfdbk", Z("12") + Z("2") + Z("F:\\KELVAN\\SCRIPT.LOG") + Z("F:\\KELVAN\\LIST.SFL") + Z("") + script + list);
  // The same order as for kvfdbk, but ending in log records rather than send file list records.
  corpus.Add("kvfdbk2", Z("0") + Z("1") + Z("SCRIPT.LOG") + Z("LIST") + Z("F:\\KELVAN\\") + script + log);
  corpus.Add("kvfdbk2", Z("65535") + Z("2") + Z("F:\\KELVAN\\SCRIPT.LOG") + Z("X.SFL") + Z("") + script + log);
}

}  // namespace

#ifdef KV_FUZZ_COVERAGE
// The libraries are instrumented for the engine's coverage; this program keeps none.
extern "C" __attribute__((no_sanitize_coverage)) void __sanitizer_cov_trace_pc() {}
#endif

// The texts of the console's readers, kvftlc's command line and the receiver's commands, as the
// status, upgrade, script editor, kvftlc and receiver tests write them.
TBytes Lines(std::initializer_list<std::string_view> lines) {
  // Every line gets CR LF, the last included, so a caller that wants an unfinished last line has
  // to cut two bytes off.
  TBytes text;
  for (std::string_view line : lines) text += TBytes(line) + "\r\n";
  return text;
}

// Makes one comma-separated row. Nothing is quoted here; a name that should be in quotes brings
// its own, as the DOSCLNT.EXE row does.
TBytes FileListRow(std::string_view name, std::string_view fileClass, std::string_view directory,
                   std::string_view newName = "", std::string_view selected = "") {
  // Seven fields are given and the other twelve start empty, so a row always has 19 fields and 19
  // commas. FIRST.NLM gives "FIRST.NLM,,ser,..\SYSTEM," followed by 15 more commas.
  const std::string_view fields[19] = {name, "", fileClass, directory, newName, "", selected};
  TBytes row;
  for (std::string_view field : fields) row += TBytes(field) + ",";
  return row + "\r\n";
}

void AddReaderSeeds(TCorpus& corpus) {
  // Each entry starts at a ++++ line, followed by a name, a number and one or more lines of text.
  // WS01 appears twice, the second time in lower case, and one name is 18 characters long.
  const TBytes log = Lines({"++++", "WS01", "23", "first try failed", "++++", "ws01", "24", "waiting", "++++",
                            "LONGNODENAME015XYZ", "23", "long name log", "line two", "++++", "SRV2", "16", "server text"});
  corpus.Add("script_log", "WS01\n" + TBytes(39, ' ') + "\n" + U8(1) + log);
  // Dropping the last two bytes leaves "server text" without its line end.
  corpus.Add("script_log", "SRV2\nx\n" + U8(1) + log.substr(0, log.size() - 2));

  const TBytes header = "MASTER DATA FILE  VeRsIoN=4.01 (c)\r\n";
  // Covers both cases of the class text, a quoted name, a row without class or directory but with
  // the selected mark, and a renamed file. The last row is written by hand to be short of fields
  // and of a line end.
  corpus.Add("upgrade_file_list", header + FileListRow("FIRST.NLM", "ser", "..\\SYSTEM") +
                                      FileListRow("\"DOSCLNT.EXE\"", "WS", "..\\CLIENT\\DOS") +
                                      FileListRow("INSTALL.BAT", "", "", "", "Y") +
                                      FileListRow("OLD.NAM", "SER", "SUB", "NEW.NAM") + "NOLINEEND.NLM,,SER,,");
  // One directory climbs three levels and the other starts at the root, in contrast to the single
  // step up in the seed before.
  corpus.Add("upgrade_file_list", header + FileListRow("STRADDLE.DAT", "SER", "..\\..\\..\\TOP") +
                                      FileListRow("A.NLM", "SER", "\\KELVAN\\JOBS"));

  // A blank line in the middle and no line end after the last one.
  corpus.Add("script_file", "A\r\n\r\nB");
  corpus.Add("script_file", Lines({"REM set up by the lab", "COPY A:\\SETUP.EXE C:\\APPS", "KVEPATH /a C:\\APPS PATH"}));

  // Three connections: a LAN one with a user, one of another type, and a LAN one without a user.
  // The seeds below name the first and the last in lower case, though both are stored in capitals.
  const TBytes config = "NAME(LAN1)\nCONNECTION_TYPE(os2lan)\nUSER_ID(jsmith)\nREMOTEPATH(F:\\ROUTER)\n"
                        "RECEIVE_PATH(C:\\RECV)\nNAME(HOST)\nCONNECTION_TYPE(APPC)\nUSER_ID(JSMITH)\n"
                        "NAME(NOUSER)\nCONNECTION_TYPE(OS2LAN)\nREMOTEPATH(F:\\ROUTER)\n";
  corpus.Add("kvftlc_args", U8(0) + config);
  corpus.Add("kvftlc_args", U8(3) + Z("lan1") + Z("OTHERUSR") + Z("/T") + config);
  corpus.Add("kvftlc_args", U8(2) + Z("nouser") + Z("/r") + config);

  // The first byte differs between groups of these seeds (0, 1 and 2), and the words after it are
  // divided by line feeds, with none after the last.
  corpus.Add("receiver_commands", U8(0) + "/a\nTools\nEditor\nC:\\ED.EXE\nNOTES.TXT\nC:\\WORK");
  corpus.Add("receiver_commands", U8(0) + "-r\nTools\nEditor");
  corpus.Add("receiver_commands", U8(1) + "/A\n/S:C:\\KELVAN\\KV.INI\nkelvan\ndistsrvr\nKVDIST");
  corpus.Add("receiver_commands", U8(1) + "/L\nwindows\nload");
  corpus.Add("receiver_commands", U8(2) + "msg=Saving your work\ntime=2");
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argc > 0 ? argv[0] : "make_seeds");
    return 2;
  }
  std::error_code ignored;
  // Deletes the given folder with everything in it, not just old seeds, so it must hold nothing
  // else. An error here does not stop the run; Add makes the folders again as it needs them.
  fs::remove_all(argv[1], ignored);  // a corpus of this tree's seeds only
  TCorpus corpus(argv[1]);
  // No target gets seeds from two of these functions, so their order does not affect the file
  // names; only the order of the calls inside each one does.
  AddRecordSeeds(corpus);
  AddTextSeeds(corpus);
  AddWorkstationSeeds(corpus);
  AddInstallerSeeds(corpus);
  AddProgramTextSeeds(corpus);
  AddReaderSeeds(corpus);
  return 0;
}
