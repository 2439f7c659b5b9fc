// The line builders: one script line from a command record, made of the line library's formats and
// words of the current target. The same record always gives the same line.
//
// The line is written into a ScriptLineBuffer (SCRIPT_LINE_BUFFER_BYTES, zero-filled by the
// caller), NUL-terminated and ending in CR LF. A line that would not fit the buffer keeps its head
// and its CR LF; the editor cuts every line to its target's limit, far below the buffer, before it
// inserts it.
#pragma once

#include <cstddef>
#include <string>

#include "console/script/script_commands.h"

namespace script {

// record may be null for DOS type 22 and OS/2 type 13, which read none.
void BuildDosScriptLine(int type, const void* record, char* lineBuffer);
void BuildOs2ScriptLine(int type, const void* record, char* lineBuffer);

namespace detail {
// The built text plus CR LF into the buffer, cut so that the CR LF always fits.
void FinishScriptLine(const std::string& text, char* lineBuffer);
// Copies a record's text field, bounded by its array.
template <std::size_t N>
std::string Field(const char (&text)[N]) {
  std::size_t n = 0;
  while (n < N && text[n] != 0) ++n;
  return std::string(text, n);
}
}  // namespace detail

}  // namespace script
