// kvfdbk run as a process against a network that kvnet made: the send file list on the
// workstation's C: drive, the staging server behind F: (KELVANC), the feedback queue on it. Each
// case checks the exit code, what was printed, every byte of the list and the queue's jobs.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "workstation/feedback/tests/feedback_run.h"
#include "workstation/sfl/sfl_record.h"

namespace {

using kvtest::TRunResult;

// Runs the program on a prepared list and staging server and compares what it leaves behind. SetUp
// writes a three-record list and a script log, Feedback starts the program with default settings,
// and the tests compare the list with ListCounted and look at the queue through Jobs or
// StartedJobFiles. Record 2 is the one counted, so its neighbours show a write that lands in the
// wrong place. A test that needs another starting count replaces list_ first, because ListCounted
// builds on it.
constexpr std::size_t RECORD_2_FEEDBACK_COUNT = 256 + 242;

// Builds one list record in its encoded form, so that records can be joined into a list with plain
// string addition. Only the job number, user and count differ between records; the other fields
// set here are the same in each.
std::string ListRecord(std::string_view jobNumber, std::string_view user, std::uint16_t feedbackCount) {
  sfl::SendFileListRecord record;
  record.dataLength = sfl::SFL_DATA_LENGTH;
  record.status = sfl::SFL_STATUS_RECEIVED_PROCESSED;
  codec::CopyText(record.fileName, "C:\\KELVAN\\JOBS\\INSTALL.KVA");
  // The job number is stored as a length byte followed by its characters, so the text is copied
  // from index 1 on.
  record.jobNumber[0] = static_cast<std::uint8_t>(jobNumber.size());
  std::copy(jobNumber.begin(), jobNumber.end(), record.jobNumber + 1);
  codec::CopyText(record.userId, user);
  codec::CopyText(record.nodeId, "NODE7");
  record.feedbackCount = feedbackCount;
  record.carried244[1] = 0xBEEF;  // carried words stay as they are
  std::array<std::uint8_t, sfl::SFL_RECORD_LENGTH> bytes{};
  sfl::EncodeSflRecord(record, bytes);
  return std::string(bytes.begin(), bytes.end());
}

class KvfdbkTest : public kvtest::TFeedbackRun {
 protected:
  void SetUp() override {
    TFeedbackRun::SetUp();
    SetUpStagingServer();
    // Records are numbered from 1 on the command line, so "2" means job 1A3 of JSMITH with a count
    // of 4. The job number is hexadecimal text: the expected headers carry it as 0x01A3.
    list_ = ListRecord("0FF", "ALICE", 0) + ListRecord("1A3", "JSMITH", 4) + ListRecord("2", "BOB", 1);
    WriteFile(ListPath(), list_);
    WriteFile(DriveC() / "SCRIPT.LOG", ScriptLog());
  }

  std::filesystem::path ListPath() const { return DriveC() / "KELVAN" / "JOB.SFL"; }

  TRunResult Feedback(const std::vector<std::string>& arguments, std::map<std::string, std::string> environment = {}) {
    // emplace leaves an existing key alone, so a test's own value wins over the default, even an
    // empty one. The cases that run without KELVAN or KELVANC depend on this.
    environment.emplace("KELVAN", "C:\\KELVAN");
    environment.emplace("KELVANC", "F:\\KELVAN");
    return kvtest::RunProgram("kvfdbk", arguments, environment);
  }

  // The list as it was, with record 2's feedback count set to `count`.
  std::string ListCounted(std::uint16_t count) const {
    std::string list = list_;
    // The count is stored low byte first: 256 puts 0x00 at offset 498 and 0x01 at 499.
    list[RECORD_2_FEEDBACK_COUNT] = static_cast<char>(count);
    list[RECORD_2_FEEDBACK_COUNT + 1] = static_cast<char>(count >> 8);
    return list;
  }

  std::string list_;
};

// The parameter is the kind of DOS client to load, so the same run is checked once with the shell
// and once with the requester.
class KvfdbkClientTest : public KvfdbkTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(KvfdbkClientTest, EachRunCountsAndQueuesOneStartedJob) {
  LoadDosClient(GetParam());
  TRunResult run = Feedback({"7", "2", "SCRIPT.LOG", "JOB"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.printed, "");
  EXPECT_EQ(ReadFile(ListPath()), ListCounted(5));  // only record 2's count changed

  // The list is named with its extension this time and still resolves to the same file, whose
  // count goes on from 5 to 6.
  run = Feedback({"", "2", "SCRIPT.LOG", "JOB.SFL"});  // an empty return code counts as 0
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFile(ListPath()), ListCounted(6));

