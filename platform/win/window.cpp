// Windows: classes, creation and destruction, the window tree, texts, showing, enabling, focus
// and activation, and the default window procedure.
//
// Invariants: a handle names at most one live window; a destroyed window gets WM_DESTROY before
// its children and WM_NCDESTROY after them, loses its timers and its posted messages, and is never
// found again; the focus is always a live window or none; the active window is the most recently
// activated live, visible top-level window.
#include <algorithm>
#include <cstring>

#include "platform/win/core.h"
#include "platform/win/desktop.h"

namespace win::detail {

// The state is a function-local static, so it is built on the first call, whenever that comes. The
// functions below share windows, classes, focus and activation through this one object.
TCore& Core() {
  static TCore core;
  return core;
}

// Null and the broadcast word 0xFFFF never name a window, so they are turned away before the table
// lookup. The pointer is borrowed: any message sent afterwards may destroy the window, so callers
// look it up again after a SendMessage before they rely on it.
TWindowEntry* Find(HWND window) {
  WORD key = HandleToWord(window);
  if (key == 0 || key == 0xFFFF) return nullptr;
  TWindowEntry* entry = Core().byWord[key];
  if (entry == nullptr || HandleToWord(entry->handle) != key) return nullptr;
  return entry;
}

// The room includes the closing zero, and the result does not count it: "Window" into a room of 5
// stores "Wind" and returns 4. A null buffer or a room of 0 or less writes nothing.
int CopyToBuffer(std::string_view text, LPSTR buffer, int room) {
  if (buffer == nullptr || room <= 0) return 0;
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(room - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}

// An owned popup counts as top-level too: only WS_CHILD decides, not whether the window has an
// owner.
bool IsTopLevel(const TWindowEntry& entry) { return (entry.style & WS_CHILD) == 0; }

// Climbs the parent links until a window without WS_CHILD is reached, which may be the window
// itself. Null when the handle or a parent on the way is not found.
HWND TopLevelOf(HWND window) {
  TWindowEntry* entry = Find(window);
  while (entry != nullptr && !IsTopLevel(*entry)) entry = Find(entry->parent);
  return entry != nullptr ? entry->handle : nullptr;
}

void Changed(HWND window, WindowChange what) {
  if (TWindowObserver* observer = Core().observer) observer->OnWindowChanged(window, what);
}

// The low word of lParam carries the control's handle and the high word the notification code,
// while wParam carries the id. All are read before the send, because the parent's handler may
// destroy the control.
void NotifyParent(HWND control, WORD code) {
  TWindowEntry* entry = Find(control);
  if (entry == nullptr || entry->parent == nullptr) return;
  HWND parent = entry->parent;
  int id = entry->id;
  SendMessage(parent, WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(id)), MAKELPARAM(HandleToWord(control), code));
}

namespace {

// Frees destroyed entries once no dispatch can still be inside one of them.
void Sweep() {
  TCore& core = Core();
  // The depth counts the window procedures now on the stack, plus the message loops of
  // DestroyWindow. Above zero, one of their callers may still hold a pointer to an entry in the
  // graveyard.
  if (core.dispatchDepth == 0) core.graveyard.clear();
}

// On a joined desktop the handle must be unique across programs, so the desktop hands it out.
// Alone, a counter runs from 1 to 0xFFFE and wraps, skipping handles in use; the limit on tries
// makes a full table end in null instead of an endless loop.
HWND AllocateHandle(bool topLevel, const std::string& className, const std::string& caption) {
  TCore& core = Core();
  if (DesktopJoined()) return DesktopNewWindow(topLevel, className, caption);
  for (int tries = 0; tries < 0xFFFE; ++tries) {
    WORD value = core.nextWindow;
    core.nextWindow = static_cast<WORD>(core.nextWindow + 1);
    if (core.nextWindow == 0 || core.nextWindow == 0xFFFF) core.nextWindow = 1;
    if (value != 0 && value != 0xFFFF && core.windows.find(value) == core.windows.end()) return WordToHandle<HWND>(value);
  }
  return nullptr;
}


// Keeps the activation order with the most recent window at the back. The new active window is
// recorded before any message goes out, so a handler that asks sees the new state, and activating
// the same window again does nothing.
void Activate(HWND window) {
  TCore& core = Core();
  HWND previous = core.active;
  if (previous == window) return;
  auto& order = core.activation;
  order.erase(std::remove(order.begin(), order.end(), window), order.end());
  order.push_back(window);
  core.active = window;
  // The loser hears first, with 0 in wParam, then the winner with 1; each gets the other's handle
  // in lParam. The winner is looked up only after the first send, since that handler may have
  // destroyed it.
  if (Find(previous) != nullptr) SendMessage(previous, WM_ACTIVATE, 0, MAKELPARAM(HandleToWord(window), 0));
  if (Find(window) != nullptr) SendMessage(window, WM_ACTIVATE, 1, MAKELPARAM(HandleToWord(previous), 0));
}

// After the active window went away or was hidden: the most recent live, visible one.
void ActivateNext(HWND leaving) {
  TCore& core = Core();
  auto& order = core.activation;
  order.erase(std::remove(order.begin(), order.end(), leaving), order.end());
  // When a window that was not active leaves, only its place in the order goes and nobody is
  // activated.
  if (core.active != leaving) return;
  // Cleared first, so that Activate finds no previous window and sends the leaving one no
  // WM_ACTIVATE.
  core.active = nullptr;
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    TWindowEntry* entry = Find(*it);
    if (entry != nullptr && entry->visible && !entry->destroying) {
      // Copied out because the erase below invalidates the iterator; the loop is left right after
      // Activate for the same reason.
      HWND next = *it;
      order.erase(std::remove(order.begin(), order.end(), next), order.end());
      Activate(next);
      return;
    }
  }
}

// Lists a window before its children, depth first. DestroyWindow relies on this: read forwards the
// list gives parents first, read backwards children first.
void CollectSubtree(HWND window, std::vector<HWND>& out) {
  out.push_back(window);
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return;
  std::vector<HWND> children = entry->children;
  for (HWND child : children) CollectSubtree(child, out);
}

}  // namespace

