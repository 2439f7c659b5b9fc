// Searches read the log ahead; a change made by another open file or another process between two
// finds must still be seen, and a forked child must not take the parent's change notices.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/wsacc/kvlogacc.h"
#include "platform/wsacc/tests/log_fixture.h"
#include "platform/wsacc/tests/temp_workstation.h"

namespace wsacc {
namespace {

using kvtest::MakeLogRecord;

// Writes record n (1-based) through a file of its own, as another program would.
void WriteThroughOtherFile(std::uint32_t n, const LogRecord& record) {
  std::array<std::uint8_t, LOG_RECORD_LENGTH> bytes{};
  codec::Encode(LOG_RECORD_LAYOUT, record, bytes);
  const int fd = ::open(TransferLogFilePath().c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(n - 1) * LOG_RECORD_LENGTH),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// Waits for a forked child and tells whether it ended with 0.
bool ChildSucceeded(pid_t child) {
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class KvLogReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::uint16_t rc2 = 0;
    KvLogEnd(rc2);
    // Sent, queued, sent: a search for sent records takes 1 and 3.
    kvtest::WriteTransferLog({MakeLogRecord(LOG_KIND_SENT), MakeLogRecord(LOG_KIND_QUEUED), MakeLogRecord(LOG_KIND_SENT)});
    ASSERT_EQ(KvLogInit(PcConfigBlock{}, PC_CONFIG_LENGTH, "KVLOG", rc2), 0);
    ASSERT_EQ(KvLogOpen(KVLOG_MODE_READ, rc2), 0);
    LogSelectionKey key;
    key.hasKinds = 1;
    key.kinds = LOG_KIND_SENT;
    LogRecord got;
    ASSERT_EQ(KvLogFindFirst(key, LOG_KEY_LENGTH, got, LOG_RECORD_LENGTH, rc2), 0);
    ASSERT_EQ(got.recordNumber, 1);
  }
  void TearDown() override {
    std::uint16_t rc2 = 0;
    KvLogEnd(rc2);
  }

  // The record numbers the rest of the search finds.
  static std::vector<int> RestOfSearch() {
    std::vector<int> numbers;
    LogRecord got;
    std::uint16_t rc2 = 0;
    while (KvLogFindNext(got, LOG_RECORD_LENGTH, rc2) == 0 && rc2 == 0) numbers.push_back(got.recordNumber);
    return numbers;
  }
};

TEST_F(KvLogReadAheadTest, AChangeBetweenTwoFindsIsSeen) {
  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {"nothing changed", [] {}, {3}},
      {"another file rewrites a record to match", [] { WriteThroughOtherFile(2, MakeLogRecord(LOG_KIND_SENT)); },
       {2, 3}},
      {"another file rewrites a match away", [] { WriteThroughOtherFile(3, MakeLogRecord(LOG_KIND_QUEUED)); }, {}},
      {"another file appends a match", [] { WriteThroughOtherFile(4, MakeLogRecord(LOG_KIND_SENT)); }, {3, 4}},
      {"another file cuts the log",
       [] { std::filesystem::resize_file(TransferLogFilePath(), 2 * LOG_RECORD_LENGTH); },
       {}},
      {"another process rewrites through the library",
       [] {
         const pid_t child = ::fork();
         if (child == 0) {
           std::uint16_t rc2 = 0;
           KvLogEnd(rc2);
           LogRecord sent = MakeLogRecord(LOG_KIND_SENT);
           const bool ok = KvLogInit(PcConfigBlock{}, PC_CONFIG_LENGTH, "KVFDBK", rc2) == 0 &&
                           KvLogOpen(KVLOG_MODE_UPDATE, rc2) == 0 &&
                           KvLogRewriteRecord(sent, LOG_RECORD_LENGTH, 2, rc2) == 0 && rc2 == 0;
           ::_exit(ok ? 0 : 1);
         }
         EXPECT_TRUE(ChildSucceeded(child));
       },
       {2, 3}},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    c.change();
    EXPECT_EQ(RestOfSearch(), c.expected) << c.what;
  }
}

TEST_F(KvLogReadAheadTest, AForkedChildLeavesTheParentItsNoticeOfAChange) {
  WriteThroughOtherFile(2, MakeLogRecord(LOG_KIND_SENT));
  const pid_t child = ::fork();
  if (child == 0) {
    LogRecord got;
    std::uint16_t rc2 = 0;
    KvLogFindNext(got, LOG_RECORD_LENGTH, rc2);
    ::_exit(0);
  }
  ASSERT_TRUE(ChildSucceeded(child));
  EXPECT_EQ(RestOfSearch(), (std::vector<int>{2, 3}));
}

}  // namespace
}  // namespace wsacc