  const std::string log = ScriptLog();
  // Both jobs are still in the queue. Each header carries the count its own run wrote, 5 and then
  // 6, followed by the unchanged log.
  EXPECT_EQ(StartedJobFiles(), (std::vector<std::string>{ExpectedHeader(0x01A3, "JSMITH", 7, 5, true) + log,
                                                         ExpectedHeader(0x01A3, "JSMITH", 0, 6, true) + log}));
}

INSTANTIATE_TEST_SUITE_P(Clients, KvfdbkClientTest, ::testing::Values("shell", "requester"));

// Moves the kill point forward by one until a run gets through. Each round starts from the same
// list and then makes an undisturbed run, which shows that the remains of a killed run do not
// block the next one.
TEST_F(KvfdbkTest, AKillAtAnyWriteOrRenameLeavesTheListOldOrNewAndTheNextRunCounts) {
  // A count that carries into its high byte, so a record written in pieces shows.
  list_ = ListRecord("0FF", "ALICE", 0) + ListRecord("1A3", "JSMITH", 255) + ListRecord("2", "BOB", 1);
  int crashes = 0;
  bool finished = false;
  // The limit of 1000 only keeps the loop from running forever; reaching it without a completed
  // run fails the check on finished below.
  for (int point = 1; point <= 1000 && !finished; ++point) {
    SCOPED_TRACE("killed at point " + std::to_string(point));
    WriteFile(ListPath(), list_);
    const TRunResult killed = Feedback({"7", "2", "SCRIPT.LOG", "JOB"}, {{"KV_CRASH_AT", std::to_string(point)}});
    if (killed.exitCode == 0) {  // past its last point: the run went through
      EXPECT_EQ(ReadFile(ListPath()), ListCounted(256));
      finished = true;
      continue;
    }
    ASSERT_EQ(killed.exitCode, 137);
    ++crashes;
    const std::string left = ReadFile(ListPath());
    // With 255 going to 256 both bytes of the count change, so a half-written count would read as
    // 0 or 511 and match neither list.
    ASSERT_TRUE(left == list_ || left == ListCounted(256));
    const TRunResult next = Feedback({"7", "2", "SCRIPT.LOG", "JOB"});
    EXPECT_EQ(next.exitCode, 0);
    // The next run counts from whatever the killed one left: 255 becomes 256 if the old record
    // stayed, 256 becomes 257 if the new one was already in place.
    EXPECT_EQ(ReadFile(ListPath()), ListCounted(left == list_ ? 256 : 257));
  }
  EXPECT_TRUE(finished) << "a run past its last write";
  EXPECT_GE(crashes, 1) << "the list's record is written";
}

TEST_F(KvfdbkTest, RefusedArgumentsTouchNothing) {
  const std::string usage = "USAGE:\n   kvfdbk <ret code> <log rec num> <log filename> <sfl filename>\n";
  // 65538 is 65536 + 2, so a number cut to 16 bits would name record 2 and raise its count. The
  // row expects a refusal instead.
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string printed;
  } cases[] = {
      {"three arguments", {"7", "2", "SCRIPT.LOG"}, 255, usage},
      {"five arguments", {"7", "2", "SCRIPT.LOG", "JOB", "X"}, 255, usage},
      {"return code with a letter", {"12a", "2", "SCRIPT.LOG", "JOB"}, 12, ""},
      {"record number with a letter", {"7", "2x", "SCRIPT.LOG", "JOB"}, 13, ""},
      {"record number past 16 bits", {"7", "65538", "SCRIPT.LOG", "JOB"}, 13, ""},
      {"record past the end", {"7", "9", "SCRIPT.LOG", "JOB"}, 14, ""},
      {"record 0, which names no record to rewrite", {"7", "0", "SCRIPT.LOG", "JOB"}, 15, ""},
      {"a list name too long to register", {"7", "2", "SCRIPT.LOG", std::string(300, 'A')}, 206,
       "Error initializing Send File List.\n RC1 = 206, RC2 = 0"},
  };
  for (const auto& c : cases) {
    const TRunResult run = Feedback(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.printed, c.printed) << c.name;
    EXPECT_EQ(ReadFile(ListPath()), list_) << c.name;
  }
  // One look after the loop is enough, since a job queued by any of the rows would still be there.
  EXPECT_TRUE(Jobs("STAGE", queue_).empty());
}

