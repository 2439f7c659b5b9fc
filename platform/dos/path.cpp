// DOS path resolution: drive or volume, current directory, ".." and case-insensitive lookup.
//
// A path is first made absolute on its drive and its "." and ".." taken away as text ("..",
// above the root is access denied, never the root again); then each component is looked up in
// the real directory reached so far: the exact name if it exists, else the first name in byte
// order that equals it ignoring case. A symbolic link is followed only when its real target lies
// inside the drive's real root, and the walk goes on from that target; a link leaving the root is
// access denied, a dangling one is not found (and is never created through). The result names the
// real entry, so a later openat walk from the root with O_NOFOLLOW (OpenParent) reaches exactly it,
// and refuses if anything on the way was swapped for a link in the meantime.
//
// Limits: a component of more than 255 bytes or a path of more than 4095 is too long. Characters
// DOS never allowed in a name (control characters, wildcards, ':' past the drive) are refused.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/dos/internal.h"

namespace fs = std::filesystem;

namespace dos {
namespace detail {
namespace {

constexpr std::size_t MAX_COMPONENT = 255;
constexpr std::size_t MAX_PATH = 4095;

bool RealPath(const fs::path& path, std::string& real) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return false;
  real = resolved.get();
  return true;
}

// The real path of an open directory, as the kernel names it; realpath of `path` where /proc
// cannot tell (not mounted, or the directory was removed).
bool RealPathOf(int fd, const fs::path& path, std::string& real) {
  char link[PATH_MAX + 1];
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = ::readlink(proc.c_str(), link, PATH_MAX);
  if (n > 0 && link[0] == '/') {
    real.assign(link, static_cast<std::size_t>(n));
    constexpr std::string_view DELETED = " (deleted)";
    if (!real.ends_with(DELETED)) return true;
  }
  return RealPath(path, real);
}

int OpenParentNoLinks(int at, const std::vector<std::string>& parts);

// A drive root held open between calls, with its identity and real path.
struct TRootHandle {
  TFd fd;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string real;
  std::uint64_t watch = 0;  // of the root's path, when that is its real path
};

// The open directory of a drive root, kept per root path: while the path still names the
// directory that was opened, the descriptor is used again, so a root that was moved, removed or
// replaced by another folder is opened anew. A root whose path is its real path is kept by a
// watch of the path (no walk); any other by one stat of it. The held descriptor keeps its inode
// alive, so a new folder at the path can never carry the same number. `st`, when given, gets the
// root's stat.
std::shared_ptr<const TRootHandle> HeldRoot(const fs::path& root, struct stat* st) {
  static std::mutex mutex;
  static std::unordered_map<std::string, std::shared_ptr<const TRootHandle>> held;
  struct stat seen {};
  {
    std::lock_guard lock(mutex);
    auto it = held.find(root.native());
    if (it != held.end() && it->second->watch != 0) {
      if (PathUnchanged(it->second->watch) && (st == nullptr || ::fstat(it->second->fd.Get(), st) == 0))
        return it->second;
    } else if (it != held.end()) {
      if (::stat(root.c_str(), &seen) != 0 || !S_ISDIR(seen.st_mode)) return nullptr;
      if (it->second->dev == seen.st_dev && it->second->ino == seen.st_ino) {
        if (st != nullptr) *st = seen;
        return it->second;
      }
    }
  }
  // Watched before it is opened: a change from here on ends the watch.
  const std::uint64_t watch = WatchPath(root.native(), false);
  auto handle = std::make_shared<TRootHandle>();
  if (::stat(root.c_str(), &seen) == 0 && S_ISDIR(seen.st_mode))
    handle->fd = TFd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (handle->fd.Get() < 0 || ::fstat(handle->fd.Get(), &seen) != 0 || !RealPathOf(handle->fd.Get(), root, handle->real)) {
    EndWatch(watch);
    return nullptr;
  }
  handle->dev = seen.st_dev;
  handle->ino = seen.st_ino;
  handle->watch = handle->real == root.native() ? watch : 0;
  if (handle->watch == 0) EndWatch(watch);
  if (st != nullptr) *st = seen;
  std::lock_guard lock(mutex);
  // A handle let go of takes its watch with it; one still in a caller's hands stays usable.
  if (held.size() >= 64) {
    for (const auto& [path, kept] : held) EndWatch(kept->watch);
    held.clear();
  }
  if (auto it = held.find(root.native()); it != held.end()) EndWatch(it->second->watch);
  held[root.native()] = handle;
  return handle;
}

// The directory holding the last of `parts`, reached from the held root with no link on the way.
// A directory reached so is kept, with a watch of its path, and used again until anything along
// that path is renamed, removed or replaced (or the root is opened anew): the files of one folder
// are then reached without walking to it each time. Null, with errno set, when it cannot be
// reached (errno ENOSYS: not in one call; the caller walks component by component).
std::shared_ptr<const TFd> HeldFolder(const std::shared_ptr<const TRootHandle>& root,
                                      const std::vector<std::string>& parts, std::uint64_t& watchOut) {
  watchOut = root->watch;
  if (parts.size() <= 1) return std::shared_ptr<const TFd>(root, &root->fd);
  struct TFolder {
    std::shared_ptr<const TRootHandle> root;
    std::shared_ptr<const TFd> dir;
    std::uint64_t watch = 0;
  };
  static std::mutex mutex;
  static std::unordered_map<std::string, TFolder> held;
  std::string path = root->real;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (path.size() > 1) path += '/';
    path += parts[i];
  }
  {
    std::lock_guard lock(mutex);
    auto it = held.find(path);
    if (it != held.end()) {
      if (it->second.root == root && PathUnchanged(it->second.watch)) {
        watchOut = it->second.watch;
        return it->second.dir;
      }
      EndWatch(it->second.watch);
      held.erase(it);
    }
  }
  const std::uint64_t watch = root->watch != 0 ? WatchPath(path, false) : 0;
  watchOut = 0;
  auto dir = std::make_shared<const TFd>(OpenParentNoLinks(root->fd.Get(), parts));
  if (dir->Get() < 0) {
    const int error = errno;
    EndWatch(watch);
    errno = error;
    return nullptr;
  }
  if (watch != 0) {
    std::lock_guard lock(mutex);
    if (held.size() >= 256) {
      for (const auto& [name, kept] : held) EndWatch(kept.watch);
      held.clear();
    }
    if (auto it = held.find(path); it != held.end()) EndWatch(it->second.watch);
    held[path] = TFolder{root, dir, watch};
    watchOut = watch;
  }
  return dir;
}

bool IsInside(const std::string& rootReal, const std::string& real) {
  if (rootReal == "/") return true;
  return real == rootReal || (real.size() > rootReal.size() && real.compare(0, rootReal.size(), rootReal) == 0 &&
                              real[rootReal.size()] == '/');
}

std::vector<std::string> SplitBelow(const std::string& rootReal, const std::string& real) {
  std::vector<std::string> parts;
  std::size_t pos = rootReal == "/" ? 1 : rootReal.size() + 1;
  while (pos < real.size()) {
    std::size_t end = real.find('/', pos);
    if (end == std::string::npos) end = real.size();
    parts.emplace_back(real, pos, end - pos);
    pos = end + 1;
  }
  return parts;
}

// Built as one string: a path object splits itself again at each name appended.
std::string Join(const std::string& root, const std::vector<std::string>& parts) {
  std::string path = root;
  for (const auto& part : parts) {
    if (path.empty() || path.back() != '/') path += '/';
    path += part;
  }
  return path;
}

// The name under which `wanted` exists in the directory: exact first, else the first
// case-insensitive match in byte order. The all-upper-case spelling sorts first among the case
// variants of a name (upper-case letters come before lower-case ones), so when it exists it is
// the answer without a scan. Empty when there is none. `at` and `dir` name the directory either
// as a descriptor (`dir` ignored) or as a path (`at` = AT_FDCWD). `st` is
// the entry's lstat when a name is returned.
std::string LookupName(int at, const fs::path& dir, const std::string& wanted, struct stat& st) {
  auto present = [&](const std::string& name) {
    if (at != AT_FDCWD) return ::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    return ::fstatat(at, (dir / name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  };
  if (present(wanted)) return wanted;
  // A name without letters ("00000001") has no other spelling: the exact probe was the answer.
  if (std::none_of(wanted.begin(), wanted.end(), [](char c) { return ToUpperAscii(c) != ToLowerAscii(c); }))
    return {};
  if (std::string upper = ToUpperAscii(wanted); upper != wanted && present(upper)) return upper;
  TFd opened;
  if (at == AT_FDCWD) {
    opened = TFd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.Get() < 0) return {};
  }
  std::string found = FindNameIgnoringCase(at == AT_FDCWD ? opened.Get() : at, wanted);
  if (!found.empty() && !present(found)) return {};  // gone since the scan
  return found;
}

// Stats an entry, following a link only when its target stays inside the root.
// DOS_OK, DOSERR_FILE_NOT_FOUND (missing or dangling) or DOSERR_ACCESS_DENIED (leaves the root).
DosResult StatNoEscape(const std::string& rootReal, const fs::path& full, struct stat& st, std::string* target) {
  if (::lstat(full.c_str(), &st) != 0) return DOSERR_FILE_NOT_FOUND;
  if (!S_ISLNK(st.st_mode)) return DOS_OK;
  std::string real;
  if (!RealPath(full, real)) return DOSERR_FILE_NOT_FOUND;
  if (!IsInside(rootReal, real)) return DOSERR_ACCESS_DENIED;
  if (::stat(real.c_str(), &st) != 0) return DOSERR_FILE_NOT_FOUND;
  if (target != nullptr) *target = std::move(real);
  return DOS_OK;
}

struct TParsedPath {
  char drive = 0;
  std::string volume;
  std::vector<std::string> components;  // absolute on the drive, no "." or ".."
};

DosResult SplitInto(std::string_view text, std::vector<std::string>& components, ResolveFor mode) {
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\\', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view part = text.substr(pos, end - pos);
    pos = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (components.empty()) return DOSERR_ACCESS_DENIED;
      components.pop_back();
      continue;
    }
    if (part.size() > MAX_COMPONENT) return DOSERR_FILENAME_TOO_LONG;
    for (char c : part) {
      if (!IsForbiddenNameChar(static_cast<unsigned char>(c))) continue;
      bool last = text.find_first_not_of('\\', end) == std::string_view::npos;
      return last && mode == ResolveFor::Existing ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
    }
    components.emplace_back(part);
  }
  return DOS_OK;
}

