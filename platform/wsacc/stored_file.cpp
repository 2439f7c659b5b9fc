// Host file access for the configuration and log files, in whole records.
#include "platform/wsacc/stored_file.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos/dos.h"

namespace wsacc {

// Moves byte ranges between a host file and memory by position, looping until the span is done, so
// a caller meets a partial read only at the end of the file. The exact read is the prefix read
// plus a length check, and failures leave as DOS numbers.
int DosErrorFromErrno(int err) { return dos::DosErrorOf(err, dos::DOSERR_READ_FAULT); }

StoredRead ReadStoredBytes(int fd, std::uint64_t offset, std::span<std::uint8_t> out, int& error) {
  std::size_t got = 0;
  if (!ReadStoredPrefix(fd, offset, out, got, error)) return StoredRead::Failed;
  return got == out.size() ? StoredRead::Whole : StoredRead::Short;
}

bool ReadStoredPrefix(int fd, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& got, int& error) {
  got = 0;
  while (got < out.size()) {
    ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
    // A signal arrived before anything was read; the same range is asked for again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = DosErrorFromErrno(errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

int WriteStoredBytes(int fd, std::uint64_t offset, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = DosErrorFromErrno(errno);
      // The shared errno mapping is given a read fault to use, which would name the wrong
      // direction for a write.
      return error == dos::DOSERR_READ_FAULT ? dos::DOSERR_WRITE_FAULT : error;
    }
    if (n == 0) return dos::DOSERR_DISK_FULL;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace wsacc
