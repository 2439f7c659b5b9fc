// The program entry runner: real windows when chosen and built, else the headless driver.
#include "platform/ui/program.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/ui/driver.h"
#include "platform/ui/script.h"
#include "platform/win/win.h"
#ifdef KV_UI_WITH_QT
#include "platform/ui/qt/choice.h"
#endif
#ifdef KV_UI_WITH_PDF
#include "platform/win/pdf/pdf_writer.h"
#endif

namespace win {

// Joins the desktop first, then offers the run to the Qt choice where that is built; a status from
// there is returned at once, and an empty result goes on to the headless driver. The script is
// read and parsed whole before winMain is called, so an unreadable or malformed one ends the run
// before the program starts. The driver is detached before either outcome is reported, and steps
// left over after a normal return replace the program's own status with RUN_ABORTED_STATUS.
int RunProgram(int argc, char** argv, WinMainFunction winMain) {
  // Alone when the workstation's desktop cannot be reached: the program still runs.
  JoinDesktop();
#ifdef KV_UI_WITH_PDF
  win::pdf::InstallPdfWriter();
#endif
#ifdef KV_UI_WITH_QT
  if (std::optional<int> status = ui::qt::RunInWindowsIfChosen(argc, argv, winMain)) return *status;
#else
  // Unset, empty and "headless" pass silently; any other value, "qt" included, gets the note and
  // the run still goes on.
  const char* kind = std::getenv("KV_UI");
  if (kind != nullptr && *kind != 0 && std::string(kind) != "headless")
    std::fprintf(stderr, "kv_ui: KV_UI=%s is not built here; running headless\n", kind);
#endif
  std::vector<ui::TStep> steps;
  if (const char* script = std::getenv("KV_UI_SCRIPT"); script != nullptr && *script != 0) {
    std::ifstream in(script, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "kv_ui: cannot read the script %s\n", script);
      return RUN_ABORTED_STATUS;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!ui::ParseScript(text.str(), steps, error)) {
      std::fprintf(stderr, "kv_ui: %s: %s\n", script, error.c_str());
      return RUN_ABORTED_STATUS;
    }
  }
  ui::THeadlessDriver driver(std::move(steps));
  if (const char* trace = std::getenv("KV_UI_TRACE"); trace != nullptr && *trace != 0) driver.SetTranscriptFile(trace);
  driver.Attach();

  std::string commandLine;
  // Arguments are joined by single spaces without quotes: for prog "a b" c the program receives a
  // b c. With no arguments the string stays empty.
  for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
  int status = 0;
  try {
    status = winMain(ProgramInstance(), PreviousInstance(), commandLine.data(), SW_SHOWNORMAL);
  } catch (const TRunAborted& aborted) {
    driver.Detach();
    std::fprintf(stderr, "kv_ui: %s\n", aborted.what());
    return RUN_ABORTED_STATUS;
  }
  driver.Detach();
  if (!driver.Finished()) {
    std::fprintf(stderr, "kv_ui: the program ended before the script's %s\n", driver.NextStepText().c_str());
    return RUN_ABORTED_STATUS;
  }
  return status;
}

}  // namespace win
