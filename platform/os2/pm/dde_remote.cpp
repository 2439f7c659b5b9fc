// DDE between PM programs of one workstation, over the desktop's cross-program sends and posts.
//
// A pointer means nothing in another program, so a DDE message to another program's window
// travels as its own core message with the selector of a segment given to that program: the
// DDESTRUCT the sender made, or for an initiate and its answer a segment holding the application
// and topic names. The receiving face turns it back into the PM message with a pointer of its
// own. A window's OS/2 process is asked of the program that owns it.
#include <cstring>
#include <string>

#include "platform/os2/pm/pm_internal.h"
#include "platform/win/desktop.h"
#include "platform/win/win.h"

namespace os2pm::detail {

namespace {

// WM_DDE_FIRST + n travels between programs as REMOTE_DDE + n.
constexpr unsigned int REMOTE_DDE = 0xBE00;
constexpr unsigned int REMOTE_DDE_LAST = REMOTE_DDE + (WM_DDE_INITIATEACK - WM_DDE_FIRST);
constexpr unsigned int QUERY_PROCESS = 0xBEFF;

PID OwnPid() {
  PIDINFO info;
  DosGetPID(&info);
  return info.pid;
}

// The application and topic names in a segment given to the process of the window.
SEL NamesSegment(HWND to, PCSZ application, PCSZ topic) {
  const std::string app = application != nullptr ? application : "";
  const std::string top = topic != nullptr ? topic : "";
  const std::size_t size = app.size() + top.size() + 2;
  if (size > 0xFFFF) return 0;
  const PID pid = RemoteProcess(to);
  SEL sel = 0;
  if (pid == 0 || DosAllocSeg(static_cast<USHORT>(size), &sel, SEG_GIVEABLE) != NO_ERROR) return 0;
  auto* bytes = static_cast<char*>(MAKEP(sel, 0));
  std::memcpy(bytes, app.c_str(), app.size() + 1);
  std::memcpy(bytes + app.size() + 1, top.c_str(), top.size() + 1);
  SEL given = 0;
  if (DosGiveSeg(sel, pid, &given) != NO_ERROR) {
    DosFreeSeg(sel);
    return 0;
  }
  return sel;
}

// Sends the initiate or its answer; the names' segment goes once the receiver has read it.
void SendNames(HWND to, HWND from, USHORT message, PCSZ application, PCSZ topic) {
  const SEL sel = NamesSegment(to, application, topic);
  if (sel == 0) return;
  ::SendMessage(to, REMOTE_DDE + (message - WM_DDE_FIRST), reinterpret_cast<WPARAM>(from), sel);
  DosFreeSeg(sel);
}

}  // namespace

bool IsRemoteWindow(HWND window) {
  if (window == nullptr || Find(window) != nullptr || !win::detail::DesktopJoined()) return false;
  const auto remote = win::detail::DesktopQueryWindow(window);
  return remote && remote->task != win::detail::DesktopTask();
}

PID RemoteProcess(HWND window) {
  return static_cast<PID>(::SendMessage(window, QUERY_PROCESS, 0, 0));
}

void RemoteDdeInitiate(HWND client, PCSZ application, PCSZ topic) {
  if (!win::detail::DesktopJoined()) return;
  for (HWND target : win::detail::DesktopTopLevelWindows())
    if (IsRemoteWindow(target)) SendNames(target, client, WM_DDE_INITIATE, application, topic);
}

void RemoteDdeRespond(HWND client, HWND server, PCSZ application, PCSZ topic) {
  SendNames(client, server, WM_DDE_INITIATEACK, application, topic);
}

BOOL RemoteDdePost(HWND to, HWND from, USHORT message, PDDESTRUCT data) {
  // The structure stays mapped here: the receiver maps it only when it takes the post.
  const SEL sel = data != nullptr ? SELECTOROF(data) : 0;
  return ::PostMessage(to, REMOTE_DDE + (message - WM_DDE_FIRST), reinterpret_cast<WPARAM>(from), sel);
}

bool ReceiveRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (message == QUERY_PROCESS) {
    result = OwnPid();
    return true;
  }
  if (message < REMOTE_DDE || message > REMOTE_DDE_LAST) return false;
  const USHORT pmMessage = static_cast<USHORT>(WM_DDE_FIRST + (message - REMOTE_DDE));
  const SEL sel = static_cast<SEL>(lParam);
  // An initiate reaches a program's frame; its client converses.
  HWND target = window;
  if (const TPmWindow* record = Find(window); record != nullptr && record->kind == Kind::Frame && record->client)
    target = record->client;
  const MPARAM from = reinterpret_cast<MPARAM>(wParam);
  result = 0;
  if (pmMessage == WM_DDE_INITIATE || pmMessage == WM_DDE_INITIATEACK) {
    const auto* bytes = sel != 0 ? static_cast<const char*>(MAKEP(sel, 0)) : nullptr;
    if (bytes == nullptr) return true;
    const std::string application = bytes;
    const std::string topic = bytes + application.size() + 1;
    DosFreeSeg(sel);
    DDEINIT init;
    init.pszAppName = application.c_str();
    init.pszTopic = topic.c_str();
    result = reinterpret_cast<LRESULT>(CallPm(target, pmMessage, from, &init));
    return true;
  }
  void* data = sel != 0 ? MAKEP(sel, 0) : nullptr;
  result = reinterpret_cast<LRESULT>(CallPm(target, pmMessage, from, data));
  return true;
}

}  // namespace os2pm::detail
