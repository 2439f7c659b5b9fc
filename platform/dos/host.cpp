// Host error numbers as DOS error numbers, and the owned descriptor.
#include <cerrno>

#include <unistd.h>

#include "platform/dos/internal.h"

namespace dos::detail {

DosResult FromErrno(int error, DosResult fallback) {
  switch (error) {
    case ENOENT: return DOSERR_FILE_NOT_FOUND;
    case ENOTDIR: return DOSERR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ELOOP:
    case ENOTEMPTY:
    case ETXTBSY: return DOSERR_ACCESS_DENIED;
    case EEXIST: return DOSERR_FILE_EXISTS;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DOSERR_DISK_FULL;
    case EMFILE:
    case ENFILE: return DOSERR_TOO_MANY_OPEN_FILES;
    case EXDEV: return DOSERR_NOT_SAME_DEVICE;
    case ENAMETOOLONG: return DOSERR_FILENAME_TOO_LONG;
    case EBADF: return DOSERR_INVALID_HANDLE;
    case EAGAIN: return DOSERR_SHARING_VIOLATION;
    default: return fallback;
  }
}

TFd::~TFd() {
  if (fd_ >= 0) ::close(fd_);
}

TFd& TFd::operator=(TFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

}  // namespace dos::detail
