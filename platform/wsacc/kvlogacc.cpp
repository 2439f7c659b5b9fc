// The transfer log: one process-wide access (started, opened in one mode, with at most one search
// under way) over KVLOG.DAT.
//
// Records are read and written whole through LOG_RECORD_LAYOUT. Record numbers come from the
// record's position, never from its stored bytes. An add lands on a record boundary and, when
// its write fails, the file is cut back to that boundary, so a failed add leaves no partial record.
#include "platform/wsacc/kvlogacc.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <ctime>
#include <string>
#include <tuple>

#include "platform/dos/ascii.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/wsacc/log_window.h"
#include "platform/wsacc/stored_file.h"

namespace wsacc {
namespace {

constexpr std::uint32_t MAX_LOG_RECORDS = 0xFFFF;  // record numbers are u16

// A default-constructed LogAccess is the not-started state, and KvLogInit and KvLogEnd reset by
// assigning one. fd is -1 while no log is open, and mode, searching, key and nextRecord only count
// while it is open.
struct LogAccess {
  bool started = false;
  std::string programName;
  PcConfigBlock config;
  int fd = -1;
  std::uint16_t mode = 0;
  bool searching = false;
  LogSelectionKey key;
  // Wider than the 16-bit record numbers, so that it can stand one past the last possible record:
  // after record 65535 it becomes 65536 instead of wrapping to 0.
  std::uint32_t nextRecord = 1;
};

// Both objects describe the same open file: KvLogOpen attaches the window to g_log.fd and
// KvLogClose detaches it. They are changed without a mutex, so calls from several threads must not
// overlap.
LogAccess g_log;
TLogWindow g_window;

// Holds a lock on the log file for one call.
class TLogLock {
 public:
  TLogLock(int fd, int operation) : fd_(fd) {
    // A signal can interrupt the wait for the lock, and flock then fails with EINTR without having
    // taken it, so the call is repeated.
    while (::flock(fd_, operation) != 0 && errno == EINTR) {
    }
  }
  ~TLogLock() { ::flock(fd_, LOCK_UN); }
  // A copy would release the lock in its own destructor while the first holder still relies on it.
  TLogLock(const TLogLock&) = delete;
  TLogLock& operator=(const TLogLock&) = delete;

