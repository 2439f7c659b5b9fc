// DOS file handles: open and create with share modes, read and write (binary or text), seek,
// size, truncation, date and time, close.
//
// A handle is one open file description of the host file, reached by the openat walk from the
// drive's root (no link followed), opened non-blocking so a FIFO or device cannot hang the open,
// and refused unless it is a regular file. Write-only opens use a read-write description (share
// locks need read access) and the handle refuses reads itself. A handle that wrote gets its
// modification time from the layers' clock when it is closed, as DOS stamped a file at close.
//
// Text mode: Write sends CR LF for each LF; Read drops each CR that comes before an LF. A CR at
// the end of what one host read got is held back (pendingCr_) and the next byte peeked at; should
// a read fail while one is held, the host position is one past the caller's, which Seek and Write
// account for.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/dos/clock.h"
#include "platform/dos/internal.h"

namespace dos {
namespace {

constexpr std::uint16_t ACCESS_MASK = 0x07;
constexpr std::uint16_t SHARE_MASK = 0x70;

bool CanRead(std::uint16_t mode) { return (mode & ACCESS_MASK) != OPEN_WRITE; }
bool CanWrite(std::uint16_t mode) { return (mode & ACCESS_MASK) != OPEN_READ; }

DosResult CheckMode(std::uint16_t mode) {
  if ((mode & ACCESS_MASK) > OPEN_READ_WRITE || (mode & SHARE_MASK) > SHARE_DENY_NONE) return DOSERR_INVALID_ACCESS;
  return DOS_OK;
}

detail::TShareRequest ShareRequestOf(std::uint16_t mode) {
  std::uint16_t share = mode & SHARE_MASK;
  detail::TShareRequest request;
  request.read = CanRead(mode);
  request.write = CanWrite(mode);
  request.denyRead = share == SHARE_DENY_ALL || share == SHARE_DENY_READ;
  request.denyWrite = share == SHARE_DENY_ALL || share == SHARE_DENY_WRITE;
  return request;
}

DosResult ReadRaw(int fd, char* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  while (got < count) {
    ssize_t n = ::read(fd, buffer + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return detail::FromErrno(errno, DOSERR_READ_FAULT);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return DOS_OK;
}

DosResult WriteRaw(int fd, const char* buffer, std::size_t count, std::size_t& done) {
  done = 0;
  while (done < count) {
    detail::CrashPoint();
    ssize_t n = ::write(fd, buffer + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return detail::FromErrno(errno, DOSERR_WRITE_FAULT);
    if (n == 0) return DOSERR_DISK_FULL;
    done += static_cast<std::size_t>(n);
  }
  return DOS_OK;
}

// Opens the resolved entry's leaf as a regular file and takes its share locks; `st` is what the
// descriptor opened.
DosResult OpenResolved(const detail::TResolvedEntry& entry, int flags, std::uint16_t mode, detail::TFd& fd,
                       struct stat& st) {
  detail::TFd opened;
  int parent = -1;
  std::string leaf;
  if (DosResult rc = detail::TakeParent(entry, opened, parent, leaf); rc != DOS_OK) return rc;
  // An exclusive create opens only a regular file it made itself: nothing there can block.
  const bool made = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
  fd = detail::TFd(
      ::openat(parent, leaf.c_str(), flags | O_NOFOLLOW | (made ? 0 : O_NONBLOCK) | O_NOCTTY | O_CLOEXEC, 0666));
  if (fd.Get() < 0) return detail::FromErrno(errno);
  if (made) {
    st = {};  // the new empty file it made: what a look would find, less the bits of its mode
    st.st_mode = S_IFREG;
  } else if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return DOSERR_ACCESS_DENIED;
  }
  // O_NONBLOCK only kept the open itself from waiting on a device or pipe; reads and writes of a
  // regular file block alike whether it is set or not, so it stays.
  return detail::AcquireShare(fd.Get(), ShareRequestOf(mode));
}

}  // namespace

TDosFile::~TDosFile() {
  if (IsOpen()) Close();
}

TDosFile::TDosFile(TDosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      mode_(other.mode_),
      pendingCr_(std::exchange(other.pendingCr_, false)),
      dirty_(std::exchange(other.dirty_, false)),
      device_(std::exchange(other.device_, false)),
      kernelCopied_(std::exchange(other.kernelCopied_, false)),
      sizeWhenOpened_(std::exchange(other.sizeWhenOpened_, 0)),
      modifiedWhenOpened_(std::exchange(other.modifiedWhenOpened_, 0)),
      hostPath_(std::move(other.hostPath_)) {}

TDosFile& TDosFile::operator=(TDosFile&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) Close();
    fd_ = std::exchange(other.fd_, -1);
    mode_ = other.mode_;
    pendingCr_ = std::exchange(other.pendingCr_, false);
    dirty_ = std::exchange(other.dirty_, false);
    device_ = std::exchange(other.device_, false);
    kernelCopied_ = std::exchange(other.kernelCopied_, false);
    sizeWhenOpened_ = std::exchange(other.sizeWhenOpened_, 0);
    modifiedWhenOpened_ = std::exchange(other.modifiedWhenOpened_, 0);
    hostPath_ = std::move(other.hostPath_);
  }
  return *this;
}

DosResult TDosFile::Read(void* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (!IsOpen()) return DOSERR_INVALID_HANDLE;
  if (!CanRead(mode_)) return DOSERR_ACCESS_DENIED;
  char* out = static_cast<char*>(buffer);
  if ((mode_ & OPEN_TEXT) == 0) return ReadRaw(fd_, out, count, got);

  while (got < count) {
    if (pendingCr_) {
      char next = 0;
      std::size_t peeked = 0;
      if (DosResult rc = ReadRaw(fd_, &next, 1, peeked); rc != DOS_OK) return rc;
      pendingCr_ = false;
      if (peeked == 0) {  // the file ends in a lone CR
        out[got++] = '\r';
        break;
      }
      ::lseek(fd_, -1, SEEK_CUR);
      if (next != '\n') {
        out[got++] = '\r';
        continue;
      }
    }
    std::size_t n = 0;
    if (DosResult rc = ReadRaw(fd_, out + got, count - got, n); rc != DOS_OK) return rc;
    if (n == 0) break;
    char* chunk = out + got;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (chunk[i] == '\r') {
        if (i + 1 == n) {
          pendingCr_ = true;
          continue;
        }
        if (chunk[i + 1] == '\n') continue;
      }
      chunk[kept++] = chunk[i];
    }
    got += kept;
  }
  return DOS_OK;
}

DosResult TDosFile::Write(const void* buffer, std::size_t count, std::size_t& written) {
  written = 0;
  if (!IsOpen()) return DOSERR_INVALID_HANDLE;
  if (!CanWrite(mode_)) return DOSERR_ACCESS_DENIED;
  if (count == 0) return DOS_OK;
  if (pendingCr_) {
    ::lseek(fd_, -1, SEEK_CUR);
    pendingCr_ = false;
  }
  dirty_ = true;
  const char* in = static_cast<const char*>(buffer);
  if ((mode_ & OPEN_TEXT) == 0) return WriteRaw(fd_, in, count, written);

  constexpr std::size_t CHUNK = 4096;
  char out[2 * CHUNK];
  while (written < count) {
    std::size_t take = count - written < CHUNK ? count - written : CHUNK;
    std::size_t length = 0;
    for (std::size_t i = 0; i < take; ++i) {
      if (in[written + i] == '\n') out[length++] = '\r';
      out[length++] = in[written + i];
    }
    std::size_t done = 0;
    DosResult rc = WriteRaw(fd_, out, length, done);
    if (rc != DOS_OK) {
      // Count the caller's bytes whose whole translation reached the file.
      for (std::size_t i = 0, used = 0; i < take; ++i) {
        used += in[written + i] == '\n' ? 2 : 1;
        if (used > done) break;
        ++written;
      }
      return rc;
    }
    written += take;
  }
  return DOS_OK;
}

DosResult TDosFile::CopyRangeTo(TDosFile& destination, std::size_t count, std::size_t& copied) {
  copied = 0;
  if (!IsOpen() || !destination.IsOpen()) return DOSERR_INVALID_HANDLE;
  if (!CanRead(mode_) || !CanWrite(destination.mode_)) return DOSERR_ACCESS_DENIED;
  if (count == 0) return DOS_OK;
  const bool text = ((mode_ | destination.mode_) & OPEN_TEXT) != 0;
  if (!text) {
    destination.dirty_ = true;
    while (copied < count) {
      ssize_t n = ::copy_file_range(fd_, nullptr, destination.fd_, nullptr, count - copied, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 && (copied > 0 || kernelCopied_)) return DOS_OK;  // the source's end
      if (n == 0) break;  // the end, or a file system that copies nothing: the buffer tells which
      if (n > 0) {
        copied += static_cast<std::size_t>(n);
        kernelCopied_ = true;
        continue;
      }
      // Refusals that say nothing about the data (no kernel copy between these two files) leave
      // the rest to the buffer. A real failure is the write's, or the read's for an I/O error,
      // which the kernel's copy cannot place on one side.
      if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF)
        return detail::FromErrno(errno, errno == EIO ? DOSERR_READ_FAULT : DOSERR_WRITE_FAULT);
      break;
    }
  }
  constexpr std::size_t BUFFER_SIZE = 64 * 1024;
  std::unique_ptr<char[]> buffer(new char[std::min(BUFFER_SIZE, count - copied)]);
  while (copied < count) {
    std::size_t got = 0, written = 0;
    if (DosResult rc = Read(buffer.get(), std::min(BUFFER_SIZE, count - copied), got); rc != DOS_OK) return rc;
    if (got == 0) break;
    DosResult rc = destination.Write(buffer.get(), got, written);
    copied += written;
    if (rc != DOS_OK) return rc;
  }
  return DOS_OK;
}

