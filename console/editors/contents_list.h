// The contents list editor's entries: a chain of ContentsEntry nodes in the order of the editor's
// sorted list box, their display lines, and the writing of a contents list file (.SCF).
//
// Invariants: the chain follows the list box exactly (a node goes in at the index where the box
// placed its line and leaves by index), so a file is written in display order; the count is the
// chain's length and its text the count in decimal; nodes are zero-filled memory blocks owned by
// the list.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/job_records.h"
#include "console/result_codes.h"
#include "platform/win/windows.h"

namespace console {

struct ContentsNode {
  ContentsNode* next;
  common::ContentsEntry entry;
};

struct ContentsNodeList {
  std::uint16_t count;
  char countText[10];
  ContentsNode* head;
};

// Copies the node into a new block linked at position (at the end when it equals the count).
// Without memory, catalogue message 39 on the owner window and nothing added: false.
bool InsertContentsNode(ContentsNodeList& list, HWND owner, const ContentsNode& node, int position);
// 1, or 0 when there is no node at that position.
int RemoveContentsNode(ContentsNodeList& list, int position);
ContentsNode* NthContentsNode(const ContentsNodeList& list, int position);
void ClearContentsNodeList(ContentsNodeList& list);

// "%-10.10s %s\%s -> %s" of the mode text, source directory, file name and receive path (or
// "<receive path>"), upper-cased.
std::string FormatContentsLine(const common::ContentsEntry& entry);

// Writes every entry from `first` on, in chain order, through a twin that replaces the file only
// when it is complete: RC_OK, RC_OPEN_FAILED or RC_WRITE_FAILED (the file as it was).
ConsoleResult WriteContentsList(std::string_view path, const ContentsNode* first);

}  // namespace console
