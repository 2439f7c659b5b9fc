// The relay servers during a staging install: see relay_convert.h.
#include "installer/relay_convert.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/database_files.h"
#include "common/list_records.h"
#include "console/modal_dialog.h"
#include "installer/client_config.h"
#include "installer/client_install.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/server_connection.h"
#include "platform/dos/ascii.h"

namespace installer {

// ReadRelayClients builds the list, TRelayClientsDialog shows it, and ConvertRelayServer empties
// it before and after the two dialogs. Null means no names.
TNameNode* g_relayClients = nullptr;

namespace {

// The head is cleared after the nodes are freed, so a second call or a later reader finds an empty
// list and no dangling pointer.
void FreeRelayClients() {
  FreeNameList(g_relayClients);
  g_relayClients = nullptr;
}

std::string ClientConfigPath() { return StagingVolumePath(CLIENT_CONFIG_FILE_PATH); }

// Both kinds of server record are built here: a converted server has an empty adjacent name and
// flags 0, a marked one has its neighbour and SERVER_LIST_FLAG_RELAY.
TListRecord ServerRecord(std::string_view server, std::string_view adjacent, std::uint16_t flags) {
  common::ServerListRecord record;
  codec::CopyText(record.serverName, server);
  codec::CopyText(record.adjacentServer, adjacent);
  record.flags = flags;
  TListRecord bytes{};
  codec::Encode(common::SERVER_LIST_RECORD_LAYOUT, record, bytes);
  return bytes;
}

// The comparison is exact and minds case, unlike the list box's own search messages.
bool ListHolds(HWND list, const char* name) {
  const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char entry[SERVER_NAME_LIMIT + 1] = {};
    // LB_GETTEXT takes no buffer size, so the length is checked first; an entry too long for the
    // buffer is passed over.
    if (SendMessage(list, LB_GETTEXTLEN, i, 0) > static_cast<LRESULT>(SERVER_NAME_LIMIT)) continue;
    SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entry));
    if (std::strcmp(entry, name) == 0) return true;
  }
  return false;
}

}  // namespace

int ConvertRelayServer(const char* server, TRelayAction action, owl::TWindowsObject* parent, bool connected) {
  if (action == RELAY_CONVERT) {
    // The configuration file lies on the relay server's volume, so it is left alone when there is
    // no connection.
    const int reset = connected ? ResetRelayClientConfig() : 0;
    // The record is written even when the reset failed, and the reset's status wins: 5 and 0 give
    // 5, 0 and 7 give 7, 5 and 7 give 5.
    const int added = AddRelayServerRecord(server);
    return reset != 0 ? reset : added;
  }
  // Without a connection nothing refills the list, so names left from an earlier server would
  // otherwise show up in the clients dialog.
  FreeRelayClients();
  int result = 0;
  // The second dialog runs only after OK in the first. By then the first has already written the
  // server's record, so cancelling the second gives -1 but leaves that record in place.
  if (console::RunConsoleDialog(parent, new TAdjacentServerDialog(parent, connected), false) != IDOK ||
      console::RunConsoleDialog(parent, new TRelayClientsDialog(parent), false) != IDOK)
    result = -1;
  FreeRelayClients();
  return result;
}

int AddRelayServerRecord(const char* server) {
  return ReplaceRecord(DistDatabasePath(common::SERVER_LIST_DB_FILE), ServerRecord(server, {}, 0));
}

int ResetRelayClientConfig() {
  const std::string path = ClientConfigPath();
  std::uint16_t status = 0;
  // The opening can fail in two ways, by the call's own result or by the status it fills in; the
  // call's result has precedence. The file is opened only as a test and closed again before its
  // paths are rewritten by name.
  if (int rc = OpenClientConfig(path, status); rc != 0 || status != CLIENT_CONFIG_OK) return rc != 0 ? rc : status;
  CloseClientConfig(status);
  // The volume is passed with its colon, so "SYS" becomes "SYS:".
  return SetConfigPathVolume(path, std::string(g_install.staging.volumeName) + ":");
}

