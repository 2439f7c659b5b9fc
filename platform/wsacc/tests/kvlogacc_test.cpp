// The log-access library on a real KVLOG.DAT: call order, reads and rewrites, adds (stamped, on a
// record boundary, safe from two processes at once) and the search with its end status.
#include "platform/wsacc/kvlogacc.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/wsacc/tests/log_fixture.h"
#include "platform/wsacc/tests/temp_workstation.h"

namespace wsacc {
namespace {

using kvtest::MakeLogRecord;
using kvtest::WriteTransferLog;

// Drives the log library through its whole life: start, open in a mode, read, add, rewrite or
// search, close and end. The library's calls take no handle, so its state belongs to the process
// and the fixture ends and restarts it around each test. Tests write a log file first, open it
// through the helper and then check both codes: the returned number and rc2, which can report a
// missing record even when the return is 0. The derived search fixture adds a fixed five-record
// log whose positions are the numbers the expected lists name.
class KvLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::uint16_t rc2 = 0;
    // Ends whatever an earlier test left running. The result is not checked, because there may be
    // nothing to end.
    KvLogEnd(rc2);
    // Each test starts without a log; the case that opens a missing log for reading depends on it.
    std::filesystem::remove(TransferLogFilePath());
    dos::SetClock(740'000'000);  // 1993-06-13 19:33:20 UTC
    ASSERT_EQ(KvLogInit(PcConfigBlock{}, PC_CONFIG_LENGTH, "KVLOG", rc2), 0);
  }
  void TearDown() override {
    std::uint16_t rc2 = 0;
    KvLogEnd(rc2);
  }
  // A failed ASSERT here leaves only this helper, not the test that called it.
  void Open(std::uint16_t mode) {
    std::uint16_t rc2 = 0;
    ASSERT_EQ(KvLogOpen(mode, rc2), 0);
    ASSERT_EQ(rc2, 0);
  }

  // Record numbers of every match, with the status that ended the search.
  std::vector<int> FindAll(const LogSelectionKey& key) {
    std::vector<int> numbers;
    LogRecord got;
    std::uint16_t rc2 = 0;
    int rc1 = KvLogFindFirst(key, LOG_KEY_LENGTH, got, LOG_RECORD_LENGTH, rc2);
    while (rc1 == 0 && rc2 == 0) {
      numbers.push_back(got.recordNumber);
      rc1 = KvLogFindNext(got, LOG_RECORD_LENGTH, rc2);
    }
    // Any error ends the loop above, so these two checks tell a search that ran to its end from
    // one that broke off.
    EXPECT_EQ(rc1, dos::DOSERR_NO_MORE_FILES);
    EXPECT_EQ(rc2, KVLOG_RC_NO_RECORD);
    return numbers;
  }
};

