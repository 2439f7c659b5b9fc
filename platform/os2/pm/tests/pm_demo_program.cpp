// The PM demo program, written as a PM program is: resources, a client procedure, a dialog
// procedure, and the message loop.
#include "platform/os2/pm/tests/pm_demo_program.h"

#include <cstring>

namespace pmdemo {
namespace {

HAB g_hab = 0;
HWND g_frame = nullptr;
// Null until DemoMain has created the help instance, which is after the client's WM_CREATE; the
// help commands read it when they are chosen.
HWND g_help = nullptr;

void Log(USHORT msg, long a = 0, long b = 0) { DemoLog().push_back({msg, a, b}); }

// Fills the name field when the dialog opens and saves its text when a button ends it.
MRESULT EXPENTRY AboutProc(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      WinSendDlgItemMsg(dialog, ID_ABOUT_NAME, EM_SETTEXTLIMIT, MPFROMSHORT(5), nullptr);
      WinSetDlgItemText(dialog, ID_ABOUT_NAME, "PM");
      // FALSE tells PM that the focus was not moved here, so the dialog sets its own default.
      return MRFROMSHORT(FALSE);
    case WM_COMMAND: {
      char text[16] = {};
      // Read before the default procedure ends the dialog. OK and Cancel both come this way, so
      // either one saves the text.
      WinQueryDlgItemText(dialog, ID_ABOUT_NAME, sizeof text, text);
      DemoDialogText() = text;
      return WinDefDlgProc(dialog, msg, mp1, mp2);  // ends the dialog with the command
    }
    default: return WinDefDlgProc(dialog, msg, mp1, mp2);
  }
}

// Runs inside the client's WM_CREATE. Positions count upward from the client's bottom: the list at
// y 40 to 120 lies above the entry and button at 10 to 30.
void CreateControls(HWND client) {
  HWND list = WinCreateWindow(client, WC_LISTBOX, "", WS_VISIBLE | WS_TABSTOP | LS_OWNERDRAW, 8, 40, 200, 80, client,
                              HWND_TOP, ID_LIST, nullptr, nullptr);
  // Sorted insertion turns this order into Alpha, Beta, Gamma at indexes 0, 1 and 2. Names added
  // later go to the end, unsorted.
  for (const char* item : {"Gamma", "Alpha", "Beta"})
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_SORTASCENDING)), MPFROMP(item));
  HWND entry = WinCreateWindow(client, WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | ES_MARGIN, 8, 10, 100, 20, client,
                               HWND_TOP, ID_ENTRY, nullptr, nullptr);
  WinSendMsg(entry, EM_SETTEXTLIMIT, MPFROMSHORT(9), nullptr);
  WinCreateWindow(client, WC_BUTTON, "~Add", WS_VISIBLE | WS_TABSTOP, 120, 10, 60, 20, client, HWND_TOP, ID_ADD,
                  nullptr, nullptr);
}

// Logs the messages the tests compare, then acts on them. Entries are written before the action,
// so messages caused by it come later in the log.
MRESULT EXPENTRY ClientProc(HWND client, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      Log(msg);
      CreateControls(client);
      return MRFROMSHORT(FALSE);
    // The answer is the row height of the owner-drawn list.
    case WM_MEASUREITEM: Log(msg, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2)); return MRFROMSHORT(18);
    case WM_DRAWITEM: {
      const auto* item = static_cast<const OWNERITEM*>(PVOIDFROMMP(mp2));
      // Both states share one number: new 1 and old 0 log 10, new 0 and old 1 log 1.
      Log(msg, item->idItem, item->fsState * 10 + item->fsStateOld);
      // TRUE claims the item as drawn although nothing is, so the list does no highlighting of its
      // own.
      return MRFROMSHORT(TRUE);
    }
    case WM_CONTROL: Log(msg, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)); return nullptr;
    case WM_COMMAND:
      // The low half of mp1 is the command, that of mp2 its source, such as menu, button or
      // accelerator.
      Log(msg, SHORT1FROMMP(mp1), SHORT1FROMMP(mp2));
      switch (SHORT1FROMMP(mp1)) {
        // Posted, so this command finishes before the close begins.
        case CMD_EXIT: WinPostMsg(client, WM_CLOSE, nullptr, nullptr); break;
        case CMD_ABOUT: WinDlgBox(HWND_DESKTOP, client, AboutProc, 0, ID_ABOUT_DIALOG, nullptr); break;
        case CMD_HELP_INDEX: WinSendMsg(g_help, HM_HELP_INDEX, nullptr, nullptr); break;
        // HelpProc sends HM_QUERY_KEYS_HELP back to this procedure before this call returns, and
        // requests the panel it answers, 10004.
        case CMD_KEYS_HELP: WinSendMsg(g_help, HM_KEYS_HELP, nullptr, nullptr); break;
        case ID_ADD: {
          char text[32] = {};
          WinQueryWindowText(WinWindowFromID(client, ID_ENTRY), sizeof text, text);
          // An empty name gets the message box and leaves the list unchanged.
          if (text[0] == 0) {
            WinMessageBox(HWND_DESKTOP, client, "You must specify a name.", "Demo Error", 0, MB_OK | MB_WARNING);
            break;
          }
          WinSendDlgItemMsg(client, ID_LIST, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(text));
          break;
        }
        // CMD_OPEN and CMD_ACCEL_ADD end here, having only been logged.
        default: break;
      }
      return nullptr;
    case WM_TIMER: Log(msg, SHORT1FROMMP(mp1)); return nullptr;
    case HM_QUERY_KEYS_HELP: return MRFROMSHORT(10004);
    case WM_CLOSE: Log(msg); return WinDefWindowProc(client, msg, mp1, mp2);
    case WM_DESTROY: Log(msg); return nullptr;
    default: return WinDefWindowProc(client, msg, mp1, mp2);
  }
}

