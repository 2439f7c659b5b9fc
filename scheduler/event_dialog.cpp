/*
 * Runs the event dialog and its options dialog over one working record held by EntryDialog().
 * InitEntryDialog loads or defaults the record, FillEntryDialog shows it, and CollectEventRecord
 * reads the fields back before Add, Modify or Test sends it through the pipe client. The options
 * dialog writes its own fields into the same record on OK, and collecting leaves those fields
 * alone. The stored mode acts as a gate: while it is ENTRY_MODE_CLOSED, control notices and
 * spinner messages are ignored, so it must be set last on opening and cleared first on closing.
 */
#include "scheduler/event_dialog.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/codec/codec.h"
#include "platform/dos/clock.h"
#include "scheduler/event_client.h"
#include "scheduler/masked_fields.h"
#include "scheduler/scheduler.h"

namespace planr {

namespace {

// Used twice: InitEntryDialog subclasses these fields, and EntryControl reparses a changed field
// only if it is listed here.
constexpr USHORT kMaskedFields[] = {ID_NEXT_DATE, ID_NEXT_TIME, ID_RETRY_LIMIT, ID_INTERVAL, ID_TIME_OF_DAY, ID_DAY_OF_MONTH};
constexpr SHORT kSpinners[] = {ID_SPIN_DATE,     ID_SPIN_TIME,        ID_SPIN_RETRY,
                               ID_SPIN_INTERVAL, ID_SPIN_TIME_OF_DAY, ID_SPIN_DAY_OF_MONTH};

// Limits count characters without the end zero: 8 fits "mm/dd/yy", 5 fits "hh:mm", and a
// 9-character name fills the ten bytes of shownName.
struct TTextLimit {
  USHORT id;
  USHORT limit;
};
constexpr TTextLimit kTextLimits[] = {{ID_EVENT_NAME, 9},  {ID_DESCRIPTION, 63}, {ID_COMMAND, 63},    {ID_PARAMETERS, 63},
                                      {ID_NEXT_DATE, 8},   {ID_NEXT_TIME, 5},    {ID_RETRY_LIMIT, 5}, {ID_INTERVAL, 5},
                                      {ID_TIME_OF_DAY, 5}, {ID_DAY_OF_MONTH, 2}};

// Spinner ids are negative SHORTs while the dialog calls take USHORT ids; -2 becomes 65534, the
// same 16 bits.
USHORT SpinnerId(SHORT id) { return static_cast<USHORT>(id); }

bool IsChecked(HWND dialog, USHORT id) { return SHORT1FROMMR(WinSendDlgItemMsg(dialog, id, BM_QUERYCHECK, nullptr, nullptr)) != 0; }
void SetCheck(HWND dialog, USHORT id, bool checked) {
  WinSendDlgItemMsg(dialog, id, BM_SETCHECK, MPFROMSHORT(checked ? 1 : 0), nullptr);
}
void Toggle(HWND dialog, USHORT id) { SetCheck(dialog, id, !IsChecked(dialog, id)); }

void EnableGroup(HWND dialog, std::initializer_list<USHORT> ids, bool enable) {
  for (USHORT id : ids) WinEnableControl(dialog, id, enable);
}

// Hours and minutes at positions 0 and 3 of a "hh:mm" field, as minutes.
std::uint16_t FieldMinutes(HWND dialog, USHORT id) {
  // The zeroed buffer makes text + 3 readable even for an empty field, which then gives 0. For
  // "01:30", atoi stops at the colon and yields 1, the second call yields 30, and the result is
  // 90. The hours must have two digits for position 3 to be the minutes.
  char text[16] = {};
  WinQueryDlgItemText(dialog, id, sizeof text, text);
  return static_cast<std::uint16_t>(std::atoi(text) * 60 + std::atoi(text + 3));
}

// N comes from the record field itself, so the query cannot return more text than the field has
// room for, end zero included.
template <std::size_t N>
void ReadText(HWND dialog, USHORT id, char (&field)[N]) {
  char text[N] = {};
  WinQueryDlgItemText(dialog, id, static_cast<SHORT>(N), text);
  codec::CopyText(field, text);
}

// Refuses a required field left empty: the warning, and the focus on the field.
bool Missing(HWND dialog, const char* text, USHORT id, int message) {
  if (text[0] != 0) return false;
  ShowMessageById(dialog, message, 0, 0, MB_OK | MB_WARNING);
  WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, id));
  return true;
}