int ReadRelayClients() {
  // Emptying the list first keeps a second call from adding the same names again, and leaves no
  // old names when the opening fails.
  FreeRelayClients();
  std::uint16_t status = 0;
  if (int rc = OpenClientConfig(ClientConfigPath(), status); rc != 0 || status != CLIENT_CONFIG_OK)
    return rc != 0 ? rc : status;
  for (std::uint32_t n = 1; n <= RELAY_CLIENTS_MAX; ++n) {
    std::array<std::uint8_t, CLIENT_CONFIG_RECORD_SIZE> buffer{};
    // The first read that does not succeed ends the loop, and the names gathered so far stay in
    // the list.
    if (ReadClientConfigRecord(buffer, status) != 0 || status != CLIENT_CONFIG_OK) break;
    auto* node = static_cast<TNameNode*>(std::calloc(1, sizeof(TNameNode)));
    if (node == nullptr) {
      status = 1;
      break;
    }
    ClientConfigRecord record;
    codec::Decode(CLIENT_CONFIG_RECORD_LAYOUT, buffer, record);
    codec::CopyText(node->name, codec::TextOf(record.clientName).substr(0, CLIENT_NAME_LENGTH));
    // Each node is put in front, so records A, B, C end up as C, B, A.
    node->next = g_relayClients;
    g_relayClients = node;
    SkipClientConfigRecords(n, status);
  }
  // Closing has its own status variable, so the status that ended the loop is not returned as the
  // result.
  std::uint16_t closed = 0;
  CloseClientConfig(closed);
  return closed;
}

// ---- TDeleteKeyListBox -----------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TDeleteKeyListBox, owl::TListBox)
  EV_MESSAGE(WM_KEYDOWN, KeyDown),
END_RESPONSE_TABLE;

TDeleteKeyListBox::TDeleteKeyListBox(owl::TWindowsObject* parent, int resourceId) : owl::TListBox(parent, resourceId) {}

void TDeleteKeyListBox::KeyDown(owl::TMessage& msg) {
  // Other keys must reach the default processing, or the arrow keys would no longer move the
  // selection.
  if (msg.WParam != VK_DELETE) {
    DefaultProcessing(msg);
    return;
  }
  const int index = GetSelIndex();
  // The index is negative when no entry is selected, and Delete then does nothing.
  if (index >= 0) DeleteString(index);
}

// ---- DLG_ADJ ---------------------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TAdjacentServerDialog, owl::TDialog)
  EV_CHILD(ID_ADJ_LIST, ServerList),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TAdjacentServerDialog::TAdjacentServerDialog(owl::TWindowsObject* parent, bool connected)
    : owl::TDialog(parent, ADJACENT_SERVER_DIALOG), connected_(connected) {}

void TAdjacentServerDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  for (const NameListNode* node = g_stagingInstallList; node != nullptr; node = node->next) {
    const std::string name(NodeName(node));
    // A server cannot be its own neighbour, so the relay server is left out of the choices.
    if (name == g_install.staging.name) continue;
    SendDlgItemMessage(HWindow, ID_ADJ_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
  }
}

// A new selection is copied to the ID_ADJ_CHOSEN field, and Ok reads that field, not the list box.
// Other notifications go to the default processing.
void TAdjacentServerDialog::ServerList(owl::TMessage& msg) {
  if (msg.NotifyCode() != LBN_SELCHANGE) {
    DefaultProcessing(msg);
    return;
  }
  char name[SERVER_NAME_LIMIT + 1] = {};
  const LRESULT index = SendDlgItemMessage(HWindow, ID_ADJ_LIST, LB_GETCURSEL, 0, 0);
  // A negative index means no selection. The length is tested because LB_GETTEXT would write past
  // the buffer for a longer entry.
  if (index < 0 || SendDlgItemMessage(HWindow, ID_ADJ_LIST, LB_GETTEXTLEN, index, 0) > static_cast<LRESULT>(SERVER_NAME_LIMIT))
    return;
  SendDlgItemMessage(HWindow, ID_ADJ_LIST, LB_GETTEXT, index, reinterpret_cast<LPARAM>(name));
  SetDlgItemText(HWindow, ID_ADJ_CHOSEN, name);
}

void TAdjacentServerDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_ADJACENT_SERVER); }