// Checks the request, takes a handle, fills the entry, enters it in the tables and only then sends
// the creation messages. Null is returned for a failed check and for a window that refused its
// creation or was destroyed during it.
HWND CreateWindowFrom(const TCreateRequest& request) {
  TCore& core = Core();
  EnsureBuiltinClasses();
  // Counts down once per attempt, before the class is checked. With 2 the next creation passes (2
  // to 1) and the one after fails (1 to 0), which also turns the injection off.
  if (core.failWindowCreationAt > 0 && --core.failWindowCreationAt == 0) return nullptr;
  auto cls = core.classes.find(dos::ToUpperAscii(request.className));
  if (cls == core.classes.end()) return nullptr;
  bool child = (request.style & WS_CHILD) != 0;
  // A child cannot exist without a live parent of this program. A top-level window may go without
  // one, but a parent that is given must be live as well.
  if (child && Find(request.parent) == nullptr) return nullptr;
  if (request.parent != nullptr && Find(request.parent) == nullptr) return nullptr;
  HWND handle = AllocateHandle(!child, cls->second.name, request.text);
  if (handle == nullptr) return nullptr;

  auto entry = std::make_unique<TWindowEntry>();
  entry->handle = handle;
  entry->className = cls->second.name;
  entry->proc = cls->second.wc.lpfnWndProc;
  entry->instance = request.instance;
  entry->text = request.text;
  entry->style = request.style & ~(WS_VISIBLE | WS_DISABLED);  // both live in their own flags
  entry->exStyle = request.exStyle;
  // Defaults are settled here, so that the stored rectangle, the CREATESTRUCT and later size
  // messages work with real numbers: the origin for a position, 640 by 480 for a size.
  int x = request.x == CW_USEDEFAULT ? 0 : request.x;
  int y = request.y == CW_USEDEFAULT ? 0 : request.y;
  int cx = request.cx == CW_USEDEFAULT ? 640 : request.cx;
  int cy = request.cy == CW_USEDEFAULT ? 480 : request.cy;
  entry->rect = RECT{x, y, x + cx, y + cy};
  entry->enabled = (request.style & WS_DISABLED) == 0;
  // The extra bytes start as zeros, and a negative count in the class is taken as none. Their
  // number bounds the indexes that GetWindowLong and GetWindowWord accept later.
  entry->extra.assign(static_cast<std::size_t>(std::max(0, cls->second.wc.cbWndExtra)), 0);
  entry->isDialog = request.isDialog;
  entry->resourceName = request.resourceName;
  // One argument has two meanings: for a child the low 16 bits are its control id, for a top-level
  // window it is a menu handle.
  if (child) {
    entry->parent = request.parent;
    entry->id = static_cast<int>(reinterpret_cast<std::uintptr_t>(request.menuOrId) & 0xFFFF);
  } else {
    // An owner is always a top-level window: when a button of a dialog is passed as the parent,
    // the dialog becomes the owner.
    entry->owner = request.parent != nullptr ? TopLevelOf(request.parent) : nullptr;
    entry->menu = request.menuOrId;
    // The menu of the class is loaded only when the caller gave none, so an explicit menu wins.
    if (entry->menu == nullptr && !cls->second.menuName.empty())
      entry->menu = LoadMenu(cls->second.wc.hInstance, cls->second.menuName.c_str());
    if (request.style & WS_SYSMENU) entry->systemMenu = CreateSystemMenu();
  }
  // The raw pointer is taken before the move hands ownership to the windows map. Both tables must
  // know the window before WM_NCCREATE, because SendMessage finds the procedure through them.
  core.byWord[HandleToWord(handle)] = entry.get();
  core.windows[HandleToWord(handle)] = std::move(entry);
  if (child) Find(request.parent)->children.push_back(handle);

  CREATESTRUCT cs;
  cs.lpCreateParams = request.param;
  cs.hInstance = request.instance;
  cs.hMenu = request.menuOrId;
  cs.hwndParent = request.parent;
  cs.cx = cx;
  cs.cy = cy;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(request.style);
  // The name and class pointers lead into the request's own strings, so a handler that wants to
  // keep a text must copy it.
  cs.lpszName = request.text.c_str();
  cs.lpszClass = request.className.c_str();
  cs.dwExStyle = request.exStyle;
  if (TWindowObserver* observer = core.observer) observer->OnWindowCreated(handle);
  // A 0 from WM_NCCREATE or a -1 from WM_CREATE refuses the window, and after the first refusal
  // WM_CREATE is not sent at all. The refused window goes through DestroyWindow, so it still gets
  // WM_DESTROY and the observer hears of its end.
  if (SendMessage(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) == 0 ||
      SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  // A creation handler may have destroyed its own window and yet reported success.
  if (Find(handle) == nullptr) return nullptr;
  // The entry has been invisible up to here, so ShowWindow sees a real change and sends
  // WM_SHOWWINDOW. When both styles are given, maximized wins over minimized.
  if (request.style & WS_VISIBLE) {
    int show = SW_SHOW;
    if (request.style & WS_MINIMIZE) show = SW_SHOWMINIMIZED;
    if (request.style & WS_MAXIMIZE) show = SW_SHOWMAXIMIZED;
    ShowWindow(handle, show);
  }
  return handle;
}

}  // namespace win::detail