TEST_F(KvLogTest, CallsOutOfOrderOrWithWrongLengthsFailWithBothCodes) {
  LogRecord record;
  LogSelectionKey key;
  struct Case {
    const char* what;
    std::function<int(std::uint16_t&)> call;
    int rc1;
    std::uint16_t rc2;
  };
  // Runs while the library is started but nothing is open and no log file exists. The two failed
  // opens must leave it closed, or the Open that follows would be refused as a second one.
  const std::vector<Case> beforeOpen = {
      {"find before open", [&](std::uint16_t& c) { return KvLogFindFirst(key, LOG_KEY_LENGTH, record, LOG_RECORD_LENGTH, c); },
       dos::DOSERR_INVALID_HANDLE, KVLOG_RC_NOT_OPEN},
      {"open for reading a missing log", [&](std::uint16_t& c) { return KvLogOpen(KVLOG_MODE_READ, c); },
       dos::DOSERR_FILE_NOT_FOUND, KVLOG_RC_FILE_ERROR},
      {"unknown mode", [&](std::uint16_t& c) { return KvLogOpen(3, c); }, dos::DOSERR_INVALID_ACCESS,
       KVLOG_RC_BAD_MODE},
  };
  for (const Case& c : beforeOpen) {
    std::uint16_t rc2 = 0;
    EXPECT_EQ(c.call(rc2), c.rc1) << c.what;
    EXPECT_EQ(rc2, c.rc2) << c.what;
  }

  WriteTransferLog({MakeLogRecord(LOG_KIND_QUEUED)});
  Open(KVLOG_MODE_READ);
  // These share one open session in read mode. The find-next case relies on no earlier case having
  // started a search, and every refusal must leave the log open for the next case.
  const std::vector<Case> whileReading = {
      {"open twice", [&](std::uint16_t& c) { return KvLogOpen(KVLOG_MODE_READ, c); }, dos::DOSERR_INVALID_FUNCTION,
       KVLOG_RC_ALREADY_OPEN},
      {"add while reading", [&](std::uint16_t& c) { return KvLogAddRecord(record, LOG_RECORD_LENGTH, c); },
       dos::DOSERR_ACCESS_DENIED, KVLOG_RC_BAD_MODE},
      {"rewrite while reading", [&](std::uint16_t& c) { return KvLogRewriteRecord(record, LOG_RECORD_LENGTH, 1, c); },
       dos::DOSERR_ACCESS_DENIED, KVLOG_RC_BAD_MODE},
      {"find-next first", [&](std::uint16_t& c) { return KvLogFindNext(record, LOG_RECORD_LENGTH, c); },
       dos::DOSERR_INVALID_FUNCTION, KVLOG_RC_NO_SEARCH},
      {"short key", [&](std::uint16_t& c) { return KvLogFindFirst(key, 388, record, LOG_RECORD_LENGTH, c); },
       KVACC_INVALID_PARAMETER, KVLOG_RC_BAD_LENGTH},
      {"short record", [&](std::uint16_t& c) { return KvLogReadRecord(record, 1010, 1, "*", c); },
       KVACC_INVALID_PARAMETER, KVLOG_RC_BAD_LENGTH},
      {"other selector", [&](std::uint16_t& c) { return KvLogReadRecord(record, LOG_RECORD_LENGTH, 1, "T1", c); },
       KVACC_INVALID_PARAMETER, KVLOG_RC_BAD_SELECTOR},
  };
  for (const Case& c : whileReading) {
    std::uint16_t rc2 = 0;
    EXPECT_EQ(c.call(rc2), c.rc1) << c.what;
    EXPECT_EQ(rc2, c.rc2) << c.what;
  }

  std::uint16_t rc2 = 0;
  ASSERT_EQ(KvLogEnd(rc2), 0);
  // The first code is the same as for a find before open; only rc2 tells that the library is not
  // started rather than merely without an open log.
  EXPECT_EQ(KvLogOpen(KVLOG_MODE_READ, rc2), dos::DOSERR_INVALID_HANDLE);
  EXPECT_EQ(rc2, KVLOG_RC_NOT_STARTED);
}

TEST_F(KvLogTest, ReadsByNumberAndTellsAMissingRecordByName) {
  LogRecord second = MakeLogRecord(LOG_KIND_SENT);
  codec::CopyText(second.userId, "USER1");
  second.recordNumber = 77;  // stored numbers mean nothing; the position does
  // The 500 extra bytes are less than a record, so the file holds two whole records and a tail
  // that must not count as a third.
  WriteTransferLog({MakeLogRecord(LOG_KIND_QUEUED), second}, 500);
  Open(KVLOG_MODE_READ);

  LogRecord got;
  std::uint16_t rc2 = 0;
  ASSERT_EQ(KvLogReadRecord(got, LOG_RECORD_LENGTH, 2, "*", rc2), 0);
  EXPECT_EQ(rc2, 0);
  EXPECT_EQ(got.recordNumber, 2);
  EXPECT_STREQ(got.userId, "USER1");

  // Numbers start at 1, so 0 is before the first record and 9 is well past the end. All three
  // return 0 as the first code and report the missing record in rc2 alone.
  for (std::uint16_t n : {0, 3, 9}) {  // 3 is the partial record at the end
    // Puts USER1 back in the buffer before each call, so the empty user id afterwards shows that
    // the call cleared it.
    got = second;
    EXPECT_EQ(KvLogReadRecord(got, LOG_RECORD_LENGTH, n, "*", rc2), 0) << n;
    EXPECT_EQ(rc2, KVLOG_RC_NO_RECORD) << n;
    EXPECT_STREQ(got.userId, "") << n << ": the buffer holds no stale record";
  }
}

