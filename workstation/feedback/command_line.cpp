// Argument handling of the feedback programs.
#include "workstation/feedback/command_line.h"

#include "platform/format/format.h"

namespace feedback {

std::string ProgramNameOf(std::string_view argv0, std::string_view fallback) {
  const std::size_t slash = argv0.find_last_of("/\\:");
  std::string_view name = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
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
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

int ExitCodeOf(int result) {
  if (result == 0) return 0;
  const unsigned bits = static_cast<unsigned>(result);
  if ((bits & 0xFF) != 0) return static_cast<int>(bits & 0xFF);
  if ((bits & 0xFF00) != 0) return static_cast<int>((bits >> 8) & 0xFF);
  return FEEDBACK_EXIT_USAGE;  // a result with neither byte set still must not read as success
}

}  // namespace feedback
