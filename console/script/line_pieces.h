// What the DOS and OS/2 line builders share: the option words, and the lines of the commands that
// are the same in both languages but for their format's id.
#pragma once

#include <string>

#include "console/script/script_commands.h"
#include "platform/win/windows.h"

namespace script::detail {

// Option words are at most three characters; some pieces read only two of them.
std::string Word(UINT id);
std::string ShortWord(UINT id);
std::string WordIf(bool set, UINT id);

std::string TextLine(UINT format, const TextCommandRecord& r);
std::string EnvironmentLine(const EnvCommandRecord& r);
std::string CheckDirectoryLine(UINT format, const TextCommandRecord& r);
std::string DiskSpaceLine(UINT format, const DiskSpaceCommandRecord& r);

// The frame of both builders: their working memory taken first (without it there is no line),
// the command's rule run (a missing record gives an empty line), and the CR LF appended.
using LineRule = std::string (*)(int type, const void* record);
void RunLineBuilder(LineRule rule, int type, const void* record, bool needsRecord, char* lineBuffer);

template <typename T>
const T& As(const void* record) {
  return *static_cast<const T*>(record);
}

}  // namespace script::detail
