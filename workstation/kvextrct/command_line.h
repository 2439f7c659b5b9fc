// The raw command line of the extract: the program name followed by the argument string, as the
// workstation's system handed them to a program, rebuilt here from the host's arguments.
#pragma once

#include <string>

namespace kvextrct {

// The program name is quoted whenever it holds a blank, comma or quote, so it stays the first
// word. An argument that holds a blank and would not stay one word as typed is put in double
// quotes (its double quotes doubled): the host's shell had quoted it. Every other argument is
// passed as typed, so commas separate words and quotes after "=" open values, as on the
// original command line.
std::string GetCommandLine(int argc, const char* const* argv);

}  // namespace kvextrct
