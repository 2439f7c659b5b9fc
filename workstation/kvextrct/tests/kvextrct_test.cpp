// kvextrct as a process, against a transfer log fixture in a throw-away workstation: record
// classes and keywords, record ranges, date and time limits, the line of each record kind, the
// command-line errors (which touch no file), library failures and the output file's handling.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/wsacc/tests/log_fixture.h"
#include "platform/wsacc/tests/temp_workstation.h"

namespace {

namespace fs = std::filesystem;
using wsacc::LogRecord;

// The exit code stays -1 when the pipes cannot be made, and is also -1 when the program ends by a
// signal, so neither can pass for one of its own codes.
struct RunResult {
  int exitCode = -1;
  std::string out;
};

// Runs the built kvextrct in `cwd` with these arguments and `input` on its standard input.
RunResult RunExtract(const std::vector<std::string>& args, const fs::path& cwd, const std::string& input = "") {
  const char* binDir = std::getenv("KV_BIN_DIR");
  const std::string program = std::string(binDir != nullptr ? binDir : ".") + "/kvextrct";
  int outPipe[2], inPipe[2];
  if (::pipe(outPipe) != 0 || ::pipe(inPipe) != 0) return {};
  const pid_t child = ::fork();
  // The child puts the pipes in place of its standard streams and closes the ends it does not use.
  // Its own failures leave by _exit, which skips the exit handlers and stream buffers copied from
  // the test process.
  if (child == 0) {
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(inPipe[0], STDIN_FILENO);
    ::close(outPipe[0]);
    ::close(inPipe[1]);
    // 126 stands for a folder that cannot be entered and 127, below, for a program that cannot be
    // started; both lie outside the extract's codes, 100 to 110.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    // The pointers lead into program and args, which both outlive the execv call; the list must
    // end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(outPipe[1]);
  ::close(inPipe[0]);
  (void)!::write(inPipe[1], input.data(), input.size());
  ::close(inPipe[1]);
  RunResult result;
  char buffer[4096];
  // The loop ends when the last write end of the pipe is closed, which is why the parent closed
  // its own copy above. Reading everything before waitpid keeps a child with much output from
  // blocking on a full pipe while the parent waits for it.
  for (ssize_t n; (n = ::read(outPipe[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, static_cast<std::size_t>(n));
  ::close(outPipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A file that cannot be opened gives an empty text, so a missing output looks like one without
// lines.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The output's lines, each checked to end with CR LF.
std::vector<std::string> ReadLines(const fs::path& path) {
  const std::string text = ReadText(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  // After the loop, start is just past the last CR LF. For a text "a", CR, LF, "b" it is 3 while
  // the size is 4, so an unfinished last line fails here; an empty file passes with 0 and 0.
  EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
  return lines;
}

std::vector<int> RecordNumbers(const fs::path& path) {
  std::vector<int> numbers;
  // The record number is the first field, and atoi stops at the comma behind it.
  for (const std::string& line : ReadLines(path)) numbers.push_back(std::atoi(line.c_str()));
  return numbers;
}

// Both ends are included; a first number above the last gives an empty list.
std::vector<int> Range(int first, int last) {
  std::vector<int> numbers;
  for (int n = first; n <= last; ++n) numbers.push_back(n);
  return numbers;
}

// What differs from record to record in the fixture. The position in ROWS gives the record number,
// counted from 1, and the expected lists of the tests are built on it, so new rows belong at the
// end.
struct FixtureRow {
  std::uint8_t kind;
  std::uint8_t qualifier;
  const char* terminal;
  const char* node;
};

// Record n is at 09:nn:00 on 15 March 1993, except 14 (no time) and 16 (1995).
const FixtureRow ROWS[] = {
    {wsacc::LOG_KIND_SESSION, 0, "T1", ""},                          // 1 START SESSION
    {wsacc::LOG_KIND_QUEUED, 0, "T1", "N1"},                         // 2 QUEUED, every field filled
    {wsacc::LOG_KIND_QUEUED, wsacc::LOG_QUALIFIER_HELD, "T2", "N1"},  // 3 QUEUED HELD
    {wsacc::LOG_KIND_QUEUED, wsacc::LOG_QUALIFIER_ERROR, "T2", ""},   // 4 ERROR REQUEUED
    {wsacc::LOG_KIND_SENT, 0, "T1", ""},                             // 5 SENT
    {wsacc::LOG_KIND_SENT, wsacc::LOG_QUALIFIER_PROCESSED, "T1", ""},  // 6 SENT PROCESSED
    {wsacc::LOG_KIND_RECEIVED, 0, "T2", ""},                         // 7 RECEIVED
    {wsacc::LOG_KIND_RECEIVED, wsacc::LOG_QUALIFIER_ERROR, "T2", ""},  // 8 RECEIVED ERROR
    {wsacc::LOG_KIND_RECEIVED, wsacc::LOG_QUALIFIER_PROCESSED, "T2", ""},  // 9 RECEIVED PROCESSED
    {wsacc::LOG_KIND_ACKNOWLEDGE, 0, "T1", ""},                      // 10 ACKNOWLEDGE
    {wsacc::LOG_KIND_ACKNOWLEDGE, wsacc::LOG_QUALIFIER_PROCESSED, "T1", ""},  // 11 ACK PROCESSED
    {wsacc::LOG_KIND_SESSION, wsacc::LOG_QUALIFIER_END | wsacc::LOG_QUALIFIER_ERROR, "T1", ""},  // 12
    {wsacc::LOG_KIND_SESSION, wsacc::LOG_QUALIFIER_END, "T1", ""},   // 13 END SESSION
    {wsacc::LOG_KIND_PURGED, 0, "", ""},                             // 14 PURGED, no time
    {wsacc::LOG_KIND_QUEUED | wsacc::LOG_KIND_SENT, 0, "T1", ""},    // 15 QUEUED
    {wsacc::LOG_KIND_SENT, 0, "T3", "L1"},                           // 16 SENT, 1995
};

// One word for each row of ROWS, in the same order; a row added there needs its word here. Record
// 15 is both queued and sent, and its line says QUEUED.
const char* const STATE_WORDS[] = {
    "START SESSION", "QUEUED", "QUEUED HELD", "ERROR REQUEUED", "SENT", "SENT PROCESSED", "RECEIVED",
    "RECEIVED ERROR", "RECEIVED PROCESSED", "ACKNOWLEDGE", "ACK PROCESSED", "END SESSION ERROR", "END SESSION",
    "PURGED", "QUEUED", "SENT",
};

// Neighbouring fields hold different values, so two swapped fields would show. The reason code is
// 0000 because record 2 has none, and 70000 is more than 16 bits can hold.
const char* const RECORD_TWO_LINE =
    "2,\"QUEUED\",03/15/1993,09:02:00,\"0000\",2,\"C:\\OUT\\A.TXT\",\"TEXT\",\"ACKUSER\",\"ACKNODE\","
    "\"DELETE\",\"BAK\",\"1A3\",\"REMOTE.TXT\",\"USER1\",\"N1\",\"PC\",\"REPLACE\",\"FIXED\",00080,\"T1\",70000,5";

std::vector<LogRecord> FixtureRecords() {
  std::vector<LogRecord> records;
  // The counter is raised before use, so it equals the record number and also serves as the
  // minute: record 5 is at 09:05:00.
  int n = 0;
  for (const FixtureRow& row : ROWS) {
    ++n;
    // Record 14 is made without a time, and record 16 is on 1 June 1995 at 12:30:45, one second
    // before the STIME used in the date test.
    LogRecord r = n == 14 ? kvtest::MakeLogRecord(row.kind, row.qualifier)
                  : n == 16 ? kvtest::MakeLogRecord(row.kind, row.qualifier, 1995, 6, 1, 12, 30, 45)
                            : kvtest::MakeLogRecord(row.kind, row.qualifier, 1993, 3, 15, 9, n, 0);
    // The flags are set for each row, even where its terminal or node text is empty.
    r.hasTerminalId = 1;
    codec::CopyText(r.terminalId, row.terminal);
    r.hasNodeId = 1;
    codec::CopyText(r.nodeId, row.node);
    if (n == 4) codec::CopyText(r.reasonCode, "2810");
    // USER1 is on two records and USER10 on a third, so that a search by prefix would give one
    // record too many.
    if (n == 5 || n == 2) codec::CopyText(r.userId, "USER1");
    if (n == 6) codec::CopyText(r.userId, "USER10");
    records.push_back(r);
  }
  // Index 1 is record 2, the one compared in full with RECORD_TWO_LINE; a value changed here must
  // be changed there too.
  LogRecord& full = records[1];
  full.hasFeedbackCount = 1;
  full.feedbackCount = 2;
  codec::CopyText(full.fileName, "C:\\OUT\\A.TXT");
  full.fileType = '0';
  codec::CopyText(full.ackUserId, "ACKUSER");
  codec::CopyText(full.ackNodeId, "ACKNODE");
  full.action = '3';
  codec::CopyText(full.renameExtension, "BAK");
  // The job number has a length of its own, so its three characters are copied without a NUL.
  full.jobNumberLength = 3;
  std::memcpy(full.jobNumber, "1A3", 3);
  codec::CopyText(full.remoteName, "REMOTE.TXT");
  full.origin = '2';
  full.replaceOption = '1';
  full.recordFormat = 'F';
  codec::CopyText(full.recordLength, "00080");
  full.extraCount1 = 70000;
  full.extraCount2 = 5;
  return records;
}

// Gives each test an empty drive C, a configuration and the 16-record log, then runs the real
// program there. Run hands back the raw result for runs that may fail; Extract is for runs that
// must succeed and reduces the output to its record numbers.
class KvExtractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names without a drive are on C:, in its root: the program runs with the host's working
    // directory there too, so a name that left the workstation would show beside the files.
    cwd_ = kvtest::TempWorkstation() / "drives" / "C";
    // Output of an earlier test must go, since some tests count the entries of this folder.
    fs::remove_all(cwd_);
    fs::create_directories(cwd_);
    // The configuration and the log are kept outside cwd_, so an extract that leaves one file
    // there gives a count of 1.
    kvtest::WritePcConfig();
    kvtest::WriteTransferLog(FixtureRecords());
  }
  RunResult Run(const std::vector<std::string>& args, const std::string& input = "") {
    return RunExtract(args, cwd_, input);
  }
  // Runs an extract that must succeed, and gives the record numbers it wrote.
  std::vector<int> Extract(const std::vector<std::string>& args, const char* output = "EXTRACT.FLE") {
    const RunResult r = Run(args);
    // A failed run leaves the output of the run before it in place, so the numbers read below mean
    // something only together with this check. A successful extract prints nothing.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(r.out, "");
    return RecordNumbers(cwd_ / output);
  }

  fs::path cwd_;
};

TEST_F(KvExtractTest, WritesTheLineOfEachRecordKind) {
  EXPECT_EQ(Extract({}), Range(1, 16)) << "no words: every record, purged and timeless ones too";
  const std::vector<std::string> lines = ReadLines(cwd_ / "EXTRACT.FLE");
  // This one stops the test, because the loop below uses the line index on STATE_WORDS as well.
  ASSERT_EQ(lines.size(), std::size(STATE_WORDS));
  EXPECT_EQ(lines[1], RECORD_TWO_LINE);
  // The inner find gives the first comma and the outer one the second, so only the number and the
  // state word are compared. That works because no state word has a comma in it.
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].substr(0, lines[i].find(',', lines[i].find(',') + 1)),
              std::to_string(i + 1) + ",\"" + STATE_WORDS[i] + "\"");
  // The line of a record with hardly any field set: the year is padded to 00, the missing type
  // reads BINARY, and the empty record length shows as two commas in a row.
  EXPECT_EQ(lines[13], "14,\"PURGED\",00/00/00,00:00:00,\"0000\",0,\"\",\"BINARY\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
                       "\"\",\"\",\"\",\"\",,\"\",0,0");
  EXPECT_NE(lines[3].find(",\"2810\","), std::string::npos);
}

TEST_F(KvExtractTest, RecordTypeWordsSelectClassesAndTheLastOneCounts) {
  struct Case {
    std::vector<std::string> words;
    std::vector<int> expected;
  };
  // Record 15, queued and sent, appears under SENT but not under QUE, since the filter lets sent
  // override queued. ERROR leaves out the session error of record 12, and PROC leaves out the
  // processed acknowledgement of record 11.
  const Case cases[] = {
      {{"ALL"}, Range(1, 16)},
      {{"long"}, Range(1, 16)},
      {{"QUE"}, {2, 3, 4}},
      {{"QUEUED"}, {2, 3, 4}},
      {{"SENT"}, {5, 15, 16}},
      {{"send"}, {5, 15, 16}},
      {{"RECV"}, {7}},
      {{"RECVD"}, {7}},
      {{"SESS"}, {1, 12, 13}},
      {{"ERROR"}, {4, 8}},
      {{"HOLD"}, {3}},
      {{"HELD"}, {3}},
      {{"PROC"}, {6, 9}},
      {{"ERROR", "SENT"}, {5, 15, 16}},
      {{"SENT", "ALL"}, Range(1, 16)},
  };
  for (const Case& c : cases) EXPECT_EQ(Extract(c.words), c.expected) << c.words[0];
}

TEST_F(KvExtractTest, RecordNumbersAndRanges) {
  EXPECT_EQ(Extract({"12-15"}), Range(12, 15));
  EXPECT_EQ(Extract({"7"}), (std::vector<int>{7}));
  // The two criteria are combined: SESS alone gives 1, 12 and 13, and the range leaves only 12.
  EXPECT_EQ(Extract({"SESS", "2-12"}), (std::vector<int>{12}));
}

TEST_F(KvExtractTest, KeywordsNarrowTheSearch) {
  struct Case {
    std::vector<std::string> words;
    std::vector<int> expected;
  };
  // Values are upper-cased like words, so t2 finds T2. SENT with TERM=T1 gives 5 and 15: record 6
  // is on T1 too but is processed, and record 16 is on T3.
  const Case cases[] = {
      {{"TERM=t2"}, {3, 4, 7, 8, 9}},
      {{"TERM=", "T2"}, {3, 4, 7, 8, 9}},  // the word after TERM= is its value
      {{"SENT,TERM=T1"}, {5, 15}},         // commas separate words
      {{"NODE=N1"}, {2, 3}},
      {{"NODE=N1", "LU=L1"}, {16}},        // LU= is searched as the node
      {{"USER=USER1"}, {2, 5}},            // exact: not USER10
      {{"RC=2810"}, {4}},
  };
  for (const Case& c : cases) EXPECT_EQ(Extract(c.words), c.expected) << c.words[0];

  // The name is given in small letters and the file is looked for in capitals, as the whole word
  // is upper-cased.
  EXPECT_EQ(Extract({"SENT", "TERM=T1", "FILE=out.csv"}, "OUT.CSV"), (std::vector<int>{5, 15}));
  EXPECT_EQ(Extract({"SENTT"}, "SENTT"), Range(1, 16)) << "a word that is nothing else names the output";
  EXPECT_EQ(Run({"FILE=", "new out.csv"}).exitCode, 110) << "a quoted value after FILE=, a name DOS refused";
  EXPECT_EQ(Extract({"FILE='IT''S.CSV'"}, "IT'S.CSV"), Range(1, 16)) << "a doubled quote is one";
}

TEST_F(KvExtractTest, DateAndTimeLimits) {
  struct Case {
    std::vector<std::string> words;
    std::vector<int> expected;
  };
  // Record 14 is in each list, as it has no time. Both limits are inclusive: 9:05 to 09:07 keeps
  // records 5, 6 and 7, and an end of 9:02:00 keeps record 2. One second past the time of record
  // 16 is enough to drop it.
  const Case cases[] = {
      {{"SDATE=01/01/95"}, {14, 16}},  // a record without a time meets any limit
      {{"SDATE=12/31/93"}, {14, 16}},
      {{"SDATE=6/1/1995", "STIME=12:30:46"}, {14}},
      {{"EDATE=03/15/93", "ETIME=9:02:00"}, {1, 2, 14}},
      {{"SDATE=3/15/93", "STIME=9:05", "EDATE=03/15/1993", "ETIME=09:07"}, {5, 6, 7, 14}},
      {{"STIME=1:30"}, Range(1, 16)},
      {{"SDATE=02/29/1995"}, {14, 16}},  // February has 29 days in every year
  };
  for (const Case& c : cases) EXPECT_EQ(Extract(c.words), c.expected) << c.words[0];
}

TEST_F(KvExtractTest, CommandLineErrorsTouchNoFile) {
  struct Case {
    std::vector<std::string> words;
    int code;
    const char* message;
  };
  const char* const BAD_DATE = "Invalid date used in command line, exiting\n";
  const char* const BAD_TIME = "Invalid time used in command line, exiting\n";
  const char* const BAD_RANGE = "Invalid record number specified, exiting\n";
  // Hour 24 is refused as a word although the default end time uses it, for the default does not
  // pass through the parser. 70000 does not fit a 16-bit record number, and 15-12 runs backwards.
  const Case cases[] = {
      {{"FOO=1"}, 100, "Invalid keyword used in command line, exiting\n"},
      {{"TERMS=T1"}, 100, "Invalid keyword used in command line, exiting\n"},
      {{"SDATE=01/01/05"}, 101, BAD_DATE},
      {{"SDATE=02/30/1995"}, 101, BAD_DATE},
      {{"EDATE=13/01/1995"}, 101, BAD_DATE},
      {{"SDATE=12/31/2100"}, 101, BAD_DATE},
      {{"SDATE=12-31-93"}, 101, BAD_DATE},
      {{"STIME=0:30"}, 102, BAD_TIME},
      {{"STIME=00:30"}, 102, BAD_TIME},
      {{"ETIME=10:75"}, 102, BAD_TIME},
      {{"ETIME=10:0:00"}, 102, BAD_TIME},
      {{"ETIME=24:00"}, 102, BAD_TIME},
      {{"15-12"}, 103, BAD_RANGE},
      {{"70000"}, 103, BAD_RANGE},
      {{"FILE=X.CSV", "SENT", "15-12", "FOO=1"}, 103, BAD_RANGE},  // the first failing word decides
  };
  // With the configuration gone, a run that got past the parse would end with 104 instead of the
  // expected code.
  fs::remove(kvtest::TempWorkstation() / "PCCONFIG.DAT");  // the parse comes before any library
  std::ofstream(cwd_ / "EXTRACT.FLE") << "previous";
  for (const Case& c : cases) {
    const RunResult r = Run(c.words);
    EXPECT_EQ(r.exitCode, c.code) << c.words[0];
    EXPECT_EQ(r.out, c.message) << c.words[0];
  }
  EXPECT_EQ(ReadText(cwd_ / "EXTRACT.FLE"), "previous");
  // The single entry is the previous output: no X.CSV from the last case and no temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(cwd_), fs::directory_iterator{}), 1);
}

TEST_F(KvExtractTest, LibraryAndOutputFailuresLeaveThePreviousOutput) {
  std::ofstream(cwd_ / "EXTRACT.FLE") << "previous";
  // Each case breaks one thing through arrange, then expects the code and the message of that
  // failure.
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> words;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"no configuration", [] { fs::remove(wsacc::PcConfigFilePath()); }, {}, 104,
       "Error getting configuration information."},
      {"no transfer log", [] { fs::remove(wsacc::TransferLogFilePath()); }, {}, 107, "Error on opening for input\n"},
      {"output folder missing", [] {}, {"FILE=C:\\NOWHERE\\X.CSV"}, 110, "Error opening output file\n"},
      {"output is a folder", [this] { fs::create_directories(cwd_ / "DIR"); }, {"DIR"}, 110,
       "Error opening output file\n"},
  };
  for (const Case& c : cases) {
    // The case before may have removed one of these files, so both are written again before
    // arrange takes its own away. The case without a log fails after the output was opened, so it
    // also tests that the temporary file is dropped.
    kvtest::WritePcConfig();
    kvtest::WriteTransferLog(FixtureRecords());
    c.arrange();
    const RunResult r = Run(c.words);
    EXPECT_EQ(r.exitCode, c.code) << c.what;
    EXPECT_EQ(r.out, c.message) << c.what;
    EXPECT_EQ(ReadText(cwd_ / "EXTRACT.FLE"), "previous") << c.what;
  }
  // The iterator lists names that begin with a dot as well, so a temporary file left behind would
  // be found. DIR comes from the last case.
  for (const auto& entry : fs::directory_iterator(cwd_))
    EXPECT_TRUE(entry.path().filename() == "EXTRACT.FLE" || entry.path().filename() == "DIR")
        << "left behind: " << entry.path();
}

TEST_F(KvExtractTest, TheOutputIsReplacedWholeWithLinesOfAnyLength) {
  std::vector<LogRecord> records = FixtureRecords();
  // Index 4 is record 5, the first one SENT selects. Two texts of 255 characters make its line
  // longer than the 256 bytes first reserved for it.
  codec::CopyText(records[4].fileName, std::string(255, 'F'));
  codec::CopyText(records[4].remoteName, std::string(255, 'R'));
  codec::CopyText(records[4].spareText, std::string(34, 'S'));
  kvtest::WriteTransferLog(records);
  // The old file is far longer than the new one, so a remainder of it would fail the line end
  // check in ReadLines.
  std::ofstream(cwd_ / "EXTRACT.FLE") << std::string(100000, 'x');

  EXPECT_EQ(Extract({"SENT"}), (std::vector<int>{5, 15, 16}));
  const std::string first = ReadLines(cwd_ / "EXTRACT.FLE").at(0);
  // The field behind the long text is checked too, which shows that the text was neither cut nor
  // run into its neighbour. Record 5 has no file type, hence BINARY.
  EXPECT_NE(first.find(",\"" + std::string(255, 'F') + "\",\"BINARY\","), std::string::npos);
  EXPECT_NE(first.find(",\"" + std::string(255, 'R') + "\",\"USER1\","), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(cwd_), fs::directory_iterator{}), 1) << "no temporary file stays";
}

TEST_F(KvExtractTest, OutputNamesAreDosPathsOnTheWorkstation) {
  const fs::path driveC = dos::QueryDrive('C').value().root;
  fs::create_directories(driveC / "OUT");
  // The expected path is absolute here, and joining an absolute path to cwd_ gives that path
  // itself, so Extract reads the right file.
  EXPECT_EQ(Extract({"FILE=C:\\out\\x.csv"}, (driveC / "OUT" / "X.CSV").c_str()).size(), 16u);
  fs::create_directories(cwd_ / "SUB");
  EXPECT_EQ(Extract({"FILE=SUB\\Y.CSV"}, "SUB/Y.CSV").size(), 16u);
  // The name is cut to eight characters and the extension to three.
  EXPECT_EQ(Extract({"FILE=longextractname.csvx"}, "LONGEXTR.CSV").size(), 16u) << "cut as DOS cut it";

  // The folder lies beside the root of drive C, just where the first name below would lead if its
  // two dots could climb out of the drive.
  const fs::path outside = cwd_.parent_path() / "OUTSIDE";
  fs::create_directories(outside);
  // One name climbs with dots, one is a path of the host, and one is a device other than NUL,
  // which ResolveOutputPath refuses.
  for (const char* name : {"FILE=..\\OUTSIDE\\X.FLE", "FILE=/tmp/X.FLE", "FILE=C:\\CON"}) {
    const RunResult r = Run({name});
    EXPECT_EQ(r.exitCode, 110) << name;
    EXPECT_EQ(r.out, "Error opening output file\n") << name;
  }
  // The exit code alone would not show that nothing was written before the refusal.
  EXPECT_TRUE(fs::is_empty(outside));
  // NUL is the one device accepted: the run succeeds, and no file of that name may appear.
  const RunResult nul = Run({"FILE=C:\\NUL"});
  EXPECT_EQ(nul.exitCode, 0) << nul.out;
  EXPECT_FALSE(fs::exists(cwd_ / "NUL"));
}

TEST_F(KvExtractTest, HelpShowsTwoPagesWithAKeyBetween) {
  // The k on standard input is the key that the first page waits for.
  const RunResult r = Run({"help"}, "k");
  EXPECT_EQ(r.exitCode, 0);
  std::vector<std::string> lines;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 37u);
  EXPECT_EQ(lines[0], "********************************KVEXTRCT HELP(Ver0.1)***************************");
  EXPECT_EQ(lines[1], "KVEXTRCT [optional parameters] [optional extract file name]");
  EXPECT_EQ(lines[12], "        nnnn          -  numeric record number");
  EXPECT_EQ(lines[13], "        nnnn-nnnn     -  numeric record number range");
  // Eight empty lines fill the first page before its prompt.
  for (std::size_t i = 14; i < 22; ++i) EXPECT_EQ(lines[i], "") << i;
  EXPECT_EQ(lines[22], "  Hit any key to continue help...");
  EXPECT_EQ(lines[23], "");
  EXPECT_EQ(lines[24], "    key words                   ");
  EXPECT_EQ(lines[25], "        TERM=         -  specifies the terminal id");
  EXPECT_EQ(lines[35], "                            defaults to EXTRACT.FLE");
  // Help runs in place of the extract, so no output is made.
  EXPECT_FALSE(fs::exists(cwd_ / "EXTRACT.FLE"));

  // Without an input argument the pipe is closed with nothing in it, and the wait for a key must
  // end at once instead of hanging.
  EXPECT_EQ(Run({"H"}).exitCode, 0) << "a closed input counts as the key";
}

}  // namespace