DosResult ParsePath(std::string_view path, ResolveFor mode, TParsedPath& out, fs::path& root, std::string& tag) {
  if (path.size() > MAX_PATH) return DOSERR_FILENAME_TOO_LONG;
  if (path.empty()) return DOSERR_PATH_NOT_FOUND;
  // Copied only when there are forward slashes to turn.
  std::string turned;
  std::string_view text = path;
  if (path.find('/') != std::string_view::npos) {
    turned.assign(path);
    for (char& c : turned)
      if (c == '/') c = '\\';
    text = turned;
  }

  std::string_view rest = text;
  std::size_t colon = text.find(':');
  if (colon != std::string_view::npos && colon < text.find('\\')) {
    std::string_view driveSpec = rest.substr(0, colon);
    rest.remove_prefix(colon + 1);
    if (driveSpec.size() == 1) {
      out.drive = ToUpperAscii(driveSpec[0]);
      if (out.drive < 'A' || out.drive > 'Z') return DOSERR_INVALID_DRIVE;
    } else {
      if (driveSpec.empty()) return DOSERR_INVALID_DRIVE;
      for (char c : driveSpec)
        if (IsForbiddenNameChar(static_cast<unsigned char>(c))) return DOSERR_INVALID_DRIVE;
      out.volume = ToUpperAscii(driveSpec);
    }
  } else if (!CurrentDriveRoot(out.drive, root, &tag)) {
    return DOSERR_INVALID_DRIVE;
  }

  if (out.drive != 0 && root.empty()) {
    if (!DriveRoot(out.drive, root, &tag)) return DOSERR_INVALID_DRIVE;
  } else if (out.drive == 0 && !ResolveVolume(out.volume, root)) {
    return DOSERR_INVALID_DRIVE;
  }

  out.components.reserve(8);
  bool absolute = !rest.empty() && rest.front() == '\\';
  if (!absolute && out.drive != 0)
    if (DosResult rc = SplitInto(CurrentDirectoryOf(out.drive), out.components, ResolveFor::Existing); rc != DOS_OK)
      return rc;
  if (DosResult rc = SplitInto(rest, out.components, mode); rc != DOS_OK) return rc;

  std::size_t total = 3;
  for (const auto& c : out.components) total += c.size() + 1;
  return total > MAX_PATH ? DOSERR_FILENAME_TOO_LONG : DOS_OK;
}

