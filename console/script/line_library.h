// The script-language string libraries: the line library of the current target (formats, words,
// the editor's texts), held by one handle for the whole console while an editor is open, and the
// command-name library, read only while the editor's list is filled.
//
// A string is loaded with a room: it is cut to room - 1 characters, and a missing library or id
// loads as the empty string, never reported. A format from the library fills its conversions only
// when they are exactly the ones its caller passes, in that order; any other format counts as
// missing, so a library text never decides what the builder reads.
#pragma once

#include <array>
#include <span>
#include <cstddef>
#include <string>
#include <string_view>

#include "console/script/script_commands.h"
#include "platform/format/format.h"
#include "platform/win/windows.h"

namespace script {

inline constexpr const char* DOS_LINE_LIBRARY = "DOSLINES.DLL";
inline constexpr const char* DOS_VERB_LIBRARY = "DOSVERBS.DLL";
inline constexpr const char* OS2_LINE_LIBRARY = "OS2LINES.DLL";
inline constexpr const char* OS2_VERB_LIBRARY = "OS2VERBS.DLL";

// Rooms of the shared texts.
inline constexpr int FORMAT_ROOM = 64;
inline constexpr int PIECE_FORMAT_ROOM = 32;
inline constexpr int COMMAND_NAME_ROOM = 512;

// Ids of the editor's texts, in both line libraries.
enum : UINT {
  LINE_EDITOR_CAPTION = 501,
  LINE_TARGET_NAME = 502,
  LINE_UNNAMED_SCRIPT = 503,
  LINE_SAVE_CAPTION = 3001,
  LINE_READ_FAILED = 3002,
  LINE_WRITE_FAILED = 3003,
  LINE_CREATE_FAILED = 3004,
  LINE_SAVE_QUESTION = 3005,
};

// The line library of the current target; null while no editor holds one.
HINSTANCE LineLibrary();
void SetLineLibrary(HINSTANCE library);
// A library handle that LoadLibrary gave, or null for a failed load.
HINSTANCE LoadScriptLibrary(const char* name);

// String `id` of a library, at most room - 1 characters; empty when missing.
std::string LoadLibraryString(HINSTANCE library, UINT id, int room);
inline std::string LoadLineString(UINT id, int room) { return LoadLibraryString(LineLibrary(), id, room); }

// The most conversions a line-library format holds.
inline constexpr std::size_t MAX_FORMAT_CONVERSIONS = 16;

// Does fmt hold exactly these conversions, in this order? False for more than the most.
bool FormatTakesExactly(std::string_view fmt, std::span<const format::ArgKind> kinds);

// The format filled with the arguments, or the empty string when its conversions are not these.
template <typename... Args>
std::string FillFormat(std::string_view fmt, const Args&... args) {
  static_assert(sizeof...(Args) > 0);
  static_assert(sizeof...(Args) <= MAX_FORMAT_CONVERSIONS);
  const std::array<format::ArgKind, sizeof...(Args)> kinds = {format::Arg(args).kind...};
  if (!FormatTakesExactly(fmt, kinds)) return {};
  return format::Format(fmt, {format::Arg(args)...});
}

// Line-library format `id` (room 64 unless told) filled with the arguments.
template <typename... Args>
std::string FillLineFormat(UINT id, int room, const Args&... args) {
  return FillFormat(LoadLineString(id, room), args...);
}

}  // namespace script
