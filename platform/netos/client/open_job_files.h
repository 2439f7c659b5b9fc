// The queue job files a client face has opened for a program of this process: each is a host
// file of a job on a server, reached by a small handle number as the program's platform handed
// out file handles.
//
// Header-only, so that each face keeps its own table in its own numbering (the DOS requester's
// DOS handles, the OS/2 library's file handles) without a library of its own. A handle is only
// ever the one its Open returned and not yet closed; every write goes wholly to the file or
// reports a DOS error number.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>

#include "platform/dos/dos.h"

namespace netos {

struct OpenJobFile {
  std::string server;             // the server's name
  std::uint16_t connection = 0;   // the workstation's connection it was opened on
  std::uint32_t queue = 0;
  std::uint32_t job = 0;
  std::uint32_t serverHandle = 0;  // the job's file handle on the server
  int fd = -1;
};

class TOpenJobFiles {
 public:
  explicit TOpenJobFiles(std::uint16_t firstHandle) : firstHandle_(firstHandle) {}
  TOpenJobFiles(const TOpenJobFiles&) = delete;
  TOpenJobFiles& operator=(const TOpenJobFiles&) = delete;
  ~TOpenJobFiles() {
    for (auto& [handle, file] : files_) ::close(file.fd);
  }

  // Opens the job's host file for writing (`readToo`: reading as well); DOS error numbers.
  dos::DosResult Open(const std::filesystem::path& hostPath, bool readToo, OpenJobFile file, std::uint16_t& handle) {
    handle = 0;
    std::uint16_t free = firstHandle_;
    while (files_.count(free) != 0) {
      if (free == 0xFFFF) return dos::DOSERR_TOO_MANY_OPEN_FILES;
      ++free;
    }
    file.fd = ::open(hostPath.c_str(), (readToo ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NOFOLLOW);
    if (file.fd < 0) return errno == ENOENT ? dos::DOSERR_FILE_NOT_FOUND : dos::DOSERR_ACCESS_DENIED;
    files_[free] = file;
    handle = free;
    return dos::DOS_OK;
  }

  const OpenJobFile* Find(std::uint16_t handle) const {
    auto it = files_.find(handle);
    return it == files_.end() ? nullptr : &it->second;
  }

  // Writes as much as the file takes: `written` falls short only when the disk is full.
  dos::DosResult Write(std::uint16_t handle, std::span<const std::uint8_t> bytes, std::size_t& written) {
    written = 0;
    const OpenJobFile* file = Find(handle);
    if (file == nullptr) return dos::DOSERR_INVALID_HANDLE;
    while (written < bytes.size()) {
      const ssize_t n = ::write(file->fd, bytes.data() + written, bytes.size() - written);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == ENOSPC || errno == EDQUOT)) break;
      if (n <= 0) return dos::DOSERR_WRITE_FAULT;
      written += static_cast<std::size_t>(n);
    }
    return dos::DOS_OK;
  }

  dos::DosResult Close(std::uint16_t handle) {
    auto it = files_.find(handle);
    if (it == files_.end()) return dos::DOSERR_INVALID_HANDLE;
    const int rc = ::close(it->second.fd);
    files_.erase(it);
    return rc == 0 ? dos::DosResult{dos::DOS_OK} : dos::DosResult{dos::DOSERR_WRITE_FAULT};
  }

 private:
  std::uint16_t firstHandle_;
  std::map<std::uint16_t, OpenJobFile> files_;
};

}  // namespace netos
