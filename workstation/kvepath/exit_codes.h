// The editor's exit codes and the one message printed for each.
//
// The numbers are what install scripts test after running the program; they never change.
#pragma once

#include <string>
#include <string_view>

namespace kvepath {

enum : int {
  EXIT_EDITED = 0,
  EXIT_USAGE = 100,
  EXIT_TOO_MANY_PARAMETERS = 101,
  EXIT_INVALID_PATH = 102,
  EXIT_MISSING_PATH = 103,
  EXIT_UNRECOGNIZED_OPTION = 104,
  EXIT_INVALID_SEPARATOR = 105,
  EXIT_INFILE_TWICE = 106,
  EXIT_FUNCTION_TWICE = 107,
  EXIT_OUTFILE_TWICE = 108,
  EXIT_VARIABLE_TWICE = 109,
  EXIT_OUTPUT_FAILED = 110,
  EXIT_INPUT_FAILED = 111,
  EXIT_VARIABLE_NOT_FOUND = 112,
  EXIT_ALREADY_PRESENT = 113,
  EXIT_NOT_PRESENT = 114,
};

inline constexpr std::string_view DEFAULT_VARIABLE = "PATH";
inline constexpr std::string_view DEFAULT_INFILE = "C:\\AUTOEXEC.BAT";

// The text printed (before its line end) when the program ends with `code`; the usage text
// names the program as `programName`.
std::string ExitMessage(int code, std::string_view programName);

}  // namespace kvepath
