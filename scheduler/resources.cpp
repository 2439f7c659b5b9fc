#include <map>

#include "scheduler/info_dialogs.h"
#include "scheduler/log_viewer.h"
#include "scheduler/scheduler.h"

namespace planr {

namespace {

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

std::string LoadText(USHORT id) {
  char text[256] = {};
  WinLoadString(Scheduler().hab, 0, id, sizeof text, text);
  return text;
}

void RegisterSchedulerResources() {
  for (const auto& [id, text] : Strings()) RegisterString(id, text);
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
  RegisterHelpTable(ID_MAINWINDOW, {{77, 10000, 100},
                                    {101, 10001, 108},
                                    {103, 10002, 102},
                                    {104, 10003, 105},
                                    {105, 10005, 104},
                                    {106, 10006, 109},
                                    {107, 10007, 110},
                                    {0, 0, 0}});
  std::vector<HELPSUBTABLE_ENTRY> main;
  for (USHORT id : {77, 1, 2, 25, 12, 16, 21, 22, 23, 24, 101}) main.push_back({id, 10});
  RegisterHelpSubTable(10000, main);
  RegisterHelpSubTable(10001, {{101, 108}});
  RegisterHelpSubTable(10002, {{103, 102}});
  RegisterHelpSubTable(10003, {{104, 105}});
  RegisterHelpSubTable(10005, {{105, 104}});
  RegisterHelpSubTable(10007, {{107, 110}});
  RegisterInfoDialogResources();
}

namespace {

constexpr USHORT kStatic = 0xFFFF;  // a label nobody addresses

DlgControlTemplate Label(const char* text, SHORT x, SHORT y, SHORT cx, USHORT id = kStatic, ULONG align = DT_LEFT) {
  return {WC_STATIC, text, WS_VISIBLE | SS_TEXT | align, x, y, cx, 8, id};
}
DlgControlTemplate Button(const char* text, USHORT id, SHORT x, ULONG extra = 0) {
  return {WC_BUTTON, text, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON | extra, x, 6, 50, 14, id};
}
DlgControlTemplate ShownEntry(USHORT id, SHORT x, SHORT y, SHORT cx) {
  return {WC_ENTRYFIELD, "", WS_VISIBLE | ES_LEFT | ES_MARGIN | ES_READONLY, x, y, cx, 8, id};
}

}  // namespace

void RegisterInfoDialogResources() {
  RegisterString(4129, "LOGNAME");
  RegisterString(4130, "C:\\EVENT\\EVENT.LOG");
  RegisterString(4131, "EVENTS");
  RegisterString(MSG_EVENT_CHANGED, "This event has been changed by another program.  It was not removed.");

  RegisterDialogTemplate({DLG_ABOUT,
                          "",
                          FCF_DLGBORDER,
                          0, 0, 160, 96,
                          {{WC_STATIC, "", WS_VISIBLE | SS_ICON, 72, 70, 16, 16, kStatic},  // the program icon, which the face keeps no image of
                           Label("PLANR-PM", 8, 56, 144, kStatic, DT_CENTER),
                           Label("Version 3.0", 8, 44, 144, kStatic, DT_CENTER),
                           Label("Event Scheduler Utility", 8, 32, 144, kStatic, DT_CENTER),
                           Button("OK", DID_OK, 55, WS_GROUP | BS_DEFAULT)}});

  RegisterDialogTemplate({DLG_STATISTICS,
                          "Statistics for Event",
                          FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                          0, 0, 260, 100,
                          {Label("Event Name: ", 8, 82, 90), Label("", 100, 82, 152, ID_EVENT_NAME),
                           Label("Description: ", 8, 70, 90), Label("", 100, 70, 152, ID_DESCRIPTION),
                           Label("Last Activation: ", 8, 58, 90), Label("", 100, 58, 152, ID_LAST_ACTIVATION),
                           Label("Last Result Codes: ", 8, 46, 90), Label("", 100, 46, 152, ID_LAST_RESULT),
                           Label("Number of Activations: ", 8, 34, 90), Label("", 100, 34, 152, ID_ACTIVATIONS),
                           Button("~Previous", ID_PREVIOUS, 20, WS_GROUP), Button("~Next", ID_NEXT, 105),
                           Button("~Done", DID_CANCEL, 190, BS_DEFAULT)}});

  RegisterDialogTemplate({DLG_REMOVE,
                          "Remove Event from Schedule",
                          FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                          0, 0, 260, 126,
                          {Label("This event will be removed from the schedule.", 8, 110, 244, kStatic, DT_CENTER),
                           Label("Event Name: ", 8, 94, 70), ShownEntry(ID_EVENT_NAME, 80, 94, 50),
                           Label("Description: ", 8, 82, 70), ShownEntry(ID_DESCRIPTION, 80, 82, 172),
                           Label("Command: ", 8, 70, 70), ShownEntry(ID_COMMAND, 80, 70, 172),
                           Label("Parameters: ", 8, 58, 70), ShownEntry(ID_PARAMETERS, 80, 58, 172),
                           Label("Next Activation: ", 8, 46, 70), ShownEntry(ID_NEXT_DATE, 80, 46, 44),
                           ShownEntry(ID_NEXT_TIME, 130, 46, 30),
                           Button("~Remove", DID_OK, 60, WS_GROUP), Button("CANCEL", DID_CANCEL, 150, BS_DEFAULT)}});

  RegisterDialogTemplate({DLG_LOG,
                          "Event Log",
                          FCF_TITLEBAR | FCF_SYSMENU | FCF_DLGBORDER,
                          0, 0, 300, 180,
                          {Label("Filename: ", 8, 164, 44), Label("", 52, 164, 240, ID_LOG_FILENAME),
                           {WC_MLE, "", WS_VISIBLE | WS_TABSTOP | MLS_READONLY | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL, 8,
                            28, 284, 130, ID_LOG_TEXT},
                           Button("~Purge", ID_LOG_PURGE, 40, WS_GROUP), Button("~Update", ID_LOG_UPDATE, 125),
                           Button("~Done", DID_CANCEL, 210, BS_DEFAULT)}});
}

}  // namespace planr
