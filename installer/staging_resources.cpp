// The templates of the staging install's dialogs: the server and client selections, the three
// questions about one server, the client warnings and the relay-server dialogs. Layouts are in
// dialog units.
#include "installer/client_install.h"
#include "installer/installer_resources.h"
#include "installer/relay_convert.h"
#include "installer/staging_install.h"
#include "platform/win/win.h"

namespace installer {
namespace {

// Each dialog is a list of controls handed to Register, which appends the shared OK, Cancel and
// Help row, applies the common position and width, and registers the template under its resource
// name. RegisterSelection takes the same path for the two dialogs with paired lists, and Text
// supplies the paragraphs that span a dialog. RegisterStagingResources is the entry point that
// runs them all; it creates no window.
constexpr DWORD PUSH = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD EDIT = WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL;
constexpr DWORD SELECTION_LIST = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_SORT | LBS_EXTENDEDSEL;
// Without LBS_SORT entries keep the order they were added in, and without LBS_EXTENDEDSEL only one
// can be selected at a time.
constexpr DWORD PLAIN_LIST = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY;

// The id -1 suits text that is not looked up later. Starting at 8 with width 224 leaves 8 units
// free on both sides of the 240-unit dialog. Text wraps within cy: the default 20 holds two lines
// of 8 units, so a longer paragraph needs a larger cy or its end is clipped.
win::ControlTemplate Text(const char* text, int y, int cy = 20) { return {-1, "STATIC", text, SS_LEFT, 8, y, 224, cy}; }

// OK, Cancel and Help in a row at y.
void AddButtons(std::vector<win::ControlTemplate>& controls, int y) {
  // WS_GROUP starts a new group here, so the arrow keys stay within the button row instead of
  // running into the controls above.
  controls.push_back({IDOK, "BorBtn", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 32, y, 44, 16});
  controls.push_back({IDCANCEL, "BorBtn", "Cancel", PUSH, 98, y, 44, 16});
  controls.push_back({ID_HELP, "BorBtn", "&Help", PUSH, 164, y, 44, 16});
}

void Register(const char* name, const char* caption, int cy, std::vector<win::ControlTemplate> controls) {
  // The row sits 22 units above the bottom: with cy 96 it starts at 74 and, being 16 high, ends at
  // 90, leaving a margin of 6. A dialog's own controls must therefore end above cy - 22.
  AddButtons(controls, cy - 22);
  win::DialogTemplate dialog;
  dialog.resourceName = name;
  dialog.caption = caption;
  dialog.x = 30;
  dialog.y = 30;
  dialog.cx = 240;
  dialog.cy = cy;
  dialog.controls = std::move(controls);
  win::RegisterDialogTemplate(dialog);
}

// Available and Selected lists side by side with the four buttons between them, the name edit
// below Available.
void RegisterSelection(const char* name, const char* caption, const char* what, int nameEdit, int addAll) {
  // The columns span 8 to 92, 98 to 142 and 148 to 232, with gaps of 6. The name edit ends at 136,
  // clear of the button row at 148.
  Register(name, caption, 170,
           {{-1, "STATIC", (std::string("Available ") + what).c_str(), SS_LEFT, 8, 6, 84, 10},
            {ID_SELECT_AVAILABLE, "LISTBOX", "", SELECTION_LIST, 8, 18, 84, 100},
            {addAll, "BorBtn", "Add A&ll ->", PUSH, 98, 22, 44, 14},
            {ID_SELECT_ADD, "BorBtn", "&Add -->", PUSH, 98, 42, 44, 14},
            {ID_SELECT_DELETE, "BorBtn", "&Del -->", PUSH, 98, 62, 44, 14},
            {ID_SELECT_DELETE_ALL, "BorBtn", "D&el All ->", PUSH, 98, 82, 44, 14},
            {-1, "STATIC", (std::string("Selected ") + what).c_str(), SS_LEFT, 148, 6, 84, 10},
            {ID_SELECT_SELECTED, "LISTBOX", "", SELECTION_LIST, 148, 18, 84, 100},
            {-1, "STATIC", "Name:", SS_LEFT, 8, 126, 30, 10},
            {nameEdit, "EDIT", "", EDIT, 40, 124, 192, 12}});
}

}  // namespace

void RegisterStagingResources() {
  // Only the name edit and Add All ids differ between the two selections; the lists and the other
  // buttons share theirs.
  RegisterSelection(STAGING_SELECT_DIALOG, "Staging Server Selection", "Servers", ID_SERVER_NAME, ID_SERVER_ADD_ALL);
  RegisterSelection(CLIENT_DIALOG, "Client Selection", "Clients", ID_CLIENT_NAME, ID_CLIENT_ADD_ALL);
  Register(NOT_IN_OBJECT_DB_DIALOG, "Server", 96,
           {Text("The selected server is not in the object database.  Is this server a Mardelay (MRY)?", 6),
            Text("Choose  'OK'  to mark server as MRY target.", 30, 10),
            Text("Choose  'Cancel'  if the server is not a MRY.", 44, 10)});
  // A ticked box here means the server stays a relay and is not upgraded, whereas the same id in
  // the next dialog asks for a full replacement of files.
  Register(RELAY_UPGRADE_DIALOG, "Server", 96,
           {Text("This server is currently installed as a Mardelay (MRY).  This server will be upgraded to a Staging "
                 "Server unless you select the checkbox, below.",
                 6, 30),
            {ID_UPGRADE_CHECK, "BorCheck", "Identify server as a MRY.", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 8, 44, 224, 12}});
  Register(STAGING_UPGRADE_DIALOG, "Server", 116,
           {Text("This server is installed as a Staging Server.", 6, 10),
            Text("Choose 'Ok' to copy most Staging Server files.  User configurable files will be retained.", 20),
            {ID_UPGRADE_CHECK, "BorCheck", "Completely replace all files.", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 8, 46, 224, 12},
            {ID_UPGRADE_CLIENTS_ONLY, "BorBtn", "Go Directly to &Client Install", PUSH, 60, 66, 120, 16}});
  Register(CLIENT_WARN_DIALOG, "Warning", 96,
           {Text("The client you have selected is not in the object database.  Choose OK to add the client to the "
                 "database, otherwise choose cancel.",
                 6, 30),
            Text("If you choose OK, you will need to manually install the client, using KVWSKLM.", 40)});
  // SS_NOPREFIX shows an ampersand in the existing client's name as typed instead of turning it
  // into an underline.
  Register(NAME_CONFLICT_DIALOG, "Client Name Conflict", 100,
           {Text("The first 8 characters of the client name are the same as those of the client:", 6),
            {ID_CONFLICT_EXISTING, "STATIC", "", SS_LEFT | SS_NOPREFIX, 8, 30, 224, 10},
            Text("Enter a new name for the client being added:", 44, 10),
            {ID_CONFLICT_NAME, "EDIT", "", EDIT, 8, 58, 224, 12}});
  Register(ADJACENT_SERVER_DIALOG, "Select Adjacent Server", 150,
           {Text("Select the Staging Server below that is adjacent to the selected Mardelay:", 6),
            {ID_ADJ_LIST, "LISTBOX", "", PLAIN_LIST, 8, 30, 224, 70},
            {ID_ADJ_CHOSEN, "STATIC", "", SS_LEFT | SS_NOPREFIX, 8, 106, 224, 10}});
  Register(RELAY_CLIENTS_DIALOG, "Select MRY Clients", 150,
           {Text("Enter the Mardelay Clients below:", 6, 10),
            {ID_ADJCLI_NAME, "EDIT", "", EDIT, 8, 20, 224, 12},
            {ID_ADJCLI_LIST, "LISTBOX", "", PLAIN_LIST, 8, 38, 224, 80}});
}

}  // namespace installer
