// The event dialog (103): adds an event, edits the selected one or adds a copy of it, and sends
// the entered event as a test run; its options dialog (107) sets how the command is started.
//
// The dialog works on one working record, filled from the selected event or with defaults,
// changed as the fields change and sent only by Add, Modify or Test. Field changes are processed
// only once the dialog has stored its mode (0 while it starts and while it closes).
#pragma once

#include "platform/os2/pm/os2pm.h"
#include "scheduler/event_records.h"

namespace planr {

inline constexpr USHORT ID_ENTRY_DIALOG = 103;
inline constexpr USHORT ID_OPTION_DIALOG = 107;

enum : USHORT {
  ENTRY_MODE_CLOSED = 0,
  ENTRY_MODE_ADD = 1,
  ENTRY_MODE_EDIT = 2,
  ENTRY_MODE_COPY = 3,
};

// Controls of dialog 103.
enum : USHORT {
  ID_EVENT_NAME = 1003,
  ID_DESCRIPTION = 1001,
  ID_COMMAND = 1033,
  ID_OPTIONS = 1015,
  ID_PARAMETERS = 1054,
  ID_NEXT_DATE = 1009,
  ID_NEXT_TIME = 1010,
  ID_RETRY_LIMIT = 1059,
  ID_ACTIVE = 1004,
  ID_INACTIVE = 1005,
  ID_TYPE_ONCE = 1040,  // to 1044 "Monthly": the type is the offset
  ID_SUNDAY = 1045,     // to 1051 "Sat": weekday bits 0 to 6
  ID_INTERVAL = 1035,
  ID_INTERVAL_LABEL = 1036,
  ID_TIME_OF_DAY = 1062,
  ID_TIME_OF_DAY_LABEL = 1063,
  ID_DAY_OF_MONTH = 1052,
  ID_DAY_OF_MONTH_LABEL = 1053,
  ID_ENTRY_ADD = 1034,
  ID_ENTRY_MODIFY = 1061,
  ID_ENTRY_TEST = 1012,
};

// Spinners: small vertical scroll bars beside the masked fields.
enum : SHORT {
  ID_SPIN_DATE = -2,
  ID_SPIN_TIME = -3,
  ID_SPIN_RETRY = -4,
  ID_SPIN_INTERVAL = -5,
  ID_SPIN_TIME_OF_DAY = -6,
  ID_SPIN_DAY_OF_MONTH = -7,
};

// Controls of dialog 107.
enum : USHORT {
  ID_USE_COMMAND_PROCESSOR = 1033,
  ID_REDIRECT_OUTPUT = 1016,
  ID_APPLICATION_TYPE = 1014,
  ID_INITIAL_WINDOW = 1013,
};

struct TEntryDialogState {
  USHORT mode = ENTRY_MODE_CLOSED;
  int index = -1;         // the edited event
  EventRecord record;     // the working record
  char shownName[10] = {};  // the edited event's name as it was read
};
TEntryDialogState& EntryDialog();

// Dialog procedures: 103 is created with the mode as its parameter (an integer in the pointer).
MRESULT EXPENTRY ENTRYDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY OPTIONDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2);

// Opens dialog 103 modally over the client window; its result (1 after Add or Modify).
USHORT RunEntryDialog(HWND owner, USHORT mode);

void FillEntryDialog(HWND dialog);
// The event's name, description, command and parameters into the dialog's fields of those ids.
void ShowEventTexts(HWND dialog, const EventRecord& record);
void ShowEntryTimes(HWND dialog);
void EnableFieldsByType(HWND dialog, USHORT type);
void SelectEventType(HWND dialog, USHORT type);
int CollectEventRecord(HWND dialog);
int AddEventFromDialog(HWND dialog);

// Dialog templates 103 and 107 and their strings.
void RegisterEventDialogResources();

}  // namespace planr
