// The record manager shared between processes: two writers at once with a reader watching, a
// writer killed with SIGKILL in the middle of its inserts, again and again, and what another
// process changes under a file held open.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <vector>

#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/tests/databases.h"

namespace recmgr_test {
namespace {

// The test helper as a child process whose standard output we read line by line.
class THelper {
 public:
  THelper(const std::string& path, std::uint16_t job, long first, long count, const char* faults = nullptr,
          const char* crashAt = nullptr)
      : THelper({"insert", path, std::to_string(job), std::to_string(first), std::to_string(count)}, faults, crashAt) {}
  // Any of the helper's commands.
  explicit THelper(std::vector<std::string> args, const char* faults = nullptr, const char* crashAt = nullptr) {
    const char* binDir = std::getenv("KV_BIN_DIR");
    const std::string program = std::string(binDir ? binDir : ".") + "/recmgr_test_helper";
    args.insert(args.begin(), program);
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (faults) setenv("KV_RECMGR_FAULTS", faults, 1);
      if (crashAt) setenv("KV_RECMGR_CRASH_AT", crashAt, 1);
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    out_ = fdopen(fds[0], "r");
  }
  ~THelper() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    if (out_) std::fclose(out_);
  }

  // The next acknowledged row index, or -1 at the end of the output (with the failing status
  // the helper named, if it named one).
  long NextAcknowledged() {
    char line[64];
    if (!out_ || !std::fgets(line, sizeof line, out_)) return -1;
    if (line[0] == 'E') {
      failure_ = std::atoi(line + 1);
      return -1;
    }
    return std::atol(line);
  }
  int Failure() const { return failure_; }
  int Wait() {
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
  }
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  int failure_ = 0;
};

class SharedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(RctStart("/m:32/p:2048/f:20/u:2/l:8"), RCT_STATUS_OK);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = MakeDosDirectory(std::string(info->name()).substr(0, 8)) + "NODES.DAT";
    TBlock block;
    ASSERT_EQ(CreateFile(block, path_, NodesSpec()), RCT_STATUS_OK);
    ASSERT_EQ(CloseFile(block), RCT_STATUS_OK);
  }
  void TearDown() override { RctCall(RCT_OP_RESET, nullptr, nullptr, nullptr, nullptr, 0, 0); }

  // Every row of the file, checked whole; the indices of each job.
  std::map<std::uint16_t, std::vector<long>> ReadAll() {
    std::map<std::uint16_t, std::vector<long>> rows;
    TBlock block;
    EXPECT_EQ(OpenFile(block, path_, RCT_MODE_READ_ONLY), RCT_STATUS_OK);
    for (const auto& record : Scan(block, 0)) {
      std::uint16_t job = DecodeNode(record).jobNumber;
      long index = CheckNodeRow(record, job);
      EXPECT_GE(index, 0) << "a row that is not whole";
      rows[job].push_back(index);
    }
    EXPECT_EQ(CloseFile(block), RCT_STATUS_OK);
    return rows;
  }

  std::string path_;
};

TEST_F(SharedFile, TwoProcessesInsertAtOnceWhileAReaderScans) {
  constexpr long ROWS = 1500;
  THelper first(path_, 1, 0, ROWS);
  THelper second(path_, 2, 0, ROWS);

  // Scan while both write: every row seen is whole and the key order holds.
  int scans = 0;
  std::size_t lastSeen = 0;
  while (lastSeen < 2 * ROWS && scans < 10000) {
    TBlock reader;
    ASSERT_EQ(OpenFile(reader, path_, RCT_MODE_READ_ONLY), RCT_STATUS_OK);
    std::vector<TBytes> rows = Scan(reader, 0);
    ASSERT_EQ(CloseFile(reader), RCT_STATUS_OK);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::uint16_t job = DecodeNode(rows[i]).jobNumber;
      ASSERT_GE(CheckNodeRow(rows[i], job), 0);
      if (i > 0) {
        ASSERT_LE(DecodeNode(rows[i - 1]).jobNumber, job);
      }
    }
    lastSeen = rows.size();
    ++scans;
  }
  while (first.NextAcknowledged() >= 0) {}
  while (second.NextAcknowledged() >= 0) {}
  EXPECT_EQ(WEXITSTATUS(first.Wait()), 0);
  EXPECT_EQ(WEXITSTATUS(second.Wait()), 0);

  auto rows = ReadAll();
  ASSERT_EQ(rows.size(), 2u);
  for (std::uint16_t job : {1, 2}) {
    std::set<long> indices(rows[job].begin(), rows[job].end());
    EXPECT_EQ(indices.size(), static_cast<std::size_t>(ROWS)) << job;
    EXPECT_EQ(*indices.begin(), 0);
    EXPECT_EQ(*indices.rbegin(), ROWS - 1);
  }
}

