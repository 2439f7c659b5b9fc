// The "File" name chooser over the packages directory, and the file list it shows.
//
// The chooser makes the packages directory the current drive and directory when it opens (the
// console's current directory is process-wide). Its path buffer holds a pattern such as "*.SCF" on
// entry and, after OK, the current directory, a backslash, the typed name cut at its first '.' and
// the pattern's extension; a path that would not fit the buffer is never cut into it.
#pragma once

#include <span>
#include <string>

#include "console/del_notify_list_box.h"
#include "console/filter_edits.h"
#include "platform/owl/owl.h"

namespace console {

// Clears the list and adds, for each normal file of the packages directory that matches the
// pattern, its name cut at the first '.' and upper-cased, in directory order.
void FillFileList(owl::TListBox& list, const char* pattern);

class TFileNameDialog : public owl::TDialog {
 public:
  static constexpr const char* RESOURCE_NAME = "DLG_FILE";
  enum : int { ID_NAME_GROUP = 101, ID_NAME = 102, ID_LIST_GROUP = 103, ID_LIST = 104, ID_HELP = 998 };

  TFileNameDialog(owl::TWindowsObject* parent, std::span<char> pathBuffer, const char* caption, const char* nameLabel,
                  const char* listLabel, UINT helpContext);

  void SetupWindow() override;
  void Ok(owl::TMessage& msg) override;
  void ListNotify(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TFileNameDialog);

 private:
  std::span<char> pathBuffer_;
  std::string pattern_;
  std::string nameLabel_;
  std::string listLabel_;
  UINT helpContext_;
  TFileNameEdit* nameEdit_;
  TDelNotifyListBox* fileList_;
};

}  // namespace console
