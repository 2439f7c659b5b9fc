// Global memory blocks: zero-filled, fixed or moveable, with a lock count and the DDE-shared flag.
//
// Invariants: a block's bytes are zero when it is allocated and when it grows; a handle names one
// live block and fits in 16 bits; a block never moves while it is locked, so a locked address
// stays valid until it is unlocked or freed. FailGlobalAllocAt makes the n-th allocation fail,
// for tests. Once the program has joined its desktop, a GMEM_DDESHARE block is the workstation's:
// its handle comes from the desktop server (0x8000 and up, above every program's own blocks), its
// bytes are a file that each program using it maps, and any program may free it; the server frees
// it when the program that allocated it ends.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/win/core.h"
#include "platform/win/desktop.h"

namespace win::detail {

namespace {

constexpr DWORD MAX_BLOCK = 16u * 1024u * 1024u;

struct TBlock {
  std::shared_ptr<BYTE> bytes;  // heap bytes, or the mapping of a shared block's file
  DWORD size = 0;
  UINT flags = 0;
  int locks = 0;
  bool shared = false;
};

std::shared_ptr<BYTE> HeapBytes(DWORD size) {
  BYTE* bytes = new (std::nothrow) BYTE[size]();
  if (bytes == nullptr) return nullptr;
  return std::shared_ptr<BYTE>(bytes, [](BYTE* p) { delete[] p; });
}

std::shared_ptr<BYTE> MapFile(const std::string& file, DWORD size) {
  int fd = open(file.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return nullptr;
  void* address = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (address == MAP_FAILED) return nullptr;
  return std::shared_ptr<BYTE>(static_cast<BYTE*>(address), [size](BYTE* p) { munmap(p, size); });
}

struct TBlocks {
  std::map<WORD, TBlock> blocks;
  WORD next = 0x10;
  int failAt = 0;
};

TBlocks& Blocks() {
  static TBlocks blocks;
  return blocks;
}

// A shared block as the desktop has it now: mapped on first use, mapped again after it was
// resized, forgotten once another program freed it.
TBlock* SharedBlock(WORD handle) {
  auto& blocks = Blocks().blocks;
  auto it = blocks.find(handle);
  std::optional<TSharedBlockInfo> info = DesktopMemQuery(handle);
  if (!info) {
    if (it != blocks.end()) blocks.erase(it);
    return nullptr;
  }
  if (it != blocks.end() && it->second.size == info->size) {
    it->second.flags = info->flags;
    return &it->second;
  }
  std::shared_ptr<BYTE> bytes = MapFile(info->file, info->size);
  if (!bytes) return nullptr;
  TBlock& block = blocks[handle];
  block.bytes = std::move(bytes);
  block.size = info->size;
  block.flags = info->flags;
  block.shared = true;
  return &block;
}

TBlock* FindBlock(HGLOBAL block) {
  WORD handle = HandleToWord(block);
  if (handle >= FIRST_SHARED_BLOCK && DesktopJoined()) return SharedBlock(handle);
  auto it = Blocks().blocks.find(handle);
  return it != Blocks().blocks.end() ? &it->second : nullptr;
}

}  // namespace

void ResetGlobalMemory() {
  for (auto& [handle, block] : Blocks().blocks)
    if (block.shared) DesktopMemFree(handle);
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
  if ((flags & GMEM_DDESHARE) && DesktopJoined()) {
    std::optional<TSharedBlockInfo> info = DesktopMemAlloc(bytes, flags);
    if (!info) return nullptr;
    TBlock* block = SharedBlock(info->handle);
    if (block == nullptr) {
      DesktopMemFree(info->handle);
      return nullptr;
    }
    return WordToHandle<HGLOBAL>(info->handle);
  }
  WORD handle = 0;
  for (int tries = 0; tries < FIRST_SHARED_BLOCK; ++tries) {
    WORD value = blocks.next;
    blocks.next = static_cast<WORD>(value + 1 >= FIRST_SHARED_BLOCK ? 0x10 : value + 1);
    if (blocks.blocks.count(value) == 0) {
      handle = value;
      break;
    }
  }
  if (handle == 0) return nullptr;
  TBlock block;
  block.bytes = HeapBytes(bytes);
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
    UINT modified = (block->flags & ~(GMEM_MOVEABLE | GMEM_DDESHARE)) | (flags & (GMEM_MOVEABLE | GMEM_DDESHARE));
    if (block->shared && !DesktopMemResize(HandleToWord(handle), 0, modified | GMEM_MODIFY)) return nullptr;
    block->flags = modified;
    return handle;
  }
  if (bytes == 0 || bytes > MAX_BLOCK) return nullptr;
  // A locked fixed block cannot move.
  if (block->locks > 0 && bytes > block->size) return nullptr;
  if (block->shared) {
    // The file grows zero-filled; every program maps it again at its next look.
    if (!DesktopMemResize(HandleToWord(handle), bytes, block->flags)) return nullptr;
    return SharedBlock(HandleToWord(handle)) != nullptr ? handle : nullptr;
  }
  if (bytes > block->size) {
    std::shared_ptr<BYTE> grown = HeapBytes(bytes);
    if (!grown) return nullptr;
    std::memcpy(grown.get(), block->bytes.get(), block->size);
    block->bytes = std::move(grown);
  }
  block->size = bytes;
  return handle;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  WORD key = HandleToWord(handle);
  if (key >= FIRST_SHARED_BLOCK && DesktopJoined()) {
    Blocks().blocks.erase(key);
    return DesktopMemFree(key) ? nullptr : handle;
  }
  if (Blocks().blocks.erase(key) == 0) return handle;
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
