// The install log C:\KVINST.LOG: one entry per logged message, a stamp line with the local time
// of the layers' clock and then the message; the previous run's log survives as C:\KVINST.OLD.
//
// Invariants: writing never fails visibly (an unopenable log drops the entry); a message longer
// than 508 characters is cut there, so the entry never passes its 512-byte buffers.
#pragma once

#include <cstdint>
#include <string>

namespace installer {

inline constexpr const char* INSTALL_LOG = "C:\\KVINST.LOG";
inline constexpr const char* INSTALL_LOG_OLD = "C:\\KVINST.OLD";
inline constexpr std::size_t LOG_MESSAGE_LIMIT = 508;

// Deletes C:\KVINST.OLD and renames C:\KVINST.LOG to it (results not tested).
void RotateInstallLog();
void WriteInstallLog(const char* message);
// The 24-character time text with its line break: "Mon Mar 01 14:05:09 1993\n".
std::string LogTimeText(std::int64_t secondsSinceEpoch);

// The install directory from the program's full file name: upper-cased, cut at the first
// "KVINST.EXE", ending in a backslash; "A:\" when the name does not hold "KVINST.EXE".
std::string InstallDirectoryOf(const char* moduleName);

}  // namespace installer
