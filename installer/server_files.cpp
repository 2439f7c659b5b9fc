// DISTRIB.JAF and KVSRVCFG.NET as the installer writes them.
#include "installer/server_files.h"

#include <string>
#include <vector>

#include "installer/client_config.h"
#include "platform/codec/record_io.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi/krnetapi.h"

namespace installer {
namespace {

constexpr const char* CONFIG_FILE_NAME = "KVSRVCFG.NET";
constexpr std::uint16_t OT_FILE_SERVER = 4;

void ClearReadOnly(const std::string& path) {
  std::uint16_t attributes = 0;
  if (dos::GetFileAttributes(path, attributes) == dos::DOS_OK && (attributes & dos::ATTR_READONLY) != 0)
    dos::SetFileAttributes(path, static_cast<std::uint16_t>(attributes & ~dos::ATTR_READONLY));
}

// Opens the file for writing from its start, as "wb" did.
dos::DosResult CreateForWriting(const std::string& path, dos::TDosFile& file) {
  ClearReadOnly(path);
  return dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file);
}

// The first four bytes of the server's NET_ADDRESS as a big-endian number; 0 when unreadable.
std::uint32_t ReadNetworkNumber(std::string_view server) {
  std::uint32_t id = 0xFFFFFFFF;
  char name[48] = {};
  std::uint16_t type = 0;
  std::uint8_t hasProperties = 0, flags = 0, security = 0;
  if (KrScanObjects(server, OT_FILE_SERVER, id, name, type, hasProperties, flags, security) != KR_SUCCESS) return 0;
  std::uint8_t value[128] = {};
  std::uint8_t more = 0;
  if (KrReadPropertySegment(server, OT_FILE_SERVER, "NET_ADDRESS", 1, value, more, flags) != KR_SUCCESS) return 0;
  return static_cast<std::uint32_t>(value[0]) << 24 | static_cast<std::uint32_t>(value[1]) << 16 |
         static_cast<std::uint32_t>(value[2]) << 8 | value[3];
}

}  // namespace

int WriteJobAdminFile(HWND owner, char installDrive, std::uint32_t completedJobDays, std::uint32_t activeJobDays,
                      std::uint16_t maxRetryCount) {
  const std::string path = std::string(1, installDrive) + ":" + common::JOB_ADMIN_FILE_PATH;
  dos::TDosFile file;
  if (dos::DosResult rc = CreateForWriting(path, file)) {
    MessageBox(owner, "Open of Job Administration File failed!", "Error", MB_OK);
    return rc;
  }
  common::JobAdminRecord record;
  record.jobCounter = 0;
  // In 32 bits, as the job processing reads them.
  record.completedJobTimeout = completedJobDays * SECONDS_PER_DAY;
  record.activeJobTimeout = activeJobDays * SECONDS_PER_DAY;
  record.maxRetryCount = maxRetryCount;
  dos::DosResult rc = codec::WriteRecord(file, common::JOB_ADMIN_LAYOUT, record);
  const dos::DosResult closed = file.Close();
  if (rc == dos::DOS_OK) rc = closed;
  if (rc != dos::DOS_OK) MessageBox(owner, "Write of Job Administration File failed!", "Error", MB_OK);
  return rc;
}

int GenerateServerConfig(std::string_view installVolume, std::string_view distServer, char sysDrive) {
  common::ServerConfigHeader header;
  codec::CopyText(header.installVolume, installVolume);
  common::DistServerEntry entry;
  entry.networkNumber = ReadNetworkNumber(distServer);
  codec::CopyText(entry.serverName, distServer);
  const std::string directory = std::string(1, sysDrive) + ":\\SYSTEM\\";
  return WriteServerConfigFile(&header, &entry, directory.c_str());
}

int WriteServerConfigFile(const common::ServerConfigHeader* header, const common::DistServerEntry* entry,
                          const char* directory) {
  if (header == nullptr || entry == nullptr || directory == nullptr) return SERVER_CONFIG_MISSING_ARGUMENT;
  const std::string path = std::string(directory) + CONFIG_FILE_NAME;
  dos::TDosFile file;
  if (CreateForWriting(path, file) != dos::DOS_OK) return SERVER_CONFIG_NOT_OPENED;
  dos::DosResult rc = codec::WriteRecord(file, common::SERVER_CONFIG_HEADER_LAYOUT, *header);
  if (rc == dos::DOS_OK) rc = codec::WriteRecord(file, common::DIST_SERVER_ENTRY_LAYOUT, *entry);
  const dos::DosResult closed = file.Close();
  return rc != dos::DOS_OK ? rc : closed;
}

int ReadServerConfigFile(common::ServerConfigHeader* header, common::DistServerEntry* entry, const char* directory) {
  if (header == nullptr || entry == nullptr || directory == nullptr) return SERVER_CONFIG_MISSING_ARGUMENT;
  const std::string path = std::string(directory) + CONFIG_FILE_NAME;
  dos::TDosFile file;
  if (dos::OpenFile(path, dos::OPEN_READ | dos::SHARE_DENY_NONE, file) != dos::DOS_OK) return SERVER_CONFIG_NOT_OPENED;
  int rc = 0;
  if (codec::ReadRecord(file, common::SERVER_CONFIG_HEADER_LAYOUT, *header) != codec::ReadOutcome::Whole ||
      codec::ReadRecord(file, common::DIST_SERVER_ENTRY_LAYOUT, *entry) != codec::ReadOutcome::Whole)
    rc = dos::DOSERR_READ_FAULT;
  file.Close();
  return rc;
}

int SetClientConfigVolume(std::string_view installVolume, char installDrive) {
  const std::string path = std::string(1, installDrive) + ":" + CLIENT_CONFIG_FILE_PATH;
  return SetConfigPathVolume(path, std::string(installVolume) + ":");
}

}  // namespace installer
