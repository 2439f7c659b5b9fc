// The relay servers of the older release (MRY servers) during a staging install: marking one in the
// distribution server's databases with its adjacent staging server and its clients (DLG_ADJ,
// DLG_ADJCLI), or converting it into an ordinary staging server.
//
// Invariants: the relay server is the run state's staging server throughout; a relay client's
// record is replaced by its client and server names together, so the same client name on another
// server keeps its record; the relay server's client configuration file is read only when the
// installer is connected to it, and at most 999 of its records.
#pragma once

#include "installer/file_copies.h"
#include "installer/selection_dialog.h"
#include "platform/owl/owl.h"

namespace installer {

inline constexpr const char* ADJACENT_SERVER_DIALOG = "DLG_ADJ";
inline constexpr const char* RELAY_CLIENTS_DIALOG = "DLG_ADJCLI";

inline constexpr int ID_ADJ_LIST = 102;
inline constexpr int ID_ADJ_CHOSEN = 109;
inline constexpr int ID_ADJCLI_NAME = 107;
inline constexpr int ID_ADJCLI_LIST = 106;

inline constexpr int HELP_ADJACENT_SERVER = 50;
inline constexpr int HELP_RELAY_CLIENTS = 55;

inline constexpr int RELAY_CLIENTS_MAX = 999;

// ConvertRelayServer's convert flag.
enum TRelayAction { RELAY_MARK = 0, RELAY_CONVERT = 1 };

// The relay-client list: the names of the relay server's client configuration records.
extern TNameNode* g_relayClients;

// 0; -1 when the administrator cancels DLG_ADJ or DLG_ADJCLI; when converting, the first non-zero
// status of its two steps.
int ConvertRelayServer(const char* server, TRelayAction action, owl::TWindowsObject* parent, bool connected);
// The converted server's plain record in SDKRSRVR.DAT: ReplaceRecord's status.
int AddRelayServerRecord(const char* server);
// Points the relay server's KVCOMCFG.KVC path entries at its install volume: 0 or a status.
int ResetRelayClientConfig();
// Fills the relay-client list from the relay server's KVCOMCFG.KVC: 0 or a status.
int ReadRelayClients();

// The list box whose Delete key deletes the selected entry.
class TDeleteKeyListBox : public owl::TListBox {
 public:
  TDeleteKeyListBox(owl::TWindowsObject* parent, int resourceId);
  void KeyDown(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TDeleteKeyListBox);
};

class TAdjacentServerDialog : public owl::TDialog {
 public:
  TAdjacentServerDialog(owl::TWindowsObject* parent, bool connected);
  void SetupWindow() override;
  void ServerList(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TAdjacentServerDialog);

 private:
  bool connected_;
};

class TRelayClientsDialog : public owl::TDialog {
 public:
  explicit TRelayClientsDialog(owl::TWindowsObject* parent);
  void SetupWindow() override;
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TRelayClientsDialog);

 private:
  TDeleteKeyListBox* list_;
};

}  // namespace installer
