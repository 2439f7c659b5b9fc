// The locate-file dialogs: DOS occurrences of file, OS/2 locate a file and locate path of file,
// all filling a LocateCommandRecord whose drives are a 26-bit mask. A click on the "All" box sets
// every drive box to its state; with "All" set the single boxes are not read.
#pragma once

#include "console/script/field_dialog.h"

namespace script {

class TLocateDialog : public TFieldDialog {
 public:
  TLocateDialog(owl::TWindowsObject* parent, void* record, const FieldDialogTable& table, ScriptTarget target, int allId);
  void AllClicked(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TLocateDialog);

 protected:
  void Filled() override;

 private:
  int allId_;
};

// The file name is stored with a blank after it, the results file and the excluded path with one
// when not empty; "Append results" counts only with a results file.
class TOccurrencesDialog : public TLocateDialog {
 public:
  TOccurrencesDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_DOS);

 protected:
  void Filled() override;
};

// The file name is required: OK without it beeps.
class TLocateFileDialog : public TLocateDialog {
 public:
  TLocateFileDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_OS2);
};

class TPathOfFileDialog : public TLocateDialog {
 public:
  TPathOfFileDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_OS2);
};

}  // namespace script
