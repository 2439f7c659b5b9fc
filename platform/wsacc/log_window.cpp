// The log's read-ahead window and its inotify watch.
#include "platform/wsacc/log_window.h"

#include <linux/magic.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/wsacc/log_record.h"
#include "platform/wsacc/stored_file.h"

namespace wsacc {
namespace {

// Local file systems, where every writer on this host raises the watch's events.
bool WatchableFileSystem(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

// A forked child shares the parent's watch queue; reading it would take events the parent needs.
// Never destroyed: a window still open at exit is detached by its own destructor after this.
std::vector<TLogWindow*>& Windows() {
  static auto* windows = new std::vector<TLogWindow*>;
  return *windows;
}

void ForgetWatchesInChild() {
  for (TLogWindow* window : Windows()) window->Detach();
}

constexpr std::uint32_t CHANGES = IN_MODIFY;

}  // namespace

void TLogWindow::Attach(int fd) {
  Detach();
  bytes_.assign(LOG_RECORD_LENGTH, 0);
  if (!WatchableFileSystem(fd)) return;
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch < 0) return;
  // The open file's own inode, even if its name was replaced since it was opened.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::inotify_add_watch(watch, self.c_str(), CHANGES) < 0) {
    ::close(watch);
    return;
  }
  // Whether an event waits is asked of an epoll set holding the watch: the kernel marks it ready
  // when the event is queued, and an empty set is answered without touching the queue.
  const int ready = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event interest{};
  interest.events = EPOLLIN;
  static const bool registered = [] { return ::pthread_atfork(nullptr, nullptr, ForgetWatchesInChild) == 0; }();
  if (ready < 0 || ::epoll_ctl(ready, EPOLL_CTL_ADD, watch, &interest) != 0 || !registered) {
    if (ready >= 0) ::close(ready);
    ::close(watch);
    return;
  }
  watch_ = watch;
  ready_ = ready;
  Windows().push_back(this);
  bytes_.assign(static_cast<std::size_t>(RECORDS) * LOG_RECORD_LENGTH, 0);
}

void TLogWindow::Detach() {
  CloseWatch();
  filled_ = false;
}

void TLogWindow::CloseWatch() {
  if (watch_ < 0) return;
  ::close(ready_);
  ::close(watch_);
  watch_ = ready_ = -1;
  auto& windows = Windows();
  windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  bytes_.resize(std::min<std::size_t>(bytes_.size(), LOG_RECORD_LENGTH));
}

bool TLogWindow::NoChanges() {
  bool none = true;
  alignas(inotify_event) std::array<char, 4096> events;
  for (;;) {
    const ssize_t n = ::read(watch_, events.data(), events.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return none;
    if (n <= 0) {
      CloseWatch();
      return false;
    }
    none = false;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
      if (event->mask & IN_IGNORED) {  // the watch itself is gone
        CloseWatch();
        return false;
      }
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

bool TLogWindow::Fresh() {
  if (!filled_ || watch_ < 0) return false;
  epoll_event event{};
  int n = 0;
  while ((n = ::epoll_wait(ready_, &event, 1, 0)) < 0 && errno == EINTR) {
  }
  if (n == 0) return true;
  if (n < 0) CloseWatch();
  if (watch_ >= 0) NoChanges();
  filled_ = false;
  return false;
}

void TLogWindow::DropChanges() {
  if (watch_ >= 0) NoChanges();
}

bool TLogWindow::Fill(int fd, std::uint32_t n, std::uint32_t count, int& error) {
  filled_ = false;
  if (bytes_.size() < LOG_RECORD_LENGTH) bytes_.assign(LOG_RECORD_LENGTH, 0);
  const std::uint32_t capacity = static_cast<std::uint32_t>(bytes_.size() / LOG_RECORD_LENGTH);
  const std::uint32_t wanted = n <= count ? std::min(capacity, count - n + 1) : 0;
  std::size_t got = 0;
  const std::span<std::uint8_t> room(bytes_.data(), static_cast<std::size_t>(wanted) * LOG_RECORD_LENGTH);
  if (!ReadStoredPrefix(fd, static_cast<std::uint64_t>(n - 1) * LOG_RECORD_LENGTH, room, got, error)) return false;
  first_ = n;
  records_ = static_cast<std::uint32_t>(got / LOG_RECORD_LENGTH);
  count_ = records_ < wanted ? n - 1 + records_ : count;
  filled_ = true;
  return true;
}

std::span<const std::uint8_t> TLogWindow::Record(std::uint32_t n) const {
  return {bytes_.data() + static_cast<std::size_t>(n - first_) * LOG_RECORD_LENGTH, LOG_RECORD_LENGTH};
}

}  // namespace wsacc
