// The job builder's two calls for a network-OS upgrade package: the upgrade settings (the dialog
// that writes UPGRD.DAT into the job directory and names the installation image) and the upgrade
// job's contents (the image's selected files copied into FILES through the build's copy window).
#pragma once

#include <span>
#include <string_view>

#include "console/result_codes.h"
#include "platform/win/windows.h"

namespace console {

// Room of the installation image's directory: up to 127 characters.
inline constexpr std::size_t UPGRADE_SOURCE_ROOM = 128;

// Runs the upgrade settings dialog for the job directory (\KELVAN\JOBS\SDxxxx, no drive letter).
// IDOK after the administrator confirmed (UPGRD.DAT written, the image's directory in
// sourcePath), IDCANCEL, -1 when the dialog could not be made (message 39 shown), or
// RC_OPEN_FAILED / RC_WRITE_FAILED when UPGRD.DAT could not be written (message shown).
int GetUpgradeInformation(HWND parent, std::string_view jobDirectory, std::span<char> sourcePath);

// Writes the upgrade job's contents list jobContentsListName (SDxxxx.SCF, in the job directory,
// which is current) and copies the files it lists into the job's FILES directory. 0, RC_BAD_IMAGE
// (no message), RC_COPY_CANCELLED (no message) or a code whose message was shown: RC_READ_FAILED
// also for a file list that names a place outside the image or the job's FILES tree.
ConsoleResult BuildUpgradeContents(HWND window, std::string_view jobDirectory, std::string_view jobContentsListName,
                                   std::string_view imageSource);

}  // namespace console
