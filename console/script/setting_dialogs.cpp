// The workstation-setting command dialogs: see setting_dialogs.h.
#include "console/script/setting_dialogs.h"

#include "console/script/line_library.h"

namespace script {

using namespace dialog_parts;

namespace {

// Collects the settings of one script command per dialog and stores them in a record the caller
// owns. A template function registers the control layout if its name is not known yet, and the
// constructor passes the returned name to owl::TDialog, so the layout exists before the dialog is
// built. The constructors then give the edits their length limits, the WM_INITDIALOG handlers
// preset defaults, and the click handlers enable what fits the chosen action. Ok reads the
// controls by id, returns early while something required is missing, and otherwise writes the
// record and closes with IDOK.
constexpr int PATH_CHARS = 128;
// Shared by the icon names, the group names and the window title of the close dialog. The limits
// count characters without the terminating zero, so the edits are created with limit + 1 while
// ItemText gets the bare limit.
constexpr int NAME_CHARS = 40;
// Tied to the char[35] that QuotedValue fills: 32 typed characters, two quotes and the terminating
// zero make exactly 35. Raising this limit needs a larger value field too.
constexpr int INI_TEXT_CHARS = 32;
// Limits the position and size edits, which take an x,y pair as plain text; Ok stores that text
// without checking its form.
constexpr int POSITION_CHARS = 15;

// ---- DLG_ENV
constexpr int ENV_VARIABLE = 101, ENV_VALUE = 102, ENV_ADD_TEXT_BUTTON = 103, ENV_ADD_VARIABLE_BUTTON = 105,
              ENV_INPUT = 106, ENV_OUTPUT = 107;
// Set on the combo box with CB_LIMITTEXT, because the constructor makes no TEdit that would carry
// this limit.
constexpr int VARIABLE_CHARS = 127;
constexpr int VALUE_CHARS = 255;

// Returns the name whether or not it had to register the layout, so the constructor can call it
// right in its base initializer.
const char* EnvTemplate() {
  if (win::FindDialogTemplate(ENV_DIALOG) == nullptr) {
    // The three radio buttons have the consecutive ids 103 to 105; Ok derives the stored option
    // from the distance to the first, so their order matters.
    TTemplate(ENV_DIALOG, "Add/modify environment variable", 260, 150)
        .Label("Variable name:", 8, 6, 120)
        .Combo(ENV_VARIABLE, 8, 16, 120, CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL)
        .Label("Text / value:", 8, 34, 240)
        .Edit(ENV_VALUE, 8, 44, 244)
        .Radio(ENV_ADD_TEXT_BUTTON, "Add text", 140, 6, 110, true)
        .Radio(104, "Delete text", 140, 16, 110)
        .Radio(ENV_ADD_VARIABLE_BUTTON, "Add variable", 140, 26, 110)
        .Label("Input file", 8, 62, 120)
        .Edit(ENV_INPUT, 8, 72, 244, ES_UPPERCASE)
        .Label("Output file", 8, 90, 120)
        .Edit(ENV_OUTPUT, 8, 100, 244, ES_UPPERCASE)
        .Register();
  }
  return ENV_DIALOG;
}

// ---- DLG_WINICON
constexpr int WIN_PATH = 101, WIN_PARAMETERS = 102, WIN_DIRECTORY = 103, WIN_ICON_NAME = 104, WIN_GROUP = 105,
              WIN_ADD = 106, WIN_REMOVE = 107, WIN_REPLACE = 108;

// Path, parameters and directory hold the ids 101 to 103, which the constructor and ActionClicked
// walk as a range. A control given an id between them would be switched along with them.
const char* WinIconTemplate() {
  if (win::FindDialogTemplate(WIN_ICON_DIALOG) == nullptr) {
    TTemplate(WIN_ICON_DIALOG, "Edit group/icon", 260, 170)
        .Frame("Application", 4, 4, 252, 84)
        .Label("Full path name", 10, 14, 120)
        .Edit(WIN_PATH, 10, 24, 240, ES_UPPERCASE)
        .Label("Parameters", 10, 40, 120)
        .Edit(WIN_PARAMETERS, 10, 50, 240, ES_UPPERCASE)
        .Label("Working directory", 10, 62, 120)
        .Edit(WIN_DIRECTORY, 10, 72, 240, ES_UPPERCASE)
        .Label("Icon name", 8, 92, 120)
        .Edit(WIN_ICON_NAME, 8, 102, 120)
        .Label("Group name", 8, 118, 120)
        .Edit(WIN_GROUP, 8, 128, 120)
        .Radio(WIN_ADD, "Add icon", 150, 94, 100, true)
        .Radio(WIN_REMOVE, "Remove icon", 150, 106, 100)
        .Radio(WIN_REPLACE, "Replace icon", 150, 118, 100)
        .Register();
  }
  return WIN_ICON_DIALOG;
}

// ---- DLG_KVICON
constexpr int OS2_PATH = 101, OS2_POSITION = 104, OS2_SIZE = 105, OS2_ICON_NAME = 106, OS2_GROUP = 107,
              OS2_ADD = 108, OS2_REMOVE = 109, OS2_DOS_COMMAND = 110, OS2_PM = 111, OS2_WINDOW = 112,
              OS2_CLOSE_ON_EXIT = 113, OS2_FULL_SCREEN = 114, OS2_QUIET = 115;

// The edits for parameters and working directory use the bare ids 102 and 103. With them, 101 to
// 105 is the range that ActionClicked switches for Add, and 110 to 112 is the range of application
// types.
const char* Os2IconTemplate() {
  if (win::FindDialogTemplate(OS2_ICON_DIALOG) == nullptr) {
    // "Close window on exit" starts disabled because it belongs to the OS/2 window type, while
    // InitProgramIconDialog preselects Presentation Manager. TypeClicked enables it later.
    TTemplate(OS2_ICON_DIALOG, "Add/remove icon", 300, 220)
        .Frame("Application", 4, 4, 292, 110)
        .Label("Full path name", 10, 14, 120)
        .Edit(OS2_PATH, 10, 24, 280, ES_UPPERCASE)
        .Label("Parameters", 10, 38, 120)
        .Edit(102, 10, 48, 280, ES_UPPERCASE)
        .Label("Working directory", 10, 62, 120)
        .Edit(103, 10, 72, 280, ES_UPPERCASE)
        .Label("Initial position  (x,y)", 10, 86, 130)
        .Edit(OS2_POSITION, 10, 96, 80)
        .Label("Initial size  (x,y)", 150, 86, 130)
        .Edit(OS2_SIZE, 150, 96, 80)
        .Label("Icon name", 8, 118, 120)
        .Edit(OS2_ICON_NAME, 8, 128, 130)
        .Label("Group name", 8, 144, 120)
        .Edit(OS2_GROUP, 8, 154, 130)
        .Radio(OS2_ADD, "Add icon", 8, 172, 60, true)
        .Radio(OS2_REMOVE, "Remove icon", 72, 172, 66)
        .Frame("Application type", 150, 116, 146, 50)
        .Radio(OS2_DOS_COMMAND, "DOS command", 156, 126, 136, true)
        .Radio(OS2_PM, "OS/2 Presentation Manager", 156, 138, 136)
        .Radio(OS2_WINDOW, "OS/2 window", 156, 150, 136)
        .Check(OS2_CLOSE_ON_EXIT, "Close window on exit", 150, 168, 146, WS_DISABLED)
        .Check(OS2_FULL_SCREEN, "Run full screen", 150, 180, 146)
        .Check(OS2_QUIET, "Do not display error messages", 8, 184, 140)
        .Register();
  }
  return OS2_ICON_DIALOG;
}

// ---- DLG_WININI and DLG_KVINI
constexpr int INI_SECTION = 101, INI_KEY = 102, INI_VALUE = 103, INI_ADD = 104, INI_REMOVE = 105;
// From 106 on, the two INI dialogs give the same numbers to different controls: 106 is List here
// but Export in the OS/2 dialog, and 107 is the file name edit here but Import there.
constexpr int WIN_INI_LIST = 106, WIN_INI_FILE = 107;
// Add, Remove, Export, Import and List run from 104 to 108 without a gap, which lets Ok find the
// chosen action with one CheckedOf call over that range.
constexpr int OS2_INI_EXPORT = 106, OS2_INI_IMPORT = 107, OS2_INI_LIST = 108, OS2_INI_BINARY = 109,
              OS2_INI_INPUT = 110, OS2_INI_OUTPUT = 111;
constexpr int WIN_INI_FILE_CHARS = 12;
// Line library string used twice: to preset the file name edit, and again in Ok when the user has
// emptied that edit.
constexpr UINT WIN_INI_DEFAULT_FILE = 640;
constexpr int WIN_INI_DEFAULT_ROOM = 8;
constexpr UINT OS2_INI_DEFAULT_FILE = 621;
constexpr int OS2_INI_DEFAULT_ROOM = 64;

// Adds the three edits both INI dialogs share, under the ids 101 to 103 that both constructors
// loop over. Returning the reference lets the caller go on chaining its own controls.
TTemplate& IniTexts(TTemplate& t) {
  return t.Label("Section", 8, 6, 120)
      .Edit(INI_SECTION, 8, 16, 140)
      .Label("Key name", 8, 32, 120)
      .Edit(INI_KEY, 8, 42, 140)
      .Label("Value", 8, 58, 120)
      .Edit(INI_VALUE, 8, 68, 140);
}

const char* WinIniTemplate() {
  if (win::FindDialogTemplate(WIN_INI_DIALOG) == nullptr) {
    // A named object, unlike in the other template functions, since a temporary could not bind to
    // the non-const reference IniTexts takes.
    TTemplate t(WIN_INI_DIALOG, "Edit  .INI", 280, 150);
    IniTexts(t)
        .Radio(INI_ADD, "Add key/value pair", 160, 16, 116, true)
        .Radio(INI_REMOVE, "Remove key/value pair", 160, 28, 116)
        .Radio(WIN_INI_LIST, "List key/value pair", 160, 40, 116)
        .Label("Initialization filename", 8, 86, 140)
        .Edit(WIN_INI_FILE, 8, 96, 80, ES_UPPERCASE)
        .Register();
  }
  return WIN_INI_DIALOG;
}

const char* Os2IniTemplate() {
  if (win::FindDialogTemplate(OS2_INI_DIALOG) == nullptr) {
    TTemplate t(OS2_INI_DIALOG, "Edit .INI", 300, 200);
    IniTexts(t)
        .Radio(INI_ADD, "Add key/value pair", 156, 16, 140, true)
        .Radio(INI_REMOVE, "Remove key/value pair", 156, 28, 140)
        .Radio(OS2_INI_EXPORT, "Export key/value pairs to file", 156, 40, 140)
        .Radio(OS2_INI_IMPORT, "Import key/value pairs from file", 156, 52, 140)
        .Radio(OS2_INI_LIST, "List key/value pairs", 156, 64, 140)
        .Check(OS2_INI_BINARY, "Display binary data", 168, 78, 128, WS_DISABLED)
        .Label("Input file", 8, 96, 120)
        .Edit(OS2_INI_INPUT, 8, 106, 284, ES_UPPERCASE)
        .Label("Output file", 8, 124, 120)
        .Edit(OS2_INI_OUTPUT, 8, 134, 284, ES_UPPERCASE)
        .Register();
  }
  return OS2_INI_DIALOG;
}

// The quoted value of an Add; false for a value the quotes could not hold.
bool QuotedValue(const std::string& typed, char (&value)[35]) {
  // Tested before anything is stored, so the caller's buffer is unchanged when the result is
  // false.
  if (typed.find('"') != std::string::npos) return false;
  // Four typed characters become six with the quotes, plus the terminating zero. The parameter is
  // a reference to an array of 35, so a field of another size does not compile.
  Store(value, "\"" + typed + "\"");
  return true;
}

// ---- DLG_PMSTOP
constexpr int PM_TITLE = 101, PM_TITLE_IS_APP = 102, PM_NO_CONFIRMATION = 103;

// The two check boxes are independent of each other, and no handler of this dialog presets them.
const char* PmCloseTemplate() {
  if (win::FindDialogTemplate(PM_CLOSE_DIALOG) == nullptr) {
    TTemplate(PM_CLOSE_DIALOG, "Close a PM application", 240, 100)
        .Label("Window title", 8, 6, 120)
        .Edit(PM_TITLE, 8, 16, 224)
        .Check(PM_TITLE_IS_APP, "Window title is the application name", 8, 34, 224)
        .Check(PM_NO_CONFIRMATION, "Close application without confirmation", 8, 48, 224)
        .Register();
  }
  return PM_CLOSE_DIALOG;
}

}  // namespace

// ---- the environment variable

DEFINE_RESPONSE_TABLE(TEnvironmentDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitEnvironmentDialog),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

// The target decides three things later on: which default files are preset, whether an input file
// is required, and which help page opens.
TEnvironmentDialog::TEnvironmentDialog(owl::TWindowsObject* parent, EnvCommandRecord* record, ScriptTarget target)
    : owl::TDialog(parent, EnvTemplate()), record_(record), target_(target) {
  // The edits are handed to this dialog as their OWL parent, which deletes them with itself, so
  // the pointers are not kept.
  new owl::TEdit(this, ENV_VALUE, VALUE_CHARS + 1);
  new owl::TEdit(this, ENV_INPUT, PATH_CHARS + 1);
  new owl::TEdit(this, ENV_OUTPUT, PATH_CHARS + 1);
  // Ok writes through record_ without testing it, so a null record is reported as a failed
  // construction here.
  if (record == nullptr) Status = owl::EXEC_FAILED;
}

void TEnvironmentDialog::InitEnvironmentDialog(owl::TMessage& msg) {
  // The base handler goes first, so that the edits made in the constructor are set up before texts
  // are put into them.
  WMInitDialog(msg);
  SendDlgItemMessage(HWindow, ENV_VARIABLE, CB_LIMITTEXT, VARIABLE_CHARS, 0);
  // Offers up to three variable names from the line library; one that comes back empty is left out
  // instead of becoming a blank entry.
  for (UINT id : {504u, 505u, 506u}) {
    const std::string name = LoadLineString(id, VARIABLE_CHARS + 1);
    if (!name.empty()) SendDlgItemMessage(HWindow, ENV_VARIABLE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
  // The combo box sorts its entries, so string 504 need not be at index 0 and is selected by its
  // text. The -1 makes the search start at the top of the list.
  const std::string first = LoadLineString(504, VARIABLE_CHARS + 1);
  if (!first.empty())
    SendDlgItemMessage(HWindow, ENV_VARIABLE, CB_SELECTSTRING, static_cast<WPARAM>(-1),
                       reinterpret_cast<LPARAM>(first.c_str()));
  SetChecked(HWindow, ENV_ADD_TEXT_BUTTON, true);
  // For OS/2 one default file is preset as both input and output. For DOS just the input is
  // preset, and the output edit is left alone.
  if (target_ == SCRIPT_TARGET_OS2) {
    const std::string file = LoadLineString(601, PATH_CHARS + 1);
    SetItemText(HWindow, ENV_INPUT, file);
    SetItemText(HWindow, ENV_OUTPUT, file);
  } else {
    SetItemText(HWindow, ENV_INPUT, LoadLineString(507, PATH_CHARS + 1));
  }
}

// Reads the four texts first and stores them after the last check, so a refused OK leaves the
// record as it was.
void TEnvironmentDialog::Ok(owl::TMessage&) {
  const std::string variable = ItemText(HWindow, ENV_VARIABLE, VARIABLE_CHARS);
  const std::string value = ItemText(HWindow, ENV_VALUE, VALUE_CHARS);
  const std::string input = ItemText(HWindow, ENV_INPUT, PATH_CHARS);
  const std::string output = ItemText(HWindow, ENV_OUTPUT, PATH_CHARS);
  if (variable.empty() || value.empty()) return;
  // With the OS/2 target an empty input file ends here silently, so the beep below is reached for
  // other targets alone.
  if (target_ == SCRIPT_TARGET_OS2 && input.empty()) return;
  if (input.empty() && !output.empty()) {
    MessageBeep(0);
    return;
  }
  Store(record_->variable, variable);
  Store(record_->value, value);
  Store(record_->inputFile, input);
  Store(record_->outputFile, output);
  const int option = CheckedOf(HWindow, ENV_ADD_TEXT_BUTTON, ENV_ADD_VARIABLE_BUTTON);
  // Button 104 gives 104 - 103 = 1 and button 105 gives 2. A result of 0 from CheckedOf is not a
  // button id and falls back to adding text.
  record_->option = static_cast<std::uint16_t>(option == 0 ? ENV_ADD_TEXT : option - ENV_ADD_TEXT_BUTTON);
  CloseWindow(IDOK);
}

void TEnvironmentDialog::Help(owl::TMessage&) { ShowHelp(HWindow, target_ == SCRIPT_TARGET_OS2 ? 102 : 54); }

// ---- the Windows group and icon

DEFINE_RESPONSE_TABLE(TGroupIconDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitGroupIconDialog),
  EV_CHILD(WIN_ADD, ActionClicked),
  EV_CHILD(WIN_REMOVE, ActionClicked),
  EV_CHILD(WIN_REPLACE, ActionClicked),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TGroupIconDialog::TGroupIconDialog(owl::TWindowsObject* parent, IconCommandRecord* record)
    : owl::TDialog(parent, WinIconTemplate()), record_(record) {
  // Covers path, parameters and directory, which share the path limit.
  for (int id = WIN_PATH; id <= WIN_DIRECTORY; ++id) new owl::TEdit(this, id, PATH_CHARS + 1);
  new owl::TEdit(this, WIN_ICON_NAME, NAME_CHARS + 1);
  new owl::TEdit(this, WIN_GROUP, NAME_CHARS + 1);
  if (record == nullptr) Status = owl::EXEC_FAILED;
}

void TGroupIconDialog::InitGroupIconDialog(owl::TMessage& msg) {
  WMInitDialog(msg);
  SetChecked(HWindow, WIN_ADD, true);
}

void TGroupIconDialog::ActionClicked(owl::TMessage& msg) {
  // Buttons also notify their parent of events other than a single click; those must not switch
  // the edits.
  if (msg.NotifyCode() != BN_CLICKED) return;
  // Removing an icon needs no program, so the three program edits are disabled for it and enabled
  // again for Add and Replace.
  EnableItems(HWindow, WIN_PATH, WIN_DIRECTORY, msg.ControlId() != WIN_REMOVE);
}

// A group name is required for all three actions. Icon name and path are required for Add and
// Replace but not for Remove.
void TGroupIconDialog::Ok(owl::TMessage&) {
  const std::string icon = ItemText(HWindow, WIN_ICON_NAME, NAME_CHARS);
  const std::string group = ItemText(HWindow, WIN_GROUP, NAME_CHARS);
  if (group.empty()) return;
  // Remove stores two names and no flag of its own: addIcon and replaceIcon keep the values the
  // record came with. The program edits are not read, even if they were filled before the action
  // was changed.
  if (IsChecked(HWindow, WIN_REMOVE)) {
    Store(record_->iconName, icon);
    Store(record_->groupName, group);
    CloseWindow(IDOK);
    return;
  }
  const std::string path = ItemText(HWindow, WIN_PATH, PATH_CHARS);
  if (icon.empty() || path.empty()) return;
  if (IsChecked(HWindow, WIN_REPLACE)) record_->replaceIcon = 1;
  else record_->addIcon = 1;
  Store(record_->iconName, icon);
  Store(record_->groupName, group);
  Store(record_->programPath, path);
  Store(record_->parameters, ItemText(HWindow, WIN_PARAMETERS, PATH_CHARS));
  Store(record_->workingDirectory, ItemText(HWindow, WIN_DIRECTORY, PATH_CHARS));
  CloseWindow(IDOK);
}

void TGroupIconDialog::Help(owl::TMessage&) { ShowHelp(HWindow, 50); }

// ---- the OS/2 program object

DEFINE_RESPONSE_TABLE(TProgramIconDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitProgramIconDialog),
  EV_CHILD(OS2_ADD, ActionClicked),
  EV_CHILD(OS2_REMOVE, ActionClicked),
  EV_CHILD(OS2_DOS_COMMAND, TypeClicked),
  EV_CHILD(OS2_PM, TypeClicked),
  EV_CHILD(OS2_WINDOW, TypeClicked),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TProgramIconDialog::TProgramIconDialog(owl::TWindowsObject* parent, IconCommandRecord* record)
    : owl::TDialog(parent, Os2IconTemplate()), record_(record) {
  // The bound 103 is the working directory edit, so the loop covers path, parameters and
  // directory.
  for (int id = OS2_PATH; id <= 103; ++id) new owl::TEdit(this, id, PATH_CHARS + 1);
  new owl::TEdit(this, OS2_POSITION, POSITION_CHARS + 1);
  new owl::TEdit(this, OS2_SIZE, POSITION_CHARS + 1);
  new owl::TEdit(this, OS2_ICON_NAME, NAME_CHARS + 1);
  new owl::TEdit(this, OS2_GROUP, NAME_CHARS + 1);
  if (record == nullptr) Status = owl::EXEC_FAILED;
}

void TProgramIconDialog::InitProgramIconDialog(owl::TMessage& msg) {
  WMInitDialog(msg);
  // These presets have to agree with the template: Presentation Manager is chosen, so the disabled
  // "Close window on exit" box matches from the start.
  for (int id : {OS2_ADD, OS2_PM, OS2_FULL_SCREEN, OS2_QUIET}) SetChecked(HWindow, id, true);
}

// Enables what describes a new program object when Add is clicked and disables it for Remove; the
// icon and group names stay usable for both.
void TProgramIconDialog::ActionClicked(owl::TMessage& msg) {
  if (msg.NotifyCode() != BN_CLICKED) return;
  const bool add = msg.ControlId() == OS2_ADD;
  EnableItems(HWindow, OS2_PATH, OS2_SIZE, add);
  EnableItems(HWindow, OS2_DOS_COMMAND, OS2_WINDOW, add);
  EnableItem(HWindow, OS2_FULL_SCREEN, add);
  EnableItem(HWindow, OS2_QUIET, add);
  // Depends on two choices at once: going back to Add enables this box again just when the OS/2
  // window type is still selected.
  EnableItem(HWindow, OS2_CLOSE_ON_EXIT, add && IsChecked(HWindow, OS2_WINDOW));
}

void TProgramIconDialog::TypeClicked(owl::TMessage& msg) {
  if (msg.NotifyCode() != BN_CLICKED) return;
  const bool window = msg.ControlId() == OS2_WINDOW;
  // Cleared as well as disabled, so a mark made for an OS/2 window does not come back when the
  // user returns to that type.
  if (!window) SetChecked(HWindow, OS2_CLOSE_ON_EXIT, false);
  EnableItem(HWindow, OS2_CLOSE_ON_EXIT, window);
}

// For Remove, the group name is the one required edit, and the record gets the two names and the
// quiet flag without addIcon.
void TProgramIconDialog::Ok(owl::TMessage&) {
  const std::string icon = ItemText(HWindow, OS2_ICON_NAME, NAME_CHARS);
  const std::string group = ItemText(HWindow, OS2_GROUP, NAME_CHARS);
  if (group.empty()) return;
  const bool add = IsChecked(HWindow, OS2_ADD);
  if (add) {
    const std::string path = ItemText(HWindow, OS2_PATH, PATH_CHARS);
    const std::string directory = ItemText(HWindow, 103, PATH_CHARS);
    // The last check before the record is written. Unlike the Windows dialog, this one also
    // requires a working directory.
    if (icon.empty() || path.empty() || directory.empty()) return;
    record_->addIcon = 1;
    Store(record_->programPath, path);
    Store(record_->parameters, ItemText(HWindow, 102, PATH_CHARS));
    Store(record_->workingDirectory, directory);
    Store(record_->position, ItemText(HWindow, OS2_POSITION, POSITION_CHARS));
    Store(record_->size, ItemText(HWindow, OS2_SIZE, POSITION_CHARS));
    // One type flag is set for the selected button, and closeOnExit is stored in the OS/2 window
    // branch alone, so it is untouched for the other types.
    if (IsChecked(HWindow, OS2_PM)) record_->presentationManager = 1;
    else if (IsChecked(HWindow, OS2_DOS_COMMAND)) record_->dosCommand = 1;
    else if (IsChecked(HWindow, OS2_WINDOW)) {
      record_->os2Window = 1;
      record_->closeOnExit = IsChecked(HWindow, OS2_CLOSE_ON_EXIT) ? 1 : 0;
    }
    record_->fullScreen = IsChecked(HWindow, OS2_FULL_SCREEN) ? 1 : 0;
  }
  Store(record_->iconName, icon);
  Store(record_->groupName, group);
  // Stored for Remove too, although ActionClicked disables the box then; the value is the state
  // the box was left in.
  record_->quiet = IsChecked(HWindow, OS2_QUIET) ? 1 : 0;
  CloseWindow(IDOK);
}

void TProgramIconDialog::Help(owl::TMessage&) { ShowHelp(HWindow, 98); }

// ---- the Windows profile

DEFINE_RESPONSE_TABLE(TWinIniDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitWinIniDialog),
  EV_CHILD(INI_ADD, ActionClicked),
  EV_CHILD(INI_REMOVE, ActionClicked),
  EV_CHILD(WIN_INI_LIST, ActionClicked),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TWinIniDialog::TWinIniDialog(owl::TWindowsObject* parent, IniCommandRecord* record)
    : owl::TDialog(parent, WinIniTemplate()), record_(record) {
  for (int id = INI_SECTION; id <= INI_VALUE; ++id) new owl::TEdit(this, id, INI_TEXT_CHARS + 1);
  new owl::TEdit(this, WIN_INI_FILE, WIN_INI_FILE_CHARS + 1);
  if (record == nullptr) Status = owl::EXEC_FAILED;
}

void TWinIniDialog::InitWinIniDialog(owl::TMessage& msg) {
  WMInitDialog(msg);
  SetItemText(HWindow, WIN_INI_FILE, LoadLineString(WIN_INI_DEFAULT_FILE, WIN_INI_DEFAULT_ROOM));
  SetChecked(HWindow, INI_ADD, true);
}

// The value edit is enabled for Add alone, in step with Ok, which reads a value for no other
// action.
void TWinIniDialog::ActionClicked(owl::TMessage& msg) {
  if (msg.NotifyCode() != BN_CLICKED) return;
  const bool add = msg.ControlId() == INI_ADD;
  if (!add) SetItemText(HWindow, INI_VALUE, "");
  EnableItem(HWindow, INI_VALUE, add);
}

void TWinIniDialog::Ok(owl::TMessage&) {
  std::string file = ItemText(HWindow, WIN_INI_FILE, WIN_INI_FILE_CHARS);
  // An emptied file name is not an error here: the default is loaded again, so the user may clear
  // the edit.
  if (file.empty()) file = LoadLineString(WIN_INI_DEFAULT_FILE, WIN_INI_DEFAULT_ROOM);
  const std::string section = ItemText(HWindow, INI_SECTION, INI_TEXT_CHARS);
  const std::string key = ItemText(HWindow, INI_KEY, INI_TEXT_CHARS);
  // Section and key are required for listing and removing as well, not just for Add.
  if (section.empty() || key.empty()) return;
  // Changes are gathered in a copy and assigned back in one step at the end, so the returns below
  // leave the caller's record untouched.
  IniCommandRecord r = *record_;
  if (IsChecked(HWindow, INI_ADD)) {
    const std::string value = ItemText(HWindow, INI_VALUE, INI_TEXT_CHARS);
    if (value.empty()) return;
    if (!QuotedValue(value, r.value)) {
      MessageBeep(0);
      return;
    }
    r.addPair = 1;
  } else if (IsChecked(HWindow, WIN_INI_LIST)) {
    r.listPairs = 1;
  } else {
    r.removePair = 1;
  }
  Store(r.inputFile, file);
  Store(r.section, section);
  Store(r.keyName, key);
  *record_ = r;
  CloseWindow(IDOK);
}

void TWinIniDialog::Help(owl::TMessage&) { ShowHelp(HWindow, 52); }

// ---- the OS/2 profile

DEFINE_RESPONSE_TABLE(TOs2IniDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitOs2IniDialog),
  EV_CHILD(INI_ADD, ActionClicked),
  EV_CHILD(INI_REMOVE, ActionClicked),
  EV_CHILD(OS2_INI_EXPORT, ActionClicked),
  EV_CHILD(OS2_INI_IMPORT, ActionClicked),
  EV_CHILD(OS2_INI_LIST, ActionClicked),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TOs2IniDialog::TOs2IniDialog(owl::TWindowsObject* parent, IniCommandRecord* record)
    : owl::TDialog(parent, Os2IniTemplate()), record_(record) {
  for (int id = INI_SECTION; id <= INI_VALUE; ++id) new owl::TEdit(this, id, INI_TEXT_CHARS + 1);
  new owl::TEdit(this, OS2_INI_INPUT, PATH_CHARS + 1);
  new owl::TEdit(this, OS2_INI_OUTPUT, PATH_CHARS + 1);
  if (record == nullptr) Status = owl::EXEC_FAILED;
}

void TOs2IniDialog::InitOs2IniDialog(owl::TMessage& msg) {
  WMInitDialog(msg);
  const std::string file = LoadLineString(OS2_INI_DEFAULT_FILE, OS2_INI_DEFAULT_ROOM);
  // The same default serves as input and output, which by default makes the command work on one
  // file.
  SetItemText(HWindow, OS2_INI_INPUT, file);
  SetItemText(HWindow, OS2_INI_OUTPUT, file);
  SetChecked(HWindow, INI_ADD, true);
}

// The binary box belongs to List; choosing another action clears and disables it. The value edit
// stays enabled throughout, unlike in the Windows dialog.
void TOs2IniDialog::ActionClicked(owl::TMessage& msg) {
  if (msg.NotifyCode() != BN_CLICKED) return;
  const bool list = msg.ControlId() == OS2_INI_LIST;
  if (!list) SetChecked(HWindow, OS2_INI_BINARY, false);
  EnableItem(HWindow, OS2_INI_BINARY, list);
}

void TOs2IniDialog::Ok(owl::TMessage&) {
  const std::string input = ItemText(HWindow, OS2_INI_INPUT, PATH_CHARS);
  const std::string output = ItemText(HWindow, OS2_INI_OUTPUT, PATH_CHARS);
  // Both files are required whatever the action, even for List.
  if (input.empty() || output.empty()) return;
  const std::string section = ItemText(HWindow, INI_SECTION, INI_TEXT_CHARS);
  const std::string key = ItemText(HWindow, INI_KEY, INI_TEXT_CHARS);
  IniCommandRecord r = *record_;
  const int action = CheckedOf(HWindow, INI_ADD, OS2_INI_LIST);
  // List is the one action accepted without a section; section and key are then stored as typed,
  // possibly empty.
  if (action == OS2_INI_LIST) {
    r.listPairs = 1;
    r.binaryData = IsChecked(HWindow, OS2_INI_BINARY) ? 1 : 0;
  } else {
    if (section.empty()) return;
    if (action == INI_ADD) {
      const std::string value = ItemText(HWindow, INI_VALUE, INI_TEXT_CHARS);
      // The key is required for Add alone. Remove, Export and Import go through with a section and
      // an empty key.
      if (key.empty() || value.empty()) return;
      if (!QuotedValue(value, r.value)) {
        MessageBeep(0);
        return;
      }
      r.addPair = 1;
    } else if (action == INI_REMOVE) {
      r.removePair = 1;
    } else if (action == OS2_INI_EXPORT) {
      r.exportPairs = 1;
    } else if (action == OS2_INI_IMPORT) {
      r.importPairs = 1;
    }
  }
  Store(r.section, section);
  Store(r.keyName, key);
  Store(r.inputFile, input);
  Store(r.outputFile, output);
  *record_ = r;
  CloseWindow(IDOK);
}

void TOs2IniDialog::Help(owl::TMessage&) { ShowHelp(HWindow, 100); }

// ---- closing a PM application

DEFINE_RESPONSE_TABLE(TPmCloseDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TPmCloseDialog::TPmCloseDialog(owl::TWindowsObject* parent, PmCloseCommandRecord* record)
    : owl::TDialog(parent, PmCloseTemplate()), record_(record) {
  new owl::TEdit(this, PM_TITLE, NAME_CHARS + 1);
  if (record == nullptr) Status = owl::EXEC_FAILED;
}

// The title is the one required entry. Both flags are written as 0 or 1 on every accepted OK, so
// old values in the record do not survive.
void TPmCloseDialog::Ok(owl::TMessage&) {
  const std::string title = ItemText(HWindow, PM_TITLE, NAME_CHARS);
  if (title.empty()) return;
  Store(record_->windowTitle, title);
  record_->titleIsAppName = IsChecked(HWindow, PM_TITLE_IS_APP) ? 1 : 0;
  record_->noConfirmation = IsChecked(HWindow, PM_NO_CONFIRMATION) ? 1 : 0;
  CloseWindow(IDOK);
}

void TPmCloseDialog::Help(owl::TMessage&) { ShowHelp(HWindow, 114); }

}  // namespace script
