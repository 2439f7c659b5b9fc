// The staging-server install (the main dialog's command 103): the choice of staging servers in
// DLG_SRVRDB, stored in SDKRSRVR.DAT on the distribution server, then every chosen server in turn:
// marked as a relay server, converted from one, re-installed or installed from scratch, and its
// clients installed.
//
// Invariants: the server database changes only through the selection dialog's OK and the relay
// marking; an empty Selected list or a server database that could not be read never empties the
// databases without the administrator's Yes; each server's turn ends disconnected from it, with
// the distribution server's connection current again, whatever the outcome.
#pragma once

#include <string_view>

#include "installer/file_copies.h"
#include "installer/selection_dialog.h"
#include "platform/owl/owl.h"

namespace installer {

inline constexpr const char* STAGING_SELECT_DIALOG = "DLG_SRVRDB";
inline constexpr const char* NOT_IN_OBJECT_DB_DIALOG = "DLG_OBJDB";
inline constexpr const char* RELAY_UPGRADE_DIALOG = "DLG_SRVUPG";
inline constexpr const char* STAGING_UPGRADE_DIALOG = "DLG_SRVUPG1";

inline constexpr int ID_SERVER_NAME = 112;
inline constexpr int ID_SERVER_ADD_ALL = 108;
inline constexpr int ID_UPGRADE_CHECK = 103;
inline constexpr int ID_UPGRADE_CLIENTS_ONLY = 104;

inline constexpr int HELP_STAGING_SELECT = 25;
inline constexpr int HELP_STAGING_UPGRADE = 35;
inline constexpr int HELP_RELAY_UPGRADE = 40;
inline constexpr int HELP_NOT_IN_OBJECT_DB = 45;

// The install list and the object database's file servers are in selection_dialog.h.
extern bool g_goToClientInstall;  // GoToClientInstall

class TStagingSelectDialog : public TNameSelectionDialog {
 public:
  explicit TStagingSelectDialog(owl::TWindowsObject* parent);
  ~TStagingSelectDialog() override;
  void SetupWindow() override;
  void Help(owl::TMessage& msg);
  NameListNode* records = nullptr;  // the records read from SDKRSRVR.DAT
  DECLARE_RESPONSE_TABLE(TStagingSelectDialog);

 protected:
  bool TryAdd(const char* name) override;
  void Save() override;
};

// The three small dialogs about one server: each shows "Server: <name>" as its caption.
class TServerDialog : public owl::TDialog {
 public:
  TServerDialog(owl::TWindowsObject* parent, const char* resourceName, int helpContext);
  void SetupWindow() override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TServerDialog);

 private:
  int helpContext_;
};

class TNotInObjectDbDialog : public TServerDialog {
 public:
  explicit TNotInObjectDbDialog(owl::TWindowsObject* parent);
};

class TRelayUpgradeDialog : public TServerDialog {
 public:
  explicit TRelayUpgradeDialog(owl::TWindowsObject* parent);
  void Ok(owl::TMessage& msg) override;
};

class TStagingUpgradeDialog : public TServerDialog {
 public:
  explicit TStagingUpgradeDialog(owl::TWindowsObject* parent);
  void ClientsOnly(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  DECLARE_RESPONSE_TABLE(TStagingUpgradeDialog);
};

// Command 103 of the main dialog.
void InstallStagingServers(owl::TWindowsObject* mainWindow);
// Builds the install list and brings SDKRSRVR.DAT in line with the Selected list; 0.
int SaveStagingSelection(TStagingSelectDialog& dialog);
// Deletes the server's clients from SDKVCLNT.DAT and their records from SDMAPCLT.DAT.
void RemoveServerClients(std::string_view server);

// The templates of the staging, client and relay dialogs.
void RegisterStagingResources();

}  // namespace installer
