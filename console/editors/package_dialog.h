// The package dialog: the name, version, contents list and script of one package, with the
// contents lists and scripts of the packages directory to choose from, and the way to the
// contents list and script editors.
//
// Invariants: the caller's PackageRecord changes only at OK; the contents list and script names
// are stored as a base name with ".scf" / ".kva" (or empty), each field bounded by its width.
#pragma once

#include <span>

#include "console/console_state.h"
#include "console/filter_edits.h"
#include "platform/owl/owl.h"

namespace console {

class TPackageDialog : public owl::TDialog {
 public:
  static constexpr const char* RESOURCE_NAME = "DLG_EDTPKG";
  enum : int {
    ID_NAME = 102,
    ID_VERSION = 103,
    ID_CONTENTS_NAME = 105,
    ID_SCRIPT_NAME = 108,
    ID_EDIT_CONTENTS = 109,
    ID_EDIT_SCRIPT = 110,
    ID_CONTENTS_LISTS = 111,
    ID_SCRIPTS = 112,
    ID_HELP = 998,
  };
  static constexpr UINT HELP_CONTEXT_PACKAGE = 10;

  TPackageDialog(owl::TWindowsObject* parent, PackageRecord* package);

  void InitPackageDialog(owl::TMessage& msg);
  void ContentsListsNotify(owl::TMessage& msg);
  void ScriptsNotify(owl::TMessage& msg);
  void EditContentsList(owl::TMessage& msg);
  void EditScript(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TPackageDialog);

 private:
  void TakeSelection(owl::TMessage& msg, owl::TListBox& list, owl::TEdit& field);
  void EditFile(owl::TEdit& field, owl::TListBox& list, const char* extension, const char* pattern,
                owl::TDialog* (*makeEditor)(owl::TWindowsObject*, std::span<char>));

  PackageRecord* package_;
  owl::TEdit* name_;
  owl::TEdit* version_;
  TFileNameEdit* contentsName_;
  TFileNameEdit* scriptName_;
  owl::TListBox* contentsLists_;
  owl::TListBox* scripts_;
};

}  // namespace console
