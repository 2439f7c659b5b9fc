// The login dialogs and the volume choice: see login_dialogs.h.
#include "installer/login_dialogs.h"

#include <cstdio>
#include <cstring>

#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/server_connection.h"
#include "platform/dos/ascii.h"
#include "platform/owl/owl.h"

namespace installer {
namespace {

// Runs the two server logins and the volume choice, each as a dialog whose Ok handler closes it
// only on success and otherwise leaves it open for another try. The login handlers read their
// fields in upper case, connect, set the version flags and check for supervisor rights, dropping
// the connection again when these are lacking. Results go into g_install: the server states, the
// modify choice and the chosen volume. The staging login expects the server's name to be there
// already.
void ReadUpper(HWND dialog, int id, char* buffer, int room) {
  // The room counts the terminator, so a 49-byte buffer takes 48 characters.
  GetDlgItemText(dialog, id, buffer, room);
  for (char* c = buffer; *c != 0; ++c) *c = dos::ToUpperAscii(*c);
}

// Stops typing at 48 characters, the most the name, user and password buffers hold, so that
// ReadUpper does not cut an entry unnoticed.
void LimitEdits(HWND dialog, std::initializer_list<int> ids) {
  for (int id : ids) SendDlgItemMessage(dialog, id, EM_LIMITTEXT, SERVER_NAME_LIMIT, 0);
}

}  // namespace

DEFINE_RESPONSE_TABLE(TDistLoginDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TDistLoginDialog::TDistLoginDialog(owl::TWindowsObject* parent) : owl::TDialog(parent, DIST_LOGIN_DIALOG) {}

void TDistLoginDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  // The limits are messages to the edit controls, so they come after the base call.
  LimitEdits(HWindow, {ID_DLOGIN_SERVER, ID_DLOGIN_USER, ID_DLOGIN_PASSWORD});
}

void TDistLoginDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_DLOGIN); }

void TDistLoginDialog::Ok(owl::TMessage&) {
  TServerState& dist = g_install.dist;
  char user[SERVER_NAME_LIMIT + 1] = {}, password[SERVER_NAME_LIMIT + 1] = {};
  // The name is read straight into the shared state and stays there even when the login then
  // fails.
  ReadUpper(HWindow, ID_DLOGIN_SERVER, dist.name, sizeof dist.name);
  ReadUpper(HWindow, ID_DLOGIN_USER, user, sizeof user);
  ReadUpper(HWindow, ID_DLOGIN_PASSWORD, password, sizeof password);
  // Only the server name is required here; an empty user or password is passed on to the connect
  // call.
  if (dist.name[0] == 0) {
    MessageBox(HWindow, "You must enter a file server name!", "ERROR", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  g_install.modify = IsDlgButtonChecked(HWindow, ID_DLOGIN_MODIFY) == BST_CHECKED;
  const int rc = ConnectDistServer(HWindow, dist.name, user, password, dist.connection, dist.previousConnection,
                                   dist.alreadyAttached);
  // Cleared before rc is tested, so failed and successful connects both pass this line.
  std::memset(password, 0, sizeof password);
  if (rc != 0) return;
  SetServerVersionFlags();
  if (HasSupervisorRights(HWindow, dist.connection, dist.alreadyAttached, dist.name)) {
    CloseWindow(IDOK);
    return;
  }
  // Cleared along with the disconnect, since ShutdownInstaller would otherwise disconnect the same
  // server again at exit.
  g_install.loggedIn = false;
  DisconnectDistServer(dist.connection, dist.previousConnection, dist.alreadyAttached);
}

DEFINE_RESPONSE_TABLE(TStagingLoginDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TStagingLoginDialog::TStagingLoginDialog(owl::TWindowsObject* parent) : owl::TDialog(parent, STAGING_LOGIN_DIALOG) {}

void TStagingLoginDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  SetDlgItemText(HWindow, ID_SLOGIN_SERVER, g_install.staging.name);
  LimitEdits(HWindow, {ID_SLOGIN_USER, ID_SLOGIN_PASSWORD});
}

void TStagingLoginDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_SLOGIN); }

