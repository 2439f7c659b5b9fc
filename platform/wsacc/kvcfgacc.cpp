// Reading the stored PC configuration block, checked for its exact size and decoded through its
// layout; the caller's block is changed only by a whole, good read.
#include "platform/wsacc/kvcfgacc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/dos/dos.h"
#include "platform/wsacc/stored_file.h"

namespace wsacc {

std::filesystem::path PcConfigFilePath() { return dos::WorkstationRoot() / "PCCONFIG.DAT"; }

int KvCfgReadPcConfig(PcConfigBlock& block, std::uint16_t length, std::uint16_t& rc2) {
  rc2 = 0;
  if (length != PC_CONFIG_LENGTH) {
    rc2 = KVCFG_RC_BAD_LENGTH;
    return KVACC_INVALID_PARAMETER;
  }
  const int fd = ::open(PcConfigFilePath().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    rc2 = KVCFG_RC_NO_CONFIG;
    return DosErrorFromErrno(errno);
  }
  int rc1 = 0;
  struct stat info {};
  std::array<std::uint8_t, PC_CONFIG_LENGTH> bytes{};
  if (::fstat(fd, &info) != 0) {
    rc2 = KVCFG_RC_READ_ERROR;
    rc1 = DosErrorFromErrno(errno);
  } else if (info.st_size != PC_CONFIG_LENGTH) {
    rc2 = KVCFG_RC_BAD_SIZE;
    rc1 = KVACC_INVALID_DATA;
  } else {
    int error = 0;
    switch (ReadStoredBytes(fd, 0, bytes, error)) {
      case StoredRead::Whole: codec::Decode(PC_CONFIG_LAYOUT, bytes, block); break;
      case StoredRead::Short: rc2 = KVCFG_RC_BAD_SIZE; rc1 = KVACC_INVALID_DATA; break;
      case StoredRead::Failed: rc2 = KVCFG_RC_READ_ERROR; rc1 = error; break;
    }
  }
  ::close(fd);
  return rc1;
}

}  // namespace wsacc
