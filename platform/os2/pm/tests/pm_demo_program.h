// A small Presentation Manager program for the tests: a standard frame with a menu and
// accelerators, a client with an owner-drawn list box, an entry field with a text limit and a
// push button, a one-second timer, a dialog from a template, message boxes and help.
//
// The client writes down the PM messages it receives (DemoLog), so tests compare the flow with a
// table. Tests that also see the Windows face define KV_OS2PM_IMPLEMENTATION and include the
// window core's headers first.
#pragma once

#include <string>
#include <vector>

#include "platform/os2/pm/os2pm.h"

namespace pmdemo {

using namespace os2pm;

inline constexpr USHORT ID_RESOURCES = 77;
inline constexpr USHORT ID_LIST = 100;
inline constexpr USHORT ID_ENTRY = 101;
inline constexpr USHORT ID_ADD = 102;
inline constexpr USHORT CMD_OPEN = 10;
inline constexpr USHORT CMD_EXIT = 16;
inline constexpr USHORT CMD_ABOUT = 15;
inline constexpr USHORT CMD_HELP_INDEX = 24;
inline constexpr USHORT CMD_KEYS_HELP = 23;
inline constexpr USHORT CMD_ACCEL_ADD = 1034;
inline constexpr USHORT ID_ABOUT_DIALOG = 101;
inline constexpr USHORT ID_ABOUT_NAME = 1003;
inline constexpr USHORT ID_TIMER = 99;

struct DemoEntry {
  USHORT msg = 0;
  long a = 0, b = 0;  // the message's values that matter (ids, codes, item and states)
  bool operator==(const DemoEntry&) const = default;
};
std::vector<DemoEntry>& DemoLog();
// The text the about dialog's entry held when it closed.
std::string& DemoDialogText();

// The program's entry; returns 0.
int DemoMain();

}  // namespace pmdemo
