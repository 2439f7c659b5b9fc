// Share modes between open file descriptions, enforced with OFD byte-range locks.
//
// Each open holds shared (read) OFD locks on bytes far beyond any real data that say what it
// does: "has read access", "has write access", "denies read", "denies write". An open conflicts
// when another description holds the byte opposing one of its own wishes; F_OFD_GETLK with a
// write lock type sees any other holder.
//
// An open first takes its own bytes and then looks for opposing ones, so of two conflicting opens
// racing each other at least the later looker sees the other: both can never pass. Both may see
// each other, though; an open that found a conflict lets its bytes go and tries once more under a
// guard, an exclusive flock on the same file, so of those retrying one at a time the first passes.
// flock works on a descriptor of any access mode, where an exclusive byte lock would need write
// access. A delete or rename takes the two deny bytes the same way before it looks for holders, so
// no open can slip in between its look and its action.
//
// OFD locks belong to the open file description, not the process: two opens in one process
// conflict exactly as two processes do, and the locks go when the description is closed.
// (Over NFS, flock is emulated with whole-file byte locks; the drive roots are local folders.)
#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

constexpr off_t SHARE_BASE = off_t{1} << 62;
enum : off_t { BYTE_HAS_READ = 0, BYTE_HAS_WRITE = 1, BYTE_DENY_READ = 2, BYTE_DENY_WRITE = 3 };

struct flock ShareRange(short type, off_t byte, off_t length = 1) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = SHARE_BASE + byte;
  range.l_len = length;
  return range;
}

// Another open description holds a share byte in [byte, byte + length). A failing test counts as
// held: refusing an open is safer than letting a conflicting one through.
bool HeldByOther(int fd, off_t byte, off_t length = 1) {
  struct flock range = ShareRange(F_WRLCK, byte, length);
  if (::fcntl(fd, F_OFD_GETLK, &range) != 0) return true;
  return range.l_type != F_UNLCK;
}

}  // namespace

namespace {

// Takes each run of neighbouring bytes to hold in one call.
DosResult TakeBytes(int fd, const bool (&holding)[4]) {
  for (off_t byte = 0; byte < 4;) {
    if (!holding[byte]) {
      ++byte;
      continue;
    }
    off_t end = byte;
    while (end < 4 && holding[end]) ++end;
    struct flock range = ShareRange(F_RDLCK, byte, end - byte);
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) return FromErrno(errno, DOSERR_SHARING_VIOLATION);
    byte = end;
  }
  return DOS_OK;
}

void ReleaseBytes(int fd) {
  struct flock range = ShareRange(F_UNLCK, 0, 4);
  ::fcntl(fd, F_OFD_SETLK, &range);
}

// One probe over the span of the refusing bytes answers the usual case, where nobody holds any;
// a holder inside the span is looked at byte by byte, as it may hold only bytes between them.
bool RefusedByOther(int fd, const bool (&refusing)[4]) {
  off_t first = 4, last = -1;
  for (off_t byte = 0; byte < 4; ++byte)
    if (refusing[byte]) first = std::min(first, byte), last = byte;
  if (last < first || !HeldByOther(fd, first, last - first + 1)) return false;
  for (off_t byte = first; byte <= last; ++byte)
    if (refusing[byte] && HeldByOther(fd, byte)) return true;
  return false;
}

DosResult TakeAndCheck(int fd, const bool (&holding)[4], const bool (&refusing)[4]) {
  DosResult rc = TakeBytes(fd, holding);
  if (rc == DOS_OK && RefusedByOther(fd, refusing)) rc = DOSERR_SHARING_VIOLATION;
  if (rc != DOS_OK) ReleaseBytes(fd);
  return rc;
}

}  // namespace

DosResult LockShareGuard(int fd) {
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return FromErrno(errno);
  return DOS_OK;
}

void UnlockShareGuard(int fd) { ::flock(fd, LOCK_UN); }

DosResult ClaimNotOpen(int fd) {
  constexpr bool DENY_BOTH[4] = {false, false, true, true};
  constexpr bool ANY_ACCESS[4] = {true, true, false, false};
  return TakeAndCheck(fd, DENY_BOTH, ANY_ACCESS);
}

DosResult AcquireShare(int fd, const TShareRequest& request) {
  // The bytes held by others that refuse this open, and the bytes this open holds.
  bool refusing[4] = {};
  refusing[BYTE_DENY_READ] = request.read;
  refusing[BYTE_DENY_WRITE] = request.write;
  refusing[BYTE_HAS_READ] = request.denyRead;
  refusing[BYTE_HAS_WRITE] = request.denyWrite;
  const bool holding[4] = {request.read, request.write, request.denyRead, request.denyWrite};

  if (TakeAndCheck(fd, holding, refusing) == DOS_OK) return DOS_OK;
  if (DosResult rc = LockShareGuard(fd); rc != DOS_OK) return rc;
  DosResult rc = TakeAndCheck(fd, holding, refusing);
  UnlockShareGuard(fd);
  return rc;
}

}  // namespace dos::detail
