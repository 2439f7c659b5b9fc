// The choice of presenter and the windowed run of a program.
#include "platform/ui/qt/choice.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <QApplication>

#include "platform/ui/qt/renderer.h"
#include "platform/win/win.h"

namespace ui::qt {

namespace {

// Picks the presenter from environment variables and, when that is Qt, runs the program under the
// renderer. RunInWindowsIfChosen prints the choice's note, then returns either nothing, which
// leaves the run to the caller, or the windowed run's status. Variables are read only through the
// given reader, so the rules can be tried without touching the process environment. A variable set
// to an empty string counts as unset throughout.
bool Set(const TEnvironmentReader& environment, const char* name) {
  const char* value = environment(name);
  return value != nullptr && *value != 0;
}

}  // namespace

TPresenterChoice ChoosePresenter(const TEnvironmentReader& environment) {
  bool display = Set(environment, "DISPLAY") || Set(environment, "WAYLAND_DISPLAY");
  const char* kind = environment("KV_UI");
  std::string_view chosen = kind != nullptr ? kind : "";
  if (chosen == "headless") return {TPresenterKind::Headless, ""};
  // Tested before KV_UI_SCRIPT, so an explicit qt opens windows even when a script is named.
  if (chosen == "qt") {
    if (display || Set(environment, "QT_QPA_PLATFORM")) return {TPresenterKind::Qt, ""};
    return {TPresenterKind::Headless, "KV_UI=qt needs a display (DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM); running headless"};
  }
  if (!chosen.empty())
    return {TPresenterKind::Headless, "KV_UI=" + std::string(chosen) + " is neither qt nor headless; running headless"};
  // QT_QPA_PLATFORM does not count here: with KV_UI unset and only QT_QPA_PLATFORM=offscreen set,
  // the run is headless.
  if (Set(environment, "KV_UI_SCRIPT") || !display) return {TPresenterKind::Headless, ""};
  return {TPresenterKind::Qt, ""};
}

TPresenterChoice ChoosePresenter() {
  return ChoosePresenter([](const char* name) -> const char* { return std::getenv(name); });
}

int RunProgramInWindows(int argc, char** argv, win::WinMainFunction winMain) {
  // QApplication keeps a reference to this count, so the variable must outlive it. A count of 1
  // shows Qt the program name alone, and it cannot remove options from argv before the loop below
  // joins them.
  int qtArgc = argc > 0 ? 1 : 0;  // the program's own arguments are not Qt's
  QApplication application(qtArgc, argv);
  std::string commandLine;
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
  // Declared after the application so that it is destroyed first, since Qt widgets need a living
  // QApplication.
  TQtRenderer renderer;
  renderer.Attach();
  try {
    int status = winMain(win::ProgramInstance(), win::PreviousInstance(), commandLine.data(), SW_SHOWNORMAL);
    renderer.Detach();
    return status;
  } catch (const win::TRunAborted& aborted) {
    renderer.Detach();
    std::fprintf(stderr, "kv_ui: %s\n", aborted.what());
    return win::RUN_ABORTED_STATUS;
  }
}

std::optional<int> RunInWindowsIfChosen(int argc, char** argv, win::WinMainFunction winMain) {
  TPresenterChoice choice = ChoosePresenter();
  if (!choice.note.empty()) std::fprintf(stderr, "kv_ui: %s\n", choice.note.c_str());
  if (choice.kind != TPresenterKind::Qt) return std::nullopt;
  return RunProgramInWindows(argc, argv, winMain);
}

}  // namespace ui::qt
