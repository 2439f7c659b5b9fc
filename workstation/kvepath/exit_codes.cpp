// Messages of the exit codes; the usage text is kept byte for byte, tabs and trailing blanks too.
#include "workstation/kvepath/exit_codes.h"

#include <array>
#include <utility>

namespace kvepath {
namespace {

// Three "%s": the program's name, the default variable, the default input file.
constexpr std::string_view USAGE_FORMAT =
    "Usage: %s [option] <path> [<variable> [<infile> [<outfile> ]]]\n\n"
    "  Edits environment settings in a command file.\t\n\n"
    "  Generally, this is used to add to the PATH variable in\n"
    "  the config.sys file; as to include the directory of a newly\n"
    "  distributed and installed software package.\t\t\n"
    "  It can edit any text file which has environmental settings.\n"
    "  It can edit any kind of env setting of the form SET var=, \n"
    "  or var=.  It can also edit PATH commands.\t\n"
    "  It can perform any of the following editing functions:\n"
    "      add to the variable (if not already present),\n"
    "      replace (set) the variable definition with a new setting,\n"
    "      remove a setting from the variable definition.\t\n"
    "  All instances of the environment definition will be edited.\n"
    "  Some of the arguments can be given with options or parameters\n\n"
    "  Options:\t\t\t\t\t\t\n"
    "  /A            Adds <path> to the variable.  (default).\n"
    "  /S            Sets the variable to <path>.\t\t\n"
    "  /R            Removes <path> from the variable.\t\n"
    "  /V=variable\tVariable to be edited.\t\t\t\n"
    "  /I=infile\tInput file (to be edited).\t\t\n"
    "  /O=outfile\tOutput file.\t\t\t\t\n"
    "  /H\t\tHelp.  Prints out usage.\t\t\n\n"
    "  Parameters:\t\t\t\t\t\t\n"
    "  <path>        [drive:]dir string to be edited in the env var.\n"
    "  <variable>    Variable to be edited.  (default is %s).\n"
    "  <infile>      File to be edited.  (default is %s).\t\n"
    "  <outfile>     Output file. (default is <infile>).\t\n"
    "  ";

// Searched by number, so the order of the rows is free. EXIT_EDITED and EXIT_USAGE have no row
// because ExitMessage answers them without the table. A new code needs a row here and a larger
// array size; without a row it would print as an empty line, just like success.
constexpr std::array<std::pair<int, std::string_view>, 14> MESSAGES = {{
    {EXIT_TOO_MANY_PARAMETERS, "Too many parameters."},
    {EXIT_INVALID_PATH, "Invalid path."},
    {EXIT_MISSING_PATH, "Missing path parameter."},
    {EXIT_UNRECOGNIZED_OPTION, "Unrecognized option."},
    {EXIT_INVALID_SEPARATOR, "Invalid option separator."},
    {EXIT_INFILE_TWICE, "Already specified an infile."},
    {EXIT_FUNCTION_TWICE, "Already specified edit function."},
    {EXIT_OUTFILE_TWICE, "Already specified an outfile."},
    {EXIT_VARIABLE_TWICE, "Already specified a var name."},
    {EXIT_OUTPUT_FAILED, "Error opening output file."},
    {EXIT_INPUT_FAILED, "Error opening input file."},
    {EXIT_VARIABLE_NOT_FOUND, "Variable was not found."},
    {EXIT_ALREADY_PRESENT, "Path is already in the variable"},
    {EXIT_NOT_PRESENT, "Can't find path to remove"},
}};

std::string UsageText(std::string_view programName) {
  // Filled in by position, so this order must follow the markers in USAGE_FORMAT, and there must
  // be one insert for each marker: the loop takes the next insert without checking that one is
  // left.
  const std::array<std::string_view, 3> inserts = {programName, DEFAULT_VARIABLE, DEFAULT_INFILE};
  std::string text;
  std::size_t next = 0;
  std::size_t start = 0;
  // Only "%s" is special; any other character, a lone "%" included, is copied as it stands. The
  // search runs over the format and not over the text built so far, so a program name that
  // contains "%s" is printed unchanged.
  for (std::size_t at = USAGE_FORMAT.find("%s"); at != std::string_view::npos; at = USAGE_FORMAT.find("%s", start)) {
    text.append(USAGE_FORMAT.substr(start, at - start));
    text.append(inserts[next++]);
    // Steps over the two characters of the marker. The first one is at 7, so "Usage: " is copied,
    // the program's name follows, and the next search starts at 9.
    start = at + 2;
  }
  // What follows the last marker still has to be copied, here the end of the <infile> line and the
  // <outfile> line.
  text.append(USAGE_FORMAT.substr(start));
  return text;
}

}  // namespace

std::string ExitMessage(int code, std::string_view programName) {
  if (code == EXIT_USAGE) return UsageText(programName);
  for (const auto& [number, text] : MESSAGES) {
    if (number == code) return std::string(text);
  }
  // Reached for EXIT_EDITED and for a number without a row. The caller adds the line end itself,
  // so success shows as an empty line.
  return {};
}

}  // namespace kvepath