// Opens the directory holding the last of `parts` (the others joined with '/') under `at` with
// one openat2 that refuses every link: the descriptor, or -1 with errno set; errno ENOSYS where
// the kernel cannot, and the caller walks component by component.
int OpenParentNoLinks(int at, const std::vector<std::string>& parts) {
  std::string below;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    if (i > 0) below += '/';
    below += parts[i];
  }
  open_how how {};
  how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  long fd = ::syscall(SYS_openat2, at, below.c_str(), &how, sizeof how);
  if (fd < 0 && (errno == EINVAL || errno == E2BIG || errno == EPERM)) errno = ENOSYS;  // older kernel or filter
  return static_cast<int>(fd);
}

// A name no other spelling can match and that DOS would make as it is (no letters, a short name).
bool HasOneSpelling(const std::string& name) {
  if (std::any_of(name.begin(), name.end(), [](char c) { return ToUpperAscii(c) != ToLowerAscii(c); })) return false;
  std::string dosName;
  return DosNameOf(name, dosName) == DOS_OK && dosName == name;
}

// The last name of a path looked up in the directory reached for the names before it (`folder`,
// the names as on disk): false when it is a link, and the caller walks.
bool ResolveLeaf(std::shared_ptr<const TFd> parent, const std::vector<std::string>& folder, const std::string& leaf,
                 ResolveFor mode, bool probeLeaf, TResolvedEntry& out, DosResult& rc) {
  out.real.reserve(folder.size() + 1);
  if (!probeLeaf && mode == ResolveFor::Create && HasOneSpelling(leaf)) {
    out.real.assign(folder.begin(), folder.end());
    out.real.push_back(leaf);
    out.pub.exists = false;
    out.unprobed = true;
    out.heldParent = std::move(parent);
    rc = DOS_OK;
    return true;
  }
  struct stat st {};
  std::string name = LookupName(parent->Get(), ".", leaf, st);
  if (!name.empty() && S_ISLNK(st.st_mode)) return false;
  out.real.assign(folder.begin(), folder.end());
  if (name.empty()) {
    if (mode != ResolveFor::Create) {
      rc = DOSERR_FILE_NOT_FOUND;
      return true;
    }
    out.real.push_back(ToUpperAscii(leaf));
    out.pub.exists = false;
  } else {
    out.real.push_back(std::move(name));
    out.st = st;
    out.pub.exists = true;
  }
  out.heldParent = std::move(parent);
  rc = DOS_OK;
  return true;
}