 private:
  int fd_;
};

// The state a call needs: started, open, and (for changes) open for update.
enum class Need { Started, Open, Update };

// Clears rc2 before testing, so callers set it only where something goes wrong. The tests run from
// the most basic state upwards: a call for Update on a closed log gives KVLOG_RC_NOT_OPEN, not
// KVLOG_RC_BAD_MODE.
int CheckLogAccess(Need need, std::uint16_t& rc2) {
  rc2 = 0;
  if (!g_log.started) {
    rc2 = KVLOG_RC_NOT_STARTED;
    return dos::DOSERR_INVALID_HANDLE;
  }
  if (need != Need::Started && g_log.fd < 0) {
    rc2 = KVLOG_RC_NOT_OPEN;
    return dos::DOSERR_INVALID_HANDLE;
  }
  if (need == Need::Update && g_log.mode != KVLOG_MODE_UPDATE) {
    rc2 = KVLOG_RC_BAD_MODE;
    return dos::DOSERR_ACCESS_DENIED;
  }
  return 0;
}

int CheckLength(std::uint16_t length, std::uint16_t expected, std::uint16_t& rc2) {
  if (length == expected) return 0;
  rc2 = KVLOG_RC_BAD_LENGTH;
  return KVACC_INVALID_PARAMETER;
}

// The state check and the record length check of a call that takes a record.
int CheckRecordCall(Need need, std::uint16_t recordLength, std::uint16_t& rc2) {
  if (int rc = CheckLogAccess(need, rc2); rc != 0) return rc;
  return CheckLength(recordLength, LOG_RECORD_LENGTH, rc2);
}

// Whole records in the log; a partial one at the end does not count.
int CountLogRecords(std::uint32_t& count, std::uint64_t& size, std::uint16_t& rc2) {
  struct stat info {};
  if (::fstat(g_log.fd, &info) != 0) {
    rc2 = KVLOG_RC_FILE_ERROR;
    return DosErrorFromErrno(errno);
  }
  size = static_cast<std::uint64_t>(info.st_size);
  // The division drops a partial tail: three records and a few bytes count as 3. The cap keeps
  // each number within 16 bits. size is handed back uncut, so that KvLogAddRecord can tell whether
  // there is a tail to remove.
  count = static_cast<std::uint32_t>(std::min<std::uint64_t>(size / LOG_RECORD_LENGTH, MAX_LOG_RECORDS));
  return 0;
}

// Records count from 1, so record 1 starts at byte 0 and record 3 at twice the record length. n
// must not be 0, as the unsigned subtraction would wrap to a huge offset.
std::uint64_t RecordOffset(std::uint32_t n) { return static_cast<std::uint64_t>(n - 1) * LOG_RECORD_LENGTH; }

// Reads record n (1..count). A read that comes up short is no record (found false).
int ReadLogRecordAt(std::uint32_t n, LogRecord& record, bool& found, std::uint16_t& rc2) {
  std::array<std::uint8_t, LOG_RECORD_LENGTH> bytes{};
  int error = 0;
  found = false;
  switch (ReadStoredBytes(g_log.fd, RecordOffset(n), bytes, error)) {
    case StoredRead::Failed:
      rc2 = KVLOG_RC_FILE_ERROR;
      return error;
    case StoredRead::Short:
      return 0;
    case StoredRead::Whole:
      break;
  }
  codec::Decode(LOG_RECORD_LAYOUT, bytes, record);
  // Replaces whatever number the stored bytes held. The caller's record is touched only on this
  // path, after a whole read.
  record.recordNumber = static_cast<std::uint16_t>(n);
  found = true;
  return 0;
}

int WriteLogRecordAt(std::uint32_t n, const LogRecord& record, std::uint16_t& rc2) {
  std::array<std::uint8_t, LOG_RECORD_LENGTH> bytes{};
  codec::Encode(LOG_RECORD_LAYOUT, record, bytes);
  int rc = WriteStoredBytes(g_log.fd, RecordOffset(n), bytes);
  if (rc != 0) rc2 = KVLOG_RC_FILE_ERROR;
  return rc;
}

bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (dos::ToUpperAscii(a[i]) != dos::ToUpperAscii(b[i])) return false;
  return true;
}

using TimeKey = std::tuple<int, int, int, int, int, int>;

// The year comes first because tuples compare from left to right, which makes the order
// chronological. Hundredths are left out, so a record logged at 10:15:30.99 still falls within an
// end time of 10:15:30.
TimeKey RecordTime(const LogRecord& r) {
  return {r.logYear, r.logMonth, r.logDay, r.logHour, r.logMinute, r.logSecond};
}

// Every criterion present in the key must hold, and an absent one lets the record pass. The record
// number must already be set from the position, since firstRecord is compared with it.
bool MeetsKey(const LogSelectionKey& key, const LogRecord& r) {
  if (key.hasTerminal && !SameTextIgnoringCase(codec::TextOf(key.terminal), codec::TextOf(r.terminalId)))
    return false;
  if (key.hasFirstRecord && r.recordNumber < key.firstRecord) return false;
  // Kinds are bits, and one in common is enough: kind 0x04 meets kinds 0x06 but not 0x01. A record
  // without a kind counts as 0 and so never meets a key that asks for kinds.
  if (key.hasKinds && ((r.hasKind ? r.kind : 0) & (key.kinds & 0xFF)) == 0) return false;
  if (key.hasReasonCode && !SameTextIgnoringCase(codec::TextOf(key.reasonCode), codec::TextOf(r.reasonCode)))
    return false;
  // A record without a log time is not held against the time range and passes it. Both ends of the
  // range are inclusive.
  if (r.hasLogTime) {
    const TimeKey from{key.fromYear, key.fromMonth, key.fromDay, key.fromHour, key.fromMinute, key.fromSecond};
    const TimeKey to{key.toYear, key.toMonth, key.toDay, key.toHour, key.toMinute, key.toSecond};
    if (key.hasFromTime && RecordTime(r) < from) return false;
    if (key.hasToTime && RecordTime(r) > to) return false;
  }
  if (key.hasNode && !SameTextIgnoringCase(codec::TextOf(key.node), codec::TextOf(r.nodeId))) return false;
  return true;
}

enum class WindowScan { Found, End, Beyond };

// Scans the window from the search's next record: a match, the end of the log as the window saw
// it, or records the window does not hold.
WindowScan ScanWindow(LogRecord& record) {
  // nextRecord moves past each record tested, matching or not, so a scan that goes on after a
  // refill tests none twice. With a match at record 7, the next call starts at 8.
  for (std::uint32_t n = g_log.nextRecord; g_window.Holds(n); ++n) {
    LogRecord candidate;
    codec::Decode(LOG_RECORD_LAYOUT, g_window.Record(n), candidate);
    candidate.recordNumber = static_cast<std::uint16_t>(n);
    if (MeetsKey(g_log.key, candidate)) {
      g_log.nextRecord = n + 1;
      record = candidate;
      return WindowScan::Found;
    }
    g_log.nextRecord = n + 1;
  }
  // If the window saw 120 records and holds up to 50, nextRecord is 51 and the answer is Beyond,
  // so more must be read. At 121 the answer is End.
  return g_log.nextRecord > g_window.LogCount() ? WindowScan::End : WindowScan::Beyond;
}

// Scans on from the search's next record to the first record that meets its key: from the
// read-ahead while nothing has changed the log, else from the file under one shared lock.
int ScanLog(LogRecord& record, std::uint16_t& rc2) {
  // A fresh window is scanned without taking the lock. An End from it is final for this call and
  // goes straight to the no-record result.
  WindowScan scan = g_window.Fresh() ? ScanWindow(record) : WindowScan::Beyond;
  if (scan == WindowScan::Found) return 0;
  if (scan == WindowScan::Beyond) {
    // The shared lock keeps out adds and rewrites, which take it exclusively, so count stays true
    // for the whole loop below. The lock is held until the return.
    TLogLock lock(g_log.fd, LOCK_SH);
    g_window.DropChanges();
    std::uint32_t count = 0;
    std::uint64_t size = 0;
    if (int rc = CountLogRecords(count, size, rc2); rc != 0) return rc;
    while (g_log.nextRecord <= count) {
      int error = 0;
      if (!g_window.Fill(g_log.fd, g_log.nextRecord, count, error)) {
        rc2 = KVLOG_RC_FILE_ERROR;
        return error;
      }
      scan = ScanWindow(record);
      if (scan == WindowScan::Found) return 0;
      if (scan == WindowScan::End) break;
    }
    // Leaves the search just behind the last record. It stays under way, so a later KvLogFindNext
    // can still find records added meanwhile: with 120 records it goes on at 121.
    g_log.nextRecord = count + 1;
  }
  rc2 = KVLOG_RC_NO_RECORD;
  return dos::DOSERR_NO_MORE_FILES;
}

// The tm fields count months from 0 and years from 1900, so 0 and 95 become month 1 and year 1995.
// They have no part below a second, hence the zero hundredths.
void StampLocalTime(LogRecord& r) {
  const std::tm local = dos::LocalTime(dos::NowSeconds());
  r.hasLogTime = 1;
  r.logHour = static_cast<std::uint8_t>(local.tm_hour);
  r.logMinute = static_cast<std::uint8_t>(local.tm_min);
  r.logSecond = static_cast<std::uint8_t>(local.tm_sec);
  r.logHundredths = 0;
  r.logDay = static_cast<std::uint8_t>(local.tm_mday);
  r.logMonth = static_cast<std::uint8_t>(local.tm_mon + 1);
  r.logYear = static_cast<std::uint16_t>(local.tm_year + 1900);
}

}  // namespace

