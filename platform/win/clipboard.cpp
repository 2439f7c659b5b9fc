// The clipboard: one per workstation once the program has joined its desktop, else the
// program's own.
//
// Invariants: data handed to the clipboard belong to it; what another program reads is a
// DDE-shared block, so a block of the program's own is copied into one (and freed) when set.
// Emptying frees nothing another program still reads: blocks go with the program that made them.
#include <cstring>
#include <map>

#include "platform/win/core.h"
#include "platform/win/desktop.h"

namespace win::detail {
namespace {

struct TClipboard {
  bool open = false;
  std::map<UINT, HGLOBAL> local;  // without a desktop
};

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

// A copy of the block in DDE-shared memory; the original is freed.
HGLOBAL Shareable(HGLOBAL data) {
  if (HandleToWord(data) >= FIRST_SHARED_BLOCK) return data;
  DWORD size = GlobalSize(data);
  HGLOBAL shared = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size);
  if (shared == nullptr) return nullptr;
  void* from = GlobalLock(data);
  void* to = GlobalLock(shared);
  if (from != nullptr && to != nullptr) std::memcpy(to, from, size);
  GlobalUnlock(shared);
  GlobalUnlock(data);
  GlobalFree(data);
  return shared;
}

}  // namespace
}  // namespace win::detail

using namespace win::detail;

BOOL OpenClipboard(HWND) {
  if (Clipboard().open) return FALSE;
  Clipboard().open = true;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!Clipboard().open) return FALSE;
  Clipboard().open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!Clipboard().open) return FALSE;
  if (DesktopJoined()) return DesktopClipboardSet(0, 0) ? TRUE : FALSE;
  for (auto& [format, data] : Clipboard().local) GlobalFree(data);
  Clipboard().local.clear();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!Clipboard().open || data == nullptr) return nullptr;
  HGLOBAL block = static_cast<HGLOBAL>(data);
  if (!DesktopJoined()) {
    HGLOBAL& slot = Clipboard().local[format];
    if (slot != nullptr && slot != block) GlobalFree(slot);
    slot = block;
    return data;
  }
  HGLOBAL shared = Shareable(block);
  if (shared == nullptr || !DesktopClipboardSet(format, HandleToWord(shared))) return nullptr;
  return shared;
}

HANDLE GetClipboardData(UINT format) {
  if (!Clipboard().open) return nullptr;
  if (DesktopJoined()) return WordToHandle<HGLOBAL>(DesktopClipboardGet(format));
  auto it = Clipboard().local.find(format);
  return it != Clipboard().local.end() ? it->second : nullptr;
}
