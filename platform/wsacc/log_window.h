// A read-ahead of whole transfer-log records for searches, served only while nothing has changed
// the file since the window was read.
//
// Changes are seen through an inotify watch on the open file's own inode: a write, truncation or
// allocation by any process on this host queues its event before the call returns to the writer,
// so a window with no event pending still holds what a read would give now. The watches of one
// process share one inotify instance for its whole life (destroying an instance waits on the
// kernel for milliseconds, too long for each open and close of a log). Where no watch can
// be set (no inotify, no /proc, a file system whose other writers raise no events here), the
// window holds a single record and is never served: every search reads the file under its lock.
// A write through a shared mapping raises no event; nothing writes the log that way.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace wsacc {

class TLogWindow {
 public:
  static constexpr std::uint32_t RECORDS = 64;

  TLogWindow() = default;
  ~TLogWindow() { Detach(); }
  TLogWindow(const TLogWindow&) = delete;
  TLogWindow& operator=(const TLogWindow&) = delete;

  // Watches the log just opened on fd; without a watch the window only carries single reads.
  void Attach(int fd);
  void Detach();
  // Drops what the window holds (after this process changed the log).
  void Forget() { filled_ = false; }

  // True when the window holds records and nothing has changed the file since they were read.
  bool Fresh();
  // Called under the caller's lock before it looks at the file's size: changes up to now are
  // seen by the reads that follow, so their events are dropped.
  void DropChanges();
  // Reads from record n on, at most up to `count` (the log's whole records); false on a read
  // error (error set). A short read (a file cut meanwhile) ends the log at its last whole record.
  bool Fill(int fd, std::uint32_t n, std::uint32_t count, int& error);

  bool Holds(std::uint32_t n) const { return filled_ && n >= first_ && n < first_ + records_; }
  std::span<const std::uint8_t> Record(std::uint32_t n) const;
  // One past the last record held, and the log's record count when it was read.
  std::uint32_t End() const { return first_ + records_; }
  std::uint32_t LogCount() const { return count_; }

 private:
  friend struct TWatches;
  void CloseWatch();
  // Lets go of the watch without removing it (it is gone, or belongs to another process).
  void Release();

  int watch_ = -1;  // the watch descriptor in the process's instance
  bool filled_ = false;
  std::uint32_t first_ = 0;
  std::uint32_t records_ = 0;
  std::uint32_t count_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace wsacc
