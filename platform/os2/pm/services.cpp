// The help manager, DDE, the switch list and the user profile of the PM face.
//
// Help requests are recorded as the window core records WinHelp's (the headless driver writes
// them to its transcript): displaying a panel is HELP_CONTEXT with the panel's number, help for
// help HELP_HELPONHELP, the index HELP_INDEX, dismissing HELP_QUIT. Extended help and keys help
// find their panel as PM's help manager does: the help table entry of the active window, and the
// answer of the active client to HM_QUERY_KEYS_HELP. F1 asks for the panel of the focus window in
// its window's help subtable, or the window's extended panel when the subtable has none.
//
// DDE reaches the PM windows of this program; a DDESTRUCT is passed as the caller built it (in a
// giveable segment when it goes to another process, cp's DosGiveSeg).
#include <cstring>
#include <map>
#include <vector>

#include "platform/os2/pm/pm_internal.h"
#include "platform/profile/os2_profile.h"
#include "platform/win/win.h"

namespace os2pm::detail {
namespace {

constexpr const char* HELP_CLASS = "PM_HELP";

struct THelpInstance {
  std::string library;
  std::string title;
  USHORT table = 0;
  HWND frame = nullptr;
};
std::map<HWND, THelpInstance>& HelpInstances() {
  static std::map<HWND, THelpInstance> instances;
  return instances;
}
std::map<USHORT, std::vector<HELPTABLE>>& HelpTables() {
  static std::map<USHORT, std::vector<HELPTABLE>> tables;
  return tables;
}

struct TSwitchEntry {
  SWCNTRL control;
  bool live = false;
};
std::vector<TSwitchEntry>& Switches() {
  static std::vector<TSwitchEntry> entries;
  return entries;
}

// The id the help table knows the active window by: a frame's resources, a dialog's template.
USHORT ActiveWindowId(const THelpInstance& help) {
  HWND active = ::GetActiveWindow();
  const TPmWindow* record = Find(active);
  if (record != nullptr && record->kind == Kind::Dialog) return record->id;
  const TPmWindow* frame = Find(help.frame);
  return frame != nullptr ? frame->resources : 0;
}

void Request(const THelpInstance& help, UINT command, UINT_PTR data) {
  ::WinHelp(help.frame, help.library.c_str(), command, data);
}

}  // namespace

MRESULT HelpProc(HWND window, USHORT message, MPARAM mp1, MPARAM mp2) {
  auto it = HelpInstances().find(window);
  if (it == HelpInstances().end()) return WinDefWindowProc(window, message, mp1, mp2);
  const THelpInstance& help = it->second;
  switch (message) {
    case HM_DISPLAY_HELP:
      if (SHORT1FROMMP(mp1) == 0) Request(help, HELP_HELPONHELP, 0);
      else Request(help, HELP_CONTEXT, SHORT1FROMMP(mp1));
      return nullptr;
    case HM_EXT_HELP: {
      const USHORT id = ActiveWindowId(help);
      for (const HELPTABLE& entry : HelpTables()[help.table])
        if (entry.idAppWindow == id && entry.idExtPanel != 0) {
          Request(help, HELP_CONTEXT, entry.idExtPanel);
          return nullptr;
        }
      return MRFROMSHORT(TRUE);  // no extended help: an error, as PM reports it
    }
    case HM_KEYS_HELP: {
      const TPmWindow* frame = Find(help.frame);
      const HWND client = frame != nullptr ? frame->client : nullptr;
      const USHORT panel = SHORT1FROMMR(WinSendMsg(client, HM_QUERY_KEYS_HELP, nullptr, nullptr));
      if (panel != 0) Request(help, HELP_CONTEXT, panel);
      return nullptr;
    }
    case HM_HELP_INDEX: Request(help, HELP_INDEX, 0); return nullptr;
    case HM_HELP_CONTENTS: Request(help, HELP_CONTENTS, 0); return nullptr;
    case HM_DISMISS_WINDOW: Request(help, HELP_QUIT, 0); return nullptr;
    default: return WinDefWindowProc(window, message, mp1, mp2);
  }
}

void ResetServices() {
  HelpInstances().clear();
  Switches().clear();
}

std::map<USHORT, std::vector<HELPSUBTABLE_ENTRY>>& SubTables() {
  static std::map<USHORT, std::vector<HELPSUBTABLE_ENTRY>> tables;
  return tables;
}

bool HelpForKey(HWND at) {
  // Up the PM parents and owners to the frame; the first dialog on the way is the window.
  HWND dialog = nullptr, frame = nullptr;
  for (HWND up = at; up != nullptr && frame == nullptr;) {
    const TPmWindow* record = Find(up);
    if (record == nullptr) break;
    if (record->kind == Kind::Dialog && dialog == nullptr) dialog = up;
    if (record->kind == Kind::Frame) frame = up;
    up = record->parent != nullptr ? record->parent : record->owner;
  }
  const TPmWindow* frameRecord = Find(frame);
  if (frameRecord == nullptr || frameRecord->help == nullptr) return false;
  auto instance = HelpInstances().find(frameRecord->help);
  if (instance == HelpInstances().end()) return false;
  const USHORT windowId = dialog != nullptr ? Find(dialog)->id : frameRecord->resources;
  const TPmWindow* focus = Find(at);
  const USHORT itemId = focus != nullptr && at != frame && at != frameRecord->client && at != dialog ? focus->id : windowId;
  for (const HELPTABLE& entry : HelpTables()[instance->second.table]) {
    if (entry.idAppWindow != windowId) continue;
    for (const HELPSUBTABLE_ENTRY& item : SubTables()[entry.idSubTable])
      if (item.idItem == itemId) {
        Request(instance->second, HELP_CONTEXT, item.idPanel);
        return true;
      }
    if (entry.idExtPanel != 0) Request(instance->second, HELP_CONTEXT, entry.idExtPanel);
    return true;
  }
  return false;
}

void AssociateHelp(HWND help, HWND frame) {
  if (TPmWindow* record = Find(frame)) record->help = help;
  if (auto it = HelpInstances().find(help); it != HelpInstances().end()) it->second.frame = frame;
}

}  // namespace os2pm::detail

