// The job counter in DISTRIB.JAF.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "common/tests/fixture_bytes.h"
#include "console/job_admin.h"
#include "console/tests/dos_sandbox.h"

namespace {

using namespace console;

// Relative to the drive's root, as the sandbox wants it; the functions under test get only the
// drive letter.
constexpr const char* JAF = "KELVAN/CONTROL/DISTRIB.JAF";

// An administration file with a counter and recognisable bytes around it.
fixture::TBytes AdminFile(std::uint32_t counter) {
  // The five fields fill all 16 bytes without a gap, and only the counter at offset 2 varies.
  // AdminFile(n) therefore also serves as the whole file expected after an advance to n, and a
  // stray write elsewhere shows up in the comparison.
  fixture::TBytes bytes(16);
  bytes.U16(0, 0xA55A).U32(2, counter).U32(6, 604800).U32(10, 0x01020304).U16(14, 10);
  return bytes;
}

class JobAdminTest : public ::testing::Test {
 protected:
  sandbox::TDosSandbox drive_{'G'};
};

TEST_F(JobAdminTest, CounterAdvancesAndWrapsToOne) {
  struct Case {
    std::uint32_t stored;
    std::uint16_t job;
  };
  // The stored counter has 32 bits and a job number 16. Adding 1 to 0x0001FFFF gives 0x00020000,
  // whose low half is 0, so simply cutting the sum to 16 bits would hand out job 0. The range has
  // to be checked before the addition, as 0xFFFFFFFF plus 1 is 0 even in 32 bits.
  const Case cases[] = {
      {0, 1},           // as the installer writes it
      {41, 42},
      {65534, 65535},
      {65535, 1},       // past 65535 numbering starts again at 1
      {0x0001FFFF, 1},  // a counter beyond the range
      {0xFFFFFFFF, 1},  // must not wrap round to job 0
  };
  for (const Case& c : cases) {
    drive_.Plant(JAF, AdminFile(c.stored).Bytes());
    common::JobAdminRecord record;
    std::uint16_t job = 0;
    ASSERT_EQ(AllocateJobNumber('G', record, job), RC_OK) << c.stored;
    EXPECT_EQ(job, c.job) << c.stored;
    EXPECT_EQ(record.jobCounter, c.job) << c.stored;
    // Only the counter changed on disk.
    EXPECT_EQ(drive_.Contents(JAF), AdminFile(c.job).Bytes()) << c.stored;
  }
}

TEST_F(JobAdminTest, EveryCallUsesUpANumber) {
  drive_.Plant(JAF, AdminFile(0).Bytes());
  common::JobAdminRecord record;
  std::uint16_t first = 0, second = 0;
  ASSERT_EQ(AllocateJobNumber('G', record, first), RC_OK);
  ASSERT_EQ(AllocateJobNumber('G', record, second), RC_OK);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  ASSERT_EQ(ReadJobAdminFile('G', record), RC_OK);
  EXPECT_EQ(record.jobCounter, 2u);
  EXPECT_EQ(record.completedJobTimeout, 604800u);
}

TEST_F(JobAdminTest, FailuresLeaveTheFileAsItWas) {
  common::JobAdminRecord record;
  std::uint16_t job = 0;
  // Nothing has been planted yet, so both calls fail at opening the file.
  EXPECT_EQ(AllocateJobNumber('G', record, job), RC_OPEN_FAILED);
  EXPECT_EQ(ReadJobAdminFile('G', record), RC_OPEN_FAILED);

  // With 15 bytes the file is one short of a full record. The advance must give up after the read,
  // before it writes anything.
  std::vector<std::uint8_t> shortFile = AdminFile(5).Bytes();
  shortFile.pop_back();
  drive_.Plant(JAF, shortFile);
  EXPECT_EQ(AllocateJobNumber('G', record, job), RC_READ_FAILED);
  EXPECT_EQ(ReadJobAdminFile('G', record), RC_READ_FAILED);
  EXPECT_EQ(drive_.Contents(JAF), shortFile);

  // A read-only file can be read but not advanced.
  drive_.Plant(JAF, AdminFile(5).Bytes());
  ASSERT_EQ(dos::SetFileAttributes("G:\\KELVAN\\CONTROL\\DISTRIB.JAF", dos::ATTR_READONLY), dos::DOS_OK);
  EXPECT_EQ(ReadJobAdminFile('G', record), RC_OK);
  // Advancing has to write the counter back, so it already fails at the opening, with the number 5
  // not used up.
  EXPECT_EQ(AllocateJobNumber('G', record, job), RC_OPEN_FAILED);
  dos::SetFileAttributes("G:\\KELVAN\\CONTROL\\DISTRIB.JAF", dos::ATTR_NORMAL);
  EXPECT_EQ(drive_.Contents(JAF), AdminFile(5).Bytes());
}

// Processes advancing the counter at once, as consoles scheduling at the same moment do.
TEST_F(JobAdminTest, ProcessesAdvancingAtOnceEachGetNumbersOfTheirOwn) {
  constexpr int PROCESSES = 4;
  constexpr int EACH = 100;
  // Planted before the fork, so that all the children advance the same host file.
  drive_.Plant(JAF, AdminFile(0).Bytes());
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < PROCESSES; ++p) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(out[0]);
      for (int i = 0; i < EACH; ++i) {
        common::JobAdminRecord record;
        std::uint16_t job = 0;
        // A failure is sent as 0, which no successful call returns. The parent still receives the
        // full count of numbers and can tell a failed advance from a lost one.
        if (AllocateJobNumber('G', record, job) != RC_OK) job = 0;
        // A pipe write this small is never mixed with another process's, so each number arrives
        // whole. _exit ends the child without running the fixture's destructor, which belongs to
        // the parent.
        if (::write(out[1], &job, sizeof job) != sizeof job) ::_exit(2);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  ::close(out[1]);
  // A multiset keeps duplicates, so a number given twice still counts towards the total and is
  // found by comparing with a plain set.
  std::multiset<std::uint16_t> numbers;
  // The read reports the end only when every write end is closed, so the parent must close its own
  // copy first or it would wait here forever.
  for (std::uint16_t job = 0; ::read(out[0], &job, sizeof job) == sizeof job;) numbers.insert(job);
  ::close(out[0]);
  // The children are waited for after the pipe has been emptied, so none can be stuck writing to a
  // full pipe.
  for (pid_t child : children) {
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_EQ(numbers.size(), static_cast<std::size_t>(PROCESSES * EACH));
  EXPECT_EQ(numbers.count(0), 0u) << "an advance failed";
  EXPECT_EQ(std::set<std::uint16_t>(numbers.begin(), numbers.end()).size(), numbers.size()) << "a number given twice";
  EXPECT_EQ(drive_.Contents(JAF), AdminFile(PROCESSES * EACH).Bytes());
}

TEST_F(JobAdminTest, KeptOpenForUpdate) {
  drive_.Plant(JAF, AdminFile(7).Bytes());
  common::JobAdminRecord record;
  dos::TDosFile file;
  // Passing a file hands the open file to the caller, who then closes it. The write below shows
  // that it was opened for writing too.
  ASSERT_EQ(ReadJobAdminFile('G', record, &file), RC_OK);
  ASSERT_TRUE(file.IsOpen());
  EXPECT_EQ(record.jobCounter, 7u);
  std::size_t written = 0;
  // Seeks explicitly rather than rely on where the reading left the position.
  EXPECT_EQ(file.Seek(0, 0), dos::DOS_OK);
  EXPECT_EQ(file.Write("\x01\x02", 2, written), dos::DOS_OK);
  file.Close();
}

}  // namespace
