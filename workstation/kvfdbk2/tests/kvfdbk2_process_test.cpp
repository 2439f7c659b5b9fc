// kvfdbk2 run as a process against a network that kvnet made: the workstation's transfer log and
// PC configuration in its root, KVSERVER.EXE on the staging server behind F: found through PATH,
// the feedback queue on that server. Each case checks the exit code, what was printed, every
// byte of the log and the queue's jobs.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/wsacc/kvcfgacc.h"
#include "platform/wsacc/kvlogacc.h"
#include "workstation/feedback/tests/feedback_run.h"

namespace {

using kvtest::TRunResult;

wsacc::LogRecord LogEntry(std::uint16_t number, std::string_view jobNumber, std::string_view user,
                          std::uint16_t feedbackCount) {
  wsacc::LogRecord record;
  record.recordNumber = number;
  record.hasKind = 1;
  record.kind = wsacc::LOG_KIND_RECEIVED;
  record.qualifier = wsacc::LOG_QUALIFIER_PROCESSED;
  record.hasUserId = 1;
  codec::CopyText(record.userId, user);
  record.hasFileName = 1;
  codec::CopyText(record.fileName, "C:\\KELVAN\\JOBS\\INSTALL.CMD");
  record.jobNumberLength = static_cast<std::uint8_t>(jobNumber.size());
  std::copy(jobNumber.begin(), jobNumber.end(), record.jobNumber);
  record.hasFeedbackCount = feedbackCount != 0 ? 1 : 0;
  record.feedbackCount = feedbackCount;
  record.reserved985[3] = 0x5A;  // bytes no program names stay as they are
  return record;
}

std::string Encoded(const std::vector<wsacc::LogRecord>& records) {
  std::string bytes;
  for (const wsacc::LogRecord& record : records) {
    std::array<std::uint8_t, wsacc::LOG_RECORD_LENGTH> one{};
    codec::Encode(wsacc::LOG_RECORD_LAYOUT, record, one);
    bytes.append(one.begin(), one.end());
  }
  return bytes;
}

class Kvfdbk2Test : public kvtest::TFeedbackRun {
 protected:
  void SetUp() override {
    TFeedbackRun::SetUp();
    SetUpStagingServer();
    WriteFile(ServerFolder("KELVAN/OS2CODE/KVSERVER.EXE"), "MZ");
    wsacc::PcConfigBlock config;
    codec::CopyText(config.defaultConnection, "HOSTLINK");
    std::array<std::uint8_t, wsacc::PC_CONFIG_LENGTH> bytes{};
    codec::Encode(wsacc::PC_CONFIG_LAYOUT, config, bytes);
    WriteFile(Workstation() / "PCCONFIG.DAT", std::string(bytes.begin(), bytes.end()));
    records_ = {LogEntry(1, "0FF", "ALICE", 0), LogEntry(2, "1A3", "JSMITH", 0), LogEntry(3, "2", "BOB", 1)};
    WriteFile(LogPath(), Encoded(records_));
    WriteFile(DriveC() / "KELVAN" / "SCRIPT.LOG", ScriptLog());
  }

  std::filesystem::path LogPath() const { return Workstation() / "KVLOG.DAT"; }

  TRunResult Feedback(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {}) {
    environment.emplace("KELVAN", "C:\\KELVAN");
    environment.emplace("PATH", "C:\\OS2;F:\\OS2CODE");
    return kvtest::RunProgram("kvfdbk2", arguments, environment);
  }

  // The log as it was, with record 2 counted `count` times.
  std::string LogCounted(std::uint16_t count) const {
    std::vector<wsacc::LogRecord> records = records_;
    records[1].hasFeedbackCount = 1;
    records[1].feedbackCount = count;
    return Encoded(records);
  }

