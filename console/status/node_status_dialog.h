// The node views of the Status menu: the servers and clients that have rows in NODES.DAT, and the
// jobs of one server or client with their status. Nothing is written anywhere.
//
// Invariants: each name list shows every distinct name once (compared byte-wise); it remembers its
// first MAX_REMEMBERED_NODE_NAMES names and tests later ones against the list box itself, so no
// count of rows makes it write past what it holds; a node detail row's item data is its job number.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "console/status/script_log.h"
#include "platform/owl/owl.h"

namespace console {

inline constexpr std::uint16_t MAX_REMEMBERED_NODE_NAMES = 256;

// One name list box with the names it remembers for its duplicate test.
class TNodeNameList {
 public:
  explicit TNodeNameList(owl::TListBox* box) : box_(box) {}
  // Adds the name unless the list already shows it.
  void AddDistinctNodeName(std::string_view name);
  void Clear();
  std::uint16_t Count() const { return count_; }
  owl::TListBox& Box() const { return *box_; }

 private:
  bool Shows(std::string_view name) const;

  // The first MAX_REMEMBERED_NODE_NAMES names, hashed: a scan asks once per row.
  struct TNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };

  owl::TListBox* box_;
  std::uint16_t count_ = 0;
  std::unordered_set<std::string, TNameHash, std::equal_to<>> remembered_;
};

class TNodeStatusDialog : public owl::TDialog {
 public:
  explicit TNodeStatusDialog(owl::TWindowsObject* parent);

  void InitNodeStatus(owl::TMessage& msg);
  void ServerListNotify(owl::TMessage& msg);
  void ClientListNotify(owl::TMessage& msg);
  void Details(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TNodeStatusDialog);

  const std::string& SelectedServer() const { return selectedServer_; }
  const std::string& SelectedClient() const { return selectedClient_; }

 private:
  void FillNodeServers();
  void FillNodeClients();
  void TakeSelectedServer();

  TNodeNameList servers_;
  TNodeNameList clients_;
  int lastClientSel_ = -1;
  std::string selectedServer_;
  std::string selectedClient_;
};

class TNodeDetailDialog : public owl::TDialog {
 public:
  TNodeDetailDialog(owl::TWindowsObject* parent, std::string_view serverName, std::string_view clientName);
  ~TNodeDetailDialog() override;

  void InitNodeDetails(owl::TMessage& msg);
  void DetailListNotify(owl::TMessage& msg);
  void Details(owl::TMessage& msg);
  void Print(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TNodeDetailDialog);

  const char* LogText() const { return logText_; }

 private:
  void FillNodeDetails();
  // Takes the selected row and its job and tells whether the row's section was found.
  bool TakeSelectedRow();

  std::string serverName_;
  std::string clientName_;
  std::string selectedRow_;
  std::uint16_t jobNumber_ = 0;
  char* logText_ = nullptr;  // a memory block of LOG_BLOCK_SIZE, or none
  std::string logNodeName_;
  owl::TListBox* rows_;
};

}  // namespace console
