// The program entry runner: what a program's main calls with its WinMain.
//
// It chooses the presenter: the Qt renderer (platform/ui/qt, when built) where KV_UI=qt, or where
// KV_UI is unset, no script is given and a display is there; otherwise the headless driver with
// the steps of KV_UI_SCRIPT (none means the first wait for input ends the run), writing the
// transcript to KV_UI_TRACE when set. WinMain runs with the program's instance and its arguments
// joined into one command line. A run the driver stops (an unexpected dialog or
// message box, a step that does not match, input awaited with no step left, steps left when the
// program ended) prints "kv_ui: <what>" on standard error and exits with status 3.
#pragma once

#include "platform/win/windows.h"

namespace win {

using WinMainFunction = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

constexpr int RUN_ABORTED_STATUS = 3;

int RunProgram(int argc, char** argv, WinMainFunction winMain);

}  // namespace win