using namespace win::detail;

// ---- classes ----------------------------------------------------------------------------------

ATOM RegisterClass(const WNDCLASS* windowClass) {
  EnsureBuiltinClasses();
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) return 0;
  TCore& core = Core();
  std::string key = dos::ToUpperAscii(windowClass->lpszClassName);
  // Names are compared in upper case, and a second registration is refused with 0 while the first
  // stays as it is.
  if (core.classes.count(key) != 0) return 0;
  TClassEntry entry;
  entry.name = windowClass->lpszClassName;
  entry.wc = *windowClass;
  if (windowClass->lpszMenuName != nullptr) entry.menuName = win::ResourceNameOf(windowClass->lpszMenuName);
  // The caller's strings may be gone after this call, so the entry keeps copies in name and
  // menuName and drops the pointers.
  entry.wc.lpszClassName = nullptr;
  entry.wc.lpszMenuName = nullptr;
  core.classes[key] = entry;
  return static_cast<ATOM>(0xC000 + core.classes.size());
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  if (className == nullptr) return FALSE;
  TCore& core = Core();
  auto it = core.classes.find(dos::ToUpperAscii(className));
  if (it == core.classes.end() || it->second.builtin) return FALSE;
  // A class stays while a window of it exists, and a built-in class cannot be removed at all.
  for (auto& [key, entry] : core.windows)
    if (dos::EqualsIgnoreCase(entry->className, it->second.name)) return FALSE;
  core.classes.erase(it);
  return TRUE;
}

// For a class that came through RegisterClass the name and menu name pointers in the result are
// null, since only their copies were kept.
BOOL GetClassInfo(HINSTANCE, LPCSTR className, WNDCLASS* out) {
  EnsureBuiltinClasses();
  if (className == nullptr || out == nullptr) return FALSE;
  auto it = Core().classes.find(dos::ToUpperAscii(className));
  if (it == Core().classes.end()) return FALSE;
  *out = it->second.wc;
  return TRUE;
}

int GetClassName(HWND window, LPSTR buffer, int room) {
  TWindowEntry* entry = Find(window);
  if (entry != nullptr) return CopyToBuffer(entry->className, buffer, room);
  // A window this program does not know may belong to another one on the joined desktop. If it is
  // unknown there too, the result is 0 and the buffer is left untouched.
  std::optional<TRemoteWindow> remote = DesktopJoined() ? DesktopQueryWindow(window) : std::nullopt;
  return remote ? CopyToBuffer(remote->className, buffer, room) : 0;
}

// ---- creation and destruction -----------------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  if (className == nullptr) return nullptr;
  TCreateRequest request;
  // A class name may also be an integer resource name, which is turned into its text form before
  // the lookup.
  request.className = win::ResourceNameOf(className);
  request.text = windowName != nullptr ? windowName : "";
  request.style = style;
  request.exStyle = exStyle;
  request.x = x;
  request.y = y;
  request.cx = width;
  request.cy = height;
  request.parent = parent;
  request.menuOrId = menuOrId;
  request.instance = instance;
  request.param = param;
  return CreateWindowFrom(request);
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}

BOOL DestroyWindow(HWND window) {
  TCore& core = Core();
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return FALSE;
  // A handler may call this again for a window that is already going, and the call that began the
  // destruction finishes it.
  if (entry->destroying) return TRUE;

  // Owned windows go first, as their owner's end takes them along.
  std::vector<HWND> owned;
  // The handles are collected first, because each nested DestroyWindow erases entries from the map
  // this loop walks.
  for (auto& [key, other] : core.windows)
    if (other->owner == window && !other->destroying) owned.push_back(other->handle);
  for (HWND w : owned) DestroyWindow(w);

  std::vector<HWND> subtree;
  CollectSubtree(window, subtree);
  // The whole subtree is marked before any message goes out. From here on broadcasts, FindWindow
  // and ActivateNext pass these windows over, and a nested DestroyWindow on one of them returns at
  // once.
  for (HWND w : subtree)
    if (TWindowEntry* e = Find(w)) e->destroying = true;

  if (std::find(subtree.begin(), subtree.end(), core.focus) != subtree.end()) {
    HWND focused = core.focus;
    // Cleared before the message, so that a WM_KILLFOCUS handler that asks for the focus finds
    // none.
    core.focus = nullptr;
    SendMessage(focused, WM_KILLFOCUS, 0, 0);
  }
  if (TWindowEntry* e = Find(window)) e->visible = false;
  if (IsTopLevel(*Find(window))) ActivateNext(window);

  // Holds the depth above zero between the messages, so that the end of one procedure does not
  // sweep entries while the loops still run.
  ++core.dispatchDepth;
  // For a dialog with a group that holds a button, WM_DESTROY goes to dialog, group, button, and
  // WM_NCDESTROY to button, group, dialog. The entries are still in the tables, so a WM_DESTROY
  // handler can read the texts of its controls.
  for (HWND w : subtree) SendMessage(w, WM_DESTROY, 0, 0);
  for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) SendMessage(*it, WM_NCDESTROY, 0, 0);
  --core.dispatchDepth;

  // Timers and posted messages are removed after the messages, because the handlers may have added
  // new ones for these windows.
  for (HWND w : subtree) {
    core.timers.erase(std::remove_if(core.timers.begin(), core.timers.end(),
                                     [w](const TTimerEntry& t) { return t.window == w; }),
                      core.timers.end());
    core.queue.erase(std::remove_if(core.queue.begin(), core.queue.end(), [w](const MSG& m) { return m.hwnd == w; }),
                     core.queue.end());
    core.activation.erase(std::remove(core.activation.begin(), core.activation.end(), w), core.activation.end());
  }
  if (TWindowEntry* e = Find(window)) {
    if (TWindowEntry* parent = Find(e->parent))
      parent->children.erase(std::remove(parent->children.begin(), parent->children.end(), window),
                             parent->children.end());
  }
  for (HWND w : subtree) {
    auto it = core.windows.find(HandleToWord(w));
    // A handler may already have brought one of these windows to its end by another way.
    if (it == core.windows.end()) continue;
    if (it->second->menu != nullptr && IsTopLevel(*it->second)) DestroyMenuTree(it->second->menu);
    if (it->second->systemMenu != nullptr) DestroyMenuTree(it->second->systemMenu);
    core.paintPending.erase(it->first);
    // The entry is kept in the graveyard instead of being freed, since a procedure further up the
    // stack may still be running for it. The map element is erased last because its key is needed
    // until then.
    core.graveyard.push_back(std::move(it->second));
    core.byWord[it->first] = nullptr;
    core.windows.erase(it);
    // The desktop and the observer are told once the tables no longer hold the window, so a lookup
    // from there does not find it.
    DesktopWindowGone(w);
    if (TWindowObserver* observer = core.observer) observer->OnWindowDestroyed(w);
  }
  // With no active window, null equals the leaving one, so ActivateNext goes on to pick the most
  // recent live, visible window.
  if (core.active == nullptr && !core.activation.empty()) ActivateNext(nullptr);
  // Inside a window procedure this frees nothing; the outermost CallWindowProc sweeps when it
  // returns.
  Sweep();
  return TRUE;
}

