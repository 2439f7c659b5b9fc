// Global memory blocks: zero-filled, fixed or moveable, with a lock count and the DDE-shared flag.
//
// Invariants: a block's bytes are zero when it is allocated and when it grows; a handle names one
// live block and fits in 16 bits; a block never moves while it exists, so a locked address stays
// valid until GlobalFree. FailGlobalAllocAt makes the n-th allocation fail, for tests.
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/win/core.h"

namespace win::detail {

namespace {

constexpr DWORD MAX_BLOCK = 16u * 1024u * 1024u;

struct TBlock {
  std::unique_ptr<BYTE[]> bytes;
  DWORD size = 0;
  UINT flags = 0;
  int locks = 0;
};

struct TBlocks {
  std::map<WORD, TBlock> blocks;
  WORD next = 0x10;
  int failAt = 0;
};

TBlocks& Blocks() {
  static TBlocks blocks;
  return blocks;
}

TBlock* FindBlock(HGLOBAL block) {
  auto it = Blocks().blocks.find(HandleToWord(block));
  return it != Blocks().blocks.end() ? &it->second : nullptr;
}

}  // namespace

void ResetGlobalMemory() {
  Blocks().blocks.clear();
  Blocks().next = 0x10;
  Blocks().failAt = 0;
}

}  // namespace win::detail

namespace win {
void FailGlobalAllocAt(int n) { detail::Blocks().failAt = n < 0 ? 0 : n; }
}  // namespace win

using namespace win::detail;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  TBlocks& blocks = Blocks();
  if (blocks.failAt > 0 && --blocks.failAt == 0) return nullptr;
  if (bytes == 0 || bytes > MAX_BLOCK) return nullptr;
  WORD handle = 0;
  for (int tries = 0; tries < 0xFFF0; ++tries) {
    WORD value = blocks.next;
    blocks.next = static_cast<WORD>(value >= 0xFFF0 ? 0x10 : value + 1);
    if (blocks.blocks.count(value) == 0) {
      handle = value;
      break;
    }
  }
  if (handle == 0) return nullptr;
  TBlock block;
  block.bytes.reset(new (std::nothrow) BYTE[bytes]());
  if (!block.bytes) return nullptr;
  block.size = bytes;
  block.flags = flags;
  blocks.blocks[handle] = std::move(block);
  return WordToHandle<HGLOBAL>(handle);
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, DWORD bytes, UINT flags) {
  TBlock* block = FindBlock(handle);
  if (block == nullptr) return nullptr;
  if (flags & GMEM_MODIFY) {
    block->flags = (block->flags & ~(GMEM_MOVEABLE | GMEM_DDESHARE)) | (flags & (GMEM_MOVEABLE | GMEM_DDESHARE));
    return handle;
  }
  if (bytes == 0 || bytes > MAX_BLOCK) return nullptr;
  // A locked fixed block cannot move.
  if (block->locks > 0 && bytes > block->size) return nullptr;
  if (bytes > block->size) {
    std::unique_ptr<BYTE[]> grown(new (std::nothrow) BYTE[bytes]());
    if (!grown) return nullptr;
    std::memcpy(grown.get(), block->bytes.get(), block->size);
    block->bytes = std::move(grown);
  }
  block->size = bytes;
  return handle;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  if (Blocks().blocks.erase(HandleToWord(handle)) == 0) return handle;
  return nullptr;
}

LPVOID GlobalLock(HGLOBAL handle) {
  TBlock* block = FindBlock(handle);
  if (block == nullptr) return nullptr;
  if (block->locks < 0xFF) ++block->locks;
  return block->bytes.get();
}

BOOL GlobalUnlock(HGLOBAL handle) {
  TBlock* block = FindBlock(handle);
  if (block == nullptr) return FALSE;
  if (block->locks > 0) --block->locks;
  return block->locks > 0 ? TRUE : FALSE;
}

DWORD GlobalSize(HGLOBAL handle) {
  TBlock* block = FindBlock(handle);
  return block != nullptr ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL handle) {
  TBlock* block = FindBlock(handle);
  if (block == nullptr) return 0;
  return static_cast<UINT>(block->locks & GMEM_LOCKCOUNT) | (block->flags & GMEM_DDESHARE);
}

HGLOBAL GlobalHandle(const void* address) {
  for (auto& [handle, block] : Blocks().blocks)
    if (block.bytes.get() == address) return WordToHandle<HGLOBAL>(handle);
  return nullptr;
}
