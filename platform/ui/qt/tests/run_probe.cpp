// A windowed program for the run tests: a dialog whose timer ticks three times in the layer's
// clock, then ends the program with status 7. Its entry chooses the presenter as the programs'
// entry runner does.
#include <cstdio>
#include <string>

#include "platform/ui/program.h"
#include "platform/ui/qt/choice.h"
#include "platform/win/win.h"

namespace {

int ticks = 0;

BOOL CALLBACK ProbeProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: SetTimer(dialog, 1, 10, nullptr); return TRUE;
    case WM_TIMER:
      if (++ticks == 3) DestroyWindow(dialog);
      return TRUE;
    case WM_DESTROY: PostQuitMessage(7); return TRUE;
    default: return FALSE;
  }
}

int WINAPI ProbeMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int show) {
  win::DialogTemplate probe;
  probe.resourceName = "DLG_PROBE";
  probe.caption = "Probe";
  probe.cx = 120;
  probe.cy = 40;
  probe.controls = {win::ControlTemplate{100, "STATIC", "Ticking...", SS_LEFT, 6, 6, 100, 10}};
  win::RegisterDialogTemplate(probe);
  HWND dialog = CreateDialog(instance, "DLG_PROBE", nullptr, ProbeProc);
  ShowWindow(dialog, show);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  std::printf("ticks %d, command line \"%s\"\n", ticks, commandLine);
  return static_cast<int>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<int> status = ui::qt::RunInWindowsIfChosen(argc, argv, ProbeMain)) return *status;
  return win::RunProgram(argc, argv, ProbeMain);
}