namespace win {

// The flag tells a nested abort from the first one. A shutdown handler that waits for input comes
// back here, only throws, and is caught in the loop below, so the remaining windows still get
// their turn.
void AbortRun(const std::string& reason) {
  static bool aborting = false;
  if (!aborting) {
    aborting = true;
    std::vector<HWND> windows;
    for (auto& [key, entry] : Core().windows)
      if (IsTopLevel(*entry) && !entry->destroying) windows.push_back(entry->handle);
    for (HWND w : windows) {
      // Looked up again, because the end of an earlier window takes its owned windows along.
      TWindowEntry* entry = Find(w);
      if (entry == nullptr || entry->destroying) continue;
      try {
        DestroyWindow(w);
      } catch (const TRunAborted&) {
        // a shutdown that waits for input cannot get it now; the next window still goes
      }
    }
    // Reset before the throw, so that a later run in the same process can abort in full again.
    aborting = false;
  }
  throw TRunAborted(reason);
}

}  // namespace win

BOOL IsWindow(HWND window) {
  if (Find(window) != nullptr) return TRUE;
  return DesktopJoined() && DesktopQueryWindow(window) ? TRUE : FALSE;
}

// ---- sending ----------------------------------------------------------------------------------

LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (proc == nullptr) return 0;
  TCore& core = Core();
  ++core.dispatchDepth;
  // The destructor gives the depth back even when the procedure throws, as AbortRun makes it do.
  // The sweep takes effect only for the outermost call.
  struct TLeave {
    ~TLeave() {
      --Core().dispatchDepth;
      Sweep();
    }
  } leave;
  return proc(window, message, wParam, lParam);
}

namespace win::detail {

// Returns a snapshot of handles, so handlers may create and destroy windows while the broadcast
// goes on. On a joined desktop it includes other programs' windows, for which Find gives null; own
// windows being destroyed are left out.
std::vector<HWND> BroadcastTargets() {
  std::vector<HWND> targets;
  if (DesktopJoined()) {
    for (HWND target : DesktopTopLevelWindows()) {
      TWindowEntry* entry = Find(target);
      if (entry == nullptr || !entry->destroying) targets.push_back(target);
    }
    return targets;
  }
  for (auto& [key, entry] : Core().windows)
    if (IsTopLevel(*entry) && !entry->destroying) targets.push_back(entry->handle);
  return targets;
}

}  // namespace win::detail

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TCore& core = Core();
  // A broadcast drops the individual results and returns 0. A target that an earlier handler
  // destroyed is no longer found when its turn comes.
  if (HandleToWord(window) == 0xFFFF) {
    for (HWND target : BroadcastTargets()) SendMessage(target, message, wParam, lParam);
    return 0;
  }
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) {
    LRESULT result = 0;
    // For a window outside this program the desktop carries the message; the result stays 0 if it
    // delivers none.
    if (window != nullptr && DesktopJoined()) DesktopSend(window, message, wParam, lParam, result);
    return result;
  }
  // The spy sees the message before the procedure does, so nested sends are recorded after the one
  // that caused them.
  if (core.spy) core.spy(win::MessageEvent{window, message, wParam, lParam, false});
  ++core.sendDepth;
  struct TLeave {
    ~TLeave() { --Core().sendDepth; }
  } leave;
  return CallWindowProc(entry->proc, window, message, wParam, lParam);
}

BOOL InSendMessage() { return DesktopInSend() ? TRUE : FALSE; }

// ---- window data ------------------------------------------------------------------------------

