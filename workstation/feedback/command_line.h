// The command line both feedback programs share: four arguments, the usage text, the digit checks
// of the return code and the record number, and how a result becomes an exit code.
//
// A failing run never ends with exit code 0: a result whose low byte is 0 exits with its high
// byte instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace feedback {

inline constexpr int FEEDBACK_ARGUMENT_COUNT = 4;

// Exit codes besides the results of the calls a program makes.
inline constexpr int FEEDBACK_EXIT_BAD_RETCODE = 12;
inline constexpr int FEEDBACK_EXIT_BAD_RECNUM = 13;
inline constexpr int FEEDBACK_EXIT_READ_FAILED = 14;
inline constexpr int FEEDBACK_EXIT_WRITE_FAILED = 15;
inline constexpr int FEEDBACK_EXIT_USAGE = 255;

// The value of an environment variable; an unset one counts as empty.
std::string EnvironmentValue(const char* name);
// Writes the text to standard output at once.
void PrintText(std::string_view text);

// The program path without its directory and extension ("/opt/kv/kvfdbk" -> "kvfdbk").
std::string ProgramNameOf(std::string_view argv0, std::string_view fallback);

std::string UsageText(std::string_view programName);

// The value of an argument made of decimal digits only ("" counts as 0); nothing for any other
// character, or for a value a 16-bit word cannot hold.
std::optional<std::uint16_t> DecimalArgument(std::string_view text);

// The two messages of a list or log that cannot be set up or opened.
std::string InitFailureMessage(int rc1, int rc2);
std::string OpenFailureMessage(std::string_view listPath, int rc1, int rc2);
// The result of a failed library call: RC1, or RC2 when RC1 is 0, so the failure never reads as
// success.
int FailureResult(int rc1, int rc2);

// The process exit code of a result: 0 only for 0; otherwise its low byte, or its high byte when
// the low byte is 0 (0x8800 exits with 0x88).
int ExitCodeOf(int result);

}  // namespace feedback