  std::vector<wsacc::LogRecord> records_;
};

TEST_F(Kvfdbk2Test, EachRunCountsAndQueuesOneStartedJob) {
  TRunResult run = Feedback({"3", "2", "SCRIPT.LOG", "JOB"});  // the log found in KELVAN
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.printed, "");
  EXPECT_EQ(ReadFile(LogPath()), LogCounted(1));
  run = Feedback({"0", "2", "SCRIPT.LOG", "JOB"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFile(LogPath()), LogCounted(2));

  const std::string log = ScriptLog();
  EXPECT_EQ(StartedJobFiles(), (std::vector<std::string>{ExpectedHeader(0x01A3, "JSMITH", 3, 1, true) + log,
                                                         ExpectedHeader(0x01A3, "JSMITH", 0, 2, true) + log}));
}

TEST_F(Kvfdbk2Test, RefusalsTouchNothing) {
  const std::string usage = "USAGE:\n   kvfdbk2 <ret code> <log rec num> <log filename> <sfl filename>\n";
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string printed;
  } cases[] = {
      {"three arguments", {"3", "2", "SCRIPT.LOG"}, 255, usage},
      {"return code with a letter", {"3a", "2", "SCRIPT.LOG", "JOB"}, 12, ""},
      {"record number with a letter", {"3", "x", "SCRIPT.LOG", "JOB"}, 13, ""},
      // The log holds no record 9: nothing is submitted with what the read left in the buffer.
      {"record past the end", {"3", "9", "SCRIPT.LOG", "JOB"}, 14, ""},
  };
  for (const auto& c : cases) {
    const TRunResult run = Feedback(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.printed, c.printed) << c.name;
    EXPECT_EQ(ReadFile(LogPath()), Encoded(records_)) << c.name;
  }
  EXPECT_TRUE(Jobs("STAGE", queue_).empty());
}

TEST_F(Kvfdbk2Test, AWorkstationWithoutConfigurationSaysSo) {
  std::filesystem::remove(Workstation() / "PCCONFIG.DAT");
  const TRunResult run = Feedback({"3", "2", "SCRIPT.LOG", "JOB"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.printed, "Error getting local PC configuration.  OS2 rc=2  DLL rc=1538\n");
  EXPECT_EQ(ReadFile(LogPath()), Encoded(records_));
  EXPECT_TRUE(Jobs("STAGE", queue_).empty());
}

TEST_F(Kvfdbk2Test, ALogThatCannotBeOpenedIsReportedUnderTheListsName) {
  std::filesystem::remove(LogPath());
  std::filesystem::create_directory(LogPath());
  const TRunResult run = Feedback({"3", "2", "SCRIPT.LOG", "JOB"});
  EXPECT_EQ(run.exitCode, 5);  // access denied, from the log-access library
  EXPECT_EQ(run.printed, "Error opening Send File List: C:\\KELVAN\\JOB.SFL\n RC1 = 5, RC2 = 1289");
  EXPECT_TRUE(Jobs("STAGE", queue_).empty());
}

TEST_F(Kvfdbk2Test, TheServerIsTheDriveOfTheServerProgram) {
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
    bool programInCurrentDirectory;
    int exitCode;
  } cases[] = {
      {"not on PATH: the current drive, which is local", {{"PATH", "C:\\OS2"}}, false, 0x01},
      {"the current directory comes before PATH", {}, true, 0x01},
      {"found on PATH", {}, false, 0},
  };
  std::uint16_t count = 0;
  for (const auto& c : cases) {
    if (c.programInCurrentDirectory) WriteFile(DriveC() / "KVSERVER.EXE", "MZ");
    const TRunResult run = Feedback({"3", "2", "SCRIPT.LOG", "JOB"}, c.environment);
    std::filesystem::remove(DriveC() / "KVSERVER.EXE");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(ReadFile(LogPath()), LogCounted(++count)) << c.name;  // counted before the submission
  }
  EXPECT_EQ(Jobs("STAGE", queue_).size(), 1u);
}

TEST_F(Kvfdbk2Test, AMissingFeedbackQueueFailsTheRun) {
  ASSERT_EQ(OpenServer("STAGE")->DeleteQueue(queue_), KR_SUCCESS);
  const TRunResult run = Feedback({"3", "2", "SCRIPT.LOG", "JOB"});
  EXPECT_EQ(run.exitCode, 0xFC);  // 0x89FC: no such object
  EXPECT_EQ(ReadFile(LogPath()), LogCounted(1));
}

}  // namespace