// Rows another process commits while a long scan is halfway come in that scan's next calls.
TEST_F(SharedFile, ScanSeesRowsAnotherProcessCommitsHalfway) {
  TBlock block;
  ASSERT_EQ(OpenFile(block, path_), RCT_STATUS_OK);
  for (long i = 0; i < 5; ++i) ASSERT_EQ(Insert(block, NodeRow(1, i)), RCT_STATUS_OK);
  for (long i = 0; i < 200; ++i) ASSERT_EQ(Insert(block, NodeRow(3, i)), RCT_STATUS_OK);
  // Three rows of job 1 read: what was read ahead reaches into job 3, past where job 2 goes.
  TGot got = Get(block, RCT_OP_GET_FIRST, 0);
  for (int i = 0; i < 2 && got.status == RCT_STATUS_OK; ++i) got = Get(block, RCT_OP_GET_NEXT, 0);
  ASSERT_EQ(got.status, RCT_STATUS_OK);

  THelper writer(path_, 2, 0, 20);
  while (writer.NextAcknowledged() >= 0) {}
  ASSERT_EQ(WEXITSTATUS(writer.Wait()), 0);
  std::map<std::uint16_t, int> rest;
  for (got = Get(block, RCT_OP_GET_NEXT, 0); got.status == RCT_STATUS_OK; got = Get(block, RCT_OP_GET_NEXT, 0)) {
    std::uint16_t job = DecodeNode(got.record).jobNumber;
    ASSERT_GE(CheckNodeRow(got.record, job), 0);
    ++rest[job];
  }
  EXPECT_EQ(got.status, RCT_STATUS_END_OF_FILE);
  EXPECT_EQ(rest, (std::map<std::uint16_t, int>{{1, 2}, {2, 20}, {3, 200}}));
}

TEST_F(SharedFile, KilledWriterLeavesEveryAcknowledgedRow) {
  std::set<long> acknowledged;
  long next = 0;
  for (int round = 0; round < 6; ++round) {
    {
      THelper writer(path_, 7, next, 1000000);
      long target = 40 + 53 * round;  // kill at a different point each round
      for (long got = 0; got < target;) {
        long index = writer.NextAcknowledged();
        ASSERT_GE(index, 0) << "the writer stopped early in round " << round;
        acknowledged.insert(index);
        ++got;
      }
      writer.Kill();
      int status = writer.Wait();
      ASSERT_TRUE(WIFSIGNALED(status));
      while (true) {  // rows acknowledged between our last read and the kill
        long index = writer.NextAcknowledged();
        if (index < 0) break;
        acknowledged.insert(index);
      }
    }
    auto rows = ReadAll();
    std::set<long> present(rows[7].begin(), rows[7].end());
    for (long index : acknowledged) ASSERT_TRUE(present.count(index)) << "row " << index << " lost in round " << round;
    // At most the one insert in flight at the kill went through unacknowledged.
    EXPECT_LE(present.size(), acknowledged.size() + 1);
    next = *present.rbegin() + 1;
    acknowledged.insert(present.begin(), present.end());
  }
}

