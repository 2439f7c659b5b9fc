// The command dispatchers and the command tables: see command_dispatch.h.
#include "console/script/command_dispatch.h"

#include "catalogue/catalogue_ids.h"
#include "console/memory_blocks.h"
#include "console/messages.h"
#include "console/result_codes.h"
#include "console/script/script_editor.h"

namespace script {
namespace {

// Indexed by command type; a dialog's own file puts its factory here.
constexpr CommandDialogEntry DOS_COMMANDS[DOS_CMD_COUNT] = {
    {sizeof(TextCommandRecord), nullptr},      {sizeof(CopyCommandRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(DiskSpaceCommandRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(IconCommandRecord), nullptr},
    {sizeof(IniCommandRecord), nullptr},       {sizeof(EnvCommandRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(TextCommandRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(ConditionRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(TextCommandRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(TextCommandRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(TextCommandRecord), nullptr},
    {sizeof(LocateCommandRecord), nullptr},    {sizeof(RenameCommandRecord), nullptr},
    {sizeof(ScheduleCommandRecord), nullptr},  {sizeof(ScheduleCommandRecord), nullptr},
    {0, nullptr},                              {sizeof(ConditionRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(TextCommandRecord), nullptr},
};

constexpr CommandDialogEntry OS2_COMMANDS[OS2_CMD_COUNT] = {
    {sizeof(UpdateCommandRecord), nullptr},    {sizeof(TextCommandRecord), nullptr},
    {sizeof(DiskSpaceCommandRecord), nullptr}, {sizeof(IconCommandRecord), nullptr},
    {sizeof(IniCommandRecord), nullptr},       {sizeof(EnvCommandRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(KeystrokeCommandRecord), nullptr},
    {sizeof(LocateCommandRecord), nullptr},    {sizeof(LocateCommandRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(TextCommandRecord), nullptr},
    {sizeof(PmCloseCommandRecord), nullptr},   {0, nullptr},
    {sizeof(ScheduleCommandRecord), nullptr},  {sizeof(PauseCommandRecord), nullptr},
    {sizeof(TextCommandRecord), nullptr},      {sizeof(ConditionRecord), nullptr},
    {sizeof(StartDateCommandRecord), nullptr},
};

int RunModal(owl::TWindowsObject& parent, owl::TDialog* dialog) {
  owl::TApplication* app = parent.GetApplication();
  if (app != nullptr) return app->ExecDialog(dialog);
  const int result = dialog->Status == 0 ? dialog->Execute() : owl::EXEC_FAILED;
  delete dialog;
  return result;
}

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
  const int result = RunModal(editor, entry->factory(&editor, block, editor.Target()));
  if (result == owl::EXEC_FAILED)
    console::ShowStringMessage(editor.HWindow, console::RC_NO_MEMORY, catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION);
  return result == IDOK ? IDOK : IDCANCEL;
}

}  // namespace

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
