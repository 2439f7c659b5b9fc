// Operations on names: delete, rename, make and remove directories, attributes, date and time,
// free space.
//
// Each works on the entry the resolution found, through the openat walk from the drive's root and
// the leaf name (unlinkat, renameat2, mkdirat...), so no link swapped in on the way is followed.
// A link inside the drive is followed, and the operation acts on its target.
//
// Attributes: read-only is the owner write bit (cleared: read-only); the programs run as root,
// which ignores permission bits, so the layer itself refuses writing, deleting or replacing a
// read-only file. Directory comes from the file type. Hidden, system and archive are kept in an
// extended attribute of the host file (user.kv.dosattr), set by SetFileAttributes and by a
// create that asks for them; read-only on a directory is ignored, and the directory and volume
// bits are refused as DOS did.
//
// Deleting or renaming a file that some open handle holds is a sharing violation, as with DOS's
// file sharing loaded; rename never replaces an existing name (renameat2 with RENAME_NOREPLACE, or
// link and unlink where the file system lacks it).
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/internal.h"

namespace dos {
namespace {

using detail::TFd;
using detail::TResolvedEntry;

struct TLeaf {
  TFd parent;
  std::string name;
};

// Resolves a name that must not be a device's.
DosResult ResolveEntry(std::string_view path, ResolveFor mode, TResolvedEntry& entry) {
  if (DosResult rc = detail::Resolve(path, mode, entry); rc != DOS_OK) return rc;
  return entry.device == detail::TDevice::NONE ? DosResult{DOS_OK} : DosResult{DOSERR_ACCESS_DENIED};
}

DosResult ResolveLeaf(std::string_view path, ResolveFor mode, TResolvedEntry& entry, TLeaf& leaf) {
  if (DosResult rc = ResolveEntry(path, mode, entry); rc != DOS_OK) return rc;
  return detail::OpenParent(entry, leaf.parent, leaf.name);
}

// Runs `action` on a regular file while no handle has it open; a file we may not even read
// cannot carry share locks of ours, and is acted on directly.
template <typename F>
DosResult WhileFileNotOpen(const TLeaf& leaf, F&& action) {
  TFd fd(::openat(leaf.parent.Get(), leaf.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) return errno == EACCES ? action() : detail::FromErrno(errno);
  return detail::WhileNotOpen(fd.Get(), action);
}

DosResult RenameNoReplace(const TLeaf& from, const TLeaf& to, bool directory) {
  detail::CrashPoint();
  if (::renameat2(from.parent.Get(), from.name.c_str(), to.parent.Get(), to.name.c_str(), RENAME_NOREPLACE) == 0)
    return DOS_OK;
  if (errno == EEXIST) return DOSERR_ACCESS_DENIED;
  if ((errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) || directory) return detail::FromErrno(errno);
  // No RENAME_NOREPLACE here: a hard link cannot replace either.
  if (::linkat(from.parent.Get(), from.name.c_str(), to.parent.Get(), to.name.c_str(), 0) != 0)
    return errno == EEXIST ? DosResult{DOSERR_ACCESS_DENIED} : detail::FromErrno(errno);
  if (::unlinkat(from.parent.Get(), from.name.c_str(), 0) != 0) {
    int error = errno;
    ::unlinkat(to.parent.Get(), to.name.c_str(), 0);
    return detail::FromErrno(error);
  }
  return DOS_OK;
}

// Renaming needs the modify right where the entry is, and the create right in another directory
// it moves to.
DosResult CheckMoveRights(const TResolvedEntry& source, const TResolvedEntry& target) {
  if (source.real.empty() || target.real.empty()) return DOSERR_ACCESS_DENIED;  // a drive's root
  if (DosResult rc = detail::CheckRights(source, detail::RightsOn::Parent, NET_RIGHT_MODIFY); rc != DOS_OK) return rc;
  const bool sameDirectory = source.real.size() == target.real.size() &&
                             std::equal(source.real.begin(), source.real.end() - 1, target.real.begin());
  return sameDirectory ? DosResult{DOS_OK} : detail::CheckRights(target, detail::RightsOn::Parent, NET_RIGHT_CREATE);
}

bool SameDevice(const TResolvedEntry& a, const TResolvedEntry& b) {
  if (a.pub.drive != 0 && b.pub.drive != 0) return a.pub.drive == b.pub.drive;
  return a.rootReal == b.rootReal;
}

}  // namespace

DosResult DeleteFile(std::string_view path) {
  TResolvedEntry entry;
  TLeaf leaf;
  if (DosResult rc = ResolveLeaf(path, ResolveFor::Existing, entry, leaf); rc != DOS_OK) return rc;
  if (!S_ISREG(entry.st.st_mode) || detail::IsReadOnly(entry.st)) return DOSERR_ACCESS_DENIED;
  if (DosResult rc = detail::CheckRights(entry, detail::RightsOn::Parent, NET_RIGHT_ERASE); rc != DOS_OK) return rc;
  return WhileFileNotOpen(leaf, [&]() -> DosResult {
    return ::unlinkat(leaf.parent.Get(), leaf.name.c_str(), 0) == 0 ? DosResult{DOS_OK} : detail::FromErrno(errno);
  });
}

DosResult RenameFile(std::string_view from, std::string_view to) {
  TResolvedEntry source, target;
  if (DosResult rc = ResolveEntry(from, ResolveFor::Existing, source); rc != DOS_OK) return rc;
  if (DosResult rc = ResolveEntry(to, ResolveFor::Create, target); rc != DOS_OK) return rc;
  if (!SameDevice(source, target)) return DOSERR_NOT_SAME_DEVICE;
  if (target.pub.exists) return DOSERR_ACCESS_DENIED;  // never replaces, not even itself
  if (DosResult rc = CheckMoveRights(source, target); rc != DOS_OK) return rc;

  TLeaf sourceLeaf, targetLeaf;
  if (DosResult rc = detail::OpenParent(source, sourceLeaf.parent, sourceLeaf.name); rc != DOS_OK) return rc;
  if (DosResult rc = detail::OpenParent(target, targetLeaf.parent, targetLeaf.name); rc != DOS_OK) return rc;
  if (S_ISDIR(source.st.st_mode)) return RenameNoReplace(sourceLeaf, targetLeaf, true);
  if (!S_ISREG(source.st.st_mode)) return DOSERR_ACCESS_DENIED;
  return WhileFileNotOpen(sourceLeaf, [&] { return RenameNoReplace(sourceLeaf, targetLeaf, false); });
}

DosResult ReplaceFile(std::string_view from, std::string_view to) {
  TResolvedEntry source, target;
  if (DosResult rc = ResolveEntry(from, ResolveFor::Existing, source); rc != DOS_OK) return rc;
  if (DosResult rc = ResolveEntry(to, ResolveFor::Create, target); rc != DOS_OK) return rc;
  if (!SameDevice(source, target)) return DOSERR_NOT_SAME_DEVICE;
  if (!target.pub.exists) return RenameFile(from, to);
  if (!S_ISREG(source.st.st_mode) || !S_ISREG(target.st.st_mode) || detail::IsReadOnly(target.st))
    return DOSERR_ACCESS_DENIED;
  if (source.st.st_dev == target.st.st_dev && source.st.st_ino == target.st.st_ino) return DOSERR_ACCESS_DENIED;
  if (DosResult rc = detail::CheckRights(target, detail::RightsOn::Parent, NET_RIGHT_ERASE); rc != DOS_OK) return rc;
  if (DosResult rc = CheckMoveRights(source, target); rc != DOS_OK) return rc;
  TLeaf sourceLeaf, targetLeaf;
  if (DosResult rc = detail::OpenParent(source, sourceLeaf.parent, sourceLeaf.name); rc != DOS_OK) return rc;
  if (DosResult rc = detail::OpenParent(target, targetLeaf.parent, targetLeaf.name); rc != DOS_OK) return rc;
  return WhileFileNotOpen(targetLeaf, [&] {
    return WhileFileNotOpen(sourceLeaf, [&]() -> DosResult {
      // The new contents reach the disk before the name does, so a crash leaves one whole file.
      TFd data(::openat(sourceLeaf.parent.Get(), sourceLeaf.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
      // It keeps the host permissions of the file it replaces.
      if (data.Get() >= 0) {
        ::fchmod(data.Get(), target.st.st_mode & 07777);
        ::fsync(data.Get());
      }
      detail::CrashPoint();
      return ::renameat(sourceLeaf.parent.Get(), sourceLeaf.name.c_str(), targetLeaf.parent.Get(),
                        targetLeaf.name.c_str()) == 0
                 ? DosResult{DOS_OK}
                 : detail::FromErrno(errno);
    });
  });
}

DosResult MakeDirectory(std::string_view path) {
  TResolvedEntry entry;
  TLeaf leaf;
  if (DosResult rc = ResolveLeaf(path, ResolveFor::Create, entry, leaf); rc != DOS_OK) return rc;
  if (entry.pub.exists) return DOSERR_ACCESS_DENIED;
  if (DosResult rc = detail::CheckRights(entry, detail::RightsOn::Parent, NET_RIGHT_CREATE); rc != DOS_OK) return rc;
  if (::mkdirat(leaf.parent.Get(), leaf.name.c_str(), 0777) != 0)
    return errno == EEXIST ? DosResult{DOSERR_ACCESS_DENIED} : detail::FromErrno(errno);
  return DOS_OK;
}

DosResult RemoveDirectory(std::string_view path) {
  TResolvedEntry entry;
  DosResult rc = ResolveEntry(path, ResolveFor::Existing, entry);
  if (rc == DOSERR_FILE_NOT_FOUND) return DOSERR_PATH_NOT_FOUND;
  if (rc != DOS_OK) return rc;
  if (!entry.pub.isDirectory) return DOSERR_PATH_NOT_FOUND;
  if (entry.real.empty()) return DOSERR_ACCESS_DENIED;  // a drive's root
  if (rc = detail::CheckRights(entry, detail::RightsOn::Entry, NET_RIGHT_ERASE); rc != DOS_OK) return rc;
  for (const auto& [letter, dir] : detail::CurrentDirectories()) {
    detail::TResolvedEntry current;
    if (detail::Resolve(std::string(1, letter) + ":" + dir, ResolveFor::Existing, current) == DOS_OK &&
        current.st.st_dev == entry.st.st_dev && current.st.st_ino == entry.st.st_ino)
      return DOSERR_CURRENT_DIRECTORY;
  }
  TLeaf leaf;
  if (rc = detail::OpenParent(entry, leaf.parent, leaf.name); rc != DOS_OK) return rc;
  if (::unlinkat(leaf.parent.Get(), leaf.name.c_str(), AT_REMOVEDIR) != 0)
    return errno == ENOTEMPTY || errno == EEXIST ? DosResult{DOSERR_ACCESS_DENIED}
                                                 : detail::FromErrno(errno, DOSERR_PATH_NOT_FOUND);
  return DOS_OK;
}

DosResult GetFileAttributes(std::string_view path, std::uint16_t& attributes) {
  TResolvedEntry entry;
  if (DosResult rc = detail::Resolve(path, ResolveFor::Existing, entry); rc != DOS_OK) return rc;
  attributes = ATTR_NORMAL;
  if (entry.pub.isDirectory) attributes |= ATTR_DIRECTORY;
  if (detail::IsReadOnly(entry.st)) attributes |= ATTR_READONLY;
  if (entry.pub.exists) attributes |= detail::KeptAttributes(entry.hostText);
  return DOS_OK;
}

DosResult SetFileAttributes(std::string_view path, std::uint16_t attributes) {
  if ((attributes & (ATTR_DIRECTORY | ATTR_VOLUME)) != 0) return DOSERR_ACCESS_DENIED;
  TResolvedEntry entry;
  TLeaf leaf;
  if (DosResult rc = ResolveEntry(path, ResolveFor::Existing, entry); rc != DOS_OK) return rc;
  if (entry.real.empty()) return DOSERR_ACCESS_DENIED;  // a drive's root
  if (DosResult rc = detail::OpenParent(entry, leaf.parent, leaf.name); rc != DOS_OK) return rc;
  // fchmod and the kept attributes through a descriptor opened without following links: they
  // land on this file.
  TFd fd(::openat(leaf.parent.Get(), leaf.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) return detail::FromErrno(errno);
  if (DosResult rc = detail::KeepAttributes(fd.Get(), attributes); rc != DOS_OK) return rc;
  if (!S_ISREG(st.st_mode)) return DOS_OK;
  mode_t mode = (attributes & ATTR_READONLY) != 0 ? st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : st.st_mode | S_IWUSR;
  if (::fchmod(fd.Get(), mode & 07777) != 0) return detail::FromErrno(errno);
  return DOS_OK;
}

DosResult GetFileDateTime(std::string_view path, std::uint16_t& date, std::uint16_t& time) {
  TResolvedEntry entry;
  if (DosResult rc = detail::Resolve(path, ResolveFor::Existing, entry); rc != DOS_OK) return rc;
  detail::PackDosDateTime(entry.st.st_mtime, date, time);
  return DOS_OK;
}

DosResult SetFileDateTime(std::string_view path, std::uint16_t date, std::uint16_t time) {
  std::time_t when = 0;
  if (!detail::UnpackDosDateTime(date, time, when)) return DOSERR_INVALID_FUNCTION;
  TResolvedEntry entry;
  TLeaf leaf;
  if (DosResult rc = ResolveLeaf(path, ResolveFor::Existing, entry, leaf); rc != DOS_OK) return rc;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  if (::utimensat(leaf.parent.Get(), leaf.name.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    return detail::FromErrno(errno);
  return DOS_OK;
}

DosResult GetDiskFree(char letter, std::uint64_t& freeBytes, std::uint64_t& totalBytes) {
  std::filesystem::path root;
  if (!detail::DriveRoot(letter == 0 ? GetCurrentDrive() : letter, root)) return DOSERR_INVALID_DRIVE;
  struct statvfs vfs {};
  if (::statvfs(root.c_str(), &vfs) != 0) return DOSERR_INVALID_DRIVE;
  freeBytes = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  totalBytes = static_cast<std::uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  return DOS_OK;
}

}  // namespace dos
