// File information with its three date and time pairs, and the search along a path.
//
// Last write and last access are the host file's modification and access times; the creation
// pair, which the host cannot set, is kept beside the file in the extended attribute
// "user.kv.os2.created" (0 until a program sets it, as on a file system that kept none).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/codec/codec.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/os2/cp/internal.h"

namespace {

// Answers and sets file date, time, size and attribute information, and finds a file along a
// directory list. The four information calls first pass CheckLevel, then turn an open file or a
// path into a host path, and end in QueryHost or SetHostPairs. A set stores the last-write pair
// through the DOS layer first and the other two pairs on the host afterwards. DosSearchPath stands
// apart: it builds candidate paths and lets dos::ResolvePath judge them.
constexpr const char* CREATED_ATTRIBUTE = "user.kv.os2.created";

// DOS dates start in 1980 while tm_year counts from 1900, so anything below 80 has no date word
// and becomes the pair 0, 0. A year of 2024 arrives as 124 and is packed as 2024, with the month
// moved from 0-11 to 1-12.
void PackLocal(std::time_t when, USHORT& date, USHORT& time) {
  const std::tm local = dos::LocalTime(when);
  if (local.tm_year < 80) {
    date = 0;
    time = 0;
    return;
  }
  codec::DosDateTime dt{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  date = codec::PackDosDate(dt);
  time = codec::PackDosTime(dt);
}

// Reverses PackLocal's year and month shifts. DOS time words count in steps of two seconds, so an
// odd second does not survive a round trip.
std::time_t UnpackLocal(USHORT date, USHORT time) {
  const codec::DosDateTime dt = codec::UnpackDosDateTime(date, time);
  std::tm local{};
  local.tm_year = dt.year - 1900;
  local.tm_mon = dt.month - 1;
  local.tm_mday = dt.day;
  local.tm_hour = dt.hour;
  local.tm_min = dt.minute;
  local.tm_sec = dt.second;
  std::int64_t seconds = -1;
  dos::SecondsFromLocalTime(local, seconds);
  return static_cast<std::time_t>(seconds);
}

// Codes without a case of their own become ERROR_ACCESS_DENIED, so a raw host number does not
// reach the program.
USHORT FromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS: return ERROR_ACCESS_DENIED;
    default: return ERROR_ACCESS_DENIED;
  }
}

USHORT QueryHost(const std::filesystem::path& host, FILESTATUS& info) {
  struct stat st {};
  // lstat describes a symbolic link itself, not its target, and the attribute call below follows
  // the same rule. On failure info is left untouched.
  if (::lstat(host.c_str(), &st) != 0) return FromErrno(errno);
  info = FILESTATUS{};
  std::uint8_t created[4] = {};
  // Only a value of exactly four bytes counts. A missing attribute gives -1, and the creation pair
  // stays 0.
  if (::lgetxattr(host.c_str(), CREATED_ATTRIBUTE, created, sizeof created) == sizeof created) {
    info.fdateCreation = static_cast<USHORT>(created[0] | (created[1] << 8));
    info.ftimeCreation = static_cast<USHORT>(created[2] | (created[3] << 8));
  }
  PackLocal(st.st_atime, info.fdateLastAccess, info.ftimeLastAccess);
  PackLocal(st.st_mtime, info.fdateLastWrite, info.ftimeLastWrite);
  info.cbFile = static_cast<ULONG>(st.st_size);
  // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks are 4096
  // bytes allocated, even for a file of one byte.
  info.cbFileAlloc = static_cast<ULONG>(st.st_blocks * 512);
  if (S_ISDIR(st.st_mode)) info.attrFile |= dos::ATTR_DIRECTORY;
  // Read-only means that nobody may write: mode 0444 gets the attribute, 0464 does not because the
  // group still can.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) info.attrFile |= dos::ATTR_READONLY;
  return NO_ERROR;
}

// The access and creation pairs; the last-write pair is the caller's, through the DOS layer.
USHORT SetHostPairs(const std::filesystem::path& host, const FILESTATUS& info) {
  // A pair is skipped only when both words are 0, since midnight is a valid time word of 0 beside
  // a real date.
  if (info.fdateLastAccess != 0 || info.ftimeLastAccess != 0) {
    // UTIME_OMIT keeps the modification time that the caller has just set; a plain value here
    // would overwrite it.
    const struct timespec times[2] = {{UnpackLocal(info.fdateLastAccess, info.ftimeLastAccess), 0}, {0, UTIME_OMIT}};
    if (::utimensat(AT_FDCWD, host.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) return FromErrno(errno);
  }
  if (info.fdateCreation != 0 || info.ftimeCreation != 0) {
    // Date first, then time, low byte first: the layout QueryHost reads back. A date word of
    // 0x5821 is stored as 21 58.
    const std::uint8_t created[4] = {static_cast<std::uint8_t>(info.fdateCreation),
                                     static_cast<std::uint8_t>(info.fdateCreation >> 8),
                                     static_cast<std::uint8_t>(info.ftimeCreation),
                                     static_cast<std::uint8_t>(info.ftimeCreation >> 8)};
    if (::lsetxattr(host.c_str(), CREATED_ATTRIBUTE, created, sizeof created, 0) != 0) return FromErrno(errno);
  }
  return NO_ERROR;
}

USHORT CheckLevel(USHORT level, USHORT size, const void* info) {
  // The level is checked before the buffer, so an unknown level with a short buffer reports
  // ERROR_INVALID_LEVEL.
  if (level != 1) return ERROR_INVALID_LEVEL;
  if (info == nullptr || size < sizeof(FILESTATUS)) return ERROR_BUFFER_OVERFLOW;
  return NO_ERROR;
}

}  // namespace

USHORT DosQFileInfo(dos::TDosFile& file, USHORT level, FILESTATUS* info, USHORT size) {
  if (USHORT rc = CheckLevel(level, size, info); rc != NO_ERROR) return rc;
  if (!file.IsOpen()) return ERROR_INVALID_HANDLE;
  return QueryHost(file.HostPath(), *info);
}

USHORT DosSetFileInfo(dos::TDosFile& file, USHORT level, const FILESTATUS* info, USHORT size) {
  if (USHORT rc = CheckLevel(level, size, info); rc != NO_ERROR) return rc;
  if (!file.IsOpen()) return ERROR_INVALID_HANDLE;
  // Through the handle, so its close does not stamp the time of the last write again.
  if (info->fdateLastWrite != 0 || info->ftimeLastWrite != 0)
    if (dos::DosResult rc = file.SetDateTime(info->fdateLastWrite, info->ftimeLastWrite); rc != dos::DOS_OK) return rc;
  return SetHostPairs(file.HostPath(), *info);
}

USHORT DosQPathInfo(PCSZ path, USHORT level, FILESTATUS* info, USHORT size) {
  if (USHORT rc = CheckLevel(level, size, info); rc != NO_ERROR) return rc;
  dos::ResolvedPath resolved;
  if (path == nullptr) return ERROR_FILE_NOT_FOUND;
  // The DOS layer's error number is handed on unchanged as the OS/2 result.
  if (dos::DosResult rc = dos::ResolvePath(path, resolved); rc != dos::DOS_OK) return rc;
  return QueryHost(resolved.hostPath, *info);
}

USHORT DosSetPathInfo(PCSZ path, USHORT level, const FILESTATUS* info, USHORT size) {
  if (USHORT rc = CheckLevel(level, size, info); rc != NO_ERROR) return rc;
  dos::ResolvedPath resolved;
  if (path == nullptr) return ERROR_FILE_NOT_FOUND;
  if (dos::DosResult rc = dos::ResolvePath(path, resolved); rc != dos::DOS_OK) return rc;
  if (info->fdateLastWrite != 0 || info->ftimeLastWrite != 0)
    if (dos::DosResult rc = dos::SetFileDateTime(path, info->fdateLastWrite, info->ftimeLastWrite); rc != dos::DOS_OK)
      return rc;
  return SetHostPairs(resolved.hostPath, *info);
}

USHORT DosSearchPath(USHORT control, PCSZ path, PCSZ fileName, PBYTE result, USHORT resultSize) {
  if (path == nullptr || fileName == nullptr || result == nullptr || resultSize == 0) return ERROR_INVALID_PARAMETER;
  std::string directories = path;
  if ((control & DSP_PATHREF) != 0) {
    const char* value = std::getenv(path);
    if (value == nullptr) return ERROR_ENVVAR_NOT_FOUND;
    directories = value;
  }
  // With this flag "C:\BIN;D:" becomes ".;C:\BIN;D:", and X.EXE is tried as ".\X.EXE",
  // "C:\BIN\X.EXE" and "D:X.EXE", in that order.
  if ((control & DSP_IMPLIEDCUR) != 0) directories = ".;" + directories;
  std::size_t start = 0;
  // After the last entry start is size + 1, which ends the loop. A trailing ";" gives one more
  // pass with an empty entry, which is skipped.
  while (start <= directories.size()) {
    std::size_t end = directories.find(';', start);
    if (end == std::string::npos) end = directories.size();
    std::string candidate = directories.substr(start, end - start);
    start = end + 1;
    if (candidate.empty()) continue;
    // No backslash follows a bare "D:", which keeps it the current directory of that drive and not
    // its root.
    if (candidate.back() != '\\' && candidate.back() != ':') candidate.push_back('\\');
    candidate += fileName;
    dos::ResolvedPath resolved;
    if (dos::ResolvePath(candidate, resolved) != dos::DOS_OK || resolved.isDirectory) continue;
    // The first match decides: if it does not fit, the search ends instead of trying later
    // directories. The 12 characters of "C:\BIN\X.EXE" need 13 bytes with the NUL.
    if (resolved.dosPath.size() + 1 > resultSize) return ERROR_BUFFER_OVERFLOW;
    std::memcpy(result, resolved.dosPath.c_str(), resolved.dosPath.size() + 1);
    return NO_ERROR;
  }
  return ERROR_FILE_NOT_FOUND;
}
