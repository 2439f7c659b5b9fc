// The log's read-ahead window and its inotify watch.
#include "platform/wsacc/log_window.h"

#include <pthread.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <unordered_map>

#include "platform/dos/dos.h"
#include "platform/wsacc/log_record.h"
#include "platform/wsacc/stored_file.h"

namespace wsacc {
namespace {

// Local file systems, where every writer on this host raises the watch's events.
bool WatchableFileSystem(int fd) {
  struct statfs info {};
  return ::fstatfs(fd, &info) == 0 && dos::IsLocalFileSystemType(static_cast<unsigned long>(info.f_type));
}

constexpr std::uint32_t CHANGES = IN_MODIFY;

}  // namespace

// The process's inotify instance and which windows each of its watches serves (two windows on one
// file share the watch the kernel gives for its inode). Never destroyed: a window still open at
// exit is detached by its own destructor after this.
struct TWatches {
  int fd = -1;
  std::unordered_map<int, std::vector<TLogWindow*>> windows;

  static TWatches& Get() {
    static auto* watches = new TWatches;
    return *watches;
  }

  // A forked child shares the parent's queue; reading it would take events the parent needs, and
  // removing a watch would remove the parent's. The child lets go of both and makes its own.
  static void ForgetInChild() {
    Get().ReleaseAll();
  }

  // Closes this process's handle on the instance; every window goes back to single reads.
  void ReleaseAll() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    for (auto& [watch, list] : windows)
      for (TLogWindow* window : list) window->Release();
    windows.clear();
  }

  void Forget(int watch) {
    const auto found = windows.find(watch);
    if (found == windows.end()) return;
    for (TLogWindow* window : found->second) window->filled_ = false;
  }

  // Reads every pending event, so that each window whose file changed holds nothing any more.
  void Drain() {
    alignas(inotify_event) std::array<char, 4096> events;
    while (fd >= 0) {
      const ssize_t n = ::read(fd, events.data(), events.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;
      if (n <= 0) {  // the instance is unusable
        ReleaseAll();
        return;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events.data() + at);
        if (event->mask & IN_Q_OVERFLOW) {  // events were lost: nothing held can be trusted
          for (auto& [watch, list] : windows)
            for (TLogWindow* window : list) window->filled_ = false;
        } else if (event->mask & IN_IGNORED) {  // the watch itself is gone
          const auto found = windows.find(event->wd);
          if (found != windows.end()) {
            const std::vector<TLogWindow*> list = std::move(found->second);
            windows.erase(found);
            for (TLogWindow* window : list) window->Release();
          }
        } else {
          Forget(event->wd);
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }
};

void TLogWindow::Attach(int fd) {
  Detach();
  bytes_.assign(LOG_RECORD_LENGTH, 0);
  if (!WatchableFileSystem(fd)) return;
  static const bool registered = [] { return ::pthread_atfork(nullptr, nullptr, TWatches::ForgetInChild) == 0; }();
  TWatches& watches = TWatches::Get();
  if (!registered) return;
  if (watches.fd < 0) watches.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watches.fd < 0) return;
  // Events queued for this inode before now concern an earlier opening of it.
  watches.Drain();
  // The open file's own inode, even if its name was replaced since it was opened.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const int watch = ::inotify_add_watch(watches.fd, self.c_str(), CHANGES);
  if (watch < 0) return;
  watch_ = watch;
  watches.windows[watch].push_back(this);
  bytes_.assign(static_cast<std::size_t>(RECORDS) * LOG_RECORD_LENGTH, 0);
}

void TLogWindow::Detach() {
  CloseWatch();
  filled_ = false;
}

void TLogWindow::Release() {
  watch_ = -1;
  filled_ = false;
  bytes_.resize(std::min<std::size_t>(bytes_.size(), LOG_RECORD_LENGTH));
}

void TLogWindow::CloseWatch() {
  if (watch_ < 0) return;
  TWatches& watches = TWatches::Get();
  const auto found = watches.windows.find(watch_);
  if (found != watches.windows.end()) {
    auto& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (list.empty()) {
      watches.windows.erase(found);
      // Removing a watch is cheap; its last event (IN_IGNORED) finds no window and is dropped.
      if (watches.fd >= 0) ::inotify_rm_watch(watches.fd, watch_);
    }
  }
  Release();
}

bool TLogWindow::Fresh() {
  if (!filled_ || watch_ < 0) return false;
  TWatches::Get().Drain();
  return filled_ && watch_ >= 0;
}

void TLogWindow::DropChanges() {
  if (watch_ >= 0) TWatches::Get().Drain();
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
