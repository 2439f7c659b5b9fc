/*
 * Shows the log file in a multi-line edit and purges it up to the cursor's line. LoadLogFile reads
 * blocks, TLogTextConverter turns them into CR LF text and records where each line starts in both
 * forms, and View() keeps those starts. Purge maps the cursor to a file byte count through them,
 * so they must describe the text now in the control. A list refresh sets logChanged, a timer tick
 * then enables Update, and a reload clears both again.
 */
#include "scheduler/log_viewer.h"

#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "scheduler/event_client.h"
#include "scheduler/info_dialogs.h"
#include "scheduler/scheduler.h"

namespace planr {

namespace {

constexpr std::size_t kBlock = 512;
constexpr ULONG kPathRoom = 128;

// What the viewer loaded last, for the purge's byte count.
struct TLogView {
  std::string path;
  TLogLines lines;
};
// InitLogDialog stores the path here, and later reloads depend on it.
TLogView& View() {
  static TLogView view;
  return view;
}

HWND LogControl(HWND dialog) { return WinWindowFromID(dialog, ID_LOG_TEXT); }

ULONG ControlLength(HWND control) { return LONGFROMMR(WinSendMsg(control, MLM_QUERYTEXTLENGTH, nullptr, nullptr)); }

// The log again; false when nothing was loaded (the dialog has been ended).
bool Reload(HWND dialog) {
  TLogView& view = View();
  // Cleared first because LoadLogFile leaves the lines alone when it cannot open the file. An
  // empty log also returns 0, so the viewer closes in that case too.
  view.lines = TLogLines{};
  if (LoadLogFile(dialog, ID_LOG_TEXT, view.path.c_str(), &view.lines) == 0) {
    WinDismissDlg(dialog, DID_CANCEL);
    return false;
  }
  return true;
}

void Seen(HWND dialog) {
  Scheduler().logChanged = false;
  WinEnableControl(dialog, ID_LOG_UPDATE, FALSE);
}

void InitLogDialog(HWND dialog) {
  TSchedulerState& s = Scheduler();
  // From here on the main window passes its timer ticks to this dialog.
  s.logDialog = dialog;
  CenterDialog(WinQueryWindow(dialog, QW_OWNER, FALSE), dialog);
  char path[kPathRoom] = {};
  PrfQueryProfileString(HINI_PROFILE, LoadText(4131).c_str(), LoadText(4129).c_str(), LoadText(4130).c_str(), path,
                        sizeof path);
  // Guarantees an end to the string even if the profile entry fills the buffer.
  path[sizeof path - 1] = 0;
  View().path = path;
  WinSetDlgItemText(dialog, ID_LOG_FILENAME, path);
  const HWND control = LogControl(dialog);
  WinSendMsg(control, MLM_SETREADONLY, MPFROMSHORT(TRUE), nullptr);
  // Lifts the control's text limit as far as the message allows; the loader still checks for a
  // full control.
  WinSendMsg(control, MLM_SETTEXTLIMIT, MPFROMLONG(0xFFFFFFFFu), nullptr);
  SetLogFont(s.client, control);
  // Keeps the control from repainting for each inserted block.
  WinSendMsg(control, MLM_DISABLEREFRESH, nullptr, nullptr);
  View().lines = TLogLines{};
  // Nothing loaded is not fatal here: OK keeps the viewer open without text, Cancel ends it.
  if (LoadLogFile(dialog, ID_LOG_TEXT, path, &View().lines) == 0 &&
      ShowMessageById(dialog, 9014, 0, 0, MB_OKCANCEL | MB_INFORMATION) == MBID_CANCEL)
    WinDismissDlg(dialog, DID_CANCEL);
  WinSendMsg(control, MLM_ENABLEREFRESH, nullptr, nullptr);
  Seen(dialog);
}

void Purge(HWND dialog) {
  const HWND control = LogControl(dialog);
  WinSetFocus(HWND_DESKTOP, control);
  const auto cursor = static_cast<std::size_t>(
      LONGFROMMR(WinSendMsg(control, MLM_QUERYSEL, MPFROMSHORT(MLFQS_CURSORSEL), nullptr)));
  std::size_t end = 0;
  // For a file "ab\ncd\n" the control's lines start at 0, 4 and 8 and the file's at 0, 3 and 6. A
  // cursor at 1 selects up to 4 and purges 3 bytes.
  const std::uint32_t bytes = View().lines.BytesThroughLineOf(cursor, end);
  WinSendMsg(control, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(static_cast<ULONG>(end)));
  if (ShowMessageById(dialog, 9015, 0, 0, MB_OKCANCEL | MB_QUERY) != MBID_OK) {
    // The cursor goes back to where it was, so a second Purge asks for the same lines.
    WinSendMsg(control, MLM_SETSEL, MPFROMLONG(static_cast<ULONG>(cursor)), MPFROMLONG(static_cast<ULONG>(cursor)));
    return;
  }
  // The log is reloaded after a failure too, so the view follows the file's actual state.
  if (EpPurgeLog(0, bytes) != 0) ShowMessageById(dialog, 9016, 0, 0, MB_OK | MB_ERROR);
  if (!Reload(dialog)) return;
  Seen(dialog);
}

void Update(HWND dialog) {
  const HWND control = LogControl(dialog);
  WinSendMsg(control, MLM_DISABLEREFRESH, nullptr, nullptr);
  // Taken before the reload replaces the text, so the view can return to the same place.
  const MRESULT first = WinSendMsg(control, MLM_QUERYFIRSTCHAR, nullptr, nullptr);
  if (!Reload(dialog)) return;
  Seen(dialog);
  WinSendMsg(control, MLM_SETFIRSTCHAR, first, nullptr);
  WinSendMsg(control, MLM_ENABLEREFRESH, nullptr, nullptr);
}

}  // namespace

std::uint32_t TLogLines::BytesThroughLineOf(std::size_t controlPosition, std::size_t& controlEnd) const {
  // Finds the first start strictly beyond the position, so a cursor at a line's first character
  // belongs to that line. Both vectors must stay equally long and ascending.
  const auto after = std::upper_bound(controlStarts.begin(), controlStarts.end(), controlPosition);
  const auto next = static_cast<std::size_t>(after - controlStarts.begin());
  if (next < controlStarts.size()) {
    controlEnd = controlStarts[next];
    return static_cast<std::uint32_t>(fileStarts[next]);
  }
  controlEnd = controlLength;
  return static_cast<std::uint32_t>(fileBytes);
}

std::string TLogTextConverter::Convert(const char* bytes, std::size_t count) {
  std::string out;
  out.reserve(count + count / 8);
  for (std::size_t i = 0; i < count; ++i) {
    const char c = bytes[i];
    if (c == '\n') {
      // A CR LF split between two blocks had its CR shown already.
      out += afterCr_ ? "\n" : "\r\n";
      // fileBytes still counts only the earlier blocks here, which makes the start absolute.
      // "a\nb\r\nc" gives file starts 2 and 5 and control starts 3 and 6.
      lines_.fileStarts.push_back(lines_.fileBytes + i + 1);
      lines_.controlStarts.push_back(controlLength_ + out.size());
    } else {
      // The text is inserted as a C string, so a NUL would cut off the rest of its block.
      out.push_back(c == '\0' ? ' ' : c);
    }
    // Kept in the object so that the next block knows whether its first LF follows a CR.
    afterCr_ = c == '\r';
  }
  lines_.fileBytes += count;
  controlLength_ += out.size();
  return out;
}

long LoadLogFile(HWND dialog, USHORT control, const char* path, TLogLines* lines) {
  const HWND mle = WinWindowFromID(dialog, control);
  // Returning here or on a failed open leaves both the control and the caller's lines untouched.
  if (path == nullptr || *path == 0 || mle == nullptr) return 0;
  dos::TDosFile file;
  // Viewing needs no write access: the Event Processor alone changes the log.
  if (dos::OpenFile(path, dos::OPEN_READ | dos::SHARE_DENY_NONE, file) != dos::DOS_OK) return 0;
  // The message returns the previous setting. Read-only has to be off for the text to be replaced
  // and is restored at the end.
  const bool readOnly = SHORT1FROMMR(WinSendMsg(mle, MLM_SETREADONLY, MPFROMSHORT(FALSE), nullptr)) != 0;
  WinSendMsg(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(ControlLength(mle)));
  TLogLines loaded;
  TLogTextConverter converter(loaded);
  char block[kBlock];
  for (;;) {
    std::size_t got = 0;
    // A read error ends loading like the end of the file, keeping the blocks already shown.
    if (file.Read(block, sizeof block, got) != dos::DOS_OK || got == 0) break;
    const std::size_t before = ControlLength(mle);
    const std::string text = converter.Convert(block, got);
    // Insertion happens at the selection, so an empty one is set at the end to append the block.
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(static_cast<ULONG>(before)), MPFROMLONG(static_cast<ULONG>(before)));
    WinSendMsg(mle, MLM_INSERT, MPFROMP(text.c_str()), nullptr);
    if (ControlLength(mle) < before + text.size()) break;  // the control is full
  }
  file.Close();
  WinSendMsg(mle, MLM_SETCHANGED, MPFROMSHORT(FALSE), nullptr);
  if (readOnly) WinSendMsg(mle, MLM_SETREADONLY, MPFROMSHORT(TRUE), nullptr);
  const ULONG shown = ControlLength(mle);
  // Only the lines the control holds count for a purge.
  while (loaded.controlStarts.size() > 1 && loaded.controlStarts.back() > shown) {
    loaded.controlStarts.pop_back();
    loaded.fileStarts.pop_back();
  }
  // A line cut off by a full control is not counted. If 7 of the 8 characters of "ab\r\ncd\r\n"
  // fit, start 8 is dropped and fileBytes becomes 3, so "cd" stays out of a purge.
  if (shown < converter.ControlLength()) loaded.fileBytes = loaded.fileStarts.back();
  loaded.controlLength = shown;
  if (lines != nullptr) *lines = loaded;
  return static_cast<long>(shown);
}