// What a direct resolution found of a path's folder: the next name asked for in the same folder,
// spelt the same way, is looked up in it at once (a job copies the files of one folder into
// another, one after another). The last few folders are kept per thread; one is used only while
// the drive table, the folder's path and (for a path without a drive) the current drive are as
// they were when it was kept, which the table's generation and the folder's watch tell.
struct TLastFolder {
  std::string text;               // the path as given, up to and with its last backslash
  std::string dosFolder;          // the folder's canonical path, with its last backslash
  std::uint64_t drives = 0;       // the drive table's generation
  std::shared_ptr<const TRootHandle> root;
  std::shared_ptr<const TFd> dir;
  std::uint64_t dirWatch = 0;
  std::vector<std::string> folder;  // the folder's names, as on disk
  std::size_t total = 0;          // the length ParsePath counts for the folder's names
  char drive = 0;
  bool onCurrentDrive = false;    // the text names no drive: it was the current one
  std::string tag;
  std::shared_ptr<const fs::path> driveRoot;
};

constexpr std::size_t KEPT_FOLDERS = 4;
thread_local std::array<TLastFolder, KEPT_FOLDERS> t_lastFolders;
thread_local std::size_t t_nextFolder = 0;  // the one replaced next

void KeepFolder(TLastFolder&& learned) {
  for (TLastFolder& kept : t_lastFolders)
    if (kept.text == learned.text) {
      kept = std::move(learned);
      return;
    }
  t_lastFolders[t_nextFolder] = std::move(learned);
  t_nextFolder = (t_nextFolder + 1) % KEPT_FOLDERS;
}

