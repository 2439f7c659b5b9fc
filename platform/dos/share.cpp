// Share modes between open file descriptions, enforced with OFD byte-range locks far beyond any
// real data.
//
// Reading: each open holds shared (read) locks on bytes that say what it does, "has read access"
// and "denies read". An open conflicts when another description holds the byte opposing one of
// its own wishes; F_OFD_GETLK with a write lock type sees any other holder. An open first takes
// its own bytes and then looks for opposing ones, so of two conflicting opens racing each other
// at least the later looker sees the other: both can never pass. Both may see each other, though;
// an open that found a conflict lets its bytes go and tries once more under a guard, an exclusive
// flock on the same file, so of those retrying one at a time the first passes. flock works on a
// descriptor of any access mode, where an exclusive byte lock would need write access.
//
// Writing: an open with write access has a descriptor open for writing, so the kernel itself can
// decide this pair in the one call that takes the lock. Each writer holds an exclusive lock on a
// byte of its own in a region of the writers; an open denying write holds a shared lock on the
// whole region, one that also writes an exclusive one. Writers never meet each other; a writer
// and an open denying write always meet, whichever comes second is refused.
//
// A delete or rename takes both denials the same way before it looks for holders, so no open can
// slip in between its look and its action.
//
// OFD locks belong to the open file description, not the process: two opens in one process
// conflict exactly as two processes do, and the locks go when the description is closed.
// (Over NFS, flock is emulated with whole-file byte locks; the drive roots are local folders.)
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "platform/dos/internal.h"

namespace dos::detail {
namespace {

constexpr off_t SHARE_BASE = off_t{1} << 62;
enum : off_t { BYTE_HAS_READ = 0, BYTE_DENY_READ = 1, READ_BYTES = 2 };
constexpr off_t WRITERS_START = SHARE_BASE + (off_t{1} << 60);
constexpr off_t WRITERS_LENGTH = off_t{1} << 60;

struct flock ShareRange(short type, off_t start, off_t length = 1) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return range;
}

// Another open description holds a read byte in [byte, byte + length). A failing test counts as
// held: refusing an open is safer than letting a conflicting one through.
bool HeldByOther(int fd, off_t byte, off_t length = 1) {
  struct flock range = ShareRange(F_WRLCK, SHARE_BASE + byte, length);
  if (::fcntl(fd, F_OFD_GETLK, &range) != 0) return true;
  return range.l_type != F_UNLCK;
}

// Takes each run of neighbouring read bytes to hold in one call.
DosResult TakeBytes(int fd, const bool (&holding)[READ_BYTES]) {
  for (off_t byte = 0; byte < READ_BYTES;) {
    if (!holding[byte]) {
      ++byte;
      continue;
    }
    off_t end = byte;
    while (end < READ_BYTES && holding[end]) ++end;
    struct flock range = ShareRange(F_RDLCK, SHARE_BASE + byte, end - byte);
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) return FromErrno(errno, DOSERR_SHARING_VIOLATION);
    byte = end;
  }
  return DOS_OK;
}

void ReleaseBytes(int fd) {
  struct flock range = ShareRange(F_UNLCK, SHARE_BASE, READ_BYTES);
  ::fcntl(fd, F_OFD_SETLK, &range);
}

// One probe over the span of the refusing bytes answers the usual case, where nobody holds any;
// a holder inside the span is looked at byte by byte.
bool RefusedByOther(int fd, const bool (&refusing)[READ_BYTES]) {
  off_t first = READ_BYTES, last = -1;
  for (off_t byte = 0; byte < READ_BYTES; ++byte)
    if (refusing[byte]) first = std::min(first, byte), last = byte;
  if (last < first || !HeldByOther(fd, first, last - first + 1)) return false;
  for (off_t byte = first; byte <= last; ++byte)
    if (refusing[byte] && HeldByOther(fd, byte)) return true;
  return false;
}

DosResult TakeAndCheck(int fd, const bool (&holding)[READ_BYTES], const bool (&refusing)[READ_BYTES]) {
  DosResult rc = TakeBytes(fd, holding);
  if (rc == DOS_OK && RefusedByOther(fd, refusing)) rc = DOSERR_SHARING_VIOLATION;
  if (rc != DOS_OK) ReleaseBytes(fd);
  return rc;
}

