// The package dialog: see package_dialog.h.
#include "console/editors/package_dialog.h"

#include <string>

#include "console/editors/contents_list_dialog.h"
#include "console/editors/editor_support.h"
#include "console/script/script_editor.h"
#include "console/file_name_dialog.h"
#include "console/path_helpers.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"

namespace console {
namespace {

using D = TPackageDialog;

// Edits one package record through a dialog whose fields are filled at WM_INITDIALOG and written
// back in Ok. Picking a list entry copies it into the name field beside it, and that field is what
// counts afterwards. The two edit buttons turn the field into a full path, lend the buffer to a
// modal editor and read the name back from the same buffer. Extensions are cut and put on again
// whenever a field becomes a path or a stored name.
constexpr const char* CONTENTS_PATTERN = "*.scf";
constexpr const char* SCRIPT_PATTERN = "*.kva";
constexpr int NAME_ROOM = 49;
constexpr int VERSION_ROOM = 6;
// Counts characters without the terminator, unlike the ROOM values, so these fields are read with
// BASE_NAME_LIMIT + 1.
constexpr int BASE_NAME_LIMIT = 8;
constexpr int LIST_ENTRY_ROOM = 25;

void RegisterPackageTemplate() {
  if (win::FindDialogTemplate(D::RESOURCE_NAME) != nullptr) return;
  constexpr DWORD EDIT = WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL;
  // LBS_NOTIFY makes the boxes send LBN_SELCHANGE, without which TakeSelection would never fill a
  // name field.
  constexpr DWORD LIST = WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP | LBS_SORT | LBS_NOTIFY;
  constexpr DWORD PUSH = WS_TABSTOP | BS_PUSHBUTTON;
  win::DialogTemplate dialog;
  dialog.resourceName = D::RESOURCE_NAME;
  dialog.caption = "Package Information";
  dialog.x = 30;
  dialog.y = 20;
  dialog.cx = 250;
  dialog.cy = 200;
  // The order of the entries is also the tab order. Labels and group boxes get -1 because no code
  // addresses them.
  dialog.controls = {
      {-1, "STATIC", "Name:", SS_LEFT, 8, 8, 40, 10},
      {D::ID_NAME, "EDIT", "", EDIT, 50, 6, 190, 12},
      {-1, "STATIC", "Version:", SS_LEFT, 8, 24, 40, 10},
      {D::ID_VERSION, "EDIT", "", EDIT, 50, 22, 40, 12},
      {-1, "BUTTON", "Contents List Name:", BS_GROUPBOX, 8, 40, 114, 30},
      {D::ID_CONTENTS_NAME, "EDIT", "", EDIT, 14, 52, 100, 12},
      {-1, "BUTTON", "Script Name:", BS_GROUPBOX, 128, 40, 114, 30},
      {D::ID_SCRIPT_NAME, "EDIT", "", EDIT, 134, 52, 100, 12},
      {-1, "STATIC", "Contents Lists:", SS_LEFT, 8, 76, 100, 10},
      {D::ID_CONTENTS_LISTS, "LISTBOX", "", LIST, 8, 88, 114, 64},
      {-1, "STATIC", "Scripts:", SS_LEFT, 128, 76, 100, 10},
      {D::ID_SCRIPTS, "LISTBOX", "", LIST, 128, 88, 114, 64},
      {D::ID_EDIT_CONTENTS, "BUTTON", "Edit &Contents List", PUSH | WS_GROUP, 8, 158, 114, 14},
      {D::ID_EDIT_SCRIPT, "BUTTON", "Edit &Script", PUSH, 128, 158, 114, 14},
      {IDOK, "BUTTON", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 30, 180, 48, 14},
      {IDCANCEL, "BUTTON", "Cancel", PUSH, 100, 180, 48, 14},
      {D::ID_HELP, "BUTTON", "&Help", PUSH, 170, 180, 48, 14},
  };
  win::RegisterDialogTemplate(dialog);
}

// Passes the name through so that registration can happen inside the base class initializer,
// before TDialog is given the name.
const char* Registered(const char* name) {
  RegisterPackageTemplate();
  return name;
}

// A base name field as a file name of the packages directory: cut at its first '.', the extension
// appended; empty stays empty.
std::string StoredName(const std::string& field, const char* extension) {
  if (field.empty()) return {};
  // "A.B" with ".scf" becomes "A.scf". Without a dot, find gives npos and substr keeps the whole
  // field.
  return field.substr(0, field.find('.')) + extension;
}

}  // namespace

// Ok needs no entry because it overrides a virtual of TDialog, and Cancel is left to the base
// class.
DEFINE_RESPONSE_TABLE(TPackageDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitPackageDialog),
  EV_CHILD(TPackageDialog::ID_CONTENTS_LISTS, ContentsListsNotify),
  EV_CHILD(TPackageDialog::ID_SCRIPTS, ScriptsNotify),
  EV_CHILD(TPackageDialog::ID_EDIT_CONTENTS, EditContentsList),
  EV_CHILD(TPackageDialog::ID_EDIT_SCRIPT, EditScript),
  EV_CHILD(TPackageDialog::ID_HELP, Help),
END_RESPONSE_TABLE;

TPackageDialog::TPackageDialog(owl::TWindowsObject* parent, PackageRecord* package)
    : owl::TDialog(parent, Registered(RESOURCE_NAME)), package_(package) {
  // InitPackageDialog and Ok use package_ unchecked, so a null record has to fail the dialog here.
  // The controls are still constructed, and like the others they belong to this window, which
  // deletes them.
  if (package == nullptr) Status = owl::EXEC_FAILED;
  name_ = new owl::TEdit(this, ID_NAME, NAME_ROOM);
  version_ = new owl::TEdit(this, ID_VERSION, VERSION_ROOM);
  contentsName_ = new TFileNameEdit(this, ID_CONTENTS_NAME, BASE_NAME_LIMIT);
  scriptName_ = new TFileNameEdit(this, ID_SCRIPT_NAME, BASE_NAME_LIMIT);
  contentsLists_ = new owl::TListBox(this, ID_CONTENTS_LISTS);
  scripts_ = new owl::TListBox(this, ID_SCRIPTS);
}

void TPackageDialog::InitPackageDialog(owl::TMessage& msg) {
  // Must come first: it ties the control objects to their windows, which the SetText and fill
  // calls below need.
  WMInitDialog(msg);
  name_->SetText(package_->name);
  version_->SetText(package_->version);
  contentsName_->SetText(BaseNameNoExt(codec::TextOf(package_->contentsListName)).c_str());
  scriptName_->SetText(BaseNameNoExt(codec::TextOf(package_->scriptName)).c_str());
  FillFileList(*contentsLists_, CONTENTS_PATTERN);
  FillFileList(*scripts_, SCRIPT_PATTERN);
}

void TPackageDialog::TakeSelection(owl::TMessage& msg, owl::TListBox& list, owl::TEdit& field) {
  char entry[LIST_ENTRY_ROOM] = {};
  // The handler receives every notification of the box, so other codes are passed over, and a
  // negative result means nothing is selected and the field keeps its text.
  if (msg.NotifyCode() == LBN_SELCHANGE && list.GetSelString(entry, sizeof entry) >= 0) field.SetText(entry);
  DefaultProcessing(msg);
}

void TPackageDialog::ContentsListsNotify(owl::TMessage& msg) { TakeSelection(msg, *contentsLists_, *contentsName_); }
void TPackageDialog::ScriptsNotify(owl::TMessage& msg) { TakeSelection(msg, *scripts_, *scriptName_); }

// Both editor buttons: the field's name with the editor's extension in the packages directory (or an
// empty path), the editor run modally, the field and its list refreshed from what it left.
void TPackageDialog::EditFile(owl::TEdit& field, owl::TListBox& list, const char* extension, const char* pattern,
                              owl::TDialog* (*makeEditor)(owl::TWindowsObject*, std::span<char>)) {
  char path[129] = {};
  const std::string text = EditText(field, BASE_NAME_LIMIT + 1);
  std::string joined;
  // With "tools" in the field and ".SCF", the path ends in TOOLS.SCF. An empty field or a failed
  // join leaves the zeroed buffer, which the editor sees as an empty path.
  if (!text.empty() && JoinPath(codec::TextOf(g_console.packagesDir), text.substr(0, text.find('.')) + extension, joined))
    codec::CopyText(path, dos::ToUpperAscii(joined));
  // The editor works on this local array, which is sound only because the run is modal: the dialog
  // is finished and deleted before the array is read again or goes out of scope.
  const int result = RunEditorDialog(this, makeEditor(this, std::span<char>(path)));
  if (result == owl::EXEC_FAILED) return;
  // The editor may have put another path into the buffer, so the field follows the buffer and not
  // the name it started with.
  if (result == IDOK) field.SetText(dos::ToUpperAscii(BaseNameNoExt(codec::TextOf(path))).c_str());
  // Refilled after a cancel too, since files may have changed while the editor was open. It has to
  // precede the selection below, whose index refers to the new entries.
  FillFileList(list, pattern);
  // After a cancelled editor the name still carries its extension and matches no entry.
  list.SetSelIndex(result == IDOK ? list.FindExactString(EditText(field, BASE_NAME_LIMIT + 1).c_str()) : -1);
}

void TPackageDialog::EditContentsList(owl::TMessage&) {
  // The lambda captures nothing, so it converts to the plain function pointer EditFile takes.
  // RunEditorDialog deletes the editor it creates.
  EditFile(*contentsName_, *contentsLists_, ".SCF", CONTENTS_PATTERN,
           [](owl::TWindowsObject* parent, std::span<char> path) -> owl::TDialog* {
             return new TContentsListDialog(parent, path);
           });
}

void TPackageDialog::EditScript(owl::TMessage&) {
  EditFile(*scriptName_, *scripts_, ".KVA", SCRIPT_PATTERN,
           [](owl::TWindowsObject* parent, std::span<char> path) -> owl::TDialog* {
             return new script::TScriptEditorDialog(parent, path);
           });
}

void TPackageDialog::Ok(owl::TMessage&) {
  codec::CopyText(package_->name, EditText(*name_, NAME_ROOM));
  codec::CopyText(package_->version, EditText(*version_, VERSION_ROOM));
  // Stored with a lower-case extension, while EditFile builds upper-case paths; DOS and Windows
  // file names ignore case, so both reach the same file.
  codec::CopyText(package_->contentsListName, StoredName(EditText(*contentsName_, BASE_NAME_LIMIT + 1), ".scf"));
  codec::CopyText(package_->scriptName, StoredName(EditText(*scriptName_, BASE_NAME_LIMIT + 1), ".kva"));
  // Closes only after all four fields are in the record, so a caller that gets IDOK finds it
  // complete.
  CloseWindow(IDOK);
}

void TPackageDialog::Help(owl::TMessage&) {
  WinHelp(HWindow, EDITOR_HELP_FILE, HELP_CONTEXT, HELP_CONTEXT_PACKAGE);
}

}  // namespace console
