// Command-line parsing. An option is "/" or "-" and one letter in either case; the valued options
// need "=" right after the letter. Each setting may be given once, by option or by position.
#include "workstation/kvepath/command_line.h"

#include <optional>

#include "platform/dos/ascii.h"
#include "workstation/kvepath/exit_codes.h"

namespace kvepath {
namespace {

// One setting that may come from an option or a positional parameter, but only once.
struct TSetting {
  std::optional<std::string> value;
  int twiceCode;

  int Give(std::string text) {
    if (value) return twiceCode;
    value = std::move(text);
    return EXIT_EDITED;
  }
};

struct TParseState {
  std::optional<TEditFunction> function;
  std::optional<std::string> path;
  TSetting variable{{}, EXIT_VARIABLE_TWICE};
  TSetting inFile{{}, EXIT_INFILE_TWICE};
  TSetting outFile{{}, EXIT_OUTFILE_TWICE};
  int positionals = 0;
};

int TakeOption(const std::string& argument, TParseState& state) {
  const char letter = argument.size() > 1 ? dos::ToUpperAscii(argument[1]) : '\0';
  TSetting* setting = nullptr;
  switch (letter) {
    case '?':
    case 'H':
      return EXIT_USAGE;
    case 'A':
    case 'S':
    case 'R':
      if (state.function) return EXIT_FUNCTION_TWICE;
      state.function = letter == 'A' ? TEditFunction::Add : letter == 'S' ? TEditFunction::Set : TEditFunction::Remove;
      return EXIT_EDITED;
    case 'I':
      setting = &state.inFile;
      break;
    case 'O':
      setting = &state.outFile;
      break;
    case 'V':
      setting = &state.variable;
      break;
    default:
      return EXIT_UNRECOGNIZED_OPTION;
  }
  if (setting->value) return setting->twiceCode;
  // "/V=" with nothing after it names nothing, the same as "/V" alone (an empty variable would
  // never match a line and would append "SET =<path>"; an empty file name names no file).
  if (argument.size() < 4 || argument[2] != '=') return EXIT_INVALID_SEPARATOR;
  return setting->Give(argument.substr(3));
}

int TakePositional(const std::string& argument, TParseState& state) {
  switch (state.positionals++) {
    case 0: {
      std::string path = argument;
      if (!path.empty() && path.back() == ';') path.pop_back();
      if (path.empty()) return EXIT_INVALID_PATH;
      // Entries are compared without their trailing "\", so the path is too; a lone "\" would
      // leave nothing to add and is refused like an empty path.
      if (path.back() == '\\') path.pop_back();
      if (path.empty()) return EXIT_INVALID_PATH;
      state.path = std::move(path);
      return EXIT_EDITED;
    }
    case 1:
      if (argument.empty()) return EXIT_INVALID_SEPARATOR;  // no variable has an empty name
      return state.variable.Give(argument);
    case 2:
      return state.inFile.Give(argument);
    case 3:
      return state.outFile.Give(argument);
    default:
      return EXIT_TOO_MANY_PARAMETERS;
  }
}

}  // namespace

int ParseCommandLine(const std::vector<std::string>& arguments, TEditRequest& request) {
  if (arguments.empty()) return EXIT_USAGE;
  TParseState state;
  for (const std::string& argument : arguments) {
    const bool isOption = !argument.empty() && (argument[0] == '/' || argument[0] == '-');
    const int code = isOption ? TakeOption(argument, state) : TakePositional(argument, state);
    if (code != EXIT_EDITED) return code;
  }
  if (!state.path) return EXIT_MISSING_PATH;
  request.function = state.function.value_or(TEditFunction::Add);
  request.path = *state.path;
  request.variable = state.variable.value.value_or(std::string(DEFAULT_VARIABLE));
  request.inFile = state.inFile.value.value_or(std::string(DEFAULT_INFILE));
  request.outFile = state.outFile.value.value_or(request.inFile);
  return EXIT_EDITED;
}

}  // namespace kvepath
