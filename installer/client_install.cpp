// The client install of one staging server: see client_install.h.
#include "installer/client_install.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/database_files.h"
#include "common/list_records.h"
#include "console/modal_dialog.h"
#include "installer/accounts.h"
#include "installer/client_config.h"
#include "installer/install_log.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/server_connection.h"
#include "installer/status_window.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"

namespace installer {

// Lets the operator choose the clients of one staging server and sets up the newly chosen ones
// there: trustee rights, group membership, login scripts and a record in the client configuration
// file. InstallClients drives it: the selection dialog's Save calls ApplyClientSelection, which
// brings the client list file in line with the choice and fills g_clientInstallList, and the
// install loop then walks that list and frees it. A new entry is known by NEW_ENTRY_PREFIX in the
// list box and by newEntry 1 in its node. Server name, volume, drives and connection come from
// g_install, which must be filled in beforehand.
NameListNode* g_clientInstallList = nullptr;

namespace {

// The block builders count pieces, not lines: a first template line of 200 characters, break
// included, becomes pieces 0 (127) and 1 (73), and the real second line is then piece 2 and no
// longer gets the treatment of index 1.
constexpr std::size_t TEMPLATE_PIECE = 127;  // template lines are read this much at a time
// A client list record is deleted by its first two name widths; the client map is keyed by the
// first one alone.
constexpr std::size_t KEY0_LENGTH = 2 * common::LIST_NAME_WIDTH;

std::string Upper(std::string_view text) { return dos::ToUpperAscii(text); }

bool IsSys(std::string_view volume) { return dos::EqualsIgnoreCase(volume, "SYS"); }

// With an install volume other than SYS, the text in upper case with its first "SYS:" pointing at
// that volume.
std::string ReplaceSys(std::string text) {
  const char* volume = g_install.staging.volumeName;
  // For an install volume SYS the text comes back untouched, its case included; only the path
  // below changes the case.
  if (IsSys(volume)) return text;
  // The search is for upper-case "SYS:", so the whole text is folded first. With volume APPS, "map
  // x:=sys:login" becomes "MAP X:=APPS:LOGIN". A text without "SYS:" is logged and still comes
  // back in upper case.
  text = Upper(text);
  const std::size_t at = text.find("SYS:");
  if (at == std::string::npos) {
    WriteInstallLog("Error replacing vol SYS with current volume in login script!");
    return text;
  }
  return text.replace(at, 4, std::string(volume) + ":");
}

// The first "%s" of the text replaced by the value; everything else stays as it is.
std::string FillPlaceholder(std::string text, std::string_view value) {
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// False means only that the attributes could not be read, as for a missing file; the result of
// clearing the read-only bit is not reported. The other attribute bits are kept.
bool MakeWritable(const std::string& path) {
  std::uint16_t attributes = 0;
  if (dos::GetFileAttributes(path, attributes) != dos::DOS_OK) return false;
  if ((attributes & dos::ATTR_READONLY) != 0) dos::SetFileAttributes(path, attributes & ~dos::ATTR_READONLY);
  return true;
}

// The whole file in text mode; false when it cannot be opened or read.
bool ReadText(const std::string& path, std::string& text) {
  // Reading clears the file's read-only attribute, and nothing here sets it again; this holds for
  // the templates as well as for the user's script.
  MakeWritable(path);
  dos::TDosFile file;
  if (dos::OpenFile(path, dos::OPEN_READ | dos::SHARE_DENY_WRITE | dos::OPEN_TEXT, file) != dos::DOS_OK) return false;
  text.clear();
  char buffer[4096];
  for (;;) {
    std::size_t got = 0;
    if (file.Read(buffer, sizeof buffer, got) != dos::DOS_OK) return false;
    text.append(buffer, got);
    // A read that gives less than the full buffer is taken as the end of the file. A text of
    // exactly 4096 characters therefore needs a second read, which gives 0. After a failed read
    // the text holds what came before it.
    if (got < sizeof buffer) return true;
  }
}

// The template's lines as the run-time library's line reader gave them: each with its line break,
// a line longer than the reader's room in several pieces.
std::vector<std::string> TemplatePieces(const std::string& text) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    // The piece ends at the line break or after TEMPLATE_PIECE characters, whichever comes first.
    // Since end always lies beyond at, the loop moves on, and the pieces joined together give the
    // text back unchanged.
    end = std::min(end, at + TEMPLATE_PIECE);
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

// A login script without the client block an earlier install put at its top: the block from its
// first to its last marker line, the empty line before it and, in a DOS script, the empty line
// that parted it from the user's own lines. A block without its end marker is left in place.
std::string WithoutEarlierBlock(const std::string& script, bool separatorAfter) {
  const std::string begin = std::string(LOGIN_BLOCK_BEGIN) + "\n";
  const std::string end = std::string(LOGIN_BLOCK_END) + "\n";
  std::size_t first = std::string::npos;
  for (std::size_t at = 0; at < script.size();) {
    // The marker counts only at the start of a line and with its line break right after it, so the
    // same words in the middle of a user's line are not taken for a block.
    if (script.compare(at, begin.size(), begin) == 0) {
      first = at;
      break;
    }
    const std::size_t next = script.find('\n', at);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  if (first == std::string::npos) return script;
  // The search starts at the begin marker and includes the line break before the end marker, so
  // the end marker too must stand on a line of its own, after the beginning.
  const std::size_t last = script.find("\n" + end, first);
  if (last == std::string::npos) return script;
  std::size_t from = first, to = last + 1 + end.size();
  // For a script "\n", begin line, lines, end line, "\n", user lines: first is 1, so from drops to
  // 0 and takes the leading empty line along; to stands after the end line and, in a DOS script,
  // moves past the separator. Only the user lines remain, so repeated installs do not pile up
  // blocks or empty lines.
  if (from > 0 && script[from - 1] == '\n' && (from == 1 || script[from - 2] == '\n')) --from;
  if (separatorAfter && to < script.size() && script[to] == '\n') ++to;
  return script.substr(0, from) + script.substr(to);
}

struct TScriptPaths {
  std::string templatePath, newPath, scriptPath;
};

// Writes the new script beside the user's old one and puts it in its place: 0 or -1. The user's
// script is kept as it was when it exists but cannot be read or the new one cannot replace it.
int PutScript(const TScriptPaths& paths, const std::string& block, bool separatorAfter) {
  // The new script is the block first, then the user's own lines. When the script's attributes
  // cannot be had, it counts as absent and the block alone becomes the script.
  std::string text = block;
  std::uint16_t attributes = 0;
  if (dos::GetFileAttributes(paths.scriptPath, attributes) == dos::DOS_OK) {
    std::string old;
    if (!ReadText(paths.scriptPath, old)) return -1;
    // This is the empty line that WithoutEarlierBlock takes out again on the next install; the two
    // must agree on separatorAfter.
    if (separatorAfter) text += "\n";
    text += WithoutEarlierBlock(old, separatorAfter);
  }
  // A read-only file left under the temporary name would make the create fail.
  MakeWritable(paths.newPath);
  dos::TDosFile file;
  if (dos::CreateFile(paths.newPath, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE | dos::OPEN_TEXT, false, file) != dos::DOS_OK)
    return -1;
  std::size_t written = 0;
  const bool ok = file.Write(text.data(), text.size(), written) == dos::DOS_OK && written == text.size();
  // The new file is closed before the replace, and the replace is reached only when both the write
  // and the close succeeded, so a short write, as on a full disk, never takes the place of the
  // user's script. On failure the temporary file is deleted.
  if (file.Close() != dos::DOS_OK || !ok || dos::ReplaceFile(paths.newPath, paths.scriptPath) != dos::DOS_OK) {
    dos::DeleteFile(paths.newPath);
    return -1;
  }
  return 0;
}

// Piece 0 is put on a new line after the begin marker and piece 1 is followed by an extra line
// break. Both have their "%s" filled with the server name and SYS replaced, as does any later
// piece that holds a "%s"; other pieces are copied as they are. The user name goes only into the
// #KVWSI line. The line breaks around both markers are what WithoutEarlierBlock looks for.
std::string DosBlock(const std::vector<std::string>& lines, std::string_view user8) {
  const std::string server = g_install.staging.name;
  std::string out = std::string("\n") + LOGIN_BLOCK_BEGIN;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0)
      out += ReplaceSys(FillPlaceholder("\n" + lines[i], server));
    else if (i == 1)
      out += ReplaceSys(FillPlaceholder(lines[i], server)) + "\n";
    else if (lines[i].find("%s") != std::string::npos)
      out += ReplaceSys(FillPlaceholder(lines[i], server));
    else
      out += lines[i];
  }
  out += "\nPCCOMPATIBLE";
  out += "\n#KVWSI " + std::string(user8) + " " + server;
  out += std::string("\n") + LOGIN_BLOCK_END + "\n";
  return out;
}

// Unlike in the DOS block, piece 1 takes two values: the first "%s" becomes the user name and the
// next one the server name, so the order of the two calls matters. Only piece 0 has SYS replaced,
// and pieces from 2 on are copied even if they hold a "%s".
std::string Os2Block(const std::vector<std::string>& lines, std::string_view user8) {
  const std::string server = g_install.staging.name;
  std::string out = std::string("\n") + LOGIN_BLOCK_BEGIN;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0)
      out += ReplaceSys(FillPlaceholder("\n" + lines[i], server));
    else if (i == 1)
      out += FillPlaceholder(FillPlaceholder(lines[i], user8), server);
    else
      out += lines[i];
  }
  out += std::string("\n") + LOGIN_BLOCK_END + "\n";
  return out;
}