// Killed at every commit point in turn (just before a COMMIT and just after it): every row it
// acknowledged is there whole, besides it at most the row in flight, and the next writer goes on
// in the same file to the end.
TEST_F(SharedFile, AWriterKilledAtEachCommitPointLosesNoAcknowledgedRowAndTheNextGoesOn) {
  constexpr long ROWS = 3;
  int crashes = 0;
  bool finished = false;
  for (int point = 1; point <= 200 && !finished; ++point) {
    SCOPED_TRACE("killed at commit point " + std::to_string(point));
    const auto job = static_cast<std::uint16_t>(100 + point);  // each point its own rows
    std::set<long> acknowledged;
    int status = 0;
    {
      const std::string at = std::to_string(point);
      THelper writer(path_, job, 0, ROWS, nullptr, at.c_str());
      for (long index = writer.NextAcknowledged(); index >= 0; index = writer.NextAcknowledged())
        acknowledged.insert(index);
      status = writer.Wait();
    }
    ASSERT_TRUE(WIFEXITED(status));
    std::map<std::uint16_t, std::vector<long>> rows = ReadAll();
    std::set<long> present(rows[job].begin(), rows[job].end());
    EXPECT_EQ(present.size(), rows[job].size()) << "a row twice";
    if (WEXITSTATUS(status) == 0) {  // past its last point
      EXPECT_EQ(present.size(), static_cast<std::size_t>(ROWS));
      finished = true;
      continue;
    }
    ASSERT_EQ(WEXITSTATUS(status), 137);
    ++crashes;
    for (long index : acknowledged) EXPECT_TRUE(present.count(index)) << "acknowledged row " << index << " lost";
    EXPECT_LE(present.size(), acknowledged.size() + 1) << "more than the row in flight";
    const long next = present.empty() ? 0 : *present.rbegin() + 1;
    THelper again(path_, job, next, ROWS - next);
    while (again.NextAcknowledged() >= 0) {
    }
    EXPECT_EQ(WEXITSTATUS(again.Wait()), 0) << "the next run starts cleanly";
    rows = ReadAll();
    EXPECT_EQ(std::set<long>(rows[job].begin(), rows[job].end()), (std::set<long>{0, 1, 2}));
    EXPECT_EQ(rows[job].size(), static_cast<std::size_t>(ROWS));
  }
  EXPECT_TRUE(finished) << "a run past its last commit";
  EXPECT_GE(crashes, 2 * ROWS) << "a point before and after each insert's commit";
}

// A block held open for writing, as the submission holds NODES.DAT: what another process commits
// between two of its inserts is taken into account by the next one.
TEST_F(SharedFile, InsertsOfAnOpenBlockSeeWhatAnotherProcessChanged) {
  auto run = [](std::vector<std::string> args) {
    THelper helper(std::move(args));
    return WEXITSTATUS(helper.Wait());
  };
  TBlock block;
  ASSERT_EQ(OpenFile(block, path_), RCT_STATUS_OK);
  for (long i = 0; i < 3; ++i) ASSERT_EQ(Insert(block, NodeRow(1, i)), RCT_STATUS_OK);

  // The newest row deleted elsewhere leaves a tombstone: the next insert takes the seq above it and
  // drops it; a row deleted from the middle leaves none.
  ASSERT_EQ(run({"delete", path_, "1", "2"}), 0);
  ASSERT_EQ(Insert(block, NodeRow(1, 3)), RCT_STATUS_OK);
  ASSERT_EQ(run({"delete", path_, "1", "1"}), 0);
  ASSERT_EQ(Insert(block, NodeRow(1, 4)), RCT_STATUS_OK);
  EXPECT_EQ(StoredRows(path_), (TStoredRows{{1, false}, {4, false}, {5, false}}));
  EXPECT_EQ(ReadAll()[1], (std::vector<long>{0, 3, 4}));

  // Created anew elsewhere as another file: the next insert goes by the new definition.
  ASSERT_EQ(run({"create-reports", path_}), 0);
  EXPECT_EQ(Insert(block, NodeRow(1, 5)), RCT_STATUS_INVALID_RECORD_LENGTH);
  ASSERT_EQ(Insert(block, ReportBytes(7, "PKG")), RCT_STATUS_OK);
  const std::vector<TBytes> reports = Scan(block, 0);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(DecodeReport(reports[0]).jobNumber, 7);
  EXPECT_EQ(StoredRows(path_), (TStoredRows{{1, false}}));
  EXPECT_EQ(CloseFile(block), RCT_STATUS_OK);
}

// A program run as a process takes its faults from the environment.
TEST_F(SharedFile, FaultsFromTheEnvironmentReachAProcess) {
  THelper writer(path_, 3, 0, 10, "2:3:24");  // the third insert: disk full
  EXPECT_EQ(writer.NextAcknowledged(), 0);
  EXPECT_EQ(writer.NextAcknowledged(), 1);
  EXPECT_EQ(writer.NextAcknowledged(), -1);
  EXPECT_EQ(writer.Failure(), RCT_STATUS_DISK_FULL);
  EXPECT_EQ(WEXITSTATUS(writer.Wait()), 1);
  EXPECT_EQ(ReadAll()[3], (std::vector<long>{0, 1}));
}

}  // namespace
}  // namespace recmgr_test
