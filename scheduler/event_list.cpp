/*
 * Keeps the main window's list in step with the events and paints its rows. RefreshEventList takes
 * change notices, for the whole list or for one row, and leaves a row as text in EventLineText's
 * fixed columns or as an empty string. DrawEventListItem cuts that text at the same columns, or
 * fetches the event when the text is empty. The column widths are therefore a contract between the
 * two functions.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "scheduler/event_client.h"
#include "scheduler/scheduler.h"

namespace planr {

// Columns start at 0, 3, 14, 75 and 79. The precisions also bound the read when name fills its ten
// bytes without a NUL. A status over two digits or a type over three would shift the columns after
// it.
std::string EventLineText(const EventRecord& record) {
  char text[160];
  std::snprintf(text, sizeof text, "%2d %-10.10s %-60.60s %3d %ld", record.status, record.name, record.description,
                record.type, static_cast<long>(record.nextActivation));
  return text;
}

// Add stays enabled until count equals capacity, so capacity must be known before the first call.
void UpdateButtonStates() {
  const TSchedulerState& s = Scheduler();
  WinEnableWindow(WinWindowFromID(s.client, ID_ADD), s.count != s.capacity);
  WinEnableWindow(WinWindowFromID(s.client, ID_EDIT), s.count != 0);
  WinEnableWindow(WinWindowFromID(s.client, ID_REMOVE), s.count != 0);
  WinEnableWindow(WinWindowFromID(s.client, ID_DONE), TRUE);
}

// Index -2 reports a fatal message and closes the window, -1 resizes the list to a fresh count,
// and other values name one row. Each call also marks the log as changed, which the log viewer
// polls.
void RefreshEventList(int index, const EventRecord* record) {
  TSchedulerState& s = Scheduler();
  s.logChanged = true;
  if (index == -2) {
    ShowMessageById(s.client, 9013, 0, 0, MB_OK | MB_CRITICAL);
    WinPostMsg(s.client, WM_CLOSE, nullptr, nullptr);
    return;
  }
  if (index == -1) {
    s.count = EpQueryCount();
    // With 5 rows and 3 events, rows 0 to 2 are blanked and rows 4 and 3 deleted, last first so
    // the lower indexes stay valid. With 3 rows and 5 events, rows 3 and 4 are inserted.
    const int items = SHORT1FROMMR(WinSendMsg(s.list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    const int kept = std::min(s.count, items);
    for (int i = 0; i < kept; ++i)
      WinSendMsg(s.list, LM_SETITEMTEXT, MPFROMSHORT(static_cast<USHORT>(i)), MPFROMP(""));
    for (int i = kept; i < s.count; ++i)
      WinSendMsg(s.list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(i)), MPFROMP(""));
    for (int i = items - 1; i >= s.count; --i)
      WinSendMsg(s.list, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(i)), nullptr);
    UpdateButtonStates();
    return;
  }
  if (record != nullptr)
    WinSendMsg(s.list, LM_SETITEMTEXT, MPFROMSHORT(static_cast<USHORT>(index)), MPFROMP(EventLineText(*record).c_str()));
}

namespace {

// One piece of an item's line: erased behind, in the space's colours, centred in the row.
void DrawPiece(HPS ps, const RECTL& item, LONG left, LONG right, const std::string& text) {
  RECTL box{left, item.yBottom, right, item.yTop};
  WinDrawText(ps, static_cast<SHORT>(text.size()), text.c_str(), &box, 0, 0,
              DT_LEFT | DT_VCENTER | DT_ERASERECT | DT_TEXTATTRS);
}

// substr throws when the start lies past the end, so a short line gives an empty field, which atoi
// reads as 0.
std::string Field(const std::string& text, std::size_t from, std::size_t length) {
  return from < text.size() ? text.substr(from, length) : std::string();
}

}  // namespace

MRESULT DrawEventListItem(OWNERITEM* item) {
  // Inverting undoes itself, so one call serves both selecting and deselecting without redrawing
  // the text.
  if (item->fsState != item->fsStateOld) {
    WinInvertRect(item->hps, &item->rclItem);
    return MRFROMSHORT(TRUE);
  }
  const TSchedulerState& s = Scheduler();
  FATTRS font;
  std::strncpy(font.szFacename, "System Monospaced", FACESIZE - 1);
  font.lMaxBaselineExt = 16;
  font.lAveCharWidth = 8;
  font.fsFontUse = FATTR_FONTUSE_NOMIX;
  constexpr LONG FONT_ID = 1;
  if (GpiCreateLogFont(item->hps, nullptr, FONT_ID, &font) == FONT_MATCH) GpiSetCharSet(item->hps, FONT_ID);

  char buffer[160] = {};
  WinSendMsg(item->hwnd, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(item->idItem), sizeof buffer), buffer);
  std::string text = buffer;
  // An empty row is one blanked by a whole-list refresh. The fetched line is not stored back, so
  // later redraws ask again until a refresh brings the row's record.
  if (text.empty()) {
    EventRecord record;
    text = EpGetEvent(item->idItem, record) == 1 ? EventLineText(record) : LoadText(4124);
  }
  const int status = std::atoi(Field(text, 0, 2).c_str());
  const std::string name = Field(text, 3, 10);
  const std::string description = Field(text, 14, 60);
  const int type = std::atoi(Field(text, 75, 3).c_str());
  const long next = std::atol(Field(text, 79, std::string::npos).c_str());

  const LONG w = s.charWidth, left = item->rclItem.xLeft, right = item->rclItem.xRight;
  const LONG timeColumn = right - (15 * w - 6);
  const std::string markers = LoadText(4121);
  const std::string marker = status >= 0 && static_cast<std::size_t>(status) < markers.size()
                                 ? markers.substr(static_cast<std::size_t>(status), 1)
                                 : " ";
  DrawPiece(item->hps, item->rclItem, left, left + w, marker);
  // This box runs to 10w - 5 but the type's begins at 8w. The type must be drawn later so that its
  // erased background wins the overlap.
  DrawPiece(item->hps, item->rclItem, left + w, left + w + 9 * w - 5, name);
  // Narrow rows drop the description first. With w = 8, left = 0 and right = 260 the time starts
  // at 146: the type ends at 107 and fits, but the description would have 40 of the 64 pixels it
  // needs.
  if (left + 8 * w + 6 * w - 5 < timeColumn)
    DrawPiece(item->hps, item->rclItem, left + 8 * w, left + 14 * w - 5, LoadText(static_cast<USHORT>(4020 + type)));
  if (timeColumn - (left + 13 * w + 2) >= 8 * w)
    DrawPiece(item->hps, item->rclItem, left + 13 * w + 2, right - (16 * w - 3), description);
  if (status == 6 || status == 1) {
    DrawPiece(item->hps, item->rclItem, timeColumn, right, LoadText(status == 6 ? 4123 : 4125));
  } else {
    // The pieces of the ctime text: day name, month name, day, year, hours:minutes.
    const std::time_t when = static_cast<std::time_t>(next);
    std::tm local{};
    localtime_r(&when, &local);
    char day[8], month[8], date[8], year[8], clock[8];
    std::strftime(day, sizeof day, "%a", &local);
    std::strftime(month, sizeof month, "%b", &local);
    std::strftime(date, sizeof date, "%e", &local);
    std::strftime(year, sizeof year, "%Y", &local);
    std::strftime(clock, sizeof clock, "%H:%M", &local);
    const std::string pieces[] = {day, month, date, year, clock};
    // Each width is also the next piece's offset; the clock takes the rest up to the right edge.
    const LONG gaps[] = {2 * w + 5, 2 * w + 5, 2 * w, 3 * w + 6, 0};
    LONG x = timeColumn;
    for (int i = 0; i < 5; ++i) {
      const LONG end = i < 4 ? x + gaps[i] : right;
      DrawPiece(item->hps, item->rclItem, x, end, pieces[i]);
      x = end;
    }
  }
  if (item->fsState) WinInvertRect(item->hps, &item->rclItem);
  // Clearing both states tells the list box that the highlight is already done, so it does not
  // invert the row again.
  item->fsState = item->fsStateOld = 0;
  return MRFROMSHORT(TRUE);
}

}  // namespace planr
