// The selection lists of the staging install: see selection_dialog.h.
#include "installer/selection_dialog.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/database_files.h"
#include "common/list_records.h"
#include "installer/file_copies.h"
#include "installer/install_log.h"
#include "installer/install_state.h"
#include "platform/dos/ascii.h"

namespace installer {

// Head of the list from which TAdjacentServerDialog takes its choices; null when it is empty.
NameListNode* g_stagingInstallList = nullptr;
TNameNode* g_objectDbServers = nullptr;

namespace {

constexpr std::size_t ROOM = SERVER_NAME_LIMIT + 3;  // "* " and the NUL

// No NUL is written, so the field must be zeroed beforehand, and a longer name is cut at
// SERVER_NAME_LIMIT. The test for an empty name avoids memcpy from a null pointer, which an empty
// view may hold.
void CopyName(std::uint8_t* field, std::string_view name) {
  if (!name.empty()) std::memcpy(field, name.data(), std::min(name.size(), SERVER_NAME_LIMIT));
}

}  // namespace

NameListNode* NewNameListNode(std::string_view name, std::string_view second) {
  // The zeroed memory ends both names, clears the match mark and sets the link to null. The caller
  // owns the node and must expect null when memory runs out.
  auto* node = static_cast<NameListNode*>(std::calloc(1, sizeof(NameListNode)));
  if (node == nullptr) return nullptr;
  CopyName(node->record.data(), name);
  CopyName(node->record.data() + common::LIST_NAME_WIDTH, second);
  return node;
}

std::string_view NodeName(const NameListNode* node) {
  const char* name = reinterpret_cast<const char*>(node->record.data());
  // The search for the NUL stops at the field's width, so the second name can never be read as
  // part of the first. The view points into the node and must not outlive it.
  return {name, strnlen(name, common::LIST_NAME_WIDTH)};
}

// Every pair is compared, so duplicates are all marked: selection A, B against records B, C, B
// marks the chosen B and both records B. Marks are only set here, so those of an earlier run stay.
void MarkMatchingNodes(NameListNode* selection, NameListNode* records) {
  for (NameListNode* chosen = selection; chosen != nullptr; chosen = chosen->next)
    for (NameListNode* record = records; record != nullptr; record = record->next)
      if (NodeName(chosen) == NodeName(record)) {
        chosen->matchMark = MATCH_MARK;
        record->matchMark = MATCH_MARK;
      }
}

// The head is taken by reference so that the caller's own pointer becomes null.
void FreeNameListNodes(NameListNode*& first) {
  FreeNameList(first);
  first = nullptr;
}

std::string DistDatabasePath(const char* file) { return common::DatabasePath(g_install.dist.volumeDrive, file); }

// Drive 'G' and the rest "\A.DAT" give "G:\A.DAT". Since the drive and colon are put in front, the
// rest must not bring its own; a path over 299 characters is cut.
std::string StagingVolumePath(const char* rest) {
  char path[300];
  std::snprintf(path, sizeof path, "%c:%s", g_install.staging.volumeDrive, rest);
  return path;
}

// The shared message buffer is overwritten, as in the queue failures, but the run's error flag is
// left unchanged.
void ShowInstallMessage(HWND owner, const char* caption, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(g_install.message, sizeof g_install.message, format, args);
  va_end(args);
  WriteInstallLog(g_install.message);
  MessageBox(owner, g_install.message, caption, MB_OK | MB_ICONEXCLAMATION);
}

DEFINE_RESPONSE_TABLE(TNameSelectionDialog, owl::TDialog)
  EV_CHILD(ID_SELECT_ADD, AddHighlighted),
  EV_CHILD(ID_SELECT_DELETE, DeleteHighlighted),
  EV_CHILD(ID_SELECT_DELETE_ALL, DeleteAll),
END_RESPONSE_TABLE;

// The edit field's control id differs between the dialogs built on this class, so each passes its
// own; Ok uses it to tell a typed name from a request to save.
TNameSelectionDialog::TNameSelectionDialog(owl::TWindowsObject* parent, const char* resourceName, int nameEdit)
    : owl::TDialog(parent, resourceName), nameEdit_(nameEdit) {}

// For additions by the user: unlike AddReadSelected, it marks the selection as changed.
void TNameSelectionDialog::InsertSelected(const char* text) {
  SendDlgItemMessage(HWindow, ID_SELECT_SELECTED, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  ++selectedCount_;
  changed_ = true;
}

void TNameSelectionDialog::AddAvailable(const char* name) {
  SendDlgItemMessage(HWindow, ID_SELECT_AVAILABLE, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
}

// For entries already stored when the dialog opens. They count as selected, but changed_ stays as
// it is, so filling the list is not taken for an edit.
void TNameSelectionDialog::AddReadSelected(const char* name) {
  SendDlgItemMessage(HWindow, ID_SELECT_SELECTED, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  ++selectedCount_;
}

int TNameSelectionDialog::SelectedEntry(int index, char* buffer, int room) const {
  buffer[0] = 0;
  // The length excludes the NUL, so with room 10 a text of 9 fits and one of 10 is refused. A bad
  // index gives -1 here, passes this test and then fails in LB_GETTEXT, so the result is negative
  // too.
  if (SendDlgItemMessage(HWindow, ID_SELECT_SELECTED, LB_GETTEXTLEN, index, 0) >= room) return -1;
  return static_cast<int>(SendDlgItemMessage(HWindow, ID_SELECT_SELECTED, LB_GETTEXT, index, reinterpret_cast<LPARAM>(buffer)));
}

// The whole entry is compared, a leading "* " included: "FS1" does not match "* FS1".
bool TNameSelectionDialog::SelectedHolds(std::string_view text) const {
  const int count = static_cast<int>(SendDlgItemMessage(HWindow, ID_SELECT_SELECTED, LB_GETCOUNT, 0, 0));
  char entry[ROOM];
  for (int i = 0; i < count; ++i)
    if (SelectedEntry(i, entry, sizeof entry) >= 0 && text == entry) return true;
  return false;
}

// A name longer than the buffer allows is skipped without a message; others go through TryAdd, as
// typed names do.
void TNameSelectionDialog::AddAvailableAt(int index) {
  char name[ROOM] = {};
  if (SendDlgItemMessage(HWindow, ID_SELECT_AVAILABLE, LB_GETTEXTLEN, index, 0) > static_cast<LRESULT>(SERVER_NAME_LIMIT))
    return;
  SendDlgItemMessage(HWindow, ID_SELECT_AVAILABLE, LB_GETTEXT, index, reinterpret_cast<LPARAM>(name));
  TryAdd(name);
}

void TNameSelectionDialog::AddAll(owl::TMessage&) {
  // The count is taken once, so TryAdd must not remove entries from the available list, or the
  // later indexes would point at the wrong names.
  const int count = static_cast<int>(SendDlgItemMessage(HWindow, ID_SELECT_AVAILABLE, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) AddAvailableAt(i);
}

void TNameSelectionDialog::AddHighlighted(owl::TMessage&) {
  const int count = static_cast<int>(SendDlgItemMessage(HWindow, ID_SELECT_AVAILABLE, LB_GETSELCOUNT, 0, 0));
  // This covers both no highlighted entry and the negative error result.
  if (count <= 0) return;
  std::vector<int> indexes(static_cast<std::size_t>(count));
  const int got = static_cast<int>(
      SendDlgItemMessage(HWindow, ID_SELECT_AVAILABLE, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(indexes.data())));
  for (int i = 0; i < got; ++i) AddAvailableAt(indexes[static_cast<std::size_t>(i)]);
  // Index -1 addresses all entries, so the whole highlight is cleared and a second press does not
  // add the same names again.
  SendDlgItemMessage(HWindow, ID_SELECT_AVAILABLE, LB_SETSEL, FALSE, -1);
}

void TNameSelectionDialog::DeleteHighlighted(owl::TMessage&) {
  const int count = static_cast<int>(SendDlgItemMessage(HWindow, ID_SELECT_SELECTED, LB_GETSELCOUNT, 0, 0));
  if (count <= 0) return;
  std::vector<int> indexes(static_cast<std::size_t>(count));
  const int got = static_cast<int>(
      SendDlgItemMessage(HWindow, ID_SELECT_SELECTED, LB_GETSELITEMS, count, reinterpret_cast<LPARAM>(indexes.data())));
  // A failed query returns a negative number; it becomes an empty vector and nothing is deleted.
  indexes.resize(static_cast<std::size_t>(std::max(got, 0)));
  // Highest index first, so the indexes still to delete stay valid.
  std::sort(indexes.rbegin(), indexes.rend());
  // With 1, 3 and 4 highlighted the order is 4, 3, 1; going upwards, deleting 1 would turn the old
  // 3 into 2.
  for (int index : indexes) {
    SendDlgItemMessage(HWindow, ID_SELECT_SELECTED, LB_DELETESTRING, index, 0);
    --selectedCount_;
    changed_ = true;
  }
}

void TNameSelectionDialog::DeleteAll(owl::TMessage&) {
  // The count must be zeroed together with the list box, since it is kept separately and not read
  // back from it.
  SendDlgItemMessage(HWindow, ID_SELECT_SELECTED, LB_RESETCONTENT, 0, 0);
  selectedCount_ = 0;
  changed_ = true;
}

void TNameSelectionDialog::Ok(owl::TMessage&) {
  HWND edit = GetDlgItem(HWindow, nameEdit_);
  char name[SERVER_NAME_LIMIT + 1] = {};
  // Enter in the name field arrives here as OK. A typed name is added and the dialog stays open,
  // while an empty field falls through to saving, even with the focus in it.
  if (edit != nullptr && GetFocus() == edit && GetWindowText(edit, name, sizeof name) > 0) {
    SetWindowText(edit, "");
    // Capitals make a typed name comparable with the stored ones, since SelectedHolds minds case.
    for (char* c = name; *c != 0; ++c) *c = dos::ToUpperAscii(*c);
    TryAdd(name);
    return;
  }
  ShowWaitCursor();
  // Saving comes before closing, while the list boxes still exist and can be read.
  Save();
  RestoreCursor();
  CloseWindow(IDOK);
}

}  // namespace installer