// The mode is cleared before dismissal so that notices raised while the controls go away no longer
// reach the record.
void EndEntryDialog(HWND dialog, USHORT result) {
  EntryDialog().mode = ENTRY_MODE_CLOSED;
  WinDismissDlg(dialog, result);
}

// The edited event: the list's selection, else its top item (selected); -1 when the list is empty.
int SelectedEvent() {
  const HWND list = Scheduler().list;
  // The cast back to SHORT turns the 16-bit "no selection" answer into -1, which the next test
  // relies on.
  const SHORT selected = static_cast<SHORT>(SHORT1FROMMR(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
  if (selected >= 0) return selected;
  if (SHORT1FROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr)) == 0) return -1;
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  return 0;
}

// Modify sends the record only to the event the dialog was opened on: the list may have changed
// under it (another program removed or replaced events), and an index alone would then name
// another event. A refused or failed change is shown and the dialog stays open.
bool ModifyEventFromDialog(HWND dialog) {
  TEntryDialogState& state = EntryDialog();
  // Collecting comes first because it can refuse the input; the pipe is then not used at all.
  if (!CollectEventRecord(dialog)) return false;
  EventRecord current;
  if (!EpGetEvent(state.index, current) || std::strncmp(current.name, state.shownName, sizeof current.name) != 0) {
    ShowMessageById(dialog, 9007, 0, 0, MB_OK | MB_ERROR);
    return false;
  }
  const int result = EpModifyEvent(state.index, state.record);
  if (result == 0) return true;
  // Only a name in use sends the user back to the name field. A failed transaction arrives as
  // EP_TRANSACTION_FAILED, so it cannot be mistaken for -2.
  if (result == -2) {
    ShowMessageById(dialog, 9009, 0, 0, MB_OK | MB_ERROR);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, ID_EVENT_NAME));
  } else {
    ShowMessageById(dialog, 9007, 0, 0, MB_OK | MB_ERROR);
  }
  return false;
}

void InitEntryDialog(HWND dialog, USHORT mode) {
  TEntryDialogState& state = EntryDialog();
  // Stays closed until the last line. Filling the fields raises EN_CHANGE, and EntryControl would
  // otherwise reparse fields while others are not filled yet.
  state.mode = ENTRY_MODE_CLOSED;
  if (mode == ENTRY_MODE_EDIT || mode == ENTRY_MODE_COPY) {
    // Edit and copy both load the selected event. A copy keeps the Add button and the source's
    // name, so adding it unchanged runs into the name-in-use answer.
    state.index = SelectedEvent();
    if (state.index < 0) {
      ShowMessageById(dialog, 9002, 0, 0, MB_OK | MB_ERROR);
      WinDismissDlg(dialog, 0);
      return;
    }
    if (!EpGetEvent(state.index, state.record)) {
      ShowMessageById(dialog, 9007, 0, 0, MB_OK | MB_ERROR);
      WinDismissDlg(dialog, 0);
      return;
    }
    // Kept apart from the working record, whose name follows the user's typing;
    // ModifyEventFromDialog compares this one with the event now at the index.
    std::memcpy(state.shownName, state.record.name, sizeof state.shownName);
  }
  CenterDialog(WinQueryWindow(dialog, QW_OWNER, FALSE), dialog);
  for (USHORT id : kMaskedFields) SubclassMaskedField(WinWindowFromID(dialog, id));
  // Both arrows of a spinner always work: its position sits inside its range.
  for (SHORT id : kSpinners)
    WinSendDlgItemMsg(dialog, SpinnerId(id), SBM_SETSCROLLBAR, MPFROMSHORT(1), MPFROM2SHORT(0, 2));
  WinShowWindow(WinWindowFromID(dialog, ID_ENTRY_MODIFY), FALSE);
  WinShowWindow(WinWindowFromID(dialog, ID_ENTRY_ADD), TRUE);
  if (mode == ENTRY_MODE_ADD) {
    state.index = -1;
    state.record = EventRecord{};
    state.record.nextActivation = static_cast<std::uint32_t>(dos::NowSeconds());
    state.record.status = EVENT_STATUS_ACTIVE;
    state.record.type = 0;
    state.record.options = EVENT_OPT_USE_COMMAND_PROCESSOR;
  } else if (mode == ENTRY_MODE_EDIT) {
    WinSetWindowText(dialog, LoadText(4110).c_str());
    WinShowWindow(WinWindowFromID(dialog, ID_ENTRY_ADD), FALSE);
    WinShowWindow(WinWindowFromID(dialog, ID_ENTRY_MODIFY), TRUE);
  }
  FillEntryDialog(dialog);
  state.mode = mode;
}

