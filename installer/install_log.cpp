// The install log and the install directory: see install_log.h.
#include "installer/install_log.h"

#include <cstdio>
#include <cstring>

#include "installer/install_state.h"
#include "platform/dos/ascii.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"

namespace installer {

// Defines the one g_install instance the install steps share, keeps the run log, and derives the
// install directory and the wait cursor state around it. RotateInstallLog runs first in a run, so
// entries of the last run are set aside before new ones are added. WriteInstallLog then opens,
// extends and closes the log for each entry, holding no file between calls.
TInstallerState g_install;

void ShowWaitCursor() { g_install.savedCursor = SetCursor(LoadCursor(nullptr, IDC_WAIT)); }
void RestoreCursor() { SetCursor(g_install.savedCursor); }

void RotateInstallLog() {
  // The old copy goes first because a DOS rename does not replace an existing file.
  dos::DeleteFile(INSTALL_LOG_OLD);
  dos::RenameFile(INSTALL_LOG, INSTALL_LOG_OLD);
}

std::string LogTimeText(std::int64_t secondsSinceEpoch) {
  static constexpr const char* DAYS[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::tm local = dos::LocalTime(secondsSinceEpoch);
  char text[32];
  // The remainders keep the indexes inside the name tables and the year at four digits: tm_year 93
  // prints as 1993.
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d %04d\n", DAYS[local.tm_wday % 7],
                MONTHS[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                (local.tm_year + 1900) % 10000);
  return text;
}

void WriteInstallLog(const char* message) {
  std::uint16_t attributes = 0;
  // A read-only log would refuse the read-write open below, so that attribute is taken off first.
  if (dos::GetFileAttributes(INSTALL_LOG, attributes) == dos::DOS_OK)
    dos::SetFileAttributes(INSTALL_LOG, attributes & ~dos::ATTR_READONLY);
  dos::TDosFile log;
  constexpr std::uint16_t MODE = dos::OPEN_READ_WRITE | dos::OPEN_TEXT;
  // Creation is tried only after opening fails, so existing entries are kept.
  if (dos::OpenFile(INSTALL_LOG, MODE, log) != dos::DOS_OK &&
      dos::CreateFile(INSTALL_LOG, dos::ATTR_NORMAL, MODE, false, log) != dos::DOS_OK)
    return;
  if (log.Seek(0, 2) != dos::DOS_OK) return;
  char stamp[MESSAGE_ROOM];
  std::snprintf(stamp, sizeof stamp, "\n(KVINST.EXE) %s", LogTimeText(dos::NowSeconds()).c_str());
  char line[MESSAGE_ROOM];
  // Three blanks, 508 characters and the terminator make 511 + 1 = 512, exactly the buffer.
  std::snprintf(line, sizeof line, "   %.*s", static_cast<int>(LOG_MESSAGE_LIMIT), message != nullptr ? message : "");
  std::size_t written = 0;
  log.Write(stamp, std::strlen(stamp), written);
  log.Write(line, std::strlen(line), written);
  log.Close();
}

// For example "b:\kvinst.exe" gives "B:\", and a bare "kvinst.exe" gives "\".
std::string InstallDirectoryOf(const char* moduleName) {
  if (moduleName == nullptr) return "A:\\";
  const std::string name = dos::ToUpperAscii(std::string(moduleName).substr(0, 255));
  const std::size_t at = name.find("KVINST.EXE");
  if (at == std::string::npos) return "A:\\";
  std::string dir = name.substr(0, at);
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  return dir;
}

}  // namespace installer
