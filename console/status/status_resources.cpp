// The status query dialogs' resources: see status_resources.h.
#include "console/status/status_resources.h"

#include "catalogue/catalogue_ids.h"
#include "console/messages.h"
#include "console/modal_dialog.h"
#include "console/result_codes.h"
#include "console/status/status_scan.h"
#include "platform/win/win.h"

namespace console {
namespace {

// Without LBS_SORT the rows stay in the order they are added; a dialog that wants them sorted adds
// the flag itself. LBS_NOTIFY is what makes the list box tell its parent of selections and
// double-clicks.
constexpr DWORD LIST_STYLE = WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY;
constexpr DWORD BUTTON_STYLE = BS_PUSHBUTTON | WS_TABSTOP;

win::ControlTemplate Label(const char* text, int x, int y, int cx) { return {-1, "STATIC", text, SS_LEFT, x, y, cx, 10}; }
// A style passed here replaces the default one completely, so the callers that pass
// BS_DEFPUSHBUTTON must repeat WS_TABSTOP or the button drops out of the tab order.
win::ControlTemplate Button(int id, const char* text, int x, int y, DWORD style = BUTTON_STYLE) {
  return {id, "BUTTON", text, style, x, y, 50, 14};
}

// The buttons under each list: OK, Details, Print, Help.
void AddRowButtons(win::DialogTemplate& dialog, int y) {
  dialog.controls.push_back(Button(IDOK, "OK", 60, y, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP));
  dialog.controls.push_back(Button(ID_STATUS_DETAILS, "&Details", 120, y));
  dialog.controls.push_back(Button(ID_STATUS_PRINT, "&Print", 180, y));
  dialog.controls.push_back(Button(ID_STATUS_HELP, "&Help", 240, y));
}

// Builds the frame that the three row dialogs share; each caller then appends its own column
// labels. The list covers y 30 to 152, so a label at y 18, 10 units high, ends at 28 just above
// it, and the buttons at 160 clear it below.
win::DialogTemplate RowDialog(const char* name, const char* caption, DWORD listStyle) {
  win::DialogTemplate dialog;
  dialog.resourceName = name;
  dialog.caption = caption;
  dialog.x = 10;
  dialog.y = 10;
  dialog.cx = 350;
  dialog.cy = 180;
  // The buttons come first: the dialog opens with the focus on OK, not in the list.
  AddRowButtons(dialog, 160);
  dialog.controls.push_back({ID_STATUS_LIST, "LISTBOX", "", listStyle, 6, 30, 338, 122});
  return dialog;
}

void RegisterJobQuery() {
  // The caption stays empty because one template serves all the query modes: the dialog shows up
  // as "Active Jobs", "Completed Jobs" or "Problem Jobs".
  win::DialogTemplate dialog = RowDialog(JOB_QUERY_DIALOG, "", LIST_STYLE);
  for (auto label : {Label("Distrib Time", 6, 6, 60), Label("Package", 80, 6, 60), Label("Distrib List", 170, 6, 50),
                     Label("Node Status", 240, 6, 80), Label("Success", 226, 18, 30), Label("Failed", 264, 18, 30),
                     Label("Total", 300, 18, 30)})
    dialog.controls.push_back(label);
  win::RegisterDialogTemplate(dialog);
}

void RegisterJobDetail() {
  // The list box sorts these rows by their whole text. As the status time leads the row, "12/24/26
  // 18:31" comes before "12/25/26 09:05" whatever the node names are.
  win::DialogTemplate dialog = RowDialog(JOB_DETAIL_DIALOG, "Job Details", LIST_STYLE | LBS_SORT);
  for (auto label : {Label("Distrib Time", 6, 18, 60), Label("Node", 74, 18, 60), Label("Feedback Message", 146, 18, 100),
                     Label("Status", 316, 18, 30)})
    dialog.controls.push_back(label);
  win::RegisterDialogTemplate(dialog);
}

void RegisterNodeDetail() {
  win::DialogTemplate dialog = RowDialog(NODE_DETAIL_DIALOG, "Node Status Details", LIST_STYLE);
  for (auto label : {Label("Distrib Time", 6, 18, 60), Label("Package", 74, 18, 60), Label("Feedback Message", 140, 18, 100),
                     Label("Status", 306, 18, 30)})
    dialog.controls.push_back(label);
  win::RegisterDialogTemplate(dialog);
}

void RegisterScriptLog() {
  win::DialogTemplate dialog;
  dialog.resourceName = SCRIPT_LOG_DIALOG;
  dialog.caption = "Installation Details";
  dialog.x = 10;
  dialog.y = 10;
  dialog.cx = 350;
  dialog.cy = 200;
  // ES_MULTILINE is needed for the log's CR LF line ends to break lines, and ES_READONLY still
  // lets the user scroll and copy. The edit stands first here, ahead of the buttons, unlike the
  // list in the row dialogs.
  dialog.controls = {
      {ID_STATUS_LOG, "EDIT", "",
       WS_BORDER | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
       6, 6, 338, 166},
      Button(IDOK, "Ok", 90, 180, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP),
      Button(ID_STATUS_PRINT, "&Print", 150, 180),
      Button(ID_STATUS_HELP, "&Help", 210, 180),
  };
  win::RegisterDialogTemplate(dialog);
}

void RegisterNodeStatus() {
  win::DialogTemplate dialog;
  dialog.resourceName = NODE_STATUS_DIALOG;
  dialog.caption = "Node Status";
  dialog.x = 10;
  dialog.y = 10;
  dialog.cx = 260;
  dialog.cy = 170;
  // The two lists lie side by side, x 6 to 126 and 134 to 254, inside a width of 260. They need
  // separate ids so that their notifications can be told apart.
  dialog.controls = {
      Label("Servers", 6, 6, 60),
      Label("Clients", 134, 6, 60),
      {ID_STATUS_LIST, "LISTBOX", "", LIST_STYLE, 6, 18, 120, 122},
      {ID_STATUS_CLIENTS, "LISTBOX", "", LIST_STYLE, 134, 18, 120, 122},
      Button(IDOK, "OK", 40, 150, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP),
      Button(ID_STATUS_DETAILS, "&Details", 100, 150),
      Button(ID_STATUS_HELP, "&Help", 160, 150),
  };
  win::RegisterDialogTemplate(dialog);
}

}  // namespace

void RegisterStatusTemplates() {
  // This template is registered last, so finding it means the other four are there too. Keep it
  // last, or test for whichever template takes its place; otherwise an early return could leave
  // some unregistered.
  if (win::FindDialogTemplate(NODE_STATUS_DIALOG) != nullptr) return;
  RegisterJobQuery();
  RegisterJobDetail();
  RegisterNodeDetail();
  RegisterScriptLog();
  RegisterNodeStatus();
}

const char* StatusTemplate(const char* name) {
  // Registering inside the call lets a constructor use it as a base class argument: the templates
  // exist before owl::TDialog receives the name.
  RegisterStatusTemplates();
  return name;
}

int ExecStatusDialog(owl::TWindowsObject& owner, owl::TDialog* dialog) { return RunConsoleDialog(&owner, dialog); }

void ShowStatusHelp(HWND owner, UINT context) { WinHelp(owner, STATUS_HELP_FILE, HELP_CONTEXT, context); }

void ShowNoItemSelected(HWND owner) { ShowStatusError(owner, "No item selected"); }

}  // namespace console
