// The distribution list editor's in-memory list: the selected servers, each with the clients of
// its client list, and the reading and writing of a distribution list (.SDF) with its client lists
// (.CDF) in the packages directory.
//
// Invariants: nodes are zero-filled memory blocks owned by the list; the server chain is doubly
// linked and each client chain singly linked, both kept ascending by byte-wise comparison (a new
// name goes before the first one that compares greater or equal), and that order is the files'
// order. A node's client list file name is either empty or a name "CDnnnnnn.CDF" of the packages
// directory: names read from a list file that do not look like that are not used. A write never
// truncates a file that it then fails to fill: existing files are rewritten through a twin.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/result_codes.h"

namespace console {

struct ClientNode {
  ClientNode* next;
  char clientName[49];
};

struct ClientNameList {
  ClientNode* head;
  char serverName[49];
};

struct SelectedServerNode {
  SelectedServerNode* next;
  SelectedServerNode* previous;
  char serverName[49];
  std::uint16_t serverFlags;  // the server database's flags word, carried into the list file
  char clientListFile[129];   // empty: none yet
  ClientNameList* clients;
};

struct SelectedServerList {
  SelectedServerNode* head;
};

// A new empty list, or nullptr when no memory is left.
SelectedServerList* NewSelectedServerList();
// Inserts a server in sorted place with an empty client list; a client list file name that is
// given (and is a client list name) is kept and its clients are loaded. The number of nodes before
// the new one, or -1 when no memory is left.
int AddSelectedServer(SelectedServerList& list, std::string_view name, std::uint16_t flags,
                      std::string_view clientListFile = {});
SelectedServerNode* FindSelectedServer(const SelectedServerList& list, std::string_view name);
// Unlinks the first node of that name and frees it with its client list.
void RemoveSelectedServer(SelectedServerList& list, std::string_view name);
// The node at position n (from 0), or nullptr.
SelectedServerNode* NthSelectedServer(const SelectedServerList& list, int n);
void FreeSelectedServerList(SelectedServerList*& list);

// Inserts in sorted place (a name already there is not refused): 0, or -1 when no memory is left.
int AddClientName(ClientNameList& clients, std::string_view name);
bool HasClientName(const ClientNameList& clients, std::string_view name);
void RemoveClientName(ClientNameList& clients, std::string_view name);
void FreeClientList(ClientNameList*& clients);

// Adds every client of the packages directory's file of that name: RC_OK, or RC_OPEN_FAILED.
ConsoleResult LoadClientList(ClientNameList& clients, std::string_view clientListFile);
// Adds every server of the list file with its clients: RC_OK, or RC_OPEN_FAILED (nothing added).
ConsoleResult LoadDistributionList(SelectedServerList& list, std::string_view path);

// Writes the client list of every server that has clients (a server without a name yet gets the
// first free "CDnnnnnn.CDF" and learns it), then the list file; afterwards deletes the client list
// files of servers that have none left and forgets their names. RC_OK, or the failure's code with
// the path of the file that failed in failedPath: then the list file is as it was before.
ConsoleResult WriteDistributionList(SelectedServerList& list, std::string_view path, std::string& failedPath);

// Forgets every node's client list file name, so that the next write makes new files (a list saved
// under another name must not share the client lists of the one it was read from).
void ForgetClientListFiles(SelectedServerList& list);

}  // namespace console