// PathOn('F', "\\KELVAN\\LOGIN.DOS") gives F:\KELVAN\LOGIN.DOS; a result longer than 299
// characters is cut.
std::string PathOn(char drive, const char* rest) {
  char path[300];
  std::snprintf(path, sizeof path, "%c:%s", drive, rest);
  return path;
}

// The client list file, opened; nullptr when it does not open.
void* OpenClientList() {
  void* block = nullptr;
  // The status is not passed on: callers go by the returned pointer, and must close the file with
  // CloseDbFile when it is not null.
  OpenDbFile(DistDatabasePath(common::CLIENT_LIST_DB_FILE), RCT_MODE_NORMAL, block);
  return block;
}

// A record node's client map record and its own record go.
void DeleteClientRecord(void* block, const NameListNode* node) {
  // The map file is opened by its path for this one deletion, while the list record goes through
  // the caller's open block. Neither result is looked at, so a client without a map record is no
  // obstacle.
  DeleteRecord(DistDatabasePath(common::CLIENT_MAP_DB_FILE), std::span(node->record).first(common::LIST_NAME_WIDTH));
  DeleteOpenRecord(block, std::span(node->record).first(KEY0_LENGTH));
}

int RunModal(owl::TWindowsObject* parent, owl::TDialog* dialog) {
  return console::RunConsoleDialog(parent, dialog, false);
}

}  // namespace

