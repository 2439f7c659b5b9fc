/*
 * Starts the program, builds the main window and turns its messages into actions. SchedulerMain
 * creates the window, asks over DDE whether another copy runs, and starts a one-second timer. The
 * first tick completes the start with help, the event connection and the first list fill; later
 * ticks update the clock and reach an open log viewer. Commands from menu, buttons and list meet
 * in Command, which opens modal dialogs. The handles, counts and start flags live in the one
 * object behind Scheduler().
 */
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/dos/clock.h"
#include "scheduler/event_client.h"
#include "scheduler/event_dialog.h"
#include "scheduler/info_dialogs.h"
#include "scheduler/log_viewer.h"
#include "scheduler/scheduler.h"

namespace planr {

TSchedulerState& Scheduler() {
  static TSchedulerState state;
  return state;
}

namespace {

// The controls in their order of creation: the tab order and the groups' order.
constexpr USHORT kTabOrder[] = {ID_LIST, ID_ADD, ID_EDIT, ID_REMOVE, ID_DONE};

// On failure s.help is left null and 0 returned; the caller reports it and goes on without help.
int InitHelp() {
  TSchedulerState& s = Scheduler();
  const std::string library = LoadText(4119);
  const std::string title = LoadText(4120);
  HELPINIT init;
  init.idHelpTable = ID_MAINWINDOW;
  init.pszHelpLibraryName = library.c_str();
  init.pszHelpWindowTitle = title.c_str();
  s.help = WinCreateHelpInstance(s.hab, &init);
  if (s.help == nullptr) return 0;
  if (!WinAssociateHelpInstance(s.help, s.frame)) {
    WinDestroyHelpInstance(s.help);
    s.help = nullptr;
    return 0;
  }
  return 1;
}

void InitOnFirstTick(HWND frame, HWND client) {
  TSchedulerState& s = Scheduler();
  // Set before anything that can show a message box: its own message loop may deliver the next
  // tick, which would otherwise begin the start again.
  s.started = true;
  WinShowWindow(frame, TRUE);
  // At least 33 characters wide and 14 lines high; a growing dimension is centred.
  SWP pos;
  WinQueryWindowPos(frame, &pos);
  const LONG minWidth = 33 * s.charWidth;
  const LONG minHeight = 14 * s.lineHeight;
  LONG x = pos.x, y = pos.y, cx = pos.cx, cy = pos.cy;
  if (cx < minWidth) {
    cx = minWidth;
    x = (WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN) - minWidth) / 2;
  }
  if (cy < minHeight) {
    cy = minHeight;
    y = (WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN) - minHeight) / 2;
  }
  if (cx != pos.cx || cy != pos.cy)
    WinSetWindowPos(frame, nullptr, static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(cx),
                    static_cast<SHORT>(cy), SWP_MOVE | SWP_SIZE);
  if (!InitHelp()) ShowMessageById(client, 9006, 0, 0, MB_OK | MB_ERROR);
  // RefreshEventList is handed over as the callback for change notices. Without a connection the
  // program closes.
  if (!EpConnect(client, RefreshEventList)) {
    ShowMessageById(client, 9008, 0, 0, MB_OK | MB_ERROR);
    WinPostMsg(client, WM_CLOSE, nullptr, nullptr);
    return;
  }
  // Must come before the first refresh, which compares the count with the capacity to enable Add.
  s.capacity = EpQueryCapacity();
  const std::string title = LoadText(4102);
  WinSetWindowText(frame, title.c_str());
  SWCNTRL entry;
  // The window list keeps its own title, so it is set apart from the frame's. A missing entry is
  // simply skipped.
  if (const HSWITCH handle = WinQuerySwitchHandle(frame, 0); handle != 0 && WinQuerySwitchEntry(handle, &entry) == 0) {
    std::snprintf(entry.szSwtitle, sizeof entry.szSwtitle, "%.60s", title.c_str());
    WinChangeSwitchEntry(handle, &entry);
  }
  RefreshEventList(-1, nullptr);
  WinSetFocus(HWND_DESKTOP, s.list);
}

