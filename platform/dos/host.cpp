// Host error numbers as DOS error numbers (the one table of them), the kept attributes and the
// owned descriptor.
#include <cerrno>

#include <sys/xattr.h>
#include <unistd.h>

#include "platform/dos/internal.h"

namespace dos::detail {

}  // namespace dos::detail

namespace dos {

// The fallback covers each errno the switch doesn't name, so EIO gives whatever the caller passed.
// Through FromErrno that is access denied unless the caller says otherwise.
DosResult DosErrorOf(int error, DosResult fallback) {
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

}  // namespace dos

namespace dos::detail {

namespace {
constexpr const char* ATTRIBUTES_XATTR = "user.kv.dosattr";
}  // namespace

std::uint16_t KeptAttributes(const std::string& hostPath) {
  unsigned char stored = 0;
  // Only a value of exactly one byte counts. An empty one returns 0 and a longer one fails with
  // ERANGE, so both read as no attributes. A link is not followed.
  if (::lgetxattr(hostPath.c_str(), ATTRIBUTES_XATTR, &stored, 1) != 1) return 0;
  return stored & KEPT_ATTRIBUTES;
}

DosResult KeepAttributes(int fd, std::uint16_t attributes) {
  const unsigned char stored = static_cast<unsigned char>(attributes & KEPT_ATTRIBUTES);
  // Nothing to keep means removing the attribute, since KeptAttributes reads a missing one as 0
  // anyway. ENODATA therefore counts as success.
  if (stored == 0) {
    if (::fremovexattr(fd, ATTRIBUTES_XATTR) == 0 || errno == ENODATA || errno == ENOTSUP) return DOS_OK;
    return FromErrno(errno);
  }
  if (::fsetxattr(fd, ATTRIBUTES_XATTR, &stored, 1, 0) == 0 || errno == ENOTSUP) return DOS_OK;
  return FromErrno(errno);
}

TFd::~TFd() {
  if (fd_ >= 0) ::close(fd_);
}

TFd& TFd::operator=(TFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its dead number, which
  // the destructor would close again.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

}  // namespace dos::detail
