// Zero-filled memory blocks from the global heap. A block of n bytes is a fixed global object of
// n + 2 bytes whose first word holds the object's handle; the caller gets the address after it.
// n + 2 must fit in 16 bits, so a block holds at most MAX_BLOCK_BYTES.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace console {

inline constexpr std::size_t MAX_BLOCK_BYTES = 65533;

// A zero-filled block of n bytes, or nullptr.
void* AllocBlock(std::size_t n);
// count times size bytes; nullptr as well when the product does not fit a block.
void* AllocBlockArray(std::size_t count, std::size_t size);
// Releases a block from AllocBlock; nullptr is ignored.
void FreeBlock(void* block);

// A block's data follows its 16-bit handle word, so it is not aligned for objects that hold
// pointers. These place n zero-filled bytes at the next address of that alignment inside a block,
// with the block's own address kept just before them; nullptr when no block can be had.
void* AllocAlignedBlock(std::size_t n, std::size_t alignment);
// Releases what AllocAlignedBlock gave; nullptr is ignored.
void FreeAlignedBlock(void* data);

// One object in an aligned block, constructed from the arguments.
template <typename T, typename... Args>
T* NewBlockObject(Args&&... args) {
  void* data = AllocAlignedBlock(sizeof(T), alignof(T));
  return data != nullptr ? new (data) T(std::forward<Args>(args)...) : nullptr;
}
template <typename T>
void FreeBlockObject(T* object) {
  if (object == nullptr) return;
  object->~T();
  FreeAlignedBlock(object);
}

}  // namespace console
