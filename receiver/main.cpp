// kvwinapp: the Windows receiver as a program on the workstation's desktop.
//
// Headless without a script nobody acts as a user: the receiver then polls on the real clock
// and serves the other programs, as it does on a workstation (a warning it shows stays until a
// person's presenter or a script answers it).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ui/program.h"
#include "platform/win/win.h"
#include "receiver/receiver.h"

namespace {

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  return receiver::ReceiverMain(instance, previous, commandLine, show);
}

}  // namespace

int main(int argc, char** argv) {
  const char* ui = std::getenv("KV_UI");
  const char* script = std::getenv("KV_UI_SCRIPT");
  if ((ui != nullptr && std::strcmp(ui, "qt") == 0) || (script != nullptr && *script != 0))
    return win::RunProgram(argc, argv, WinMain);
  win::UseRealTimeClock(true);
  win::ServeOtherProgramsWhenIdle(true);
  if (!win::JoinDesktop()) {
    std::fprintf(stderr, "kvwinapp: the workstation's desktop cannot be reached\n");
    return 1;
  }
  try {
    return WinMain(win::ProgramInstance(), win::PreviousInstance(), nullptr, SW_SHOWNORMAL);
  } catch (const win::TRunAborted& aborted) {
    std::fprintf(stderr, "kvwinapp: %s\n", aborted.what());
    return win::RUN_ABORTED_STATUS;
  }
}
