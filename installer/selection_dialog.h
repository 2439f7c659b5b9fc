// The selection lists of the staging install: the name-list node that pairs a dialog's choice with
// the database records, and the Available/Selected dialog that the server and client choices share.
//
// Invariants: nodes come zero-filled from calloc and each begins with its next pointer, so
// FreeNameList frees them; a Selected name is compared exactly (case and all), never through the
// list box's case-blind search; the Selected count and the changed mark follow every add and delete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "installer/database.h"
#include "installer/file_copies.h"
#include "platform/owl/owl.h"

namespace installer {

inline constexpr std::uint16_t MATCH_MARK = 85;

struct NameListNode {
  NameListNode* next;
  TListRecord record;  // a ServerListRecord or a ClientListRecord: the name first
  std::uint16_t matchMark;
  std::uint16_t newEntry;
};

// The staging install's lists, which live until InstallStagingServers ends: the install list (one
// node per selected server, in install order) and the file servers of the object database.
extern NameListNode* g_stagingInstallList;
extern TNameNode* g_objectDbServers;

// A new zeroed node whose record holds the name (at most 48 characters) first and `second` in the
// second name field; nullptr when it cannot be allocated.
NameListNode* NewNameListNode(std::string_view name, std::string_view second = {});
// The record's first name field.
std::string_view NodeName(const NameListNode* node);
// Marks with MATCH_MARK every node of both lists whose first names are equal.
void MarkMatchingNodes(NameListNode* selection, NameListNode* records);
void FreeNameListNodes(NameListNode*& first);

// A database of the distribution server's install volume: "F:\KELVAN\KVDB\SDKVCLNT.DAT".
std::string DistDatabasePath(const char* file);
// "%c:%s" with the staging server's install-volume drive: "H:\KELVAN\CODE\KVCOMCFG.KVC".
std::string StagingVolumePath(const char* rest);
// Formats into the shared message buffer, logs it and shows it (exclamation icon).
__attribute__((format(printf, 3, 4))) void ShowInstallMessage(HWND owner, const char* caption, const char* format, ...);

// The ids both selection dialogs' templates give their lists and buttons; the name edit and Add All
// differ between them.
inline constexpr int ID_SELECT_AVAILABLE = 101;
inline constexpr int ID_SELECT_SELECTED = 102;
inline constexpr int ID_SELECT_ADD = 104;
inline constexpr int ID_SELECT_DELETE = 107;
inline constexpr int ID_SELECT_DELETE_ALL = 109;

// Available and Selected lists, Add, Add All, Del, Del All, and a name edit in which Enter adds
// the typed name upper-cased; a subclass says whether and how a name is added and what OK saves.
class TNameSelectionDialog : public owl::TDialog {
 public:
  TNameSelectionDialog(owl::TWindowsObject* parent, const char* resourceName, int nameEdit);

  void AddAll(owl::TMessage& msg);
  void AddHighlighted(owl::TMessage& msg);
  void DeleteHighlighted(owl::TMessage& msg);
  void DeleteAll(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;

  int SelectedCount() const { return selectedCount_; }
  bool Changed() const { return changed_; }
  DECLARE_RESPONSE_TABLE(TNameSelectionDialog);

 protected:
  // Adds the name when it may be added; true when it was.
  virtual bool TryAdd(const char* name) = 0;
  // OK outside the name edit: save the choice.
  virtual void Save() = 0;

  // Puts the text into Selected, raising the count and setting the changed mark.
  void InsertSelected(const char* text);
  // A Selected entry that equals the text exactly.
  bool SelectedHolds(std::string_view text) const;
  // Adds to Available, without any count.
  void AddAvailable(const char* name);
  // Adds to Selected an entry that was read, counted but not a change.
  void AddReadSelected(const char* name);
  int SelectedEntry(int index, char* buffer, int room) const;
  void SetAvailableCount(int count) { availableCount_ = count; }

 private:
  void AddAvailableAt(int index);

  int nameEdit_;
  int availableCount_ = 0;
  int selectedCount_ = 0;
  bool changed_ = false;
};

}  // namespace installer