TEST_F(KvLogTest, AddStampsNumbersAndLandsOnARecordBoundary) {
  // One whole record and a 300-byte tail: the first add must take number 2 and start where the
  // tail starts, not after it.
  WriteTransferLog({MakeLogRecord(LOG_KIND_QUEUED)}, 300);
  Open(KVLOG_MODE_UPDATE);

  LogRecord timeless = MakeLogRecord(LOG_KIND_SESSION);
  LogRecord timed = MakeLogRecord(LOG_KIND_RECEIVED, 0, 1995, 3, 4, 5, 6, 7);
  // The job number is counted, not terminated: its length sits in a byte of its own before the
  // characters, as the bytes expected at 1000 show.
  timed.jobNumberLength = 3;
  std::memcpy(timed.jobNumber, "1A3", 3);
  timed.extraCount1 = 70000;
  timed.hasFileName = 1;
  codec::CopyText(timed.fileName, "C:\\IN\\A.TXT");
  timed.reserved316[0] = 0xAB;
  std::uint16_t rc2 = 0;
  ASSERT_EQ(KvLogAddRecord(timeless, LOG_RECORD_LENGTH, rc2), 0);
  ASSERT_EQ(KvLogAddRecord(timed, LOG_RECORD_LENGTH, rc2), 0);
  // The add writes the new number and, for a record without a time, the stamp into the caller's
  // own record, so both can be checked without reading back.
  EXPECT_EQ(timeless.recordNumber, 2);
  EXPECT_EQ(timed.recordNumber, 3);
  EXPECT_EQ(timeless.hasLogTime, 1);
  EXPECT_EQ(std::vector<int>({timeless.logYear, timeless.logMonth, timeless.logDay, timeless.logHour,
                              timeless.logMinute, timeless.logSecond}),
            std::vector<int>({1993, 6, 13, 19, 33, 20}));
  EXPECT_EQ(timed.logYear, 1995) << "a record's own time is kept";
  // Closes the log before the file is read back through a separate stream.
  ASSERT_EQ(KvLogClose(rc2), 0);

  std::ifstream in(TransferLogFilePath(), std::ios::binary);
  const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(bytes.size(), 3u * LOG_RECORD_LENGTH) << "the partial record was replaced";
  const std::uint8_t* third = bytes.data() + 2 * LOG_RECORD_LENGTH;
  // Offsets are counted from the start of the record, and numbers are stored low byte first. The
  // record number 3 is 3, 0; the year 1995 is 0x07CB, so CB then 07; 70000 is 0x00011170, so 70 11
  // 01 00. The time puts the hour, minute and second before the day and month.
  const std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> expected = {
      {302, {3, 0, 1, LOG_KIND_RECEIVED, 0}},
      {316, {0xAB}},
      {325, {1, 5, 6, 7, 0, 4, 3, 1995 & 0xFF, 1995 >> 8}},
      {416, {1, 'C', ':', '\\'}},
      {977, {0x70, 0x11, 0x01, 0x00}},
      {1000, {3, '1', 'A', '3'}},
  };
  for (const auto& [offset, want] : expected)
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(third[offset + i], want[i]) << "byte " << offset + i;
}

TEST_F(KvLogTest, RewriteReplacesOnlyARecordThatIsThere) {
  WriteTransferLog({MakeLogRecord(LOG_KIND_QUEUED), MakeLogRecord(LOG_KIND_QUEUED)});
  Open(KVLOG_MODE_UPDATE);
  LogRecord got;
  std::uint16_t rc2 = 0;
  ASSERT_EQ(KvLogReadRecord(got, LOG_RECORD_LENGTH, 2, "*", rc2), 0);
  got.hasFeedbackCount = 1;
  got.feedbackCount = 1;
  ASSERT_EQ(KvLogRewriteRecord(got, LOG_RECORD_LENGTH, 2, rc2), 0);
  EXPECT_EQ(rc2, 0);
  // A rewrite just past the end must not turn into an add: the first code is 0, rc2 reports the
  // missing record and the file keeps the size of two records.
  EXPECT_EQ(KvLogRewriteRecord(got, LOG_RECORD_LENGTH, 3, rc2), 0);
  EXPECT_EQ(rc2, KVLOG_RC_NO_RECORD);
  EXPECT_EQ(std::filesystem::file_size(TransferLogFilePath()), 2u * LOG_RECORD_LENGTH);

  ASSERT_EQ(KvLogReadRecord(got, LOG_RECORD_LENGTH, 2, "*", rc2), 0);
  EXPECT_EQ(got.feedbackCount, 1);
  // Record 1 must still have its old count, which catches a rewrite that lands one position off.
  ASSERT_EQ(KvLogReadRecord(got, LOG_RECORD_LENGTH, 1, "*", rc2), 0);
  EXPECT_EQ(got.feedbackCount, 0);
}