// The common case in one pass over descriptors: every directory on the way exists under the exact
// name asked for and none is a link, so one openat2 that refuses links reaches the parent, and
// only the leaf is looked up. Anything else (a name in another case, a link, an older kernel)
// answers false and the caller walks component by component. `learn`, when given, gets the folder.
bool ResolveDirect(const std::shared_ptr<const TRootHandle>& root, const std::vector<std::string>& parts,
                   ResolveFor mode, bool probeLeaf, TResolvedEntry& out, DosResult& rc, TLastFolder* learn) {
  std::uint64_t dirWatch = 0;
  std::shared_ptr<const TFd> parent = HeldFolder(root, parts, dirWatch);
  if (parent == nullptr) return false;
  const std::vector<std::string> folder(parts.begin(), parts.end() - 1);
  if (learn != nullptr) {
    learn->root = root;
    learn->dir = parent;
    learn->dirWatch = dirWatch;
    learn->folder = folder;
  }
  return ResolveLeaf(std::move(parent), folder, parts.back(), mode, probeLeaf, out, rc);
}

}  // namespace

bool IsReadOnly(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0; }

namespace {

DosResult ResolveParsed(const TParsedPath& parsed, const fs::path& root, ResolveFor mode, TResolvedEntry& out,
                        bool probeLeaf = true, TLastFolder* learn = nullptr);

// The entry's last fields, once its real names are known.
void FinishEntry(TResolvedEntry& out, char drive, std::string dosPath, bool exists) {
  out.pub.drive = drive;
  out.pub.dosPath = std::move(dosPath);
  out.hostText = Join(out.rootReal, out.real);
  out.pub.exists = exists;
  out.pub.isDirectory = exists && S_ISDIR(out.st.st_mode);
  if (!exists) out.st = {};
}

// A name not found, or a new one to make, is looked for once more as DOS would have made it.
bool LooksForTheDosName(ResolveFor mode, DosResult rc, const TResolvedEntry& out) {
  return (mode == ResolveFor::Existing && rc == DOSERR_FILE_NOT_FOUND) ||
         (mode == ResolveFor::Create && rc == DOS_OK && !out.pub.exists);
}

// The part of "X:\...\NAME" or "\...\NAME" (on the current drive) before its last name, when a
// path of this form can be kept as a folder: from the root, one name after the last backslash, no
// forward slash.
std::string_view FolderText(std::string_view path) {
  const bool fromRoot = (path.size() >= 4 && path[1] == ':' && path[2] == '\\') || (path.size() >= 2 && path[0] == '\\');
  if (!fromRoot || path.find('/') != std::string_view::npos) return {};
  const std::size_t last = path.rfind('\\');
  const std::string_view leaf = path.substr(last + 1);
  if (leaf.empty() || leaf == "." || leaf == "..") return {};
  return path.substr(0, last + 1);
}

// Resolves `path` in a folder kept by a recent direct resolution, when it names a name in it and
// nothing kept has changed; false sends the caller the long way (`out` is then to be reset).
bool ResolveInLastFolder(std::string_view path, ResolveFor mode, bool probeLeaf, TResolvedEntry& out, DosResult& rc) {
  const std::string_view folderText = FolderText(path);
  if (folderText.empty() || path.size() > MAX_PATH) return false;
  const auto found = std::find_if(t_lastFolders.begin(), t_lastFolders.end(), [&](const TLastFolder& kept) {
    return kept.dir != nullptr && kept.text == folderText;
  });
  if (found == t_lastFolders.end()) return false;
  const TLastFolder& kept = *found;
  const std::string_view leafText = path.substr(kept.text.size());
  if (leafText.size() > MAX_COMPONENT || kept.total + leafText.size() + 1 > MAX_PATH) return false;
  for (char c : leafText)
    if (IsForbiddenNameChar(static_cast<unsigned char>(c))) return false;  // the long way says which error
  const std::string leaf(leafText);
  if (DeviceOf(leaf) != TDevice::NONE) return false;
  // The folder's watch is of its whole real path, the root's included (the root's own, for a name
  // in the root).
  char current = 0;
  if (DriveTableGeneration(current) != kept.drives || (kept.onCurrentDrive && current != kept.drive) ||
      !PathUnchanged(kept.dirWatch))
    return false;
  if (!ResolveLeaf(kept.dir, kept.folder, leaf, mode, probeLeaf, out, rc)) return false;
  if (LooksForTheDosName(mode, rc, out)) {
    std::string dosName;
    const DosResult named = DosNameOf(leaf, dosName);
    if (named != DOS_OK) {
      if (mode == ResolveFor::Create) rc = named;
      return true;
    }
    if (dosName != ToUpperAscii(leaf)) return false;  // the name DOS would make is looked for too
  }
  if (rc != DOS_OK) return true;
  out.rootReal = kept.root->real;
  std::string dosPath = kept.dosFolder;
  dosPath += out.real.back();
  FinishEntry(out, kept.drive, std::move(dosPath), out.pub.exists);
  out.network = !kept.tag.empty();
  out.tag = kept.tag;
  out.driveRoot = kept.driveRoot;
  return true;
}

}  // namespace

