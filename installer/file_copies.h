// The installer's copies and list helpers: client libraries copied with expansion of compressed
// files, plain copies in 4096-byte blocks, and the freeing of its singly linked name lists.
#pragma once

#include <cstdint>

#include "installer/install_state.h"
#include "platform/win/windows.h"

namespace installer {

// A node of a name list: the next node, then the NUL-terminated name. Nodes come from calloc.
struct TNameNode {
  TNameNode* next;
  char name[SERVER_NAME_LIMIT + 1];
};
// A node of a volume list, in volume-number order.
struct TVolumeNode {
  TVolumeNode* next;
  char name[VOLUME_NAME_LIMIT + 1];
  std::uint8_t number;
};

// Frees every node of a list whose nodes each begin with the pointer to the next.
void FreeNameList(void* first);

// One file copied with expansion: 0, or -1 when the source is missing or a step fails. An
// existing target is kept when onlyWhenMissing, else its read-only attribute is cleared first.
int CopyClientLibrary(const char* source, const char* target, bool onlyWhenMissing);

// Byte-for-byte copy; 0 or the DOS error, after its message box.
int CopyPlainFile(HWND window, const char* source, const char* target);

}  // namespace installer