void EntryCommand(HWND dialog, USHORT command) {
  TEntryDialogState& state = EntryDialog();
  switch (command) {
    case DID_CANCEL: EndEntryDialog(dialog, 0); break;
    // The options dialog is modal and edits the same working record, so its choices go out with
    // the next Add, Modify or Test.
    case ID_OPTIONS: WinDlgBox(HWND_DESKTOP, dialog, OPTIONDLGPROC, 0, ID_OPTION_DIALOG, nullptr); break;
    case ID_ENTRY_TEST:
      if (CollectEventRecord(dialog)) EpTestEvent(state.record);
      break;
    case ID_ENTRY_ADD:
      // In edit mode the Add button is hidden, but should its command still arrive, it falls
      // through to Modify instead of adding a second event.
      if (state.mode != ENTRY_MODE_EDIT) {
        if (AddEventFromDialog(dialog)) EndEntryDialog(dialog, 1);
        break;
      }
      [[fallthrough]];
    case ID_ENTRY_MODIFY:
      if (ModifyEventFromDialog(dialog)) EndEntryDialog(dialog, 1);
      break;
    default: break;
  }
}

void EntryControl(HWND dialog, USHORT id, USHORT notice) {
  if (EntryDialog().mode == ENTRY_MODE_CLOSED) return;
  // The type is the distance from the first button: id 1043 gives type 3.
  if (id >= ID_TYPE_ONCE && id <= ID_TYPE_ONCE + 4) {
    if (notice == BN_CLICKED) SelectEventType(dialog, static_cast<USHORT>(id - ID_TYPE_ONCE));
    return;
  }
  if (id >= ID_SUNDAY && id <= ID_SUNDAY + 6) {
    // Only the check mark changes here; the weekday bits are rebuilt from the marks when the
    // record is collected.
    if (notice == BN_CLICKED) Toggle(dialog, id);
    return;
  }
  if (notice == EN_CHANGE) {
    for (USHORT field : kMaskedFields)
      if (field == id) ReparseEntryField(dialog, id);
  }
}

// Fills a drop-down list with the strings from the first id upward until one is missing.
void FillChoices(HWND dialog, USHORT list, USHORT firstString) {
  for (USHORT id = firstString;; ++id) {
    char text[64] = {};
    // Items are appended in id order, so an item's position is its id minus firstString.
    // SelectedChoice returns that position and the record stores it, which means a gap in the
    // string ids would cut the list short.
    if (WinLoadString(Scheduler().hab, 0, id, sizeof text, text) == 0) break;
    WinSendDlgItemMsg(dialog, list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(text));
  }
}

// With nothing selected the list answers a negative position, and the caller's present value is
// kept.
std::uint8_t SelectedChoice(HWND dialog, USHORT list, std::uint8_t unchanged) {
  const SHORT selected = static_cast<SHORT>(SHORT1FROMMR(
      WinSendDlgItemMsg(dialog, list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), nullptr)));
  return selected < 0 ? unchanged : static_cast<std::uint8_t>(selected);
}

}  // namespace

TEntryDialogState& EntryDialog() {
  static TEntryDialogState state;
  return state;
}

USHORT RunEntryDialog(HWND owner, USHORT mode) {
  return WinDlgBox(HWND_DESKTOP, owner, ENTRYDLGPROC, 0, ID_ENTRY_DIALOG,
                   reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(mode)));
}