WNDPROC GetWindowProc(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr ? entry->proc : nullptr;
}

// Returns the procedure it replaces, which the new one can pass to CallWindowProc for messages it
// does not handle. The change counts from the next message on; a null procedure changes nothing.
WNDPROC SetWindowProc(HWND window, WNDPROC proc) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr || proc == nullptr) return nullptr;
  WNDPROC previous = entry->proc;
  entry->proc = proc;
  return previous;
}

LONG GetWindowLong(HWND window, int index) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return 0;
  // For dialogs these two indexes are tested first, so they reach the dialog's own fields and not
  // its extra bytes.
  if (entry->isDialog && index == DWL_MSGRESULT) return static_cast<LONG>(entry->msgResult);
  if (entry->isDialog && index == DWL_USER) return entry->dialogUser;
  switch (index) {
    // Visibility and enabling live outside the stored style, so both bits are put back in from
    // their flags.
    case GWL_STYLE: return static_cast<LONG>(entry->style | (entry->visible ? WS_VISIBLE : 0) | (entry->enabled ? 0 : WS_DISABLED));
    case GWL_EXSTYLE: return static_cast<LONG>(entry->exStyle);
    case GWL_ID: return entry->id;
    default: break;
  }
  // All four bytes must fit: with 8 extra bytes index 4 is the last valid one, as 5 + 4 exceeds 8.
  // The copy by memcpy allows any offset, aligned or not.
  if (index >= 0 && static_cast<std::size_t>(index) + 4 <= entry->extra.size()) {
    LONG value = 0;
    std::memcpy(&value, entry->extra.data() + index, 4);
    return value;
  }
  return 0;
}

LONG SetWindowLong(HWND window, int index, LONG value) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return 0;
  LONG previous = GetWindowLong(window, index);
  if (entry->isDialog && index == DWL_MSGRESULT) {
    entry->msgResult = value;
    return previous;
  }
  if (entry->isDialog && index == DWL_USER) {
    entry->dialogUser = value;
    return previous;
  }
  switch (index) {
    case GWL_STYLE:
      // The visible and disabled bits of the new value are dropped; ShowWindow and EnableWindow
      // change those states and send the messages that belong to them.
      entry->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_DISABLED);
      return previous;
    case GWL_EXSTYLE: entry->exStyle = static_cast<DWORD>(value); return previous;
    case GWL_ID: entry->id = value; return previous;
    default: break;
  }
  if (index >= 0 && static_cast<std::size_t>(index) + 4 <= entry->extra.size())
    std::memcpy(entry->extra.data() + index, &value, 4);
  return previous;
}

WORD GetWindowWord(HWND window, int index) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return 0;
  if (index == GWW_ID) return static_cast<WORD>(entry->id);
  if (index == GWW_HINSTANCE) return HandleToWord(entry->instance);
  // This is the owner for a top-level window and the parent for a child, as GetParent decides.
  if (index == GWW_HWNDPARENT) return HandleToWord(GetParent(window));
  if (index >= 0 && static_cast<std::size_t>(index) + 2 <= entry->extra.size()) {
    WORD value = 0;
    std::memcpy(&value, entry->extra.data() + index, 2);
    return value;
  }
  return 0;
}

WORD SetWindowWord(HWND window, int index, WORD value) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return 0;
  WORD previous = GetWindowWord(window, index);
  // Only the id and the extra bytes are written here; for another index the old value is returned
  // and nothing changes.
  if (index == GWW_ID) entry->id = value;
  else if (index >= 0 && static_cast<std::size_t>(index) + 2 <= entry->extra.size())
    std::memcpy(entry->extra.data() + index, &value, 2);
  return previous;
}

BOOL SetProp(HWND window, LPCSTR name, HANDLE data) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr || name == nullptr) return FALSE;
  // Names ignore case, and setting a name again replaces its handle. The old handle is not
  // returned, so a caller who must free it has to fetch it first.
  entry->props[dos::ToUpperAscii(win::ResourceNameOf(name))] = data;
  return TRUE;
}

HANDLE GetProp(HWND window, LPCSTR name) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr || name == nullptr) return nullptr;
  auto it = entry->props.find(dos::ToUpperAscii(win::ResourceNameOf(name)));
  return it != entry->props.end() ? it->second : nullptr;
}

HANDLE RemoveProp(HWND window, LPCSTR name) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr || name == nullptr) return nullptr;
  auto it = entry->props.find(dos::ToUpperAscii(win::ResourceNameOf(name)));
  if (it == entry->props.end()) return nullptr;
  // The handle goes back to the caller, who can then release what it stands for.
  HANDLE data = it->second;
  entry->props.erase(it);
  return data;
}

// ---- the tree ---------------------------------------------------------------------------------

HWND GetParent(HWND window) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return nullptr;
  return IsTopLevel(*entry) ? entry->owner : entry->parent;
}

// Moves a child to the end of the new parent's list and returns the old parent; null means
// refused. The rectangle is kept, and since it is relative to the parent, the child's place on the
// screen moves with it.
HWND SetParent(HWND child, HWND newParent) {
  TWindowEntry* entry = Find(child);
  TWindowEntry* target = Find(newParent);
  if (entry == nullptr || IsTopLevel(*entry) || target == nullptr) return nullptr;
  HWND previous = entry->parent;
  if (TWindowEntry* old = Find(previous)) old->children.erase(std::remove(old->children.begin(), old->children.end(), child), old->children.end());
  entry->parent = newParent;
  target->children.push_back(child);
  return previous;
}