void UpdateClockLine(HWND client) {
  WinSetWindowText(WinWindowFromID(client, ID_STATUS_LINE), ClockLineText(static_cast<long>(dos::NowSeconds())).c_str());
}

void AnswerSecondInstance(HWND initiator, const DDEINIT* init) {
  TSchedulerState& s = Scheduler();
  // The request can come back to the window that sent it, so its own handle is ignored. A copy
  // that has not had its first tick does not answer either.
  if (!s.started || initiator == s.client || init == nullptr || init->pszAppName == nullptr) return;
  const std::string own = LoadText(4115);
  if (own != init->pszAppName) return;
  // The reply sets secondCopy in the asking program, which closes itself on its next tick, while
  // this window is restored and brought forward.
  WinDdeRespond(initiator, s.client, own.c_str(), "EXIST");
  WinSetWindowPos(s.frame, nullptr, 0, 0, 0, 0, SWP_RESTORE | SWP_ACTIVATE);
  WinSetFocus(HWND_DESKTOP, s.list);
}

// Positions are left at 0 here; LayoutClientControls places the controls when the size arrives.
// Keep the creation order in line with kTabOrder.
void CreateClientControls(HWND client) {
  TSchedulerState& s = Scheduler();
  const SHORT w = static_cast<SHORT>(s.charWidth);
  const SHORT h = static_cast<SHORT>(s.lineHeight);
  CreateChildControl(client, ID_STATUS_LINE, 0, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_CENTER, 0, 0, 32 * w, h);
  CreateChildControl(client, 3001, 4104, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_LEFT | DT_BOTTOM, 0, 0, 8 * w, h);
  CreateChildControl(client, 3003, 4126, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_LEFT | DT_BOTTOM, 0, 0, 6 * w, h);
  CreateChildControl(client, 3004, 4127, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_LEFT | DT_BOTTOM, 0, 0, w, h);
  CreateChildControl(client, 3002, 4105, WC_STATIC, WS_VISIBLE | SS_TEXT | DT_LEFT | DT_BOTTOM, 0, 0, 16 * w, h);
  // Owner drawing makes PM send WM_DRAWITEM for each row, which leads to DrawEventListItem.
  s.list = CreateChildControl(client, ID_LIST, 0, WC_LISTBOX, WS_VISIBLE | WS_GROUP | WS_TABSTOP | LS_OWNERDRAW, 0, 0,
                              32 * w, 8 * h);
  const SHORT bw = static_cast<SHORT>(7 * w), bh = static_cast<SHORT>(3 * h / 2);
  CreateChildControl(client, ID_ADD, 4106, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, bw, bh);
  CreateChildControl(client, ID_EDIT, 4107, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, bw, bh);
  CreateChildControl(client, ID_REMOVE, 4108, WC_BUTTON, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, bw, bh);
  CreateChildControl(client, ID_DONE, 4109, WC_BUTTON, WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, bw,
                     bh);
}

void PurgeWholeLog(HWND client) {
  if (ShowMessageById(client, 9017, 0, 0, MB_OKCANCEL | MB_QUERY) != MBID_OK) return;
  // Passes the largest 32-bit count instead of measuring the file, where the viewer passes the
  // bytes up to its cursor.
  if (EpPurgeLog(0, 0xFFFFFFFFu) != 0) ShowMessageById(client, 9016, 0, 0, MB_OK | MB_ERROR);
}