void ShowEntryTimes(HWND dialog) {
  const EventRecord& record = EntryDialog().record;
  const std::tm local = dos::LocalTime(record.nextActivation);
  char text[32];
  // Times of day and intervals are stored as minutes: 545 gives 545 / 60 = 9 and 545 % 60 = 5,
  // shown as "09:05".
  std::snprintf(text, sizeof text, "%02d:%02d", record.timeOfDay / 60, record.timeOfDay % 60);
  WinSetDlgItemText(dialog, ID_TIME_OF_DAY, text);
  std::snprintf(text, sizeof text, "%02d", record.dayOfMonth);
  WinSetDlgItemText(dialog, ID_DAY_OF_MONTH, text);
  // tm_year counts from 1900, so 2003 is 103 and shows as "03"; CollectEventRecord puts the
  // century back.
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mon + 1, local.tm_mday, local.tm_year % 100);
  WinSetDlgItemText(dialog, ID_NEXT_DATE, text);
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  WinSetDlgItemText(dialog, ID_NEXT_TIME, text);
  std::snprintf(text, sizeof text, "%02d:%02d", record.interval / 60, record.interval % 60);
  WinSetDlgItemText(dialog, ID_INTERVAL, text);
  std::snprintf(text, sizeof text, "%02d:%02d", record.retryLimit / 60, record.retryLimit % 60);
  WinSetDlgItemText(dialog, ID_RETRY_LIMIT, text);
}

void ShowEventTexts(HWND dialog, const EventRecord& record) {
  // The text is copied into a std::string because the window call needs a zero-terminated string.
  WinSetDlgItemText(dialog, ID_EVENT_NAME, std::string(codec::TextOf(record.name)).c_str());
  WinSetDlgItemText(dialog, ID_DESCRIPTION, std::string(codec::TextOf(record.description)).c_str());
  WinSetDlgItemText(dialog, ID_COMMAND, std::string(codec::TextOf(record.command)).c_str());
  WinSetDlgItemText(dialog, ID_PARAMETERS, std::string(codec::TextOf(record.parameters)).c_str());
}

void FillEntryDialog(HWND dialog) {
  const EventRecord& record = EntryDialog().record;
  for (const TTextLimit& field : kTextLimits)
    WinSendDlgItemMsg(dialog, field.id, EM_SETTEXTLIMIT, MPFROMSHORT(field.limit), nullptr);
  ShowEntryTimes(dialog);
  ShowEventTexts(dialog, record);
  // Every status from ACTIVE to EXECUTING shows as active; the dialog has just these two buttons
  // for the whole range.
  const bool active = record.status >= EVENT_STATUS_ACTIVE && record.status <= EVENT_STATUS_EXECUTING;
  SetCheck(dialog, ID_ACTIVE, active);
  SetCheck(dialog, ID_INACTIVE, !active);
  for (USHORT type = 0; type <= 4; ++type) SetCheck(dialog, static_cast<USHORT>(ID_TYPE_ONCE + type), type == record.type);
  // Bit 0 is Sunday, so a value of 0x22 has bits 1 and 5 set and checks Monday and Friday.
  for (USHORT day = 0; day < 7; ++day)
    SetCheck(dialog, static_cast<USHORT>(ID_SUNDAY + day), (record.weekdays & (1u << day)) != 0);
  EnableFieldsByType(dialog, record.type);
}

// Type 1 uses the interval, 2 to 4 a time of day, 3 also the weekdays and 4 also the day of the
// month. Type 0 needs none of them, only the next date and time.
void EnableFieldsByType(HWND dialog, USHORT type) {
  for (USHORT day = 0; day < 7; ++day) WinEnableControl(dialog, static_cast<USHORT>(ID_SUNDAY + day), type == 3);
  EnableGroup(dialog, {ID_INTERVAL, ID_INTERVAL_LABEL, SpinnerId(ID_SPIN_INTERVAL)}, type == 1);
  EnableGroup(dialog, {ID_TIME_OF_DAY, ID_TIME_OF_DAY_LABEL, SpinnerId(ID_SPIN_TIME_OF_DAY)}, type >= 2 && type <= 4);
  EnableGroup(dialog, {ID_DAY_OF_MONTH, ID_DAY_OF_MONTH_LABEL, SpinnerId(ID_SPIN_DAY_OF_MONTH)}, type == 4);
}

void SelectEventType(HWND dialog, USHORT type) {
  EventRecord& record = EntryDialog().record;
  // Clicking the type already chosen keeps the values entered. A change to types 2 to 4 proposes
  // them from the next activation: the 17th at 14:30 gives timeOfDay 870 and, for type 4,
  // dayOfMonth 17.
  if (type != record.type) {
    record.type = type;
    if (type >= 2 && type <= 4) {
      const std::tm local = dos::LocalTime(record.nextActivation);
      record.timeOfDay = static_cast<std::uint16_t>(local.tm_hour * 60 + local.tm_min);
      if (type == 4) record.dayOfMonth = static_cast<std::uint16_t>(local.tm_mday);
      ShowEntryTimes(dialog);
    }
  }
  EnableFieldsByType(dialog, type);
}

