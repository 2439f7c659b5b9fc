// The editor's command line: options and positional parameters into one edit request.
//
// Parsing stops at the first fault and gives its exit code; a request is only complete (every
// default filled in) when the result is EXIT_EDITED.
#pragma once

#include <string>
#include <vector>

namespace kvepath {

enum class TEditFunction { Add, Set, Remove };

struct TEditRequest {
  TEditFunction function = TEditFunction::Add;
  std::string path;      // one trailing ";" and then one trailing "\" dropped; never empty
  std::string variable;  // never empty
  std::string inFile;
  std::string outFile;
};

// `arguments` excludes the program's name. Returns EXIT_EDITED or the exit code of the fault.
int ParseCommandLine(const std::vector<std::string>& arguments, TEditRequest& request);

}  // namespace kvepath