void Command(HWND client, USHORT command) {
  TSchedulerState& s = Scheduler();
  switch (command) {
    case CMD_EXIT:
    // Posted rather than sent, so the current message is finished before the window closes.
    case ID_DONE: WinPostMsg(client, WM_CLOSE, nullptr, nullptr); break;
    case CMD_HELP_FOR_HELP: WinSendMsg(s.help, HM_DISPLAY_HELP, nullptr, nullptr); break;
    case CMD_EXTENDED_HELP: WinSendMsg(s.help, HM_EXT_HELP, nullptr, nullptr); break;
    case CMD_KEYS_HELP: WinSendMsg(s.help, HM_KEYS_HELP, nullptr, nullptr); break;
    case CMD_HELP_INDEX: WinSendMsg(s.help, HM_HELP_INDEX, nullptr, nullptr); break;
    case CMD_LOG_PURGE: PurgeWholeLog(client); break;
    case ID_ADD: RunEntryDialog(client, ENTRY_MODE_ADD); break;
    case ID_EDIT: RunEntryDialog(client, ENTRY_MODE_EDIT); break;
    case ID_COPY: RunEntryDialog(client, ENTRY_MODE_COPY); break;
    case CMD_STATISTICS: WinDlgBox(HWND_DESKTOP, client, STATSENTRYDLGPROC, 0, DLG_STATISTICS, nullptr); break;
    case CMD_ABOUT: WinDlgBox(HWND_DESKTOP, client, ABOUTDLGPROC, 0, DLG_ABOUT, nullptr); break;
    case ID_REMOVE: WinDlgBox(HWND_DESKTOP, client, REMOVEENTRYDLGPROC, 0, DLG_REMOVE, nullptr); break;
    case CMD_LOG_DISPLAY:
      WinDlgBox(HWND_DESKTOP, client, LOGDLGPROC, 0, DLG_LOG, nullptr);
      s.logDialog = nullptr;  // however it ended, no further ticks go to it
      break;
    default: break;
  }
}

}  // namespace

std::string ClockLineText(long when) {
  const std::time_t t = when;
  char text[32] = {};
  std::tm local{};
  localtime_r(&t, &local);
  std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local);
  // "Sun Dec 20 13:45:10 1992": day and month names, day, then the year before the time.
  std::string c(text);
  char out[48];
  // The cuts rely on three-letter names and two-digit fields. The example becomes "Sun Dec 20 1992
  // 13:45:10".
  std::snprintf(out, sizeof out, "%s %s %s", c.substr(0, 10).c_str(), c.substr(20, 4).c_str(), c.substr(11, 8).c_str());
  return out;
}

// A textId of -1 takes the caller's own text, and a titleId of 0 the standard title 9000. The
// pressed button's id is returned.
USHORT ShowMessageById(HWND owner, int textId, USHORT titleId, USHORT windowId, USHORT style, const std::string& text) {
  const std::string message = textId == -1 ? text : LoadText(static_cast<USHORT>(textId));
  const std::string title = LoadText(titleId != 0 ? titleId : 9000);
  return WinMessageBox(HWND_DESKTOP, owner, message.c_str(), title.c_str(), windowId, style | MB_MOVEABLE);
}

// The owner is also the parent, so x and y count from its lower left corner. A captionId of 0
// gives an empty caption.
HWND CreateChildControl(HWND owner, USHORT id, USHORT captionId, PCSZ windowClass, ULONG style, SHORT x, SHORT y,
                        SHORT cx, SHORT cy) {
  const std::string caption = captionId != 0 ? LoadText(captionId) : "";
  return WinCreateWindow(owner, windowClass, caption.c_str(), style, x, y, cx, cy, owner, HWND_TOP, id, nullptr,
                         nullptr);
}