// The old record is found by the two names at the start of the new one, so a change to either name
// would not remove it. The result of the delete is not looked at: a record that was not there is
// simply inserted. The status returned is that of the open or the insert.
RctStatus ReplaceClientRecord(std::string_view path, const TListRecord& record) {
  void* block = nullptr;
  if (RctStatus rc = OpenDbFile(path, RCT_MODE_NORMAL, block); rc != RCT_STATUS_OK) return rc;
  DeleteOpenRecord(block, std::span(record).first(KEY0_LENGTH));
  const RctStatus rc = InsertOpenRecord(block, record);
  CloseDbFile(block);
  return rc;
}

// ---- DLG_CLIENT ----------------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TClientSelectDialog, TNameSelectionDialog)
  EV_CHILD(ID_CLIENT_ADD_ALL, AddAll),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TClientSelectDialog::TClientSelectDialog(owl::TWindowsObject* parent)
    : TNameSelectionDialog(parent, CLIENT_DIALOG, ID_CLIENT_NAME) {}

// Both lists belong to the dialog; ApplyClientSelection reads records, so it has to run while the
// dialog still exists.
TClientSelectDialog::~TClientSelectDialog() {
  FreeNameListNodes(records);
  FreeNameList(users);
}

void TClientSelectDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_CLIENT); }

