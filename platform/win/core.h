// The model of the window core, shared by the files of this layer and by nobody else.
//
// One thread, one queue. A window's entry is found by its handle; an entry that is destroyed is
// taken out of the table at once and kept alive until no message dispatch is running, so a
// procedure that destroys its own window can still return through its caller's frames. Callers
// never keep an entry pointer across a call that may run a window procedure.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/ascii.h"
#include "platform/win/observer.h"
#include "platform/win/win.h"
#include "platform/win/windows.h"

namespace win {
struct DrawingRecord;
}

namespace win::detail {

using win::TWindowObserver;
using win::WaitKind;
using win::WindowChange;

// The state of a control class, owned by its window.
struct TControlState {
  virtual ~TControlState() = default;
};

struct TScrollInfo {
  int minimum = 0;
  int maximum = 0;
  int position = 0;
  bool shown = true;
};

struct TWindowEntry {
  HWND handle = nullptr;
  std::string className;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  HWND parent = nullptr;  // child windows only
  HWND owner = nullptr;   // top-level windows only
  std::vector<HWND> children;  // in creation order (the tab order of a dialog)
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT rect;  // pixels, relative to the parent's client area
  int id = 0;
  bool visible = false;
  bool enabled = true;
  bool minimized = false;
  bool maximized = false;
  bool needsPaint = false;
  bool destroying = false;
  HMENU menu = nullptr;
  HMENU systemMenu = nullptr;
  std::vector<BYTE> extra;
  std::map<std::string, HANDLE> props;
  TScrollInfo scroll[2];  // SB_HORZ, SB_VERT of the window itself
  std::unique_ptr<TControlState> control;
  std::shared_ptr<win::DrawingRecord> drawing;  // what the window's paint drew (drawing.h)

  // Dialogs.
  bool isDialog = false;
  DLGPROC dialogProc = nullptr;
  LRESULT msgResult = 0;
  LONG dialogUser = 0;
  std::string resourceName;
  bool modal = false;
  bool ended = false;
  int endResult = 0;
  int defaultId = IDOK;
  HWND savedFocus = nullptr;
};

struct TClassEntry {
  std::string name;
  WNDCLASS wc;
  std::string menuName;
  bool builtin = false;
};

struct TTimerEntry {
  HWND window = nullptr;
  UINT id = 0;
  UINT interval = 0;
  std::uint64_t due = 0;
  TIMERPROC proc = nullptr;
  std::uint64_t order = 0;  // ties by setting order
};

struct TMenuItem {
  std::string text;
  UINT id = 0;
  UINT flags = 0;
  HMENU popup = nullptr;
};

struct TMenuEntry {
  bool isPopup = false;
  std::vector<TMenuItem> items;
};

// A few window words in ascending order. A window's counter repainted at every block of a copy
// enters and leaves it each time: a sorted vector does that without an allocation.
class TWordSet {
 public:
  void insert(WORD word) {
    const auto at = std::lower_bound(words_.begin(), words_.end(), word);
    if (at == words_.end() || *at != word) words_.insert(at, word);
  }
  void erase(WORD word) {
    const auto at = std::lower_bound(words_.begin(), words_.end(), word);
    if (at != words_.end() && *at == word) words_.erase(at);
  }
  void clear() { words_.clear(); }
  std::vector<WORD>::const_iterator begin() const { return words_.begin(); }
  std::vector<WORD>::const_iterator end() const { return words_.end(); }

 private:
  std::vector<WORD> words_;
};

struct TCore {
  std::map<WORD, std::unique_ptr<TWindowEntry>> windows;
  // windows by handle word, for Find(), which nearly every call makes: kept with `windows`.
  std::array<TWindowEntry*, 0x10000> byWord{};
  // The windows whose needsPaint is set, so a peek need not walk every window for a paint.
  TWordSet paintPending;
  std::vector<std::unique_ptr<TWindowEntry>> graveyard;
  WORD nextWindow = 1;
  int dispatchDepth = 0;
  int sendDepth = 0;

  std::map<std::string, TClassEntry> classes;  // by upper-case name

  std::deque<MSG> queue;
  bool quitPosted = false;
  int quitCode = 0;

