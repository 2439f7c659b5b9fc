// The file list box and the directory list box: see dir_list_boxes.h.
#include "console/dir_list_boxes.h"

#include <string>

#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace console {
namespace {

constexpr const char* PARENT_ENTRY = "[..]";
constexpr int SELECTION_ROOM = 128;  // what the directory selection ever gives back

bool IsRootDirectory() {
  std::string directory;
  if (dos::GetCurrentDirectory(0, directory) != dos::DOS_OK) return true;
  return directory.empty() || directory == "\\";
}

// LB_DIR answers LB_ERR both for an empty listing and for one that could not be made; the count
// and a look at the pattern's directory tell them apart.
int ListThrough(owl::TListBox& list, UINT fileType, const char* pattern) {
  list.ClearList();
  const LRESULT last = SendMessage(list.HWindow, LB_DIR, fileType, reinterpret_cast<LPARAM>(pattern));
  if (last == LB_ERRSPACE) return LB_ERRSPACE;
  const int count = list.GetCount();
  if (count > 0 || last != LB_ERR) return count;
  dos::TFindData find;
  const dos::DosResult rc = dos::FindFirst(pattern, dos::ATTR_NORMAL, find);
  return rc == dos::DOS_OK || rc == dos::DOSERR_FILE_NOT_FOUND || rc == dos::DOSERR_NO_MORE_FILES ? 0 : LB_ERR;
}

}  // namespace

// ---- TFileListBox ----------------------------------------------------------------------------

TFileListBox::TFileListBox(owl::TWindowsObject* parent, int resourceId) : owl::TListBox(parent, resourceId) {}

int TFileListBox::FillFiles(const char* pattern) {
  return ListThrough(*this, DDL_READWRITE, pattern != nullptr && *pattern != 0 ? pattern : "*.*");
}

// ---- TDirListBox -----------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TDirListBox, owl::TListBox)
  EV_NOTIFICATION(LBN_DBLCLK, DoubleClicked),
END_RESPONSE_TABLE;

TDirListBox::TDirListBox(owl::TWindowsObject* parent, int resourceId) : owl::TListBox(parent, resourceId) {}

int TDirListBox::FillDirectories() {
  int count = ListThrough(*this, DDL_EXCLUSIVE | DDL_DIRECTORY | DDL_DRIVES, "*.*");
  if (count < 0 || IsRootDirectory() || FindExactString(PARENT_ENTRY) >= 0) return count;
  const int added = InsertString(PARENT_ENTRY, 0);
  return added < 0 ? added : count + 1;
}

bool TDirListBox::ChangeToSelection() {
  char chosen[SELECTION_ROOM];
  // A file entry (there is none in this box) or no selection: nowhere to go.
  if (!DlgDirSelectEx(GetParent(HWindow), chosen, sizeof chosen, Id)) return false;
  std::string place = dos::ToUpperAscii(chosen);
  dos::DosResult rc;
  if (place.size() == 2 && place[1] == ':') {
    rc = dos::SetCurrentDrive(place[0]);
  } else {
    if (place.size() > 1 && place.back() == '\\') place.pop_back();
    rc = dos::ChangeDirectory(place);
  }
  FillDirectories();
  if (rc != dos::DOS_OK) {
    MessageBeep(static_cast<UINT>(-1));
    return false;
  }
  return true;
}

void TDirListBox::DoubleClicked(owl::TMessage& msg) {
  if (!ChangeToSelection() || Parent == nullptr) return;
  // This box took the notification from its parent's table; hand it on now that the place changed.
  owl::TWindowsObject* parent = Parent;
  const owl::TResponseEntry* entry = parent->GetResponseTable().Find(owl::TResponseKind::Child, static_cast<UINT>(Id));
  if (entry == nullptr) return;
  const owl::TResponseHandler handler = entry->handler;
  (parent->*handler)(msg);
}

}  // namespace console
