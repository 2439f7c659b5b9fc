// Zero-filled memory blocks: see memory_blocks.h.
#include "console/memory_blocks.h"

#include <cstdint>
#include <cstring>

#include "platform/win/windows.h"

namespace console {

void* AllocBlock(std::size_t n) {
  if (n > MAX_BLOCK_BYTES) return nullptr;
  HGLOBAL handle = GlobalAlloc(GPTR, static_cast<DWORD>(n + 2));
  if (handle == nullptr) return nullptr;
  auto* base = static_cast<std::uint8_t*>(GlobalLock(handle));
  if (base == nullptr) {
    GlobalFree(handle);
    return nullptr;
  }
  const auto word = static_cast<WORD>(reinterpret_cast<std::uintptr_t>(handle));
  std::memcpy(base, &word, sizeof word);
  return base + 2;
}

void* AllocBlockArray(std::size_t count, std::size_t size) {
  // The product is checked, not taken in 16 bits: a wrapped product would give a block too small
  // for what the caller then writes.
  if (size != 0 && count > MAX_BLOCK_BYTES / size) return nullptr;
  return AllocBlock(count * size);
}

void FreeBlock(void* block) {
  if (block == nullptr) return;
  auto* base = static_cast<std::uint8_t*>(block) - 2;
  WORD word;
  std::memcpy(&word, base, sizeof word);
  HGLOBAL handle = reinterpret_cast<HGLOBAL>(static_cast<std::uintptr_t>(word));
  GlobalUnlock(handle);
  GlobalFree(handle);
}

}  // namespace console
