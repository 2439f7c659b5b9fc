// The program entry runner: what a program's main calls with its WinMain.
//
// It makes the presenter from KV_UI ("headless"; the renderer comes later, and with no choice the
// run is headless) and KV_UI_SCRIPT (the steps; none means the first wait for input ends the run),
// writes the transcript to KV_UI_TRACE when set, and runs WinMain with the program's instance and
// its arguments joined into one command line. A run the driver stops (an unexpected dialog or
// message box, a step that does not match, input awaited with no step left, steps left when the
// program ended) prints "kv_ui: <what>" on standard error and exits with status 3.
#pragma once

#include "platform/win/windows.h"

namespace win {

using WinMainFunction = int (*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

constexpr int RUN_ABORTED_STATUS = 3;

int RunProgram(int argc, char** argv, WinMainFunction winMain);

}  // namespace win
