// A small program with a dialog of every control class, written as the programs are (over the
// ObjectWindows-like classes), for driving through the headless driver.
#pragma once

#include <string>

#include "platform/win/windows.h"

namespace demo {

enum : int {
  ID_NAME = 101,       // upper-case edit
  ID_DIGITS = 102,     // edit that refuses everything but digits, with a beep
  ID_SORTED = 103,     // sorted list
  ID_INDEX = 104,      // static: the index the last add got
  ID_ADD = 105,        // adds the name to the sorted list
  ID_MULTI = 106,      // extended-selection list
  ID_COMBO = 107,      // drop-down list
  ID_CHECK = 108,
  ID_RADIO_A = 109,
  ID_RADIO_B = 110,
  ID_GROUP = 111,
  ID_SCROLL = 112,
  ID_SECRET = 113,     // password edit
  ID_NESTED = 120,     // runs the nested modal dialog
  ID_ASK = 121,        // asks a question in a message box
  ID_COPY = 122,       // a long copy under a modeless progress window
  ID_BROADCAST = 123,  // broadcasts a registered message
  ID_TIMER = 124,      // starts a one-second timer
  ID_TICKS = 125,      // static: the ticks so far
  ID_NESTED_EDIT = 201,
  ID_PROGRESS_COUNT = 301,
};

constexpr int COPY_BLOCKS = 1000;

// The main window prints "main window destroyed" on WM_DESTROY, the program's shutdown path.
// The program's entry; the summary of what the user left in the dialog is in Summary() after it.
int DemoMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
const std::string& Summary();

}  // namespace demo
