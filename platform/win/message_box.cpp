// Message boxes, beeps, cursors and icons, and help requests.
//
// Invariants: every box shown is logged with the answer it returned, and that answer is one of
// the box's buttons: the presenter's answer when it gives a valid one, else the default button. A
// box without a caption is captioned "Error".
#include <algorithm>

#include "platform/win/core.h"

namespace win {

std::vector<int> ButtonsOf(UINT style) {
  switch (style & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
  }
}

std::string AnswerName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return std::to_string(answer);
  }
}

const std::vector<MessageBoxEntry>& MessageBoxLog() { return detail::Core().messageBoxes; }
const std::vector<HelpRequestEntry>& HelpRequestLog() { return detail::Core().helpRequests; }
const std::vector<UINT>& BeepLog() { return detail::Core().beeps; }

}  // namespace win

using namespace win::detail;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style) {
  TCore& core = Core();
  win::MessageBoxEntry entry;
  entry.owner = owner;
  entry.text = text != nullptr ? text : "";
  entry.caption = caption != nullptr ? caption : "Error";
  entry.style = style;
  std::vector<int> buttons = win::ButtonsOf(style);
  std::size_t defaultIndex = (style & MB_DEFMASK) >> 8;
  int answer = buttons[std::min(defaultIndex, buttons.size() - 1)];
  if (core.observer != nullptr) {
    std::optional<int> given = core.observer->OnMessageBox(entry);
    if (given && std::find(buttons.begin(), buttons.end(), *given) != buttons.end()) answer = *given;
  }
  entry.answer = answer;
  core.messageBoxes.push_back(entry);
  return answer;
}

BOOL MessageBeep(UINT type) {
  Core().beeps.push_back(type);
  if (Core().observer != nullptr) Core().observer->OnBeep(type);
  return TRUE;
}

namespace {
// Cursors and icons are names: the predefined ones keep their numbers, a program's own get one each.
std::uintptr_t HandleForName(LPCSTR name, std::uintptr_t base) {
  if (name == nullptr) return 0;
  if (IS_INTRESOURCE(name)) return reinterpret_cast<std::uintptr_t>(name);
  static std::map<std::string, std::uintptr_t> named;
  std::string key = dos::ToUpperAscii(name);
  auto it = named.find(key);
  if (it != named.end()) return it->second;
  std::uintptr_t value = base + named.size();
  named[key] = value;
  return value;
}
}  // namespace

HCURSOR LoadCursor(HINSTANCE, LPCSTR name) { return reinterpret_cast<HCURSOR>(HandleForName(name, 0x7000)); }
HICON LoadIcon(HINSTANCE, LPCSTR name) { return reinterpret_cast<HICON>(HandleForName(name, 0x7800)); }

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = Core().cursor;
  Core().cursor = cursor;
  if (previous != cursor && Core().observer != nullptr) Core().observer->OnCursorChanged(cursor);
  return previous;
}

HCURSOR GetCursor() { return Core().cursor; }

BOOL WinHelp(HWND window, LPCSTR helpFile, UINT command, UINT_PTR data) {
  win::HelpRequestEntry entry;
  entry.window = window;
  entry.file = helpFile != nullptr ? helpFile : "";
  entry.command = command;
  if (command == HELP_KEY || command == HELP_PARTIALKEY || command == HELP_COMMAND) {
    const char* key = reinterpret_cast<const char*>(data);
    entry.key = key != nullptr ? key : "";
  } else {
    entry.data = data;
  }
  Core().helpRequests.push_back(entry);
  if (Core().observer != nullptr) Core().observer->OnHelpRequest(entry);
  return TRUE;
}