DosResult TDosFile::Seek(std::int64_t offset, int whence, std::uint64_t* newPosition) {
  if (!IsOpen()) return DOSERR_INVALID_HANDLE;
  int hostWhence = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : -1;
  if (hostWhence < 0) return DOSERR_INVALID_FUNCTION;
  if (pendingCr_ && hostWhence == SEEK_CUR) offset -= 1;
  pendingCr_ = false;
  off_t position = ::lseek(fd_, static_cast<off_t>(offset), hostWhence);
  if (position < 0) return DOSERR_INVALID_FUNCTION;
  if (newPosition != nullptr) *newPosition = static_cast<std::uint64_t>(position);
  return DOS_OK;
}

DosResult TDosFile::GetSize(std::uint64_t& size) {
  if (!IsOpen()) return DOSERR_INVALID_HANDLE;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return detail::FromErrno(errno, DOSERR_READ_FAULT);
  size = static_cast<std::uint64_t>(st.st_size);
  return DOS_OK;
}

DosResult TDosFile::Truncate(std::uint64_t size) {
  if (!IsOpen()) return DOSERR_INVALID_HANDLE;
  if (!CanWrite(mode_)) return DOSERR_ACCESS_DENIED;
  if (size > static_cast<std::uint64_t>(INT64_MAX)) return DOSERR_INVALID_FUNCTION;
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return detail::FromErrno(errno, DOSERR_WRITE_FAULT);
  dirty_ = true;
  return DOS_OK;
}

