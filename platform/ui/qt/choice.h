// Which presenter a program starts with, and the windowed run.
//
// KV_UI=qt or KV_UI=headless chooses. Without a choice a run with a script (KV_UI_SCRIPT) is
// headless, since the script is the driver's; otherwise the windows are shown when a display is
// there (DISPLAY or WAYLAND_DISPLAY) and the run is headless when not. KV_UI=qt also counts a
// platform named in QT_QPA_PLATFORM (offscreen, vnc, ...) as a display; without any, the run is
// headless and says why.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/ui/program.h"

namespace ui::qt {

enum class TPresenterKind { Headless, Qt };

struct TPresenterChoice {
  TPresenterKind kind = TPresenterKind::Headless;
  std::string note;  // what to tell the person on standard error ("" when nothing)
};

using TEnvironmentReader = std::function<const char*(const char* name)>;
TPresenterChoice ChoosePresenter(const TEnvironmentReader& environment);
TPresenterChoice ChoosePresenter();  // from the process environment

// Runs WinMain with the Qt renderer as the presenter: the exit status of WinMain, or
// win::RUN_ABORTED_STATUS when the run was stopped ("kv_ui: <why>" on standard error).
int RunProgramInWindows(int argc, char** argv, win::WinMainFunction winMain);

// The entry runner's step: when the choice is Qt, the windowed run's status; otherwise nothing
// (after telling the person why, when KV_UI asked for something else), and the run is headless.
std::optional<int> RunInWindowsIfChosen(int argc, char** argv, win::WinMainFunction winMain);

}  // namespace ui::qt