// The path as given; then, when its last name is no DOS name and nothing has that name, the name
// DOS would have made of it (cut to 8 and 3, a trailing dot dropped); a device name stands for
// the device in any directory that exists.
DosResult Resolve(std::string_view path, ResolveFor mode, TResolvedEntry& out, bool probeLeaf) {
  const TWatchLook look;
  out = TResolvedEntry{};
  if (DosResult rc = DOS_OK; ResolveInLastFolder(path, mode, probeLeaf, out, rc)) return rc;
  out = TResolvedEntry{};
  // Read before the path is: a change of the table from here on is seen by the next call.
  char current = 0;
  const std::uint64_t drives = DriveTableGeneration(current);
  TParsedPath parsed;
  fs::path given;
  std::string tag;
  if (DosResult rc = ParsePath(path, mode, parsed, given, tag); rc != DOS_OK) return rc;
  const auto driveRoot = std::make_shared<const fs::path>(std::move(given));
  const fs::path& root = *driveRoot;
  // The last use of each: they move.
  const auto fill = [&](TResolvedEntry& entry) {
    entry.network = parsed.drive == 0 || !tag.empty();
    entry.tag = std::move(tag);
    entry.volume = std::move(parsed.volume);
    entry.driveRoot = driveRoot;
  };
  if (!parsed.components.empty()) {
    if (TDevice device = DeviceOf(parsed.components.back()); device != TDevice::NONE) {
      TParsedPath directory = parsed;
      std::string name = ToUpperAscii(directory.components.back());
      directory.components.pop_back();
      DosResult rc = ResolveParsed(directory, root, ResolveFor::Existing, out);
      if (rc == DOSERR_FILE_NOT_FOUND || (rc == DOS_OK && !out.pub.isDirectory)) return DOSERR_PATH_NOT_FOUND;
      if (rc != DOS_OK) return rc;
      fill(out);
      out.device = device;
      out.pub.device = device == TDevice::NUL ? DEVICE_NUL : DEVICE_OTHER;
      if (!out.pub.dosPath.ends_with('\\')) out.pub.dosPath += '\\';
      out.pub.dosPath += name;
      if (!out.hostText.ends_with('/')) out.hostText += '/';
      out.hostText += name;  // never opened: the name only tells two devices apart
      out.pub.exists = false;
      out.pub.isDirectory = false;
      return DOS_OK;
    }
  }
  TLastFolder learned;
  const std::string_view folderText = FolderText(path);
  const bool keep = !folderText.empty() && parsed.drive != 0;
  DosResult rc = ResolveParsed(parsed, root, mode, out, probeLeaf, keep ? &learned : nullptr);
  if (keep && learned.dir != nullptr && learned.dirWatch != 0) {
    learned.text.assign(folderText);
    learned.drives = drives;
    learned.total = 3;
    for (const auto& name : learned.folder) learned.total += name.size() + 1;
    learned.drive = parsed.drive;
    learned.onCurrentDrive = path[0] == '\\';
    learned.dosFolder = std::string(1, parsed.drive) + ":\\";
    for (const auto& name : learned.folder) (learned.dosFolder += name) += '\\';
    learned.tag = tag;
    learned.driveRoot = driveRoot;
    KeepFolder(std::move(learned));
  }
  if (!parsed.components.empty() && LooksForTheDosName(mode, rc, out)) {
    std::string dosName;
    const DosResult named = DosNameOf(parsed.components.back(), dosName);
    if (named != DOS_OK) return mode == ResolveFor::Create ? named : rc;
    if (dosName != ToUpperAscii(parsed.components.back())) {
      TParsedPath shortened = parsed;
      shortened.components.back() = dosName;
      TResolvedEntry second;
      if (DosResult again = ResolveParsed(shortened, root, mode, second); again == DOS_OK) {
        out = std::move(second);
        rc = DOS_OK;
      }
    }
  }
  if (rc == DOS_OK) fill(out);
  return rc;
}

