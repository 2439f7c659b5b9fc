// The distribution list editor: see dist_list_dialog.h.
#include "console/editors/dist_list_dialog.h"

#include <array>
#include <cstring>
#include <vector>

#include "common/list_records.h"
#include "console/console_state.h"
#include "console/database.h"
#include "console/editors/editor_support.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"
#include "platform/format/format.h"

namespace console {
namespace {

using D = TDistListDialog;

constexpr const char* EDITOR_CAPTION = "Distribution List Editor";
constexpr const char* LIST_PATTERN = "*.sdf";
constexpr int MAX_TAKEN = 128;         // selected entries taken by one command
// Room counts include the terminating zero.
constexpr int SERVER_NAME_ROOM = 49;   // 48 characters
constexpr int CLIENT_NAME_ROOM = 9;    // clients are shown and kept with 8
constexpr UINT HELP_CONTEXT_OPEN = 175;
constexpr UINT HELP_CONTEXT_SAVE = 180;

constexpr TFileChoice SAVE_EXISTING{"Save Existing Distribution List", "Distribution List Name:", "Distributions Lists",
                                    HELP_CONTEXT_SAVE};
constexpr TFileChoice OPEN_LIST{"Open Distribution List", "Distribution List Name:", "Distribution Lists",
                                HELP_CONTEXT_OPEN};
constexpr TFileChoice SAVE_AS{"Save Distribution List", "Distribution List Name", "Distribution Lists",
                              HELP_CONTEXT_SAVE};
constexpr TFileChoice SAVE_ON_OK{"Distribution List", "Distribution List Name:", "Distribution Lists",
                                 HELP_CONTEXT_SAVE};

// The template is registered once; later editors find it and return here.
void RegisterDistListResources() {
  if (win::FindDialogTemplate(D::RESOURCE_NAME) != nullptr) return;
  // The boxes sort themselves by the system's rules, while the list in memory is ordered by bytes.
  // A box index is therefore no position in the chain, and entries are looked up by their text.
  constexpr DWORD LIST = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT;
  // The server boxes need LBS_NOTIFY: without it no LBN_SELCHANGE arrives and the client boxes
  // would not follow the chosen server.
  constexpr DWORD SINGLE = LIST | LBS_NOTIFY;
  constexpr DWORD MULTIPLE = LIST | LBS_MULTIPLESEL | LBS_EXTENDEDSEL;
  constexpr DWORD PUSH = WS_TABSTOP | BS_PUSHBUTTON;
  win::DialogTemplate dialog;
  dialog.resourceName = D::RESOURCE_NAME;
  dialog.caption = EDITOR_CAPTION;
  dialog.menuName = D::MENU_NAME;
  dialog.x = 20;
  dialog.y = 20;
  dialog.cx = 300;
  dialog.cy = 206;
  dialog.controls = {
      {-1, "STATIC", "Selected Servers", SS_LEFT, 8, 4, 70, 10},
      {D::ID_SERVER_COUNT, "STATIC", "0", SS_LEFT, 80, 4, 30, 10},
      {D::ID_SELECTED_SERVERS, "LISTBOX", "", SINGLE | WS_GROUP, 8, 16, 110, 72},
      {-1, "STATIC", "Clients", SS_LEFT, 8, 92, 70, 10},
      {D::ID_CLIENT_COUNT, "STATIC", "0", SS_LEFT, 80, 92, 30, 10},
      {D::ID_SELECTED_CLIENTS, "LISTBOX", "", MULTIPLE | WS_GROUP, 8, 104, 110, 72},
      {D::ID_ADD, "BUTTON", "&Add", PUSH | WS_GROUP, 126, 40, 48, 14},
      {D::ID_REMOVE, "BUTTON", "&Remove", PUSH, 126, 60, 48, 14},
      {-1, "STATIC", "Available Servers", SS_LEFT, 182, 4, 110, 10},
      {D::ID_AVAILABLE_SERVERS, "LISTBOX", "", SINGLE | WS_GROUP, 182, 16, 110, 72},
      {-1, "STATIC", "Clients", SS_LEFT, 182, 92, 110, 10},
      {D::ID_AVAILABLE_CLIENTS, "LISTBOX", "", MULTIPLE | WS_GROUP, 182, 104, 110, 72},
      {IDOK, "BUTTON", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 60, 186, 48, 14},
      {IDCANCEL, "BUTTON", "Cancel", PUSH, 126, 186, 48, 14},
      {D::ID_HELP, "BUTTON", "&Help", PUSH, 192, 186, 48, 14},
  };
  win::RegisterDialogTemplate(dialog);
  using win::MenuItem;
  using win::MenuPopup;
  win::RegisterMenuTemplate(
      {D::MENU_NAME,
       {MenuPopup("File", {MenuItem("&New", D::CM_LIST_NEW), MenuItem("&Open", D::CM_LIST_OPEN),
                           MenuItem("&Save", D::CM_LIST_SAVE), MenuItem("Save &As", D::CM_LIST_SAVE_AS),
                           win::MenuSeparator(), MenuItem("&Delete", D::CM_LIST_DELETE)}),
        MenuPopup("Add", {MenuItem("All &Clients", D::CM_ADD_ALL_CLIENTS),
                          MenuItem("All &Servers", D::CM_ADD_ALL_SERVERS)}),
        MenuPopup("Search", {MenuItem("Selected &Servers List", D::CM_SEARCH_SELECTED_SERVERS),
                             MenuItem("Selected &Clients List", D::CM_SEARCH_SELECTED_CLIENTS),
                             MenuItem("Available S&ervers Database", D::CM_SEARCH_AVAILABLE_SERVERS),
                             MenuItem("Available C&lients Database", D::CM_SEARCH_AVAILABLE_CLIENTS)}),
        MenuItem("&Help", D::ID_HELP, MF_HELP)}});
}

// Called while the base class argument is evaluated, so the template exists before TDialog is
// given its name.
const char* Registered(const char* name) {
  RegisterDistListResources();
  return name;
}

// The length excludes the terminating zero, so the buffer is one longer and is cut back
// afterwards: "SRV1" has length 4, is read into 5 bytes and ends as 4. An index that is not in the
// box gives a negative length and so an empty text.
std::string TextAt(const owl::TListBox& box, int index) {
  const int length = box.GetStringLen(index);
  if (length < 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  box.GetString(text.data(), length + 1, index);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// The result is a copy, so it stays usable while the caller changes the box. No selection and an
// error both give an empty vector; selections beyond the first 128 are not taken.
std::vector<int> SelectedIndexes(const owl::TListBox& box) {
  std::array<int, MAX_TAKEN> indexes{};
  const int count = box.GetSelIndexes(indexes.data(), MAX_TAKEN);
  return count > 0 ? std::vector<int>(indexes.begin(), indexes.begin() + count) : std::vector<int>{};
}

// Keeps the extension, unlike ListName. A path without a backslash is returned whole.
std::string FileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// ID_HELP is listed twice because it arrives in two ways: as a child notification from the button
// and as a command from the menu.
DEFINE_RESPONSE_TABLE(TDistListDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitDistListDialog),
  EV_CHILD(TDistListDialog::ID_ADD, AddSelection),
  EV_CHILD(TDistListDialog::ID_REMOVE, RemoveSelection),
  EV_CHILD(TDistListDialog::ID_SELECTED_SERVERS, SelectedServersNotify),
  EV_CHILD(TDistListDialog::ID_AVAILABLE_SERVERS, AvailableServersNotify),
  EV_CHILD(TDistListDialog::ID_HELP, Help),
  EV_COMMAND(TDistListDialog::CM_LIST_NEW, NewList),
  EV_COMMAND(TDistListDialog::CM_LIST_OPEN, OpenList),
  EV_COMMAND(TDistListDialog::CM_LIST_SAVE, SaveList),
  EV_COMMAND(TDistListDialog::CM_LIST_SAVE_AS, SaveListAs),
  EV_COMMAND(TDistListDialog::CM_LIST_DELETE, DeleteList),
  EV_COMMAND(TDistListDialog::CM_ADD_ALL_CLIENTS, AddAllClients),
  EV_COMMAND(TDistListDialog::CM_ADD_ALL_SERVERS, AddAllServers),
  EV_COMMAND(TDistListDialog::CM_SEARCH_SELECTED_SERVERS, SearchSelectedServers),
  EV_COMMAND(TDistListDialog::CM_SEARCH_SELECTED_CLIENTS, SearchSelectedClients),
  EV_COMMAND(TDistListDialog::CM_SEARCH_AVAILABLE_SERVERS, SearchAvailableServers),
  EV_COMMAND(TDistListDialog::CM_SEARCH_AVAILABLE_CLIENTS, SearchAvailableClients),
  EV_COMMAND(TDistListDialog::ID_HELP, Help),
END_RESPONSE_TABLE;

// Only the path is copied here. The boxes have no windows yet, so filling them and reading the
// list wait for WM_INITDIALOG.
TDistListDialog::TDistListDialog(owl::TWindowsObject* parent, const char* listPath)
    : owl::TDialog(parent, Registered(RESOURCE_NAME)) {
  if (listPath != nullptr) codec::CopyText(listPath_, listPath);
  // The control objects attach to the template's controls by id. They belong to this dialog as
  // their parent, which deletes them.
  availableServers_ = new owl::TListBox(this, ID_AVAILABLE_SERVERS);
  availableClients_ = new owl::TListBox(this, ID_AVAILABLE_CLIENTS);
  selectedServers_ = new owl::TListBox(this, ID_SELECTED_SERVERS);
  selectedClients_ = new owl::TListBox(this, ID_SELECTED_CLIENTS);
  serverCount_ = new owl::TStatic(this, ID_SERVER_COUNT);
  clientCount_ = new owl::TStatic(this, ID_CLIENT_COUNT);
}

// The list may still be null if the dialog was never shown; freeing it then does nothing.
TDistListDialog::~TDistListDialog() { FreeSelectedServerList(list_); }

// ---- the databases ------------------------------------------------------------------------------

int TDistListDialog::FillAvailableServers() {
  // A database that cannot be opened leaves the box empty and its status is returned. The box is
  // not cleared here.
  void* block = nullptr;
  if (const RctStatus rc = DbOpen(codec::TextOf(g_console.serverDbPath), RCT_MODE_READ_ONLY, block); rc != RCT_STATUS_OK)
    return rc;
  std::array<std::uint8_t, common::LIST_RECORD_SIZE> data{};
  std::uint16_t length = 0;
  TDbKeyBuffer key{};
  for (RctStatus rc = DbGetFirst(block, 0, data, length, key); rc == RCT_STATUS_OK;
       rc = DbGetNext(block, 0, data, length, key)) {
    common::ServerListRecord server;
    codec::Decode(common::SERVER_LIST_RECORD_LAYOUT, data, server);
    // AddString returns the sorted place where the name landed, and the flags must be attached at
    // exactly that index. They travel with the entry when later names push it down.
    const int index = availableServers_->AddString(server.serverName);
    if (index >= 0) availableServers_->SetItemData(index, server.flags);
  }
  DbClose(block);
  // The first server is chosen so that FillAvailableClients, which works from the selection, has
  // one to start with.
  availableServers_->SetSelIndex(0);
  return 0;
}

// Only adds to the box: a caller that changes the server clears it first, or the clients of both
// would be mixed.
int TDistListDialog::FillAvailableClients() {
  std::string server;
  std::uint16_t flags = 0;
  if (!SelectedAvailableServer(server, flags)) return 0;
  void* block = nullptr;
  if (const RctStatus rc = DbOpen(codec::TextOf(g_console.clientDbPath), RCT_MODE_READ_ONLY, block); rc != RCT_STATUS_OK)
    return rc;
  constexpr std::int8_t SERVER_NAME_KEY = 2;
  common::ClientListRecord wanted;
  codec::CopyText(wanted.serverName, server);
  TDbKeyBuffer key{};
  // The whole fixed-length name field goes into the key, not only its characters.
  std::memcpy(key.data(), wanted.serverName, sizeof wanted.serverName);
  std::array<std::uint8_t, common::LIST_RECORD_SIZE> data{};
  std::uint16_t length = 0;
  // The equal lookup finds the server's first client and the next calls go on in key order. They
  // do not stop at the end of that server, so the loop itself breaks at the first record with
  // another server name.
  for (RctStatus rc = DbGetEqual(block, SERVER_NAME_KEY, data, key); rc == RCT_STATUS_OK;
       rc = DbGetNext(block, SERVER_NAME_KEY, data, length, key)) {
    common::ClientListRecord client;
    codec::Decode(common::CLIENT_LIST_RECORD_LAYOUT, data, client);
    if (codec::TextOf(client.serverName) != server) break;
    // Cut to 8 characters, one less than the room of 9: "WORKSTATION1" is shown as "WORKSTAT". The
    // box text is also what gets stored in the list.
    availableClients_->AddString(std::string(codec::TextOf(client.clientName).substr(0, CLIENT_NAME_ROOM - 1)).c_str());
  }
  DbClose(block);
  return 0;
}

// ---- showing the list ---------------------------------------------------------------------------

void TDistListDialog::InitDistListDialog(owl::TMessage& msg) {
  // Must come first: it attaches the control objects to their windows, which the calls below fill.
  // Servers are filled before clients because the clients depend on the chosen server.
  WMInitDialog(msg);
  FillAvailableServers();
  FillAvailableClients();
  SetTitle(ListName());
  ReplaceList(listPath_);
}

void TDistListDialog::SetTitle(const std::string& name) {
  SetCaption(format::Format("%s - %s", {EDITOR_CAPTION, name}).c_str());
}

std::string TDistListDialog::ListName() const {
  return listPath_[0] != 0 ? BaseNameNoExt(codec::TextOf(listPath_)) : std::string(UNTITLED);
}

// A new list read from the path (empty: none), shown with its first server chosen.
void TDistListDialog::ReplaceList(const char* path) {
  // The old list is freed before the new one is made. If no memory is left list_ stays null, which
  // is why the methods that use it test for that.
  selectedServers_->ClearList();
  selectedClients_->ClearList();
  FreeSelectedServerList(list_);
  list_ = NewSelectedServerList();
  if (list_ != nullptr && path != nullptr && *path != 0) LoadDistributionList(*list_, path);
  ShowList();
}

void TDistListDialog::ShowList() {
  selectedServers_->ClearList();
  for (const SelectedServerNode* node = list_ != nullptr ? list_->head : nullptr; node != nullptr; node = node->next)
    selectedServers_->AddString(node->serverName);
  // In an empty box this selects nothing; SelectedServer then gives nullptr and the client box is
  // left empty.
  selectedServers_->SetSelIndex(0);
  ShowClients(SelectedServer());
}

// A null node is allowed and shows no clients. The counts are brought up to date here, so callers
// need no ShowCounts of their own unless they change a box afterwards.
void TDistListDialog::ShowClients(const SelectedServerNode* node) {
  selectedClients_->ClearList();
  for (const ClientNode* client = node != nullptr ? node->clients->head : nullptr; client != nullptr;
       client = client->next)
    selectedClients_->AddString(client->clientName);
  ShowCounts();
}

// The numbers come from the boxes, not from the list in memory, so this has to run after the boxes
// have been changed.
void TDistListDialog::ShowCounts() {
  serverCount_->SetText(format::Format("%d", {selectedServers_->GetCount()}).c_str());
  clientCount_->SetText(format::Format("%d", {selectedClients_->GetCount()}).c_str());
}

// Goes from the box to the node by name, since the two are ordered differently. Nullptr when
// nothing is chosen or there is no list.
SelectedServerNode* TDistListDialog::SelectedServer() const {
  const int index = selectedServers_->GetSelIndex();
  if (index < 0 || list_ == nullptr) return nullptr;
  return FindSelectedServer(*list_, TextAt(*selectedServers_, index));
}

// On false both results are left as they were. The flags are the low 16 bits of the item data set
// by FillAvailableServers.
bool TDistListDialog::SelectedAvailableServer(std::string& name, std::uint16_t& flags) const {
  const int index = availableServers_->GetSelIndex();
  if (index < 0) return false;
  name = TextAt(*availableServers_, index);
  flags = static_cast<std::uint16_t>(availableServers_->GetItemData(index) & 0xFFFF);
  return true;
}

// ---- moving servers and clients -----------------------------------------------------------------

SelectedServerNode* TDistListDialog::TakeServer(const std::string& name, std::uint16_t flags) {
  // Makes the named server the chosen one and adds it first if it is missing. One already there
  // keeps its clients and flags and does not set the modified mark.
  if (list_ == nullptr) return nullptr;
  if (FindSelectedServer(*list_, name) == nullptr) {
    if (AddSelectedServer(*list_, name, flags) < 0) return nullptr;
    modified_ = 1;
    selectedServers_->AddString(name.c_str());
  }
  // The index is looked up because the box put the name in its sorted place. Selecting by code
  // sends no LBN_SELCHANGE, so ShowClients has to be called directly.
  selectedServers_->SetSelIndex(selectedServers_->FindExactString(name.c_str()));
  SelectedServerNode* node = FindSelectedServer(*list_, name);
  ShowClients(node);
  return node;
}

void TDistListDialog::AddSelection(owl::TMessage&) {
  std::string name;
  std::uint16_t flags = 0;
  if (!SelectedAvailableServer(name, flags)) return;
  SelectedServerNode* node = TakeServer(name, flags);
  if (node != nullptr) {
    // With no clients chosen the loop does nothing and the server alone is added.
    const std::vector<int> chosen = SelectedIndexes(*availableClients_);
    for (auto at = chosen.rbegin(); at != chosen.rend(); ++at) {
      const std::string client = TextAt(*availableClients_, *at);
      // A client already there is skipped, so repeating the command neither doubles names nor sets
      // the mark.
      if (HasClientName(*node->clients, client) || AddClientName(*node->clients, client) < 0) continue;
      modified_ = 1;
      selectedClients_->AddString(client.c_str());
    }
  }
  // Index -1 addresses all entries, so the whole selection is cleared. The counts are shown again
  // because TakeServer showed them before the clients went in.
  availableClients_->SetSel(-1, false);
  ShowCounts();
}

// Chosen clients take precedence: if there are any, only they are removed and the server stays.
// Otherwise the server goes with all its clients.
void TDistListDialog::RemoveSelection(owl::TMessage&) {
  SelectedServerNode* node = SelectedServer();
  if (node == nullptr) return;
  modified_ = 1;
  const std::vector<int> chosen = SelectedIndexes(*selectedClients_);
  if (!chosen.empty()) {
    // Two passes: the names are read while the indexes still fit the box, then the entries are
    // deleted from the last to the first. With 1 and 3 chosen, deleting 1 first would move entry 3
    // to 2 and the wrong line would go.
    for (int index : chosen) RemoveClientName(*node->clients, TextAt(*selectedClients_, index));
    for (auto at = chosen.rbegin(); at != chosen.rend(); ++at) selectedClients_->DeleteString(*at);
  } else {
    const int index = selectedServers_->GetSelIndex();
    RemoveSelectedServer(*list_, TextAt(*selectedServers_, index));
    selectedServers_->DeleteString(index);
    // No server is chosen afterwards, so the client box is emptied to match and a second Remove
    // does nothing.
    selectedServers_->SetSelIndex(-1);
    selectedClients_->ClearList();
  }
  ShowCounts();
}

// Other notifications, such as a double click or a change of focus, are left to the default
// processing.
void TDistListDialog::SelectedServersNotify(owl::TMessage& msg) {
  if (msg.NotifyCode() != LBN_SELCHANGE) {
    DefaultProcessing(msg);
    return;
  }
  ShowClients(SelectedServer());
}

void TDistListDialog::AvailableServersNotify(owl::TMessage& msg) {
  if (msg.NotifyCode() != LBN_SELCHANGE) {
    DefaultProcessing(msg);
    return;
  }
  // Cleared first, since filling only adds.
  availableClients_->ClearList();
  FillAvailableClients();
  ShowCounts();
}

// Takes every client shown for the chosen available server, whether selected or not. The loop
// changes only the list in memory; ShowClients then rebuilds the box in one go.
void TDistListDialog::AddAllClients(owl::TMessage&) {
  std::string name;
  std::uint16_t flags = 0;
  if (!SelectedAvailableServer(name, flags)) return;
  SelectedServerNode* node = TakeServer(name, flags);
  if (node == nullptr) return;
  for (int i = 0; i < availableClients_->GetCount(); ++i) {
    const std::string client = TextAt(*availableClients_, i);
    if (!HasClientName(*node->clients, client) && AddClientName(*node->clients, client) == 0) modified_ = 1;
  }
  ShowClients(node);
}

// The servers are added without clients. Those already in the list are passed over and keep
// theirs.
void TDistListDialog::AddAllServers(owl::TMessage&) {
  if (list_ == nullptr) return;
  for (int i = 0; i < availableServers_->GetCount(); ++i) {
    const std::string name = TextAt(*availableServers_, i);
    if (FindSelectedServer(*list_, name) != nullptr) continue;
    const auto flags = static_cast<std::uint16_t>(availableServers_->GetItemData(i) & 0xFFFF);
    if (AddSelectedServer(*list_, name, flags) < 0) continue;
    modified_ = 1;
    selectedServers_->AddString(name.c_str());
  }
  // The first entry is selected and its clients shown, whichever server was chosen before.
  selectedServers_->SetSelIndex(0);
  ShowClients(SelectedServer());
}

// ---- the list's files ---------------------------------------------------------------------------

ConsoleResult TDistListDialog::SaveDistributionList() {
  // failedPath stays empty when there was no list to write, and the message then names the list's
  // own path.
  std::string failedPath;
  const ConsoleResult rc = list_ != nullptr ? WriteDistributionList(*list_, listPath_, failedPath) : RC_NO_MEMORY;
  if (rc != RC_OK) {
    ShowFileFailure(HWindow, rc, failedPath.empty() ? std::string(listPath_) : failedPath);
    // Callers clear the mark before saving; a failure sets it again here so that the changes are
    // still asked about.
    modified_ = 1;
  }
  return rc;
}

// True means the caller may drop the current list: nothing was changed, the answer was No, or the
// save worked. Cancel, a file choice broken off and a failed save all give false.
bool TDistListDialog::SaveChangesFirst() {
  if (modified_ == 0) return true;
  const int answer = AskToSaveChanges(HWindow, ListName());
  if (answer == IDCANCEL) return false;
  if (answer != IDYES) return true;
  if (listPath_[0] == 0) {
    char chosen[sizeof listPath_];
    if (!ChooseFile(this, chosen, LIST_PATTERN, SAVE_EXISTING)) return false;
    codec::CopyText(listPath_, chosen);
  }
  // Cleared before the save and not after it, because a failing save sets it again.
  modified_ = 0;
  return SaveDistributionList() == RC_OK;
}

// Nothing is touched until the save question is settled, so Cancel leaves the list, its path and
// its title alone.
void TDistListDialog::NewList(owl::TMessage&) {
  if (!SaveChangesFirst()) return;
  modified_ = 0;
  listPath_[0] = 0;
  SetTitle(UNTITLED);
  ReplaceList(nullptr);
}

void TDistListDialog::OpenList(owl::TMessage&) {
  if (!SaveChangesFirst()) return;
  // The choice goes into a buffer of its own: breaking it off keeps the open list, its path and
  // its modified mark.
  char chosen[sizeof listPath_];
  if (!ChooseFile(this, chosen, LIST_PATTERN, OPEN_LIST)) {
    ShowCounts();
    return;
  }
  codec::CopyText(listPath_, chosen);
  modified_ = 0;
  SetTitle(FileNameOf(listPath_));
  ReplaceList(listPath_);
}

// Without changes nothing is written. An untitled list has no file to write to and goes through
// Save As.
void TDistListDialog::SaveList(owl::TMessage& msg) {
  if (modified_ == 0) return;
  modified_ = 0;
  if (listPath_[0] == 0) SaveListAs(msg);
  else SaveDistributionList();
}

void TDistListDialog::SaveListAs(owl::TMessage&) {
  char chosen[sizeof listPath_];
  if (!ChooseFile(this, chosen, LIST_PATTERN, SAVE_AS) || list_ == nullptr) return;
  // A copy under another name gets client lists of its own; the names are given back if it fails.
  std::vector<std::string> formerNames;
  // Paths are compared without regard to case, as DOS names are: choosing SALES.SDF for sales.sdf
  // is a save in place and keeps the client list files.
  const bool elsewhere = !dos::EqualsIgnoreCase(chosen, listPath_);
  if (elsewhere) {
    // Taken in chain order. Saving neither adds nor moves nodes, so the n-th name still belongs to
    // the n-th node when the names are given back.
    for (const SelectedServerNode* node = list_->head; node != nullptr; node = node->next)
      formerNames.emplace_back(codec::TextOf(node->clientListFile));
    ForgetClientListFiles(*list_);
  }
  char formerPath[sizeof listPath_];
  codec::CopyText(formerPath, listPath_);
  modified_ = 0;
  // SaveDistributionList writes to listPath_, so the new path must be in place before the call;
  // formerPath is there to undo it.
  codec::CopyText(listPath_, chosen);
  if (SaveDistributionList() != RC_OK) {
    // Restored after the failed write, which may have cleared names of its own. For a save in
    // place formerNames is empty and the loop ends at once.
    codec::CopyText(listPath_, formerPath);
    std::size_t i = 0;
    for (SelectedServerNode* node = list_->head; node != nullptr && i < formerNames.size(); node = node->next, ++i)
      codec::CopyText(node->clientListFile, formerNames[i]);
    return;
  }
  SetTitle(BaseNameNoExt(codec::TextOf(listPath_)));
}

void TDistListDialog::DeleteList(owl::TMessage&) {
  // An untitled list has no file, so the command does nothing.
  if (listPath_[0] == 0 || !ConfirmDelete(HWindow, ListName())) return;
  dos::TDosFile file;
  // The client lists to delete are taken from the file on disk and not from the list in memory,
  // which may have been changed since. Only names of the client list form are deleted, and only in
  // the packages directory.
  if (OpenDistList(listPath_, file) == RC_OK) {
    common::ServerEntry entry;
    for (std::int16_t i = 0; i >= 0 && ReadServerEntry(file, i, entry) == RC_OK; ++i) {
      std::string clientList;
      if (IsClientListName(codec::TextOf(entry.clientListFile)) &&
          JoinPath(codec::TextOf(g_console.packagesDir), codec::TextOf(entry.clientListFile), clientList))
        dos::DeleteFile(clientList);
    }
    // Closed before it is deleted below.
    CloseDistList(file);
  }
  dos::DeleteFile(listPath_);
  modified_ = 0;
  listPath_[0] = 0;
  SetTitle(UNTITLED);
  ReplaceList(nullptr);
}

// Writes the list even when nothing was changed. The dialog closes only after a save that worked;
// a file choice broken off or a failure keeps it open.
void TDistListDialog::Ok(owl::TMessage&) {
  if (listPath_[0] == 0) {
    char chosen[sizeof listPath_];
    if (!ChooseFile(this, chosen, LIST_PATTERN, SAVE_ON_OK)) return;
    codec::CopyText(listPath_, chosen);
  }
  if (SaveDistributionList() != RC_OK) return;
  CloseWindow(IDOK);
}

void TDistListDialog::Help(owl::TMessage&) { WinHelp(HWindow, EDITOR_HELP_FILE, HELP_CONTEXT, HELP_CONTEXT_EDITOR); }

// ---- searches -----------------------------------------------------------------------------------

int TDistListDialog::Search(const char* caption, const char* prompt, int room, owl::TListBox& box,
                            const char* listName) {
  // The four searches share one buffer, which offers the last text again. It is cut to the room of
  // this search: after a server search with room 49, a client search with room 9 puts the zero at
  // index 8 and keeps 8 characters.
  searchText_[room - 1] = 0;
  // Giving up returns -1 like a search without a match, so callers simply do nothing; only the
  // failed search shows a message.
  if (RunEditorDialog(this, new owl::TInputDialog(this, caption, prompt, searchText_, room)) != IDOK) return -1;
  // Starting from -1 searches the whole box from the top. The text matches the beginning of an
  // entry without regard to case, so "sal" finds "SALES1".
  const int found = box.FindString(searchText_, -1);
  if (found < 0) {
    const std::string text = format::Format("\"%s\" was not found in the %s", {codec::TextOf(searchText_), listName});
    MessageBox(HWindow, text.c_str(), "Warning", MB_OK | MB_ICONINFORMATION);
  }
  return found;
}

void TDistListDialog::SearchSelectedServers(owl::TMessage&) {
  const int found = Search("Search Selected Servers List", "Server Name", SERVER_NAME_ROOM, *selectedServers_,
                           "Selected Servers List.");
  if (found < 0) return;
  selectedServers_->SetSelIndex(found);
  // Selecting by code sends no notification, so the clients are shown from here.
  ShowClients(SelectedServer());
}

void TDistListDialog::SearchSelectedClients(owl::TMessage&) {
  const int found = Search("Search Selected Clients List", "Client Name", CLIENT_NAME_ROOM, *selectedClients_,
                           "Selected Clients List.");
  // The match is added to the selection; clients chosen before stay chosen and are taken by Remove
  // as well.
  if (found >= 0) selectedClients_->SetSel(found, true);
}

void TDistListDialog::SearchAvailableServers(owl::TMessage&) {
  const int found = Search("Search Available Servers List", "Server Name", SERVER_NAME_ROOM, *availableServers_,
                           "Available Servers List.");
  if (found < 0) return;
  availableServers_->SetSelIndex(found);
  // The found server becomes the chosen one, so its clients replace those of the former server in
  // the box.
  availableClients_->ClearList();
  FillAvailableClients();
}

void TDistListDialog::SearchAvailableClients(owl::TMessage&) {
  // Looks only among the clients shown for the chosen available server, not through the whole
  // client database.
  const int found = Search("Search Available Clients List", "Client Name", CLIENT_NAME_ROOM, *availableClients_,
                           "Available Clients List.");
  if (found >= 0) availableClients_->SetSel(found, true);
}

}  // namespace console
