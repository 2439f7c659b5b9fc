/*
 * Builds the scheduler's strings, menu, accelerators, help tables and dialog templates in code and
 * registers them under their ids. RegisterSchedulerResources is the way in: it registers what
 * belongs to the main window and then calls the functions for the event dialog and the information
 * dialogs. Small builders turn a few numbers into control templates, and those for the event and
 * options dialogs share a counter for label ids. Registration has to come before anything is
 * loaded by id, including the strings that LoadText fetches.
 */
#include <map>

#include "scheduler/event_dialog.h"
#include "scheduler/info_dialogs.h"
#include "scheduler/log_viewer.h"
#include "scheduler/scheduler.h"

namespace planr {

namespace {

// Built on the first call and kept. Ids must differ, since the map holds one text for each. 4116
// and 4117 are printf formats, so a new wording must keep their conversions in number, type and
// order.
const std::map<USHORT, std::string>& Strings() {
  static const std::map<USHORT, std::string> strings = {
      {9000, "Event Scheduler Error"},
      {9002, "You must have an event selected."},
      {9003, "You must specify a command."},
      {9005, "Cannot create window for Scheduler."},
      {9006, "Cannot initialize help processing."},
      {9007, "Cannot access event data.  Make sure Event Processor is running."},
      {9008, "Event Processor is not responding.  Make sure Event Processor is running."},
      {9009, "Event name must be unique.  This name is already in use."},
      {9010, "Event Schedule is full."},
      {9011, "You must specify a name."},
      {9013, "Event Processor has terminated.  Terminating this application."},
      {9014, "Log File is currently empty."},
      {9015, "All log entries before the current cursor location will be purged."},
      {9016, "Error occurred while trying to purge the log."},
      {9017, "Are you sure you want to purge the entire event log?"},
      {4020, "Once"},
      {4021, "Timed"},
      {4022, "Daily"},
      {4023, "Weekly"},
      {4024, "Monthly"},
      {4102, "Event Scheduler"},
      {4104, "Name"},
      {4126, "  Type  "},
      {4127, "Description"},
      {4105, "Next Activation Time"},
      {4106, "~Add..."},
      {4107, "~Edit"},
      {4108, "~Remove"},
      {4109, "~Done"},
      {4115, "KVSCHED"},
      {4116, "%02d:%02d"},
      {4117, "%02d/%02d/%02d"},
      {4119, "planr-pm.hlp"},
      {4120, "Event Scheduler Help"},
      {4121, "?  *-x "},
      {4123, "completed"},
      {4124, "  could not access event definition"},
      {4125, "inactive"},
  };
  return strings;
}

}  // namespace

// Text beyond 255 characters is cut to fit the buffer. The buffer starts zeroed, so the result is
// empty if nothing is written to it.
std::string LoadText(USHORT id) {
  char text[256] = {};
  WinLoadString(Scheduler().hab, 0, id, sizeof text, text);
  return text;
}

void RegisterSchedulerResources() {
  for (const auto& [id, text] : Strings()) RegisterString(id, text);
  // The menu and the accelerators below use the same ids, such as ID_ADD, so one command handler
  // can serve both. A tilde marks the letter that is underlined, and a separator has no text and
  // id 0.
  RegisterMenuTemplate(
      ID_MAINWINDOW,
      {{"~File", 1, MIS_TEXT, {{"~Statistics", CMD_STATISTICS}, {"", 0, MIS_SEPARATOR}, {"E~xit", CMD_EXIT}}},
       {"~Edit", 3, MIS_TEXT, {{"~Add", ID_ADD}, {"~Copy", ID_COPY}, {"~Edit", ID_EDIT}, {"~Remove", ID_REMOVE}}},
       {"~Log", 25, MIS_TEXT, {{"~Display", CMD_LOG_DISPLAY}, {"~Purge", CMD_LOG_PURGE}}},
       {"~Help",
        2,
        MIS_TEXT,
        {{"~Help for Help...", CMD_HELP_FOR_HELP},
         {"~Extended Help...", CMD_EXTENDED_HELP},
         {"~Keys Help...", CMD_KEYS_HELP},
         {"Help ~Index...", CMD_HELP_INDEX},
         {"", 0, MIS_SEPARATOR},
         {"A~bout...", CMD_ABOUT}}}});
  // Alt+A, Alt+E, Alt+R and Alt+D by scan code; Esc as a virtual key.
  RegisterAcceleratorTable(ID_MAINWINDOW, {{AF_SCANCODE | AF_ALT, 0x1E, ID_ADD},
                                           {AF_SCANCODE | AF_ALT, 0x12, ID_EDIT},
                                           {AF_SCANCODE | AF_ALT, 0x13, ID_REMOVE},
                                           {AF_SCANCODE | AF_ALT, 0x20, ID_DONE},
                                           {AF_VIRTUALKEY, VK_ESC, ID_DONE}});
  // A row holds a window id, the id of its subtable and its extended help panel: window 101 uses
  // subtable 10001 and panel 108. The row of zeros ends the table, so new rows go before it.
  RegisterHelpTable(ID_MAINWINDOW, {{77, 10000, 100},
                                    {101, 10001, 108},
                                    {103, 10002, 102},
                                    {104, 10003, 105},
                                    {105, 10005, 104},
                                    {106, 10006, 109},
                                    {107, 10007, 110},
                                    {0, 0, 0}});
  std::vector<HELPSUBTABLE_ENTRY> main;
  // All of these lead to the same help panel, 10. Ids 1, 2 and 25 are the File, Help and Log
  // submenus registered above.
  for (USHORT id : {77, 1, 2, 25, 12, 16, 21, 22, 23, 24, 101}) main.push_back({id, 10});
  RegisterHelpSubTable(10000, main);
  // The one-row subtables map a window's own id to the panel that is also its extended help in the
  // table above.
  RegisterHelpSubTable(10001, {{101, 108}});
  RegisterHelpSubTable(10002, {{103, 102}});
  RegisterHelpSubTable(10003, {{104, 105}});
  RegisterHelpSubTable(10005, {{105, 104}});
  RegisterHelpSubTable(10007, {{107, 110}});
  RegisterEventDialogResources();
  RegisterInfoDialogResources();
}

namespace {

// The event dialog's statics get ids of their own from 1100, so each can be told apart.
USHORT g_nextLabel = 1100;

// An id of 0 takes the next number from g_nextLabel; a given id uses none up. Braced lists are
// evaluated left to right, so numbers follow the listing: "Event Name: " gets 1100 and
// "Description: " 1101. A label put between them shifts the later ones.
DlgControlTemplate Label(std::string text, SHORT x, SHORT y, SHORT cx, USHORT id = 0) {
  return {WC_STATIC, std::move(text), WS_VISIBLE | SS_TEXT | DT_LEFT | DT_VCENTER, x, y, cx, 8,
          id != 0 ? id : g_nextLabel++};
}
DlgControlTemplate Entry(USHORT id, SHORT x, SHORT y, SHORT cx) {
  return {WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL, x, y, cx, 8, id};
}
// A scroll bar 12 units high, placed 2 below its field of height 8 to be centred on it: 102 to 114
// beside 104 to 112. It has no tab stop, so Tab passes it by.
DlgControlTemplate Spinner(SHORT id, SHORT x, SHORT y) {
  return {WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, x, y, 8, 12, static_cast<USHORT>(id)};
}
// Adds no tab stop or group of its own; the caller must put them in style.
DlgControlTemplate Button(USHORT id, std::string text, ULONG style, SHORT x, SHORT y, SHORT cx, SHORT cy) {
  return {WC_BUTTON, std::move(text), WS_VISIBLE | style, x, y, cx, cy, id};
}
DlgControlTemplate Group(std::string text, SHORT x, SHORT y, SHORT cx, SHORT cy) {
  return {WC_STATIC, std::move(text), WS_VISIBLE | SS_GROUPBOX, x, y, cx, cy, g_nextLabel++};
}
constexpr USHORT kStatic = 0xFFFF;  // a label nobody addresses

// Unlike Label, takes nothing from g_nextLabel. With an empty text and an id of its own it becomes
// a place for a value filled in later.
DlgControlTemplate InfoLabel(const char* text, SHORT x, SHORT y, SHORT cx, USHORT id = kStatic, ULONG align = DT_LEFT) {
  return {WC_STATIC, text, WS_VISIBLE | SS_TEXT | align, x, y, cx, 8, id};
}
// Position 6 and size 50 by 14 are fixed, so the buttons of a dialog line up along its bottom
// edge.
DlgControlTemplate InfoButton(const char* text, USHORT id, SHORT x, ULONG extra = 0) {
  return {WC_BUTTON, text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | extra, x, 6, 50, 14, id};
}
// Read-only and without a tab stop, for showing a value in the look of an entry field.
DlgControlTemplate ShownEntry(USHORT id, SHORT x, SHORT y, SHORT cx) {
  return {WC_ENTRYFIELD, "", WS_VISIBLE | ES_LEFT | ES_MARGIN | ES_READONLY, x, y, cx, 8, id};
}

}  // namespace

void RegisterEventDialogResources() {
  // Restarting the count gives the labels the same ids if this is called again.
  g_nextLabel = 1100;
  RegisterString(4110, "Edit Scheduled Event");
  RegisterString(4040, "Invisible");
  RegisterString(4041, "Normal");
  RegisterString(4042, "Minimized");
  RegisterString(4043, "Maximized");
  RegisterString(4050, "Default");
  RegisterString(4051, "Full Screen");
  RegisterString(4052, "Window");
  RegisterString(4053, "Presentation Manager");

  // PM places controls from the dialog's bottom edge upwards.
  DlgTemplate entry{ID_ENTRY_DIALOG, "Add Event to Schedule", FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 20, 20, 280, 162, {}};
  // Checking an automatic radio button clears the others of its group, and a group runs until the
  // next WS_GROUP. Without that style on "Once", the status and type buttons would be one group
  // and clear each other.
  constexpr ULONG kRadio = BS_AUTORADIOBUTTON;
  // Tab follows the order of this list, so a new control belongs where the user should reach it.
  // The type buttons take five consecutive ids from ID_TYPE_ONCE.
  entry.controls = {
      Label("Event Name: ", 5, 150, 62),
      Entry(ID_EVENT_NAME, 70, 150, 60),
      Label("Description: ", 5, 139, 62),
      Entry(ID_DESCRIPTION, 70, 139, 203),
      Label("Command: ", 5, 128, 62),
      Entry(ID_COMMAND, 70, 128, 148),
      Button(ID_OPTIONS, "~Options", WS_TABSTOP | BS_PUSHBUTTON, 225, 125, 48, 13),
      Label("Parameters: ", 5, 116, 62),
      Entry(ID_PARAMETERS, 70, 116, 203),
      Label("Next Activation: ", 5, 104, 62),
      Entry(ID_NEXT_DATE, 70, 104, 38),
      Spinner(ID_SPIN_DATE, 110, 102),
      Entry(ID_NEXT_TIME, 124, 104, 24),
      Spinner(ID_SPIN_TIME, 150, 102),
      Label("Retry Time Limit: ", 5, 92, 62),
      Entry(ID_RETRY_LIMIT, 70, 92, 24),
      Spinner(ID_SPIN_RETRY, 96, 90),
      Group("Status", 200, 87, 73, 27),
      Button(ID_ACTIVE, "Active", WS_GROUP | WS_TABSTOP | kRadio, 205, 100, 60, 9),
      Button(ID_INACTIVE, "Inactive", kRadio, 205, 90, 60, 9),
      Group("Reactivation Criteria", 5, 22, 268, 62),
      Group("Type", 10, 25, 60, 52),
      Button(ID_TYPE_ONCE, "Once", WS_GROUP | WS_TABSTOP | kRadio, 14, 63, 50, 9),
      Button(ID_TYPE_ONCE + 1, "Timed", kRadio, 14, 54, 50, 9),
      Button(ID_TYPE_ONCE + 2, "Daily", kRadio, 14, 45, 50, 9),
      Button(ID_TYPE_ONCE + 3, "Weekly", kRadio, 14, 36, 50, 9),
      Button(ID_TYPE_ONCE + 4, "Monthly", kRadio, 14, 27, 50, 9),
  };
  const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  // Ids run on from ID_SUNDAY, so the offset is the weekday with Sunday as 0. Columns are 27
  // apart: Saturday starts at 76 + 162 = 238 and ends at 264, inside the group box that ends at
  // 273. Only Sunday has a tab stop; the arrow keys reach the rest. BS_CHECKBOX does not toggle
  // itself, so the dialog has to set the marks.
  for (USHORT day = 0; day < 7; ++day)
    entry.controls.push_back(Button(static_cast<USHORT>(ID_SUNDAY + day), days[day],
                                    (day == 0 ? WS_GROUP | WS_TABSTOP : 0) | BS_CHECKBOX,
                                    static_cast<SHORT>(76 + 27 * day), 65, 26, 9));
  // Kept apart so that these controls follow the weekday boxes in tab order. The three labels have
  // fixed ids by which code can address them. "~Add" and "~Modify" share one rectangle and both
  // start visible, so the dialog must choose which to show.
  const std::vector<DlgControlTemplate> rest = {
      Label("Interval: ", 76, 50, 50, ID_INTERVAL_LABEL),
      Entry(ID_INTERVAL, 128, 50, 24),
      Spinner(ID_SPIN_INTERVAL, 154, 48),
      Label("Time of Day: ", 76, 39, 50, ID_TIME_OF_DAY_LABEL),
      Entry(ID_TIME_OF_DAY, 128, 39, 24),
      Spinner(ID_SPIN_TIME_OF_DAY, 154, 37),
      Label("Day of Month: ", 76, 28, 50, ID_DAY_OF_MONTH_LABEL),
      Entry(ID_DAY_OF_MONTH, 128, 28, 12),
      Spinner(ID_SPIN_DAY_OF_MONTH, 142, 26),
      Button(ID_ENTRY_ADD, "~Add", WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 20, 4, 50, 14),
      Button(ID_ENTRY_MODIFY, "~Modify", WS_TABSTOP | BS_PUSHBUTTON, 20, 4, 50, 14),
      Button(ID_ENTRY_TEST, "~Test", WS_TABSTOP | BS_PUSHBUTTON, 115, 4, 50, 14),
      Button(DID_CANCEL, "CANCEL", WS_TABSTOP | BS_PUSHBUTTON, 210, 4, 50, 14),
  };
  entry.controls.insert(entry.controls.end(), rest.begin(), rest.end());
  RegisterDialogTemplate(entry);

  DlgTemplate options{ID_OPTION_DIALOG, "Command Execution Options", FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER, 40, 40, 200, 110, {}};
  // The height of a drop-down box includes its opened list, and y is the bottom of that list. The
  // first spans 30 to 72, so its closed part at the top lines up with the label at 64 to 72; the
  // second ends at 56 like its own label. Label ids carry on from the event dialog's, with 1109
  // and 1110.
  options.controls = {
      Button(ID_USE_COMMAND_PROCESSOR, "Use Command Processor", WS_GROUP | WS_TABSTOP | BS_CHECKBOX, 10, 94, 180, 10),
      Button(ID_REDIRECT_OUTPUT, "Redirect Output to Log", WS_TABSTOP | BS_CHECKBOX, 10, 82, 180, 10),
      Label("Application Type:", 10, 64, 80),
      {WC_COMBOBOX, "", WS_VISIBLE | WS_GROUP | WS_TABSTOP | CBS_DROPDOWNLIST, 95, 30, 95, 42, ID_APPLICATION_TYPE},
      Label("Initial Window Size:", 10, 48, 80),
      {WC_COMBOBOX, "", WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST, 95, 18, 95, 38, ID_INITIAL_WINDOW},
      Button(DID_OK, "~OK", WS_GROUP | WS_TABSTOP | BS_PUSHBUTTON | BS_DEFAULT, 30, 4, 50, 14),
      Button(DID_CANCEL, "CANCEL", WS_TABSTOP | BS_PUSHBUTTON, 120, 4, 50, 14),
  };
  RegisterDialogTemplate(options);
}

void RegisterInfoDialogResources() {
  RegisterString(4129, "LOGNAME");
  RegisterString(4130, "C:\\EVENT\\EVENT.LOG");
  RegisterString(4131, "EVENTS");
  RegisterString(MSG_EVENT_CHANGED, "This event has been changed by another program.  It was not removed.");

  // The lines are centred in 144 units with 8 left on each side, and the button at 55 with width
  // 50 is centred on 80, half the dialog's width.
  RegisterDialogTemplate({DLG_ABOUT,
                          "",
                          FCF_DLGBORDER,
                          0, 0, 160, 96,
                          {{WC_STATIC, "", WS_VISIBLE | SS_ICON, 72, 70, 16, 16, kStatic},  // the program icon, which the face keeps no image of
                           InfoLabel("PLANR-PM", 8, 56, 144, kStatic, DT_CENTER),
                           InfoLabel("Version 3.0", 8, 44, 144, kStatic, DT_CENTER),
                           InfoLabel("Event Scheduler Utility", 8, 32, 144, kStatic, DT_CENTER),
                           InfoButton("OK", DID_OK, 55, WS_GROUP | BS_DEFAULT)}});

  // Each row pairs a fixed caption with an empty label that has an id for its value. "~Done" sends
  // DID_CANCEL, the command Esc gives in a dialog, so both ways out arrive as one.
  RegisterDialogTemplate({DLG_STATISTICS,
                          "Statistics for Event",
                          FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                          0, 0, 260, 100,
                          {InfoLabel("Event Name: ", 8, 82, 90), InfoLabel("", 100, 82, 152, ID_EVENT_NAME),
                           InfoLabel("Description: ", 8, 70, 90), InfoLabel("", 100, 70, 152, ID_DESCRIPTION),
                           InfoLabel("Last Activation: ", 8, 58, 90), InfoLabel("", 100, 58, 152, ID_LAST_ACTIVATION),
                           InfoLabel("Last Result Codes: ", 8, 46, 90), InfoLabel("", 100, 46, 152, ID_LAST_RESULT),
                           InfoLabel("Number of Activations: ", 8, 34, 90), InfoLabel("", 100, 34, 152, ID_ACTIVATIONS),
                           InfoButton("~Previous", ID_PREVIOUS, 20, WS_GROUP), InfoButton("~Next", ID_NEXT, 105),
                           InfoButton("~Done", DID_CANCEL, 190, BS_DEFAULT)}});

  // Control ids need to differ only within one dialog, so the fields reuse those of the event
  // dialog. BS_DEFAULT is on CANCEL, not on the button that removes.
  RegisterDialogTemplate({DLG_REMOVE,
                          "Remove Event from Schedule",
                          FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                          0, 0, 260, 126,
                          {InfoLabel("This event will be removed from the schedule.", 8, 110, 244, kStatic, DT_CENTER),
                           InfoLabel("Event Name: ", 8, 94, 70), ShownEntry(ID_EVENT_NAME, 80, 94, 50),
                           InfoLabel("Description: ", 8, 82, 70), ShownEntry(ID_DESCRIPTION, 80, 82, 172),
                           InfoLabel("Command: ", 8, 70, 70), ShownEntry(ID_COMMAND, 80, 70, 172),
                           InfoLabel("Parameters: ", 8, 58, 70), ShownEntry(ID_PARAMETERS, 80, 58, 172),
                           InfoLabel("Next Activation: ", 8, 46, 70), ShownEntry(ID_NEXT_DATE, 80, 46, 44),
                           ShownEntry(ID_NEXT_TIME, 130, 46, 30),
                           InfoButton("~Remove", DID_OK, 60, WS_GROUP), InfoButton("CANCEL", DID_CANCEL, 150, BS_DEFAULT)}});

  // The text area spans 28 to 158, between the buttons, which end at 20, and the file name at 164.
  // It is read-only but has a tab stop, so the keyboard can scroll it.
  RegisterDialogTemplate({DLG_LOG,
                          "Event Log",
                          FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                          0, 0, 300, 180,
                          {InfoLabel("Filename: ", 8, 164, 44), InfoLabel("", 52, 164, 240, ID_LOG_FILENAME),
                           {WC_MLE, "", WS_VISIBLE | WS_TABSTOP | MLS_READONLY | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL, 8,
                            28, 284, 130, ID_LOG_TEXT},
                           InfoButton("~Purge", ID_LOG_PURGE, 40, WS_GROUP), InfoButton("~Update", ID_LOG_UPDATE, 125),
                           InfoButton("~Done", DID_CANCEL, 210, BS_DEFAULT)}});
}

}  // namespace planr
