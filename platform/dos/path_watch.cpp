// Watches of host paths: "does this path still name what it named when the watch was set?",
// answered without walking the path again.
//
// One inotify instance per process. A watch of "/a/b/c" watches "/", "/a" and "/a/b" for the one
// name below each that the path goes through: a rename to or from that name, or its removal, by
// any process (this one included), ends the watch. inotify queues an event before the call that
// caused it returns, so a change another process finished before a look is always seen by that
// look. A watch of a file's content also ends when the file is written or created.
// A watch is set before the path is opened or read, so nothing done between the two is missed.
// A directory a live watch already watches serves a new watch through it as it is: that watch
// being live says the path still names it (a tree of new folders then costs no call per level).
// Anything unsure ends watches: a lost event queue, a watched directory gone, a fork (the child's
// inherited instance would share the parent's queue), too many watches kept. Only plain
// absolute paths are watched (no "." or "..", no links on the way): the names compared are then
// the names on disk.
#include <fcntl.h>
#include <pthread.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

constexpr std::uint32_t NAME_EVENTS = IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE;
constexpr std::uint32_t CONTENT_EVENTS = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_CREATE;
constexpr std::uint32_t SELF_EVENTS = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
constexpr std::size_t MAX_NAMES = 4096;

struct TNameWatch {
  std::string name;
  bool content;
};

// The names watched in one directory, by watch: a watch that ends finds its own entry without a
// walk over every watch through the directory (every watch goes through the same few at the top).
using TDirectoryNames = std::unordered_multimap<std::uint64_t, TNameWatch>;

// A directory a watch went through, and the descriptor that watch set on it. While that watch
// lives no name on the way to the directory has changed, so the path still names the directory
// the descriptor watches, and a new watch through it needs no call to the kernel.
struct TKnownDirectory {
  int wd;
  std::uint64_t watch;
  bool content;  // the descriptor has the content events too
};

struct TWatchState {
  int inotifyFd = -1;
  bool forked = false;
  std::uint64_t next = 1;
  std::unordered_set<std::uint64_t> live;
  std::unordered_map<int, TDirectoryNames> names;  // by watch descriptor
  std::unordered_map<std::uint64_t, std::vector<int>> descriptorsOf;  // each watch's directories
  std::unordered_map<std::string, TKnownDirectory> known;  // by path
  std::size_t nameCount = 0;
};

std::mutex g_watchMutex;
TWatchState g_watch;
// The looks of this thread's DOS call under way, and whether the queue was read in it.
thread_local int t_looks = 0;
thread_local bool t_drainedInCall = false;

void EndAllLocked() {
  for (const auto& [wd, watched] : g_watch.names) ::inotify_rm_watch(g_watch.inotifyFd, wd);
  g_watch.names.clear();
  g_watch.live.clear();
  g_watch.descriptorsOf.clear();
  g_watch.known.clear();
  g_watch.nameCount = 0;
}

// Takes a watch's names off its directories, and a directory no name is watched in any more off
// the instance.
void EndWatchLocked(std::uint64_t watch) {
  g_watch.live.erase(watch);
  const auto found = g_watch.descriptorsOf.find(watch);
  if (found == g_watch.descriptorsOf.end()) return;
  for (const int wd : found->second) {
    const auto it = g_watch.names.find(wd);
    if (it == g_watch.names.end()) continue;
    g_watch.nameCount -= it->second.erase(watch);
    if (it->second.empty()) {
      ::inotify_rm_watch(g_watch.inotifyFd, wd);
      g_watch.names.erase(it);
    }
  }
  g_watch.descriptorsOf.erase(found);
}

void MarkForked() { g_watch.forked = true; }

int InotifyLocked() {
  static const bool registered = ::pthread_atfork(nullptr, nullptr, MarkForked) == 0;
  if (!registered) return -1;
  if (g_watch.forked) {
    if (g_watch.inotifyFd >= 0) ::close(g_watch.inotifyFd);  // the parent's queue: leave it to the parent
    g_watch.inotifyFd = -1;
    g_watch.names.clear();
    g_watch.live.clear();
    g_watch.descriptorsOf.clear();
    g_watch.known.clear();
    g_watch.nameCount = 0;
    g_watch.forked = false;
  }
  if (g_watch.inotifyFd < 0) g_watch.inotifyFd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  return g_watch.inotifyFd;
}

void ApplyEvent(const inotify_event& event) {
  if ((event.mask & IN_Q_OVERFLOW) != 0) {
    EndAllLocked();
    return;
  }
  auto it = g_watch.names.find(event.wd);
  if (it == g_watch.names.end()) return;
  if ((event.mask & SELF_EVENTS) != 0) {
    for (const auto& [watch, watched] : it->second) g_watch.live.erase(watch);
    g_watch.nameCount -= it->second.size();
    if ((event.mask & IN_IGNORED) == 0) ::inotify_rm_watch(g_watch.inotifyFd, event.wd);
    g_watch.names.erase(it);
    return;
  }
  if (event.len == 0) return;
  const std::string_view name(event.name);  // padded with NULs
  const bool moved = (event.mask & NAME_EVENTS) != 0;
  for (const auto& [watch, watched] : it->second)
    if (watched.name == name && (moved || watched.content)) g_watch.live.erase(watch);
}