void TClientSelectDialog::SetupWindow() {
  TNameSelectionDialog::SetupWindow();
  SendDlgItemMessage(HWindow, ID_CLIENT_NAME, EM_LIMITTEXT, SERVER_NAME_LIMIT, 0);
  ShowWaitCursor();
  const TServerState& staging = g_install.staging;
  const std::string caption = std::string("Client Selection for Server: ") + staging.name;
  SetCaption(caption.c_str());
  KrUseConnection(staging.connection);
  if (staging.connection == 0) WriteInstallLog("ConnectionID for server clients was 0!");

  char serverUser[SERVER_NAME_LIMIT + 1] = {};
  BuildServerQueueName(SERVER_USER_SUFFIX, serverUser, staging.name);
  std::snprintf(g_install.stagingUserName, sizeof g_install.stagingUserName, "%s", serverUser);

  // The list is kept after filling the box because TryAdd checks names against it.
  FreeNameList(users);
  users = ListObjectDbObjects(OT_USER);
  int available = 0;
  for (const TNameNode* user = users; user != nullptr; user = user->next, ++available) AddAvailable(user->name);
  SetAvailableCount(available);
  // With no users on the server the setup ends here, so the clients already registered are not
  // loaded either; the wait cursor has to be put back on this path too.
  if (users == nullptr) {
    MessageBox(HWindow, "No clients were found!", STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    RestoreCursor();
    return;
  }

  if (void* block = OpenClientList()) {
    ForEachRecord(block, [&](const TListRecord& data) {
      common::ClientListRecord client;
      codec::Decode(common::CLIENT_LIST_RECORD_LAYOUT, data, client);
      // The client list file holds the clients of all servers; only those of this staging server
      // are shown and kept in records.
      if (codec::TextOf(client.serverName) != staging.name) return true;
      // Zeroed memory gives the node a newEntry and matchMark of 0. Nodes are put in front, so
      // records runs opposite to the order of reading.
      auto* node = static_cast<NameListNode*>(std::calloc(1, sizeof(NameListNode)));
      if (node == nullptr) return false;
      node->record = data;
      node->next = records;
      records = node;
      AddReadSelected(client.clientName);
      return true;
    });
    CloseDbFile(block);
  }

  // A client registered while its server was a relay server now belongs to a staging server.
  for (NameListNode* node = records; node != nullptr; node = node->next) {
    // This runs after the walk above has closed the file, since ReplaceClientRecord opens it again
    // by itself. The node is encoded first, so memory and file hold the same bytes when
    // ApplyClientSelection later compares and deletes.
    common::ClientListRecord client;
    codec::Decode(common::CLIENT_LIST_RECORD_LAYOUT, node->record, client);
    if ((client.flags & common::CLIENT_LIST_FLAG_RELAY_CLIENT) == 0) continue;
    client.flags &= common::CLIENT_LIST_FLAGS_KEPT_ON_TAKEOVER;
    codec::Encode(common::CLIENT_LIST_RECORD_LAYOUT, client, node->record);
    ReplaceClientRecord(DistDatabasePath(common::CLIENT_LIST_DB_FILE), node->record);
  }
  RestoreCursor();
}

// The checks run from silent to interactive: a name already selected is refused, one unknown to
// the server needs the operator's consent, and a conflict may be solved by another name. That name
// is written into chosen, which is why the check gets a copy and not the caller's text.
bool TClientSelectDialog::TryAdd(const char* name) {
  if (SelectedHolds(name)) return false;
  if (IsObjectDbUserOrConfirm(name, users, this) != 0) return false;
  char chosen[SERVER_NAME_LIMIT + 1] = {};
  std::snprintf(chosen, sizeof chosen, "%s", name);
  if (CheckClientNameConflict(chosen, GetDlgItem(HWindow, ID_SELECT_SELECTED), this) != 0) return false;
  InsertSelected((std::string(NEW_ENTRY_PREFIX) + chosen).c_str());
  return true;
}

void TClientSelectDialog::Save() { ApplyClientSelection(*this); }

// 0 lets the name through: it is in the list in exactly this case, or the operator pressed OK.
// With an empty list the question is always asked.
int IsObjectDbUserOrConfirm(const char* name, const TNameNode* users, owl::TWindowsObject* dialog) {
  for (const TNameNode* user = users; user != nullptr; user = user->next)
    if (std::strcmp(user->name, name) == 0) return 0;
  return RunModal(dialog, new TClientWarnDialog(dialog)) == IDOK ? 0 : 1;
}

// Names conflict when their first 8 characters (CLIENT_NAME_LENGTH) are equal: MARTINEZ1 and
// MARTINEZ2 do, ANN and ANNA do not, as the end of the shorter one counts. The dialog writes the
// new name into name, which needs room for SERVER_NAME_LIMIT + 1 characters. 1 means the operator
// gave up.
int CheckClientNameConflict(char* name, HWND selectedList, owl::TWindowsObject* dialog) {
  const int count = static_cast<int>(SendMessage(selectedList, LB_GETCOUNT, 0, 0));
  const std::size_t prefix = std::strlen(NEW_ENTRY_PREFIX);
  for (int i = 0; i < count; ++i) {
    char entry[SERVER_NAME_LIMIT + 3] = {};
    // LB_GETTEXT is not told the size of the buffer, so the length is asked first and an entry
    // that would not fit with its closing zero is passed over.
    if (SendMessage(selectedList, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof entry)) continue;
    SendMessage(selectedList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entry));
    const char* existing = std::strncmp(entry, NEW_ENTRY_PREFIX, prefix) == 0 ? entry + prefix : entry;
    // The name may have been changed by the dialog, so the same entry is compared again until the
    // two differ or the operator cancels.
    while (std::strncmp(existing, name, CLIENT_NAME_LENGTH) == 0)
      if (RunModal(dialog, new TNameConflictDialog(dialog, name, existing)) != IDOK) return 1;
  }
  return 0;
}

