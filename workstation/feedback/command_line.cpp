// Argument handling of the feedback programs.
#include "workstation/feedback/command_line.h"

#include <cstdio>
#include <cstdlib>

#include "platform/format/format.h"

namespace feedback {

// Turns program arguments into values, and library results into message text and a process exit
// code. The functions keep no state and can be called in any order. FailureResult first folds a
// pair of return codes into one int, and ExitCodeOf then narrows such an int to the eight bits a
// process can hand back.
std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void PrintText(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

std::string ProgramNameOf(std::string_view argv0, std::string_view fallback) {
  const std::size_t slash = argv0.find_last_of("/\\:");
  std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  // Only the last extension goes, so "a.b.exe" gives "a.b". A dot at position 0 stays, or ".kv"
  // would become an empty name.
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  return std::string(name.empty() ? fallback : name);
}

std::string UsageText(std::string_view programName) {
  return format::Format("USAGE:\n   %s <ret code> <log rec num> <log filename> <sfl filename>\n", {programName});
}

std::optional<std::uint16_t> DecimalArgument(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after each digit, so the value is at most 65535 before the next multiplication and a
    // long run of digits cannot wrap round to a small number.
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

std::string InitFailureMessage(int rc1, int rc2) {
  return format::Format("Error initializing Send File List.\n RC1 = %d, RC2 = %d", {rc1, rc2});
}

std::string OpenFailureMessage(std::string_view listPath, int rc1, int rc2) {
  return format::Format("Error opening Send File List: %s\n RC1 = %d, RC2 = %d", {listPath, rc1, rc2});
}

int FailureResult(int rc1, int rc2) { return rc1 != 0 ? rc1 : rc2; }

int ExitCodeOf(int result) {
  if (result == 0) return 0;
  const unsigned bits = static_cast<unsigned>(result);
  if ((bits & 0xFF) != 0) return static_cast<int>(bits & 0xFF);
  if ((bits & 0xFF00) != 0) return static_cast<int>((bits >> 8) & 0xFF);
  return FEEDBACK_EXIT_USAGE;  // a result with neither byte set still must not read as success
}

}  // namespace feedback
