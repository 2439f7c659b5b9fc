// WARN: a modal warning with a countdown in minutes on timer 2; Continue (0) or Cancel (1).
//
// The message and the minutes carry over from one WARN command to the next. The countdown ends
// once the minutes elapsed reach the minutes, so a warning of 0 or fewer minutes ends after its
// first minute instead of counting below zero for ever.
#include <cstdlib>
#include <string>

#include "platform/dos/ascii.h"
#include "platform/format/format.h"
#include "receiver/receiver.h"

namespace receiver {

namespace {

constexpr UINT WARN_TIMER = 2;
constexpr UINT MINUTE_MS = 60000;
constexpr int ID_MESSAGE = 101;
constexpr int ID_PAUSE = 102;
constexpr int ID_CONTINUE = 103;
constexpr int ID_CANCEL = 104;
constexpr std::size_t MESSAGE_ROOM = 127;

struct TWarnState {
  std::string message;
  std::int16_t minutes = 0;
  std::int16_t elapsed = 0;
};

TWarnState g_warn;

std::string CountdownLine(int minutes) { return format::Format("\r\nWill continue in %d minute(s).", {minutes}); }

void ShowText(HWND dialog, const std::string& text) { SetDlgItemText(dialog, ID_MESSAGE, text.c_str()); }

// Up to 9 characters as a decimal number, leading blanks and a sign allowed.
std::int16_t ReadMinutes(const std::string& text) {
  std::string head = text.substr(0, 9);
  return static_cast<std::int16_t>(std::atoi(head.c_str()));
}

void ReadTokens(const TMailbox& mailbox) {
  std::vector<std::string> strings = mailbox.Strings();
  for (std::size_t i = 1; i < strings.size(); ++i) {
    const std::string& token = strings[i];
    if (dos::EqualsIgnoreCase(std::string_view(token).substr(0, 4), "msg=")) g_warn.message = token.substr(4, MESSAGE_ROOM);
    else if (dos::EqualsIgnoreCase(std::string_view(token).substr(0, 5), "time=")) g_warn.minutes = ReadMinutes(token.substr(5));
  }
}

void EndWarning(HWND dialog, int result) {
  g_warn.elapsed = 0;
  KillTimer(dialog, WARN_TIMER);
  EndDialog(dialog, result);
}

}  // namespace

void ResetWarnState() { g_warn = TWarnState{}; }

BOOL CALLBACK WARNDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      g_warn.elapsed = 0;
      if (lParam != 0) ReadTokens(*reinterpret_cast<TMailbox*>(lParam));
      ShowText(dialog, g_warn.message + CountdownLine(g_warn.minutes));
      MessageBeep(0);
      SetTimer(dialog, WARN_TIMER, MINUTE_MS, nullptr);
      return TRUE;
    case WM_TIMER:
      if (wParam != WARN_TIMER) return FALSE;
      ++g_warn.elapsed;
      if (g_warn.elapsed >= g_warn.minutes) {
        KillTimer(dialog, WARN_TIMER);
        SendMessage(dialog, WM_COMMAND, ID_CONTINUE, 0);
        return TRUE;
      }
      ShowText(dialog, g_warn.message + CountdownLine(g_warn.minutes - g_warn.elapsed));
      if (IsIconic(dialog) || IsZoomed(dialog)) ShowWindow(dialog, SW_RESTORE);
      MessageBeep(0);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case ID_PAUSE:
          g_warn.elapsed = 0;
          ShowText(dialog, g_warn.message + CountdownLine(g_warn.minutes) +
                               format::Format("\r\nPause set to %d minute(s).", {g_warn.minutes}));
          MessageBeep(0);
          KillTimer(dialog, WARN_TIMER);
          SetTimer(dialog, WARN_TIMER, MINUTE_MS, nullptr);
          return TRUE;
        case ID_CONTINUE: EndWarning(dialog, 0); return TRUE;
        case ID_CANCEL: EndWarning(dialog, 1); return TRUE;
        default: return FALSE;
      }
    default: return FALSE;
  }
}

}  // namespace receiver