// The install list is rebuilt from the list box even when nothing was changed; only the client
// list file is then left alone. The result is 0 on every path, also when that file does not open.
int ApplyClientSelection(TClientSelectDialog& dialog) {
  FreeNameListNodes(g_clientInstallList);
  const int count = static_cast<int>(SendDlgItemMessage(dialog.HWindow, ID_SELECT_SELECTED, LB_GETCOUNT, 0, 0));
  const std::size_t prefix = std::strlen(NEW_ENTRY_PREFIX);
  for (int i = 0; i < count; ++i) {
    char entry[SERVER_NAME_LIMIT + 3] = {};
    if (SendDlgItemMessage(dialog.HWindow, ID_SELECT_SELECTED, LB_GETTEXTLEN, i, 0) >= static_cast<LRESULT>(sizeof entry))
      continue;
    SendDlgItemMessage(dialog.HWindow, ID_SELECT_SELECTED, LB_GETTEXT, i, reinterpret_cast<LPARAM>(entry));
    const bool added = std::strncmp(entry, NEW_ENTRY_PREFIX, prefix) == 0;
    NameListNode* node = NewNameListNode(added ? entry + prefix : entry, g_install.staging.name);
    if (node == nullptr) continue;
    node->newEntry = added ? 1 : 0;
    // Nodes are put in front of the list, so the clients are installed in the reverse of the order
    // shown. This needs FreeNameListNodes to have left the head null.
    node->next = g_clientInstallList;
    g_clientInstallList = node;
  }
  if (!dialog.Changed()) return 0;

  void* block = OpenClientList();
  if (block == nullptr) return 0;
  // Marks are set in both lists, and what stays unmarked is the difference. With A and B on file
  // and A and C selected, C is inserted and B is deleted along with its map record.
  MarkMatchingNodes(g_clientInstallList, dialog.records);
  for (NameListNode* node = g_clientInstallList; node != nullptr; node = node->next)
    if (node->matchMark != MATCH_MARK) InsertOpenRecord(block, node->record);
  for (NameListNode* node = dialog.records; node != nullptr; node = node->next)
    if (node->matchMark != MATCH_MARK) DeleteClientRecord(block, node);
  CloseDbFile(block);
  return 0;
}

// ---- DLG_WARN and DLG_USRCON ----------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TClientWarnDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TClientWarnDialog::TClientWarnDialog(owl::TWindowsObject* parent) : owl::TDialog(parent, CLIENT_WARN_DIALOG) {}

void TClientWarnDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_CLIENT_WARN); }