HWND GetWindow(HWND window, UINT relation) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return nullptr;
  if (relation == GW_CHILD) return entry->children.empty() ? nullptr : entry->children.front();
  if (relation == GW_OWNER) return entry->owner;
  // A child's siblings are its parent's children in list order. A top-level window has no parent,
  // so its siblings are this program's top-level windows in the order of the window table.
  std::vector<HWND> siblings;
  if (TWindowEntry* parent = Find(entry->parent)) {
    siblings = parent->children;
  } else {
    for (auto& [key, other] : Core().windows)
      if (IsTopLevel(*other)) siblings.push_back(other->handle);
  }
  auto it = std::find(siblings.begin(), siblings.end(), window);
  if (it == siblings.end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST: return siblings.front();
    case GW_HWNDLAST: return siblings.back();
    case GW_HWNDNEXT: return it + 1 != siblings.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV: return it != siblings.begin() ? *(it - 1) : nullptr;
    default: return nullptr;
  }
}

// Follows parent links only: a window is not its own child, and a popup is not a child of its
// owner.
BOOL IsChild(HWND parent, HWND window) {
  TWindowEntry* entry = Find(window);
  while (entry != nullptr && !IsTopLevel(*entry)) {
    if (entry->parent == parent) return TRUE;
    entry = Find(entry->parent);
  }
  return FALSE;
}

HWND GetDesktopWindow() { return nullptr; }

// Own windows are searched first, then the desktop's. Null matches anything; the class ignores
// case, the caption must match exactly.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  for (auto& [key, entry] : Core().windows) {
    if (!IsTopLevel(*entry) || entry->destroying) continue;
    if (className != nullptr && !dos::EqualsIgnoreCase(entry->className, win::ResourceNameOf(className))) continue;
    if (windowName != nullptr && entry->text != windowName) continue;
    return entry->handle;
  }
  return DesktopJoined() ? DesktopFindWindow(className, windowName) : nullptr;
}

HTASK GetWindowTask(HWND window) {
  if (Find(window) != nullptr) return GetCurrentTask();
  if (!DesktopJoined()) return nullptr;
  std::optional<TRemoteWindow> remote = DesktopQueryWindow(window);
  return remote ? WordToHandle<HTASK>(remote->task) : nullptr;
}

// Without a desktop there is just this one program, and it is task 1.
HTASK GetCurrentTask() { return WordToHandle<HTASK>(DesktopJoined() ? DesktopTask() : 1); }

HINSTANCE GetWindowInstance(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr ? entry->instance : nullptr;
}

// ---- texts ------------------------------------------------------------------------------------

BOOL SetWindowText(HWND window, LPCSTR text) {
  if (Find(window) == nullptr) return FALSE;
  // The text goes through the window's own procedure, so a control can keep or react to it in its
  // own way. A null text is sent as an empty one.
  return SendMessage(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text != nullptr ? text : "")) != 0 ? TRUE : FALSE;
}

int GetWindowText(HWND window, LPSTR buffer, int room) {
  // Emptied first, so the caller holds a valid string even if the window is unknown or its
  // procedure ignores WM_GETTEXT.
  if (buffer != nullptr && room > 0) buffer[0] = 0;
  if (buffer == nullptr || room <= 0) return 0;
  if (Find(window) == nullptr) {
    // Another program's window: its caption as the desktop knows it (no pointer crosses programs).
    std::optional<TRemoteWindow> remote = DesktopJoined() ? DesktopQueryWindow(window) : std::nullopt;
    return remote ? CopyToBuffer(remote->caption, buffer, room) : 0;
  }
  return static_cast<int>(SendMessage(window, WM_GETTEXT, static_cast<WPARAM>(room), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND window) {
  if (Find(window) == nullptr) {
    std::optional<TRemoteWindow> remote = DesktopJoined() ? DesktopQueryWindow(window) : std::nullopt;
    return remote ? static_cast<int>(remote->caption.size()) : 0;
  }
  return static_cast<int>(SendMessage(window, WM_GETTEXTLENGTH, 0, 0));
}

// ---- showing, enabling ------------------------------------------------------------------------

BOOL ShowWindow(HWND window, int command) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return FALSE;
  bool wasVisible = entry->visible;
  bool show = command != SW_HIDE;
  // A child is never activated by being shown, nor is a window shown with one of the commands that
  // ask for no activation.
  bool activate = show && command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINNOACTIVE &&
                  IsTopLevel(*entry);
  if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_SHOWMINNOACTIVE) {
    entry->minimized = true;
    entry->maximized = false;
  } else if (command == SW_MAXIMIZE) {
    entry->maximized = true;
    entry->minimized = false;
  } else if (command == SW_RESTORE || command == SW_SHOWNORMAL) {
    entry->minimized = false;
    entry->maximized = false;
  }
  if (command == SW_MINIMIZE) activate = false;
  if (show != wasVisible) {
    SendMessage(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
    // WM_SHOWWINDOW goes out while the flag still has its old value, and its handler may destroy
    // the window, so the entry is fetched again before it is changed.
    entry = Find(window);
    if (entry == nullptr) return FALSE;
    entry->visible = show;
    if (show) SetNeedsPaint(*entry, true);
    Changed(window, WindowChange::Visible);
    if (show && entry->isDialog && Core().observer != nullptr) {
      Core().observer->OnDialogShown(window);
      // The observer may have closed the dialog while it was told of it.
      entry = Find(window);
      if (entry == nullptr) return FALSE;
    }
  }
  if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED || command == SW_MAXIMIZE || command == SW_RESTORE) {
    // The stored rectangle does not shrink when the window is minimized, so WM_SIZE carries the
    // full size and its kind tells the state.
    WPARAM kind = entry->minimized ? SIZE_MINIMIZED : entry->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
    SendMessage(window, WM_SIZE, kind, MAKELPARAM(entry->rect.right - entry->rect.left, entry->rect.bottom - entry->rect.top));
    Changed(window, WindowChange::State);
  }
  if (!show && IsTopLevel(*entry)) ActivateNext(window);
  if (activate && Find(window) != nullptr) {
    Activate(window);
  }
  return wasVisible ? TRUE : FALSE;
}