// Must run before the windows and the help instance are made: WinCreateHelpInstance fails for a
// help table that isn't registered.
void RegisterResources() {
  RegisterMenuTemplate(ID_RESOURCES,
                       {{"~File", 1, MIS_TEXT, {{"~Open", CMD_OPEN}, {"", 0, MIS_SEPARATOR}, {"E~xit", CMD_EXIT}}},
                        {"~Help", 2, MIS_TEXT, {{"~Keys Help...", CMD_KEYS_HELP}, {"Help ~Index...", CMD_HELP_INDEX},
                                                {"A~bout...", CMD_ABOUT}}}});
  RegisterAcceleratorTable(ID_RESOURCES, {{AF_SCANCODE | AF_ALT, 0x1E, CMD_ACCEL_ADD}, {AF_VIRTUALKEY, VK_ESC, CMD_EXIT}});
  // Each row holds a window id, its subtable and its extended panel. The zero row ends the table.
  RegisterHelpTable(ID_RESOURCES, {{ID_RESOURCES, 10000, 100}, {ID_ABOUT_DIALOG, 10001, 108}, {0, 0, 0}});
  // F1 on the list asks for panel 11, on the client or frame for 10. The entry field has no row,
  // so it falls back to extended panel 100.
  RegisterHelpSubTable(10000, {{ID_LIST, 11}, {ID_RESOURCES, 10}});
  // With no rows here, F1 anywhere in the about dialog gives its extended panel, 108.
  RegisterHelpSubTable(10001, {});
  DlgTemplate about;
  about.id = ID_ABOUT_DIALOG;
  about.title = "About Demo";
  about.cx = 160;
  about.cy = 60;
  about.controls = {
      {WC_STATIC, "~Name:", SS_TEXT | DT_LEFT | WS_VISIBLE, 8, 40, 40, 10, 1002},
      {WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | ES_MARGIN, 50, 40, 60, 10, ID_ABOUT_NAME},
      {WC_BUTTON, "OK", BS_PUSHBUTTON | BS_DEFAULT | WS_VISIBLE | WS_TABSTOP, 8, 8, 40, 14, DID_OK},
      {WC_BUTTON, "Cancel", BS_PUSHBUTTON | WS_VISIBLE | WS_TABSTOP, 56, 8, 40, 14, DID_CANCEL},
  };
  RegisterDialogTemplate(about);
}

}  // namespace

// The log outlives a run and nothing here empties it, so a second run appends to the first.
std::vector<DemoEntry>& DemoLog() {
  static std::vector<DemoEntry> log;
  return log;
}

std::string& DemoDialogText() {
  static std::string text;
  return text;
}

int DemoMain() {
  RegisterResources();
  g_hab = WinInitialize(0);
  HMQ queue = WinCreateMsgQueue(g_hab, 0);
  WinRegisterClass(g_hab, "KVDEMO", ClientProc, CS_SIZEREDRAW, 0);
  ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_TASKLIST | FCF_SHELLPOSITION |
                FCF_ACCELTABLE;
  HWND client = nullptr;
  // The client handles WM_CREATE within this call, so logging starts before the message loop.
  g_frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "KVDEMO", "PM Demo", 0, 0, ID_RESOURCES, &client);
  HELPINIT init;
  init.idHelpTable = ID_RESOURCES;
  init.pszHelpLibraryName = "demo.hlp";
  init.pszHelpWindowTitle = "Demo Help";
  g_help = WinCreateHelpInstance(g_hab, &init);
  // Links both ways: the frame learns its help, which F1 needs, and the help learns the frame,
  // whose client it asks for keys help.
  WinAssociateHelpInstance(g_help, g_frame);
  WinStartTimer(g_hab, client, ID_TIMER, 1000);
  QMSG qmsg;
  while (WinGetMsg(g_hab, &qmsg, nullptr, 0, 0)) WinDispatchMsg(g_hab, &qmsg);
  WinDestroyHelpInstance(g_help);
  // The client's WM_DESTROY is logged here, after the loop has ended, while the queue still
  // exists.
  WinDestroyWindow(g_frame);
  WinDestroyMsgQueue(queue);
  WinTerminate(g_hab);
  return 0;
}

}  // namespace pmdemo