// Applies every queued event; false when the instance is unusable (every watch is then over).
bool DrainLocked() {
  if (g_watch.inotifyFd < 0) return false;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    ssize_t n = ::read(g_watch.inotifyFd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    if (n <= 0) {
      EndAllLocked();
      return false;
    }
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      ApplyEvent(*event);
    }
  }
}

bool IsPlainAbsolute(std::string_view path) {
  if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
  for (std::size_t pos = 1; pos <= path.size();) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(pos, end - pos);
    if (part.empty() || part == "." || part == "..") return false;
    pos = end + 1;
  }
  return true;
}

}  // namespace

std::uint64_t WatchPath(const std::string& path, bool content) {
  if (!IsPlainAbsolute(path)) return 0;
  std::lock_guard lock(g_watchMutex);
  const int fd = InotifyLocked();
  if (fd < 0 || !DrainLocked()) return 0;
  if (g_watch.nameCount >= MAX_NAMES) EndAllLocked();
  const std::uint64_t id = g_watch.next++;
  g_watch.live.insert(id);
  std::string directory = "/";
  for (std::size_t pos = 1; pos < path.size();) {
    std::size_t end = path.find('/', pos);
    const bool last = end == std::string::npos;
    if (last) end = path.size();
    std::string name = path.substr(pos, end - pos);
    std::uint32_t mask = NAME_EVENTS | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_MASK_ADD;
    const bool withContent = last && content;
    if (withContent) mask |= CONTENT_EVENTS;
    int wd = -1;
    const auto known = g_watch.known.find(directory);
    const bool reached = known != g_watch.known.end() && g_watch.live.contains(known->second.watch) &&
                         g_watch.names.contains(known->second.wd);
    if (reached && (known->second.content || !withContent)) {
      wd = known->second.wd;
    } else {
      struct statfs info {};
      if (reached || (::statfs(directory.c_str(), &info) == 0 &&
                      IsLocalFileSystemType(static_cast<unsigned long>(info.f_type))))
        wd = ::inotify_add_watch(fd, directory.c_str(), mask);
      if (wd < 0) {
        EndWatchLocked(id);
        return 0;
      }
      const bool hasContent = withContent || (reached && known->second.content);
      if (g_watch.known.size() >= 4 * MAX_NAMES) g_watch.known.clear();
      g_watch.known[directory] = TKnownDirectory{wd, id, hasContent};
    }
    g_watch.names[wd].emplace(id, TNameWatch{name, withContent});
    g_watch.descriptorsOf[id].push_back(wd);
    ++g_watch.nameCount;
    if (directory.size() > 1) directory += '/';
    directory += name;
    pos = end + 1;
  }
  // The path may have been changed while the watches went on: such a watch may already be over.
  if (!DrainLocked()) return 0;
  if (g_watch.live.contains(id)) return id;
  EndWatchLocked(id);
  return 0;
}

std::size_t WatchedNameCount() {
  std::lock_guard lock(g_watchMutex);
  return g_watch.nameCount;
}

void EndWatch(std::uint64_t watch) {
  if (watch == 0) return;
  std::lock_guard lock(g_watchMutex);
  if (g_watch.forked) return;  // the next use lets go of every watch
  EndWatchLocked(watch);
}

bool PathUnchanged(std::uint64_t watch) {
  if (watch == 0) return false;
  std::lock_guard lock(g_watchMutex);
  if (g_watch.forked) {
    InotifyLocked();
    return false;
  }
  if (t_looks > 0 && t_drainedInCall) return g_watch.live.contains(watch);
  if (!DrainLocked()) return false;
  t_drainedInCall = t_looks > 0;
  return g_watch.live.contains(watch);
}

TWatchLook::TWatchLook() { ++t_looks; }

TWatchLook::~TWatchLook() {
  if (--t_looks == 0) t_drainedInCall = false;
}

bool IsRealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  return real != nullptr && path == real.get();
}

}  // namespace dos::detail

namespace dos {

bool IsLocalFileSystemType(unsigned long type) {
  switch (type) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

std::uint64_t WatchHostPath(const std::filesystem::path& path) {
  return detail::IsRealPath(path.native()) ? detail::WatchPath(path.native(), false) : 0;
}

bool HostPathUnchanged(std::uint64_t watch) { return detail::PathUnchanged(watch); }

void EndHostWatch(std::uint64_t watch) { detail::EndWatch(watch); }

}  // namespace dos
