// Deleting files of the packages directory that a package or a distribution list names.
//
// The names come from record files that anyone with write access to the directory can change, so
// only plain names are deleted, always inside g_console.packagesDir: a name with '\', ':' or ".."
// is refused, and a client list must be named "CD" + six hex digits + ".CDF". A name that is
// refused or whose delete fails is reported in a message box; a file that is already gone is not.
#pragma once

#include <string_view>

#include "console/path_helpers.h"  // IsClientListName
#include "platform/win/windows.h"

namespace console {

// A bare file name: not empty, no '\', ':' or "..".
bool IsPlainFileName(std::string_view name);

// Deletes packagesDir\name when the name passes `acceptable`; false (after the message) when it
// was refused or could not be deleted.
bool DeletePackagesFile(HWND owner, std::string_view name, bool (*acceptable)(std::string_view) = IsPlainFileName);

// Deletes a path the console made itself (a package file's path from the directory search).
bool DeleteListedFile(HWND owner, std::string_view path);

// Deletes the list's client list files and then "<name>.SDF" itself. False, after its message,
// when the list cannot be opened (then nothing is deleted) or when any delete failed.
bool DeleteDistributionListFiles(HWND owner, std::string_view listName);

}  // namespace console
