// Zero-filled memory blocks: see memory_blocks.h.
#include "console/memory_blocks.h"

#include <cstdint>
#include <cstring>

#include "platform/win/windows.h"

namespace console {

void* AllocBlock(std::size_t n) {
  // The limit leaves room for the handle word: 65533 + 2 = 65535, the largest 16-bit size. A
  // request for 0 bytes still gets a block.
  if (n > MAX_BLOCK_BYTES) return nullptr;
  HGLOBAL handle = GlobalAlloc(GPTR, static_cast<DWORD>(n + 2));
  if (handle == nullptr) return nullptr;
  auto* base = static_cast<std::uint8_t*>(GlobalLock(handle));
  if (base == nullptr) {
    GlobalFree(handle);
    return nullptr;
  }
  // FreeBlock rebuilds the handle from these 16 bits alone, so the two bytes before a block must
  // stay untouched.
  const auto word = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(handle));
  std::memcpy(base, &word, sizeof word);
  return base + 2;
}

void* AllocBlockArray(std::size_t count, std::size_t size) {
  // The product is checked, not taken in 16 bits: a wrapped product would give a block too small
  // for what the caller then writes.
  if (size != 0 && count > MAX_BLOCK_BYTES / size) return nullptr;
  // For 300 times 300, 65533 / 300 = 218 refuses the count; a size of 0 skips the division and
  // gives an empty block.
  return AllocBlock(count * size);
}

void FreeBlock(void* block) {
  if (block == nullptr) return;
  auto* base = static_cast<std::uint8_t*>(block) - 2;
  WORD word;
  std::memcpy(&word, base, sizeof word);
  HGLOBAL handle = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(word));
  // Undoes the lock AllocBlock took, which is held for the block's whole life.
  GlobalUnlock(handle);
  GlobalFree(handle);
}

void* AllocAlignedBlock(std::size_t n, std::size_t alignment) {
  if (alignment < alignof(void*)) alignment = alignof(void*);
  if (n > MAX_BLOCK_BYTES - sizeof(void*) - alignment) return nullptr;
  void* block = AllocBlock(n + sizeof(void*) + alignment);
  if (block == nullptr) return nullptr;
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*);
  // Rounds up, so alignment must be a power of two. With 8-byte pointers, a block at 0x1002 and
  // alignment 16, start 0x100A becomes 0x1010 and the block's address is kept at 0x1008.
  const std::uintptr_t aligned = (start + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
  std::memcpy(reinterpret_cast<void*>(aligned - sizeof(void*)), &block, sizeof block);
  return reinterpret_cast<void*>(aligned);
}

void FreeAlignedBlock(void* data) {
  if (data == nullptr) return;
  void* block = nullptr;
  std::memcpy(&block, static_cast<std::uint8_t*>(data) - sizeof(void*), sizeof block);
  FreeBlock(block);
}

}  // namespace console