std::filesystem::path TransferLogFilePath() { return dos::WorkstationRoot() / "KVLOG.DAT"; }

int KvLogInit(const PcConfigBlock& config, std::uint16_t length, std::string_view programName,
              std::uint16_t& rc2) {
  rc2 = 0;
  if (length != PC_CONFIG_LENGTH) {
    rc2 = KVLOG_RC_BAD_LENGTH;
    return KVACC_INVALID_PARAMETER;
  }
  // Refused while a log is open, because the reset below would overwrite the only copy of its
  // descriptor. With the log closed, a repeated call simply starts over.
  if (g_log.fd >= 0) {
    rc2 = KVLOG_RC_ALREADY_OPEN;
    return dos::DOSERR_INVALID_FUNCTION;
  }
  g_log = LogAccess{};
  g_log.started = true;
  g_log.programName = std::string(programName);
  g_log.config = config;
  return 0;
}

int KvLogOpen(std::uint16_t mode, std::uint16_t& rc2) {
  if (int rc = CheckLogAccess(Need::Started, rc2); rc != 0) return rc;
  if (g_log.fd >= 0) {
    rc2 = KVLOG_RC_ALREADY_OPEN;
    return dos::DOSERR_INVALID_FUNCTION;
  }
  int flags = O_CLOEXEC;
  if (mode == KVLOG_MODE_READ) {
    flags |= O_RDONLY;
  } else if (mode == KVLOG_MODE_UPDATE) {
    // Update mode creates a missing log, while read mode reports it as a file error. Reading is
    // needed here too, as searches and single reads also work on a log open for update.
    flags |= O_RDWR | O_CREAT;
  } else {
    rc2 = KVLOG_RC_BAD_MODE;
    return dos::DOSERR_INVALID_ACCESS;
  }
  const int fd = ::open(TransferLogFilePath().c_str(), flags, 0644);
  if (fd < 0) {
    rc2 = KVLOG_RC_FILE_ERROR;
    return DosErrorFromErrno(errno);
  }
  g_log.fd = fd;
  g_log.mode = mode;
  g_log.searching = false;
  g_window.Attach(fd);
  return 0;
}

