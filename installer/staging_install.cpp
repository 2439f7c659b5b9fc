// The staging-server install: see staging_install.h.
#include "installer/staging_install.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/database_files.h"
#include "common/list_records.h"
#include "console/modal_dialog.h"
#include "installer/accounts.h"
#include "installer/client_install.h"
#include "installer/install_log.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/login_dialogs.h"
#include "installer/queues.h"
#include "installer/relay_convert.h"
#include "installer/file_tree.h"
#include "installer/server_connection.h"
#include "installer/server_files.h"
#include "installer/status_window.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"

namespace installer {

// Runs the staging-server install, from choosing servers to the final message. The selection
// dialog's Save brings the databases into line with the Selected list and fills
// g_stagingInstallList; InstallStagingServers then gives each node one turn. In a turn
// PrepareServer logs in and settles what to do, PrepareVolume fixes the volume and writes the
// configuration, and InstallServerSteps does the work under a status window. Dialog answers travel
// through g_install and this flag, which sends a turn straight to the client install, so they are
// reset before they can reach the next server.
bool g_goToClientInstall = false;

namespace {

// The first two name fields together form the key by which server and client list records are
// deleted.
constexpr std::size_t KEY0_LENGTH = 2 * common::LIST_NAME_WIDTH;
constexpr const char* DRIVE_TABLE_FULL =
    "Could not map drive to target volume! Be sure the drive table is not full. Install requires 4 drive mappings.";
constexpr const char* KLM_NOTE =
    "Note, that for the server to be fully installed, you must type KRSDRUN at the server to load the KLMs.";

// Callers pass a newly allocated dialog and do not use it again, so an answer beyond the result
// code has to be left in shared state.
int RunModal(owl::TWindowsObject* parent, owl::TDialog* dialog) { return console::RunConsoleDialog(parent, dialog, false); }

// Allows a null window; the message boxes then have no owner.
HWND HandleOf(owl::TWindowsObject* window) { return window != nullptr ? window->HWindow : nullptr; }

bool Exists(const std::string& path) {
  std::uint16_t attributes = 0;
  return dos::GetFileAttributes(path, attributes) == dos::DOS_OK;
}

// Asks before the server, relay and client records are dropped; true on Yes.
bool ConfirmEmptyDatabases(HWND owner, const char* question) {
  return MessageBox(owner, question, "ERROR", MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// The server database, opened; when it does not open it is created anew, but a file that is there
// and cannot be opened only after the administrator agreed.
void* OpenOrCreateServerList(HWND owner) {
  // A missing file is created without asking, as no records can be lost. A returned block is open,
  // and the caller must close it with CloseDbFile; nullptr means a refusal or a second failed
  // open.
  const std::string path = DistDatabasePath(common::SERVER_LIST_DB_FILE);
  void* block = nullptr;
  if (OpenDbFile(path, RCT_MODE_NORMAL, block) == RCT_STATUS_OK) return block;
  if (Exists(path) && !ConfirmEmptyDatabases(owner,
                                             "The staging server database could not be read.  Do you want to create it "
                                             "anew, without its earlier staging servers and MRY servers?"))
    return nullptr;
  CreateServerListDb(g_install.dist.volumeDrive);
  return OpenDbFile(path, RCT_MODE_NORMAL, block) == RCT_STATUS_OK ? block : nullptr;
}

// The comparison is exact. The list holds only what ListObjectDbObjects let through, so a name
// typed by hand may well be absent.
bool InObjectDb(std::string_view name) {
  for (const TNameNode* server = g_objectDbServers; server != nullptr; server = server->next)
    if (name == server->name) return true;
  return false;
}

// Maps "VOL:" of the staging connection to the first free drive and makes it the install volume's
// own drive; false after the drive-table box.
bool MapInstallVolume(HWND owner) {
  TServerState& staging = g_install.staging;
  char path[VOLUME_NAME_LIMIT + 2];
  std::snprintf(path, sizeof path, "%s:", staging.volumeName);
  char letter = 0;
  if (KrMapDrive(staging.connection, 255, path, KR_MAP_DRIVE, 0, letter) != KR_SUCCESS) {
    MessageBox(owner, DRIVE_TABLE_FULL, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The state changes only after the mapping succeeded. From here on volumeMapped makes the
  // disconnect remove this drive as well as the SYS: one.
  staging.volumeDrive = letter;
  staging.volumeMapped = true;
  return true;
}

// Must run while volumeName still names the mapped volume, because the path to remove is built
// from it. Afterwards the install-volume drive is the SYS: drive again.
void UnmapInstallVolume() {
  TServerState& staging = g_install.staging;
  char path[VOLUME_NAME_LIMIT + 2];
  std::snprintf(path, sizeof path, "%s:", staging.volumeName);
  char letter = staging.volumeDrive;
  KrMapDrive(staging.connection, 255, path, KR_REMOVE_DRIVE, 0, letter);
  staging.volumeMapped = false;
  staging.volumeDrive = staging.sysDrive;
}

void Disconnect() {
  TServerState& staging = g_install.staging;
  DisconnectStagingServer(staging.connection, staging.alreadyAttached);
  // Cleared only after the disconnect, which reads it to decide whether a volume mapping has to be
  // removed. The next connect then starts with the SYS: letter.
  staging.volumeMapped = false;
}

// Steps 4 to 11 of one server's turn: what is done with the server, if anything.
enum class TTurn { Stop, Clients, Install };

// With Stop, any connection made here has already been dropped, so the caller must not disconnect
// again. With Clients or Install the connection stays open and the caller has to end it.
TTurn PrepareServer(owl::TWindowsObject* main, bool& converted) {
  TServerState& staging = g_install.staging;
  HWND owner = HandleOf(main);
  const char* name = staging.name;
  // There is no connection yet, so this branch needs no Disconnect. OK in the dialog only marks
  // the server in the databases; nothing is installed.
  if (!InObjectDb(name)) {
    if (RunModal(main, new TNotInObjectDbDialog(main)) == IDOK) {
      const int rc = ConvertRelayServer(name, RELAY_MARK, main, false);
      if (rc != 0)
        ShowInstallMessage(owner, "STATUS", "Marking MRY %s had an error. rc = %d", name, rc);
      else
        ShowInstallMessage(owner, "STATUS", "Marking MRY %s was successful.", name);
    }
    return TTurn::Stop;
  }
  if (RunModal(main, new TStagingLoginDialog(main)) != IDOK) return TTurn::Stop;
  if (LoadInstallVolume(owner, staging.sysDrive, 2) != 0) {
    Disconnect();
    return TTurn::Stop;
  }
  // SYS is already mapped by the login, so it gets no second drive. volumeMapped stays false,
  // which keeps the disconnect from removing the same letter twice.
  if (dos::EqualsIgnoreCase(staging.volumeName, "SYS")) {
    staging.volumeDrive = staging.sysDrive;
    staging.volumeMapped = false;
  } else if (!MapInstallVolume(owner)) {
    Disconnect();
    return TTurn::Stop;
  }

  g_install.retainUserFiles = false;
  bool hasCode = false, noUpgrade = false;
  // The markers are looked up on volumeDrive, so this can run only after the drive has been
  // settled above.
  TestStagingTarget(hasCode, noUpgrade);
  owl::TDialog* question = nullptr;
  // CODE with UPGRADE asks the staging question and CODE without it the relay question. With
  // neither marker no question is asked, and the turn goes on as a new install.
  if (hasCode && !noUpgrade) question = new TStagingUpgradeDialog(main);
  if (hasCode && noUpgrade) question = new TRelayUpgradeDialog(main);
  if (question != nullptr && RunModal(main, question) != IDOK) {
    Disconnect();
    return TTurn::Stop;
  }
  // Reached with this combination when the relay dialog's box was checked: the server is marked
  // and the turn ends without an install.
  if (g_install.markRelayOnly && !g_install.retainUserFiles) {
    const int rc = ConvertRelayServer(name, RELAY_MARK, main, true);
    if (rc != 0)
      ShowInstallMessage(owner, "STATUS", "There was an error while marking MRY server %s. Err = %d", name, rc);
    else
      ShowInstallMessage(owner, "STATUS", "MRY server %s was succesfully marked.", name);
    Disconnect();
    return TTurn::Stop;
  }
  // noUpgrade is needed here because the staging upgrade dialog can set retainUserFiles too, and
  // such a server must not be converted. A conversion error is logged and the turn continues.
  if (g_install.retainUserFiles && !g_install.markRelayOnly && noUpgrade) {
    if (const int rc = ConvertRelayServer(name, RELAY_CONVERT, main, true); rc != 0)
      LogInstallMessage("There was an error while converting MRY server %s to a Staging Server. Err = %d", name, rc);
    converted = true;
  }
  ShowWaitCursor();
  // The version query has no connection argument and reads the current server, so the staging
  // connection is selected first.
  KrUseConnection(staging.connection);
  SetServerVersionFlags();
  return g_goToClientInstall ? TTurn::Clients : TTurn::Install;
}

// Steps 11 to 13: the install volume, the disk space and the server configuration file; false when
// the turn ends here (the cursor is restored and the server disconnected by the caller).
bool PrepareVolume(owl::TWindowsObject* main) {
  TServerState& staging = g_install.staging;
  HWND owner = HandleOf(main);
  // A server that keeps its user files also keeps its volume, so the question is put only for the
  // other installs.
  if (!g_install.retainUserFiles) {
    KrUseConnection(staging.connection);
    WriteInstallLog("Selecting the Staging Server volume.");
    g_install.chosenVolume[0] = 0;
    if (RunModal(main, new TVolumeSelectDialog(main, staging.connection, staging.name, staging.volumeName)) != IDOK)
      return false;
    char chosen[VOLUME_NAME_LIMIT + 1] = {};
    std::snprintf(chosen, sizeof chosen, "%s", g_install.chosenVolume);
    if (!dos::EqualsIgnoreCase(chosen, "SYS") && !dos::EqualsIgnoreCase(chosen, staging.volumeName)) {
      // The old mapping goes first, while volumeName still holds the old name; the new name is
      // stored next, and MapInstallVolume builds its path from it.
      if (staging.volumeMapped) UnmapInstallVolume();
      std::snprintf(staging.volumeName, sizeof staging.volumeName, "%s", chosen);
      if (!MapInstallVolume(owner)) return false;
    }
  }
  KrUseConnection(staging.connection);
  std::uint64_t freeBytes = 0;
  if (CheckDiskSpace(freeBytes, 2) == 0) {
    // This branch runs only when less than 9437184 bytes are free, so the number fits into a long.
    // With freeBytes at 0 there is no figure to show, and the other text is used.
    if (freeBytes != 0)
      std::snprintf(g_install.message, sizeof g_install.message,
                    "There is insufficient disk space to install server %s as a Staging Server.  The number of  bytes "
                    "required is %ld.  You have %ld bytes. Do you wish to continue anyway?",
                    staging.name, static_cast<long>(STAGING_SERVER_SPACE), static_cast<long>(freeBytes));
    else
      std::snprintf(g_install.message, sizeof g_install.message,
                    "Disk space could not be determined for  server %s.  The number of bytes required is %ld.  Do you "
                    "wish to continue anyway?.",
                    staging.name, static_cast<long>(STAGING_SERVER_SPACE));
    WriteInstallLog(g_install.message);
    // Only Yes goes on; the caller then restores the cursor and disconnects for every false
    // result.
    if (MessageBox(owner, g_install.message, "ERROR", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return false;
  }
  WriteInstallLog("Generating server config file on sys:system.");
  // Comes after the volume question because the file names the install volume. Without this file
  // the turn ends before users, directories or files are touched.
  if (GenerateServerConfig(staging.volumeName, g_install.dist.name, staging.sysDrive) != 0) {
    MessageBox(owner, "Could not generate server config file on SYS:SYSTEM!", STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

// The run file of the server's version takes the place of SYSTEM\KRSDRUN.KCF.
void ReplaceRunFile() {
  const char sys = g_install.staging.sysDrive;
  // version4 is tested first: a 4.x server takes TRGO40.KCF, a 3.12 server TRGO312.KCF and
  // anything else TRGO.KCF. The flags must be those PrepareServer set for this server.
  const char* version = g_install.version4 ? "TRGO40.KCF" : g_install.version312 ? "TRGO312.KCF" : "TRGO.KCF";
  char run[40], source[40];
  std::snprintf(run, sizeof run, "%c:%s", sys, "\\SYSTEM\\KRSDRUN.KCF");
  std::snprintf(source, sizeof source, "%c:\\SYSTEM\\%s", sys, version);
  // A DOS rename does not replace an existing file, so the old run file is deleted first. On a
  // server without one the delete simply fails.
  dos::DeleteFile(run);
  dos::RenameFile(source, run);
}

// Steps 14 to 26 under the status window: 0, or INSTALL_CANCELLED.
int InstallServerSteps(owl::TWindowsObject* main, TInstallStatusDialog* status, const char* line1) {
  TServerState& staging = g_install.staging;
  HWND owner = HandleOf(main);
  LogInstallMessage("Creating Users on Staging Server %s", staging.name);
  // CreateSystemUsers, CreateStagingQueues and KrLookupObjectId take no connection, so the staging
  // connection is selected again ahead of them, whatever the step before left current.
  KrUseConnection(staging.connection);
  // Only INSTALL_CANCELLED ends the sequence here; other results of this call do not stop the
  // install.
  if (CreateSystemUsers(owner, 2, status) == INSTALL_CANCELLED) return INSTALL_CANCELLED;
  WriteInstallLog("Creating Directories.");
  KrUseConnection(staging.connection);
  if (CreateDirectoryTree(SERVER_TYPE_STAGING, status) == INSTALL_CANCELLED) return INSTALL_CANCELLED;
  // The status update also reports a cancel, which makes it the point where the user can stop
  // between two steps.
  if (UpdateInstallStatus(status, line1, "Initializing Staging Queues") == INSTALL_CANCELLED) return INSTALL_CANCELLED;
  KrUseConnection(staging.connection);
  WriteInstallLog("Initializion staging server queues.");
  CreateStagingQueues(owner, staging.name);
  KrUseConnection(staging.connection);
  WriteInstallLog("Copying files.");
  if (CopyFileLists(owner, SERVER_TYPE_STAGING, status, main) == INSTALL_CANCELLED) return INSTALL_CANCELLED;
  if (UpdateInstallStatus(status, line1, "Modifying AUTOEXEC.KCF") == INSTALL_CANCELLED) return INSTALL_CANCELLED;

  KrUseConnection(staging.connection);
  // The trustee rights are given by object id, so the user must exist by now. Either failure is
  // logged and the steps go on.
  std::uint32_t id = 0;
  if (KrLookupObjectId(PRODUCT_USER, OT_USER, id) != KR_SUCCESS)
    WriteInstallLog("Could not get object ID for user KELVAN!");
  else if (SetStagingTrustees(id) != 0)
    WriteInstallLog("Could not set Trustee rights for user KELVAN!");
  // The client configuration must name the volume finally chosen, so it is adjusted after the
  // files have been copied.
  if (SetClientConfigVolume(staging.volumeName, staging.volumeDrive) != 0) {
    WriteInstallLog("Could not set KVC file to specified volume!");
    g_install.errorFlag = 1;
  }
  // When the distribution server is itself the chosen staging server, its AUTOEXEC.KCF and its run
  // file are left as they are. The names are compared exactly.
  if (std::strcmp(staging.name, g_install.dist.name) != 0) {
    WriteInstallLog("Updating AUTOEXEC.KCF.");
    if (AddRunLineToAutoexec(SERVER_TYPE_STAGING) != 0) {
      WriteInstallLog("Error updating AUTOEXEC.KCF.");
      g_install.errorFlag = 1;
    }
    ReplaceRunFile();
  }
  return 0;
}

// Runs before the client install, so errorFlag covers the server's own steps only. converted
// changes nothing but the wording.
void ShowFinalBox(HWND owner, bool converted) {
  const char* name = g_install.staging.name;
  if (g_install.errorFlag != 0) {
    std::snprintf(g_install.message, sizeof g_install.message,
                  "Some errors resulted during the %s %s.  Please check the log file on C:\\KVINST.LOG.  %s",
                  converted ? "upgrading of MRY server" : "installation of Server", name, KLM_NOTE);
    MessageBox(owner, g_install.message, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  if (converted)
    ShowInstallMessage(owner, STATUS_CAPTION, "MRY server %s was successfully upgraded to Staging Server. %s", name, KLM_NOTE);
  else
    ShowInstallMessage(owner, STATUS_CAPTION, "Server %s was successfully installed as a Staging Server. %s", name,
                       KLM_NOTE);
}

// Every way out after PrepareServer returned Clients or Install passes through one Disconnect,
// which also makes the distribution connection current again.
void RunServerTurn(owl::TWindowsObject* main) {
  TServerState& staging = g_install.staging;
  HWND owner = HandleOf(main);
  bool converted = false;
  const TTurn turn = PrepareServer(main, converted);
  if (turn == TTurn::Stop) return;
  if (turn == TTurn::Clients) {
    InstallClients(main);
    RestoreCursor();
    if (owner != nullptr) SetFocus(owner);
    Disconnect();
    return;
  }
  if (!PrepareVolume(main)) {
    RestoreCursor();
    Disconnect();
    return;
  }
  KrUseConnection(staging.connection);
  std::uint32_t group = 0;
  // The group is created only when the lookup does not find it, so a repeated install keeps the
  // existing one. A failure raises errorFlag but does not end the turn.
  if (KrLookupObjectId(PRODUCT_GROUP, OT_GROUP, group) != KR_SUCCESS && CreateProductGroup(PRODUCT_GROUP) != 0) {
    WriteInstallLog("Could not create group KELVAN!");
    g_install.errorFlag = 1;
  }
  // The 10 extra characters are the 9 of "Server:  " and the terminating zero.
  char line1[SERVER_NAME_LIMIT + 10];
  std::snprintf(line1, sizeof line1, "Server:  %s", staging.name);
  auto* status = new TInstallStatusDialog(main);
  status->Create();
  // Without a window the install still runs; it merely shows no progress.
  if (status->HWindow != nullptr) {
    SetDlgItemText(status->HWindow, ID_STATUS_LINE1, line1);
    status->Show(SW_SHOW);
  }
  const int rc = InstallServerSteps(main, status, line1);
  // This dialog is not run through RunModal, so its window and its object are both released here,
  // after a cancel too.
  status->Destroy();
  delete status;
  // A cancelled install shows no final box and does not go on to the clients; what the finished
  // steps did stays on the server.
  if (rc == INSTALL_CANCELLED) {
    RestoreCursor();
    Disconnect();
    return;
  }
  ShowFinalBox(owner, converted);
  // The clients are handled while the staging server is still connected, so the disconnect has to
  // come last.
  InstallClients(main);
  RestoreCursor();
  if (owner != nullptr) SetFocus(owner);
  Disconnect();
}

// Each step's wait cursor keeps only the cursor it replaced, so the steps nested in a turn would
// leave the hour-glass up; a turn ends with the cursor it began with.
void InstallOneServer(owl::TWindowsObject* main) {
  const HCURSOR normal = GetCursor();
  RunServerTurn(main);
  SetCursor(normal);
  // The saved cursor is reset as well, otherwise a later RestoreCursor could bring back the
  // hour-glass saved by a nested step.
  g_install.savedCursor = normal;
}

}  // namespace

// ---- DLG_SRVRDB ------------------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TStagingSelectDialog, TNameSelectionDialog)
  EV_CHILD(ID_SERVER_ADD_ALL, AddAll),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TStagingSelectDialog::TStagingSelectDialog(owl::TWindowsObject* parent)
    : TNameSelectionDialog(parent, STAGING_SELECT_DIALOG, ID_SERVER_NAME) {}

// The dialog owns the nodes read from the database. SaveStagingSelection only marks and reads
// them, so they must not be linked into the install list.
TStagingSelectDialog::~TStagingSelectDialog() { FreeNameListNodes(records); }

void TStagingSelectDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_STAGING_SELECT); }

void TStagingSelectDialog::SetupWindow() {
  TNameSelectionDialog::SetupWindow();
  SendDlgItemMessage(HWindow, ID_SERVER_NAME, EM_LIMITTEXT, SERVER_NAME_LIMIT, 0);
  ShowWaitCursor();
  // The list is shared and may remain from an earlier dialog, so it is freed before the pointer is
  // replaced.
  FreeNameList(g_objectDbServers);
  g_objectDbServers = ListObjectDbObjects(OT_FILE_SERVER);
  int available = 0;
  for (const TNameNode* server = g_objectDbServers; server != nullptr; server = server->next, ++available)
    AddAvailable(server->name);
  SetAvailableCount(available);
  // Without any server the database is not read either, so Selected starts empty.
  if (g_objectDbServers == nullptr) {
    MessageBox(HWindow, "No servers were found!", STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    RestoreCursor();
    return;
  }
  void* block = nullptr;
  // A database that does not open is no error here; the dialog starts with nothing selected, and
  // saving can create the file.
  if (OpenDbFile(DistDatabasePath(common::SERVER_LIST_DB_FILE), RCT_MODE_NORMAL, block) == RCT_STATUS_OK) {
    ForEachRecord(block, [&](const TListRecord& data) {
      auto* node = static_cast<NameListNode*>(std::calloc(1, sizeof(NameListNode)));
      if (node == nullptr) return false;
      node->record = data;
      node->next = records;
      records = node;
      // Entries read from the database count as selected but not as a change, so OK on an
      // untouched dialog leaves the database alone.
      AddReadSelected(std::string(NodeName(node)).c_str());
      return true;
    });
    CloseDbFile(block);
  }
  RestoreCursor();
}

// Refuses only an exact duplicate. A name that is not in the object database is accepted, and
// PrepareServer asks about it when its turn comes.
bool TStagingSelectDialog::TryAdd(const char* name) {
  if (SelectedHolds(name)) return false;
  InsertSelected(name);
  return true;
}

void TStagingSelectDialog::Save() { SaveStagingSelection(*this); }

int SaveStagingSelection(TStagingSelectDialog& dialog) {
  // The install list is always built anew from the list box. When nothing is selected it stays
  // empty, so no server gets a turn, whatever the answer to the question below.
  FreeNameListNodes(g_stagingInstallList);
  const char drive = g_install.dist.volumeDrive;
  if (dialog.SelectedCount() <= 0) {
    if (ConfirmEmptyDatabases(dialog.HWindow,
                              "No staging servers are selected.  Do you want to remove every staging server, MRY server "
                              "and client from the databases?")) {
      CreateServerListDb(drive);
      CreateClientMapDb(drive);
      CreateClientListDb(drive);
    }
    return 0;
  }
  const int count = static_cast<int>(SendDlgItemMessage(dialog.HWindow, ID_SELECT_SELECTED, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char name[SERVER_NAME_LIMIT + 1] = {};
    // LB_GETTEXT is given no buffer size, so a text longer than the buffer has to be skipped
    // before it is fetched.
    if (SendDlgItemMessage(dialog.HWindow, ID_SELECT_SELECTED, LB_GETTEXTLEN, i, 0) > static_cast<LRESULT>(SERVER_NAME_LIMIT))
      continue;
    SendDlgItemMessage(dialog.HWindow, ID_SELECT_SELECTED, LB_GETTEXT, i, reinterpret_cast<LPARAM>(name));
    NameListNode* node = NewNameListNode(name);
    if (node == nullptr) continue;
    // Each node goes to the front, so entries shown as A, B, C are installed as C, B, A.
    node->next = g_stagingInstallList;
    g_stagingInstallList = node;
  }
  // An unchanged selection still needs the install list above, but no database work.
  if (!dialog.Changed()) return 0;

  void* block = nullptr;
  if (dialog.records != nullptr) {
    // With A and B in the database and B and C selected, B is marked in both lists. The unmarked C
    // is then inserted, and the unmarked A is deleted together with its clients.
    MarkMatchingNodes(g_stagingInstallList, dialog.records);
    if (OpenDbFile(DistDatabasePath(common::SERVER_LIST_DB_FILE), RCT_MODE_NORMAL, block) != RCT_STATUS_OK) return 0;
    for (NameListNode* node = g_stagingInstallList; node != nullptr; node = node->next)
      if (node->matchMark != MATCH_MARK) InsertOpenRecord(block, node->record);
    for (NameListNode* node = dialog.records; node != nullptr; node = node->next) {
      if (node->matchMark == MATCH_MARK) continue;
      // The clients are found by the server's name, and they go before the server record itself.
      RemoveServerClients(NodeName(node));
      DeleteOpenRecord(block, std::span(node->record).first(KEY0_LENGTH));
    }
  } else {
    // No records were read, so there is nothing to compare or delete, and every selected name is
    // inserted.
    block = OpenOrCreateServerList(dialog.HWindow);
    if (block == nullptr) return 0;
    for (NameListNode* node = g_stagingInstallList; node != nullptr; node = node->next) InsertOpenRecord(block, node->record);
  }
  CloseDbFile(block);
  return 0;
}

void RemoveServerClients(std::string_view server) {
  void* block = nullptr;
  if (OpenDbFile(DistDatabasePath(common::CLIENT_LIST_DB_FILE), RCT_MODE_NORMAL, block) != RCT_STATUS_OK) return;
  // Gathered first and deleted afterwards, so the scan never runs over a deleted position.
  std::vector<TListRecord> clients;
  TListRecord data{};
  TKeyBuffer key{};
  std::uint16_t length = 0;
  // data is cleared before each further read, so a shorter record cannot keep bytes of the one
  // before it.
  for (RctStatus rc = GetFirstRecord(block, 2, data, length, key); rc == RCT_STATUS_OK;
       data.fill(0), rc = GetNextRecord(block, 2, data, length, key)) {
    common::ClientListRecord client;
    codec::Decode(common::CLIENT_LIST_RECORD_LAYOUT, data, client);
    if (codec::TextOf(client.serverName) == server) clients.push_back(data);
  }
  const std::string map = DistDatabasePath(common::CLIENT_MAP_DB_FILE);
  // One client has an entry in both files: the list record is deleted by its first two name
  // fields, the map record by the first alone.
  for (const TListRecord& client : clients) {
    DeleteOpenRecord(block, std::span(client).first(KEY0_LENGTH));
    DeleteRecord(map, std::span(client).first(common::LIST_NAME_WIDTH));
  }
  CloseDbFile(block);
}

// ---- the server dialogs ----------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TServerDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TServerDialog::TServerDialog(owl::TWindowsObject* parent, const char* resourceName, int helpContext)
    : owl::TDialog(parent, resourceName), helpContext_(helpContext) {}

void TServerDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  // The name comes from the shared state, so staging.name must be set before one of these dialogs
  // is run.
  const std::string caption = std::string("Server: ") + g_install.staging.name;
  SetCaption(caption.c_str());
}

void TServerDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, static_cast<DWORD>(helpContext_)); }

TNotInObjectDbDialog::TNotInObjectDbDialog(owl::TWindowsObject* parent)
    : TServerDialog(parent, NOT_IN_OBJECT_DB_DIALOG, HELP_NOT_IN_OBJECT_DB) {}

TRelayUpgradeDialog::TRelayUpgradeDialog(owl::TWindowsObject* parent)
    : TServerDialog(parent, RELAY_UPGRADE_DIALOG, HELP_RELAY_UPGRADE) {}

// Exactly one of the two flags is set: checked only marks the relay, unchecked converts it and
// keeps its user files. PrepareServer depends on that to take a single branch.
void TRelayUpgradeDialog::Ok(owl::TMessage&) {
  const bool keepRelay = IsDlgButtonChecked(HWindow, ID_UPGRADE_CHECK) == BST_CHECKED;
  g_install.markRelayOnly = keepRelay;
  g_install.retainUserFiles = !keepRelay;
  CloseWindow(IDOK);
}

DEFINE_RESPONSE_TABLE(TStagingUpgradeDialog, TServerDialog)
  EV_CHILD(ID_UPGRADE_CLIENTS_ONLY, ClientsOnly),
END_RESPONSE_TABLE;

TStagingUpgradeDialog::TStagingUpgradeDialog(owl::TWindowsObject* parent)
    : TServerDialog(parent, STAGING_UPGRADE_DIALOG, HELP_STAGING_UPGRADE) {}

// Closes with IDOK because any other result would make PrepareServer disconnect and end the turn.
void TStagingUpgradeDialog::ClientsOnly(owl::TMessage&) {
  g_goToClientInstall = true;
  CloseWindow(IDOK);
}

void TStagingUpgradeDialog::Ok(owl::TMessage&) {
  // Checked means the user files are not kept, and PrepareVolume then asks for a volume; unchecked
  // keeps both the files and the volume.
  g_install.retainUserFiles = IsDlgButtonChecked(HWindow, ID_UPGRADE_CHECK) != BST_CHECKED;
  CloseWindow(IDOK);
}

// ---- the command ------------------------------------------------------------------------------------

void InstallStagingServers(owl::TWindowsObject* mainWindow) {
  HWND owner = HandleOf(mainWindow);
  g_goToClientInstall = false;
  g_install.staging.volumeMapped = false;
  if (!g_install.loggedIn) {
    MessageBox(owner, "You must be logged in to the Distribution\nServer before making this selection.", STATUS_CAPTION,
               MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The server list is to come from the distribution server, and the object scan reads the current
  // connection.
  KrUseConnection(g_install.dist.connection);
  WriteInstallLog("Getting Staging Servers from the object database and database.");
  if (RunModal(mainWindow, new TStagingSelectDialog(mainWindow)) == IDOK) {
    for (const NameListNode* node = g_stagingInstallList; node != nullptr; node = node->next) {
      // Without these two resets, a clients-only answer or an error from one server would also
      // apply to the servers after it.
      g_goToClientInstall = false;
      g_install.errorFlag = 0;
      // The name is copied through a string because a string_view need not end in a zero, which %s
      // requires.
      std::snprintf(g_install.staging.name, sizeof g_install.staging.name, "%s", std::string(NodeName(node)).c_str());
      InstallOneServer(mainWindow);
    }
  }
  FreeNameListNodes(g_stagingInstallList);
  FreeNameList(g_objectDbServers);
  // SetupWindow passes this pointer to FreeNameList the next time, so it must not keep the address
  // of freed nodes.
  g_objectDbServers = nullptr;
}

}  // namespace installer
