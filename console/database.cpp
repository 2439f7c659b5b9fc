// The console's record-manager access: see database.h.
#include "console/database.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/memory_blocks.h"
#include "console/path_helpers.h"

namespace console {
namespace {

RctStatus Get(std::uint16_t operation, void* block, std::int8_t keyNumber, std::span<std::uint8_t> data,
              std::uint16_t& length, TDbKeyBuffer& key) {
  length = static_cast<std::uint16_t>(std::min<std::size_t>(data.size(), UINT16_MAX));
  return RecordCall(operation, block, data.data(), &length, &key, keyNumber);
}

// The path as the key buffer of an open or create, NUL-terminated; false when it does not fit.
bool PathKey(std::string_view path, TDbKeyBuffer& key) {
  key = {};
  if (path.size() >= key.size()) return false;
  std::copy(path.begin(), path.end(), key.begin());
  return true;
}

// A key buffer holding the leading bytes of key, zero after them.
TDbKeyBuffer KeyOf(std::span<const std::uint8_t> key) {
  TDbKeyBuffer buffer{};
  std::copy_n(key.begin(), std::min(key.size(), buffer.size()), buffer.begin());
  return buffer;
}

// A close whose failure the operation does not report: the block then stays with the record
// manager, which closes it at the reset.
void CloseQuietly(void*& block) { DbClose(block); }

// Makes the record whose key 0 equals key the current one. The record found is not looked at,
// but it needs room: as much as any record may have.
RctStatus FindByKey0(void* block, std::span<const std::uint8_t> key) {
  TDbKeyBuffer buffer = KeyOf(key);
  std::vector<std::uint8_t> found(UINT16_MAX);
  std::uint16_t length = 0;
  return Get(RCT_OP_GET_EQUAL, block, 0, found, length, buffer);
}

// Hands a copy of the record to the record manager, whose buffers are not const; the record is
// also its key buffer.
RctStatus WriteRecord(std::uint16_t operation, void* block, std::span<const std::uint8_t> record) {
  if (record.size() > UINT16_MAX) return RCT_STATUS_INVALID_RECORD_LENGTH;
  std::vector<std::uint8_t> data(record.begin(), record.end());
  TDbKeyBuffer key = KeyOf(record);
  auto length = static_cast<std::uint16_t>(data.size());
  return RecordCall(operation, block, data.data(), &length, &key, 0);
}

// The four keys of the server and client databases: both names, unique; each name, duplicates;
// the flags word, duplicates, binary.
constexpr std::uint16_t CONFIG_RECORD_LENGTH = 103;
constexpr std::size_t CONFIG_SPEC_LENGTH = RCT_FILE_SPEC_SIZE + 4 * RCT_KEY_SPEC_SIZE;
constexpr RctFileSpecRecord CONFIG_FILE_SPEC{CONFIG_RECORD_LENGTH, 2048, 4, 0};
constexpr RctKeySpecEntry CONFIG_KEY_SPECS[] = {
    {1, 98, 0},
    {1, 49, RCT_KEY_DUPLICATES},
    {50, 49, RCT_KEY_DUPLICATES},
    {99, 2, RCT_KEY_DUPLICATES | RCT_KEY_BINARY},
};

std::array<std::uint8_t, CONFIG_SPEC_LENGTH> ConfigDbSpec() {
  std::array<std::uint8_t, CONFIG_SPEC_LENGTH> definition{};
  const std::span<std::uint8_t> bytes = definition;
  codec::Encode(RCT_FILE_SPEC_LAYOUT, CONFIG_FILE_SPEC, bytes.first(RCT_FILE_SPEC_SIZE));
  for (std::size_t i = 0; i < std::size(CONFIG_KEY_SPECS); ++i)
    codec::Encode(RCT_KEY_SPEC_LAYOUT, CONFIG_KEY_SPECS[i],
                  bytes.subspan(RCT_FILE_SPEC_SIZE + i * RCT_KEY_SPEC_SIZE, RCT_KEY_SPEC_SIZE));
  return definition;
}

RctStatus CreateConfigDatabase(std::string_view directory, const char* fileName) {
  std::string path;
  if (!JoinPath(directory, fileName, path, RCT_MAX_KEY_LENGTH - 1)) return RCT_STATUS_INVALID_FILE_NAME;
  return DbCreate(ConfigDbSpec(), path);
}

// Typed rows go in as their bytes.
template <typename R, std::size_t N>
RctStatus InsertRow(void* block, const codec::Layout<R, N>& layout, const R& row) {
  std::array<std::uint8_t, RCT_MAX_KEY_LENGTH> bytes{};
  codec::Encode(layout, row, std::span(bytes).first(layout.size));
  return WriteRecord(RCT_OP_INSERT, block, std::span(bytes).first(layout.size));
}

}  // namespace

RctStatus RecordCall(std::uint16_t operation, void* positionBlock, void* data, std::uint16_t* dataLength,
                     TDbKeyBuffer* keyBuffer, std::int8_t keyNumber) {
  return RctCall(operation, positionBlock, data, dataLength, keyBuffer ? keyBuffer->data() : nullptr,
                 keyBuffer ? static_cast<std::uint8_t>(keyBuffer->size()) : 0, keyNumber);
}

RctStatus DbOpen(std::string_view path, std::int8_t mode, void*& positionBlock) {
  positionBlock = nullptr;
  TDbKeyBuffer key;
  if (!PathKey(path, key)) return RCT_STATUS_INVALID_FILE_NAME;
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

RctStatus DbDeleteCurrent(void* positionBlock) {
  std::uint16_t length = 0;
  return RecordCall(RCT_OP_DELETE, positionBlock, nullptr, &length, nullptr, 0);
}

RctStatus DbCreate(std::span<const std::uint8_t> fileSpec, std::string_view path) {
  TDbKeyBuffer key;
  if (!PathKey(path, key)) return RCT_STATUS_INVALID_FILE_NAME;
  if (fileSpec.size() > UINT16_MAX) return RCT_STATUS_INVALID_SPECIFICATION;
  void* block = AllocBlockArray(1, RCT_POSITION_BLOCK_SIZE);
  if (block == nullptr) return DB_NO_POSITION_BLOCK;
  std::vector<std::uint8_t> data(fileSpec.begin(), fileSpec.end());
  auto length = static_cast<std::uint16_t>(data.size());
  RctStatus status = RecordCall(RCT_OP_CREATE, block, data.data(), &length, &key, 0);
  // The create leaves the file open: the block is let go of only once the file is closed.
  if (status == RCT_STATUS_OK)
    CloseQuietly(block);
  else
    FreeBlock(block);
  return status;
}

RctStatus DbDeleteByKey(std::string_view path, std::span<const std::uint8_t> key) {
  void* block = nullptr;
  RctStatus status = DbOpen(path, RCT_MODE_NORMAL, block);
  if (status != RCT_STATUS_OK) return status;
  status = FindByKey0(block, key);
  if (status == RCT_STATUS_OK) status = DbDeleteCurrent(block);
  CloseQuietly(block);
  return status;
}

RctStatus DbUpdateByKey(std::string_view path, std::span<const std::uint8_t> record) {
  void* block = nullptr;
  RctStatus status = DbOpen(path, RCT_MODE_NORMAL, block);
  if (status != RCT_STATUS_OK) return status;
  status = FindByKey0(block, record);
  if (status == RCT_STATUS_OK) status = WriteRecord(RCT_OP_UPDATE, block, record);
  CloseQuietly(block);
  return status;
}

RctStatus DbInsertInto(std::string_view path, std::span<const std::uint8_t> record) {
  void* block = nullptr;
  RctStatus status = DbOpen(path, RCT_MODE_NORMAL, block);
  if (status != RCT_STATUS_OK) return status;
  status = WriteRecord(RCT_OP_INSERT, block, record);
  CloseQuietly(block);
  return status;
}

RctStatus CreateConfigDatabases() {
  const char* directory = std::getenv(CONFIG_DB_DIRECTORY_VARIABLE);
  if (directory == nullptr || *directory == 0) return DB_NO_CONFIG_DIRECTORY;
  RctStatus status = CreateConfigDatabase(directory, CONFIG_WORKSTATION_DB_FILE);
  if (status != RCT_STATUS_OK) return status;
  return CreateConfigDatabase(directory, CONFIG_SERVER_DB_FILE);
}

std::uint16_t StartRecordManager(const char* options) { return RctStart(options); }
std::uint16_t StopRecordManager() { return RctStop(); }

}  // namespace console