// Puts every field back to its default, so no criterion of an earlier search carries over.
void KvLogClearKey(LogSelectionKey& key, std::uint16_t /*length*/) { key = LogSelectionKey{}; }

int KvLogFindFirst(const LogSelectionKey& key, std::uint16_t keyLength, LogRecord& record,
                   std::uint16_t recordLength, std::uint16_t& rc2) {
  if (int rc = CheckRecordCall(Need::Open, recordLength, rc2); rc != 0) return rc;
  if (int rc = CheckLength(keyLength, LOG_KEY_LENGTH, rc2); rc != 0) return rc;
  // The key is copied, so later changes to the caller's key do not affect KvLogFindNext. A search
  // already under way is replaced, but only once both lengths have been accepted.
  g_log.key = key;
  // A first record of 0 is treated like none at all, since record numbers begin at 1.
  g_log.nextRecord = key.hasFirstRecord && key.firstRecord > 0 ? key.firstRecord : 1;
  g_log.searching = true;
  return ScanLog(record, rc2);
}

int KvLogFindNext(LogRecord& record, std::uint16_t recordLength, std::uint16_t& rc2) {
  if (int rc = CheckRecordCall(Need::Open, recordLength, rc2); rc != 0) return rc;
  if (!g_log.searching) {
    rc2 = KVLOG_RC_NO_SEARCH;
    return dos::DOSERR_INVALID_FUNCTION;
  }
  return ScanLog(record, rc2);
}

// Reads by number without moving the search under way. A number of 0 or beyond the count is no
// failure: the result is 0 with KVLOG_RC_NO_RECORD, and the caller's record is blanked. After a
// file error that record keeps its contents.
int KvLogReadRecord(LogRecord& record, std::uint16_t recordLength, std::uint16_t recordNumber,
                    std::string_view selector, std::uint16_t& rc2) {
  if (int rc = CheckRecordCall(Need::Open, recordLength, rc2); rc != 0) return rc;
  if (selector != "*") {
    rc2 = KVLOG_RC_BAD_SELECTOR;
    return KVACC_INVALID_PARAMETER;
  }
  TLogLock lock(g_log.fd, LOCK_SH);
  std::uint32_t count = 0;
  std::uint64_t size = 0;
  if (int rc = CountLogRecords(count, size, rc2); rc != 0) return rc;
  LogRecord got;
  bool found = false;
  if (recordNumber >= 1 && recordNumber <= count) {
    if (int rc = ReadLogRecordAt(recordNumber, got, found, rc2); rc != 0) return rc;
  }
  record = found ? got : LogRecord{};
  if (!found) rc2 = KVLOG_RC_NO_RECORD;
  return 0;
}