namespace {

DosResult ResolveParsed(const TParsedPath& parsed, const fs::path& root, ResolveFor mode, TResolvedEntry& out,
                        bool probeLeaf, TLastFolder* learn) {
  out = TResolvedEntry{};
  const std::shared_ptr<const TRootHandle> rootHandle =
      HeldRoot(root, parsed.components.empty() ? &out.st : nullptr);
  if (rootHandle == nullptr) return DOSERR_INVALID_DRIVE;
  const std::string& rootReal = rootHandle->real;
  out.rootReal = rootReal;

  std::string dosPath = parsed.drive != 0 ? std::string(1, parsed.drive) + ":" : parsed.volume + ":";
  DosResult direct = DOS_OK;
  bool exists = true;
  const bool resolved =
      !parsed.components.empty() && ResolveDirect(rootHandle, parsed.components, mode, probeLeaf, out, direct, learn);
  if (resolved) {
    if (direct != DOS_OK) return direct;
    exists = out.pub.exists;
    for (const auto& name : out.real) {
      dosPath += '\\';
      dosPath += name;
    }
  } else {
    out.real.clear();
  }
  fs::path dir = resolved ? fs::path() : fs::path(out.rootReal);
  for (std::size_t i = 0; !resolved && i < parsed.components.size(); ++i) {
    const bool last = i + 1 == parsed.components.size();
    const DosResult missing = last ? DOSERR_FILE_NOT_FOUND : DOSERR_PATH_NOT_FOUND;
    struct stat seen {};
    std::string name = LookupName(AT_FDCWD, dir, parsed.components[i], seen);
    DosResult rc = DOSERR_FILE_NOT_FOUND;
    std::string target;
    if (!name.empty()) rc = StatNoEscape(rootReal, dir / name, out.st, &target);
    if (rc == DOSERR_ACCESS_DENIED) return rc;
    if (rc != DOS_OK) {
      if (!last || mode != ResolveFor::Create) return missing;
      struct stat link {};
      if (!name.empty() && ::lstat((dir / name).c_str(), &link) == 0) return DOSERR_ACCESS_DENIED;  // dangling link
      name = ToUpperAscii(parsed.components[i]);
      out.real.push_back(name);
      exists = false;
    } else if (!target.empty()) {
      out.real = SplitBelow(rootReal, target);
    } else {
      out.real.push_back(name);
    }
    if (exists && !last && !S_ISDIR(out.st.st_mode)) return DOSERR_PATH_NOT_FOUND;
    dosPath += '\\';
    dosPath += name;
    dir = Join(out.rootReal, out.real);
  }
  if (parsed.components.empty()) dosPath += '\\';
  FinishEntry(out, parsed.drive, std::move(dosPath), exists);
  return DOS_OK;
}

}  // namespace

