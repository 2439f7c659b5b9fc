// Reading a job's script log (.ILF): text lines ending in CR LF, made of sections that each begin
// with a line "++++", a line with the node name and a line with the node's status code in
// hexadecimal, followed by the section's log text up to the next "++++" line or the end of the file.
// A node may have several sections; its status text tells them apart.
//
// Invariants: a log text block holds at most LOG_TEXT_LIMIT characters and always ends in a NUL;
// the previous block is freed only when a new section was found; only the found section's own
// lines are taken, never the sections after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/result_codes.h"

namespace console {

inline constexpr std::size_t LOG_TEXT_LIMIT = 32000;
inline constexpr std::size_t LOG_BLOCK_SIZE = LOG_TEXT_LIMIT + 1;
// A node name, as the dialogs keep it (49 characters and the NUL).
inline constexpr std::size_t NODE_NAME_ROOM = 50;

// "F:\KELVAN\JOBS\SD002A\SD002A.ILF".
std::string ScriptLogPath(char consoleDrive, std::uint16_t jobNumber);

// Does the log line (its end of line included or not) equal the text, letter case ignored? Only
// the line's first 79 characters before its first CR count.
[[nodiscard]] bool MatchIlfLine(std::string_view line, std::string_view text);

// Finds the section of the node whose status text (blank-padded to 39 characters, as the rows
// carry it) matches, in the job's script log on the console drive, and loads its text into a new
// zero-filled block of LOG_BLOCK_SIZE bytes in place of *logText (a memory block or nullptr).
// RC_OK when found, RC_END_OF_FILE when there is no such section, RC_OPEN_FAILED when the log
// cannot be opened, RC_NO_MEMORY when no block could be had (the old one is then kept).
ConsoleResult ReadIlfSection(std::uint16_t jobNumber, std::string_view nodeName, std::string_view statusText,
                             char*& logText);

}  // namespace console
