// The distribution list editor's in-memory list and its files: see dist_list.h.
#include "console/editors/dist_list.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "common/job_records.h"
#include "console/console_state.h"
#include "console/editors/editor_support.h"
#include "console/editors/twin_file.h"
#include "console/memory_blocks.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace console {
namespace {

// Gives nullptr when no block is left, so each caller tests the result before using it. The zero
// fill is relied on: a new list's head is null and a new node's names are empty without further
// setup.
template <typename T>
T* NewNode() {
  return NewBlockObject<T>();
}

// Frees this one block only. What a node points to, such as a server's client list, has to be
// freed before it.
template <typename T>
void FreeNode(T* node) {
  FreeBlockObject(node);
}

// Byte-wise, as the list files have always been ordered.
int CompareNames(std::string_view a, std::string_view b) {
  // The shared length is compared first, as unsigned bytes, and the length decides only a tie.
  // "AB" against "ABC" compares 2 equal bytes and then gives -1; "Z" (0x5A) comes before "a"
  // (0x61). With an empty name n is 0 and memcmp is not called, since an empty view may carry a
  // null pointer.
  const std::size_t n = std::min(a.size(), b.size());
  const int c = n == 0 ? 0 : std::memcmp(a.data(), b.data(), n);
  if (c != 0) return c;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// False when the joined path cannot be formed; path is then not to be used.
bool PackagesPath(std::string_view name, std::string& path) {
  return JoinPath(codec::TextOf(g_console.packagesDir), name, path);
}

// Writes every client of the chain into an open list and closes it.
ConsoleResult WriteClients(dos::TDosFile& file, const ClientNameList& clients) {
  // The loop stops at the first entry that fails, and that code is the one returned.
  ConsoleResult rc = RC_OK;
  for (const ClientNode* client = clients.head; client != nullptr && rc == RC_OK; client = client->next) {
    common::ClientEntry entry;
    codec::CopyText(entry.clientName, codec::TextOf(client->clientName));
    rc = AppendClientEntry(file, entry);
  }
  // Close runs on every path, also after a failed append. Its own failure counts as a failed
  // write, but it never replaces an earlier error.
  if (file.Close() != dos::DOS_OK && rc == RC_OK) rc = RC_WRITE_FAILED;
  return rc;
}

// One write of a list with its client lists: every file is written in full (existing ones as
// twins) before any of them takes its place, so a failure leaves all files as they were.
class TListWrite {
 public:
  // Runs on every early return of WriteDistributionList. Until Commit has begun it deletes the
  // twins and the newly made client lists, and clears the names the nodes had learnt, so that no
  // node names a file that is gone.
  ~TListWrite() {
    if (done_) return;
    for (const auto& [twin, path] : twins_) dos::DeleteFile(twin);
    for (auto& [node, path] : made_) {
      dos::DeleteFile(path);
      codec::CopyText(node->clientListFile, "");
    }
  }

  // The node's client list: its own file through a twin, or a new file whose name it learns.
  ConsoleResult WriteClientList(SelectedServerNode& node, std::string& failedPath) {
    // The list file itself is written later from the node's name, so a new name has to be in the
    // node when this returns.
    dos::TDosFile file;
    const std::string_view known = codec::TextOf(node.clientListFile);
    std::string path;
    if (known.empty()) {
      // The path goes in as the packages directory and comes back as the full path of the file
      // created.
      path = codec::TextOf(g_console.packagesDir);
      if (const ConsoleResult rc = CreateClientListFile(path, file); rc != RC_OK) return failedPath = path, rc;
      // Noted before the file is filled, so a write that fails halfway still has its file deleted
      // by the destructor.
      made_.emplace_back(&node, path);
      std::string directory, name;
      SplitPath(path, directory, name);
      // The node keeps the bare upper-case name without its directory: a file cd000012.cdf is
      // remembered as CD000012.CDF.
      codec::CopyText(node.clientListFile, dos::ToUpperAscii(BaseNameNoExt(name)) + ".CDF");
      if (const ConsoleResult rc = WriteClients(file, *node.clients); rc != RC_OK) return failedPath = path, rc;
      return RC_OK;
    }
    if (!PackagesPath(known, path)) return failedPath = known, RC_OPEN_FAILED;
    // Created as it stands: CreateClientListFile would make a new file inside a twin that is a directory.
    const std::string twin = TwinPath(path);
    // The twin is noted only once it has been created; one that could not be created is not this
    // write's to delete.
    ConsoleResult rc = CreateDistList(twin, file);
    if (rc == RC_OK) {
      twins_.emplace_back(twin, path);
      rc = WriteClients(file, *node.clients);
    }
    if (rc != RC_OK) failedPath = path;
    return rc;
  }

  // Called after the client lists are written, because it copies the file names their nodes may
  // just have learnt.
  ConsoleResult WriteServers(const SelectedServerList& list, std::string_view path) {
    const std::string twin = TwinPath(path);
    dos::TDosFile file;
    ConsoleResult rc = CreateDistList(twin, file);
    if (rc != RC_OK) return rc;
    twins_.emplace_back(twin, std::string(path));
    for (const SelectedServerNode* node = list.head; node != nullptr && rc == RC_OK; node = node->next) {
      common::ServerEntry entry;
      codec::CopyText(entry.serverName, codec::TextOf(node->serverName));
      entry.serverFlags = node->serverFlags;
      // A server without clients is written with no client list name, even if its node still holds
      // one. The list file thus stops naming that file before WriteDistributionList deletes it.
      if (node->clients->head != nullptr) codec::CopyText(entry.clientListFile, codec::TextOf(node->clientListFile));
      rc = AppendServerEntry(file, entry);
    }
    if (file.Close() != dos::DOS_OK && rc == RC_OK) rc = RC_WRITE_FAILED;
    return rc;
  }

  // Every twin in its file's place, the list file's last.
  ConsoleResult Commit(std::string& failedPath) {
    // Set before the first replacement: from here on the destructor deletes nothing, as some files
    // may already be in place.
    done_ = true;
    for (const auto& [twin, path] : twins_)
      if (ReplaceWithTwin(twin, path) != RC_OK) return failedPath = path, RC_WRITE_FAILED;
    return RC_OK;
  }

 private:
  // Pairs of twin and final path in the order written, which is also the order of replacement.
  // WriteServers adds its pair after those of the client lists.
  std::vector<std::pair<std::string, std::string>> twins_;
  // Client lists that had no file before this write, with the nodes that learnt their names. The
  // nodes must outlive this object.
  std::vector<std::pair<SelectedServerNode*, std::string>> made_;
  bool done_ = false;
};

}  // namespace

SelectedServerList* NewSelectedServerList() { return NewNode<SelectedServerList>(); }

int AddSelectedServer(SelectedServerList& list, std::string_view name, std::uint16_t flags,
                      std::string_view clientListFile) {
  // Both blocks are obtained before anything is linked, so running out of memory leaves the list
  // untouched.
  SelectedServerNode* node = NewNode<SelectedServerNode>();
  ClientNameList* clients = NewNode<ClientNameList>();
  if (node == nullptr || clients == nullptr) {
    FreeNode(node);
    FreeNode(clients);
    return -1;
  }
  codec::CopyText(node->serverName, name);
  codec::CopyText(clients->serverName, name);
  node->serverFlags = flags;
  node->clients = clients;
  if (IsClientListName(clientListFile)) {
    codec::CopyText(node->clientListFile, clientListFile);
    LoadClientList(*clients, clientListFile);
  }
  // The walk stops at the first node that is not smaller. Adding "B" to "A", "C" stops at "C" with
  // after at "A" and before at 1, so 1 is returned. A null after means the new node becomes the
  // head; a null at means it becomes the last.
  int before = 0;
  SelectedServerNode* after = nullptr;
  SelectedServerNode* at = list.head;
  for (; at != nullptr && CompareNames(codec::TextOf(at->serverName), codec::TextOf(node->serverName)) < 0;
       at = at->next, ++before)
    after = at;
  node->previous = after;
  node->next = at;
  if (at != nullptr) at->previous = node;
  if (after != nullptr) after->next = node;
  else list.head = node;
  return before;
}

// Names must match byte for byte, case included. With duplicates the first in the chain is found.
SelectedServerNode* FindSelectedServer(const SelectedServerList& list, std::string_view name) {
  for (SelectedServerNode* node = list.head; node != nullptr; node = node->next)
    if (codec::TextOf(node->serverName) == name) return node;
  return nullptr;
}

void RemoveSelectedServer(SelectedServerList& list, std::string_view name) {
  SelectedServerNode* node = FindSelectedServer(list, name);
  if (node == nullptr) return;
  // A node without a predecessor is the head, so the head moves on instead. Both neighbours are
  // relinked before the node is freed.
  if (node->previous != nullptr) node->previous->next = node->next;
  else list.head = node->next;
  if (node->next != nullptr) node->next->previous = node->previous;
  FreeClientList(node->clients);
  FreeNode(node);
}

// A negative n and an n past the end both give nullptr: with two nodes, n = 2 steps twice and ends
// on the null after the last.
SelectedServerNode* NthSelectedServer(const SelectedServerList& list, int n) {
  SelectedServerNode* node = n >= 0 ? list.head : nullptr;
  for (; node != nullptr && n > 0; --n) node = node->next;
  return node;
}

// Takes the pointer by reference and leaves it null, so calling it again does nothing. The head
// moves on before its node is freed, as next cannot be read afterwards.
void FreeSelectedServerList(SelectedServerList*& list) {
  if (list == nullptr) return;
  while (list->head != nullptr) {
    SelectedServerNode* node = list->head;
    list->head = node->next;
    FreeClientList(node->clients);
    FreeNode(node);
  }
  FreeNode(list);
  list = nullptr;
}

int AddClientName(ClientNameList& clients, std::string_view name) {
  ClientNode* node = NewNode<ClientNode>();
  if (node == nullptr) return -1;
  codec::CopyText(node->clientName, name);
  // link is the address of the pointer that will lead to the new node, either the head or some
  // node's next. Insertion at the front therefore needs no case of its own.
  ClientNode** link = &clients.head;
  while (*link != nullptr && CompareNames(codec::TextOf((*link)->clientName), codec::TextOf(node->clientName)) < 0)
    link = &(*link)->next;
  node->next = *link;
  *link = node;
  return 0;
}

bool HasClientName(const ClientNameList& clients, std::string_view name) {
  for (const ClientNode* node = clients.head; node != nullptr; node = node->next)
    if (codec::TextOf(node->clientName) == name) return true;
  return false;
}

// Only the first match is removed. The function returns straight after freeing it, and a name that
// is not there changes nothing.
void RemoveClientName(ClientNameList& clients, std::string_view name) {
  for (ClientNode** link = &clients.head; *link != nullptr; link = &(*link)->next) {
    if (codec::TextOf((*link)->clientName) != name) continue;
    ClientNode* node = *link;
    *link = node->next;
    FreeNode(node);
    return;
  }
}

// Frees the nodes and then the list block, and leaves the caller's pointer null.
void FreeClientList(ClientNameList*& clients) {
  if (clients == nullptr) return;
  while (clients->head != nullptr) {
    ClientNode* node = clients->head;
    clients->head = node->next;
    FreeNode(node);
  }
  FreeNode(clients);
  clients = nullptr;
}

// The clients are added to those already in the chain. Each one goes to its sorted place, so the
// order in the file does not matter.
ConsoleResult LoadClientList(ClientNameList& clients, std::string_view clientListFile) {
  std::string path;
  dos::TDosFile file;
  if (!PackagesPath(clientListFile, path) || OpenClientList(path, file) != RC_OK) return RC_OPEN_FAILED;
  common::ClientEntry entry;
  // The record number is 16 bits wide: after 32767 it turns negative and i >= 0 ends the loop.
  // Otherwise the first entry that cannot be read ends it.
  for (std::int16_t i = 0; i >= 0 && ReadClientEntry(file, i, entry) == RC_OK; ++i)
    AddClientName(clients, codec::TextOf(entry.clientName));
  CloseClientList(file);
  return RC_OK;
}

ConsoleResult LoadDistributionList(SelectedServerList& list, std::string_view path) {
  dos::TDosFile file;
  if (path.empty() || OpenDistList(path, file) != RC_OK) return RC_OPEN_FAILED;
  common::ServerEntry entry;
  // Each server loads its own client list while the list file is still open. Servers are added to
  // whatever the list holds, so a caller who wants only this file passes an empty list.
  for (std::int16_t i = 0; i >= 0 && ReadServerEntry(file, i, entry) == RC_OK; ++i)
    AddSelectedServer(list, codec::TextOf(entry.serverName), entry.serverFlags, codec::TextOf(entry.clientListFile));
  CloseDistList(file);
  return RC_OK;
}

ConsoleResult WriteDistributionList(SelectedServerList& list, std::string_view path, std::string& failedPath) {
  {
    // An early return from this block destroys write, which takes back everything not yet
    // committed.
    TListWrite write;
    for (SelectedServerNode* node = list.head; node != nullptr; node = node->next) {
      if (node->clients->head == nullptr) continue;
      if (const ConsoleResult rc = write.WriteClientList(*node, failedPath); rc != RC_OK) return rc;
    }
    if (const ConsoleResult rc = write.WriteServers(list, path); rc != RC_OK) {
      failedPath = path;
      return rc;
    }
    if (const ConsoleResult rc = write.Commit(failedPath); rc != RC_OK) return rc;
  }
  // Only after the commit: the list file in place no longer names these files, so deleting them
  // leaves no dangling reference.
  for (SelectedServerNode* node = list.head; node != nullptr; node = node->next) {
    if (node->clients->head != nullptr || node->clientListFile[0] == 0) continue;
    std::string former;
    if (PackagesPath(codec::TextOf(node->clientListFile), former)) dos::DeleteFile(former);
    codec::CopyText(node->clientListFile, "");
  }
  return RC_OK;
}

// The files themselves stay on disk; only the names in memory are cleared.
void ForgetClientListFiles(SelectedServerList& list) {
  for (SelectedServerNode* node = list.head; node != nullptr; node = node->next) codec::CopyText(node->clientListFile, "");
}

}  // namespace console
