// The extract's output: a temporary file in the target's folder, renamed over the target at the
// end (a rename within one folder replaces the target in one step).
#include "workstation/kvextrct/extract_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/dos/dos.h"

namespace kvextrct {
namespace {

constexpr std::size_t FLUSH_SIZE = 64 * 1024;

// The name is a DOS path on the workstation, as DOS resolved it (one without a drive is on the
// current drive and directory); `nul` for the NUL device, which takes every line and keeps none.
bool ResolveOutputPath(std::string_view name, std::filesystem::path& host, bool& nul) {
  nul = false;
  if (name.empty()) return false;
  dos::ResolvedPath resolved;
  if (dos::ResolvePath(name, resolved, dos::ResolveFor::Create) != dos::DOS_OK || resolved.isDirectory) return false;
  if (resolved.device) {
    nul = resolved.device == dos::DEVICE_NUL;
    return nul;
  }
  host = resolved.hostPath;
  return true;
}

// The mode a new file gets: the target's own when it exists, else the usual under the umask.
mode_t ModeFor(const std::filesystem::path& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

TExtractOutput::~TExtractOutput() { Discard(); }

bool TExtractOutput::Create(std::string_view name) {
  Discard();
  if (!ResolveOutputPath(name, target_, nul_)) return false;
  if (nul_) {
    fd_ = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    failed_ = fd_ < 0;
    return fd_ >= 0;
  }
  std::string pattern = (target_.parent_path() / ("." + target_.filename().string() + ".XXXXXX")).string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd_ < 0) return false;
  temporary_ = buffer.data();
  if (::fchmod(fd_, ModeFor(target_)) != 0) {
    Discard();
    return false;
  }
  failed_ = false;
  return true;
}

bool TExtractOutput::WriteLine(std::string_view line) {
  if (fd_ < 0 || failed_) return false;
  pending_.append(line);
  pending_.append("\r\n");
  return pending_.size() < FLUSH_SIZE || Flush();
}

bool TExtractOutput::Flush() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  pending_.clear();
  return true;
}

bool TExtractOutput::Commit() {
  if (fd_ < 0 || failed_ || !Flush() || (!nul_ && ::fsync(fd_) != 0)) {
    Discard();
    return false;
  }
  const int fd = fd_;
  fd_ = -1;
  if (nul_) return ::close(fd) == 0;
  if (::close(fd) != 0 || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
  }
  temporary_.clear();
  return true;
}

void TExtractOutput::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  pending_.clear();
  failed_ = false;
}

}  // namespace kvextrct