TEST_F(KvLogTest, TwoProcessesAddingAtOnceLoseNoRecord) {
  constexpr int PER_PROCESS = 150;
  // Answers with a bool instead of using test assertions, because a failure noted in the child
  // would not reach the parent; the child passes it on as its exit code. Each process opens the
  // log for itself after the fork, so the two do not share an open file.
  auto addMany = [](std::uint8_t kind) {
    std::uint16_t rc2 = 0;
    if (KvLogOpen(KVLOG_MODE_UPDATE, rc2) != 0) return false;
    for (int i = 0; i < PER_PROCESS; ++i) {
      LogRecord r = MakeLogRecord(kind);
      if (KvLogAddRecord(r, LOG_RECORD_LENGTH, rc2) != 0 || rc2 != 0) return false;
    }
    return KvLogClose(rc2) == 0;
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // _exit skips the exit handlers. With a normal exit the child would run the clean-up inherited
  // from the temporary workstation and delete the folder while the parent is still writing there.
  if (child == 0) ::_exit(addMany(LOG_KIND_SENT) ? 0 : 1);
  EXPECT_TRUE(addMany(LOG_KIND_RECEIVED));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  Open(KVLOG_MODE_READ);
  LogSelectionKey sent;
  sent.hasKinds = 1;
  sent.kinds = LOG_KIND_SENT;
  EXPECT_EQ(FindAll(sent).size(), static_cast<std::size_t>(PER_PROCESS));
  // Both processes add 150 records, so 300 must be there. Two adds that chose the same position
  // would leave the file shorter, even if each of them had reported success.
  EXPECT_EQ(std::filesystem::file_size(TransferLogFilePath()), 2u * PER_PROCESS * LOG_RECORD_LENGTH);
}

// Sets the presence flag together with the fields; without the flag the criterion would not be
// applied.
void SetFromTime(LogSelectionKey& k, int year, int month, int day, int hour, int minute, int second) {
  k.hasFromTime = 1;
  k.fromYear = static_cast<std::uint16_t>(year);
  k.fromMonth = static_cast<std::uint8_t>(month);
  k.fromDay = static_cast<std::uint8_t>(day);
  k.fromHour = static_cast<std::uint8_t>(hour);
  k.fromMinute = static_cast<std::uint8_t>(minute);
  k.fromSecond = static_cast<std::uint8_t>(second);
}

// Takes values outside the clock's range as they are, such as 24:60:60, which one case uses as the
// end of a day.
void SetToTime(LogSelectionKey& k, int year, int month, int day, int hour, int minute, int second) {
  k.hasToTime = 1;
  k.toYear = static_cast<std::uint16_t>(year);
  k.toMonth = static_cast<std::uint8_t>(month);
  k.toDay = static_cast<std::uint8_t>(day);
  k.toHour = static_cast<std::uint8_t>(hour);
  k.toMinute = static_cast<std::uint8_t>(minute);
  k.toSecond = static_cast<std::uint8_t>(second);
}

// Records 1 to 5 differ in time, terminal, node, reason and kind. Record 4 has no time, and
// records 2 and 5 share the same time, so a case on time alone must treat those two alike.
class KvLogFindTest : public KvLogTest {
 protected:
  void SetUp() override {
    KvLogTest::SetUp();
    // Takes the record by value and returns the changed copy, so each record can be built in place
    // in the list below.
    auto with = [](LogRecord r, const char* terminal, const char* node, const char* reason) {
      codec::CopyText(r.terminalId, terminal);
      codec::CopyText(r.nodeId, node);
      codec::CopyText(r.reasonCode, reason);
      return r;
    };
    // Carries two kind bits, to show that one shared bit is enough, and half a second, to show
    // that an upper limit of 12:00:00 still takes it in.
    LogRecord noonAndAHalf = MakeLogRecord(LOG_KIND_QUEUED | LOG_KIND_SENT, 0, 1994, 2, 1, 12, 0, 0);
    noonAndAHalf.logHundredths = 50;
    WriteTransferLog({
        with(MakeLogRecord(LOG_KIND_QUEUED, 0, 1993, 12, 31, 23, 59, 59), "t1", "NODE1", "0000"),
        with(MakeLogRecord(LOG_KIND_SENT, 0, 1994, 1, 1, 0, 0, 0), "T1", "node2", "2810"),
        with(noonAndAHalf, "T2", "NODE1", ""),
        with(MakeLogRecord(LOG_KIND_SESSION), "T1", "", ""),  // no time
        with(MakeLogRecord(LOG_KIND_PURGED, 0, 1994, 1, 1, 0, 0, 0), "", "", ""),
    });
    Open(KVLOG_MODE_READ);
  }
};

TEST_F(KvLogFindTest, EveryPresentCriterionMustBeMet) {
  auto key = [](std::function<void(LogSelectionKey&)> fill) {
    LogSelectionKey k;
    fill(k);
    return k;
  };
  struct Case {
    const char* what;
    LogSelectionKey key;
    std::vector<int> expected;
  };
  // The lower limit equals the time of records 2 and 5, so both stay in. The upper limit at the
  // end of 1993 must drop those of January 1994: their month and day are smaller than 12 and 31,
  // so comparing field by field without letting the year decide first would let them through.
  // Record 4 meets either limit, having no time.
  const Case cases[] = {
      {"no criterion", key([](LogSelectionKey&) {}), {1, 2, 3, 4, 5}},
      {"kinds: any shared bit", key([](LogSelectionKey& k) { k.hasKinds = 1; k.kinds = LOG_KIND_QUEUED | LOG_KIND_SESSION; }),
       {1, 3, 4}},
      {"terminal ignoring case", key([](LogSelectionKey& k) { k.hasTerminal = 1; std::memcpy(k.terminal, "T1", 2); }),
       {1, 2, 4}},
      {"node ignoring case", key([](LogSelectionKey& k) { k.hasNode = 1; std::memcpy(k.node, "NODE2", 5); }), {2}},
      {"reason code", key([](LogSelectionKey& k) { k.hasReasonCode = 1; codec::CopyText(k.reasonCode, "2810"); }), {2}},
      {"first record number", key([](LogSelectionKey& k) { k.hasFirstRecord = 1; k.firstRecord = 3; }), {3, 4, 5}},
      {"from time, inclusive; a timeless record meets it",
       key([](LogSelectionKey& k) { SetFromTime(k, 1994, 1, 1, 0, 0, 0); }),
       {2, 3, 4, 5}},
      {"to time, the year first",
       key([](LogSelectionKey& k) { SetToTime(k, 1993, 12, 31, 24, 60, 60); }),
       {1, 4}},
      {"to time to the second, hundredths aside",
       key([](LogSelectionKey& k) { SetToTime(k, 1994, 2, 1, 12, 0, 0); }),
       {1, 2, 3, 4, 5}},
      {"criteria together",
       key([](LogSelectionKey& k) {
         // The terminal alone gives 1, 2 and 4, and the kind alone gives 2 and 3; only record 2
         // meets both.
         k.hasTerminal = 1;
         std::memcpy(k.terminal, "T1", 2);
         k.hasKinds = 1;
         k.kinds = LOG_KIND_SENT;
       }),
       {2}},
  };
  // All cases run in one open session, so each find-first must start again from the beginning,
  // whatever the search before it reached.
  for (const Case& c : cases) EXPECT_EQ(FindAll(c.key), c.expected) << c.what;
}

TEST_F(KvLogFindTest, AnEndedSearchStaysEnded) {
  LogSelectionKey key;
  key.hasFirstRecord = 1;
  // Record 5 is the last one, so the first find succeeds and the next one already runs off the
  // end.
  key.firstRecord = 5;
  LogRecord got;
  std::uint16_t rc2 = 0;
  ASSERT_EQ(KvLogFindFirst(key, LOG_KEY_LENGTH, got, LOG_RECORD_LENGTH, rc2), 0);
  EXPECT_EQ(got.recordNumber, 5);
  // The first pass ends the search and the second asks again after the end. Both must give the
  // same pair of codes, not the one for a search that was not started.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(KvLogFindNext(got, LOG_RECORD_LENGTH, rc2), dos::DOSERR_NO_MORE_FILES);
    EXPECT_EQ(rc2, KVLOG_RC_NO_RECORD);
  }
  // No record has number 6, so the find-first itself must report the end, with the codes find-next
  // uses.
  key.firstRecord = 6;
  EXPECT_EQ(KvLogFindFirst(key, LOG_KEY_LENGTH, got, LOG_RECORD_LENGTH, rc2), dos::DOSERR_NO_MORE_FILES);
  EXPECT_EQ(rc2, KVLOG_RC_NO_RECORD);
}

}  // namespace
}  // namespace wsacc
