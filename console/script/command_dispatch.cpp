// The command dispatchers and the command tables: see command_dispatch.h.
#include "console/script/command_dispatch.h"

#include "catalogue/catalogue_ids.h"
#include "console/memory_blocks.h"
#include "console/messages.h"
#include "console/result_codes.h"
#include "console/script/schedule_dialogs.h"
#include "console/script/script_editor.h"
#include "console/script/setting_dialogs.h"
#include "console/script/text_command_dialogs.h"

namespace script {
namespace {

template <int Row>
constexpr CommandDialogEntry Text(std::size_t size = sizeof(TextCommandRecord)) {
  return {size, &MakeTextCommandDialog<Row>};
}
constexpr CommandDialogEntry Missing(std::size_t size) { return {size, nullptr}; }
template <class Dialog, class Record>
constexpr CommandDialogEntry Setting() {
  return {sizeof(Record), &MakeCommandDialog<Dialog, Record>};
}
constexpr CommandDialogEntry Environment() { return {sizeof(EnvCommandRecord), &MakeEnvironmentDialog}; }

// Indexed by command type; null factories are dialogs this console does not have yet.
constexpr CommandDialogEntry DOS_COMMANDS[DOS_CMD_COUNT] = {
    Text<ROW_COMMENT>(),                      Missing(sizeof(CopyCommandRecord)),
    Missing(sizeof(TextCommandRecord)),       Missing(sizeof(DiskSpaceCommandRecord)),
    Text<ROW_DOS_COMMAND>(),                  Setting<TGroupIconDialog, IconCommandRecord>(),
    Setting<TWinIniDialog, IniCommandRecord>(), Environment(),
    Text<ROW_EXIT>(),                         Text<ROW_GOTO>(),
    Text<ROW_ON_ERROR>(),                     Missing(sizeof(ConditionRecord)),
    Missing(sizeof(TextCommandRecord)),       Text<ROW_IF_EXISTS>(),
    Text<ROW_PLAYBACK>(),                     Text<ROW_LABEL>(),
    Text<ROW_LOCATE_PATH>(),                  Text<ROW_LOG_MESSAGE>(),
    Missing(sizeof(LocateCommandRecord)),     Missing(sizeof(RenameCommandRecord)),
    Setting<TScheduleEventDialog, ScheduleCommandRecord>(), Setting<TWinScheduleDialog, ScheduleCommandRecord>(),
    {0, nullptr},                             Missing(sizeof(ConditionRecord)),
    Text<ROW_START_DATE>(),                   Text<ROW_WARNING>(),
};

constexpr CommandDialogEntry OS2_COMMANDS[OS2_CMD_COUNT] = {
    Missing(sizeof(UpdateCommandRecord)),     Text<ROW_OS2_COMMENT>(),
    Missing(sizeof(DiskSpaceCommandRecord)),  Setting<TProgramIconDialog, IconCommandRecord>(),
    Setting<TOs2IniDialog, IniCommandRecord>(), Environment(),
    Missing(sizeof(TextCommandRecord)),       Missing(sizeof(KeystrokeCommandRecord)),
    Missing(sizeof(LocateCommandRecord)),     Missing(sizeof(LocateCommandRecord)),
    Text<ROW_OS2_COMMAND>(),                  Text<ROW_PM_TO_TOP>(),
    Setting<TPmCloseDialog, PmCloseCommandRecord>(), {0, nullptr},
    Setting<TOs2ScheduleDialog, ScheduleCommandRecord>(),   Missing(sizeof(PauseCommandRecord)),
    Text<ROW_SET_RC>(),                       Missing(sizeof(ConditionRecord)),
    Text<ROW_OS2_START_DATE>(sizeof(StartDateCommandRecord)),
};

int RunCommandDialog(TScriptEditorDialog& editor, ScriptTarget target, int type, void** record) {
  const CommandDialogEntry* entry = FindCommandDialog(target, type);
  if (entry == nullptr) return IDCANCEL;
  if (entry->recordSize == 0) return IDOK;
  if (entry->factory == nullptr) return IDCANCEL;
  void* block = console::AllocBlock(entry->recordSize);
  if (block == nullptr) {
    MessageBox(editor.HWindow, console::FormatString(console::RC_NO_MEMORY), nullptr, MB_ICONEXCLAMATION);
    return IDCANCEL;
  }
  *record = block;
  return RunModalDialog(editor, entry->factory(&editor, block, editor.Target())) == IDOK ? IDOK : IDCANCEL;
}

}  // namespace

int RunModalDialog(owl::TWindowsObject& parent, owl::TDialog* dialog) {
  owl::TApplication* app = parent.GetApplication();
  int result = owl::EXEC_FAILED;
  if (app != nullptr) {
    result = app->ExecDialog(dialog);
  } else {
    result = dialog->Status == 0 ? dialog->Execute() : owl::EXEC_FAILED;
    delete dialog;
  }
  if (result == owl::EXEC_FAILED)
    console::ShowStringMessage(parent.HWindow, console::RC_NO_MEMORY, catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION);
  return result;
}

const CommandDialogEntry* FindCommandDialog(ScriptTarget target, int type) {
  if (type < 0) return nullptr;
  if (target == SCRIPT_TARGET_OS2) return type < OS2_CMD_COUNT ? &OS2_COMMANDS[type] : nullptr;
  return type < DOS_CMD_COUNT ? &DOS_COMMANDS[type] : nullptr;
}

bool IsCommandAvailable(ScriptTarget target, int type) {
  const CommandDialogEntry* entry = FindCommandDialog(target, type);
  return entry != nullptr && (entry->recordSize == 0 || entry->factory != nullptr);
}

int RunDosCommandDialog(TScriptEditorDialog& editor, int type, void** record) {
  return RunCommandDialog(editor, SCRIPT_TARGET_DOS, type, record);
}

int RunOs2CommandDialog(TScriptEditorDialog& editor, int type, void** record) {
  return RunCommandDialog(editor, SCRIPT_TARGET_OS2, type, record);
}

}  // namespace script
