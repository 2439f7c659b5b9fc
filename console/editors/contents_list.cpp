// The contents list editor's entries and their file: see contents_list.h.
#include "console/editors/contents_list.h"

#include "catalogue/catalogue_ids.h"
#include "console/editors/twin_file.h"
#include "console/memory_blocks.h"
#include "console/messages.h"
#include "console/record_files.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/format/format.h"

namespace console {
namespace {

// Insert, remove and clear all end here, so the text follows the count and the dialog can show it
// without formatting anything.
void SetCountText(ContentsNodeList& list) {
  codec::CopyText(list.countText, format::Format("%u", {static_cast<unsigned>(list.count)}));
}

// The colon belongs to the text: "NOREPLACE:" fills the ten columns of the line format exactly and
// "REPLACE:" gets two spaces, so the source paths line up.
const char* ModeText(std::uint16_t mode) {
  switch (mode) {
    case common::REPLACE_MODE_REPLACE: return "REPLACE:";
    case common::REPLACE_MODE_NOREPLACE: return "NOREPLACE:";
    default: return "UNKNOWN:";
  }
}

}  // namespace

bool InsertContentsNode(ContentsNodeList& list, HWND owner, const ContentsNode& node, int position) {
  ContentsNode* copy = NewBlockObject<ContentsNode>(node);
  if (copy == nullptr) {
    ShowStringMessage(owner, RC_NO_MEMORY, catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION);
    return false;
  }
  // Walking the links instead of the nodes treats the head like any other place: with A, B, C and
  // position 2, link ends on B's next field and the copy goes between B and C.
  ContentsNode** link = &list.head;
  for (int i = 0; i < position && *link != nullptr; ++i) link = &(*link)->next;
  copy->next = *link;
  *link = copy;
  ++list.count;
  SetCountText(list);
  return true;
}

int RemoveContentsNode(ContentsNodeList& list, int position) {
  // Without this test a negative position would skip the walk and remove the head.
  if (position < 0) return 0;
  ContentsNode** link = &list.head;
  for (int i = 0; i < position && *link != nullptr; ++i) link = &(*link)->next;
  if (*link == nullptr) return 0;
  ContentsNode* node = *link;
  *link = node->next;
  FreeBlockObject(node);
  --list.count;
  SetCountText(list);
  return 1;
}

ContentsNode* NthContentsNode(const ContentsNodeList& list, int position) {
  ContentsNode* node = position >= 0 ? list.head : nullptr;
  for (; node != nullptr && position > 0; --position) node = node->next;
  return node;
}

void ClearContentsNodeList(ContentsNodeList& list) {
  while (list.head != nullptr) {
    ContentsNode* node = list.head;
    // The successor is taken before the block is freed.
    list.head = node->next;
    FreeBlockObject(node);
  }
  list.count = 0;
  SetCountText(list);
}

std::string FormatContentsLine(const common::ContentsEntry& entry) {
  const std::string_view receive = codec::TextOf(entry.receivePath);
  std::string line = format::Format("%-10.10s %s\\%s -> %s",
                                    {ModeText(entry.replaceMode), codec::TextOf(entry.sourceDirectory),
                                     codec::TextOf(entry.fileName), receive.empty() ? "<receive path>" : receive});
  // Upper-casing the whole line also turns the placeholder into "<RECEIVE PATH>".
  return dos::ToUpperAscii(line);
}

ConsoleResult WriteContentsList(std::string_view path, const ContentsNode* first) {
  const std::string twin = TwinPath(path);
  dos::TDosFile file;
  if (CreateContentsList(twin, file) != RC_OK) return RC_OPEN_FAILED;
  ConsoleResult rc = RC_OK;
  for (const ContentsNode* node = first; node != nullptr && rc == RC_OK; node = node->next)
    rc = AppendContentsEntry(file, node->entry);
  // The close runs after a failed append too, because the twin must be closed before it is
  // deleted; a failing close counts as a failed write, so a doubtful twin does not replace the
  // list.
  if (file.Close() != dos::DOS_OK && rc == RC_OK) rc = RC_WRITE_FAILED;
  if (rc != RC_OK) {
    dos::DeleteFile(twin);
    return RC_WRITE_FAILED;
  }
  return ReplaceWithTwin(twin, path);
}

}  // namespace console
