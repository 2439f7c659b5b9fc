// The keyboard and screen of OS/2 text-mode programs: character read with and without waiting,
// peek, and the teletype write.
//
// Keys come from, in this order: a script of keys (SetKeyScript, or the bytes of KV_KBD_SCRIPT
// for a program run by a test); the terminal on standard input, put into raw mode (no line
// editing, no echo) at the first read and restored when the program ends, by return, exit or a
// terminating signal; or nowhere, when standard input is no terminal: every read then answers
// "no key" at once, also a read that would wait. An exhausted script answers "no key" too.
#pragma once

#include <string>

#include "platform/os2/os2def.h"

using HKBD = USHORT;
using HVIO = USHORT;

struct KBDKEYINFO {
  UCHAR chChar = 0;
  UCHAR chScan = 0;
  UCHAR fbStatus = 0;  // KBDTRF_FINAL_CHAR_IN when a key is there
  UCHAR bNlsShift = 0;
  USHORT fsState = 0;
  ULONG time = 0;
};
using PKBDKEYINFO = KBDKEYINFO*;

inline constexpr USHORT IO_WAIT = 0;
inline constexpr USHORT IO_NOWAIT = 1;
inline constexpr UCHAR KBDTRF_FINAL_CHAR_IN = 0x40;

USHORT KbdCharIn(PKBDKEYINFO key, USHORT wait, HKBD keyboard);
// The next key without taking it; fbStatus 0 when none is waiting.
USHORT KbdPeek(PKBDKEYINFO key, HKBD keyboard);
// Writes the text to standard output as it is.
USHORT VioWrtTTY(const char* text, USHORT length, HVIO screen);

namespace os2 {

// Replaces the keys still to come with these bytes (tests).
void SetKeyScript(std::string keys);
// Puts the terminal back as it was before the first read (also done at the program's end).
void RestoreKeyboard();

}  // namespace os2