void TAdjacentServerDialog::Ok(owl::TMessage&) {
  char adjacent[SERVER_NAME_LIMIT + 1] = {};
  // With nothing chosen the dialog stays open and no record is written.
  if (GetDlgItemText(HWindow, ID_ADJ_CHOSEN, adjacent, sizeof adjacent) == 0) {
    MessageBox(HWindow,
               "You must select an adjacent Staging Server for this MRY server. If the listbox is empty, then you must "
               "enter the required Staging Server in the database.",
               STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  ReplaceRecord(DistDatabasePath(common::SERVER_LIST_DB_FILE),
                ServerRecord(g_install.staging.name, adjacent, common::SERVER_LIST_FLAG_RELAY));
  // The names must be read now, because the clients dialog fills its list box from them when it is
  // set up. The result is ignored: after a failed read that dialog can still offer the clients in
  // the database.
  if (connected_) ReadRelayClients();
  CloseWindow(IDOK);
}

// ---- DLG_ADJCLI ------------------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TRelayClientsDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

// The list box object is tied to the control from the resource and has this dialog as parent,
// which disposes of it with its other children.
TRelayClientsDialog::TRelayClientsDialog(owl::TWindowsObject* parent)
    : owl::TDialog(parent, RELAY_CLIENTS_DIALOG), list_(new TDeleteKeyListBox(this, ID_ADJCLI_LIST)) {}

void TRelayClientsDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  SendDlgItemMessage(HWindow, ID_ADJCLI_NAME, EM_LIMITTEXT, CLIENT_NAME_LENGTH, 0);
  // Names come from two sources: first the relay server's configuration file, then the database
  // records that name this server. If the database cannot be opened, the first names remain.
  for (const TNameNode* client = g_relayClients; client != nullptr; client = client->next) list_->AddString(client->name);
  void* block = nullptr;
  if (OpenDbFile(DistDatabasePath(common::CLIENT_LIST_DB_FILE), RCT_MODE_NORMAL, block) != RCT_STATUS_OK) return;
  ForEachRecord(block, [&](const TListRecord& data) {
    common::ClientListRecord client;
    codec::Decode(common::CLIENT_LIST_RECORD_LAYOUT, data, client);
    // ListHolds keeps a client found in both sources from appearing twice: with WS1 in the file
    // and WS1 and WS2 in the database, only WS2 is added here.
    if (codec::TextOf(client.serverName) == g_install.staging.name && !ListHolds(list_->HWindow, client.clientName))
      list_->AddString(client.clientName);
    return true;
  });
  CloseDbFile(block);
}

void TRelayClientsDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_RELAY_CLIENTS); }

void TRelayClientsDialog::Ok(owl::TMessage&) {
  HWND edit = GetDlgItem(HWindow, ID_ADJCLI_NAME);
  // Enter in the name field also arrives as OK. With the focus there, the typed name joins the
  // list and the dialog stays open, even if the field is empty; saving needs the focus elsewhere.
  if (edit != nullptr && GetFocus() == edit) {
    char typed[SERVER_NAME_LIMIT + 1] = {};
    GetWindowText(edit, typed, sizeof typed);
    // The name is cut to the client name length and put in capitals, so "ws1" is listed as "WS1".
    const std::string name = dos::ToUpperAscii(std::string_view(typed).substr(0, CLIENT_NAME_LENGTH));
    if (!name.empty()) list_->AddString(name.c_str());
    SetWindowText(edit, "");
    return;
  }
  ShowWaitCursor();
  const std::string path = DistDatabasePath(common::CLIENT_LIST_DB_FILE);
  const int count = list_->GetCount();
  for (int i = 0; i < count; ++i) {
    char entry[SERVER_NAME_LIMIT + 1] = {};
    // An entry that cannot be fetched is skipped, and the others are still written.
    if (list_->GetString(entry, sizeof entry, i) < 0) continue;
    common::ClientListRecord client;
    codec::CopyText(client.clientName, std::string_view(entry).substr(0, CLIENT_NAME_LENGTH));
    codec::CopyText(client.serverName, g_install.staging.name);
    client.flags = common::CLIENT_LIST_FLAG_RELAY_CLIENT;
    // The bytes start as zero, so whatever the encoder does not fill has a fixed value.
    TListRecord bytes{};
    codec::Encode(common::CLIENT_LIST_RECORD_LAYOUT, client, bytes);
    ReplaceClientRecord(path, bytes);
  }
  RestoreCursor();
  CloseWindow(IDOK);
}

}  // namespace installer