DosResult TDosFile::GetDateTime(std::uint16_t& date, std::uint16_t& time) {
  if (!IsOpen()) return DOSERR_INVALID_HANDLE;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return detail::FromErrno(errno, DOSERR_READ_FAULT);
  detail::PackDosDateTime(st.st_mtime, date, time);
  return DOS_OK;
}

void TDosFile::DateTimeWhenOpened(std::uint16_t& date, std::uint16_t& time) const {
  detail::PackDosDateTime(modifiedWhenOpened_, date, time);
}

DosResult TDosFile::SetDateTime(std::uint16_t date, std::uint16_t time) {
  if (!IsOpen()) return DOSERR_INVALID_HANDLE;
  if (device_) return DOS_OK;
  std::time_t when = 0;
  if (!detail::UnpackDosDateTime(date, time, when)) return DOSERR_INVALID_FUNCTION;
  const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
  if (::futimens(fd_, times) != 0) return detail::FromErrno(errno);
  dirty_ = false;  // the time asked for is the one the file keeps
  return DOS_OK;
}

DosResult TDosFile::Close() {
  if (!IsOpen()) return DOSERR_INVALID_HANDLE;
  DosResult rc = DOS_OK;
  if (dirty_ && !device_) {
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<std::time_t>(NowSeconds()), 0}};
    if (::futimens(fd_, times) != 0) rc = detail::FromErrno(errno, DOSERR_WRITE_FAULT);
  }
  if (::close(fd_) != 0 && rc == DOS_OK) rc = errno == EINTR ? DosResult{DOS_OK} : detail::FromErrno(errno, DOSERR_WRITE_FAULT);
  fd_ = -1;
  mode_ = 0;
  pendingCr_ = false;
  dirty_ = false;
  device_ = false;
  kernelCopied_ = false;
  sizeWhenOpened_ = 0;
  modifiedWhenOpened_ = 0;
  hostPath_.clear();
  return rc;
}

namespace {

// A handle on the NUL device; every other device is refused.
DosResult OpenDevice(const detail::TResolvedEntry& entry, std::uint16_t mode, int& fd) {
  if (entry.device != detail::TDevice::NUL) return DOSERR_ACCESS_DENIED;
  fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  (void)mode;
  return fd >= 0 ? DosResult{DOS_OK} : detail::FromErrno(errno);
}

}  // namespace