  std::vector<TTimerEntry> timers;
  std::uint64_t timerOrder = 0;
  UINT nextTimerId = 0x100;
  std::uint64_t now = 0;  // milliseconds of the virtual clock
  bool realTime = false;
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
  DWORD lastMessageTime = 0;

  std::vector<HWND> activation;  // least recent first
  HWND focus = nullptr;
  HWND active = nullptr;

  std::map<WORD, std::unique_ptr<TMenuEntry>> menus;
  WORD nextMenu = 1;

  std::map<std::string, ATOM> atomsByName;  // upper-case name
  std::map<ATOM, std::pair<std::string, int>> atoms;  // name as given, reference count
  ATOM nextAtom = REGISTERED_MESSAGE_FIRST;

  BYTE keyDown[256] = {};

  std::vector<MessageBoxEntry> messageBoxes;
  std::vector<HelpRequestEntry> helpRequests;
  std::vector<UINT> beeps;
  HCURSOR cursor = nullptr;

  int failWindowCreationAt = 0;
  MessageSpy spy;
  TWindowObserver* observer = nullptr;
};

TCore& Core();
TWindowEntry* Find(HWND window);
// needsPaint is set and cleared only here, which keeps paintPending true.
inline void SetNeedsPaint(TWindowEntry& entry, bool value) {
  entry.needsPaint = value;
  if (value) Core().paintPending.insert(HandleToWord(entry.handle));
  else Core().paintPending.erase(HandleToWord(entry.handle));
}
std::uint64_t Now();

// Creation used by CreateWindow and by dialogs; dialog fields are set before WM_CREATE.
struct TCreateRequest {
  std::string className;
  std::string text;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  HWND parent = nullptr;
  HMENU menuOrId = nullptr;
  HINSTANCE instance = nullptr;
  LPVOID param = nullptr;
  bool isDialog = false;
  std::string resourceName;
};
HWND CreateWindowFrom(const TCreateRequest& request);

void EnsureBuiltinClasses();
void RegisterBuiltinClass(const char* name, WNDPROC proc);
LRESULT CALLBACK EditProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ComboBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK ScrollBarProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK DialogClassProc(HWND, UINT, WPARAM, LPARAM);

// The state of a control of type T, made on first use.
template <typename T>
T& ControlState(HWND window) {
  TWindowEntry* entry = Find(window);
  static T orphan;  // a destroyed window's state: harmless scratch
  if (entry == nullptr) return orphan = T{};
  if (!entry->control) entry->control = std::make_unique<T>();
  T* state = dynamic_cast<T*>(entry->control.get());
  if (state == nullptr) {
    entry->control = std::make_unique<T>();
    state = static_cast<T*>(entry->control.get());
  }
  return *state;
}

// Sends WM_COMMAND with the control's id and the notification code to its parent.
void NotifyParent(HWND control, WORD code);
void Changed(HWND window, WindowChange what);
bool IsTopLevel(const TWindowEntry& entry);
HWND TopLevelOf(HWND window);
// The top-level windows a broadcast reaches: the workstation's once joined, else this program's.
std::vector<HWND> BroadcastTargets();
// Waits for input when a loop has nothing to do; throws TRunAborted when nobody can act.
void WaitForInput(WaitKind kind, HWND context);
// Takes the next message as GetMessage would, without waiting; false when there is none.
bool RetrieveMessage(MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove);
void DestroyMenuTree(HMENU menu);
// Unchecks the other radio buttons of a button's group.
void UncheckGroupOf(HWND button);
// BUTTON and the custom-control library's button classes.
bool IsButtonClass(std::string_view className);
// The entries a directory list shows for a pattern ("name", "[dir]", "[-c-]"), in list order.
std::vector<std::string> DirectoryListEntries(std::string_view pattern, UINT fileType, bool& ok);
HMENU CreateSystemMenu();
void ResetDialogs();
void ResetMenus();
void ResetGdi();
void ResetLibraries();
void ResetGlobalMemory();
void ResetTemplates();

// Copies text into a caller's buffer of room bytes, cut to room - 1 and NUL-terminated; the count
// copied (0, with nothing written, for no buffer or no room).
int CopyToBuffer(std::string_view text, LPSTR buffer, int room);

// Texts are at most this long in any control (the limit of 16-bit windows' edit controls).
constexpr std::size_t MAX_TEXT = 65535;

}  // namespace win::detail
