// The distribution list editor: the servers and clients of the distribution databases beside the
// list being edited, and the commands that move them, search them and keep the list's files.
//
// Invariants: list boxes 102 and 103 show the in-memory list (102 its servers, 103 the clients of
// the server selected in 102) and the counts 110 and 111 their entries after every command; the
// modified mark is set by every change that was not saved; a save that fails leaves the editor
// open with its list, its path and the mark set.
#pragma once

#include <cstdint>
#include <string>

#include "console/editors/dist_list.h"
#include "console/result_codes.h"
#include "platform/owl/owl.h"

namespace console {

class TDistListDialog : public owl::TDialog {
 public:
  static constexpr const char* RESOURCE_NAME = "DLG_EDTDLST";
  static constexpr const char* MENU_NAME = "MNU_DSTLST";
  enum : int {
    ID_SELECTED_SERVERS = 102,
    ID_SELECTED_CLIENTS = 103,
    ID_ADD = 104,
    ID_REMOVE = 105,
    ID_AVAILABLE_SERVERS = 107,
    ID_AVAILABLE_CLIENTS = 108,
    ID_SERVER_COUNT = 110,
    ID_CLIENT_COUNT = 111,
    ID_HELP = 998,
  };
  enum : UINT {
    CM_LIST_NEW = 201,
    CM_LIST_OPEN = 202,
    CM_LIST_SAVE = 203,
    CM_LIST_SAVE_AS = 204,
    CM_LIST_DELETE = 206,
    CM_ADD_ALL_CLIENTS = 207,
    CM_ADD_ALL_SERVERS = 208,
    CM_SEARCH_SELECTED_SERVERS = 209,
    CM_SEARCH_SELECTED_CLIENTS = 210,
    CM_SEARCH_AVAILABLE_SERVERS = 211,
    CM_SEARCH_AVAILABLE_CLIENTS = 212,
  };
  static constexpr UINT HELP_CONTEXT_EDITOR = 165;

  // An empty or absent path makes an untitled editor.
  TDistListDialog(owl::TWindowsObject* parent, const char* listPath);
  ~TDistListDialog() override;

  void InitDistListDialog(owl::TMessage& msg);
  void AddSelection(owl::TMessage& msg);
  void RemoveSelection(owl::TMessage& msg);
  void SelectedServersNotify(owl::TMessage& msg);
  void AvailableServersNotify(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  void NewList(owl::TMessage& msg);
  void OpenList(owl::TMessage& msg);
  void SaveList(owl::TMessage& msg);
  void SaveListAs(owl::TMessage& msg);
  void DeleteList(owl::TMessage& msg);
  void AddAllClients(owl::TMessage& msg);
  void AddAllServers(owl::TMessage& msg);
  void SearchSelectedServers(owl::TMessage& msg);
  void SearchSelectedClients(owl::TMessage& msg);
  void SearchAvailableServers(owl::TMessage& msg);
  void SearchAvailableClients(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TDistListDialog);

  // 0, or the record manager's status of the failed open.
  int FillAvailableServers();
  int FillAvailableClients();
  // Writes the list file and its client lists at the list path: RC_OK, or the failure's code after
  // its message (the mark is then set again).
  ConsoleResult SaveDistributionList();

  const SelectedServerList* List() const { return list_; }
  std::uint16_t Modified() const { return modified_; }
  const char* ListPath() const { return listPath_; }

 private:
  // The server of the selected available entry, with its flags; false without a selection.
  bool SelectedAvailableServer(std::string& name, std::uint16_t& flags) const;
  // Puts the server into the list (and 102) unless it is there; selects it in 102 and shows its
  // clients. nullptr when it could not be added.
  SelectedServerNode* TakeServer(const std::string& name, std::uint16_t flags);
  SelectedServerNode* SelectedServer() const;
  void ShowClients(const SelectedServerNode* node);
  void ShowList();
  void ShowCounts();
  void ReplaceList(const char* path);
  void SetTitle(const std::string& name);
  std::string ListName() const;
  // The save question of New and Open: false when the command is to stop.
  bool SaveChangesFirst();
  // The four searches: the shared text edited in the input dialog and looked for in the box.
  int Search(const char* caption, const char* prompt, int room, owl::TListBox& box, const char* listName);

  char listPath_[129] = {};
  std::uint16_t modified_ = 0;
  owl::TListBox* availableServers_;
  owl::TListBox* availableClients_;
  owl::TListBox* selectedServers_;
  owl::TListBox* selectedClients_;
  owl::TStatic* serverCount_;
  owl::TStatic* clientCount_;
  SelectedServerList* list_ = nullptr;
  char searchText_[49] = {};
};

}  // namespace console
