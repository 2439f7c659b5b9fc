// Zero-filled memory blocks from the global heap. A block of n bytes is a fixed global object of
// n + 2 bytes whose first word holds the object's handle; the caller gets the address after it.
// n + 2 must fit in 16 bits, so a block holds at most MAX_BLOCK_BYTES.
#pragma once

#include <cstddef>

namespace console {

inline constexpr std::size_t MAX_BLOCK_BYTES = 65533;

// A zero-filled block of n bytes, or nullptr.
void* AllocBlock(std::size_t n);
// count times size bytes; nullptr as well when the product does not fit a block.
void* AllocBlockArray(std::size_t count, std::size_t size);
// Releases a block from AllocBlock; nullptr is ignored.
void FreeBlock(void* block);

}  // namespace console
