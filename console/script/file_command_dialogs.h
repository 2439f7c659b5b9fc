// The file command dialogs: copy, delete, rename (DOS), backup and update, keystroke playback
// (OS/2), and the disk-space and directory checks of both languages, whose target picks their
// help context.
#pragma once

#include "console/script/field_dialog.h"

namespace script {

// Reset and keep archive bit are radio buttons the dialog drives: a click sets the one that is
// clear and clears the other, and a click on the one that is set clears it.
class TCopyFilesDialog : public TFieldDialog {
 public:
  TCopyFilesDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_DOS);
  void ArchiveClicked(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TCopyFilesDialog);
};

class TDeleteFileDialog : public TFieldDialog {
 public:
  TDeleteFileDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_DOS);
};

// The unit list holds option words 1011 and 1013 of the line library without their first
// character; the amount is stored with the first letter of the chosen unit.
class TDiskSpaceDialog : public TFieldDialog {
 public:
  TDiskSpaceDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target);

 protected:
  void Started() override;
  void Filled() override;
};

class TCheckDirDialog : public TFieldDialog {
 public:
  TCheckDirDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target);
};

class TRenameFileDialog : public TFieldDialog {
 public:
  TRenameFileDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_DOS);
};

class TUpdateFileDialog : public TFieldDialog {
 public:
  TUpdateFileDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_OS2);
};

class TKeystrokeDialog : public TFieldDialog {
 public:
  TKeystrokeDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_OS2);
};

}  // namespace script