int KvLogAddRecord(LogRecord& record, std::uint16_t recordLength, std::uint16_t& rc2) {
  if (int rc = CheckRecordCall(Need::Update, recordLength, rc2); rc != 0) return rc;
  // Taken before counting, so that two processes adding at once cannot both arrive at the same
  // record number and write over each other.
  TLogLock lock(g_log.fd, LOCK_EX);
  // The read-ahead is dropped before the file changes, so the next scan goes back to the file.
  g_window.Forget();
  std::uint32_t count = 0;
  std::uint64_t size = 0;
  if (int rc = CountLogRecords(count, size, rc2); rc != 0) return rc;
  if (count >= MAX_LOG_RECORDS) {
    rc2 = KVLOG_RC_LOG_FULL;
    return dos::DOSERR_DISK_FULL;
  }
  const std::uint64_t boundary = static_cast<std::uint64_t>(count) * LOG_RECORD_LENGTH;
  // The number and time go into a copy. The caller's record receives them only after a successful
  // write.
  LogRecord stored = record;
  if (!stored.hasLogTime) StampLocalTime(stored);
  stored.recordNumber = static_cast<std::uint16_t>(count + 1);
  int rc = 0;
  // With four whole records and a partial fifth, the file is cut to four record lengths and the
  // new record becomes number 5, starting exactly there.
  if (size != boundary && ::ftruncate(g_log.fd, static_cast<off_t>(boundary)) != 0) {
    rc2 = KVLOG_RC_FILE_ERROR;
    rc = DosErrorFromErrno(errno);
  }
  if (rc == 0) rc = WriteLogRecordAt(count + 1, stored, rc2);
  // rc keeps the first error. The result of this second cut is deliberately ignored, so it cannot
  // replace the cause reported to the caller.
  if (rc != 0) {
    (void)!::ftruncate(g_log.fd, static_cast<off_t>(boundary));
    return rc;
  }
  record = stored;
  return 0;
}

int KvLogRewriteRecord(const LogRecord& record, std::uint16_t recordLength, std::uint16_t recordNumber,
                       std::uint16_t& rc2) {
  if (int rc = CheckRecordCall(Need::Update, recordLength, rc2); rc != 0) return rc;
  TLogLock lock(g_log.fd, LOCK_EX);
  g_window.Forget();
  std::uint32_t count = 0;
  std::uint64_t size = 0;
  if (int rc = CountLogRecords(count, size, rc2); rc != 0) return rc;
  // As in KvLogReadRecord, a missing record gives 0 with KVLOG_RC_NO_RECORD, so callers must look
  // at rc2 as well. A rewrite never extends the log.
  if (recordNumber < 1 || recordNumber > count) {
    rc2 = KVLOG_RC_NO_RECORD;
    return 0;
  }
  LogRecord stored = record;
  // The number passed in decides, whatever the record itself says. Unlike an add, a rewrite does
  // not stamp a missing log time.
  stored.recordNumber = recordNumber;
  return WriteLogRecordAt(recordNumber, stored, rc2);
}

int KvLogClose(std::uint16_t& rc2) {
  if (int rc = CheckLogAccess(Need::Open, rc2); rc != 0) return rc;
  // The window lets go of the descriptor while it is still open, before its number can be reused
  // for another file.
  g_window.Detach();
  const int rc = ::close(g_log.fd) == 0 ? 0 : DosErrorFromErrno(errno);
  // The log counts as closed even when close reports an error, so the descriptor is not closed a
  // second time. started stays set, and KvLogOpen may follow without a new KvLogInit.
  g_log.fd = -1;
  g_log.mode = 0;
  g_log.searching = false;
  if (rc != 0) rc2 = KVLOG_RC_FILE_ERROR;
  return rc;
}

int KvLogEnd(std::uint16_t& rc2) {
  if (int rc = CheckLogAccess(Need::Started, rc2); rc != 0) return rc;
  int rc = 0;
  // Closes a log that is still open. An error from that is returned with its rc2, but the access
  // ends all the same, and KvLogInit must come before any further call.
  if (g_log.fd >= 0) rc = KvLogClose(rc2);
  g_log = LogAccess{};
  return rc;
}

}  // namespace wsacc
