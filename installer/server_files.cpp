// DISTRIB.JAF and KVSRVCFG.NET as the installer writes them.
#include "installer/server_files.h"

#include <string>
#include <vector>

#include "installer/accounts.h"
#include "installer/client_config.h"
#include "installer/install_state.h"
#include "platform/codec/record_io.h"
#include "platform/dos/dos.h"

namespace installer {
namespace {

// Writes and reads the small server files through their codec layouts and points the client
// configuration at the install volume. Each writer builds its path from a drive letter or
// directory, clears a read-only attribute, creates the file and writes whole records.
// GenerateServerConfig fills the two records and leaves the file work to WriteServerConfigFile,
// whose record order ReadServerConfigFile must follow. Failures come back as results, and the
// routines that build content for an install also log them and raise g_install.errorFlag.
constexpr const char* CONFIG_FILE_NAME = "KVSRVCFG.NET";

// DOS refuses to create over a read-only file. A missing file fails the attribute query and is
// simply left to the create call.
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

// A failure of the job administration file: shown, logged and counted as the run's error.
void FileFailure(HWND owner, const char* text) {
  // The text goes in as an argument, not as the format, so a percent sign in it would be printed
  // as it stands.
  LogInstallMessage("%s", text);
  MessageBox(owner, text, "Error", MB_OK);
  g_install.errorFlag = 1;
}

}  // namespace

// A failed open returns before there is anything to close; after that point the file is closed on
// every path.
int WriteJobAdminFile(HWND owner, char installDrive, std::uint32_t completedJobDays, std::uint32_t activeJobDays,
                      std::uint16_t maxRetryCount) {
  const std::string path = std::string(1, installDrive) + ":" + common::JOB_ADMIN_FILE_PATH;
  dos::TDosFile file;
  if (dos::DosResult rc = CreateForWriting(path, file)) {
    FileFailure(owner, "Open of Job Administration File failed!");
    return rc;
  }
  common::JobAdminRecord record;
  record.jobCounter = 0;
  // In 32 bits, as the job processing reads them.
  record.completedJobTimeout = completedJobDays * SECONDS_PER_DAY;
  // 30 days become 30 * 86400 = 2592000 seconds. The largest count that fits in 32 bits is 49710
  // days; a larger one wraps around.
  record.activeJobTimeout = activeJobDays * SECONDS_PER_DAY;
  record.maxRetryCount = maxRetryCount;
  dos::DosResult rc = codec::WriteRecord(file, common::JOB_ADMIN_LAYOUT, record);
  // Closing can fail too, so its result counts. It is used only when the write succeeded, so the
  // first error is the one reported.
  const dos::DosResult closed = file.Close();
  if (rc == dos::DOS_OK) rc = closed;
  if (rc != dos::DOS_OK) FileFailure(owner, "Write of Job Administration File failed!");
  return rc;
}

// Needs the distribution server's volumeDrive, which connecting to that server sets.
int WriteJobAdminFile(HWND owner, std::uint32_t completedJobDays, std::uint32_t activeJobDays,
                      std::uint16_t maxRetryCount) {
  return WriteJobAdminFile(owner, g_install.dist.volumeDrive, completedJobDays, activeJobDays, maxRetryCount);
}

int GenerateServerConfig(std::string_view installVolume, std::string_view distServer, char sysDrive) {
  common::ServerConfigHeader header;
  codec::CopyText(header.installVolume, installVolume);
  common::DistServerEntry entry;
  // A network number that cannot be read does not stop the file from being written; the entry then
  // carries 0.
  if (GetNetworkNumber(distServer, entry.networkNumber) != 0) entry.networkNumber = 0;
  codec::CopyText(entry.serverName, distServer);
  // Gives "G:\SYSTEM\" for drive G; the closing backslash is required because the file name is
  // appended directly.
  const std::string directory = std::string(1, sysDrive) + ":\\SYSTEM\\";
  const int rc = WriteServerConfigFile(&header, &entry, directory.c_str());
  if (rc != 0) {
    LogInstallMessage("Write of server configuration file %sKVSRVCFG.NET failed! rc=%d", directory.c_str(), rc);
    g_install.errorFlag = 1;
  }
  return rc;
}

int WriteServerConfigFile(const common::ServerConfigHeader* header, const common::DistServerEntry* entry,
                          const char* directory) {
  if (header == nullptr || entry == nullptr || directory == nullptr) return SERVER_CONFIG_MISSING_ARGUMENT;
  const std::string path = std::string(directory) + CONFIG_FILE_NAME;
  dos::TDosFile file;
  if (CreateForWriting(path, file) != dos::DOS_OK) return SERVER_CONFIG_NOT_OPENED;
  dos::DosResult rc = codec::WriteRecord(file, common::SERVER_CONFIG_HEADER_LAYOUT, *header);
  // The entry follows the header directly, and it is not written when the header failed.
  if (rc == dos::DOS_OK) rc = codec::WriteRecord(file, common::DIST_SERVER_ENTRY_LAYOUT, *entry);
  const dos::DosResult closed = file.Close();
  return rc != dos::DOS_OK ? rc : closed;
}

// Both records must be read whole; a file that ends early gives DOSERR_READ_FAULT. The header may
// already be filled by then, so the output is valid only with result 0.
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
  // The volume is passed with its colon, for example "SYS:". The string copies also supply the
  // terminating zero that a string_view does not guarantee.
  const int rc = SetConfigPathVolume(path, std::string(installVolume) + ":");
  if (rc != 0) {
    LogInstallMessage("Could not point %s at volume %s! rc=%d", path.c_str(), std::string(installVolume).c_str(), rc);
    g_install.errorFlag = 1;
  }
  return rc;
}

}  // namespace installer
