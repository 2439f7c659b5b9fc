// The application object: start, the main window, the message loop with the modeless dialogs'
// keyboard, and modal dialogs run on the program's behalf.
#include "platform/owl/owl.h"

namespace owl {

namespace {
// Runs the program from start to exit code. Run calls InitApplication only when there is no
// previous instance, then InitInstance and MessageLoop, each of these two only while Status is 0.
// InitInstance expects InitMainWindow to have set MainWindow, has MakeWindow create it and then
// shows it; the destructor deletes it. The static pointer here holds the object that Current
// returns: the constructor stores it and the destructor clears it.
TApplication*& CurrentApplication() {
  static TApplication* current = nullptr;
  return current;
}

bool IsDialogWindow(HWND window) { return !win::DialogResourceName(window).empty(); }

HWND TopLevel(HWND window) {
  while (window != nullptr && (GetWindowLong(window, GWL_STYLE) & WS_CHILD)) window = GetParent(window);
  return window;
}
}  // namespace

TApplication::TApplication(const char* name, HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
    : Name(name != nullptr ? name : ""), hInstance(instance), hPrevInstance(previous), lpCmdLine(commandLine), nCmdShow(show) {
  CurrentApplication() = this;
}

TApplication::~TApplication() {
  // MainWindow is cleared before the delete, so code run by the window's destructor finds null
  // here, not a half-destroyed window.
  TWindowsObject* main = MainWindow;
  MainWindow = nullptr;
  delete main;
  if (CurrentApplication() == this) CurrentApplication() = nullptr;
}

TApplication* TApplication::Current() { return CurrentApplication(); }

void TApplication::InitMainWindow() {}

void TApplication::InitInstance() {
  InitMainWindow();
  if (MainWindow == nullptr) {
    Status = EM_INVALIDMAINWINDOW;
    return;
  }
  TWindowsObject* main = MainWindow;
  if (MakeWindow(main) == nullptr) {
    MainWindow = nullptr;
    Status = EM_INVALIDMAINWINDOW;
    return;
  }
  if (MainWindow != nullptr && MainWindow->HWindow != nullptr) ShowWindow(MainWindow->HWindow, nCmdShow);
}

void TApplication::Run() {
  if (hPrevInstance == nullptr) InitApplication();
  if (Status == 0) InitInstance();
  if (Status == 0) MessageLoop();
}

void TApplication::MessageLoop() {
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    // A message that IsDialogMessage has handled is already translated and dispatched; doing it
    // again would deliver it twice.
    if (!ProcessAppMsg(msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  Status = static_cast<int>(msg.wParam);
}

bool TApplication::ProcessAppMsg(MSG& msg) {
  HWND top = TopLevel(msg.hwnd);
  if (top != nullptr && IsDialogWindow(top)) return IsDialogMessage(top, &msg) != FALSE;
  return false;
}

bool TApplication::CanClose() { return MainWindow == nullptr || MainWindow->CanClose(); }

// Takes ownership: the dialog is deleted on every path, also when it is no TDialog or its Status
// shows an earlier failure.
int TApplication::ExecDialog(TWindowsObject* dialog) {
  auto* modal = dynamic_cast<TDialog*>(dialog);
  if (modal == nullptr) {
    delete dialog;
    return EXEC_FAILED;
  }
  int result = modal->Status == 0 ? modal->Execute() : EXEC_FAILED;
  delete modal;
  return result;
}

// A window that fails is deleted here, so callers must go on with the returned pointer and drop
// their own on null.
TWindowsObject* TApplication::MakeWindow(TWindowsObject* window) {
  if (window == nullptr) return nullptr;
  if (window->Status != 0 || !window->Create()) {
    if (window == MainWindow) MainWindow = nullptr;
    delete window;
    return nullptr;
  }
  return window;
}

}  // namespace owl