void TStagingLoginDialog::Ok(owl::TMessage&) {
  TServerState& staging = g_install.staging;
  char user[SERVER_NAME_LIMIT + 1] = {}, password[SERVER_NAME_LIMIT + 1] = {};
  ReadUpper(HWindow, ID_SLOGIN_USER, user, sizeof user);
  ReadUpper(HWindow, ID_SLOGIN_PASSWORD, password, sizeof password);
  // Resets the connection so that a number left from an earlier staging server does not reach the
  // connect call.
  staging.connection = 0;
  const int rc = ConnectStagingServer(HWindow, staging.name, user, password, staging.connection, staging.alreadyAttached);
  std::memset(password, 0, sizeof password);
  if (rc != 0) return;
  SetServerVersionFlags();
  if (HasSupervisorRights(HWindow, staging.connection, staging.alreadyAttached, staging.name)) {
    CloseWindow(IDOK);
    return;
  }
  // loggedIn is left alone here because it stands for the distribution server's login, which must
  // outlast a refused staging login.
  DisconnectStagingServer(staging.connection, staging.alreadyAttached);
}

DEFINE_RESPONSE_TABLE(TVolumeSelectDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

// Both texts are copied, with null taken as empty, so the caller's strings need not outlive the
// constructor. The preselected name is upper-cased to match the list entries.
TVolumeSelectDialog::TVolumeSelectDialog(owl::TWindowsObject* parent, std::uint16_t connection, const char* server,
                                         const char* preselected)
    : owl::TDialog(parent, VOLUME_DIALOG), connection_(connection) {
  std::snprintf(server_, sizeof server_, "%s", server != nullptr ? server : "");
  std::snprintf(preselected_, sizeof preselected_, "%s", preselected != nullptr ? preselected : "");
  for (char* c = preselected_; *c != 0; ++c) *c = dos::ToUpperAscii(*c);
}

void TVolumeSelectDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  SetDlgItemText(HWindow, ID_VOLUME_SERVER, server_);
  TVolumeNode* volumes = nullptr;
  // Both conditions are needed: an error that still yielded some volumes goes on to list them,
  // while success with no volumes shows an empty list and no message.
  if (ListVolumes(volumes, connection_) != 0 && volumes == nullptr) {
    MessageBox(HWindow, "No accessible volumes were found!", STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  for (TVolumeNode* node = volumes; node != nullptr; node = node->next) {
    // Upper-casing both sides lets the plain strcmp match: "Vol1" in the list and "vol1" as the
    // preselection both become "VOL1".
    for (char* c = node->name; *c != 0; ++c) *c = dos::ToUpperAscii(*c);
    const LRESULT index = SendDlgItemMessage(HWindow, ID_VOLUME_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(node->name));
    // The index comes from the insertion itself, so the right row is selected. When no name
    // matches, nothing is selected and Ok asks for a choice.
    if (std::strcmp(node->name, preselected_) == 0) SendDlgItemMessage(HWindow, ID_VOLUME_LIST, LB_SETCURSEL, index, 0);
  }
  // The list box keeps its own copy of each string, so the nodes can go now.
  FreeNameList(volumes);
}

void TVolumeSelectDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_VOLUME); }

void TVolumeSelectDialog::Ok(owl::TMessage&) {
  const LRESULT index = SendDlgItemMessage(HWindow, ID_VOLUME_LIST, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives LB_ERR, which is negative, when no row is selected.
  if (index < 0) {
    MessageBox(HWindow, "You must select a volume!", STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const LRESULT length = SendDlgItemMessage(HWindow, ID_VOLUME_LIST, LB_GETTEXTLEN, index, 0);
  // LB_GETTEXT takes no buffer size, so the length must be checked before it: 16 characters and
  // the terminator just fill name[17]. A negative length is LB_ERR.
  if (length < 0 || length > 16) {
    MessageBox(HWindow, "Internal volume selection error!", STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  char name[17] = {};
  SendDlgItemMessage(HWindow, ID_VOLUME_LIST, LB_GETTEXT, index, reinterpret_cast<LPARAM>(name));
  if (name[0] == 0) {
    MessageBox(HWindow, "You must select a volume!", STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // Reached only with an accepted name, so leaving the dialog another way keeps the earlier
  // chosenVolume.
  std::snprintf(g_install.chosenVolume, sizeof g_install.chosenVolume, "%s", name);
  CloseWindow(IDOK);
}

}  // namespace installer
