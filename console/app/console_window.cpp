// The console's main window: its response table, the lists and their selection rules, the package
// commands, help and the About box. Start-up and shutdown are in console_startup.cpp, scheduling
// and cancelling jobs in job_commands.cpp.
#include "console/app/console_window.h"

#include <string>

#include "catalogue/catalogue_ids.h"
#include "console/app/console_resources.h"
#include "console/app/package_delete_dialog.h"
#include "console/app/package_dir_files.h"
#include "console/app/package_list.h"
#include "console/editors/contents_list_dialog.h"
#include "console/editors/dist_list_dialog.h"
#include "console/editors/package_dialog.h"
#include "console/file_name_dialog.h"
#include "console/messages.h"
#include "console/modal_dialog.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "console/result_codes.h"
#include "console/script/script_editor.h"
#include "platform/codec/codec.h"
#include "platform/format/format.h"

namespace console {

// Runs the console's main dialog: the response table leads messages, list notifications and menu
// commands to the methods below. The packages exist twice, as the linked list packages_ and as the
// lines of packageBox_, in the same order, so that a line's index finds its record. A change goes
// to the package's file first, and ReloadPackageList then builds both anew. The package and editor
// commands first ask AnsweredByHelp, which turns a command chosen in help mode into a help topic.
// The two variables here keep the line last deselected, so that ListNotify can select it again.
int savedPackageSel = 0;
int savedListSel = 0;

namespace {

constexpr const char* LIST_PATTERN = "*.sdf";
constexpr int LIST_NAME_ROOM = 25;  // a list's name, up to 24 characters

void ShowWarning(HWND owner, const char* text) { MessageBox(owner, text, "Warning", MB_OK | MB_ICONEXCLAMATION); }

}  // namespace

// StartConsole stands in for the base class on WM_INITDIALOG and therefore calls WMInitDialog
// itself. EV_CHILD entries go by control id, EV_COMMAND entries by menu command.
DEFINE_RESPONSE_TABLE(TConsoleWindow, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, StartConsole),
  EV_MESSAGE(WM_DESTROY, StopConsole),
  EV_MESSAGE(WM_PAINT, PaintBackground),
  EV_MESSAGE(WM_ENTERIDLE, EnterMenuHelpMode),
  EV_MESSAGE(WM_LIST_DELETE_KEY, DeleteSelectedEntry),
  EV_CHILD(ID_PACKAGE_LIST, PackageListNotify),
  EV_CHILD(ID_DIST_LIST, DistListNotify),
  EV_CHILD(ID_SCHEDULE, ScheduleDistribution),
  EV_CHILD(ID_HELP, Help),
  EV_COMMAND(CM_NEW_PACKAGE, NewPackage),
  EV_COMMAND(CM_OPEN_PACKAGE, OpenPackage),
  EV_COMMAND(CM_DELETE_PACKAGE, DeletePackage),
  EV_COMMAND(CM_CANCEL_JOB, CancelJob),
  EV_COMMAND(CM_UNUSED, Unused),
  EV_COMMAND(CM_CONTENTS_LISTS, ContentsLists),
  EV_COMMAND(CM_SCRIPTS, Scripts),
  EV_COMMAND(CM_DIST_LISTS, DistributionLists),
  EV_COMMAND(CM_ACTIVE_JOBS, ActiveJobs),
  EV_COMMAND(CM_COMPLETED_JOBS, CompletedJobs),
  EV_COMMAND(CM_PROBLEM_JOBS, ProblemJobs),
  EV_COMMAND(CM_NODE_STATUS, NodeStatus),
  EV_COMMAND(CM_HELP_CONTENTS, HelpContents),
  EV_COMMAND(CM_HELP_GLOSSARY, HelpGlossary),
  EV_COMMAND(CM_HELP_SEARCH, HelpSearch),
  EV_COMMAND(CM_ABOUT, About),
  EV_COMMAND(owl::CM_EXIT, Exit),
END_RESPONSE_TABLE;

// The list boxes attach by id to the controls that the template creates. As children of this
// window they are deleted with it, so the destructor frees only the packages.
TConsoleWindow::TConsoleWindow() : owl::TDialog(nullptr, CONSOLE_DIALOG) {
  packageBox_ = new TDelNotifyListBox(this, ID_PACKAGE_LIST);
  listBox_ = new TDelNotifyListBox(this, ID_DIST_LIST);
}

// StopConsole frees the list as well, so after a normal end this is the second call:
// FreePackageList has to leave packages_ fit to be freed again.
TConsoleWindow::~TConsoleWindow() { FreePackageList(packages_); }

// Every caller in this class passes a dialog fresh from new and keeps no pointer to it. The result
// is compared with IDOK where the dialog's outcome matters.
int TConsoleWindow::RunModal(owl::TDialog* dialog, bool reportFailure) {
  return RunConsoleDialog(this, dialog, reportFailure);
}

// ---- the lists ----------------------------------------------------------------------------------

void TConsoleWindow::ReloadPackageList() {
  // The lines go before the records, so that no line is left standing for a freed record.
  packageBox_->ClearList();
  FreePackageList(packages_);
  packages_ = LoadPackageList(HWindow);
  // Line n must be the nth record, since SelectedPackage looks the record up by the line's index.
  for (const PackageRecord* entry = packages_; entry != nullptr; entry = entry->next)
    packageBox_->AddString(entry->displayText);
  lastPackageSel = -1;
}

void TConsoleWindow::FillDistributionLists() {
  FillFileList(*listBox_, LIST_PATTERN);
  lastListSel = -1;
}

// Gives null when no line is selected, which callers must test. The record still belongs to
// packages_ and is gone after the next ReloadPackageList.
PackageRecord* TConsoleWindow::SelectedPackage() const { return NthPackage(packages_, packageBox_->GetSelIndex()); }

// The -1 starts the search at the first line.
void TConsoleWindow::SelectPackageByText(const char* text) { packageBox_->SetSelString(text, -1); }

void TConsoleWindow::ListNotify(owl::TListBox& list, int& lastSel, int& savedSel, owl::TMessage& msg) {
  const int code = msg.NotifyCode();
  const int index = list.GetSelIndex();
  if (code == LBN_SELCHANGE && index == lastSel) {
    if (index >= 0) {
      savedSel = index;
      list.SetSelIndex(-1);
    } else {
      list.SetSelIndex(savedSel);
    }
    // Changing the selection from code sends no LBN_SELCHANGE, so lastSel has to be brought up to
    // date by hand.
    lastSel = list.GetSelIndex();
    return;
  }
  if (code == LBN_DBLCLK) {
    // The click before it may have deselected the entry: it is selected again.
    if (index < 0) list.SetSelIndex(savedSel);
    lastSel = list.GetSelIndex();
    return;
  }
  lastSel = index;
  DefaultProcessing(msg);
}

void TConsoleWindow::PackageListNotify(owl::TMessage& msg) {
  ListNotify(*packageBox_, lastPackageSel, savedPackageSel, msg);
  // Must come after ListNotify, which has selected the entry again if the first click of the pair
  // removed it. With no entry at all, OpenPackage goes on to a new package.
  if (msg.NotifyCode() == LBN_DBLCLK) OpenPackage(msg);
}

// A double click opens the distribution list editor on the list chosen again; afterwards the
// lists are refilled and the list of the same name chosen again.
void TConsoleWindow::DistListNotify(owl::TMessage& msg) {
  ListNotify(*listBox_, lastListSel, savedListSel, msg);
  if (msg.NotifyCode() != LBN_DBLCLK) return;
  char name[LIST_NAME_ROOM] = {};
  if (listBox_->GetSelIndex() >= 0) listBox_->GetSelString(name, sizeof name);
  RunDistListEditor(name);
  // The name was copied before the editor ran, because RunDistListEditor refills the box. If the
  // list no longer exists, the search gives a negative index and nothing is selected.
  if (name[0] != 0) listBox_->SetSelIndex(listBox_->FindExactString(name));
  lastListSel = listBox_->GetSelIndex();
}

// The name "EAST" becomes EAST.sdf in the packages directory. With a null or empty name, or one
// that cannot be joined, the editor gets an empty path.
void TConsoleWindow::RunDistListEditor(const char* listName) {
  std::string path;
  if (listName != nullptr && *listName != 0 &&
      !JoinPath(codec::TextOf(g_console.packagesDir), std::string(listName) + ".sdf", path))
    path.clear();
  // path outlives the modal run, so the pointer stays valid while the dialog is open. The refill
  // follows whatever the result is.
  RunModal(new TDistListDialog(this, path.c_str()));
  FillDistributionLists();
}

// WParam carries the id of the list box in which the key was pressed.
void TConsoleWindow::DeleteSelectedEntry(owl::TMessage& msg) {
  if (msg.WParam == ID_PACKAGE_LIST) DeletePackage(msg);
  else if (msg.WParam == ID_DIST_LIST) DeleteDistributionList();
}

void TConsoleWindow::DeleteDistributionList() {
  char name[LIST_NAME_ROOM] = {};
  if (listBox_->GetSelIndex() < 0 || listBox_->GetSelString(name, sizeof name) <= 0) return;
  const std::string question = format::Format("%s: %s?", {"Delete Distribution List", name});
  if (MessageBox(HWindow, question.c_str(), "Confirm", MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
  DeleteDistributionListFiles(HWindow, name);
  FillDistributionLists();
}

// ---- package files ------------------------------------------------------------------------------

bool TConsoleWindow::StorePackage(const common::JobControlRecord& record, const char* displayText, bool create,
                                  const char* existingPath) {
  std::string path = existingPath;
  const ConsoleResult rc = create ? CreatePackageFile(record, codec::TextOf(g_console.packagesDir), path)
                                  : WriteJobControlFile(path, record);
  if (rc != RC_OK) {
    // A creation that fails before it has settled on a file name leaves path empty; the message
    // then names the directory instead.
    if (path.empty()) path = codec::TextOf(g_console.packagesDir);
    ShowStringMessage(HWindow, static_cast<UINT>(rc), catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION, path, rc);
    return false;
  }
  // The reload frees the old records, and displayText is read after it. Callers must therefore
  // pass text of their own copy, as both Store methods do, and not that of an entry in packages_.
  ReloadPackageList();
  SelectPackageByText(displayText);
  return true;
}

// Works on a copy because BuildDisplayText writes into the record, while filled is const.
// StorePackage picks the file name itself here, hence the empty path.
bool TConsoleWindow::StoreNewPackage(const PackageRecord& filled) {
  PackageRecord entry = filled;
  BuildDisplayText(entry);
  return StorePackage(PackageFileRecord(entry, false), entry.displayText, true, "");
}

bool TConsoleWindow::StoreOpenedPackage(const PackageRecord& filled) {
  PackageRecord entry = filled;
  BuildDisplayText(entry);
  // Writes back to the file the package was read from, even if its name was edited.
  return StorePackage(PackageFileRecord(entry, true), entry.displayText, false, entry.packageFilePath);
}

// ---- commands -----------------------------------------------------------------------------------

// Every help request ends help mode: F1 held on a Help item must not turn the next command into help.
void TConsoleWindow::ShowHelp(UINT command, UINT_PTR data) {
  helpMode = 0;
  WinHelp(HWindow, CONSOLE_HELP_FILE, command, data);
}

// On true the help topic has been shown and the caller must return without carrying out its
// command. The mode is cleared on the way, so the command works normally the next time.
bool TConsoleWindow::AnsweredByHelp(UINT context) {
  if (helpMode == 0) return false;
  ShowHelp(HELP_CONTEXT, context);
  return true;
}

void TConsoleWindow::EnterMenuHelpMode(owl::TMessage& msg) {
  // While a menu is open, Windows sends WM_ENTERIDLE with MSGF_MENU; the high bit of GetKeyState
  // tells that F1 is down.
  if (msg.WParam == MSGF_MENU && (GetKeyState(VK_F1) & 0x8000) != 0) {
    helpMode = 1;
    // The posted Enter makes the menu choose its highlighted item. The item's command then arrives
    // with helpMode set and is answered with help.
    PostMessage(HWindow, WM_KEYDOWN, VK_RETURN, 0);
    return;
  }
  DefaultProcessing(msg);
}

void TConsoleWindow::PaintBackground(owl::TMessage&) {
  PAINTSTRUCT paint;
  // BeginPaint and EndPaint also mark the area as painted; without them Windows would keep sending
  // WM_PAINT.
  HDC dc = BeginPaint(HWindow, &paint);
  RECT client;
  GetClientRect(HWindow, &client);
  FillRect(dc, &client, reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  EndPaint(HWindow, &paint);
}

void TConsoleWindow::NewPackage(owl::TMessage&) {
  if (AnsweredByHelp(HELP_CONSOLE)) return;
  PackageRecord filled;
  if (RunModal(new TPackageDialog(this, &filled)) == IDOK) StoreNewPackage(filled);
}

// The dialog edits a copy: the list's entry changes only through the reload after the file is written.
void TConsoleWindow::OpenPackage(owl::TMessage& msg) {
  if (AnsweredByHelp(HELP_CONSOLE)) return;
  const PackageRecord* selected = SelectedPackage();
  if (selected == nullptr) {
    // helpMode is 0 by now, so the same test in NewPackage lets the command through.
    NewPackage(msg);
    return;
  }
  PackageRecord copy = *selected;
  if (RunModal(new TPackageDialog(this, &copy)) == IDOK) StoreOpenedPackage(copy);
}

void TConsoleWindow::DeletePackage(owl::TMessage&) {
  if (AnsweredByHelp(HELP_CONSOLE)) return;
  PackageRecord* package = SelectedPackage();
  if (package == nullptr) {
    ShowWarning(HWindow, "A package must be selected for deletion.");
    return;
  }
  // package points into packages_, which the reload frees, so it must not be used after this line.
  if (RunModal(new TPackageDeleteDialog(this, package, packages_), false) == IDOK) ReloadPackageList();
}

void TConsoleWindow::Unused(owl::TMessage&) {}

// The selected package's contents list: a name that holds a backslash or a colon is a path as it
// stands, a bare name is in the packages directory.
void TConsoleWindow::ContentsLists(owl::TMessage&) {
  if (AnsweredByHelp(HELP_CONSOLE)) return;
  char path[129] = {};
  const PackageRecord* package = SelectedPackage();
  const std::string_view name = package != nullptr ? codec::TextOf(package->contentsListName) : std::string_view();
  std::string joined;
  // "C:\LISTS\A.SCF" is taken as it is, while "A.SCF" gets the packages directory in front.
  // Without a package, or when joining fails, path stays empty.
  if (name.find_first_of("\\:") != std::string_view::npos) codec::CopyText(path, name);
  else if (!name.empty() && JoinPath(codec::TextOf(g_console.packagesDir), name, joined)) codec::CopyText(path, joined);
  RunModal(new TContentsListDialog(this, path));
}

void TConsoleWindow::DistributionLists(owl::TMessage&) {
  if (AnsweredByHelp(HELP_CONSOLE)) return;
  char name[LIST_NAME_ROOM] = {};
  if (listBox_->GetSelIndex() >= 0) listBox_->GetSelString(name, sizeof name);
  // Unlike a double click, this leaves no list selected after the refill.
  RunDistListEditor(name);
}

// The script editor on the selected package's script: its name as it stands when it names a
// directory or drive, else in the packages directory; an empty path without one.
void TConsoleWindow::Scripts(owl::TMessage&) {
  if (AnsweredByHelp(HELP_CONSOLE)) return;
  char path[MAX_PATH_TEXT + 1] = {};
  const PackageRecord* package = SelectedPackage();
  const std::string_view script = package != nullptr ? codec::TextOf(package->scriptName) : std::string_view();
  std::string joined;
  if (script.find_first_of("\\:") != std::string_view::npos) joined = script;
  else if (!script.empty() && !JoinPath(codec::TextOf(g_console.packagesDir), script, joined)) joined.clear();
  codec::CopyText(path, joined);
  RunModal(new script::TScriptEditorDialog(this, path));
}

void TConsoleWindow::Help(owl::TMessage&) { ShowHelp(HELP_CONTEXT, HELP_CONSOLE); }
void TConsoleWindow::HelpContents(owl::TMessage&) { ShowHelp(HELP_CONTENTS, 0); }
void TConsoleWindow::HelpGlossary(owl::TMessage&) { ShowHelp(HELP_CONTEXT, HELP_GLOSSARY); }
// HELP_PARTIALKEY takes its data as a pointer to the search text, hence the cast.
void TConsoleWindow::HelpSearch(owl::TMessage&) { ShowHelp(HELP_PARTIALKEY, reinterpret_cast<UINT_PTR>("")); }

void TConsoleWindow::About(owl::TMessage&) {
  // About has no help topic and does not ask AnsweredByHelp, so it ends help mode itself;
  // otherwise the next command would open help.
  helpMode = 0;
  RunModal(new owl::TDialog(this, ABOUT_DIALOG));
}

// The window's WM_DESTROY then brings StopConsole, which releases the drive and stops the record
// manager.
void TConsoleWindow::Exit(owl::TMessage&) { CloseWindow(IDCANCEL); }

}  // namespace console
