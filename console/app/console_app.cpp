// The console program's application object and entry: see console_app.h.
#include "console/app/console_app.h"

#include "catalogue/catalogue_ids.h"
#include "console/app/console_resources.h"
#include "console/app/console_window.h"
#include "console/console_state.h"

namespace console {

// Starts the console and ends it: WinMain registers the resources before any window needs them,
// fills g_console, and app.Run then makes the main window through InitMainWindow.
void TConsoleApp::InitMainWindow() { MainWindow = new TConsoleWindow(); }

int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  RegisterConsoleResources(instance);
  TConsoleApp app(CONSOLE_APP_NAME, instance, previous, commandLine, show);
  g_console.instance = instance;
  g_console.catalogueLibrary = LoadLibrary(catalogue::LIBRARY_NAME);
  // LoadLibrary reports a failure as a small number, not only as null; null replaces it so that no
  // error code stays behind as a handle.
  if (reinterpret_cast<std::uintptr_t>(g_console.catalogueLibrary) <= HINSTANCE_ERROR) {
    g_console.catalogueLibrary = nullptr;
    return 0;
  }
  app.Run();
  FreeLibrary(g_console.catalogueLibrary);
  g_console.catalogueLibrary = nullptr;
  return app.Status;
}

}  // namespace console