DEFINE_RESPONSE_TABLE(TNameConflictDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

// name is the caller's buffer and not copied: it must outlive the dialog and hold
// SERVER_NAME_LIMIT + 1 characters, because Ok writes the new name there. existing is copied.
TNameConflictDialog::TNameConflictDialog(owl::TWindowsObject* parent, char* name, const char* existing)
    : owl::TDialog(parent, NAME_CONFLICT_DIALOG), name_(name) {
  std::snprintf(existing_, sizeof existing_, "%s", existing);
}

void TNameConflictDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  SendDlgItemMessage(HWindow, ID_CONFLICT_NAME, EM_LIMITTEXT, SERVER_NAME_LIMIT, 0);
  SetDlgItemText(HWindow, ID_CONFLICT_EXISTING, existing_);
  SetDlgItemText(HWindow, ID_CONFLICT_NAME, name_);
}

void TNameConflictDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_NAME_CONFLICT); }

void TNameConflictDialog::Ok(owl::TMessage&) {
  char name[SERVER_NAME_LIMIT + 1] = {};
  // An empty field keeps the dialog open; the operator has to enter a name or cancel.
  if (GetDlgItemText(HWindow, ID_CONFLICT_NAME, name, sizeof name) == 0) return;
  const std::string upper = Upper(name);
  // The upper-case name goes back to the caller, whose loop in CheckClientNameConflict then
  // compares it anew.
  std::snprintf(name_, SERVER_NAME_LIMIT + 1, "%s", upper.c_str());
  common::ClientMapRecord map;
  codec::CopyText(map.clientName, upper);
  codec::CopyText(map.userName, existing_);
  TListRecord bytes{};
  codec::Encode(common::CLIENT_MAP_RECORD_LAYOUT, map, bytes);
  AddRecord(DistDatabasePath(common::CLIENT_MAP_DB_FILE), bytes);
  CloseWindow(IDOK);
}

// ---- the install ----------------------------------------------------------------------------------

int AddClientToConfig(const char* clientName) {
  std::string name = std::string(clientName).substr(0, CLIENT_NAME_LENGTH);
  std::uint16_t status = 0;
  const std::string path = StagingVolumePath(CLIENT_CONFIG_FILE_PATH);
  if (int rc = OpenClientConfig(path, status); rc != 0 || status != CLIENT_CONFIG_OK) return rc != 0 ? rc : status;
  const int rc = AddClientConfigClient(name, status);
  // The close has its own status variable so that it does not overwrite the one of the add, which
  // is returned.
  std::uint16_t closed = 0;
  CloseClientConfig(closed);
  return rc != 0 ? rc : status;
}

// The templates are read from the distribution volume and the scripts written to the user's mail
// directory on the staging server's SYS volume, which must exist by now. The first failure ends it
// with -1; a DOS script already replaced stays so when the OS/2 one fails.
int WriteClientLoginScripts(const char* user, std::uint32_t objectId) {
  const std::string user8 = std::string(user).substr(0, CLIENT_NAME_LENGTH);
  const char templates = g_install.dist.volumeDrive, sys = g_install.staging.sysDrive;
  char mail[40];
  // The directory is named by the object ID in hexadecimal without leading zeros: ID 0x1A0023 on
  // drive F gives F:\MAIL\1a0023\.
  std::snprintf(mail, sizeof mail, "%c:\\MAIL\\%lx\\", sys, static_cast<unsigned long>(objectId));
  struct TScript {
    const char* templateFile;
    const char* newFile;
    const char* scriptFile;
    bool dos;
  };
  static constexpr TScript SCRIPTS[] = {{"\\KELVAN\\LOGIN.DOS", "LOGDOS", "LOGIN", true},
                                        {"\\KELVAN\\LOGIN.OS2", "LOGOS2", "LOGIN.OS2", false}};
  for (const TScript& script : SCRIPTS) {
    const TScriptPaths paths{PathOn(templates, script.templateFile), std::string(mail) + script.newFile,
                             std::string(mail) + script.scriptFile};
    std::string text;
    if (!ReadText(paths.templatePath, text)) return -1;
    const std::vector<std::string> lines = TemplatePieces(text);
    const std::string block = script.dos ? DosBlock(lines, user8) : Os2Block(lines, user8);
    if (PutScript(paths, block, script.dos) != 0) return -1;
  }
  return 0;
}

