// Where a feedback program finds the script's log and the send file list (under the name given,
// else in the directory that "KELVAN" names), and the drive that leads to its server.
//
// KELVAN is a fallback only when it is set: with KELVAN empty the name stays as given, so a
// missing file is never looked for in the root of the current drive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace feedback {

// True when the DOS path names an existing file (not a directory).
bool FileExists(std::string_view path);

// `name` when a file of that name exists; else KELVAN's directory, a '\' unless it ends with one,
// and `name` (whether or not that exists); `name` itself when KELVAN is empty.
std::string LocateFeedbackFile(std::string_view name, std::string_view kelvanDirectory);

// `name` with `extension` (".SFL") appended when its last component has no extension.
std::string WithDefaultExtension(std::string_view name, std::string_view extension);

inline constexpr std::uint16_t CURRENT_DRIVE = 0;
inline constexpr std::uint16_t NO_SUCH_DRIVE = 0xFF;  // beyond any drive: the client answers 15

// The drive of a path, as the client numbers drives (A = 1): the upper-cased first letter when the
// second character is ':', else CURRENT_DRIVE; NO_SUCH_DRIVE when that first character is no letter.
std::uint16_t DriveNumberOfPath(std::string_view path);

}  // namespace feedback
