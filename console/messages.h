// Catalogue messages: texts loaded by id from the message catalogue, formatted with one text insert
// and one number, and shown in a message box captioned with the severity's catalogue text.
//
// The catalogue is the library in g_console.catalogueLibrary, loaded at start-up; without it every
// id is an invalid one. A catalogue text comes from data, so it is formatted only with the arguments its conversions
// ask for, and never reads one that is not there (see platform/format).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/format/format.h"
#include "platform/win/windows.h"

namespace console {

// Texts are at most 255 characters.
inline constexpr int MESSAGE_ROOM = 256;

// The formatted text of catalogue message `id`, or the invalid-message-ID text naming the id when
// the catalogue has no such text. The text is in one buffer shared by all calls: the next call
// overwrites it.
const char* FormatString(UINT id, std::string_view insert = {}, std::int32_t number = 0);

// Shows the formatted message with the caption of `severity` (1 "Error", 2 "Warning",
// 3 "Information"; anything else "*** INVALID SEVERITY CODE ***") and returns the box's answer.
int ShowStringMessage(HWND window, UINT id, int severity, UINT style, std::string_view insert = {},
                      std::int32_t number = 0);

// The text of an action code, in the shared buffer of FormatString: for codes 0 to 33 catalogue
// text 4096 + code, or 5376 + code when `failed` is set; for any other code text 48 with the code.
const char* JobActionText(std::int32_t code, bool failed);

// The text of a completion code, in the shared buffer of FormatString: for codes 0 to 33 catalogue
// text 8192 + code; for a negative code whose low byte is 128 or more, the storage-management text
// 9472 + (low byte - 128); for any other code text 64 with the code.
const char* CompletionCodeText(std::int32_t code);

// The outside message library, loaded by name beside the program for each reading.
inline constexpr const char* ERROR_MESSAGE_LIBRARY = "kverrmsg.dll";
// Loads text `id` of the outside message library and formats it with the two arguments into out
// (room bytes, at most MESSAGE_ROOM - 1 characters of text). False, and out empty, when the
// library or the text is not there.
bool ReadErrorMessage(UINT id, format::Arg first, format::Arg second, char* out, std::size_t room);

}  // namespace console