// Returns -1 when the selection is cancelled, INSTALL_CANCELLED when the operator stops the
// install, otherwise 0. A failure with one client is shown or logged and does not change the
// result.
int InstallClients(owl::TWindowsObject* mainWindow) {
  const TServerState& staging = g_install.staging;
  char line1[SERVER_NAME_LIMIT + 10];
  std::snprintf(line1, sizeof line1, "Server:  %s", staging.name);
  ShowWaitCursor();
  if (RunModal(mainWindow, new TClientSelectDialog(mainWindow)) != IDOK) {
    FreeNameListNodes(g_clientInstallList);
    return -1;
  }
  auto* status = new TInstallStatusDialog(mainWindow);
  status->Create();
  status->Show(SW_SHOW);
  HWND owner = mainWindow != nullptr ? mainWindow->HWindow : nullptr;
  int result = 0;
  for (NameListNode* node = g_clientInstallList; node != nullptr; node = node->next) {
    common::ClientListRecord client;
    codec::Decode(common::CLIENT_LIST_RECORD_LAYOUT, node->record, client);
    // Clients registered earlier are in the list too, but were set up then; only new entries that
    // are not relay clients are worked on.
    if (node->newEntry != 1 || (client.flags & common::CLIENT_LIST_FLAG_RELAY_CLIENT) != 0) continue;

    common::ClientMapRecord map;
    codec::CopyText(map.clientName, client.clientName);
    TListRecord mapBytes{};
    codec::Encode(common::CLIENT_MAP_RECORD_LAYOUT, map, mapBytes);
    std::string user = client.clientName;
    // mapBytes goes in with the client name as the key and comes back as the record found. Without
    // a map record the client name is itself the user name.
    if (LookupRecord(DistDatabasePath(common::CLIENT_MAP_DB_FILE), mapBytes) == RCT_STATUS_OK) {
      codec::Decode(common::CLIENT_MAP_RECORD_LAYOUT, mapBytes, map);
      user = map.userName;
    }

    KrUseConnection(staging.connection);
    std::uint32_t id = 0;
    if (KrResult rc = KrLookupObjectId(user, OT_USER, id); rc != KR_SUCCESS) {
      ShowInstallMessage(owner, STATUS_CAPTION,
                         "Could not modify login script for client %s, Could not get object ID. Error = %d", user.c_str(), rc);
    } else {
      char line2[80];
      std::snprintf(line2, sizeof line2, "Modifying Login Script for User:  %s", user.c_str());
      // Cancelling leaves before this client is touched or added to the configuration file; the
      // clients done before it stay installed.
      if (UpdateInstallStatus(status, line1, line2) == INSTALL_CANCELLED) {
        result = INSTALL_CANCELLED;
        break;
      }
      KrUseConnection(staging.connection);
      if (SetStagingTrustees(id) != 0)
        LogInstallMessage("Could not set Trustee rights for %s:KELVAN for user %s", staging.volumeName, user.c_str());
      const KrResult joined = KrAddObjectToSet(user, OT_USER, "GROUPS_I'M_IN", PRODUCT_GROUP, OT_GROUP);
      // Being a member already counts as success, so a user who was in the group before brings no
      // message.
      if (joined != KR_SUCCESS && joined != KR_ALREADY_MEMBER)
        ShowInstallMessage(owner, STATUS_CAPTION, "Could not add group KELVAN to user %s's GROUPS_IM_IN property!",
                           user.c_str());
      KrAddObjectToSet(user, OT_USER, "SECURITY_EQUALS", PRODUCT_GROUP, OT_GROUP);
      // The mail directory has to be there before the scripts, which are created inside it.
      CreateMailDirectory(id, 1);
      if (int written = WriteClientLoginScripts(user.c_str(), id); written != 0)
        ShowInstallMessage(owner, STATUS_CAPTION, "Could not modify login script for client %s, Error = %d", user.c_str(),
                           written);
    }
    // This is reached even when the user's object ID was not found or the scripts failed, and it
    // takes the client name, not the mapped user name.
    if (int rc = AddClientToConfig(client.clientName); rc != 0)
      LogInstallMessage("Could not add client %s to the KVC file! Error = %d", client.clientName, rc);
  }
  FreeNameListNodes(g_clientInstallList);
  status->Destroy();
  delete status;
  RestoreCursor();
  return result;
}

}  // namespace installer
