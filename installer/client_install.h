// The client install of one staging server: the choice of its clients among the server's users
// (DLG_CLIENT, with DLG_WARN for a name the server does not know and DLG_USRCON for a clash of the
// first eight characters), the client database SDKVCLNT.DAT and the client map SDMAPCLT.DAT on the
// distribution server, and for every newly chosen client its trustee rights, its KELVAN group
// membership, its mail directory, a block of client parameters at the top of its DOS and OS/2 login
// scripts and its entry in the server's KVCOMCFG.KVC.
//
// Invariants: a client record is found again by its client and server names together (key 0),
// never by the client name alone, so a client of the same name on another server is never touched;
// template lines are copied as text, only the "%s" a line is known to hold is replaced; a login
// script is replaced only when it was read whole and the new one is in place, and a block written
// by an earlier install is replaced, not repeated.
#pragma once

#include <cstdint>
#include <string_view>

#include "installer/file_copies.h"
#include "installer/selection_dialog.h"

namespace installer {

inline constexpr const char* CLIENT_DIALOG = "DLG_CLIENT";
inline constexpr const char* CLIENT_WARN_DIALOG = "DLG_WARN";
inline constexpr const char* NAME_CONFLICT_DIALOG = "DLG_USRCON";

inline constexpr int ID_CLIENT_NAME = 108;
inline constexpr int ID_CLIENT_ADD_ALL = 110;
inline constexpr int ID_CONFLICT_EXISTING = 502;
inline constexpr int ID_CONFLICT_NAME = 106;

inline constexpr int HELP_CLIENT = 60;
inline constexpr int HELP_CLIENT_WARN = 65;
inline constexpr int HELP_NAME_CONFLICT = 70;

inline constexpr const char* NEW_ENTRY_PREFIX = "* ";
inline constexpr const char* LOGIN_BLOCK_BEGIN = ";***** Software Distribution Client Parameters.";
inline constexpr const char* LOGIN_BLOCK_END = ";***** END of Software Distribution Client Parameters.";

// The client install list: built when DLG_CLIENT closes with OK, freed by InstallClients.
extern NameListNode* g_clientInstallList;

class TClientSelectDialog : public TNameSelectionDialog {
 public:
  explicit TClientSelectDialog(owl::TWindowsObject* parent);
  ~TClientSelectDialog() override;
  void SetupWindow() override;
  void Help(owl::TMessage& msg);
  NameListNode* records = nullptr;  // this server's records of SDKVCLNT.DAT
  TNameNode* users = nullptr;       // the server's object database users
  DECLARE_RESPONSE_TABLE(TClientSelectDialog);

 protected:
  bool TryAdd(const char* name) override;
  void Save() override;
};

class TClientWarnDialog : public owl::TDialog {
 public:
  explicit TClientWarnDialog(owl::TWindowsObject* parent);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TClientWarnDialog);
};

// Edits `name` (49 bytes) in place; OK also records the new name in the client map, paired with
// the existing client's name as its login user.
class TNameConflictDialog : public owl::TDialog {
 public:
  TNameConflictDialog(owl::TWindowsObject* parent, char* name, const char* existing);
  void SetupWindow() override;
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TNameConflictDialog);

 private:
  char* name_;
  char existing_[SERVER_NAME_LIMIT + 1] = {};
};

// -1 when DLG_CLIENT is cancelled, INSTALL_CANCELLED after a confirmed Cancel, else 0.
int InstallClients(owl::TWindowsObject* mainWindow);
// Builds the client install list and brings the databases in line with the Selected list.
int ApplyClientSelection(TClientSelectDialog& dialog);
// 0 when the name may be added, 1 when the administrator refused it in DLG_WARN.
int IsObjectDbUserOrConfirm(const char* name, const TNameNode* users, owl::TWindowsObject* dialog);
// 0 when no clash remains (the name may have been changed), 1 when DLG_USRCON was cancelled.
int CheckClientNameConflict(char* name, HWND selectedList, owl::TWindowsObject* dialog);
// 0, or -1 when a template or a login script cannot be read or the new script put in place.
int WriteClientLoginScripts(const char* user, std::uint32_t objectId);
// 0 or the status of the client configuration module (12 for a client already in the file).
int AddClientToConfig(const char* clientName);

// Deletes the record with the same client and server names, if any, and inserts the record.
RctStatus ReplaceClientRecord(std::string_view path, const TListRecord& record);

}  // namespace installer