// A window counts as visible only if it and each parent up to the top-level window are; a shown
// button in a hidden dialog is not.
BOOL IsWindowVisible(HWND window) {
  TWindowEntry* entry = Find(window);
  while (entry != nullptr) {
    if (!entry->visible) return FALSE;
    if (IsTopLevel(*entry)) return TRUE;
    entry = Find(entry->parent);
  }
  return FALSE;
}

BOOL IsIconic(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr && entry->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr && entry->maximized ? TRUE : FALSE;
}

BOOL EnableWindow(HWND window, BOOL enable) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return FALSE;
  bool wasDisabled = !entry->enabled;
  bool now = enable != FALSE;
  // Setting the state it already has sends no messages.
  if (entry->enabled != now) {
    entry->enabled = now;
    if (!now) {
      HWND focus = Core().focus;
      // A disabled window must not keep the focus, whether it holds it itself or one of its
      // children does. The flag is already changed, so the WM_KILLFOCUS handler sees the window
      // disabled.
      if (focus == window || IsChild(window, focus)) SetFocus(nullptr);
    }
    SendMessage(window, WM_ENABLE, now ? 1 : 0, 0);
    Changed(window, WindowChange::Enabled);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr && entry->enabled ? TRUE : FALSE;
}

// ---- focus and activation ---------------------------------------------------------------------

HWND SetFocus(HWND window) {
  TCore& core = Core();
  HWND previous = core.focus;
  if (window != nullptr && Find(window) == nullptr) return nullptr;
  if (previous == window) return previous;
  if (window != nullptr) {
    HWND top = TopLevelOf(window);
    // Activation sends messages whose handlers may set the focus themselves. That is why the focus
    // is compared and the previous window read once more afterwards.
    if (top != core.active && top != nullptr) Activate(top);
    if (core.focus == window) return previous;
    previous = core.focus;
  }
  core.focus = window;
  if (Find(previous) != nullptr) SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
  // The WM_KILLFOCUS handler may have moved the focus on or destroyed this window; then
  // WM_SETFOCUS would announce a focus it does not have.
  if (window != nullptr && core.focus == window && Find(window) != nullptr) {
    SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    Changed(window, WindowChange::Focus);
  }
  // Gives back the window that lost the focus, or null when it has not survived the messages.
  return Find(previous) != nullptr ? previous : nullptr;
}

HWND GetFocus() { return Find(Core().focus) != nullptr ? Core().focus : nullptr; }

HWND SetActiveWindow(HWND window) {
  TWindowEntry* entry = Find(window);
  HWND previous = GetActiveWindow();
  if (entry == nullptr || !IsTopLevel(*entry)) return previous;
  Activate(window);
  return previous;
}

HWND GetActiveWindow() { return Find(Core().active) != nullptr ? Core().active : nullptr; }

BOOL BringWindowToTop(HWND window) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return FALSE;
  if (IsTopLevel(*entry)) Activate(window);
  return TRUE;
}

// ---- geometry ---------------------------------------------------------------------------------

BOOL SetWindowPos(HWND window, HWND, int x, int y, int cx, int cy, UINT flags) {
  constexpr UINT NOSIZE = 0x1, NOMOVE = 0x2;
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return FALSE;
  RECT r = entry->rect;
  if (!(flags & NOMOVE)) {
    // The far edges shift before the near ones are overwritten, so the size is kept: left 10,
    // right 110 and x = 30 give right 130, then left 30.
    r.right += x - r.left;
    r.bottom += y - r.top;
    r.left = x;
    r.top = y;
  }
  if (!(flags & NOSIZE)) {
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  // MoveWindow compares with the stored rectangle, so only a real move or a real change of size
  // sends messages.
  return MoveWindow(window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return FALSE;
  bool moved = entry->rect.left != x || entry->rect.top != y;
  bool sized = entry->rect.right - entry->rect.left != width || entry->rect.bottom - entry->rect.top != height;
  // Stored before the messages, so handlers that ask for the rectangle get the new one. The entry
  // is not used after them, as a handler may destroy the window.
  entry->rect = RECT{x, y, x + width, y + height};
  if (moved) SendMessage(window, WM_MOVE, 0, MAKELPARAM(x, y));
  if (sized) SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
  if (moved || sized) Changed(window, WindowChange::State);
  return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr || rect == nullptr) return FALSE;
  RECT r = entry->rect;
  // A child's rectangle is relative to its parent, so each parent's origin is added up to the
  // top-level window. A control at (10, 20) in a dialog at (100, 100) is reported at (110, 120).
  for (TWindowEntry* up = Find(entry->parent); up != nullptr; up = Find(up->parent)) {
    r.left += up->rect.left;
    r.right += up->rect.left;
    r.top += up->rect.top;
    r.bottom += up->rect.top;
    if (IsTopLevel(*up)) break;
  }
  *rect = r;
  return TRUE;
}

// No frame or caption is taken off: the client area is as large as the window.
BOOL GetClientRect(HWND window, RECT* rect) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr || rect == nullptr) return FALSE;
  *rect = RECT{0, 0, entry->rect.right - entry->rect.left, entry->rect.bottom - entry->rect.top};
  return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return FALSE;
  // The rectangle is ignored and the whole window marked; nothing is painted inside this call.
  SetNeedsPaint(*entry, true);
  return TRUE;
}

