/*
 * Runs the statistics, remove and about dialogs and centres dialogs over their owners. The
 * statistics and remove dialogs start from the list's selection, read that event through the event
 * client and keep it with its index in the shared Shown() object. Statistics steps through
 * neighbouring indexes from there, while remove uses the kept copy to check that the index still
 * means the same event before it deletes. Shown() outlives a dialog, so a procedure must set it
 * before relying on it.
 */
#include "scheduler/info_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/codec/codec.h"
#include "scheduler/event_client.h"
#include "scheduler/scheduler.h"

namespace planr {

namespace {

// The record the statistics and remove dialogs show, and the index it was read from.
struct TShownEvent {
  EventRecord record;
  int index = 0;
};
TShownEvent& Shown() {
  static TShownEvent shown;
  return shown;
}

// PM reports no selection as 0xFFFF; the cast to SHORT turns that into -1, which callers test for.
int SelectedIndex() {
  const auto selected = static_cast<SHORT>(
      SHORT1FROMMR(WinSendMsg(Scheduler().list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
  return selected;
}

HWND OwnerOf(HWND dialog) { return WinQueryWindow(dialog, QW_OWNER, FALSE); }

// The window's lower left corner on the screen.
POINTL ScreenOrigin(HWND window) {
  POINTL at;
  // Positions are relative to the parent, so they are summed on the way up: a client at (4, 4) in
  // a frame at (100, 80) starts at (104, 84). A failed query ends the walk with the sum so far.
  for (HWND w = window; w != nullptr && w != HWND_DESKTOP; w = WinQueryWindow(w, QW_PARENT, FALSE)) {
    SWP pos;
    if (!WinQueryWindowPos(w, &pos)) break;
    at.x += pos.x;
    at.y += pos.y;
  }
  return at;
}

// With three events, index 0 disables Previous and index 2 disables Next.
void SetStatisticsButtons(HWND dialog, int index) {
  WinEnableControl(dialog, ID_PREVIOUS, index != 0);
  WinEnableControl(dialog, ID_NEXT, index < Scheduler().count - 1);
}

// A negative third number selects the two-number form. The loaded text is used as the format, so
// it must hold as many integer conversions as numbers are passed.
std::string Formatted(USHORT formatId, int first, int second, int third = -1) {
  char text[32] = {};
  const std::string format = LoadText(formatId);
  if (third < 0) std::snprintf(text, sizeof text, format.c_str(), first, second);
  else std::snprintf(text, sizeof text, format.c_str(), first, second, third);
  return text;
}

// The remove dialog's fields from the record: the entries it has of the event dialog's.
void ShowRemovedEvent(HWND dialog, const EventRecord& record) {
  ShowEventTexts(dialog, record);
  const std::time_t when = record.nextActivation;
  std::tm local{};
  localtime_r(&when, &local);
  // tm_mon counts from 0 and tm_year from 1900, so December 1992 arrives as 11 and 92 and is
  // passed on as 12 and 92.
  WinSetDlgItemText(dialog, ID_NEXT_DATE, Formatted(4117, local.tm_mon + 1, local.tm_mday, local.tm_year % 100).c_str());
  WinSetDlgItemText(dialog, ID_NEXT_TIME, Formatted(4116, local.tm_hour, local.tm_min).c_str());
}

// Removes the shown event when it is still the one at its index; false leaves the dialog open.
bool RemoveShownEvent(HWND dialog) {
  const TShownEvent& shown = Shown();
  // Read into a separate record so that the copy on display stays available for the comparison.
  EventRecord now;
  if (!EpGetEvent(shown.index, now)) {
    ShowMessageById(dialog, 9007, 0, 0, MB_OK | MB_ERROR);
    return false;
  }
  // Names are unique in the schedule: another name here means the list moved under the dialog.
  if (std::memcmp(now.name, shown.record.name, sizeof now.name) != 0) {
    ShowMessageById(dialog, MSG_EVENT_CHANGED, 0, 0, MB_OK | MB_WARNING);
    return false;
  }
  if (EpRemoveEvent(shown.index) != 0) {
    ShowMessageById(dialog, 9007, 0, 0, MB_OK | MB_ERROR);
    return false;
  }
  return true;
}

}  // namespace

// The result is in screen coordinates, which suits dialogs whose parent is the desktop. Without a
// usable owner the dialog is centred on the screen.
void CenterDialog(HWND owner, HWND dialog) {
  SWP box;
  if (!WinQueryWindowPos(dialog, &box)) return;
  const LONG screenWidth = WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN);
  const LONG screenHeight = WinQuerySysValue(HWND_DESKTOP, SV_CYSCREEN);
  LONG ownerX = 0, ownerY = 0, ownerWidth = screenWidth, ownerHeight = screenHeight;
  if (SWP area; owner != nullptr && owner != HWND_DESKTOP && WinQueryWindowPos(owner, &area)) {
    // The queried position is relative to the owner's parent, so only its size is used and the
    // origin is worked out separately.
    const POINTL origin = ScreenOrigin(owner);
    ownerX = origin.x;
    ownerY = origin.y;
    ownerWidth = area.cx;
    ownerHeight = area.cy;
  }
  // An owner 400 wide at x 100 puts a dialog 300 wide at 100 + 50 = 150.
  LONG x = ownerX + (ownerWidth - box.cx) / 2;
  LONG y = ownerY + (ownerHeight - box.cy) / 2;
  if (x + box.cx > screenWidth) x = screenWidth - box.cx;
  if (y + box.cy > screenHeight) y = screenHeight - box.cy;
  // Tested after the right and top limits, so a dialog larger than the screen keeps its lower left
  // corner visible: 640 - 700 gives -60, which becomes 2.
  if (x < 0) x = 2;
  if (y < 0) y = 2;
  WinSetWindowPos(dialog, nullptr, static_cast<SHORT>(x), static_cast<SHORT>(y), 0, 0, SWP_MOVE);
}

std::string LastActivationText(std::uint32_t when) {
  if (when == 0) return "";
  const std::time_t t = when;
  std::tm local{};
  localtime_r(&t, &local);
  char text[32] = {};
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);  // ctime's form
  return text;
}

std::string ResultCodesText(const EventRecord& record) {
  char text[16];
  // Both halves are 16 bits, so the text has nine characters; 0x1F and 0 give "001F:0000".
  std::snprintf(text, sizeof text, "%04X:%04X", record.resultLow, record.resultHigh);
  return text;
}

int FillStatisticsDialog(HWND dialog, int index) {
  EventRecord& record = Shown().record;
  if (!EpGetEvent(index, record)) {
    ShowMessageById(dialog, 9007, 0, 0, MB_OK | MB_ERROR);
    WinDismissDlg(dialog, DID_CANCEL);
    return 0;
  }
  // Stored only after a successful read, so the index belongs to the record that was shown.
  Shown().index = index;
  WinSetDlgItemText(dialog, ID_EVENT_NAME, std::string(codec::TextOf(record.name)).c_str());
  WinSetDlgItemText(dialog, ID_DESCRIPTION, std::string(codec::TextOf(record.description)).c_str());
  WinSetDlgItemText(dialog, ID_LAST_ACTIVATION, LastActivationText(record.lastActivation).c_str());
  WinSetDlgItemText(dialog, ID_LAST_RESULT, ResultCodesText(record).c_str());
  WinSetDlgItemText(dialog, ID_ACTIVATIONS, std::to_string(record.activations).c_str());
  return 1;
}

MRESULT EXPENTRY STATSENTRYDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      if (Scheduler().count == 0) {
        WinDismissDlg(dialog, DID_CANCEL);
        return nullptr;
      }
      // With nothing selected the statistics begin at the first event.
      const int index = std::max(SelectedIndex(), 0);
      CenterDialog(OwnerOf(dialog), dialog);
      if (FillStatisticsDialog(dialog, index)) SetStatisticsButtons(dialog, index);
      return nullptr;
    }
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case ID_NEXT:
        case ID_PREVIOUS: {
          const bool next = SHORT1FROMMP(mp1) == ID_NEXT;
          const int index = Shown().index;
          // The count is read again because a refresh may have changed it since the buttons were
          // last set.
          if (next ? index >= Scheduler().count - 1 : index <= 0) return nullptr;
          if (FillStatisticsDialog(dialog, next ? index + 1 : index - 1)) SetStatisticsButtons(dialog, Shown().index);
          return nullptr;
        }
        case DID_CANCEL: WinDismissDlg(dialog, DID_CANCEL); return nullptr;
        default: return nullptr;
      }
    default: return WinDefDlgProc(dialog, msg, mp1, mp2);
  }
}

