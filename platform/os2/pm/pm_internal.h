// What the files of the PM face share: the record of each PM window, the message encoding, and
// the helpers that call a PM procedure for a core message.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win/windows.h"
#define KV_OS2PM_IMPLEMENTATION
#include "platform/os2/pm/os2pm.h"

namespace os2pm::detail {

// PM message m travels through the core as this core message.
constexpr unsigned int CORE_BASE = 0x8000;
constexpr unsigned int CORE_END = 0xC000;
inline unsigned int ToCore(USHORT message) { return CORE_BASE + message; }

enum class Kind { Window, Frame, Dialog, Button, Static, Entry, ListBox, ComboBox, Mle, ScrollBar, Help };

struct TPmWindow {
  Kind kind = Kind::Window;
  PFNWP proc = nullptr;     // the PM procedure (after subclassing: the newest)
  WNDPROC coreProc = nullptr;  // a control's own core procedure, for what PM leaves to the default
  HWND parent = nullptr;    // the PM parent (nullptr: the desktop)
  HWND owner = nullptr;
  USHORT id = 0;
  ULONG style = 0;          // PM style bits of a control
  HWND client = nullptr;    // a frame's client
  USHORT accelerators = 0;  // a frame's accelerator table
  USHORT resources = 0;     // a frame's resource id (help tables)
  HWND help = nullptr;      // a frame's help instance
  // Owner-drawn list boxes.
  SHORT itemHeight = 0;
  int drawnSelection = -1;
  // A multi-line edit's font (MLM_SETFONT); no face until one is set.
  FATTRS font;
};

std::map<HWND, TPmWindow>& Windows();
TPmWindow* Find(HWND window);
HWND CoreParentFor(HWND pmParent);
// The height of a window's client area, for PM's upward coordinates.
LONG HeightOf(HWND window);

// The core procedure of every PM window.
LRESULT CALLBACK WindowThunk(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's PM procedure.
MRESULT CallPm(HWND window, USHORT message, MPARAM mp1, MPARAM mp2);
// The default of a control's PM procedure: its core procedure for the core message in flight,
// or the PM message turned back into the core's.
MRESULT ControlDefault(HWND window, TPmWindow& record, USHORT message, MPARAM mp1, MPARAM mp2);
// A control made by the core adopted as a PM window of that kind.
void AdoptControl(HWND window, Kind kind, HWND pmParent, HWND owner, USHORT id, ULONG style);

// The procedures of the control kinds.
MRESULT ControlProc(HWND window, USHORT message, MPARAM mp1, MPARAM mp2);
MRESULT FrameProc(HWND window, USHORT message, MPARAM mp1, MPARAM mp2);
MRESULT HelpProc(HWND window, USHORT message, MPARAM mp1, MPARAM mp2);
// After a core list box's selection changed: the owner-draw state flow.
void ListSelectionChanged(HWND list);

// A core control notification (WM_COMMAND with a control) in its PM form, sent to the control's
// owner; false when PM has no such notification.
bool NotifyOwner(HWND control, WORD code);

// Core styles and classes of the PM controls.
struct TCoreControl {
  const char* className = "";
  DWORD style = 0;
  Kind kind = Kind::Window;
};
bool CoreControlFor(PCSZ pmClass, ULONG pmStyle, TCoreControl& out);

// The core's processing of the core message in flight for this PM message; deferred: only
// marked, for a dialog whose core default runs after its procedure returns.
bool RunCoreDefault(HWND window, USHORT message, MPARAM mp1, MPARAM mp2, LRESULT& result, bool deferred);
// A core message to a PM dialog in its PM form; defaulted: the core's default is to run.
MRESULT DialogMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, bool& defaulted);
void PushPending(HWND parent, HWND owner, USHORT id);
void ResetWindowFace();
void ResetServices();
void PopPendingIfUnused(std::size_t size);

std::string MnemonicText(std::string_view pmText);
// PM marks a mnemonic with "~", the core with "&": buttons always, statics with DT_MNEMONIC.
bool UsesMnemonic(Kind kind, ULONG pmStyle);
std::string PmText(std::string_view coreText);
USHORT AcceleratorCommand(HWND frame, UINT coreMessage, WPARAM key);
HWND FrameOf(HWND window);
void AssociateHelp(HWND help, HWND frame);
// F1 at a PM window: its help panel requested; false when it has no help.
bool HelpForKey(HWND at);

// DDE with the PM windows of other programs on the workstation's desktop.
bool IsRemoteWindow(HWND window);
PID RemoteProcess(HWND window);  // 0 when the window is not a PM program's
void RemoteDdeInitiate(HWND client, PCSZ application, PCSZ topic);
void RemoteDdeRespond(HWND client, HWND server, PCSZ application, PCSZ topic);
BOOL RemoteDdePost(HWND to, HWND from, USHORT message, PDDESTRUCT data);
// A core message from another program's DDE turned into its PM form and handled; false for
// every other message.
bool ReceiveRemote(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

// The presentation space of an owner-drawn list item (its rectangle in the list's PM
// coordinates); closing it keeps what was drawn as the item's drawing, whole or added to.
HPS OpenItemSpace(HWND list, const RECTL& item);
void CloseItemSpace(HPS ps, int index, bool whole);
// Forgets every space (the core's contexts went with its reset).
void ResetSpaces();

}  // namespace os2pm::detail
