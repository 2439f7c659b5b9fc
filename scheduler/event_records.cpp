/*
 * Converts an event to and from its 256-byte image, both ways through kEventRecordLayout, so the
 * offsets have one source.
 */
#include "scheduler/event_records.h"

namespace planr {

EventBytes EncodeEvent(const EventRecord& record) {
  EventBytes bytes{};
  codec::Encode(kEventRecordLayout, record, bytes);
  return bytes;
}

EventRecord DecodeEvent(const std::uint8_t* bytes) {
  EventRecord record;
  codec::Decode(kEventRecordLayout, std::span<const std::uint8_t>(bytes, EVENT_RECORD_SIZE), record);
  return record;
}

}  // namespace planr