DosResult TakeParent(const TResolvedEntry& entry, TFd& opened, int& parentFd, std::string& leaf) {
  if (entry.real.empty() || entry.heldParent == nullptr) {
    DosResult rc = OpenParent(entry, opened, leaf);
    parentFd = opened.Get();
    return rc;
  }
  parentFd = entry.heldParent->Get();
  leaf = entry.real.back();
  return DOS_OK;
}

DosResult OpenParent(const TResolvedEntry& entry, TFd& parent, std::string& leaf) {
  if (entry.real.empty()) return DOSERR_ACCESS_DENIED;
  TFd dir(::open(entry.rootReal.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.Get() < 0) return DOSERR_INVALID_DRIVE;
  if (entry.real.size() > 1) {
    TFd next(OpenParentNoLinks(dir.Get(), entry.real));
    if (next.Get() >= 0) {
      parent = std::move(next);
      leaf = entry.real.back();
      return DOS_OK;
    }
    if (errno == ENOTDIR || errno == ELOOP || errno == EXDEV) return DOSERR_ACCESS_DENIED;
    if (errno != ENOSYS) {
      DosResult rc = FromErrno(errno, DOSERR_PATH_NOT_FOUND);
      return rc == DOSERR_FILE_NOT_FOUND ? DosResult{DOSERR_PATH_NOT_FOUND} : rc;
    }
  }
  for (std::size_t i = 0; i + 1 < entry.real.size(); ++i) {
    TFd next(::openat(dir.Get(), entry.real[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (next.Get() < 0) {
      // A link or file where the resolution saw a directory: something changed it on the way.
      if (errno == ENOTDIR || errno == ELOOP) return DOSERR_ACCESS_DENIED;
      DosResult rc = FromErrno(errno, DOSERR_PATH_NOT_FOUND);
      return rc == DOSERR_FILE_NOT_FOUND ? DosResult{DOSERR_PATH_NOT_FOUND} : rc;
    }
    dir = std::move(next);
  }
  parent = std::move(dir);
  leaf = entry.real.back();
  return DOS_OK;
}

bool StatEntryInside(const fs::path& rootReal, const fs::path& dirReal, const std::string& name, struct stat& st) {
  return StatNoEscape(rootReal.string(), dirReal / name, st, nullptr) == DOS_OK;
}

}  // namespace detail

DosResult ResolvePath(std::string_view path, ResolvedPath& out, ResolveFor mode) {
  detail::TResolvedEntry entry;
  DosResult rc = detail::Resolve(path, mode, entry);
  if (rc == DOS_OK) {
    out = std::move(entry.pub);
    out.hostPath = std::move(entry.hostText);
  }
  return rc;
}

}  // namespace dos