BOOL UpdateWindow(HWND window) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return FALSE;
  if (entry->needsPaint && IsWindowVisible(window)) {
    // Unmarked before WM_PAINT, so that an InvalidateRect made by the handler marks the window
    // again and is not lost. A hidden window keeps its mark.
    SetNeedsPaint(*entry, false);
    SendMessage(window, WM_PAINT, 0, 0);
  }
  return TRUE;
}

// ---- scroll bars ------------------------------------------------------------------------------

namespace {
// Declared here for the functions below; the definition stands at the end of the file.
TScrollInfo* ScrollOf(HWND window, int bar);
}

int SetScrollPos(HWND window, int bar, int position, BOOL) {
  TScrollInfo* info = ScrollOf(window, bar);
  if (info == nullptr) return 0;
  int previous = info->position;
  // A range may be given backwards, and std::clamp needs its lower bound first: for 100 to 0 a
  // position of 120 becomes 100.
  info->position = std::clamp(position, std::min(info->minimum, info->maximum), std::max(info->minimum, info->maximum));
  Changed(window, WindowChange::Content);
  return previous;
}

int GetScrollPos(HWND window, int bar) {
  TScrollInfo* info = ScrollOf(window, bar);
  return info != nullptr ? info->position : 0;
}

void SetScrollRange(HWND window, int bar, int minimum, int maximum, BOOL) {
  TScrollInfo* info = ScrollOf(window, bar);
  if (info == nullptr) return;
  info->minimum = minimum;
  info->maximum = maximum;
  // A narrower range pulls the position in: 80 becomes 50 when the range is set to 0 to 50.
  info->position = std::clamp(info->position, std::min(minimum, maximum), std::max(minimum, maximum));
  Changed(window, WindowChange::Content);
}

void GetScrollRange(HWND window, int bar, int* minimum, int* maximum) {
  TScrollInfo* info = ScrollOf(window, bar);
  if (minimum != nullptr) *minimum = info != nullptr ? info->minimum : 0;
  if (maximum != nullptr) *maximum = info != nullptr ? info->maximum : 0;
}

void ShowScrollBar(HWND window, int bar, BOOL show) {
  // ScrollOf knows single bars only, so both are handled one after the other.
  if (bar == SB_BOTH) {
    ShowScrollBar(window, SB_HORZ, show);
    ShowScrollBar(window, SB_VERT, show);
    return;
  }
  if (TScrollInfo* info = ScrollOf(window, bar)) info->shown = show != FALSE;
}

// No content is shifted; the whole window is marked and paints itself anew at its new scroll
// position.
void ScrollWindow(HWND window, int, int, const RECT*, const RECT*) { InvalidateRect(window, nullptr, TRUE); }

// ---- the default procedure --------------------------------------------------------------------

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return 0;
  switch (message) {
    // A 0 here would make CreateWindowFrom give up the window.
    case WM_NCCREATE: return TRUE;
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      // Into the text the window has: a counter set at every block of a copy needs no new string.
      std::string_view value = text != nullptr ? text : "";
      // A text longer than MAX_TEXT is cut, not refused.
      entry->text.assign(value.substr(0, MAX_TEXT));
      // Other programs read captions from the desktop's copy, which has to follow each change of a
      // top-level window's text.
      if (IsTopLevel(*entry)) DesktopCaptionChanged(window, entry->text);
      Changed(window, WindowChange::Text);
      return TRUE;
    }
    case WM_GETTEXT: return CopyToBuffer(entry->text, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(entry->text.size());
    // A window that wants to ask before it closes must handle WM_CLOSE itself and not pass it on
    // to here.
    case WM_CLOSE: DestroyWindow(window); return 0;
    case WM_SYSCOMMAND:
      // The low four bits of a system command are not part of its number, so they are masked off
      // before the comparison.
      switch (wParam & 0xFFF0) {
        // Sent to the window instead of destroying it directly, so that its own WM_CLOSE handler
        // has its say.
        case SC_CLOSE: SendMessage(window, WM_CLOSE, 0, 0); return 0;
        case SC_MINIMIZE: ShowWindow(window, SW_MINIMIZE); return 0;
        case SC_MAXIMIZE: ShowWindow(window, SW_MAXIMIZE); return 0;
        case SC_RESTORE: ShowWindow(window, SW_RESTORE); return 0;
        default: return 0;
      }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_QUERYENDSESSION: return TRUE;
    case WM_GETDLGCODE: return 0;
    case WM_SETFONT: return 0;
    case WM_GETFONT: return 0;
    default: return 0;
  }
}

namespace {
// The result points into the window's entry, so it must not be kept across messages. Null means an
// unknown window, another kind of bar, or SB_CTL on a window that is not a scroll bar control; a
// control keeps its values in the first slot.
TScrollInfo* ScrollOf(HWND window, int bar) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return nullptr;
  if (bar == SB_CTL) {
    if (!dos::EqualsIgnoreCase(entry->className, "SCROLLBAR")) return nullptr;
    return &entry->scroll[0];
  }
  if (bar == SB_HORZ || bar == SB_VERT) return &entry->scroll[bar];
  return nullptr;
}
}  // namespace
