// Zero-filled memory blocks on the window layer's global heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/memory_blocks.h"
#include "platform/win/win.h"

namespace {

using namespace console;

class MemoryBlocksTest : public ::testing::Test {
 protected:
  void SetUp() override { win::ResetWindowSystem(); }
  void TearDown() override { win::ResetWindowSystem(); }
};

TEST_F(MemoryBlocksTest, BlockIsZeroAndCarriesItsHandle) {
  auto* block = static_cast<std::uint8_t*>(AllocBlock(100));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], 0) << i;
  // Fills all the usable bytes before the handle is looked at, so a handle word lying inside them
  // would be overwritten and caught.
  std::memset(block, 0xAB, 100);
  // The global block starts 2 bytes before the pointer handed out. Those bytes hold the low 16
  // bits of the handle, which makes the size 102 for 100 usable bytes.
  HGLOBAL handle = GlobalHandle(block - 2);
  ASSERT_NE(handle, nullptr);
  std::uint16_t word;
  std::memcpy(&word, block - 2, 2);
  EXPECT_EQ(word, static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(handle)));
  EXPECT_EQ(GlobalSize(handle), 102u);
  FreeBlock(block);
  // The old address is only looked up here, not read, to show that the heap no longer knows it.
  EXPECT_EQ(GlobalHandle(block - 2), nullptr);
  FreeBlock(nullptr);
}

// Objects that hold pointers are placed aligned inside their block, and give the whole block back.
TEST_F(MemoryBlocksTest, AlignedBlocksHoldObjectsAlignedAndZero) {
  for (std::size_t alignment : {std::size_t{1}, std::size_t{8}, std::size_t{16}}) {
    auto* data = static_cast<std::uint8_t*>(AllocAlignedBlock(40, alignment));
    ASSERT_NE(data, nullptr);
    // Even a requested alignment of 1 gives pointer alignment, because a pointer is stored right
    // before the data.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(data) % std::max(alignment, alignof(void*)), 0u) << alignment;
    for (int i = 0; i < 40; ++i) ASSERT_EQ(data[i], 0) << i;
    std::memset(data, 0xCD, 40);
    void* block = nullptr;
    // That stored pointer leads to the inner block, which in turn has its handle word 2 bytes
    // before it.
    std::memcpy(&block, data - sizeof(void*), sizeof block);
    HGLOBAL handle = GlobalHandle(static_cast<std::uint8_t*>(block) - 2);
    ASSERT_NE(handle, nullptr);
    FreeAlignedBlock(data);
    EXPECT_EQ(GlobalHandle(static_cast<std::uint8_t*>(block) - 2), nullptr) << "the block itself is freed";
  }
  // A plain block of this size can be had, but the stored pointer and the padding no longer fit.
  EXPECT_EQ(AllocAlignedBlock(MAX_BLOCK_BYTES, 8), nullptr) << "no room left for the alignment";
  FreeAlignedBlock(nullptr);
}

TEST_F(MemoryBlocksTest, SizesThatDoNotFitSixteenBits) {
  void* largest = AllocBlock(MAX_BLOCK_BYTES);
  EXPECT_NE(largest, nullptr);
  FreeBlock(largest);
  EXPECT_EQ(AllocBlock(MAX_BLOCK_BYTES + 1), nullptr);
  // 300 x 300 wraps to 24464 in 16 bits: a block that size would be overrun by its caller.
  EXPECT_EQ(AllocBlockArray(300, 300), nullptr);
  // 100 x 56 is 5600 bytes, and the handle word makes it 5602.
  void* array = AllocBlockArray(100, 56);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(GlobalSize(GlobalHandle(static_cast<std::uint8_t*>(array) - 2)), 5602u);
  FreeBlock(array);
}

TEST_F(MemoryBlocksTest, AFailedAllocationGivesNoBlock) {
  // Only the next allocation fails; the one after it must succeed again.
  win::FailGlobalAllocAt(1);
  EXPECT_EQ(AllocBlock(16), nullptr);
  void* next = AllocBlock(16);
  EXPECT_NE(next, nullptr);
  FreeBlock(next);
}

}  // namespace
