// kv_desktop_peer: a second program on the desktop for the desktop's tests.
//
//   kv_desktop_peer CLASS   makes a top-level window of that class, a DDE-shared block holding
//                           "peer block", the atom "KV_PEER_ATOM" and the message "KV_PEER_MESSAGE",
//                           puts "peer clip" on the clipboard,
//                           prints "<window> <block> <atom> <message> <previous instance>" and
//                           serves until WM_CLOSE.
// Its window answers "KV_PEER_PING" (wParam n, lParam the asker) by sending "KV_PEER_ECHO" (n) back
// to the asker and returning that answer + 1, and answers the broadcast "KV_PEER_HELLO" (wParam the
// asker) by sending "KV_PEER_HELLO" with its own window back. It takes DDE conversations on the
// application "KVPEER" and never acknowledges their executes. A posted "KV_PEER_POST" (wParam the
// asker) is answered by posting "KV_PEER_REPLY" (7) to the asker.
#include <cstdio>
#include <cstring>

#include "platform/win/dde.h"
#include "platform/win/win.h"
#include "platform/win/windows.h"

namespace {

UINT g_ping = 0, g_echo = 0, g_hello = 0, g_post = 0, g_reply = 0;

LRESULT CALLBACK PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == g_ping) {
    HWND asker = WordToHandle<HWND>(static_cast<WORD>(lParam));
    return SendMessage(asker, g_echo, wParam, 0) + 1;
  }
  if (message == g_post) {
    PostMessage(WordToHandle<HWND>(static_cast<WORD>(wParam)), g_reply, 7, 0);
    return 0;
  }
  if (message == g_hello) {
    HWND asker = WordToHandle<HWND>(static_cast<WORD>(wParam));
    if (asker != window) SendMessage(asker, g_hello, reinterpret_cast<WPARAM>(window), 0);
    return 0;
  }
  if (message == WM_DDE_INITIATE) {
    // A DDE server that takes conversations on "KVPEER" and never answers an execute.
    char application[16] = {};
    GlobalGetAtomName(LOWORD(lParam), application, sizeof application);
    HWND client = WordToHandle<HWND>(static_cast<WORD>(wParam));
    if (std::strcmp(application, "KVPEER") == 0)
      SendMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(window), MAKELPARAM(GlobalAddAtom("KVPEER"), 0));
    return 0;
  }
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || !win::JoinDesktop()) return 2;
  win::ServeOtherProgramsWhenIdle(true);
  g_ping = RegisterWindowMessage("KV_PEER_PING");
  g_echo = RegisterWindowMessage("KV_PEER_ECHO");
  g_hello = RegisterWindowMessage("KV_PEER_HELLO");
  g_post = RegisterWindowMessage("KV_PEER_POST");
  g_reply = RegisterWindowMessage("KV_PEER_REPLY");
  WNDCLASS wc{};
  wc.lpfnWndProc = PeerProc;
  wc.lpszClassName = argv[1];
  if (!RegisterClass(&wc)) return 2;
  HWND window = CreateWindow(argv[1], "peer", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 32);
  if (window == nullptr || block == nullptr) return 2;
  std::strcpy(static_cast<char*>(GlobalLock(block)), "peer block");
  GlobalUnlock(block);
  HGLOBAL clip = GlobalAlloc(GMEM_MOVEABLE, 16);
  std::strcpy(static_cast<char*>(GlobalLock(clip)), "peer clip");
  GlobalUnlock(clip);
  if (!OpenClipboard(window) || !EmptyClipboard() || SetClipboardData(CF_TEXT, clip) == nullptr || !CloseClipboard())
    return 2;
  ATOM atom = GlobalAddAtom("KV_PEER_ATOM");
  UINT message = RegisterWindowMessage("KV_PEER_MESSAGE");
  std::printf("%u %u %u %u %u\n", HandleToWord(window), HandleToWord(block), atom, message,
              HandleToWord(win::PreviousInstance()));
  std::fflush(stdout);
  MSG msg;
  try {
    while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
  } catch (const win::TRunAborted&) {
    return 3;
  }
  return 0;
}
