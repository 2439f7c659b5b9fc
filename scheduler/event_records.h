// The Event Processor's records: the 256-byte event and the 262-byte pipe transaction buffer.
#pragma once

#include <array>
#include <cstdint>

#include "platform/codec/codec.h"

namespace planr {

// The value doubles as a position in the marker text the list draws from, so renumbering would
// change the markers. Statuses 1 and 6 show a word there instead of a time.
enum : std::uint16_t {
  EVENT_STATUS_UNKNOWN = 0,
  EVENT_STATUS_INACTIVE = 1,
  EVENT_STATUS_ACTIVE = 2,
  EVENT_STATUS_RETRY = 3,
  EVENT_STATUS_REMOVED = 4,
  EVENT_STATUS_EXECUTING = 5,
  EVENT_STATUS_COMPLETED = 6,
};

inline constexpr std::uint8_t EVENT_OPT_USE_COMMAND_PROCESSOR = 0x01;
inline constexpr std::uint8_t EVENT_OPT_REDIRECT = 0x02;

// The pipe size is 2 bytes of operation, 2 of index, 256 of data and 2 of result.
inline constexpr std::size_t EVENT_RECORD_SIZE = 256;
inline constexpr std::size_t EVENT_PIPE_RECORD_SIZE = 262;

// The working form, not the byte image: alignment puts nextActivation at a multiple of four on
// usual compilers, while the image has it at byte 2. Go through EncodeEvent and DecodeEvent
// instead of copying the struct.
struct EventRecord {
  std::uint16_t status = 0;
  std::uint32_t nextActivation = 0;
  char description[64] = {};
  char command[64] = {};
  char parameters[64] = {};
  // Added to 4020 to find the text shown in the list's type column.
  std::uint16_t type = 0;
  std::uint16_t retryLimit = 0;
  std::uint16_t interval = 0;
  std::uint16_t weekdays = 0;
  // The number in a processor field's name is its offset in the image. These bytes are carried
  // through the layout so that decoding and encoding an event keeps them.
  std::uint16_t processor206 = 0;
  std::uint16_t resultLow = 0;
  std::uint16_t resultHigh = 0;
  // Seconds as time_t counts them; 0 stands for never activated.
  std::uint32_t lastActivation = 0;
  std::uint8_t processor216[4] = {};
  std::uint16_t activations = 0;
  std::uint8_t processor222[4] = {};
  // May fill all ten bytes with no NUL, so readers must bound it by its size.
  char name[10] = {};
  std::uint16_t dayOfMonth = 0;
  std::uint16_t timeOfDay = 0;
  std::uint16_t processor240 = 0;
  std::uint8_t appType = 0;
  std::uint8_t initialWindow = 0;
  std::uint8_t options = 0;
  std::uint8_t processor245[11] = {};
};

// Each offset is the one before plus its width: description at 6 with 64 bytes puts command at 70.
// A new field has to take its bytes from an existing one and raise the count of 24.
inline constexpr codec::Layout<EventRecord, 24> kEventRecordLayout{
    EVENT_RECORD_SIZE,
    {KV_U16(EventRecord, status, 0), KV_U32(EventRecord, nextActivation, 2),
     KV_TEXT(EventRecord, description, 6, 64), KV_TEXT(EventRecord, command, 70, 64),
     KV_TEXT(EventRecord, parameters, 134, 64), KV_U16(EventRecord, type, 198),
     KV_U16(EventRecord, retryLimit, 200), KV_U16(EventRecord, interval, 202),
     KV_U16(EventRecord, weekdays, 204), KV_U16(EventRecord, processor206, 206),
     KV_U16(EventRecord, resultLow, 208), KV_U16(EventRecord, resultHigh, 210),
     KV_U32(EventRecord, lastActivation, 212), KV_RAW(EventRecord, processor216, 216, 4),
     KV_U16(EventRecord, activations, 220), KV_RAW(EventRecord, processor222, 222, 4),
     KV_TEXT(EventRecord, name, 226, 10), KV_U16(EventRecord, dayOfMonth, 236),
     KV_U16(EventRecord, timeOfDay, 238), KV_U16(EventRecord, processor240, 240),
     KV_U8(EventRecord, appType, 242), KV_U8(EventRecord, initialWindow, 243),
     KV_U8(EventRecord, options, 244), KV_RAW(EventRecord, processor245, 245, 11)}};
KV_CHECK_LAYOUT(kEventRecordLayout, EVENT_RECORD_SIZE);

using EventBytes = std::array<std::uint8_t, EVENT_RECORD_SIZE>;
EventBytes EncodeEvent(const EventRecord& record);
EventRecord DecodeEvent(const std::uint8_t* bytes);  // EVENT_RECORD_SIZE bytes

// One buffer serves as request and reply.
struct EventPipeRecord {
  std::uint16_t operation = 0;
  std::int16_t index = -1;
  // Holds exactly one encoded event.
  std::uint8_t data[256] = {};
  std::int16_t result = -2;
};

inline constexpr codec::Layout<EventPipeRecord, 4> kEventPipeRecordLayout{
    EVENT_PIPE_RECORD_SIZE,
    {KV_U16(EventPipeRecord, operation, 0), KV_I16(EventPipeRecord, index, 2),
     KV_RAW(EventPipeRecord, data, 4, 256), KV_I16(EventPipeRecord, result, 260)}};
KV_CHECK_LAYOUT(kEventPipeRecordLayout, EVENT_PIPE_RECORD_SIZE);

// The values are explicit and skip 6, so a new operation needs its own number too.
enum : std::uint16_t {
  EP_OP_COUNT = 1,
  EP_OP_ADD = 2,
  EP_OP_GET = 3,
  EP_OP_MODIFY = 4,
  EP_OP_REMOVE = 5,
  EP_OP_PURGE_LOG = 7,
  EP_OP_CAPACITY = 8,
  EP_OP_TEST = 9,
};

}  // namespace planr
