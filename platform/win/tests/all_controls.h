// Test support: a dialog template with a control of every class, and a presenter that plays a
// list of actions at the loops' idle points.
#pragma once

#include <deque>
#include <functional>

#include "platform/win/observer.h"
#include "platform/win/win.h"

namespace wintest {

// Supplies a dialog template with edits, lists, combos, buttons and radios, and the means to drive
// it without a user. A test registers the template first, then creates a dialog by its name and
// finds controls by these ids. PressKey and TypeInto only post messages, so nothing happens until
// a loop pumps them. TActionPresenter is called when a loop runs dry, and its queued actions
// supply the next input.
enum : int {
  ID_UPPER_EDIT = 101,
  ID_PASSWORD_EDIT = 102,
  ID_MULTI_EDIT = 103,
  ID_SORTED_LIST = 104,
  ID_EXTENDED_LIST = 105,
  ID_DROPDOWN_LIST = 106,
  ID_DROPDOWN_EDIT = 107,
  ID_CHECK = 108,
  ID_RADIO_A = 109,
  ID_RADIO_B = 110,
  ID_GROUP = 111,
  ID_STATIC = 112,
  ID_SCROLL = 113,
  ID_NESTED = 120,
  ID_READONLY_EDIT = 121,
};

inline void RegisterAllControls(const char* name = "DLG_ALL", DWORD extraStyle = 0) {
  win::DialogTemplate tpl;
  tpl.resourceName = name;
  tpl.caption = "Every Control";
  tpl.cx = 300;
  tpl.cy = 200;
  tpl.style |= extraStyle;
  // Order matters for the radios: WS_GROUP on ID_RADIO_A opens their group and WS_GROUP on
  // ID_GROUP ends it. ID_RADIO_B must stay between them without that style.
  tpl.controls = {
      {ID_UPPER_EDIT, "EDIT", "", WS_TABSTOP | ES_UPPERCASE | ES_AUTOHSCROLL, 5, 5, 80, 12},
      {ID_PASSWORD_EDIT, "EDIT", "", WS_TABSTOP | ES_PASSWORD, 5, 20, 80, 12},
      {ID_MULTI_EDIT, "EDIT", "", WS_TABSTOP | ES_MULTILINE | ES_AUTOHSCROLL, 5, 35, 80, 40},
      {ID_SORTED_LIST, "LISTBOX", "", WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 90, 5, 60, 50},
      {ID_EXTENDED_LIST, "LISTBOX", "", WS_TABSTOP | LBS_SORT | LBS_EXTENDEDSEL | LBS_NOTIFY, 155, 5, 60, 50},
      {ID_DROPDOWN_LIST, "COMBOBOX", "", WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, 90, 60, 60, 40},
      {ID_DROPDOWN_EDIT, "COMBOBOX", "", WS_TABSTOP | CBS_DROPDOWN | CBS_SORT, 155, 60, 60, 40},
      {ID_CHECK, "BorCheck", "Check", WS_TABSTOP | BS_AUTOCHECKBOX, 5, 80, 60, 10},
      {ID_RADIO_A, "BorRadio", "A", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 5, 92, 60, 10},
      {ID_RADIO_B, "BorRadio", "B", BS_AUTORADIOBUTTON, 5, 104, 60, 10},
      {ID_GROUP, "BUTTON", "Group", BS_GROUPBOX | WS_GROUP, 0, 75, 80, 45},
      {ID_STATIC, "STATIC", "Label", SS_LEFT, 90, 110, 60, 10},
      {ID_SCROLL, "SCROLLBAR", "", SBS_HORZ, 90, 125, 60, 10},
      {ID_READONLY_EDIT, "EDIT", "fixed", ES_READONLY, 155, 110, 60, 12},
      {ID_NESTED, "BorBtn", "&Nested...", WS_TABSTOP | WS_GROUP | BS_PUSHBUTTON, 5, 150, 50, 14},
      {IDOK, "BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 160, 150, 40, 14},
      {IDCANCEL, "BUTTON", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 210, 150, 40, 14},
  };
  win::RegisterDialogTemplate(tpl);
}

// Plays one action per blocking idle point; with none left the wait ends the run.
class TActionPresenter : public win::TWindowObserver {
 public:
  std::deque<std::function<void()>> actions;
  std::vector<win::WaitKind> waits;

  // Observers nest like a stack, so presenters must be destroyed in the reverse order of their
  // creation.
  TActionPresenter() { previous_ = win::SetObserver(this); }
  ~TActionPresenter() override { win::SetObserver(previous_); }

  bool OnWaitForInput(win::WaitKind kind, HWND) override {
    if (kind == win::WaitKind::Peek) return false;
    waits.push_back(kind);
    if (actions.empty()) return false;
    // The action leaves the queue before it runs: if it opens a nested loop, that loop's wait
    // re-enters here and must get the next action, not this one again.
    auto action = std::move(actions.front());
    actions.pop_front();
    action();
    return true;
  }

 private:
  win::TWindowObserver* previous_;
};

inline void PressKey(UINT key) {
  // The target is chosen once, so the key-up goes to the same window even if the key-down moves
  // the focus.
  HWND at = GetFocus() != nullptr ? GetFocus() : GetActiveWindow();
  PostMessage(at, WM_KEYDOWN, key, 1);
  PostMessage(at, WM_KEYUP, key, 1);
}

inline void TypeInto(HWND control, const char* text) {
  // The cast keeps characters above 0x7F from being sign-extended in wParam.
  for (const char* p = text; *p != 0; ++p) PostMessage(control, WM_CHAR, static_cast<unsigned char>(*p), 1);
}

}  // namespace wintest
