// The fuzz targets' world and input helpers: see fuzz_world.h.
#include "fuzz/support/fuzz_world.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/dos/dos.h"

namespace fs = std::filesystem;

namespace fuzzsupport {

TFuzzWorld& TFuzzWorld::Get() {
  static TFuzzWorld world;
  return world;
}

namespace {

// A memory file system when there is one: every input writes files, and a disk's journal and
// flushes would cost more than the reading under test.
fs::path WorldParent() {
  std::error_code ec;
  const fs::path memory = "/dev/shm";
  if (fs::is_directory(memory, ec) && ::access(memory.c_str(), W_OK | X_OK) == 0) return memory;
  return fs::temp_directory_path();
}

void Remove(int folder, const char* name, int flags) {
  if (::unlinkat(folder, name, flags) == 0) return;
  ::fchmod(folder, 0700);
  ::unlinkat(folder, name, flags);
}

// The folder `name` in `folder`, opened to be emptied: its rights given back when an input took them.
int OpenToEmpty(int folder, const char* name) {
  const int inner = OpenDirectoryAt(folder, name);
  if (inner >= 0) return inner;
  ::fchmodat(folder, name, 0700, 0);
  return OpenDirectoryAt(folder, name);
}

// Empties the open folder `folder`: every entry goes, a link alone (what it leads to is no part of
// the drive), a folder with what it holds. An input may have taken the rights a removal needs
// (read-only files and folders): they are given back where a removal is refused.
void EmptyFolder(int folder);

// Removes the entry `name` (of DT_ type `type`) from `folder`, a folder with what it holds.
void RemoveEntry(int folder, const char* name, unsigned char type) {
  if (type == DT_DIR) {
    const int inner = OpenToEmpty(folder, name);
    if (inner >= 0) {
      EmptyFolder(inner);
      ::close(inner);
    }
  }
  Remove(folder, name, type == DT_DIR ? AT_REMOVEDIR : 0);
}

void EmptyFolder(int folder) {
  ForEachEntry(folder, [folder](const char* name, unsigned char type) { RemoveEntry(folder, name, type); });
}

// Whether `relative` is one of `folders` or lies above one of them.
bool OnTheWayToKept(std::string_view relative, std::span<const std::string_view> folders) {
  for (std::string_view kept : folders)
    if (kept.substr(0, relative.size()) == relative && (kept.size() == relative.size() || kept[relative.size()] == '/'))
      return true;
  return false;
}

// The open folder `folder` as a folder just made: rights from the process's mask, no extended
// attributes (where the DOS attributes are kept), and the present time.
void RenewFolder(int folder) {
  static const mode_t FRESH = [] {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0777 & ~mask);
  }();
  ::fchmod(folder, FRESH);
  char names[1024];
  const ssize_t length = ::flistxattr(folder, names, sizeof names);
  for (ssize_t at = 0; at < length; at += static_cast<ssize_t>(std::strlen(names + at)) + 1)
    ::fremovexattr(folder, names + at);
  ::futimens(folder, nullptr);
}

// EmptyFolder(), but a plain folder named in `folders` (with '/', relative to the drive's root)
// or lying above one stays, renewed and itself emptied the same way.
void EmptyFolderKeeping(int folder, const std::string& relative, std::span<const std::string_view> folders) {
  ForEachEntry(folder, [&](const char* name, unsigned char type) {
    const std::string inner = relative.empty() ? std::string(name) : relative + '/' + name;
    if (type == DT_DIR && OnTheWayToKept(inner, folders)) {
      const int fd = OpenToEmpty(folder, name);
      if (fd >= 0) {
        RenewFolder(fd);
        EmptyFolderKeeping(fd, inner, folders);
        ::close(fd);
        return;
      }
    }
    RemoveEntry(folder, name, type);
  });
}

}  // namespace

