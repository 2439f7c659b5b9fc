// The node status and node details: see node_status_dialog.h.
#include "console/status/node_status_dialog.h"

#include <algorithm>
#include <cstring>

#include "common/database_files.h"
#include "console/memory_blocks.h"
#include "console/status/query_print.h"
#include "console/status/script_log_dialog.h"
#include "console/status/status_resources.h"
#include "console/status/status_rows.h"
#include "console/status/status_scan.h"
#include "platform/codec/codec.h"
#include "platform/format/format.h"

namespace console {
namespace {

// Yields an empty string both when nothing is selected and when the selected row is blank, so
// callers test only for emptiness. The buffer is zero-filled and one character longer than a row.
std::string SelectedText(const owl::TListBox& list) {
  const int index = list.GetSelIndex();
  if (index < 0) return {};
  char text[STATUS_ROW_WIDTH + 1] = {};
  list.GetString(text, sizeof text, index);
  return text;
}

// NODES.DAT opened for a scan, or the box with its status.
bool OpenNodes(HWND owner, void*& nodes) {
  // On failure the user has already been told, so callers simply return. DbClose is due only after
  // a true result.
  if (RctStatus status = OpenStatusDb(common::NODES_DB_FILE, nodes); status != RCT_STATUS_OK) {
    ShowStatusError(owner, format::Format("Unable to open Nodes DB %d", {status}));
    return false;
  }
  return true;
}

// Builds both the window caption and the printed title, so the two agree. Server "SRV1" alone
// gives "Node Status Details - SRV1"; with client "PC7" it gives "Node Status Details - SRV1 :
// PC7".
std::string NodeDetailCaption(const std::string& server, const std::string& client) {
  return client.empty() ? format::Format("Node Status Details - %s", {server})
                        : format::Format("Node Status Details - %s : %s", {server, client});
}

}  // namespace

// ---- TNodeNameList -----------------------------------------------------------------------------

bool TNodeNameList::Shows(std::string_view name) const {
  if (remembered_.find(name) != remembered_.end()) return true;
  // Below the limit the set holds every name the box shows, so a miss there is conclusive and the
  // box need not be read.
  if (count_ < MAX_REMEMBERED_NODE_NAMES) return false;
  // Past what is remembered the list box itself is asked, byte-wise as above.
  char text[NODE_NAME_ROOM] = {};
  // Starting past the remembered names relies on the box keeping names in the order they were
  // added.
  for (int i = MAX_REMEMBERED_NODE_NAMES, n = box_->GetCount(); i < n; ++i)
    if (box_->GetString(text, sizeof text, i) >= 0 && name == text) return true;
  return false;
}

void TNodeNameList::AddDistinctNodeName(std::string_view name) {
  // The cut comes before the duplicate test because Shows reads box names into a buffer of
  // NODE_NAME_ROOM. Two names that differ only beyond NODE_NAME_ROOM - 1 characters therefore
  // count as one.
  name = name.substr(0, NODE_NAME_ROOM - 1);
  if (Shows(name)) return;
  const std::string text(name);
  // A name the box refused is not remembered, so a later record with the same name tries again.
  if (box_->AddString(text.c_str()) < 0) return;
  if (count_ < MAX_REMEMBERED_NODE_NAMES) {
    remembered_.insert(text);
    ++count_;
  }
}

// Box, counter and set must be emptied together: a name left in the set would count as shown and
// could not be added again.
void TNodeNameList::Clear() {
  box_->ClearList();
  count_ = 0;
  remembered_.clear();
}

// ---- TNodeStatusDialog -------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TNodeStatusDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitNodeStatus),
  EV_CHILD(ID_STATUS_LIST, ServerListNotify),
  EV_CHILD(ID_STATUS_CLIENTS, ClientListNotify),
  EV_CHILD(ID_STATUS_DETAILS, Details),
  EV_CHILD(ID_STATUS_HELP, Help),
END_RESPONSE_TABLE;

TNodeStatusDialog::TNodeStatusDialog(owl::TWindowsObject* parent)
    : owl::TDialog(parent, StatusTemplate(NODE_STATUS_DIALOG)),
      servers_(new owl::TListBox(this, ID_STATUS_LIST)),
      clients_(new owl::TListBox(this, ID_STATUS_CLIENTS)) {}

// Selecting a row from code sends no LBN_SELCHANGE, so the first server is taken by a direct call
// once the list is filled.
void TNodeStatusDialog::InitNodeStatus(owl::TMessage& msg) {
  owl::TDialog::WMInitDialog(msg);
  FillNodeServers();
  servers_.Box().SetSelIndex(0);
  TakeSelectedServer();
}

void TNodeStatusDialog::FillNodeServers() {
  void* nodes = nullptr;
  if (!OpenNodes(HWindow, nodes)) return;
  ScanRecords(nodes, common::NODE_RECORD_LAYOUT, [&](const common::NodeRecord& node) {
    const std::string_view parent = codec::TextOf(node.parentServer);
    // A client's record contributes its parent, so a server appears even when only its clients
    // have records. Records SRV1 without a parent and PC7 under SRV1 list SRV1 once.
    servers_.AddDistinctNodeName(parent.empty() ? codec::TextOf(node.nodeName) : parent);
  });
  DbClose(nodes);
}

void TNodeStatusDialog::FillNodeClients() {
  if (selectedServer_.empty()) return;
  void* nodes = nullptr;
  if (!OpenNodes(HWindow, nodes)) return;
  ScanRecords(nodes, common::NODE_RECORD_LAYOUT, [&](const common::NodeRecord& node) {
    const std::string_view parent = codec::TextOf(node.parentServer);
    // A server's own record has no parent and so never appears among its clients.
    if (!parent.empty() && parent == selectedServer_) clients_.AddDistinctNodeName(codec::TextOf(node.nodeName));
  });
  DbClose(nodes);
}

// The server list's selection becomes the selected server and its clients are listed afresh.
void TNodeStatusDialog::TakeSelectedServer() {
  selectedServer_ = std::string(UpToBlank(SelectedText(servers_.Box()))).substr(0, NODE_NAME_ROOM - 1);
  // Clearing happens here because FillNodeClients only adds, and returns at once when no server is
  // selected; the client list is then left empty.
  clients_.Clear();
  FillNodeClients();
  // The former client belonged to the former server. Text, remembered index and box selection are
  // reset together, so the next click counts as a first one.
  selectedClient_.clear();
  lastClientSel_ = -1;
  clients_.Box().SetSelIndex(-1);
}

void TNodeStatusDialog::ServerListNotify(owl::TMessage& msg) {
  const int code = msg.NotifyCode();
  // A double click reads nothing anew from the box: Details works with the server taken at the
  // last selection change.
  if (code == LBN_SELCHANGE) TakeSelectedServer();
  else if (code == LBN_DBLCLK) Details(msg);
}

void TNodeStatusDialog::ClientListNotify(owl::TMessage& msg) {
  const int code = msg.NotifyCode();
  if (code == LBN_DBLCLK) {
    Details(msg);
    return;
  }
  if (code != LBN_SELCHANGE) return;
  owl::TListBox& box = clients_.Box();
  const int index = box.GetSelIndex();
  // The list box also notifies when the row already selected is clicked. Clicking row 3 stores 3;
  // clicking it again clears the client and stores -1; a further click selects it once more.
  if (index == lastClientSel_) {  // a second click deselects
    box.SetSelIndex(-1);
    selectedClient_.clear();
    lastClientSel_ = -1;
    return;
  }
  selectedClient_ = SelectedText(box).substr(0, NODE_NAME_ROOM - 1);
  lastClientSel_ = index;
}

void TNodeStatusDialog::Details(owl::TMessage&) {
  if (selectedServer_.empty()) {
    ShowNoItemSelected(HWindow);
    return;
  }
  // An empty client is valid here and asks for the server's own jobs.
  ExecStatusDialog(*this, new TNodeDetailDialog(this, selectedServer_, selectedClient_));
}

void TNodeStatusDialog::Help(owl::TMessage&) { ShowStatusHelp(HWindow, HELP_NODE_STATUS); }

// ---- TNodeDetailDialog -------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TNodeDetailDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitNodeDetails),
  EV_CHILD(ID_STATUS_LIST, DetailListNotify),
  EV_CHILD(ID_STATUS_DETAILS, Details),
  EV_CHILD(ID_STATUS_PRINT, Print),
  EV_CHILD(ID_STATUS_HELP, Help),
END_RESPONSE_TABLE;

TNodeDetailDialog::TNodeDetailDialog(owl::TWindowsObject* parent, std::string_view serverName, std::string_view clientName)
    : owl::TDialog(parent, StatusTemplate(NODE_DETAIL_DIALOG)),
      serverName_(serverName.substr(0, NODE_NAME_ROOM - 1)),
      clientName_(clientName.substr(0, NODE_NAME_ROOM - 1)),
      rows_(new owl::TListBox(this, ID_STATUS_LIST)) {}

// The dialog owns the block last read. Earlier ones were freed by ReadIlfSection when it replaced
// them.
TNodeDetailDialog::~TNodeDetailDialog() { FreeBlock(logText_); }

void TNodeDetailDialog::InitNodeDetails(owl::TMessage& msg) {
  owl::TDialog::WMInitDialog(msg);
  SetCaption(NodeDetailCaption(serverName_, clientName_).c_str());
  FillNodeDetails();
  rows_->SetSelIndex(0);
  // The Details button is enabled only if the first row's log section was found. An empty list
  // gives false as well.
  EnableWindow(GetDlgItem(HWindow, ID_STATUS_DETAILS), TakeSelectedRow());
}

void TNodeDetailDialog::FillNodeDetails() {
  void* nodes = nullptr;
  if (!OpenNodes(HWindow, nodes)) return;
  const bool client = !clientName_.empty();
  ScanRecords(nodes, common::NODE_RECORD_LAYOUT, [&](const common::NodeRecord& node) {
    const std::string_view name = codec::TextOf(node.nodeName), parent = codec::TextOf(node.parentServer);
    // The server view also demands an empty parent, so a client that shares the server's name
    // stays out: record "A" under "B" does not show among the jobs of server "A".
    const bool taken = client ? parent == serverName_ && name == clientName_ : name == serverName_ && parent.empty();
    if (!taken) return;
    const common::JobControlRecord job = ReadListedJob(HWindow, node.jobNumber, "Open of %s failed");
    std::string statusText;
    // A status without a text is reported, but the row is still added below.
    if (!LoadNodeStatusText(node.status, statusText)) ShowStatusError(HWindow, "String resource does not exist");
    const int index = rows_->AddString(NodeDetailRowText(node, job, statusText).c_str());
    // TakeSelectedRow reads the job number back from here instead of parsing it from the row text.
    if (index >= 0) rows_->SetItemData(index, node.jobNumber);
  });
  DbClose(nodes);
}

// Brings row, job number, node name and log block in line with the selection. With no selection
// the job number is 0 and the result is false.
bool TNodeDetailDialog::TakeSelectedRow() {
  selectedRow_ = SelectedText(*rows_);
  const int index = rows_->GetSelIndex();
  jobNumber_ = index >= 0 ? static_cast<std::uint16_t>(rows_->GetItemData(index)) : 0;
  logNodeName_ = clientName_.empty() ? serverName_ : clientName_;
  if (selectedRow_.empty()) return false;
  // The status is cut from the row and compared with the status lines in the log, which picks the
  // right section when a node has several. On failure logText_ keeps the section read before, so
  // the returned flag, not the pointer, tells whether the text belongs to this row.
  return ReadIlfSection(jobNumber_, logNodeName_, RowField(selectedRow_, NODE_DETAIL_STATUS, STATUS_TEXT_WIDTH), logText_) ==
         RC_OK;
}

// Each notification of the list takes the row again and so rereads the log file, whatever its
// code. A double click opens the log only if its section was found.
void TNodeDetailDialog::DetailListNotify(owl::TMessage& msg) {
  const bool found = TakeSelectedRow();
  if (msg.NotifyCode() == LBN_DBLCLK) {
    if (found) Details(msg);
  } else {
    EnableWindow(GetDlgItem(HWindow, ID_STATUS_DETAILS), found);
  }
}

void TNodeDetailDialog::Details(owl::TMessage&) {
  if (selectedRow_.empty()) {
    ShowNoItemSelected(HWindow);
    return;
  }
  ExecStatusDialog(*this, new TScriptLogDialog(this, logNodeName_.c_str(), logText_));
}

void TNodeDetailDialog::Print(owl::TMessage&) {
  PrintQueryList(HWindow, *rows_, NodeDetailCaption(serverName_, clientName_), NODE_DETAIL_COLUMNS, "Printing...");
}

void TNodeDetailDialog::Help(owl::TMessage&) { ShowStatusHelp(HWindow, HELP_NODE_DETAILS); }

}  // namespace console