// The count is raised before the job is submitted and is not taken back when that fails.
TEST_F(KvfdbkTest, AFailedSubmissionKeepsTheCountAndLeavesNoJob) {
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
    bool dropQueue;
    int exitCode;
  } cases[] = {
      {"no feedback queue on the server", {}, true, 0xFC},   // 0x89FC: no such object
      {"KELVANC names a local drive", {{"KELVANC", "C:\\"}}, false, 0x01},  // 0x8801: no connection
      {"no KELVANC, and the current drive is local", {{"KELVANC", ""}}, false, 0x01},
  };
  // Runs on through the rows, because the list is not written anew between them: they expect 5, 6
  // and 7.
  std::uint16_t count = 4;
  for (const auto& c : cases) {
    if (c.dropQueue) {
      ASSERT_EQ(OpenServer("STAGE")->DeleteQueue(queue_), KR_SUCCESS);
    }
    const TRunResult run = Feedback({"7", "2", "SCRIPT.LOG", "JOB"}, c.environment);
    // Only the low byte of the network error reaches the exit code: 0x89FC arrives as 0xFC and
    // 0x8801 as 0x01.
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(run.printed, "") << c.name;
    EXPECT_EQ(ReadFile(ListPath()), ListCounted(++count)) << c.name;
    // The queue is made again before the look for jobs, so that queue_ names an existing queue for
    // this check and the rows that follow.
    if (c.dropQueue) queue_ = MakeQueue("STAGE", "0000ABCD_SFQ");
    EXPECT_TRUE(Jobs("STAGE", queue_).empty()) << c.name;
  }
}

TEST_F(KvfdbkTest, TheListIsLookedForInKelvanOnlyWhenKelvanIsSet) {
  WriteFile(DriveC() / "HERE.SFL", list_);
  TRunResult run = Feedback({"7", "2", "SCRIPT.LOG", "HERE"});  // found under its own name first
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(ReadFile(DriveC() / "HERE.SFL"), ListCounted(5));
  EXPECT_EQ(ReadFile(ListPath()), list_);

  // The empty KELVAN keeps Feedback from filling in its default, so the list in C:\KELVAN must not
  // be found.
  run = Feedback({"7", "2", "SCRIPT.LOG", "JOB"}, {{"KELVAN", ""}});
  EXPECT_EQ(run.exitCode, 14);  // C:\JOB.SFL: a new, empty list
  EXPECT_EQ(ReadFile(ListPath()), list_);
  // The one job comes from the first run; the second ended before it submitted anything.
  EXPECT_EQ(Jobs("STAGE", queue_).size(), 1u);
}

TEST_F(KvfdbkTest, ALockedListIsReportedWithItsCodes) {
  dos::TDosFile holder;
  // The open file denies sharing to others, so the program finds the list but cannot open it. 32
  // is the DOS code for a sharing violation.
  ASSERT_EQ(dos::OpenFile("C:\\KELVAN\\JOB.SFL", dos::OPEN_READ_WRITE | dos::SHARE_DENY_ALL, holder), dos::DOS_OK);
  const TRunResult run = Feedback({"7", "2", "SCRIPT.LOG", "JOB"});
  EXPECT_EQ(run.exitCode, 32);
  EXPECT_EQ(run.printed, "Error opening Send File List: C:\\KELVAN\\JOB.SFL\n RC1 = 32, RC2 = 0");
  // Closed first, because the handle would also stand in the way of other opens of the list.
  holder.Close();
  EXPECT_EQ(ReadFile(ListPath()), list_);
  EXPECT_TRUE(Jobs("STAGE", queue_).empty());
}

TEST_F(KvfdbkTest, TheLogDecidesTheJobFile) {
  // A log that exists but cannot be read: the job is aborted and the run fails.
  dos::TDosFile holder;
  ASSERT_EQ(dos::OpenFile("C:\\SCRIPT.LOG", dos::OPEN_READ_WRITE | dos::SHARE_DENY_ALL, holder), dos::DOS_OK);
  TRunResult run = Feedback({"7", "2", "SCRIPT.LOG", "JOB"});
  holder.Close();
  EXPECT_EQ(run.exitCode, 32);
  EXPECT_TRUE(Jobs("STAGE", queue_).empty());

  // No log at all: the header says so, and the job goes without one.
  run = Feedback({"7", "2", "NOLOG.LOG", "JOB"});
  EXPECT_EQ(run.exitCode, 0);
  // The count is 6 although this is the only job: the failed run above had already raised it from
  // 4 to 5. The header's last argument is false and no log text follows it.
  EXPECT_EQ(StartedJobFiles(), std::vector<std::string>{ExpectedHeader(0x01A3, "JSMITH", 7, 6, false)});
}

}  // namespace
