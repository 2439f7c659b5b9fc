// What the setting and schedule command dialogs share: their templates, laid out in code and
// registered once under their resource names, and the reading and writing of their controls.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "console/script/command_dispatch.h"
#include "platform/owl/owl.h"
#include "platform/win/win.h"

namespace script::dialog_parts {

inline constexpr const char* HELP_FILE = "KVCHELP.HLP";
inline constexpr int ID_HELP = 998;

// A dialog template under construction; Register adds OK, Cancel and Help along its foot.
class TTemplate {
 public:
  TTemplate(const char* resource, const char* caption, int cx, int cy);
  TTemplate& Label(const char* text, int x, int y, int cx);
  TTemplate& Frame(const char* text, int x, int y, int cx, int cy);
  TTemplate& Edit(int id, int x, int y, int cx, DWORD extra = 0);
  TTemplate& Combo(int id, int x, int y, int cx, DWORD extra);
  // The first button of a group starts it.
  TTemplate& Radio(int id, const char* text, int x, int y, int cx, bool first = false, DWORD extra = 0);
  TTemplate& Check(int id, const char* text, int x, int y, int cx, DWORD extra = 0);
  void Register();

 private:
  win::DialogTemplate dialog_;
};

// An item's text, at most chars characters.
std::string ItemText(HWND dialog, int id, int chars);
void SetItemText(HWND dialog, int id, const std::string& text);
bool IsChecked(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool checked);
void EnableItem(HWND dialog, int id, bool enabled);
// The ids first..last enabled or disabled; cleared too when asked.
void EnableItems(HWND dialog, int first, int last, bool enabled, bool clear = false);
// The id of the checked button among first..last, or 0.
int CheckedOf(HWND dialog, int first, int last);
bool IsDigits(const std::string& text);
void ShowHelp(HWND dialog, UINT context);

template <std::size_t N>
void Store(char (&field)[N], const std::string& text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

template <std::size_t N>
std::string Stored(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

}  // namespace script::dialog_parts

namespace script {

// The dispatch tables' factory of a dialog class over its record.
template <class Dialog, class Record>
owl::TDialog* MakeCommandDialog(owl::TWindowsObject* parent, void* record, ScriptTarget) {
  return new Dialog(parent, static_cast<Record*>(record));
}

}  // namespace script
