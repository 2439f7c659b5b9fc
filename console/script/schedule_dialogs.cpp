// The schedule command dialogs: see schedule_dialogs.h.
#include "console/script/schedule_dialogs.h"

#include <string>

namespace script {

using namespace dialog_parts;

namespace {

// Builds two dialog windows and moves what the user enters into a ScheduleCommandRecord that the
// caller owns. Each constructor first makes sure its template exists, then attaches edit objects
// to the template's control ids. The click handlers keep the enabled controls in step with the
// chosen action and frequency, and they use flags in the record as live state while the dialog is
// open. Ok checks the entries and closes the window only when they pass. Control ids come in
// consecutive runs whose offsets serve as array indexes, weekday numbers and bit positions, so the
// order of ids, labels and flag arrays must agree.
constexpr int TIME_PART_CHARS = 2;

// A time edit's text, "0"-padded on the left to two characters.
std::string TimePart(HWND dialog, int id) {
  // An empty edit becomes "00" and "7" becomes "07", so a stored time has the fixed width that
  // PutTime and the "00:00" comparisons count on.
  std::string part = ItemText(dialog, id, TIME_PART_CHARS);
  while (part.size() < 2) part.insert(part.begin(), '0');
  return part;
}

std::string TimeOf(HWND dialog, int hours, int minutes) {
  return TimePart(dialog, hours) + ":" + TimePart(dialog, minutes);
}

// Stops at the first edit that fails, and looks at characters only, not at the range of the
// number.
bool DigitsIn(HWND dialog, std::initializer_list<int> ids) {
  for (int id : ids)
    if (!IsDigits(ItemText(dialog, id, TIME_PART_CHARS))) return false;
  return true;
}

// A stored "HH:MM" back into its two edits.
void PutTime(HWND dialog, const std::string& time, int hours, int minutes) {
  // Text of another length, such as a time that was never stored, leaves both edits as they are.
  // "14:30" puts "14" in the hours and, skipping the colon at index 2, "30" in the minutes.
  if (time.size() != 5) return;
  SetItemText(dialog, hours, time.substr(0, 2));
  SetItemText(dialog, minutes, time.substr(3, 2));
}

// ---- DLG_SCHEDWIN and DLG_SCHEDULE
constexpr int EV_NAME = 101, EV_ADD = 102, EV_MODIFY = 103, EV_REMOVE = 104, EV_DESCRIPTION = 105,
              EV_COMMAND = 106, EV_PARAMETERS = 107, EV_ONCE = 108, EV_TIMED = 109, EV_DAILY = 110,
              EV_WEEKLY = 111, EV_MONTHLY = 112, EV_SUNDAY = 113, EV_SATURDAY = 119, EV_TIME_HOURS = 120,
              EV_TIME_MINUTES = 121, EV_INTERVAL_HOURS = 122, EV_INTERVAL_MINUTES = 123, EV_RETRY_HOURS = 124,
              EV_RETRY_MINUTES = 125, EV_APPLICATION = 126, EV_APPLICATION_LAST = 129, EV_WINDOW = 130,
              EV_MAXIMIZED = 133, EV_ACTIVE = 134, EV_INACTIVE = 135, EV_DATE = 136, EV_PROCESSOR = 137,
              EV_REDIRECT = 138;
// These limits count characters without the terminating null; the edit objects are created with
// one more to hold it.
constexpr int EVENT_NAME_CHARS = 10;
constexpr int EVENT_TEXT_CHARS = 64;
constexpr int EVENT_DATE_CHARS = 8;
// Sunday comes first because the index is also the offset from the Sunday check box id and the
// index into the record's weekdays array.
constexpr const char* DAY_NAMES[WEEKDAYS] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                             "Thursday", "Friday", "Saturday"};

// The minutes edit gets the id after the hours edit, so each pair of time ids must stay
// consecutive. The extra style goes to both edits, which lets a pair start disabled.
TTemplate& TimeEdits(TTemplate& t, const char* label, int hours, int x, int y, DWORD extra = 0) {
  return t.Label(label, x, y, 90).Edit(hours, x, y + 10, 16, extra).Label(":", x + 18, y + 12, 4).Edit(
      hours + 1, x + 24, y + 10, 16, extra);
}

// Gives the name of a template that matches the target. The pointer returned is the constant
// resource name, not something owned by the local TTemplate, so it stays valid after the builder
// is gone.
const char* EventTemplate(ScriptTarget target) {
  const bool os2 = target == SCRIPT_TARGET_OS2;
  const char* resource = os2 ? OS2_SCHEDULE_DIALOG : WIN_SCHEDULE_DIALOG;
  // A template that can already be found is used as it is; the layout below is built only when
  // there is none.
  if (win::FindDialogTemplate(resource) != nullptr) return resource;
  const char* const applications[4] = {
      os2 ? "Default" : "Windows application", os2 ? "OS/2 Full screen" : "PIF",
      os2 ? "OS/2 Window" : ".EXE/.COM/batch file", os2 ? "Presentation Manager" : "DOS Command"};
  const char* const windows[4] = {"Invisible", "Normal", "Minimized", "Maximized"};
  TTemplate t(resource, "Schedule an event", 360, 300);
  t.Label("Name", 8, 6, 60)
      .Edit(EV_NAME, 8, 16, 70, ES_UPPERCASE)
      .Radio(EV_ADD, "Add", 100, 16, 50, true)
      .Radio(EV_MODIFY, "Modify", 150, 16, 50)
      .Radio(EV_REMOVE, "Remove", 200, 16, 50)
      .Label("Description", 8, 34, 100)
      .Edit(EV_DESCRIPTION, 8, 44, 344)
      .Label("Command", 8, 60, 100)
      .Edit(EV_COMMAND, 8, 70, 344)
      .Label("Parameters", 8, 86, 100)
      .Edit(EV_PARAMETERS, 8, 96, 344)
      .Frame("Frequency", 4, 112, 80, 76);
  const char* const frequencies[5] = {"Once", "Timed", "Daily", "Weekly", "Monthly"};
  // The order of these labels must match the arrays of frequency flags in SaveFields,
  // BringBackFields and FrequencyClicked, which all use the offset from EV_ONCE.
  for (int i = 0; i < 5; ++i) t.Radio(EV_ONCE + i, frequencies[i], 10, 122 + 12 * i, 70, i == 0);
  t.Frame("Day(s) of the week", 88, 112, 84, 100);
  // The days start disabled because the dialog opens on Once; FrequencyClicked enables them for
  // Weekly. The interval edits below start disabled for the same reason and wait for Timed.
  for (int i = 0; i < WEEKDAYS; ++i) t.Check(EV_SUNDAY + i, DAY_NAMES[i], 94, 122 + 12 * i, 74, WS_DISABLED);
  TimeEdits(t, "Time (24 hr.)", EV_TIME_HOURS, 180, 114);
  TimeEdits(t, "Time interval", EV_INTERVAL_HOURS, 180, 140, WS_DISABLED);
  TimeEdits(t, "Retry time limit", EV_RETRY_HOURS, 180, 166);
  t.Label("Date  (mm/dd/yy)", 270, 114, 86).Edit(EV_DATE, 270, 124, 60);
  t.Frame("Application type", 4, 212, 120, 56);
  // The position of a button decides the bit that SaveFields stores: the first gives 1, the second
  // 2, the third 4 and the fourth 8. Reordering the labels would change the meaning of stored
  // records. The window types below follow the same rule.
  for (int i = 0; i < 4; ++i) t.Radio(EV_APPLICATION + i, applications[i], 10, 222 + 11 * i, 110, i == 0);
  t.Frame("Window type", 128, 212, 80, 56);
  for (int i = 0; i < 4; ++i) t.Radio(EV_WINDOW + i, windows[i], 134, 222 + 11 * i, 70, i == 0);
  t.Frame("State", 212, 212, 60, 34);
  t.Radio(EV_ACTIVE, "Active", 218, 222, 50, true).Radio(EV_INACTIVE, "Inactive", 218, 233, 50);
  // The DOS form has no such control, so the code that saves and restores this field tests the
  // target too.
  if (os2) t.Check(EV_PROCESSOR, "Use command processor", 262, 150, 96);
  t.Check(EV_REDIRECT, "Redirect output to log", 262, 166, 96);
  t.Register();
  return resource;
}

// ---- DLG_SCHEDSET
constexpr int KS_ADD = 101, KS_DELETE = 102, KS_FILE = 103, KS_DATE = 104, KS_HOURS = 105, KS_MINUTES = 106,
              KS_INTERVAL = 107, KS_ONCE = 108, KS_DAILY = 109, KS_WEEKLY = 110, KS_MONTHLY = 111, KS_SUNDAY = 112,
              KS_SATURDAY = 118, KS_EVENT_FIRST = 121, KS_EVENT_LAST = 128;
constexpr int KEYSTROKE_FILE_CHARS = 8;
constexpr int KEYSTROKE_DATE_CHARS = 10;
// Both limits are inclusive: an hour may be 0 to 23 and a minute 0 to 59.
constexpr long LAST_HOUR = 23;
constexpr long LAST_MINUTE = 59;

// Works like EventTemplate, with one fixed resource name for its single target.
const char* KeystrokeTemplate() {
  if (win::FindDialogTemplate(KEYSTROKE_SCHEDULE_DIALOG) != nullptr) return KEYSTROKE_SCHEDULE_DIALOG;
  TTemplate t(KEYSTROKE_SCHEDULE_DIALOG, "Schedule an event", 300, 200);
  t.Radio(KS_ADD, "Add/modify event", 8, 6, 90, true)
      .Radio(KS_DELETE, "Delete event", 8, 18, 90)
      .Label("Keystroke file", 110, 6, 80)
      .Edit(KS_FILE, 110, 16, 60, ES_UPPERCASE)
      .Label("Date  (mm/dd/yy)", 8, 36, 90)
      .Edit(KS_DATE, 8, 46, 60);
  TimeEdits(t, "Time  (24 hr.)", KS_HOURS, 110, 36);
  t.Check(KS_INTERVAL, "Time interval", 180, 46, 80).Frame("Frequency", 4, 66, 80, 60);
  const char* const frequencies[4] = {"Once", "Daily", "Weekly", "Monthly"};
  for (int i = 0; i < 4; ++i) t.Radio(KS_ONCE + i, frequencies[i], 10, 76 + 12 * i, 70, i == 0);
  t.Frame("Day(s) of the week", 88, 66, 84, 96);
  for (int i = 0; i < WEEKDAYS; ++i) t.Check(KS_SUNDAY + i, DAY_NAMES[i], 94, 76 + 12 * i, 74);
  t.Frame("Event number", 176, 66, 120, 40);
  static const char* const numbers[8] = {"1", "2", "3", "4", "5", "6", "7", "8"};
  // Lays the eight buttons out in two rows of four: i = 5 lands in column 1 of row 1, at x = 182 +
  // 28 = 210 and y = 76 + 14 = 90.
  for (int i = 0; i < 8; ++i) t.Radio(KS_EVENT_FIRST + i, numbers[i], 182 + 28 * (i % 4), 76 + 14 * (i / 4), 24, i == 0);
  t.Register();
  return KEYSTROKE_SCHEDULE_DIALOG;
}

// The decimal number at the start of a text; 0 without a leading digit.
long LeadingNumber(const std::string& text) {
  // The callers pass time edit text requested with a limit of two characters, so the sum stays far
  // from overflowing. "07" gives 7 and "4x" gives 4.
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// ---- the named event

DEFINE_RESPONSE_TABLE(TEventScheduleDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitEventScheduleDialog),
  EV_CHILD(EV_ADD, AddClicked),
  EV_CHILD(EV_MODIFY, ModifyClicked),
  EV_CHILD(EV_REMOVE, RemoveClicked),
  EV_CHILD(EV_ONCE, FrequencyClicked),
  EV_CHILD(EV_TIMED, FrequencyClicked),
  EV_CHILD(EV_DAILY, FrequencyClicked),
  EV_CHILD(EV_WEEKLY, FrequencyClicked),
  EV_CHILD(EV_MONTHLY, FrequencyClicked),
  EV_CHILD(EV_APPLICATION, ApplicationTypeClicked),
  EV_CHILD(EV_APPLICATION + 1, ApplicationTypeClicked),
  EV_CHILD(EV_APPLICATION + 2, ApplicationTypeClicked),
  EV_CHILD(EV_APPLICATION_LAST, ApplicationTypeClicked),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

// Keeps the record pointer without copying the record, and the handlers write through it while the
// dialog is open, so the record must outlive the dialog. The edit objects are created with new and
// not stored here, because an OWL parent window owns its children and deletes them.
TEventScheduleDialog::TEventScheduleDialog(owl::TWindowsObject* parent, ScheduleCommandRecord* record,
                                           ScriptTarget target)
    : owl::TDialog(parent, EventTemplate(target)), record_(record), target_(target) {
  new owl::TEdit(this, EV_NAME, EVENT_NAME_CHARS + 1);
  // The loops depend on consecutive ids: 105 to 107 are the three text edits and 120 to 125 the
  // three hour and minute pairs.
  for (int id = EV_DESCRIPTION; id <= EV_PARAMETERS; ++id) new owl::TEdit(this, id, EVENT_TEXT_CHARS + 1);
  for (int id = EV_TIME_HOURS; id <= EV_RETRY_MINUTES; ++id) new owl::TEdit(this, id, TIME_PART_CHARS + 1);
  new owl::TEdit(this, EV_DATE, EVENT_DATE_CHARS + 1);
  // The handlers use record_ without testing it, so a null record has to be reported here, through
  // Status, before any of them can run.
  if (record == nullptr) Status = owl::EXEC_FAILED;
}

// Starts from fixed defaults instead of showing what the record holds. The add and once flags are
// set along with their buttons because the click handlers consult the flags, not the buttons, to
// learn the current state.
void TEventScheduleDialog::InitEventScheduleDialog(owl::TMessage& msg) {
  WMInitDialog(msg);
  SetChecked(HWindow, EV_ADD, true);
  record_->addEvent = 1;
  SetChecked(HWindow, EV_ONCE, true);
  record_->once = 1;
  for (int id = EV_INTERVAL_HOURS; id <= EV_RETRY_MINUTES; ++id) SetItemText(HWindow, id, "");
  SetChecked(HWindow, EV_APPLICATION, true);
  SetChecked(HWindow, EV_ACTIVE, true);
  // The two targets start on different window types: the first button for OS/2 (bit value 1) and
  // Maximized for DOS (1 << 3 = 8). These are the values for which BuildSchedulePieces writes no
  // window type.
  SetChecked(HWindow, target_ == SCRIPT_TARGET_OS2 ? EV_WINDOW : EV_MAXIMIZED, true);
  if (target_ == SCRIPT_TARGET_OS2) SetChecked(HWindow, EV_PROCESSOR, true);
}

// Also does the first half of a click on Modify, which calls it to leave the Remove state.
void TEventScheduleDialog::AddClicked(owl::TMessage& msg) {
  if (msg.NotifyCode() != BN_CLICKED) return;
  record_->addEvent = 1;
  record_->modifyEvent = 0;
  // Fields are restored only when coming from Remove. Between Add and Modify the controls hold the
  // user's current text, and restoring would overwrite it with older values from the record.
  if (record_->removeEvent != 0) {
    record_->removeEvent = 0;
    BringBackFields();
  }
}

void TEventScheduleDialog::ModifyClicked(owl::TMessage& msg) {
  // Must run before the flags are set below, since it turns addEvent on and modifyEvent off. It
  // tests the notification code itself, so other notifications change nothing.
  AddClicked(msg);
  if (msg.NotifyCode() != BN_CLICKED) return;
  record_->addEvent = 0;
  record_->modifyEvent = 1;
}

void TEventScheduleDialog::RemoveClicked(owl::TMessage& msg) {
  // A second click while Remove is already active is ignored; otherwise the disabled controls
  // would be saved over the values kept for a return to Add or Modify.
  if (msg.NotifyCode() != BN_CLICKED || record_->removeEvent != 0) return;
  record_->removeEvent = 1;
  record_->addEvent = 0;
  record_->modifyEvent = 0;
  // Saving has to come before the controls are disabled, as BringBackFields later refills them
  // from the record.
  SaveFields();
  // The range 105 to 138 takes in every field except the name and the three action buttons, so the
  // event to remove can still be named.
  EnableItems(HWindow, EV_DESCRIPTION, EV_REDIRECT, false);
}

// Reverses RemoveClicked by enabling the controls and filling them from what SaveFields stored.
// Controls that depend on a choice, such as the weekdays, come back enabled only if the stored
// choice calls for them.
void TEventScheduleDialog::BringBackFields() {
  const ScheduleCommandRecord& r = *record_;
  const std::pair<int, const char*> texts[] = {
      {EV_DESCRIPTION, r.description}, {EV_COMMAND, r.command}, {EV_PARAMETERS, r.parameters}};
  for (const auto& [id, text] : texts) {
    EnableItem(HWindow, id, true);
    SetDlgItemText(HWindow, id, text);
  }
  const std::uint16_t frequencies[5] = {r.once, r.timed, r.daily, r.weekly, r.monthly};
  for (int i = 0; i < 5; ++i) {
    EnableItem(HWindow, EV_ONCE + i, true);
    SetChecked(HWindow, EV_ONCE + i, frequencies[i] != 0);
  }
  // For other frequencies the weekday boxes stay disabled, as FrequencyClicked would have left
  // them.
  if (r.weekly != 0) {
    for (int day = 0; day < WEEKDAYS; ++day) {
      EnableItem(HWindow, EV_SUNDAY + day, true);
      SetChecked(HWindow, EV_SUNDAY + day, r.weekdays[day] != 0);
    }
  }
  for (int id : {EV_TIME_HOURS, EV_TIME_MINUTES, EV_RETRY_HOURS, EV_RETRY_MINUTES}) EnableItem(HWindow, id, true);
  // SaveFields pads its times, so edits that were blank when Remove was clicked come back as "00"
  // and "00".
  PutTime(HWindow, Stored(r.time), EV_TIME_HOURS, EV_TIME_MINUTES);
  PutTime(HWindow, Stored(r.retryLimit), EV_RETRY_HOURS, EV_RETRY_MINUTES);
  if (r.intervalSet == 1) {
    EnableItems(HWindow, EV_INTERVAL_HOURS, EV_INTERVAL_MINUTES, true);
    PutTime(HWindow, Stored(r.interval), EV_INTERVAL_HOURS, EV_INTERVAL_MINUTES);
  }
  for (int i = 0; i < 4; ++i) {
    EnableItem(HWindow, EV_APPLICATION + i, true);
    // Compares with a single bit, so at most one button is checked: a stored 4 checks only i = 2,
    // and 0 checks none.
    SetChecked(HWindow, EV_APPLICATION + i, r.applicationType == (1u << i));
    EnableItem(HWindow, EV_WINDOW + i, true);
    SetChecked(HWindow, EV_WINDOW + i, r.windowType == (1u << i));
  }
  // Has to follow the loop above, which enables all four window buttons and restores the
  // application type that this call reads.
  if (target_ == SCRIPT_TARGET_DOS) EnableWindowTypes();
  EnableItems(HWindow, EV_ACTIVE, EV_INACTIVE, true);
  EnableItem(HWindow, EV_DATE, true);
  SetDlgItemText(HWindow, EV_DATE, r.date);
  if (target_ == SCRIPT_TARGET_OS2) {
    EnableItem(HWindow, EV_PROCESSOR, true);
    SetChecked(HWindow, EV_PROCESSOR, r.useCommandProcessor != 0);
  }
  EnableItem(HWindow, EV_REDIRECT, true);
  SetChecked(HWindow, EV_REDIRECT, r.redirectOutput != 0);
}

// The dialog's fields into the record; the action flags are the caller's.
void TEventScheduleDialog::SaveFields() {
  ScheduleCommandRecord& r = *record_;
  Store(r.eventName, ItemText(HWindow, EV_NAME, EVENT_NAME_CHARS));
  Store(r.description, ItemText(HWindow, EV_DESCRIPTION, EVENT_TEXT_CHARS));
  Store(r.command, ItemText(HWindow, EV_COMMAND, EVENT_TEXT_CHARS));
  Store(r.parameters, ItemText(HWindow, EV_PARAMETERS, EVENT_TEXT_CHARS));
  std::uint16_t* const frequencies[5] = {&r.once, &r.timed, &r.daily, &r.weekly, &r.monthly};
  // Flags are rewritten from the buttons, both set and cleared, so the record ends with the state
  // the dialog shows.
  for (int i = 0; i < 5; ++i) *frequencies[i] = IsChecked(HWindow, EV_ONCE + i) ? 1 : 0;
  for (int day = 0; day < WEEKDAYS; ++day) r.weekdays[day] = IsChecked(HWindow, EV_SUNDAY + day) ? 1 : 0;
  Store(r.time, TimeOf(HWindow, EV_TIME_HOURS, EV_TIME_MINUTES));
  Store(r.retryLimit, TimeOf(HWindow, EV_RETRY_HOURS, EV_RETRY_MINUTES));
  // The interval edits belong to Timed alone; for other frequencies the record's interval text is
  // not touched.
  if (r.timed != 0) {
    r.intervalSet = 1;
    Store(r.interval, TimeOf(HWindow, EV_INTERVAL_HOURS, EV_INTERVAL_MINUTES));
  }
  Store(r.date, ItemText(HWindow, EV_DATE, EVENT_DATE_CHARS));
  const int application = CheckedOf(HWindow, EV_APPLICATION, EV_APPLICATION_LAST);
  // Turns the checked button into one bit: id 128 is offset 2 and gives 4. CheckedOf yields 0 when
  // no button is checked, and that case is split off because the subtraction would give a negative
  // shift count.
  r.applicationType = static_cast<std::uint16_t>(application == 0 ? 0 : 1u << (application - EV_APPLICATION));
  const int window = CheckedOf(HWindow, EV_WINDOW, EV_MAXIMIZED);
  r.windowType = static_cast<std::uint16_t>(window == 0 ? 0 : 1u << (window - EV_WINDOW));
  // Without this control on the DOS form, the record's value is left as it was.
  if (target_ == SCRIPT_TARGET_OS2) r.useCommandProcessor = IsChecked(HWindow, EV_PROCESSOR) ? 1 : 0;
  r.redirectOutput = IsChecked(HWindow, EV_REDIRECT) ? 1 : 0;
}

// Keeps exactly one of the five flags set and enables the controls that go with it: weekdays for
// Weekly, interval edits for Timed.
void TEventScheduleDialog::FrequencyClicked(owl::TMessage& msg) {
  if (msg.NotifyCode() != BN_CLICKED) return;
  std::uint16_t* const flags[5] = {&record_->once, &record_->timed, &record_->daily, &record_->weekly,
                                   &record_->monthly};
  const int chosen = msg.ControlId() - EV_ONCE;
  // Clicking the frequency already in force changes nothing, so its days or interval are not
  // disturbed.
  if (*flags[chosen] != 0) return;
  for (int i = 0; i < 5; ++i) *flags[i] = i == chosen ? 1 : 0;
  EnableItems(HWindow, EV_SUNDAY, EV_SATURDAY, msg.ControlId() == EV_WEEKLY);
  EnableItems(HWindow, EV_INTERVAL_HOURS, EV_INTERVAL_MINUTES, msg.ControlId() == EV_TIMED);
}

// Only Windows applications and PIFs choose their window; other DOS programs run maximized.
void TEventScheduleDialog::EnableWindowTypes() {
  // Reads the buttons instead of a message, so it serves both a click and BringBackFields.
  const int application = CheckedOf(HWindow, EV_APPLICATION, EV_APPLICATION_LAST);
  const bool choosable = application == EV_APPLICATION || application == EV_APPLICATION + 1;
  // When the choice is taken away, the first three window types are cleared one by one and
  // Maximized is checked, so SaveFields then stores 8 for the window type.
  if (!choosable) {
    for (int id = EV_WINDOW; id < EV_MAXIMIZED; ++id) SetChecked(HWindow, id, false);
    SetChecked(HWindow, EV_MAXIMIZED, true);
  }
  EnableItems(HWindow, EV_WINDOW, EV_MAXIMIZED - 1, choosable);
  EnableItem(HWindow, EV_MAXIMIZED, true);
}

void TEventScheduleDialog::ApplicationTypeClicked(owl::TMessage& msg) {
  // For OS/2 the application type places no limit on the window type.
  if (msg.NotifyCode() == BN_CLICKED && target_ == SCRIPT_TARGET_DOS) EnableWindowTypes();
}

// Each failed check returns with the window still open and, since all checks come before
// SaveFields, with the record's fields not yet overwritten.
void TEventScheduleDialog::Ok(owl::TMessage&) {
  if (ItemText(HWindow, EV_NAME, EVENT_NAME_CHARS).empty()) return;
  const bool add = record_->addEvent == 1;
  const std::string command = ItemText(HWindow, EV_COMMAND, EVENT_TEXT_CHARS);
  // Only Add needs a command; Modify and Remove may leave it blank.
  if (add && command.empty()) return;
  // Remove skips the time checks because its time fields are disabled.
  if (record_->removeEvent == 0) {
    if (!DigitsIn(HWindow, {EV_TIME_HOURS, EV_TIME_MINUTES, EV_RETRY_HOURS, EV_RETRY_MINUTES})) return;
    // The comparison uses padded text, so a blank interval and one of "0" and "0" are both turned
    // down as "00:00".
    if (IsChecked(HWindow, EV_TIMED) &&
        (!DigitsIn(HWindow, {EV_INTERVAL_HOURS, EV_INTERVAL_MINUTES}) ||
         TimeOf(HWindow, EV_INTERVAL_HOURS, EV_INTERVAL_MINUTES) == "00:00"))
      return;
  }
  // Modify and Remove leave the command as the record has it.
  const std::string kept = Stored(record_->command);
  // The command is copied before this call, which writes the edit's text over it; the next line
  // then puts back the right one for the action.
  SaveFields();
  Store(record_->command, add ? command : kept);
  // Stored here and not in SaveFields: 2 for inactive, otherwise 1, the value for which
  // BuildSchedulePieces writes no state.
  record_->eventState = IsChecked(HWindow, EV_INACTIVE) ? 2 : 1;
  CloseWindow(IDOK);
}

void TEventScheduleDialog::Help(owl::TMessage&) { ShowHelp(HWindow, target_ == SCRIPT_TARGET_OS2 ? 118 : 82); }

// ---- the keystroke-file schedule

DEFINE_RESPONSE_TABLE(TScheduleEventDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitScheduleEventDialog),
  EV_CHILD(KS_ADD, ModeClicked),
  EV_CHILD(KS_DELETE, ModeClicked),
  EV_CHILD(KS_INTERVAL, IntervalClicked),
  EV_CHILD(KS_ONCE, FrequencyClicked),
  EV_CHILD(KS_DAILY, FrequencyClicked),
  EV_CHILD(KS_WEEKLY, FrequencyClicked),
  EV_CHILD(KS_MONTHLY, FrequencyClicked),
  EV_CHILD(KS_SUNDAY, DayClicked),
  EV_CHILD(KS_SUNDAY + 1, DayClicked),
  EV_CHILD(KS_SUNDAY + 2, DayClicked),
  EV_CHILD(KS_SUNDAY + 3, DayClicked),
  EV_CHILD(KS_SUNDAY + 4, DayClicked),
  EV_CHILD(KS_SUNDAY + 5, DayClicked),
  EV_CHILD(KS_SATURDAY, DayClicked),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

// Follows the same ownership rules as the event dialog: the record is borrowed, the edits belong
// to the OWL parent, and a null record is reported through Status.
TScheduleEventDialog::TScheduleEventDialog(owl::TWindowsObject* parent, ScheduleCommandRecord* record)
    : owl::TDialog(parent, KeystrokeTemplate()), record_(record) {
  new owl::TEdit(this, KS_FILE, KEYSTROKE_FILE_CHARS + 1);
  new owl::TEdit(this, KS_DATE, KEYSTROKE_DATE_CHARS + 1);
  new owl::TEdit(this, KS_HOURS, TIME_PART_CHARS + 1);
  new owl::TEdit(this, KS_MINUTES, TIME_PART_CHARS + 1);
  if (record == nullptr) Status = owl::EXEC_FAILED;
}

// Sets only the starting buttons and writes nothing to the record, since Ok reads the action and
// event number from the buttons.
void TScheduleEventDialog::InitScheduleEventDialog(owl::TMessage& msg) {
  WMInitDialog(msg);
  SetChecked(HWindow, KS_ADD, true);
  SetChecked(HWindow, KS_EVENT_FIRST, true);
}

// Serves both action buttons and tells them apart by control id. Deleting needs only the file and
// event number, so the date, time, interval, frequency and day controls are disabled.
void TScheduleEventDialog::ModeClicked(owl::TMessage& msg) {
  if (msg.NotifyCode() != BN_CLICKED) return;
  const bool add = msg.ControlId() == KS_ADD;
  if (!add) {
    for (int id : {KS_DATE, KS_HOURS, KS_MINUTES}) SetItemText(HWindow, id, "");
    SetChecked(HWindow, KS_INTERVAL, true);
    // DayClicked reads this flag to decide whether days exclude one another, so it must not stay
    // set once the frequencies are out of use.
    record_->weekly = 0;
  }
  EnableItems(HWindow, KS_DATE, KS_MINUTES, add);
  EnableItem(HWindow, KS_INTERVAL, add);
  EnableItems(HWindow, KS_ONCE, KS_SATURDAY, add, !add);
}

// An interval and a calendar frequency exclude each other: ticking the box disables the
// frequencies and days, and clearing it enables them again.
void TScheduleEventDialog::IntervalClicked(owl::TMessage& msg) {
  if (msg.NotifyCode() != BN_CLICKED) return;
  const bool interval = IsChecked(HWindow, KS_INTERVAL);
  if (interval) record_->weekly = 0;
  EnableItems(HWindow, KS_ONCE, KS_SATURDAY, !interval, interval);
}

// Keeps record_->weekly current for DayClicked. Once and Monthly take no weekdays, Daily allows
// several and Weekly exactly one at most.
void TScheduleEventDialog::FrequencyClicked(owl::TMessage& msg) {
  if (msg.NotifyCode() != BN_CLICKED) return;
  const int chosen = msg.ControlId();
  record_->weekly = chosen == KS_WEEKLY ? 1 : 0;
  if (chosen == KS_ONCE || chosen == KS_MONTHLY) {
    EnableItems(HWindow, KS_SUNDAY, KS_SATURDAY, false, true);
    return;
  }
  EnableItems(HWindow, KS_SUNDAY, KS_SATURDAY, true);
  if (chosen == KS_WEEKLY) {
    // Days ticked under Daily may be too many for Weekly, so only the one CheckedOf returns is
    // kept. With none ticked it returns 0, which matches no id, and all boxes stay clear.
    const int first = CheckedOf(HWindow, KS_SUNDAY, KS_SATURDAY);
    for (int id = KS_SUNDAY; id <= KS_SATURDAY; ++id)
      if (id != first) SetChecked(HWindow, id, false);
  }
}

// A weekly event has one day.
void TScheduleEventDialog::DayClicked(owl::TMessage& msg) {
  // Outside Weekly, days may be combined freely and the click needs no further work.
  if (msg.NotifyCode() != BN_CLICKED || record_->weekly == 0) return;
  for (int id = KS_SUNDAY; id <= KS_SATURDAY; ++id)
    if (id != msg.ControlId()) SetChecked(HWindow, id, false);
}

void TScheduleEventDialog::Ok(owl::TMessage&) {
  // Works on a copy, so a failed check below returns with none of these changes in the caller's
  // record.
  ScheduleCommandRecord r = *record_;
  r.addEvent = IsChecked(HWindow, KS_ADD) ? 1 : 0;
  r.removeEvent = IsChecked(HWindow, KS_DELETE) ? 1 : 0;
  // For a deletion the schedule fields are neither read nor checked, and the copy keeps what the
  // record held.
  if (r.addEvent == 1) {
    std::uint16_t* const frequencies[4] = {&r.once, &r.daily, &r.weekly, &r.monthly};
    for (int i = 0; i < 4; ++i) *frequencies[i] = IsChecked(HWindow, KS_ONCE + i) ? 1 : 0;
    for (int day = 0; day < WEEKDAYS; ++day) r.weekdays[day] = IsChecked(HWindow, KS_SUNDAY + day) ? 1 : 0;
    Store(r.date, ItemText(HWindow, KS_DATE, KEYSTROKE_DATE_CHARS));
    r.intervalSet = IsChecked(HWindow, KS_INTERVAL) ? 1 : 0;
    // The minutes edit has two uses: the length of an interval, or the minute of a clock time. The
    // hours edit is read only for a clock time.
    const std::string minutes = ItemText(HWindow, KS_MINUTES, TIME_PART_CHARS);
    if (!IsDigits(minutes)) return;
    if (r.intervalSet == 1) {
      // An interval of no minutes would never end.
      const long value = LeadingNumber(minutes);
      if (minutes.empty() || value == 0 || value > LAST_MINUTE) return;
      // An interval shares the time field with clock times and is marked by its trailing colon: 15
      // minutes is stored as "15:", without padding.
      Store(r.time, minutes + ":");
    } else {
      const std::string hours = ItemText(HWindow, KS_HOURS, TIME_PART_CHARS);
      // The range is tested on the numbers before padding; "9" and "5" pass and are stored as
      // "09:05".
      if (!IsDigits(hours) || LeadingNumber(hours) > LAST_HOUR || LeadingNumber(minutes) > LAST_MINUTE) return;
      Store(r.time, TimeOf(HWindow, KS_HOURS, KS_MINUTES));
    }
  }
  Store(r.keystrokeFile, ItemText(HWindow, KS_FILE, KEYSTROKE_FILE_CHARS));
  const int event = CheckedOf(HWindow, KS_EVENT_FIRST, KS_EVENT_LAST);
  // Event numbers start at 1: the fourth button, id 124, gives 124 - 121 + 1 = 4. With no button
  // checked, event 1 is used.
  r.eventNumber = static_cast<std::uint16_t>(event == 0 ? 1 : event - KS_EVENT_FIRST + 1);
  *record_ = r;
  CloseWindow(IDOK);
}

void TScheduleEventDialog::Help(owl::TMessage&) { ShowHelp(HWindow, 80); }

}  // namespace script
