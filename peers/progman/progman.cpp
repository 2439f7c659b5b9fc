// kvprogman: the stand-in for Program Manager. It answers DDE conversations on application and
// topic "PROGMAN" with the command language of Program Manager's executes and keeps the
// workstation's groups in its file.
//
//   kvprogman [--busy N]   serve (headless unless KV_UI=qt with a display): the first N executes
//                          are answered busy and change nothing
//   kvprogman --list       print the groups and their items
//
// Serving, it prints "ready" once its window is on the desktop, and ends on WM_CLOSE or on
// the command [ExitProgman(0)].
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "peers/progman/groups.h"
#include "platform/dos/ascii.h"
#include "platform/ui/program.h"
#include "platform/win/dde.h"
#include "platform/win/win.h"
#include "platform/win/windows.h"

namespace {

constexpr const char* CLASS_NAME = "Progman";
constexpr const char* CAPTION = "Program Manager";
constexpr int ID_GROUPS = 100;

struct TProgmanState {
  progman::TGroupStore* store = nullptr;
  int busyLeft = 0;
  std::set<WORD> clients;
  HWND list = nullptr;
};

TProgmanState g_state;

bool IsProgmanAtom(ATOM atom) {
  if (atom == 0) return true;  // any application, any topic
  char name[256] = {};
  GlobalGetAtomName(atom, name, sizeof name);
  return dos::EqualsIgnoreCase(name, "PROGMAN");
}

void ShowGroups() {
  if (g_state.list == nullptr) return;
  SendMessage(g_state.list, LB_RESETCONTENT, 0, 0);
  for (const progman::TGroupEntry& group : g_state.store->Groups()) {
    SendMessage(g_state.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(group.name.c_str()));
    for (const progman::TItemEntry& item : group.items) {
      std::string line = "    " + item.name + "  (" + item.command + ")";
      SendMessage(g_state.list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    }
  }
}

// The answer to one execute: the status word of its acknowledge.
WORD Execute(HWND window, HGLOBAL commands) {
  if (g_state.busyLeft > 0) {
    --g_state.busyLeft;
    return DDE_FBUSY;
  }
  const char* text = static_cast<const char*>(GlobalLock(commands));
  if (text == nullptr) return DDE_FNOTPROCESSED;
  std::string block(text, strnlen(text, GlobalSize(commands)));
  GlobalUnlock(commands);
  bool exit = dos::EqualsIgnoreCase(std::string_view(block).substr(0, 13), "[ExitProgman(");
  if (exit) {
    PostMessage(window, WM_CLOSE, 0, 0);
    return DDE_FACK;
  }
  g_state.store->Load();  // a person may have edited the file meanwhile
  bool done = g_state.store->Execute(block);
  g_state.store->Save();
  ShowGroups();
  return done ? DDE_FACK : DDE_FNOTPROCESSED;
}

LRESULT CALLBACK ProgmanProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND client = WordToHandle<HWND>(static_cast<WORD>(wParam));
  switch (message) {
    case WM_CREATE:
      g_state.list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 400, 300, window,
                                  WordToHandle<HMENU>(ID_GROUPS), nullptr, nullptr);
      ShowGroups();
      return 0;
    case WM_DDE_INITIATE: {
      if (client == window || !IsProgmanAtom(LOWORD(lParam)) || !IsProgmanAtom(HIWORD(lParam))) return 0;
      g_state.clients.insert(HandleToWord(client));
      SendMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window),
                  MAKELPARAM(GlobalAddAtom("PROGMAN"), GlobalAddAtom("PROGMAN")));
      return 0;
    }
    case WM_DDE_EXECUTE: {
      UINT_PTR reserved = 0, commands = 0;
      UnpackDDElParam(WM_DDE_EXECUTE, lParam, &reserved, &commands);
      WORD status = Execute(window, WordToHandle<HGLOBAL>(static_cast<WORD>(commands)));
      // The block goes back with the acknowledge; the client frees it.
      if (!PostMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window),
                       ReuseDDElParam(lParam, WM_DDE_EXECUTE, WM_DDE_ACK, status, commands)))
        GlobalFree(WordToHandle<HGLOBAL>(static_cast<WORD>(commands)));
      return 0;
    }
    case WM_DDE_TERMINATE:
      if (g_state.clients.erase(HandleToWord(client)) != 0)
        PostMessage(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
      return 0;
    case WM_SIZE:
      if (g_state.list != nullptr) MoveWindow(g_state.list, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_DESTROY:
      for (WORD other : g_state.clients) PostMessage(WordToHandle<HWND>(other), WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
      g_state.clients.clear();
      PostQuitMessage(0);
      return 0;
    default: return DefWindowProc(window, message, wParam, lParam);
  }
}

int ProgmanMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ProgmanProc;
  wc.hInstance = instance;
  wc.lpszClassName = CLASS_NAME;
  if (!RegisterClass(&wc)) return 1;
  HWND window = CreateWindow(CLASS_NAME, CAPTION, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480, 360, nullptr,
                             nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  ShowWindow(window, show);
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return static_cast<int>(msg.wParam);
}

}  // namespace

int main(int argc, char** argv) {
  progman::TGroupStore store(progman::GroupFileOfWorkstation());
  if (!store.Load()) {
    std::fprintf(stderr, "kvprogman: cannot read %s\n", store.File().c_str());
    return 1;
  }
  std::vector<char*> rest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--list") == 0) {
      std::fputs(store.Listing().c_str(), stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--busy") == 0 && i + 1 < argc) {
      g_state.busyLeft = std::atoi(argv[++i]);
      continue;
    }
    std::fprintf(stderr, "usage: kvprogman [--busy N] | --list\n");
    return 2;
  }
  g_state.store = &store;
  win::ServeOtherProgramsWhenIdle(true);
  const char* ui = std::getenv("KV_UI");
  const char* script = std::getenv("KV_UI_SCRIPT");
  bool windows = ui != nullptr && std::strcmp(ui, "qt") == 0;
  if (windows || (script != nullptr && *script != 0)) return win::RunProgram(1, rest.data(), ProgmanMain);
  // Headless and unscripted: nobody acts as a user; the stand-in only serves other programs.
  if (!win::JoinDesktop()) {
    std::fprintf(stderr, "kvprogman: the workstation's desktop cannot be reached\n");
    return 1;
  }
  try {
    return ProgmanMain(win::ProgramInstance(), win::PreviousInstance(), nullptr, SW_SHOWNORMAL);
  } catch (const win::TRunAborted& aborted) {
    std::fprintf(stderr, "kvprogman: %s\n", aborted.what());
    return win::RUN_ABORTED_STATUS;
  }
}
