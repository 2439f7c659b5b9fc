// The two directory-list boxes of the console's dialogs: one shows the files of a pattern, the other
// the sub-directories and drives of the current directory and moves there when an entry is chosen.
//
// Both are filled only through the window layer's directory listing (LB_DIR), so they show names as
// that listing does: files in lower case, directories as "[name]", drives as "[-c-]". The directory
// box keeps "[..]" at its top whenever the current directory is not a root. Choosing (double-clicking)
// an entry changes the process-wide current drive or directory; the parent's own handler for the box
// then sees the double click with the new place already current, and never for a change that failed.
#pragma once

#include "platform/owl/owl.h"

namespace console {

class TFileListBox : public owl::TListBox {
 public:
  TFileListBox(owl::TWindowsObject* parent, int resourceId);
  // Clears the box and lists the ordinary files (read-only ones too) that match the pattern, which
  // may carry a drive and directory. The number listed, 0 when nothing
  // matches; LB_ERR when the pattern's directory cannot be listed, LB_ERRSPACE when the box is full.
  int FillFiles(const char* pattern);
};

class TDirListBox : public owl::TListBox {
 public:
  TDirListBox(owl::TWindowsObject* parent, int resourceId);
  // Clears the box and lists the current directory's sub-directories and the drives, "[..]" first
  // below a root. The number listed, or LB_ERR / LB_ERRSPACE as for TFileListBox::FillFiles.
  int FillDirectories();
  // Makes the selected entry the current drive or directory and refills the box. False, with a
  // beep, when the entry cannot be gone to (it vanished, or its drive was unmapped): the box is then
  // refilled to show what is there; false, silently, when nothing is selected.
  bool ChangeToSelection();
  void DoubleClicked(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TDirListBox);
};

}  // namespace console
