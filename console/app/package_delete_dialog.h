// The Delete Package dialog: deletes a package file and, when their boxes are checked, the script
// and contents list it names, after asking when another package of the list names the same file.
//
// The dialog neither owns nor changes the package list; the caller reloads it after OK.
#pragma once

#include "console/console_state.h"
#include "platform/owl/owl.h"

namespace console {

class TPackageDeleteDialog : public owl::TDialog {
 public:
  TPackageDeleteDialog(owl::TWindowsObject* parent, PackageRecord* package, PackageRecord* packageList);

  void InitPackageDeleteDialog(owl::TMessage& msg);
  void ConfirmPackageDelete(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TPackageDeleteDialog);

 private:
  // Packages of the list other than this one whose script (or contents list) name is this one's.
  int CountSharing(bool script) const;

  PackageRecord* package_;
  PackageRecord* packageList_;
};

}  // namespace console
