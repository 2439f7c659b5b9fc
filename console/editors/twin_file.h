// Writing a list file through a twin: the new contents go to a sibling file first and replace the
// old file only once they are complete, so a failed write leaves the old file as it was.
//
// The twin of "LIST.SDF" is "LIST.$DF": the first letter of the extension becomes '$', so twins are
// never listed under their list's pattern and two lists of one base name never share a twin.
#pragma once

#include <string>
#include <string_view>

#include "console/result_codes.h"

namespace console {

std::string TwinPath(std::string_view path);

// Puts the finished twin in the place of path: RC_WRITE_FAILED when the old file cannot be taken
// away (the twin is deleted, path stays as it was) or the twin cannot take its name (the twin is
// kept: it holds the only copy).
ConsoleResult ReplaceWithTwin(std::string_view twin, std::string_view path);

}  // namespace console
