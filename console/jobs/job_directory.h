// Making and removing the directories of a job.
//
// RemoveJobDirectory is the one recursive removal of the console (the failed build's cleanup and
// the cancellation's FILES removal). It stays inside the directory it was given: an entry that is
// a symbolic link (to a file or a directory) is never followed, deleted through or descended
// into, and is left in place and reported, as is everything else that could not be removed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/win/windows.h"

namespace console {

// Creates every directory along the path (at each backslash and at the end), ignoring failures:
// existing directories are the normal case.
void MakeDirectoryPath(std::string_view path);

// Removes the directory and everything inside it. 0 when it is gone; otherwise the DOS error of
// the first thing that could not be removed, whose paths (as the DOS layer names them) are added
// to *notRemoved when given. A directory that cannot be found or entered is that failure and
// removes nothing. The directory must not be the current directory of its drive.
int RemoveJobDirectory(std::string_view directory, std::vector<std::string>* notRemoved = nullptr);

// The box that tells the administrator a directory (named as given) is still there in part.
void ShowCleanupFailure(HWND window, std::string_view directory);

}  // namespace console
