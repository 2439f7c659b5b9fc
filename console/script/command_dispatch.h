// The command dispatchers: the record of a command type, allocated zero-filled, and its dialog run
// modally with the script editor as parent. The record goes to the caller, who frees it
// (console::FreeBlock) after the dialog has closed, whatever the result.
//
// The dialogs register themselves in the command tables (CommandDialogEntry). A command whose
// dialog is not there is answered like an unknown one, and the editor does not list it; the two
// commands that need no dialog (DOS 22, OS/2 13) are always there.
#pragma once

#include <cstddef>

#include "console/script/script_commands.h"
#include "platform/owl/owl.h"

namespace script {

class TScriptEditorDialog;

// Makes the dialog of one command on its record; the target matters only to the dialogs that
// serve both languages.
using CommandDialogFactory = owl::TDialog* (*)(owl::TWindowsObject* parent, void* record, ScriptTarget target);

struct CommandDialogEntry {
  std::size_t recordSize;        // 0: the command has no record and no dialog
  CommandDialogFactory factory;  // null: the dialog is not built into this console
};

// The entry of a command type, or null for a type outside the language.
const CommandDialogEntry* FindCommandDialog(ScriptTarget target, int type);
// Can the editor offer the command: a dialog to run, or no dialog needed?
bool IsCommandAvailable(ScriptTarget target, int type);

// Runs a dialog modally through the application and deletes it; one that cannot be made is
// reported with catalogue message 39 and gives EXEC_FAILED.
int RunModalDialog(owl::TWindowsObject& parent, owl::TDialog* dialog);

// 1 after OK (always for DOS 22), 2 after Cancel, for a type outside the list or when the record
// cannot be had (message 39 shown). record is set only when a record was allocated.
int RunDosCommandDialog(TScriptEditorDialog& editor, int type, void** record);
// 1 after OK (always for OS/2 13), 2 otherwise, as above.
int RunOs2CommandDialog(TScriptEditorDialog& editor, int type, void** record);

}  // namespace script