namespace {

constexpr std::string_view WORLD_PREFIX = "kv-fuzzworld-";

void RemoveWorld(int parent, const char* name) {
  const int folder = OpenDirectoryAt(parent, name);
  if (folder >= 0) {
    EmptyFolder(folder);
    ::close(folder);
  }
  Remove(parent, name, AT_REMOVEDIR);
}

// A process holds a lock on its world's folder while it lives: a world that can be locked was
// left by a process that ended without its exit handlers (killed, or a finding), and goes.
void RemoveLeftWorlds(int parent) {
  ForEachEntry(parent, [parent](const char* name, unsigned char type) {
    if (type != DT_DIR || std::string_view(name).substr(0, WORLD_PREFIX.size()) != WORLD_PREFIX) return;
    const int folder = OpenDirectoryAt(parent, name);
    if (folder < 0) return;
    // Held while it goes: a process that made it just now sees it gone once it has the lock.
    if (::flock(folder, LOCK_EX | LOCK_NB) == 0) RemoveWorld(parent, name);
    ::close(folder);
  });
}

}  // namespace

TFuzzWorld::TFuzzWorld() {
  const fs::path parent = WorldParent();
  const int parentFd = OpenDirectoryAt(AT_FDCWD, parent.c_str());
  if (parentFd < 0) Fail(__FILE__, __LINE__, "open", parent.string());
  RemoveLeftWorlds(parentFd);
  for (;;) {
    std::string pattern = (parent / (std::string(WORLD_PREFIX) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) Fail(__FILE__, __LINE__, "mkdtemp", pattern);
    const int lock = OpenDirectoryAt(AT_FDCWD, pattern.c_str());
    struct stat st {};
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0 || ::fstat(lock, &st) != 0)
      Fail(__FILE__, __LINE__, "lock", pattern);
    folder_ = pattern;
    if (st.st_nlink > 0) break;
    ::close(lock);  // removed as left over before it was locked
  }
  driveRoot_ = folder_ / "drive";
  outside_ = folder_ / "outside";
  fs::create_directories(folder_ / "workstation");
  fs::create_directories(folder_ / "network");
  fs::create_directories(driveRoot_);
  fs::create_directories(outside_);
  driveFd_ = OpenDirectoryAt(AT_FDCWD, driveRoot_.c_str());
  if (driveFd_ < 0) Fail(__FILE__, __LINE__, "open", driveRoot_.string());
  setenv("KV_WORKSTATION", (folder_ / "workstation").c_str(), 1);
  setenv("KV_NETWORK", (folder_ / "network").c_str(), 1);
  setenv("TZ", "UTC", 1);
  dos::ResetForTests();
  if (dos::MapDrive(Letter(), driveRoot_) != dos::DOS_OK) Fail(__FILE__, __LINE__, "MapDrive", driveRoot_.string());
  dos::SetCurrentDrive(Letter());
  // The folder goes with the process when its exit handlers run; otherwise the next world made
  // in the same place removes it.
  static const int removeFrom = parentFd;
  static const std::string removeName = folder_.filename().string();
  std::atexit([] { RemoveWorld(removeFrom, removeName.c_str()); });
}

fs::path TFuzzWorld::Host(std::string_view relative) const { return driveRoot_ / HostRelative(relative); }

std::string TFuzzWorld::HostRelative(std::string_view relative) {
  std::string path(relative);
  for (char& c : path)
    if (c == '\\') c = '/';
  const std::size_t first = path.find_first_not_of('/');
  path.erase(0, first == std::string::npos ? path.size() : first);
  return path;
}

