// The contents list editor: the entries of a contents list (.SCF) as display lines, and a browser
// of drives and directories from which files are added to it.
//
// Invariants: list box 124 and the node list hold the same entries in the same order; the count
// 120 is the node count after every command; the modified mark is set by every change not yet
// saved, and a save that fails keeps the editor open with its entries, its path and the mark. The
// caller's path buffer always holds the list's path (empty: untitled). The process's current
// drive and directory are the browsing position, shown in 130, 112 and 113.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "console/del_notify_list_box.h"
#include "console/dir_list_boxes.h"
#include "console/editors/contents_list.h"
#include "platform/owl/owl.h"

namespace console {

class TContentsListDialog : public owl::TDialog {
 public:
  static constexpr const char* RESOURCE_NAME = "DLG_EDTSCF";
  static constexpr const char* MENU_NAME = "MNU_EDTSCF";
  enum : int {
    ID_ADD = 101,
    ID_REMOVE = 102,
    ID_FILE_NAME = 103,
    ID_REPLACE = 105,
    ID_TARGET = 106,
    ID_NO_REPLACE = 107,
    ID_INCLUDE_DRIVE = 108,
    ID_SOURCE_FILES = 112,
    ID_SOURCE_DIRS = 113,
    ID_COUNT = 120,
    ID_LINES = 124,
    ID_CURRENT_DIR = 130,
    ID_HELP = 998,
  };
  enum : UINT { CM_NEW = 201, CM_OPEN = 202, CM_SAVE = 203, CM_SAVE_AS = 204, CM_DELETE = 206 };
  static constexpr UINT HELP_CONTEXT_EDITOR = 20;
  static constexpr UINT HELP_CONTEXT_OPEN = 25;
  static constexpr UINT HELP_CONTEXT_SAVE = 30;

  // The buffer (129 bytes) holds the full path of the list, or is empty for an untitled one.
  TContentsListDialog(owl::TWindowsObject* parent, std::span<char> pathBuffer);
  ~TContentsListDialog() override;

  void InitContentsDialog(owl::TMessage& msg);
  void AddFiles(owl::TMessage& msg);
  void RemoveLines(owl::TMessage& msg);
  void ChangeSourceDirectory(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void CloseRequest(owl::TMessage& msg);
  void EnterMenuHelpMode(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  void NewList(owl::TMessage& msg);
  void OpenList(owl::TMessage& msg);
  void SaveList(owl::TMessage& msg);
  void SaveListAs(owl::TMessage& msg);
  void DeleteList(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TContentsListDialog);

  // Adds the node's line and the node, unless a line equal to it is there already (not while a
  // file is read, which never drops a record): true when added.
  bool AddContentsLine(const ContentsNode& node, bool loading = false);
  // The file name field applied: a pattern lists its files, a directory is gone to.
  void ApplyFilenameField();

  const ContentsNodeList& Nodes() const { return nodes_; }
  std::uint16_t Modified() const { return modified_; }
  std::uint16_t helpMode = 0;

 private:
  void LoadContentsIntoEditor();
  void DiscardEntries();
  // Writes the list at path: true, or false after the failure's message.
  bool WriteList(const std::string& path);
  // The save question of New and Open: false when the command is to stop.
  bool SaveChangesFirst();
  // OK without the look at the focus: the list saved (named first when untitled), then closed.
  void SaveAndClose();
  void ShowCount();
  void ShowBrowsingPlace(const char* pattern);
  std::string Path() const;
  void SetPath(std::string_view path);
  std::uint16_t ReplaceMode() const;
  std::string ReceivePath() const;

  std::span<char> path_;
  std::uint16_t modified_ = 0;
  ContentsNodeList nodes_{};
  TDelNotifyListBox* lines_;
  owl::TStatic* count_;
  owl::TEdit* fileName_;
  TFileListBox* sourceFiles_;
  TDirListBox* sourceDirs_;
  owl::TStatic* currentDir_;
  owl::TEdit* target_;
  owl::TRadioButton* replace_;
  owl::TRadioButton* noReplace_;
  owl::TCheckBox* includeDrive_;
};

}  // namespace console
