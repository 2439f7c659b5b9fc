// The case-insensitive name lookup of a directory, with a per-process cache of its names.
//
// A directory is listed once; its names are kept by their upper-case spelling and the cache is
// kept true by an inotify watch on the directory: before every use the queued events (creates,
// deletes and renames by any process, this one included) are applied, so a name another process
// made or removed a moment ago is seen as on disk. A watch that cannot be had (limits, no /proc),
// a lost event queue or a directory gone drop back to listing the directory again. The watch is
// added before the listing, so nothing done between the two is missed. A forked child gets a
// fresh inotify instance: the inherited one would share its queue with the parent.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

constexpr std::size_t MAX_DIRECTORIES = 256;
constexpr std::uint32_t WATCH_MASK =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Upper-case spelling -> every name of the directory spelled so (usually one).
using TNames = std::unordered_map<std::string, std::vector<std::string>>;

struct TCache {
  int inotifyFd = -1;
  bool forked = false;
  std::unordered_map<int, TNames> directories;  // by watch descriptor
};

std::mutex g_cacheMutex;
TCache g_cache;

void AddName(TNames& names, std::string name) {
  auto& spellings = names[ToUpperAscii(name)];
  if (std::find(spellings.begin(), spellings.end(), name) == spellings.end()) spellings.push_back(std::move(name));
}

void RemoveName(TNames& names, const std::string& name) {
  auto it = names.find(ToUpperAscii(name));
  if (it == names.end()) return;
  std::erase(it->second, name);
  if (it->second.empty()) names.erase(it);
}

void DropAllLocked() {
  for (const auto& [wd, names] : g_cache.directories) ::inotify_rm_watch(g_cache.inotifyFd, wd);
  g_cache.directories.clear();
}

// Applies every queued event; false when the instance is unusable.
bool DrainLocked() {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(g_cache.inotifyFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno == EAGAIN;
    if (n == 0) return false;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        DropAllLocked();
        continue;
      }
      auto it = g_cache.directories.find(event->wd);
      if (it == g_cache.directories.end()) continue;
      if ((event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
        // A directory moved away keeps its names, but its watch says nothing of where it went.
        if ((event->mask & IN_IGNORED) == 0) ::inotify_rm_watch(g_cache.inotifyFd, event->wd);
        g_cache.directories.erase(it);
        continue;
      }
      if (event->len == 0) continue;
      std::string name = event->name;  // padded with NULs
      if ((event->mask & (IN_CREATE | IN_MOVED_TO)) != 0) AddName(it->second, std::move(name));
      else if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0) RemoveName(it->second, name);
    }
  }
}

void MarkForked() { g_cache.forked = true; }

// The usable inotify descriptor, or -1.
int InotifyLocked() {
  static const bool registered = ::pthread_atfork(nullptr, nullptr, MarkForked) == 0;
  if (!registered) return -1;
  if (g_cache.forked) {
    if (g_cache.inotifyFd >= 0) ::close(g_cache.inotifyFd);  // the parent's queue: leave it to the parent
    g_cache.inotifyFd = -1;
    g_cache.directories.clear();
    g_cache.forked = false;
  }
  if (g_cache.inotifyFd < 0) g_cache.inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return g_cache.inotifyFd;
}

bool ListNames(int dirFd, TNames& names) {
  TFd listing(::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.Get() < 0) return false;
  constexpr std::size_t BUFFER_SIZE = 64 * 1024;
  std::unique_ptr<char[]> buffer(new char[BUFFER_SIZE]);
  for (;;) {
    ssize_t n = ::getdents64(listing.Get(), buffer.get(), BUFFER_SIZE);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t at = 0; at < n;) {
      const auto* ent = reinterpret_cast<const dirent64*>(buffer.get() + at);
      at += ent->d_reclen;
      std::string_view name = ent->d_name;
      if (name != "." && name != "..") AddName(names, std::string(name));
    }
  }
}

std::string FirstOf(const TNames& names, std::string_view wanted) {
  auto it = names.find(ToUpperAscii(wanted));
  if (it == names.end()) return {};
  return *std::min_element(it->second.begin(), it->second.end());
}

}  // namespace

std::string FindNameIgnoringCase(int dirFd, std::string_view wanted) {
  std::lock_guard lock(g_cacheMutex);
  const int inotifyFd = InotifyLocked();
  int wd = -1;
  if (inotifyFd >= 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(dirFd);
    wd = ::inotify_add_watch(inotifyFd, self.c_str(), WATCH_MASK);
  }
  if (wd < 0 || !DrainLocked()) {
    TNames names;
    return ListNames(dirFd, names) ? FirstOf(names, wanted) : std::string();
  }
  if (auto it = g_cache.directories.find(wd); it != g_cache.directories.end()) return FirstOf(it->second, wanted);

  if (g_cache.directories.size() >= MAX_DIRECTORIES) DropAllLocked();
  TNames names;
  if (!ListNames(dirFd, names)) return {};
  std::string found = FirstOf(names, wanted);
  g_cache.directories.emplace(wd, std::move(names));
  // What changed while the listing was read is applied now; the answer is given from the result.
  if (!DrainLocked()) {
    g_cache.directories.erase(wd);
    return found;
  }
  auto it = g_cache.directories.find(wd);
  return it != g_cache.directories.end() ? FirstOf(it->second, wanted) : found;
}

}  // namespace dos::detail