int OpenDirectoryAt(int parent, const char* name) {
  return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

unsigned char EntryType(int folder, const char* name, unsigned char type) {
  if (type != DT_UNKNOWN) return type;
  struct stat st {};
  if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return DT_UNKNOWN;
  return S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
}

namespace {

// Writes `path` (relative to the folder `at`, or absolute) whole, its folders made when missing.
void WriteAt(int at, const std::string& path, std::string_view bytes) {
  constexpr int FLAGS = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(at, path.c_str(), FLAGS, 0666);
  if (fd < 0 && errno == ENOENT) {
    // Its folders, made from the top down.
    for (std::size_t cut = path.find('/', 1); cut != std::string::npos; cut = path.find('/', cut + 1))
      ::mkdirat(at, path.substr(0, cut).c_str(), 0777);
    fd = ::openat(at, path.c_str(), FLAGS, 0666);
  }
  if (fd < 0) return;
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
}

}  // namespace

void TFuzzWorld::Plant(std::string_view relative, std::string_view bytes) const {
  WriteAt(driveFd_, HostRelative(relative), bytes);
}

void WriteHostFile(const std::filesystem::path& path, std::string_view bytes) { WriteAt(AT_FDCWD, path.string(), bytes); }

std::string ReadHostFile(const std::filesystem::path& path) {
  std::string out;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return out;
}

void TFuzzWorld::ClearDrive() const {
  ::lseek(driveFd_, 0, SEEK_SET);
  EmptyFolder(driveFd_);
  EmptyLocalDrives();
  dos::SetCurrentDrive(Letter());
  dos::ChangeDirectory("\\");
}

// The workstation's local drives (C: and the others the layer made) are emptied with F:, their
// folders kept: what one input left there (a WIN.INI grown by every INI write) would make the next
// input's run depend on the ones before it.
void TFuzzWorld::EmptyLocalDrives() const {
  const std::string drives = (folder_ / "workstation" / "drives").string();
  if (const int folder = OpenDirectoryAt(AT_FDCWD, drives.c_str()); folder >= 0) {
    ForEachEntry(folder, [folder](const char* name, unsigned char type) {
      if (type != DT_DIR) return;
      if (const int drive = OpenDirectoryAt(folder, name); drive >= 0) {
        EmptyFolder(drive);
        ::close(drive);
      }
    });
    ::close(folder);
  }
}

void TFuzzWorld::ClearDriveKeeping(std::span<const std::string_view> folders) const {
  std::vector<std::string> relative;
  for (std::string_view folder : folders) {
    relative.push_back(HostRelative(folder));
    while (!relative.back().empty() && relative.back().back() == '/') relative.back().pop_back();
  }
  const std::vector<std::string_view> kept(relative.begin(), relative.end());
  ::lseek(driveFd_, 0, SEEK_SET);
  EmptyFolderKeeping(driveFd_, "", kept);
  EmptyLocalDrives();
  dos::SetCurrentDrive(Letter());
  dos::ChangeDirectory("\\");
}

namespace {

// Empties the open folder `folder` (at `at` below the drive's root, "" for the root) but for the
// regular files in `keep` and the folders on their way.
void EmptyFolderKeepingFiles(int folder, const std::string& at, const std::vector<std::string>& keep) {
  ForEachEntry(folder, [&](const char* name, unsigned char type) {
    const std::string path = at.empty() ? std::string(name) : at + "/" + name;
    bool kept = false, onTheWay = false;
    for (const std::string& file : keep) {
      kept = kept || file == path;
      onTheWay = onTheWay || (file.size() > path.size() && file.compare(0, path.size(), path) == 0 &&
                              file[path.size()] == '/');
    }
    if (kept && type == DT_REG) return;
    if (type == DT_DIR && onTheWay) {
      if (const int inner = OpenToEmpty(folder, name); inner >= 0) {
        EmptyFolderKeepingFiles(inner, path, keep);
        ::close(inner);
        return;
      }
    }
    RemoveEntry(folder, name, type);
  });
}

}  // namespace

void TFuzzWorld::ClearDriveKeepingFiles(std::initializer_list<std::string_view> files) const {
  std::vector<std::string> keep;
  for (std::string_view file : files) keep.push_back(HostRelative(file));
  ::lseek(driveFd_, 0, SEEK_SET);
  EmptyFolderKeepingFiles(driveFd_, "", keep);
  EmptyLocalDrives();
  dos::SetCurrentDrive(Letter());
  dos::ChangeDirectory("\\");
}

std::uint8_t TFuzzInput::U8() { return position_ < size_ ? data_[position_++] : 0; }

std::uint16_t TFuzzInput::U16() {
  const std::uint16_t low = U8();
  return static_cast<std::uint16_t>(low | (U8() << 8));
}

std::string TFuzzInput::Until(char separator) {
  std::string out;
  while (position_ < size_) {
    const char c = static_cast<char>(data_[position_++]);
    if (c == separator) break;
    out.push_back(c);
  }
  return out;
}

std::string TFuzzInput::Take(std::size_t n) {
  const std::size_t count = position_ < size_ ? std::min(n, size_ - position_) : 0;
  std::string out(reinterpret_cast<const char*>(data_) + position_, count);
  position_ += count;
  return out;
}

std::string TFuzzInput::Rest() { return Take(size_); }

void Fail(const char* file, int line, const char* condition, std::string_view detail) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n  %.*s\n", file, line, condition, static_cast<int>(detail.size()),
               detail.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzzsupport
