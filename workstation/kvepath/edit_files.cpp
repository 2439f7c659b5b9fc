// Names, twins and the two kinds of file behind one interface.
//
// DOS paths go through the DOS layer for resolving, opening, attributes and deleting; only the
// final replacement is done on the resolved host paths, because the layer's rename never
// replaces an existing file and a delete followed by a rename would leave a moment without one.
#include "workstation/kvepath/edit_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "workstation/kvepath/ascii_case.h"

namespace kvepath {
namespace {

constexpr std::array<std::string_view, 10> TWIN_EXTENSIONS = {"TMP", "TM1", "TM2", "TM3", "TM4",
                                                              "TM5", "TM6", "TM7", "TM8", "TM9"};

dos::DosResult FromErrno(int error) {
  switch (error) {
    case ENOENT:
      return dos::DOSERR_FILE_NOT_FOUND;
    case ENOTDIR:
      return dos::DOSERR_PATH_NOT_FOUND;
    case EMFILE:
    case ENFILE:
      return dos::DOSERR_TOO_MANY_OPEN_FILES;
    case ENOSPC:
    case EDQUOT:
      return dos::DOSERR_DISK_FULL;
    case ENAMETOOLONG:
      return dos::DOSERR_FILENAME_TOO_LONG;
    case EXDEV:
      return dos::DOSERR_NOT_SAME_DEVICE;
    case EIO:
      return dos::DOSERR_WRITE_FAULT;
    default:
      return dos::DOSERR_ACCESS_DENIED;
  }
}

// The result of a host call that reports failure through errno.
dos::DosResult HostResult(bool succeeded) { return succeeded ? dos::DosResult{dos::DOS_OK} : FromErrno(errno); }

bool IsDosName(std::string_view name) {
  const bool driveLetter =
      name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  return driveLetter || name.starts_with('\\');
}

// The extension is what follows the last "." of the last name component.
std::string WithExtension(std::string_view name, std::string_view extension) {
  const std::size_t componentStart = name.find_last_of("\\/:");
  const std::size_t dot = name.rfind('.');
  const bool hasExtension =
      dot != std::string_view::npos && (componentStart == std::string_view::npos || dot > componentStart);
  std::string result(hasExtension ? name.substr(0, dot) : name);
  result.push_back('.');
  result.append(extension);
  return result;
}

// Two names stand for the same file when their real host paths agree; the comparison ignores
// case because DOS names do, so a twin is never a differently spelled input.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return EqualsIgnoreCase(std::filesystem::weakly_canonical(a, error).string(),
                          std::filesystem::weakly_canonical(b, error).string());
}

}  // namespace

dos::DosResult LocateFile(std::string_view name, TFileLocation& location) {
  if (name.empty()) return dos::DOSERR_FILE_NOT_FOUND;
  if (IsDosName(name)) {
    dos::ResolvedPath resolved;
    const dos::DosResult result = dos::ResolvePath(name, resolved, dos::ResolveFor::Create);
    if (result != dos::DOS_OK) return result;
    if (resolved.isDirectory) return dos::DOSERR_ACCESS_DENIED;
    location = {true, resolved.dosPath, resolved.hostPath};
    return dos::DOS_OK;
  }
  // Through links to the real file, so the twin lies beside what is replaced.
  std::error_code error;
  std::filesystem::path hostPath = std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
  if (error) return FromErrno(error.value());
  if (std::filesystem::is_directory(hostPath, error)) return dos::DOSERR_ACCESS_DENIED;
  location = {false, hostPath.string(), hostPath};
  return dos::DOS_OK;
}

dos::DosResult LocateTwin(const TFileLocation& input, const TFileLocation& output, TFileLocation& twin) {
  for (std::string_view extension : TWIN_EXTENSIONS) {
    const dos::DosResult result = LocateFile(WithExtension(output.name, extension), twin);
    if (result != dos::DOS_OK) return result;
    if (!SameFile(twin.hostPath, input.hostPath) && !SameFile(twin.hostPath, output.hostPath)) return dos::DOS_OK;
  }
  return dos::DOSERR_FILE_EXISTS;
}

dos::DosResult CheckReplaceable(const TFileLocation& output) {
  if (output.onWorkstation) {
    std::uint16_t attributes = 0;
    const dos::DosResult result = dos::GetFileAttributes(output.name, attributes);
    if (result == dos::DOSERR_FILE_NOT_FOUND) return dos::DOS_OK;
    if (result != dos::DOS_OK) return result;
    return (attributes & dos::ATTR_READONLY) ? dos::DOSERR_ACCESS_DENIED : dos::DOS_OK;
  }
  struct stat status {};
  if (::stat(output.hostPath.c_str(), &status) != 0) return HostResult(errno == ENOENT);
  return (status.st_mode & S_IWUSR) ? dos::DOS_OK : dos::DOSERR_ACCESS_DENIED;
}

TEditFile::~TEditFile() { Close(); }

dos::DosResult TEditFile::OpenForReading(const TFileLocation& location) {
  if (location.onWorkstation) return dos::OpenFile(location.name, dos::OPEN_READ | dos::SHARE_DENY_WRITE, dosFile_);
  fd_ = ::open(location.hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  return HostResult(fd_ >= 0);
}

dos::DosResult TEditFile::CreateForWriting(const TFileLocation& location) {
  if (location.onWorkstation) {
    return dos::CreateFile(location.name, dos::ATTR_NORMAL, dos::OPEN_WRITE | dos::SHARE_DENY_ALL, false, dosFile_);
  }
  fd_ = ::open(location.hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  return HostResult(fd_ >= 0);
}

dos::DosResult TEditFile::Read(char* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (dosFile_.IsOpen()) return dosFile_.Read(buffer, count, got);
  ssize_t n;
  do {
    n = ::read(fd_, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return dos::DOSERR_READ_FAULT;
  got = static_cast<std::size_t>(n);
  return dos::DOS_OK;
}

dos::DosResult TEditFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (dosFile_.IsOpen()) {
      const dos::DosResult result = dosFile_.Write(bytes.data(), bytes.size(), written);
      if (result != dos::DOS_OK) return result;
    } else {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return FromErrno(errno);
      written = static_cast<std::size_t>(n);
    }
    if (written == 0) return dos::DOSERR_DISK_FULL;
    bytes.remove_prefix(written);
  }
  return dos::DOS_OK;
}

dos::DosResult TEditFile::Close() {
  if (dosFile_.IsOpen()) return dosFile_.Close();
  if (fd_ < 0) return dos::DOS_OK;
  const int result = ::close(fd_);
  fd_ = -1;
  return HostResult(result == 0);
}

dos::DosResult ReplaceWithTwin(const TFileLocation& twin, const TFileLocation& output) {
  const int fd = ::open(twin.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return FromErrno(errno);
  struct stat status {};
  bool ok = true;
  if (::stat(output.hostPath.c_str(), &status) == 0) ok = ::fchmod(fd, status.st_mode & 07777) == 0;
  ok = ok && ::fsync(fd) == 0;
  const int error = errno;
  ::close(fd);
  if (!ok) return FromErrno(error);
  if (const dos::DosResult renamed = HostResult(::rename(twin.hostPath.c_str(), output.hostPath.c_str()) == 0);
      renamed != dos::DOS_OK) {
    return renamed;
  }
  // The rename itself reaches the disk with its directory.
  const int directory = ::open(output.hostPath.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    ::fsync(directory);
    ::close(directory);
  }
  return dos::DOS_OK;
}

dos::DosResult RemoveFile(const TFileLocation& location) {
  if (location.onWorkstation) return dos::DeleteFile(location.name);
  return HostResult(::unlink(location.hostPath.c_str()) == 0);
}

}  // namespace kvepath
