// The script editor: a modal dialog over one .kva install script, with the command list of one
// workstation language (the target) whose commands insert built lines at the caret.
//
// The caller's path buffer follows the file being edited and holds the script's last path when the
// editor closes, whatever the result. The line library of the target is loaded at start and on
// each target switch and released with the editor; the command-name library only while the list
// is filled. The editor writes and deletes only .kva files of the packages directory, and a save
// goes through a ".TMP" twin that replaces the file only once every line is written.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "console/script/script_commands.h"
#include "platform/owl/owl.h"

namespace script {

inline constexpr const char* SCRIPT_EDITOR_DIALOG = "DLG_SCRIPTGEN";
inline constexpr const char* SCRIPT_EDITOR_MENU = "SCRIPT_MENU";

enum : int { ID_TARGET_LABEL = 101, ID_SCRIPT_TEXT = 102, ID_COMMAND_LIST = 103, ID_SCRIPT_HELP = 998 };

enum : UINT {
  CM_SCRIPT_NEW = 3101,
  CM_SCRIPT_OPEN = 3102,
  CM_SCRIPT_SAVE = 3103,
  CM_SCRIPT_SAVE_AS = 3104,
  CM_SCRIPT_DELETE = 3105,
  CM_SCRIPT_UNUSED = 3106,
  CM_SCRIPT_CLOSE = 3107,
  CM_INSERT_NEW_LINE = 3108,
  CM_INSERT_TAB = 3109,
  CM_TARGET_DOS = 3110,
  CM_TARGET_OS2 = 3111,
};

inline constexpr UINT HELP_SCRIPT_EDITOR = 35;
inline constexpr UINT HELP_OPEN_SCRIPT = 37;
inline constexpr UINT HELP_SAVE_SCRIPT = 38;
inline constexpr int SCRIPT_TEXT_LIMIT = 32766;
inline constexpr int COMMAND_COLUMN_WIDTH = 210;

inline constexpr const char* LINE_TOO_LONG_TEXT = "The command is too long.  It will be truncated.";
inline constexpr const char* LINE_TOO_LONG_CAPTION = "Warning!";

// Cuts a built line (ending in CR LF) that is longer than limit, its CR LF counted, at its last
// blank or double quote that leaves it within the limit, closing a quote left open, and warns
// (beep and "Warning!" box owned by owner) before the caller inserts it. False when the line
// already fitted.
bool TruncateCommandLine(char* line, std::size_t limit, HWND owner);

// Registers DLG_SCRIPTGEN and SCRIPT_MENU (idempotent).
void RegisterScriptEditorResources();

class TScriptEditorDialog : public owl::TDialog {
 public:
  TScriptEditorDialog(owl::TWindowsObject* parent, std::span<char> pathBuffer);
  ~TScriptEditorDialog() override;

  ScriptTarget Target() const { return target_; }

  void SetupScriptEditor(owl::TMessage& msg);
  void AddCommandFromList(owl::TMessage& msg);
  void NewScript(owl::TMessage& msg);
  void OpenScript(owl::TMessage& msg);
  void SaveScript(owl::TMessage& msg);
  void SaveScriptAs(owl::TMessage& msg);
  void DeleteScript(owl::TMessage& msg);
  void Unused(owl::TMessage& msg);
  void CloseScriptEditor(owl::TMessage& msg);
  void InsertLineBreak(owl::TMessage& msg);
  void InsertTab(owl::TMessage& msg);
  void SelectDosTarget(owl::TMessage& msg);
  void SelectOs2Target(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  void ReleaseLineLibrary(owl::TMessage& msg);
  void FocusScriptText(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TScriptEditorDialog);

 private:
  bool IsModified() const;
  void LoadTargetLibraries(ScriptTarget target);
  void FillCommandList(HINSTANCE verbs);
  void InsertScriptCommand(int type, const void* record);
  void SetEditorCaption(const std::string& name);
  int AskSaveScript();
  // The save question before New, Open or a close; false when the operation must not go on.
  bool SaveChangesFirst(const char* chooserCaption, UINT chooserHelp);
  // Runs the chooser; true with pathBuffer set to the chosen path.
  bool ChooseScriptFile(const char* caption, UINT help);
  bool ClearedForNew();
  // True when a script was read (the script text then has the focus).
  bool LoadScriptFile();
  // Writes the script under pathBuffer; false (after its message) when the file was not replaced.
  bool SaveScriptFile();
  bool WriteScriptLines(struct TScriptWriter& writer);
  std::string PathText() const;
  void SetPath(const std::string& path);

  std::span<char> pathBuffer_;
  ScriptTarget target_ = SCRIPT_TARGET_DOS;
  owl::TStatic* targetLabel_;
  owl::TEdit* scriptText_;
  owl::TListBox* commandList_;
};

}  // namespace script
