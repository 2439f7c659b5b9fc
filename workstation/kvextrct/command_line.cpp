// Rebuilding the raw command line from the host's argument vector.
#include "workstation/kvextrct/command_line.h"

#include <string_view>

#include "workstation/kvextrct/extract_options.h"

namespace kvextrct {
namespace {

// Joins the program name and the arguments with single blanks, wrapping a word in quotes where the
// tokenizer would otherwise split it.
std::string DoubleQuoted(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

bool NeedsQuotes(std::string_view argument) {
  // TokenizeCommandLine itself decides: "FILE= A.FLE" has a blank but gives one word and passes
  // bare, while "USER=A B" gives two and is quoted.
  return argument.find(' ') != std::string_view::npos && TokenizeCommandLine(argument).size() > 1;
}

}  // namespace

std::string GetCommandLine(int argc, const char* const* argv) {
  std::string line;
  // An argument list without a program name still gets a first word.
  const std::string_view program = argc > 0 && argv[0] != nullptr ? argv[0] : "KVEXTRCT";
  line += program.find_first_of(" ,'\"") == std::string_view::npos ? std::string(program) : DoubleQuoted(program);
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    line += ' ';
    line += NeedsQuotes(argument) ? DoubleQuoted(argument) : std::string(argument);
  }
  return line;
}

}  // namespace kvextrct