DosResult OpenFile(std::string_view path, std::uint16_t mode, TDosFile& file) {
  if (file.IsOpen()) file.Close();
  const detail::TWatchLook look;
  if (DosResult rc = CheckMode(mode); rc != DOS_OK) return rc;
  detail::TResolvedEntry entry;
  if (DosResult rc = detail::Resolve(path, ResolveFor::Existing, entry); rc != DOS_OK) return rc;
  if (entry.device != detail::TDevice::NONE) {
    if (DosResult rc = OpenDevice(entry, mode, file.fd_); rc != DOS_OK) return rc;
    file.mode_ = mode;
    file.device_ = true;
    return DOS_OK;
  }
  if (!S_ISREG(entry.st.st_mode)) return DOSERR_ACCESS_DENIED;
  if (CanWrite(mode) && detail::IsReadOnly(entry.st)) return DOSERR_ACCESS_DENIED;
  const std::uint32_t needed = (CanRead(mode) ? NET_RIGHT_READ : 0u) | (CanWrite(mode) ? NET_RIGHT_WRITE : 0u);
  if (DosResult rc = detail::CheckRights(entry, detail::RightsOn::Parent, needed); rc != DOS_OK) return rc;

  detail::TFd fd;
  struct stat st {};
  if (DosResult rc = OpenResolved(entry, CanWrite(mode) ? O_RDWR : O_RDONLY, mode, fd, st); rc != DOS_OK) return rc;
  file.fd_ = fd.Release();
  file.mode_ = mode;
  file.sizeWhenOpened_ = static_cast<std::uint64_t>(st.st_size);
  file.modifiedWhenOpened_ = st.st_mtime;
  file.hostPath_ = std::move(entry.hostText);
  return DOS_OK;
}

DosResult CreateFile(std::string_view path, std::uint16_t attributes, std::uint16_t mode, bool exclusive,
                     TDosFile& file) {
  if (file.IsOpen()) file.Close();
  if (DosResult rc = CheckMode(mode); rc != DOS_OK) return rc;
  if ((attributes & (ATTR_DIRECTORY | ATTR_VOLUME)) != 0) return DOSERR_ACCESS_DENIED;
  if ((mode & ACCESS_MASK) == OPEN_READ) mode = static_cast<std::uint16_t>(mode | OPEN_READ_WRITE);
  const detail::TWatchLook look;

  detail::TResolvedEntry entry;
  if (DosResult rc = detail::Resolve(path, ResolveFor::Create, entry, false); rc != DOS_OK) return rc;
  detail::TFd fd;
  struct stat st {};
  // A name of one spelling was not looked up: an exclusive create makes it or says it is there,
  // and only then is it looked at as any other.
  bool made = false;
  if (entry.unprobed && detail::CheckRights(entry, detail::RightsOn::Parent, NET_RIGHT_CREATE) == DOS_OK) {
    DosResult rc = OpenResolved(entry, O_RDWR | O_CREAT | O_EXCL, mode, fd, st);
    if (rc != DOS_OK && rc != DOSERR_FILE_EXISTS) return rc;
    made = rc == DOS_OK;
  }
  if (!made && entry.unprobed)
    if (DosResult rc = detail::Resolve(path, ResolveFor::Create, entry); rc != DOS_OK) return rc;
  if (!made) {
    if (entry.device != detail::TDevice::NONE) {
      if (DosResult rc = OpenDevice(entry, mode, file.fd_); rc != DOS_OK) return rc;
      file.mode_ = mode;
      file.device_ = true;
      return DOS_OK;
    }
    if (entry.pub.exists) {
      if (exclusive) return DOSERR_FILE_EXISTS;
      if (!S_ISREG(entry.st.st_mode) || detail::IsReadOnly(entry.st)) return DOSERR_ACCESS_DENIED;
    }
    // A new file needs the create right; emptying one that is there, the write right.
    if (DosResult rc = detail::CheckRights(entry, detail::RightsOn::Parent,
                                           entry.pub.exists ? NET_RIGHT_WRITE : NET_RIGHT_CREATE);
        rc != DOS_OK)
      return rc;
    if (DosResult rc = OpenResolved(entry, O_RDWR | O_CREAT | (exclusive ? O_EXCL : 0), mode, fd, st); rc != DOS_OK)
      return rc;
  }
  // Truncate only once the share check passed: a file another open denies writing stays whole.
  // A file that was empty when opened needs none (a write since then came after the create).
  if (!exclusive && st.st_size != 0 && ::ftruncate(fd.Get(), 0) != 0)
    return detail::FromErrno(errno, DOSERR_WRITE_FAULT);
  if ((attributes & ATTR_READONLY) != 0) {
    if (::fstat(fd.Get(), &st) != 0 || ::fchmod(fd.Get(), st.st_mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
      return detail::FromErrno(errno);
  }
  // A file made anew, or emptied, has the attributes of this create only.
  if ((attributes & detail::KEPT_ATTRIBUTES) != 0 || entry.pub.exists)
    if (DosResult kept = detail::KeepAttributes(fd.Get(), attributes); kept != DOS_OK) return kept;
  file.fd_ = fd.Release();
  file.mode_ = mode;
  file.dirty_ = true;
  file.hostPath_ = std::move(entry.hostText);
  return DOS_OK;
}

}  // namespace dos