// Writer bytes: this process's id above a count. A process made by fork starts again from its
// own id, as its parent's bytes may still be held by the descriptors it shares.
std::atomic<std::uint64_t> g_nextWriter{0};

void SeedWriters() { g_nextWriter.store(static_cast<std::uint64_t>(::getpid()) << 32); }

off_t NextWriterByte() {
  // Without the fork handler a child only meets its parent's bytes, which the retry steps over.
  static const int registered = [] {
    SeedWriters();
    return ::pthread_atfork(nullptr, nullptr, SeedWriters);
  }();
  (void)registered;
  return WRITERS_START + static_cast<off_t>(g_nextWriter.fetch_add(1) % static_cast<std::uint64_t>(WRITERS_LENGTH));
}

// The write pair, decided by the kernel in the call that takes it.
DosResult TakeWritePair(int fd, bool write, bool denyWrite) {
  if (denyWrite) {
    struct flock range = ShareRange(write ? F_WRLCK : F_RDLCK, WRITERS_START, WRITERS_LENGTH);
    if (::fcntl(fd, F_OFD_SETLK, &range) != 0) return FromErrno(errno, DOSERR_SHARING_VIOLATION);
    return DOS_OK;
  }
  if (!write) return DOS_OK;
  // Refused by an open that denies writing (a lock over the whole region), or, once the count
  // came round, by another writer on this very byte: then the next one is tried.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const off_t byte = NextWriterByte();
    struct flock range = ShareRange(F_WRLCK, byte);
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return DOS_OK;
    if (errno != EAGAIN && errno != EACCES) return FromErrno(errno, DOSERR_SHARING_VIOLATION);
    struct flock held = ShareRange(F_WRLCK, byte);
    if (::fcntl(fd, F_OFD_GETLK, &held) != 0) return DOSERR_SHARING_VIOLATION;
    const bool anotherWriter = held.l_type == F_WRLCK && held.l_start == byte && held.l_len == 1;
    if (held.l_type != F_UNLCK && !anotherWriter) return DOSERR_SHARING_VIOLATION;
  }
  return DOSERR_SHARING_VIOLATION;
}

void ReleaseWritePair(int fd) {
  struct flock range = ShareRange(F_UNLCK, WRITERS_START, WRITERS_LENGTH);
  ::fcntl(fd, F_OFD_SETLK, &range);
}

}  // namespace

DosResult LockShareGuard(int fd) {
  while (::flock(fd, LOCK_EX) != 0)
    if (errno != EINTR) return FromErrno(errno);
  return DOS_OK;
}

void UnlockShareGuard(int fd) { ::flock(fd, LOCK_UN); }

DosResult ClaimNotOpen(int fd) {
  if (DosResult rc = TakeWritePair(fd, false, true); rc != DOS_OK) return rc;
  constexpr bool DENY_READ[READ_BYTES] = {false, true};
  constexpr bool ANY_READER[READ_BYTES] = {true, false};
  DosResult rc = TakeAndCheck(fd, DENY_READ, ANY_READER);
  if (rc != DOS_OK) ReleaseWritePair(fd);
  return rc;
}

DosResult AcquireShare(int fd, const TShareRequest& request) {
  if (DosResult rc = TakeWritePair(fd, request.write, request.denyWrite); rc != DOS_OK) return rc;
  // The read bytes held by others that refuse this open, and the ones this open holds.
  bool refusing[READ_BYTES] = {};
  refusing[BYTE_DENY_READ] = request.read;
  refusing[BYTE_HAS_READ] = request.denyRead;
  const bool holding[READ_BYTES] = {request.read, request.denyRead};

  DosResult rc = TakeAndCheck(fd, holding, refusing);
  if (rc != DOS_OK) {
    rc = LockShareGuard(fd);
    if (rc == DOS_OK) {
      rc = TakeAndCheck(fd, holding, refusing);
      UnlockShareGuard(fd);
    }
  }
  if (rc != DOS_OK) ReleaseWritePair(fd);
  return rc;
}

}  // namespace dos::detail
