// Texts between the window core and Qt: the core keeps 8-bit ANSI bytes (read and shown as
// Latin-1), multi-line edits break lines with CR LF where Qt uses LF, and the core's texts are read
// only through the public calls (so a subclassed control answers as it would to the system).
//
// Invariants: a conversion never reads past the text; a character Latin-1 cannot hold is dropped,
// never turned into bytes the program did not type; index maps stay inside the text.
#pragma once

#include <string>
#include <string_view>

#include <QString>

#include "platform/win/windows.h"

namespace ui::qt {

QString FromAnsi(std::string_view text);
std::string ToAnsi(const QString& text);

// "a\r\nb" <-> "a\nb", and the positions in one of the other.
QString FromCrLf(std::string_view text);
int QtIndexOf(std::string_view crLfText, int coreIndex);
int CoreIndexOf(std::string_view crLfText, int qtIndex);

// Windows' '&' markers: "&Add" -> "Add", "&&" -> "&".
QString WithoutMnemonics(const QString& text);

std::string WindowTextOf(HWND window);
std::string ClassNameOf(HWND window);
DWORD StyleOf(HWND window);
bool IsChildWindow(HWND window);
// The top-level window a window lies in (itself for a top-level one).
HWND TopLevelWindowOf(HWND window);

}  // namespace ui::qt