void LayoutClientControls(HWND client, LONG width, LONG height) {
  const TSchedulerState& s = Scheduler();
  const LONG w = s.charWidth, h = s.lineHeight;
  // Below these minimums the button gap and the list height could turn negative, so a smaller
  // window is laid out as if it had the minimum size.
  width = std::max(width, 33 * w);
  height = std::max(height, 14 * h);
  const auto place = [client](USHORT id, LONG x, LONG y, LONG cx, LONG cy) {
    WinSetWindowPos(WinWindowFromID(client, id), nullptr, static_cast<SHORT>(x), static_cast<SHORT>(y),
                    static_cast<SHORT>(cx), static_cast<SHORT>(cy), SWP_MOVE | SWP_SIZE);
  };
  const LONG lineWidth = width - 10;
  // Rows are placed from the top down with y growing upwards. At height 224 and h = 16 the status
  // line is at 192, the headers at 160, and the list runs from 34 up to 160.
  const LONG statusY = height - 2 * h;
  place(ID_STATUS_LINE, 5, statusY, lineWidth, h);
  const LONG headerY = statusY - 2 * h;
  const LONG buttonHeight = 3 * h / 2;
  const LONG listBottom = 5 + buttonHeight + 5;
  place(ID_LIST, 5, listBottom, lineWidth, headerY - listBottom);
  // Four buttons of 7w leave five equal gaps: at width 264 and w = 8 the gap is 8 and the buttons
  // start at 8, 72, 136 and 200.
  const LONG gap = (width - 28 * w) / 5;
  LONG x = gap;
  for (USHORT id : {ID_ADD, ID_EDIT, ID_REMOVE, ID_DONE}) {
    place(id, x, 5, 7 * w, buttonHeight);
    x += 7 * w + gap;
  }
  // Headers: the time column before the list's scroll bar, the name one character in.
  const LONG scrollBar = 2 * w;
  const LONG timeX = 5 + lineWidth - scrollBar - 16 * w;
  place(3001, 5 + w, headerY, 8 * w, h);
  const LONG typeX = 5 + 8 * w;
  // With w = 8 the type header ends at 117. At width 264 the time starts at 115 and the header is
  // hidden; at 266 both meet at 117 and it shows.
  const bool typeFits = typeX + 6 * w <= timeX;
  WinShowWindow(WinWindowFromID(client, 3003), typeFits);
  place(3003, typeX, headerY, 6 * w, h);
  const LONG descriptionX = typeX + 6 * w;
  // At least one character wide, since the difference is negative in the narrowest layout.
  place(3004, descriptionX, headerY, std::max<LONG>(w, timeX - descriptionX), h);
  place(3002, timeX, headerY, 16 * w, h);
  WinInvalidateRect(client, nullptr, TRUE);
}

bool MoveFocusByKey(HWND client, USHORT flags, USHORT virtualKey) {
  if ((flags & KC_KEYUP) != 0 || (flags & KC_VIRTUALKEY) == 0) return false;
  const HWND focus = WinQueryFocus(HWND_DESKTOP, FALSE);
  const USHORT focusId = WinQueryWindowUShort(focus, QWS_ID);
  constexpr int n = sizeof kTabOrder / sizeof kTabOrder[0];
  int at = 0;
  while (at < n && kTabOrder[at] != focusId) ++at;
  // A focus outside the listed controls counts as the list, so Tab then goes to Add.
  if (at == n) at = 0;
  // The groups: the list alone; the buttons Add to Remove; Done alone.
  const auto groupOf = [](int i) { return i == 0 ? 0 : i == n - 1 ? 2 : 1; };
  int next = at;
  switch (virtualKey) {
    case VK_TAB: next = (at + 1) % n; break;
    // Adding n - 1 steps back without a negative remainder: 0 becomes 4.
    case VK_BACKTAB: next = (at + n - 1) % n; break;
    case VK_RIGHT:
    case VK_DOWN:
    case VK_LEFT:
    case VK_UP: {
      const int step = virtualKey == VK_RIGHT || virtualKey == VK_DOWN ? 1 : n - 1;
      // Steps until the group matches again, so Right on Remove passes Done and the list and wraps
      // to Add. A control alone in its group comes back to itself, which also ends the loop.
      do next = (next + step) % n;
      while (groupOf(next) != groupOf(at));
      break;
    }
    default: return false;
  }
  // A disabled control is passed over, as the dialog manager does.
  for (int tries = 0; tries < n && !WinIsWindowEnabled(WinWindowFromID(client, kTabOrder[next])); ++tries)
    next = (next + (virtualKey == VK_BACKTAB || virtualKey == VK_LEFT || virtualKey == VK_UP ? n - 1 : 1)) % n;
  // With no events Edit and Remove are disabled, so Tab from Add lands on Done. The limit of n
  // tries ends the search even if nothing is enabled.
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(client, kTabOrder[next]));
  return true;
}