bool SetLogFont(HWND mainWindow, HWND control) {
  FATTRS font;
  std::strncpy(font.szFacename, "System Monospaced", FACESIZE - 1);
  font.lMaxBaselineExt = 12;
  font.lAveCharWidth = 8;
  font.fsType = FM_TYPE_FIXED;
  // Only the face's own 8 x 12 cell will do; a stand-in of another size is not taken.
  const HPS ps = WinGetPS(mainWindow);
  // The font is created only to test the match; its id is deleted before the presentation space
  // goes back.
  const LONG match = GpiCreateLogFont(ps, nullptr, 1, &font);
  GpiDeleteSetId(ps, 1);
  WinReleasePS(ps);
  if (match != FONT_MATCH) return false;
  font.lMatch = match;
  return WinSendMsg(control, MLM_SETFONT, MPFROMP(&font), nullptr) != nullptr;
}

MRESULT EXPENTRY LOGDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG: InitLogDialog(dialog); return nullptr;
    case WM_TIMER:
      if (Scheduler().logChanged) WinEnableControl(dialog, ID_LOG_UPDATE, TRUE);
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case ID_LOG_PURGE: Purge(dialog); return nullptr;
        case ID_LOG_UPDATE: Update(dialog); return nullptr;
        case DID_OK:
        case DID_CANCEL: WinDismissDlg(dialog, SHORT1FROMMP(mp1)); return nullptr;
        default: return nullptr;
      }
    case WM_DESTROY:
      // Compared first so that only the registered dialog clears the handle.
      if (Scheduler().logDialog == dialog) Scheduler().logDialog = nullptr;
      return WinDefDlgProc(dialog, msg, mp1, mp2);
    default: return WinDefDlgProc(dialog, msg, mp1, mp2);
  }
}

}  // namespace planr
