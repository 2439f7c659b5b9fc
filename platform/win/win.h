// What the window core offers beyond the Windows names: dialog and menu templates written in code,
// the program's string table, the layer's clock, fault injection, the message spy and the logs of
// what was shown, and the reset between tests.
//
// Templates live in one process-wide resource table, looked up by name without regard to case, so
// DialogBox(instance, "DLG_DISTRIB", ...) finds what the program registered. The clock is virtual
// (it moves only through AdvanceClock) unless the renderer switches it to real time.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/resource_library.h"
#include "platform/win/windows.h"

namespace win {

// ---- templates --------------------------------------------------------------------------------

struct ControlTemplate {
  int id = 0;
  std::string className;  // "EDIT", "LISTBOX", "COMBOBOX", "STATIC", "BUTTON", "SCROLLBAR", "BorBtn", ...
  std::string text;
  DWORD style = 0;  // WS_CHILD | WS_VISIBLE are always added
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
  std::string resourceName;  // "DLG_DISTRIB", "KVCONSOLE"
  std::string caption;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string fontName;
  int fontSize = 0;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  std::string menuName;   // optional menu template
  std::string className;  // optional window class of the dialog itself ("KVCONSOLE", "Bordlg")
  std::vector<ControlTemplate> controls;
};

struct MenuItemTemplate {
  std::string text;  // "&Open...", "E&xit"; empty with MF_SEPARATOR
  UINT id = 0;
  UINT flags = 0;    // MF_GRAYED, MF_CHECKED, MF_SEPARATOR, MF_HELP (right-aligned)
  std::vector<MenuItemTemplate> popup;  // non-empty: a popup (MF_POPUP is implied)
};

struct MenuTemplate {
  std::string resourceName;  // "COMMANDS", "MNU_DSTLST"
  std::vector<MenuItemTemplate> items;
};

// Registering a name again replaces the earlier template.
void RegisterDialogTemplate(DialogTemplate dialog);
const DialogTemplate* FindDialogTemplate(std::string_view resourceName);
void RegisterMenuTemplate(MenuTemplate menu);
const MenuTemplate* FindMenuTemplate(std::string_view resourceName);
// Integer resource names are looked up as "#<n>".
std::string ResourceNameOf(LPCSTR name);

// Builders for menu templates written as tables.
MenuItemTemplate MenuItem(std::string text, UINT id, UINT flags = 0);
MenuItemTemplate MenuSeparator();
MenuItemTemplate MenuPopup(std::string text, std::vector<MenuItemTemplate> items, UINT flags = 0);

// The string table of the program itself, for LoadString on its own instance handle.
void RegisterProgramStrings(const KvStringResource* table, std::size_t count);

// ---- program, clock ---------------------------------------------------------------------------

// The instance handle of the program (what WinMain receives) and the folder resource libraries are
// loaded from: the directory of /proc/self/exe unless set.
HINSTANCE ProgramInstance();
void SetProgramDirectory(const std::string& directory);
std::string ProgramDirectory();

// Moves the virtual clock forward, delivering every timer that falls due in order of its time,
// each at its own moment. Re-entrant: a timer handler may run a modal loop that advances again.
void AdvanceClock(DWORD milliseconds);
void UseRealTimeClock(bool real);

// ---- the workstation's desktop ----------------------------------------------------------------

// Joins the desktop of the workstation (KV_WORKSTATION), starting its server when none runs:
// from then on window handles, top-level windows, atoms, registered messages, the clipboard and
// DDE-shared blocks are the workstation's, and sends, posts and broadcasts reach the windows of
// every program on it. The program entry runner joins before WinMain; a program that cannot
// join goes on alone. False when the desktop could not be reached.
bool JoinDesktop();
void LeaveDesktop();
// Another running instance of this program on the workstation (WinMain's previous instance), or
// null; known once joined.
HINSTANCE PreviousInstance();
// A program that serves others (a DDE server) waits for them when its presenter has nothing to
// give, instead of ending its run.
void ServeOtherProgramsWhenIdle(bool serve);
// A program that polls with PeekMessage instead of waiting (a pipe server that also serves DDE)
// tells the programs that posted to it that it has handled their posts, as a wait would.
void TellPostsHandled();

// ---- fault injection --------------------------------------------------------------------------

// The n-th GlobalAlloc from now (1 = the next) fails; 0 turns the failure off.
void FailGlobalAllocAt(int n);
// The n-th window creation from now (CreateWindow and dialog creation) fails; 0 turns it off.
void FailWindowCreationAt(int n);

// ---- what happened ----------------------------------------------------------------------------

// Every message a window procedure receives, sent (SendMessage and everything built on it) or
// posted (retrieved from the queue and dispatched), in order.
struct MessageEvent {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool posted = false;
};
using MessageSpy = std::function<void(const MessageEvent&)>;
void SetMessageSpy(MessageSpy spy);

struct MessageBoxEntry {
  HWND owner = nullptr;
  std::string text;
  std::string caption;  // "Error" when none was given
  UINT style = 0;
  int answer = 0;
};
struct HelpRequestEntry {
  HWND window = nullptr;
  std::string file;
  UINT command = 0;
  UINT_PTR data = 0;  // the number (HELP_CONTEXT); 0 for a text
  std::string key;  // HELP_KEY / HELP_PARTIALKEY / HELP_COMMAND: the text data points to
};
const std::vector<MessageBoxEntry>& MessageBoxLog();
const std::vector<HelpRequestEntry>& HelpRequestLog();
const std::vector<UINT>& BeepLog();

// The buttons of a message box style as words ("OK", "Cancel", "Yes", "No", ...), and the word
// of an answer.
std::vector<int> ButtonsOf(UINT style);
std::string AnswerName(int answer);

// Thrown when nobody can give a waiting program the input it waits for, or when the presenter
// stops the run. The program's entry runner turns it into exit status 3.
class TRunAborted : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Ends the run with TRunAborted(reason) after destroying this program's windows, so that their
// WM_DESTROY runs the program's own shutdown path (what it took is given back). An abort while
// they are being destroyed only throws.
[[noreturn]] void AbortRun(const std::string& reason);

// What the screen shows, for error messages: the active window's resource name and caption.
std::string DescribeScreen();

// The resource name a dialog was made from ("" for other windows).
std::string DialogResourceName(HWND window);

// Ends every window without messages, empties the queue, kills timers, forgets classes,
// templates, menus, blocks, logs, the observer and the spy; the clock goes back to 0.
void ResetWindowSystem();

// Presses and releases keys for GetKeyState, as the input of a user does.
void SetKeyDown(UINT virtualKey, bool down);

// Menu tracking as a user's pick: opens the popup of the window's menu (or system menu) that holds
// the command, highlights it, sends WM_INITMENU / WM_INITMENUPOPUP / WM_MENUSELECT and
// WM_ENTERIDLE (MSGF_MENU) to the window and takes the keys posted meanwhile (Enter picks the
// highlighted item, Esc closes the menu); without a key the item is picked. The pick posts
// WM_COMMAND (id, 0), or WM_SYSCOMMAND for the system menu. A disabled or grayed item is not
// picked.
enum class MenuPick { Picked, Disabled, Closed, Missing };
MenuPick PickMenuCommand(HWND window, UINT command);
// Finds a command by its path of item texts ("&File>E&xit"; '&', the accelerator text after a tab
// and case are ignored). 0 when there is none.
UINT FindMenuCommand(HMENU menu, std::string_view path);

}  // namespace win
