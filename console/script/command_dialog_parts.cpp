// The command dialogs' shared parts: see command_dialog_parts.h.
#include "console/script/command_dialog_parts.h"

namespace script::dialog_parts {

namespace {
// WS_GROUP ends the group before it, so a control with this style also closes a run of radio
// buttons.
constexpr DWORD TAB_GROUP = WS_TABSTOP | WS_GROUP;
}

TTemplate::TTemplate(const char* resource, const char* caption, int cx, int cy) {
  dialog_.resourceName = resource;
  dialog_.caption = caption;
  dialog_.x = 20;
  dialog_.y = 20;
  dialog_.cx = cx;
  dialog_.cy = cy;
}

TTemplate& TTemplate::Label(const char* text, int x, int y, int cx) {
  dialog_.controls.push_back({-1, "STATIC", text, SS_LEFT, x, y, cx, 10});
  return *this;
}

TTemplate& TTemplate::Frame(const char* text, int x, int y, int cx, int cy) {
  dialog_.controls.push_back({-1, "BorShade", text, BS_GROUPBOX, x, y, cx, cy});
  return *this;
}

TTemplate& TTemplate::Edit(int id, int x, int y, int cx, DWORD extra) {
  dialog_.controls.push_back({id, "EDIT", "", WS_BORDER | TAB_GROUP | ES_AUTOHSCROLL | extra, x, y, cx, 12});
  return *this;
}

TTemplate& TTemplate::Combo(int id, int x, int y, int cx, DWORD extra) {
  // For a drop-down box the height of 60 includes the opened list, not just the closed field.
  dialog_.controls.push_back({id, "COMBOBOX", "", TAB_GROUP | WS_VSCROLL | extra, x, y, cx, 60});
  return *this;
}

// Only the first button carries TAB_GROUP; the later ones join its group, within which
// BS_AUTORADIOBUTTON clears the others. Add a group's buttons one after another: an Edit, Combo or
// Check between them would split it.
TTemplate& TTemplate::Radio(int id, const char* text, int x, int y, int cx, bool first, DWORD extra) {
  dialog_.controls.push_back(
      {id, "BorRadio", text, BS_AUTORADIOBUTTON | (first ? TAB_GROUP : 0) | extra, x, y, cx, 12});
  return *this;
}

TTemplate& TTemplate::Check(int id, const char* text, int x, int y, int cx, DWORD extra) {
  dialog_.controls.push_back({id, "BorCheck", text, BS_AUTOCHECKBOX | TAB_GROUP | extra, x, y, cx, 12});
  return *this;
}

// Call this last, so that the buttons end the tab order and OK closes a trailing radio group. Each
// button is centred in a third of the width: for cx = 180, step is 60 and the left edges are 8, 68
// and 128. Below a width of 132 the buttons would overlap.
void TTemplate::Register() {
  const int y = dialog_.cy - 24;
  const int step = dialog_.cx / 3;
  dialog_.controls.push_back({IDOK, "BorBtn", "OK", TAB_GROUP | BS_DEFPUSHBUTTON, step / 2 - 22, y, 44, 16});
  dialog_.controls.push_back({IDCANCEL, "BorBtn", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, step + step / 2 - 22, y, 44, 16});
  dialog_.controls.push_back({ID_HELP, "BorBtn", "&Help", WS_TABSTOP | BS_PUSHBUTTON, 2 * step + step / 2 - 22, y, 44, 16});
  win::RegisterDialogTemplate(dialog_);
}

std::string ItemText(HWND dialog, int id, int chars) {
  // One character more than asked for, because GetDlgItemText counts the closing NUL in its limit;
  // the resize then cuts the text at that NUL.
  std::string text(static_cast<std::size_t>(chars) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), chars + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

void SetItemText(HWND dialog, int id, const std::string& text) { SetDlgItemText(dialog, id, text.c_str()); }

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

void SetChecked(HWND dialog, int id, bool checked) {
  CheckDlgButton(dialog, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void EnableItem(HWND dialog, int id, bool enabled) { EnableWindow(GetDlgItem(dialog, id), enabled ? TRUE : FALSE); }

// The ids must be consecutive. Clearing does not depend on enabled, so a group can be reset while
// it stays usable; it suits check boxes and radio buttons only.
void EnableItems(HWND dialog, int first, int last, bool enabled, bool clear) {
  for (int id = first; id <= last; ++id) {
    if (clear) SetChecked(dialog, id, false);
    EnableItem(dialog, id, enabled);
  }
}

// The lowest checked id wins, and since 0 means none, no button in the range may have id 0.
int CheckedOf(HWND dialog, int first, int last) {
  for (int id = first; id <= last; ++id)
    if (IsChecked(dialog, id)) return id;
  return 0;
}

// An empty text passes too, so a caller that needs a number has to test for emptiness separately.
bool IsDigits(const std::string& text) { return text.find_first_not_of("0123456789") == std::string::npos; }

void ShowHelp(HWND dialog, UINT context) { WinHelp(dialog, HELP_FILE, HELP_CONTEXT, context); }

}  // namespace script::dialog_parts