// Reads the fields into the working record and returns 1, or 0 after warning about an empty name
// or command. The record is changed even when 0 is returned, which does no harm to the schedule
// because callers then send nothing.
int CollectEventRecord(HWND dialog) {
  EventRecord& record = EntryDialog().record;
  std::tm local = dos::LocalTime(record.nextActivation);
  char date[16] = {}, time[16] = {};
  WinQueryDlgItemText(dialog, ID_NEXT_DATE, sizeof date, date);
  WinQueryDlgItemText(dialog, ID_NEXT_TIME, sizeof time, time);
  // Fixed positions 0, 3 and 6 of "mm/dd/yy"; tm_mon counts from 0.
  local.tm_mon = std::atoi(date) - 1;
  local.tm_mday = std::atoi(date + 3);
  local.tm_year = std::atoi(date + 6);
  // Two-digit years cover 1980 to 2079: "95" stays 95 for 1995, and "03" becomes 103 for 2003.
  if (local.tm_year < 80) local.tm_year += 100;
  local.tm_hour = std::atoi(time);
  local.tm_min = std::atoi(time + 3);
  local.tm_sec = 0;
  // A date that cannot be converted, or does not fit 32 unsigned bits, leaves the earlier next
  // activation in the record.
  if (std::int64_t seconds = 0; dos::SecondsFromLocalTime(local, seconds) && seconds >= 0 && seconds <= 0xFFFFFFFFLL)
    record.nextActivation = static_cast<std::uint32_t>(seconds);
  ReadText(dialog, ID_EVENT_NAME, record.name);
  ReadText(dialog, ID_DESCRIPTION, record.description);
  ReadText(dialog, ID_COMMAND, record.command);
  ReadText(dialog, ID_PARAMETERS, record.parameters);
  if (Missing(dialog, record.name, ID_EVENT_NAME, 9011)) return 0;
  if (Missing(dialog, record.command, ID_COMMAND, 9003)) return 0;
  if (IsChecked(dialog, ID_INACTIVE)) {
    // A completed event stays completed under the Inactive button. In the same way, Active changes
    // only inactive and completed events, so a status such as EXECUTING is not reset by an edit.
    if (record.status != EVENT_STATUS_COMPLETED) record.status = EVENT_STATUS_INACTIVE;
  } else if (IsChecked(dialog, ID_ACTIVE)) {
    if (record.status == EVENT_STATUS_INACTIVE || record.status == EVENT_STATUS_COMPLETED) record.status = EVENT_STATUS_ACTIVE;
  }
  for (USHORT type = 0; type <= 4; ++type)
    if (IsChecked(dialog, static_cast<USHORT>(ID_TYPE_ONCE + type))) record.type = type;
  // Clears the seven day bits and keeps the higher ones; with Sunday and Saturday checked, the
  // loop then sets 0x41.
  record.weekdays = static_cast<std::uint16_t>(record.weekdays & ~0x7Fu);
  for (USHORT day = 0; day < 7; ++day)
    if (IsChecked(dialog, static_cast<USHORT>(ID_SUNDAY + day))) record.weekdays = static_cast<std::uint16_t>(record.weekdays | (1u << day));
  record.interval = FieldMinutes(dialog, ID_INTERVAL);
  record.timeOfDay = FieldMinutes(dialog, ID_TIME_OF_DAY);
  record.retryLimit = FieldMinutes(dialog, ID_RETRY_LIMIT);
  char day[8] = {};
  WinQueryDlgItemText(dialog, ID_DAY_OF_MONTH, sizeof day, day);
  record.dayOfMonth = static_cast<std::uint16_t>(std::atoi(day));
  // The last activation is not carried over, so added, modified and test records all go out with
  // 0.
  record.lastActivation = 0;
  return 1;
}

int AddEventFromDialog(HWND dialog) {
  if (!CollectEventRecord(dialog)) return 0;
  const int result = EpAddEvent(EntryDialog().record);
  switch (result) {
    case -2:
      ShowMessageById(dialog, 9009, 0, 0, MB_OK | MB_ERROR);
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, ID_EVENT_NAME));
      break;
    case -1: ShowMessageById(dialog, 9010, 0, 0, MB_OK | MB_ERROR); break;
    case -3:
    case EP_TRANSACTION_FAILED: ShowMessageById(dialog, 9007, 0, 0, MB_OK | MB_ERROR); break;
    default: break;
  }
  // Success is the new event's index, and 0 is a valid one, hence the test for >= 0. EpModifyEvent
  // differs: there only 0 means success.
  return result >= 0 ? 1 : 0;
}

