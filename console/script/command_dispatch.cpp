// The command dispatchers and the command tables: see command_dispatch.h.
#include "console/script/command_dispatch.h"

#include "catalogue/catalogue_ids.h"
#include "console/memory_blocks.h"
#include "console/messages.h"
#include "console/modal_dialog.h"
#include "console/result_codes.h"
#include "console/script/condition_dialogs.h"
#include "console/script/file_command_dialogs.h"
#include "console/script/locate_dialogs.h"
#include "console/script/schedule_dialogs.h"
#include "console/script/script_editor.h"
#include "console/script/setting_dialogs.h"
#include "console/script/text_command_dialogs.h"

namespace script {
namespace {

// The row is a template argument because the table holds plain function pointers: each row gets a
// factory of its own. The size can be overridden for a row whose record is not a
// TextCommandRecord, as the last OS/2 entry does.
template <int Row>
constexpr CommandDialogEntry Text(std::size_t size = sizeof(TextCommandRecord)) {
  return {size, &MakeTextCommandDialog<Row>};
}
// Record supplies only the block size here and never reaches the factory, so the compiler cannot
// notice a Record that differs from the one Dialog works on.
template <typename Dialog, typename Record>
constexpr CommandDialogEntry Fields() {
  return {sizeof(Record), &MakeFieldDialog<Dialog>};
}

// Here Record sets both the block size and the type the factory casts the block to, so the two
// cannot drift apart.
template <class Dialog, class Record>
constexpr CommandDialogEntry Setting() {
  return {sizeof(Record), &MakeCommandDialog<Dialog, Record>};
}
constexpr CommandDialogEntry Environment() { return {sizeof(EnvCommandRecord), &MakeEnvironmentDialog}; }

// Indexed by command type; a record size of 0 is the command that inserts its line without a dialog.
constexpr CommandDialogEntry DOS_COMMANDS[DOS_CMD_COUNT] = {
    Text<ROW_COMMENT>(),                      Fields<TCopyFilesDialog, CopyCommandRecord>(),
    Fields<TDeleteFileDialog, TextCommandRecord>(), Fields<TDiskSpaceDialog, DiskSpaceCommandRecord>(),
    Text<ROW_DOS_COMMAND>(),                  Setting<TGroupIconDialog, IconCommandRecord>(),
    Setting<TWinIniDialog, IniCommandRecord>(), Environment(),
    Text<ROW_EXIT>(),                         Text<ROW_GOTO>(),
    Text<ROW_ON_ERROR>(),                     Fields<TIfConditionDialog, ConditionRecord>(),
    Fields<TCheckDirDialog, TextCommandRecord>(), Text<ROW_IF_EXISTS>(),
    Text<ROW_PLAYBACK>(),                     Text<ROW_LABEL>(),
    Text<ROW_LOCATE_PATH>(),                  Text<ROW_LOG_MESSAGE>(),
    Fields<TOccurrencesDialog, LocateCommandRecord>(), Fields<TRenameFileDialog, RenameCommandRecord>(),
    Setting<TScheduleEventDialog, ScheduleCommandRecord>(), Setting<TWinScheduleDialog, ScheduleCommandRecord>(),
    {0, nullptr},                             Fields<TSetProcessedDialog, ConditionRecord>(),
    Text<ROW_START_DATE>(),                   Text<ROW_WARNING>(),
};

// The position is the command type: type 0 opens TUpdateFileDialog and type 13 has no dialog. Keep
// the order in step with the command numbers; an entry left off the end would still compile, as
// {0, nullptr}, and act as a command without a dialog.
constexpr CommandDialogEntry OS2_COMMANDS[OS2_CMD_COUNT] = {
    Fields<TUpdateFileDialog, UpdateCommandRecord>(), Text<ROW_OS2_COMMENT>(),
    Fields<TDiskSpaceDialog, DiskSpaceCommandRecord>(), Setting<TProgramIconDialog, IconCommandRecord>(),
    Setting<TOs2IniDialog, IniCommandRecord>(), Environment(),
    Fields<TCheckDirDialog, TextCommandRecord>(), Fields<TKeystrokeDialog, KeystrokeCommandRecord>(),
    Fields<TPathOfFileDialog, LocateCommandRecord>(), Fields<TLocateFileDialog, LocateCommandRecord>(),
    Text<ROW_OS2_COMMAND>(),                  Text<ROW_PM_TO_TOP>(),
    Setting<TPmCloseDialog, PmCloseCommandRecord>(), {0, nullptr},
    Setting<TOs2ScheduleDialog, ScheduleCommandRecord>(), Fields<TPauseDialog, PauseCommandRecord>(),
    Text<ROW_SET_RC>(),                       Fields<TSetLogDialog, ConditionRecord>(),
    Text<ROW_OS2_START_DATE>(sizeof(StartDateCommandRecord)),
};

// Gives IDOK when the dialog was confirmed or none is needed. The record pointer is set before the
// dialog runs and nothing here frees the block, so the caller has to release it after a cancel as
// well. On the earlier returns the pointer is untouched, so the caller should set it to null
// first.
int RunCommandDialog(TScriptEditorDialog& editor, ScriptTarget target, int type, void** record) {
  const CommandDialogEntry* entry = FindCommandDialog(target, type);
  if (entry == nullptr) return IDCANCEL;
  // Must precede the factory test: an entry without a dialog has a null factory too and would
  // otherwise count as cancelled.
  if (entry->recordSize == 0) return IDOK;
  if (entry->factory == nullptr) return IDCANCEL;
  void* block = console::AllocBlock(entry->recordSize);
  if (block == nullptr) {
    MessageBox(editor.HWindow, console::FormatString(console::RC_NO_MEMORY), nullptr, MB_ICONEXCLAMATION);
    return IDCANCEL;
  }
  *record = block;
  // The dialog works directly on the block. Every result but IDOK, EXEC_FAILED included, becomes
  // IDCANCEL, so callers have two outcomes to handle.
  return RunModalDialog(editor, entry->factory(&editor, block, editor.Target())) == IDOK ? IDOK : IDCANCEL;
}

}  // namespace

// Takes over the dialog, which must come from new and must not be used after the call; a failure
// to run it is reported to the user.
int RunModalDialog(owl::TWindowsObject& parent, owl::TDialog* dialog) { return console::RunConsoleDialog(&parent, dialog); }

// Any target other than OS/2 falls to the DOS table. The result points into a static table, so it
// stays valid and is not to be freed.
const CommandDialogEntry* FindCommandDialog(ScriptTarget target, int type) {
  if (type < 0) return nullptr;
  if (target == SCRIPT_TARGET_OS2) return type < OS2_CMD_COUNT ? &OS2_COMMANDS[type] : nullptr;
  return type < DOS_CMD_COUNT ? &DOS_COMMANDS[type] : nullptr;
}

// Repeats the tests RunCommandDialog makes before it allocates; change both together, or a command
// offered as available could return IDCANCEL at once.
bool IsCommandAvailable(ScriptTarget target, int type) {
  const CommandDialogEntry* entry = FindCommandDialog(target, type);
  return entry != nullptr && (entry->recordSize == 0 || entry->factory != nullptr);
}

// The same type number means different commands in the two tables: type 0 is a comment here but a
// file update for OS/2.
int RunDosCommandDialog(TScriptEditorDialog& editor, int type, void** record) {
  return RunCommandDialog(editor, SCRIPT_TARGET_DOS, type, record);
}

int RunOs2CommandDialog(TScriptEditorDialog& editor, int type, void** record) {
  return RunCommandDialog(editor, SCRIPT_TARGET_OS2, type, record);
}

}  // namespace script
