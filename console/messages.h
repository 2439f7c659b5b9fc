// Catalogue messages: texts loaded by id from the message catalogue, formatted with one text insert
// and one number, and shown in a message box captioned with the severity's catalogue text.
//
// The catalogue is the library in g_console.catalogueLibrary, loaded at start-up; without it every
// id is an invalid one. A catalogue text comes from data, so it is formatted only with the arguments its conversions
// ask for, and never reads one that is not there (see platform/format).
#pragma once

#include <cstdint>
#include <string_view>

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

}  // namespace console
