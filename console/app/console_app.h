// The console program: its application object and its entry.
//
// The entry loads the message catalogue before anything is shown and frees it after the
// application has run; without the catalogue the program ends at once, silently.
#pragma once

#include "platform/owl/owl.h"

namespace console {

class TConsoleApp : public owl::TApplication {
 public:
  using owl::TApplication::TApplication;
  void InitMainWindow() override;
};

// The program entry; the application's status.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

}  // namespace console
