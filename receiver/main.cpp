// kvwinapp: the Windows receiver as a program on the workstation's desktop.
//
// Headless without a script nobody acts as a user: the receiver then polls on the real clock
// and serves the other programs (a warning dialog waits for a person's presenter or a script).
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
  const char* script = std::getenv("KV_UI_SCRIPT");
  if (script == nullptr || *script == 0) {
    win::UseRealTimeClock(true);
    win::ServeOtherProgramsWhenIdle(true);
  }
  return win::RunProgram(argc, argv, WinMain);
}
