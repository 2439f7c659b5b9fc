// Finding the install volume: see server_config.h.
#include "console/server_config.h"

#include <array>
#include <string>

#include "common/server_files.h"
#include "platform/codec/record_io.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"

namespace console {
namespace {

constexpr std::uint8_t NO_BASE_HANDLE = 255;

// Reads the configuration header at the drive's SYS: mapping. RC_OPEN_FAILED when there is no file.
ConsoleResult ReadConfigHeader(char letter, common::ServerConfigHeader& header) {
  dos::TDosFile file;
  const std::string path = std::string{letter, ':'} + common::SERVER_CONFIG_FILE_PATH;
  if (dos::OpenFile(path, dos::OPEN_READ | dos::SHARE_DENY_NONE, file) != dos::DOS_OK) return RC_OPEN_FAILED;
  std::array<std::uint8_t, common::SERVER_CONFIG_HEADER_SIZE> bytes{};
  const codec::ReadOutcome outcome = codec::ReadRecordBytes(file, bytes);
  file.Close();
  if (outcome != codec::ReadOutcome::Whole) return RC_READ_FAILED;
  codec::Decode(common::SERVER_CONFIG_HEADER_LAYOUT, bytes, header);
  return RC_OK;
}

}  // namespace

ConsoleResult ReadServerConfig(std::uint16_t connection, char& driveLetter, char (&installVolume)[INSTALL_VOLUME_ROOM]) {
  driveLetter = 0;
  char letter = 0;
  const KrResult mapped = KrMapDrive(connection, NO_BASE_HANDLE, "SYS:", KR_MAP_DRIVE, 0, letter);
  if (mapped != KR_SUCCESS) return mapped;
  driveLetter = letter;
  codec::CopyText(installVolume, "SYS");

  common::ServerConfigHeader header;
  const ConsoleResult read = ReadConfigHeader(letter, header);
  if (read == RC_OPEN_FAILED) return RC_OK;  // no file: the tree is on SYS
  KrMapDrive(connection, NO_BASE_HANDLE, "", KR_REMOVE_DRIVE, 0, letter);
  driveLetter = 0;

  // A name that would not fit is refused rather than cut: a cut name could be another volume.
  const std::string_view volume = codec::TextOf(header.installVolume);
  if (read != RC_OK || header.version != common::SERVER_CONFIG_VERSION || volume.empty() ||
      volume.size() >= INSTALL_VOLUME_ROOM)
    return RC_READ_FAILED;
  codec::CopyText(installVolume, volume);

  const std::string volumePath = std::string(volume) + ":";
  KrResult remapped = KrMapDrive(connection, NO_BASE_HANDLE, volumePath, KR_MAP_DRIVE, 0, letter);
  // Another program of this workstation may have taken the letter while it was free.
  if (remapped != KR_SUCCESS) {
    letter = 0;
    remapped = KrMapDrive(connection, NO_BASE_HANDLE, volumePath, KR_MAP_DRIVE, 0, letter);
  }
  if (remapped == KR_SUCCESS) driveLetter = letter;
  return remapped;
}

}  // namespace console
