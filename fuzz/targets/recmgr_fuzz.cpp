// The record manager from any bytes: start options, file layouts (the bytes a create is given)
// and a sequence of operations on a file made from the layout, with data and key buffers of
// exactly the lengths given. A layout that is accepted parses again from the bytes it keeps to
// the same definition; every call answers with a known status; no call writes past its buffers
// (the sanitizer sees the blocks' ends); and a file of other bytes than a record file is refused.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "platform/recmgr/file_definition.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/start_options.h"

namespace {

using fuzzsupport::TFuzzInput;

constexpr std::uint16_t OPERATIONS[] = {
    RCT_OP_OPEN, RCT_OP_CLOSE, RCT_OP_INSERT, RCT_OP_UPDATE, RCT_OP_DELETE, RCT_OP_GET_EQUAL, RCT_OP_GET_NEXT,
    RCT_OP_GET_PREVIOUS, RCT_OP_GET_GREATER, RCT_OP_GET_GREATER_OR_EQUAL, RCT_OP_GET_LESS, RCT_OP_GET_LESS_OR_EQUAL,
    RCT_OP_GET_FIRST, RCT_OP_GET_LAST, RCT_OP_CREATE, 29};

bool SameDefinition(const recmgr::TFileDefinition& a, const recmgr::TFileDefinition& b) {
  if (a.recordLength != b.recordLength || a.pageSize != b.pageSize || a.keys.size() != b.keys.size() ||
      a.fileSpecification != b.fileSpecification)
    return false;
  for (std::size_t k = 0; k < a.keys.size(); ++k) {
    const recmgr::TKeyDefinition& x = a.keys[k];
    const recmgr::TKeyDefinition& y = b.keys[k];
    if (x.duplicates != y.duplicates || x.modifiable != y.modifiable || x.nullable != y.nullable ||
        x.segments.size() != y.segments.size())
      return false;
    for (std::size_t s = 0; s < x.segments.size(); ++s)
      if (x.segments[s].offset != y.segments[s].offset || x.segments[s].length != y.segments[s].length ||
          x.segments[s].type != y.segments[s].type || x.segments[s].nullValue != y.segments[s].nullValue)
        return false;
  }
  return true;
}

void CheckStatus(RctStatus status, std::uint16_t operation) {
  KV_FUZZ_CHECK(status >= RCT_STATUS_OK && status <= RCT_STATUS_INVALID_OPTIONS,
                "operation " + std::to_string(operation) + " gave status " + std::to_string(status));
}

// One call with heap blocks of exactly the lengths it is given.
RctStatus Call(std::uint16_t operation, std::uint8_t* block, const std::string& data, std::uint16_t room,
               const std::string& key, std::uint8_t keyRoom, std::int8_t keyNumber) {
  std::unique_ptr<std::uint8_t[]> dataBuffer(new std::uint8_t[room + 1u]);
  std::unique_ptr<std::uint8_t[]> keyBuffer(new std::uint8_t[keyRoom + 1u]);
  for (std::size_t i = 0; i < room; ++i) dataBuffer[i] = i < data.size() ? static_cast<std::uint8_t>(data[i]) : 0;
  for (std::size_t i = 0; i < keyRoom; ++i) keyBuffer[i] = i < key.size() ? static_cast<std::uint8_t>(key[i]) : 0;
  // The byte past each room must stay as it was.
  dataBuffer[room] = 0xA5;
  keyBuffer[keyRoom] = 0x5A;
  std::uint16_t length = room;
  const RctStatus status = RctCall(operation, block, dataBuffer.get(), &length, keyBuffer.get(), keyRoom, keyNumber);
  CheckStatus(status, operation);
  KV_FUZZ_CHECK(dataBuffer[room] == 0xA5, "operation " + std::to_string(operation) + " wrote past its data room");
  KV_FUZZ_CHECK(keyBuffer[keyRoom] == 0x5A, "operation " + std::to_string(operation) + " wrote past its key room");
  return status;
}

}  // namespace

// Input: the options up to a NUL, the page-size limit, the layout's length and bytes, the
// bytes of a second file, then the operations (code, key number, data room, key room, then the
// record of a write and the key value of a search).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  TFuzzInput input(data, size);
  recmgr::TStartOptions options;
  recmgr::ParseStartOptions(input.Until('\0'), options);
  const std::uint16_t maxPage = static_cast<std::uint16_t>(512u << (input.U8() % 4));
  const std::string layout = input.Take(input.U8());
  const std::string junk = input.Take(input.U8());

  const std::vector<std::uint8_t> layoutBytes(layout.begin(), layout.end());
  recmgr::TFileDefinition definition;
  if (recmgr::ParseFileSpecification(layoutBytes, maxPage, definition) == RCT_STATUS_OK) {
    recmgr::TFileDefinition again;
    KV_FUZZ_CHECK(recmgr::ParseFileSpecification(definition.fileSpecification, maxPage, again) == RCT_STATUS_OK &&
                      SameDefinition(definition, again),
                  "a layout kept does not parse to the same definition");
  }

  static const bool started = RctStart("") == RCT_STATUS_OK;
  KV_FUZZ_CHECK(started, "the record manager did not start");
  world.ClearDrive();
  world.Plant("JUNK.DAT", junk);
  std::uint8_t junkBlock[RCT_POSITION_BLOCK_SIZE] = {};
  if (!junk.empty())
    KV_FUZZ_CHECK(Call(RCT_OP_OPEN, junkBlock, {}, 0, "F:\\JUNK.DAT", 255, RCT_MODE_NORMAL) != RCT_STATUS_OK,
                  "a file of other bytes opened as a record file");

  std::uint8_t block[RCT_POSITION_BLOCK_SIZE] = {};
  const RctStatus created = Call(RCT_OP_CREATE, block, layout, static_cast<std::uint16_t>(layout.size()), "F:\\FUZZ.DAT",
                                 255, 0);
  for (int step = 0; step < 24 && created == RCT_STATUS_OK && !input.Empty(); ++step) {
    const std::uint16_t operation = OPERATIONS[input.U8() % std::size(OPERATIONS)];
    const std::uint8_t keyByte = input.U8();
    const std::int8_t keyNumber = static_cast<std::int8_t>(keyByte >= 0xF0 ? keyByte : keyByte % 4);
    const std::uint16_t room = input.U8();
    const std::uint8_t keyRoom = input.U8();
    // Only the writes take a record from the input, only the searches a key value.
    const bool writes = operation == RCT_OP_INSERT || operation == RCT_OP_UPDATE || operation == RCT_OP_CREATE;
    const bool searches = operation >= RCT_OP_GET_EQUAL && operation <= RCT_OP_GET_LESS_OR_EQUAL &&
                          operation != RCT_OP_GET_NEXT && operation != RCT_OP_GET_PREVIOUS;
    const std::string record = writes ? input.Take(room) : std::string();
    std::string key = searches ? input.Take(keyRoom) : std::string();
    if (operation == RCT_OP_OPEN || operation == RCT_OP_CREATE) key = "F:\\FUZZ.DAT";
    Call(operation, block, record, room, key, keyRoom, keyNumber);
  }
  CheckStatus(RctCall(RCT_OP_RESET, nullptr, nullptr, nullptr, nullptr, 0, 0), RCT_OP_RESET);
  return 0;
}