// Commands return here without reaching WinDefDlgProc, whose default for WM_COMMAND is to dismiss
// the dialog. That is what keeps it open after a test or a refused Add.
MRESULT EXPENTRY ENTRYDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      InitEntryDialog(dialog, static_cast<USHORT>(reinterpret_cast<std::uintptr_t>(mp2)));
      return nullptr;
    case WM_CONTROL: EntryControl(dialog, SHORT1FROMMP(mp1), SHORT2FROMMP(mp1)); return nullptr;
    case WM_VSCROLL:
      if (EntryDialog().mode != ENTRY_MODE_CLOSED)
        SpinEntryField(dialog, static_cast<SHORT>(SHORT1FROMMP(mp1)), SHORT2FROMMP(mp2));
      return nullptr;
    case WM_COMMAND: EntryCommand(dialog, SHORT1FROMMP(mp1)); return nullptr;
    case WM_CLOSE:
      // The close message does not pass through EndEntryDialog, so the gate is shut here before
      // the default handling runs.
      EntryDialog().mode = ENTRY_MODE_CLOSED;
      return WinDefDlgProc(dialog, msg, mp1, mp2);
    default: return WinDefDlgProc(dialog, msg, mp1, mp2);
  }
}

// Works on the entry dialog's record and writes to it only on OK; Cancel leaves it as it was.
MRESULT EXPENTRY OPTIONDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2) {
  EventRecord& record = EntryDialog().record;
  switch (msg) {
    case WM_INITDLG:
      CenterDialog(WinQueryWindow(dialog, QW_OWNER, FALSE), dialog);
      FillChoices(dialog, ID_APPLICATION_TYPE, 4050);
      FillChoices(dialog, ID_INITIAL_WINDOW, 4040);
      // The stored values serve directly as list positions, matching the order in which
      // FillChoices appended the strings.
      WinSendDlgItemMsg(dialog, ID_APPLICATION_TYPE, LM_SELECTITEM, MPFROMSHORT(record.appType), MPFROMSHORT(TRUE));
      WinSendDlgItemMsg(dialog, ID_INITIAL_WINDOW, LM_SELECTITEM, MPFROMSHORT(record.initialWindow), MPFROMSHORT(TRUE));
      SetCheck(dialog, ID_USE_COMMAND_PROCESSOR, (record.options & EVENT_OPT_USE_COMMAND_PROCESSOR) != 0);
      SetCheck(dialog, ID_REDIRECT_OUTPUT, (record.options & EVENT_OPT_REDIRECT) != 0);
      return nullptr;
    case WM_CONTROL:
      if ((SHORT1FROMMP(mp1) == ID_USE_COMMAND_PROCESSOR || SHORT1FROMMP(mp1) == ID_REDIRECT_OUTPUT) &&
          SHORT2FROMMP(mp1) == BN_CLICKED)
        Toggle(dialog, SHORT1FROMMP(mp1));
      return nullptr;
    case WM_COMMAND:
      if (SHORT1FROMMP(mp1) == DID_OK) {
        record.appType = SelectedChoice(dialog, ID_APPLICATION_TYPE, record.appType);
        record.initialWindow = SelectedChoice(dialog, ID_INITIAL_WINDOW, record.initialWindow);
        // Only the two bits shown as check boxes are cleared and set again; other option bits pass
        // through unchanged.
        std::uint8_t options = record.options & ~(EVENT_OPT_USE_COMMAND_PROCESSOR | EVENT_OPT_REDIRECT);
        if (IsChecked(dialog, ID_USE_COMMAND_PROCESSOR)) options |= EVENT_OPT_USE_COMMAND_PROCESSOR;
        if (IsChecked(dialog, ID_REDIRECT_OUTPUT)) options |= EVENT_OPT_REDIRECT;
        record.options = options;
        WinDismissDlg(dialog, DID_OK);
      } else if (SHORT1FROMMP(mp1) == DID_CANCEL) {
        WinDismissDlg(dialog, DID_CANCEL);
      }
      return nullptr;
    default: return WinDefDlgProc(dialog, msg, mp1, mp2);
  }
}

}  // namespace planr
