// The Delete Package dialog: see package_delete_dialog.h.
#include "console/app/package_delete_dialog.h"

#include <string>
#include <string_view>

#include "console/app/console_resources.h"
#include "console/app/package_dir_files.h"
#include "console/app/package_list.h"
#include "platform/codec/codec.h"

namespace console {
namespace {

constexpr const char* SHARED_FILES_QUESTION =
    "The associated file(s) exist in other package(s).  Do you want to continue with the delete?";

// The flag picks the name, true for the script and false for the contents list, so box set-up,
// counting and deleting can share one path for both files.
std::string_view FileNameOf(const PackageRecord& package, bool script) {
  return script ? codec::TextOf(package.scriptName) : codec::TextOf(package.contentsListName);
}

// A check box that carries the file's name, or is disabled when the package names none.
void SetUpFileBox(HWND dialog, int id, std::string_view name) {
  // A disabled box cannot be checked by the user, so a file the package doesn't name stays out of
  // the delete.
  if (!name.empty()) SetDlgItemText(dialog, id, std::string(name).c_str());
  else EnableWindow(GetDlgItem(dialog, id), FALSE);
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

}  // namespace

DEFINE_RESPONSE_TABLE(TPackageDeleteDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitPackageDeleteDialog),
  EV_CHILD(IDOK, ConfirmPackageDelete),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TPackageDeleteDialog::TPackageDeleteDialog(owl::TWindowsObject* parent, PackageRecord* package,
                                           PackageRecord* packageList)
    : owl::TDialog(parent, PACKAGE_DELETE_DIALOG), package_(package), packageList_(packageList) {
  // The handlers use package_ without testing it, so a null package has to stop the dialog here,
  // before it runs.
  if (package == nullptr) Status = owl::EXEC_FAILED;
}

void TPackageDeleteDialog::InitPackageDeleteDialog(owl::TMessage& msg) {
  // The response table routes WM_INITDIALOG here instead of to the base class, so the base
  // handling must be called explicitly, before the controls are filled.
  WMInitDialog(msg);
  SetDlgItemText(HWindow, ID_DELETE_PACKAGE_TEXT, package_->displayText);
  SetUpFileBox(HWindow, ID_DELETE_SCRIPT, FileNameOf(*package_, true));
  SetUpFileBox(HWindow, ID_DELETE_CONTENTS, FileNameOf(*package_, false));
}

// The package itself is skipped by address, not by name, so package_ must be an entry of
// packageList_ or it would count itself. Case is ignored: if two other packages name "setup.scr"
// and this one "SETUP.SCR", the count is 2.
int TPackageDeleteDialog::CountSharing(bool script) const {
  const std::string_view name = FileNameOf(*package_, script);
  int count = 0;
  for (const PackageRecord* other = packageList_; other != nullptr; other = other->next)
    if (other != package_ && CompareDisplayText(name, FileNameOf(*other, script)) == 0) ++count;
  return count;
}

void TPackageDeleteDialog::ConfirmPackageDelete(owl::TMessage&) {
  const bool script = IsChecked(HWindow, ID_DELETE_SCRIPT) && !FileNameOf(*package_, true).empty();
  const bool contents = IsChecked(HWindow, ID_DELETE_CONTENTS) && !FileNameOf(*package_, false).empty();
  // An unchecked file adds nothing, so sharing it raises no question. One other package that
  // shares both checked files adds 1 + 1 = 2, which still leads to a single question because only
  // "above zero" matters.
  const int shared = (script ? CountSharing(true) : 0) + (contents ? CountSharing(false) : 0);
  if (shared > 0 && MessageBox(HWindow, SHARED_FILES_QUESTION, "Warning", MB_YESNO | MB_ICONINFORMATION) != IDYES)
    return;
  // The package file goes last, after the files it names. A failed delete is reported by the
  // helper and doesn't stop the others, and the dialog still ends with IDOK, on which the caller
  // reloads the list.
  if (contents) DeletePackagesFile(HWindow, FileNameOf(*package_, false));
  if (script) DeletePackagesFile(HWindow, FileNameOf(*package_, true));
  DeleteListedFile(HWindow, codec::TextOf(package_->packageFilePath));
  CloseWindow(IDOK);
}

void TPackageDeleteDialog::Help(owl::TMessage&) {
  WinHelp(HWindow, CONSOLE_HELP_FILE, HELP_CONTEXT, HELP_PACKAGE_DELETE);
}

}  // namespace console