MRESULT EXPENTRY CLIENTWNDPROC(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  TSchedulerState& s = Scheduler();
  switch (msg) {
    case WM_CREATE: CreateClientControls(window); return nullptr;
    case WM_SIZE: LayoutClientControls(window, SHORT1FROMMP(mp2), SHORT2FROMMP(mp2)); return nullptr;
    case WM_TIMER:
      // Tested first, so a second copy closes without connecting to the events.
      if (s.secondCopy) WinPostMsg(window, WM_CLOSE, nullptr, nullptr);
      else if (!s.started) InitOnFirstTick(s.frame, window);
      else UpdateClockLine(window);
      // One timer serves both windows; the log viewer uses the tick to notice changes.
      if (s.logDialog != nullptr) WinSendMsg(s.logDialog, msg, mp1, mp2);
      return nullptr;
    case WM_COMMAND: Command(window, SHORT1FROMMP(mp1)); return nullptr;
    case WM_CONTROL:
      // Enter or a double click on a row works like the Edit button.
      if (SHORT1FROMMP(mp1) == ID_LIST && SHORT2FROMMP(mp1) == LN_ENTER) Command(window, ID_EDIT);
      return nullptr;
    case WM_MEASUREITEM: return MRFROMSHORT(static_cast<USHORT>(WinQuerySysValue(HWND_DESKTOP, SV_CYMENU)));
    case WM_DRAWITEM: return DrawEventListItem(static_cast<OWNERITEM*>(PVOIDFROMMP(mp2)));
    // TRUE lets PM fill the background in the window colour.
    case WM_ERASEBACKGROUND: return MRFROMSHORT(TRUE);
    case WM_CHAR:
      if (MoveFocusByKey(window, SHORT1FROMMP(mp1), SHORT2FROMMP(mp2))) return MRFROMSHORT(TRUE);
      return WinDefWindowProc(window, msg, mp1, mp2);
    case WM_DDE_INITIATE: AnswerSecondInstance(HWNDFROMMP(mp1), static_cast<const DDEINIT*>(PVOIDFROMMP(mp2))); return nullptr;
    case WM_DDE_INITIATEACK: s.secondCopy = true; return nullptr;
    case HM_QUERY_KEYS_HELP: return MRFROMSHORT(10004);
    case WM_CLOSE:
      // Disconnect before the default handling, which posts the quit message that ends the loop.
      EpDisconnect();
      if (s.help != nullptr) WinDestroyHelpInstance(s.help);
      // Cleared because a further WM_CLOSE may arrive, and the instance must be destroyed only
      // once.
      s.help = nullptr;
      return WinDefWindowProc(window, msg, mp1, mp2);
    default: return WinDefWindowProc(window, msg, mp1, mp2);
  }
}

int SchedulerMain() {
  TSchedulerState& s = Scheduler();
  s = TSchedulerState{};
  // Needed before the first LoadText below.
  RegisterSchedulerResources();
  s.hab = WinInitialize(0);
  const HMQ queue = WinCreateMsgQueue(s.hab, 0);
  // This text is both the window class and the DDE application name, so copies recognise each
  // other by it.
  const std::string className = LoadText(4115);
  if (!WinRegisterClass(s.hab, className.c_str(), CLIENTWNDPROC, CS_SIZEREDRAW, 0)) {
    ShowMessageById(HWND_DESKTOP, 9005, 0, 0, MB_OK | MB_ERROR);
    return 0;
  }
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST |
                FCF_SHELLPOSITION | FCF_ACCELTABLE | FCF_ICON;
  // WM_CREATE is handled inside this call, before s.client is filled in; the creation code
  // therefore uses the handle it is passed.
  s.frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, className.c_str(), "", 0, 0, ID_MAINWINDOW, &s.client);
  if (s.frame == nullptr) {
    ShowMessageById(HWND_DESKTOP, 9005, 0, 0, MB_OK | MB_ERROR);
    return 0;
  }
  // Reset before the DDE request, since an answer arrives during that call and would otherwise be
  // wiped out.
  s.secondCopy = false;
  s.started = false;
  WinDdeInitiate(s.client, className.c_str(), "EXIST");
  // Started after the request, so the first tick already knows whether another copy answered.
  WinStartTimer(s.hab, s.client, ID_TIMER, 1000);
  QMSG qmsg;
  while (WinGetMsg(s.hab, &qmsg, nullptr, 0, 0)) WinDispatchMsg(s.hab, &qmsg);
  // Taken down in reverse order of creation: the window needs the queue, and the queue needs the
  // anchor block.
  WinDestroyWindow(s.frame);
  WinDestroyMsgQueue(queue);
  WinTerminate(s.hab);
  return 0;
}

}  // namespace planr