MRESULT EXPENTRY REMOVEENTRYDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: {
      const int index = SelectedIndex();
      if (index < 0) {
        ShowMessageById(dialog, 9002, 0, 0, MB_OK | MB_WARNING);
        Shown().index = -1;  // the focus goes to the list once the dialog has gone
        WinDismissDlg(dialog, DID_CANCEL);
        return MRFROMSHORT(TRUE);
      }
      CenterDialog(OwnerOf(dialog), dialog);
      TShownEvent& shown = Shown();
      if (!EpGetEvent(index, shown.record)) {
        ShowMessageById(dialog, 9007, 0, 0, MB_OK | MB_ERROR);
        WinDismissDlg(dialog, DID_CANCEL);
        return nullptr;
      }
      shown.index = index;
      ShowRemovedEvent(dialog, shown.record);
      return nullptr;
    }
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
          // A failed removal or a changed event leaves the dialog open, with the message already
          // shown.
          if (RemoveShownEvent(dialog)) WinDismissDlg(dialog, DID_OK);
          return nullptr;
        case DID_CANCEL: WinDismissDlg(dialog, DID_CANCEL); return nullptr;
        default: return nullptr;
      }
    case WM_DESTROY:
      // A negative index is the mark left when nothing was selected. The focus moves only now
      // because the closing dialog would otherwise still hold it.
      if (Shown().index < 0) WinSetFocus(HWND_DESKTOP, Scheduler().list);
      return WinDefDlgProc(dialog, msg, mp1, mp2);
    default: return WinDefDlgProc(dialog, msg, mp1, mp2);
  }
}

// Only centring is special here; the default procedure handles the buttons.
MRESULT EXPENTRY ABOUTDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    CenterDialog(OwnerOf(dialog), dialog);
    return nullptr;
  }
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

}  // namespace planr
