// kvdemo's way to a server's files: see server_access.h.
#include "tools/kvdemo/server_access.h"

#include "platform/dos/dos.h"

namespace kvdemo {

bool OpenServer(std::string_view name, std::unique_ptr<netos::TServer>& server, std::string& error) {
  if (netos::TServer::Open(name, server) == KR_SUCCESS) return true;
  error = "there is no server " + netos::UpperName(name) + " (make it with: kvnet server create " +
          netos::UpperName(name) + ")";
  return false;
}

TBorrowedDrive::~TBorrowedDrive() {
  // Zero means that nothing was mapped, either because Map was not called or because it failed.
  if (letter_ != 0) dos::UnmapDrive(letter_);
}

bool TBorrowedDrive::Map(netos::TServer& server, std::string& error) {
  netos::VolumeEntry sys;
  // Volume 0 is taken as SYS by its position, not looked up by name.
  if (server.GetVolume(0, sys) != KR_SUCCESS) {
    error = "the server has no volume SYS";
    return false;
  }
  for (char letter = 'Z'; letter >= 'F'; --letter) {
    if (dos::QueryDrive(letter).has_value()) continue;
    if (dos::MapDrive(letter, sys.hostRoot, "kvdemo") != dos::DOS_OK) break;
    // Set only once the mapping has succeeded, so the destructor cannot unmap a letter that
    // somebody else holds.
    letter_ = letter;
    return true;
  }
  error = "no drive letter is free to reach the server's volume SYS";
  return false;
}

std::string TBorrowedDrive::Path(std::string_view onVolume) const {
  // Usable only after Map has succeeded, since before that the letter is still zero.
  return std::string{letter_, ':'} + std::string(onVolume);
}

bool Exists(const std::string& path) {
  // The attributes themselves are not used; reading them succeeds for directories as well as
  // files.
  std::uint16_t attributes = 0;
  return dos::GetFileAttributes(path, attributes) == dos::DOS_OK;
}

}  // namespace kvdemo
