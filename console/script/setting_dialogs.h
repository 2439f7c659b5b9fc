// The workstation-setting command dialogs of both languages: environment variable, group/icon,
// .INI and (OS/2) closing a PM application. Each fills its record only when OK succeeds; a
// required edit left empty makes OK do nothing, without a message; Cancel leaves the record alone.
//
// Two refusals keep a dialog open with a beep, since the lines could not say what was typed: an
// environment output file without an input file (the editor program would read the output file
// as its input), and an INI value holding a double quote (the value travels between quotes).
#pragma once

#include "console/script/command_dialog_parts.h"
#include "console/script/script_commands.h"
#include "platform/owl/owl.h"

namespace script {

inline constexpr const char* ENV_DIALOG = "DLG_ENV";
inline constexpr const char* WIN_ICON_DIALOG = "DLG_WINICON";
inline constexpr const char* OS2_ICON_DIALOG = "DLG_KVICON";
inline constexpr const char* WIN_INI_DIALOG = "DLG_WININI";
inline constexpr const char* OS2_INI_DIALOG = "DLG_KVINI";
inline constexpr const char* PM_CLOSE_DIALOG = "DLG_PMSTOP";

// DLG_ENV, for DOS; TOs2EnvironmentDialog is the same over the OS/2 defaults.
class TEnvironmentDialog : public owl::TDialog {
 public:
  TEnvironmentDialog(owl::TWindowsObject* parent, EnvCommandRecord* record, ScriptTarget target = SCRIPT_TARGET_DOS);

  void InitEnvironmentDialog(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TEnvironmentDialog);

 private:
  EnvCommandRecord* record_;
  ScriptTarget target_;
};

class TOs2EnvironmentDialog : public TEnvironmentDialog {
 public:
  TOs2EnvironmentDialog(owl::TWindowsObject* parent, EnvCommandRecord* record)
      : TEnvironmentDialog(parent, record, SCRIPT_TARGET_OS2) {}
};

// DLG_WINICON: a Program Manager item added, replaced or removed.
class TGroupIconDialog : public owl::TDialog {
 public:
  TGroupIconDialog(owl::TWindowsObject* parent, IconCommandRecord* record);

  void InitGroupIconDialog(owl::TMessage& msg);
  void ActionClicked(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TGroupIconDialog);

 private:
  IconCommandRecord* record_;
};

// DLG_KVICON: an OS/2 program object added or removed.
class TProgramIconDialog : public owl::TDialog {
 public:
  TProgramIconDialog(owl::TWindowsObject* parent, IconCommandRecord* record);

  void InitProgramIconDialog(owl::TMessage& msg);
  void ActionClicked(owl::TMessage& msg);
  void TypeClicked(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TProgramIconDialog);

 private:
  IconCommandRecord* record_;
};

// DLG_WININI: a key of a Windows profile file set, cleared or listed.
class TWinIniDialog : public owl::TDialog {
 public:
  TWinIniDialog(owl::TWindowsObject* parent, IniCommandRecord* record);

  void InitWinIniDialog(owl::TMessage& msg);
  void ActionClicked(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TWinIniDialog);

 private:
  IniCommandRecord* record_;
};

// DLG_KVINI: an OS/2 profile edited, exported, imported or listed.
class TOs2IniDialog : public owl::TDialog {
 public:
  TOs2IniDialog(owl::TWindowsObject* parent, IniCommandRecord* record);

  void InitOs2IniDialog(owl::TMessage& msg);
  void ActionClicked(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TOs2IniDialog);

 private:
  IniCommandRecord* record_;
};

// DLG_PMSTOP: a PM application closed by its window title.
class TPmCloseDialog : public owl::TDialog {
 public:
  TPmCloseDialog(owl::TWindowsObject* parent, PmCloseCommandRecord* record);

  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TPmCloseDialog);

 private:
  PmCloseCommandRecord* record_;
};

// The environment dialog of the target the editor has.
inline owl::TDialog* MakeEnvironmentDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target) {
  return new TEnvironmentDialog(parent, static_cast<EnvCommandRecord*>(record), target);
}

}  // namespace script