namespace os2pm {

using namespace detail;

void ResetPresentationManager() {
  ResetWindowFace();
  ResetServices();
  ResetSpaces();
}

void RegisterHelpTable(USHORT id, std::vector<HELPTABLE> table) { HelpTables()[id] = std::move(table); }

void RegisterHelpSubTable(USHORT id, std::vector<HELPSUBTABLE_ENTRY> entries) { SubTables()[id] = std::move(entries); }

HWND WinCreateHelpInstance(HAB, HELPINIT* init) {
  if (init == nullptr) return nullptr;
  // The help table comes from the program's resources; one that was never registered fails.
  if (init->idHelpTable != 0 && !HelpTables().contains(init->idHelpTable)) {
    init->ulReturnCode = 1;
    return nullptr;
  }
  if (WNDCLASS known; !::GetClassInfo(win::ProgramInstance(), HELP_CLASS, &known)) {
    WNDCLASS wc;
    wc.lpfnWndProc = WindowThunk;
    wc.lpszClassName = HELP_CLASS;
    wc.hInstance = win::ProgramInstance();
    ::RegisterClass(&wc);
    WinRegisterClass(0, HELP_CLASS, HelpProc, 0, 0);
  }
  HWND help = ::CreateWindow(HELP_CLASS, init->pszHelpWindowTitle != nullptr ? init->pszHelpWindowTitle : "", ::WS_POPUP,
                             0, 0, 0, 0, nullptr, nullptr, win::ProgramInstance(), nullptr);
  if (help == nullptr) return nullptr;
  if (TPmWindow* record = Find(help)) record->kind = Kind::Help;
  THelpInstance& instance = HelpInstances()[help];
  instance.library = init->pszHelpLibraryName != nullptr ? init->pszHelpLibraryName : "";
  instance.title = init->pszHelpWindowTitle != nullptr ? init->pszHelpWindowTitle : "";
  instance.table = init->idHelpTable;
  init->ulReturnCode = 0;
  return help;
}

BOOL WinDestroyHelpInstance(HWND help) {
  HelpInstances().erase(help);
  return ::DestroyWindow(help);
}

BOOL WinAssociateHelpInstance(HWND help, HWND frame) {
  if (!HelpInstances().contains(help)) return FALSE;
  AssociateHelp(help, frame);
  return TRUE;
}

BOOL WinDdeInitiate(HWND client, PCSZ application, PCSZ topic) {
  DDEINIT init;
  init.pszAppName = application;
  init.pszTopic = topic;
  std::vector<HWND> targets;
  for (const auto& [window, record] : Windows()) {
    const TPmWindow* parent = Find(record.parent);
    const bool top = record.parent == nullptr && record.kind == Kind::Window;
    const bool clientOfFrame = parent != nullptr && parent->kind == Kind::Frame && parent->client == window;
    if (top || clientOfFrame) targets.push_back(window);
  }
  for (HWND target : targets)
    if (::IsWindow(target)) WinSendMsg(target, WM_DDE_INITIATE, MPFROMHWND(client), &init);
  RemoteDdeInitiate(client, application, topic);
  return TRUE;
}

MRESULT WinDdeRespond(HWND client, HWND server, PCSZ application, PCSZ topic) {
  DDEINIT init;
  init.pszAppName = application;
  init.pszTopic = topic;
  if (IsRemoteWindow(client)) {
    RemoteDdeRespond(client, server, application, topic);
    return nullptr;
  }
  return WinSendMsg(client, WM_DDE_INITIATEACK, MPFROMHWND(server), &init);
}

BOOL WinDdePostMsg(HWND to, HWND from, USHORT message, PDDESTRUCT data, BOOL) {
  if (!::IsWindow(to)) return FALSE;
  if (IsRemoteWindow(to)) return RemoteDdePost(to, from, message, data);
  return WinPostMsg(to, message, MPFROMHWND(from), data);
}

HSWITCH WinAddSwitchEntry(const SWCNTRL* entry) {
  if (entry == nullptr) return 0;
  Switches().push_back({*entry, true});
  return static_cast<HSWITCH>(Switches().size());
}

USHORT WinChangeSwitchEntry(HSWITCH entry, const SWCNTRL* control) {
  if (entry == 0 || entry > Switches().size() || !Switches()[entry - 1].live || control == nullptr) return 1;
  Switches()[entry - 1].control = *control;
  return 0;
}

HSWITCH WinQuerySwitchHandle(HWND window, PID) {
  for (std::size_t i = 0; i < Switches().size(); ++i)
    if (Switches()[i].live && Switches()[i].control.hwnd == window) return static_cast<HSWITCH>(i + 1);
  return 0;
}

USHORT WinQuerySwitchEntry(HSWITCH entry, SWCNTRL* control) {
  if (entry == 0 || entry > Switches().size() || !Switches()[entry - 1].live || control == nullptr) return 1;
  *control = Switches()[entry - 1].control;
  return 0;
}

USHORT WinRemoveSwitchEntry(HSWITCH entry) {
  if (entry == 0 || entry > Switches().size() || !Switches()[entry - 1].live) return 1;
  Switches()[entry - 1].live = false;
  return 0;
}

ULONG PrfQueryProfileString(HINI, PCSZ application, PCSZ key, PCSZ fallback, PVOID out, ULONG room) {
  return ::PrfQueryProfileString(application, key, fallback, static_cast<char*>(out), room);
}

BOOL PrfWriteProfileString(HINI, PCSZ application, PCSZ key, PCSZ value) {
  return ::PrfWriteProfileString(application, key, value) ? TRUE : FALSE;
}

}  // namespace os2pm
