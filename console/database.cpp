// The console's record-manager access: see database.h.
#include "console/database.h"

#include <algorithm>
#include <array>

#include "console/memory_blocks.h"

namespace console {
namespace {

RctStatus Get(std::uint16_t operation, void* block, std::int8_t keyNumber, std::span<std::uint8_t> data,
              std::uint16_t& length, TDbKeyBuffer& key) {
  length = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), UINT16_MAX));
  return RecordCall(operation, block, data.data(), &length, &key, keyNumber);
}

// A row is its own key buffer: the insert is handed the row's bytes in both.
template <typename R, std::size_t N>
RctStatus InsertRow(void* block, const codec::Layout<R, N>& layout, const R& row) {
  TDbKeyBuffer key{};
  std::span<std::uint8_t> bytes = std::span(key).first(layout.size);
  codec::Encode(layout, row, bytes);
  std::array<std::uint8_t, RCT_MAX_KEY_LENGTH> data = key;
  auto length = static_cast<std::uint16_t>(layout.size);
  return RecordCall(RCT_OP_INSERT, block, data.data(), &length, &key, 0);
}

}  // namespace

RctStatus RecordCall(std::uint16_t operation, void* positionBlock, void* data, std::uint16_t* dataLength,
                     TDbKeyBuffer* keyBuffer, std::int8_t keyNumber) {
  return RctCall(operation, positionBlock, data, dataLength, keyBuffer ? keyBuffer->data() : nullptr,
                 keyBuffer ? static_cast<std::uint8_t>(keyBuffer->size()) : 0, keyNumber);
}

RctStatus DbOpen(std::string_view path, std::int8_t mode, void*& positionBlock) {
  positionBlock = nullptr;
  TDbKeyBuffer key{};
  if (path.size() >= key.size()) return RCT_STATUS_INVALID_FILE_NAME;
  std::copy(path.begin(), path.end(), key.begin());
  void* block = AllocBlockArray(1, RCT_POSITION_BLOCK_SIZE);
  if (block == nullptr) return DB_NO_POSITION_BLOCK;
  std::uint16_t length = 0;
  RctStatus status = RecordCall(RCT_OP_OPEN, block, nullptr, &length, &key, mode);
  if (status != RCT_STATUS_OK) {
    FreeBlock(block);
    return status;
  }
  positionBlock = block;
  return RCT_STATUS_OK;
}

RctStatus DbClose(void*& positionBlock) {
  std::uint16_t length = 0;
  RctStatus status = RecordCall(RCT_OP_CLOSE, positionBlock, nullptr, &length, nullptr, 0);
  if (status == RCT_STATUS_OK) {
    FreeBlock(positionBlock);
    positionBlock = nullptr;
  }
  return status;
}

RctStatus DbGetFirst(void* positionBlock, std::int8_t keyNumber, std::span<std::uint8_t> data, std::uint16_t& length,
                     TDbKeyBuffer& key) {
  return Get(RCT_OP_GET_FIRST, positionBlock, keyNumber, data, length, key);
}

RctStatus DbGetNext(void* positionBlock, std::int8_t keyNumber, std::span<std::uint8_t> data, std::uint16_t& length,
                    TDbKeyBuffer& key) {
  return Get(RCT_OP_GET_NEXT, positionBlock, keyNumber, data, length, key);
}

RctStatus DbGetEqual(void* positionBlock, std::int8_t keyNumber, std::span<std::uint8_t> data, TDbKeyBuffer& key) {
  std::uint16_t length = 0;
  return Get(RCT_OP_GET_EQUAL, positionBlock, keyNumber, data, length, key);
}

RctStatus DbInsert(void* positionBlock, const common::ReportRecord& report) {
  return InsertRow(positionBlock, common::REPORT_RECORD_LAYOUT, report);
}

RctStatus DbInsert(void* positionBlock, const common::NodeRecord& node) {
  return InsertRow(positionBlock, common::NODE_RECORD_LAYOUT, node);
}

RctStatus DbReset() { return RecordCall(RCT_OP_RESET, nullptr, nullptr, nullptr, nullptr, 0); }

}  // namespace console
