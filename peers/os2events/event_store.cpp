/*
 * Holds the schedule as raw event records in a vector and answers each request by rewriting it in
 * place. Answer picks the operation, checks index, capacity and name as that operation needs, and
 * leaves in lastChange_ what the caller has to announce. Names are read straight from the record
 * bytes, both to refuse duplicates and to write the log lines. The log file is opened anew for
 * each line and each purge, so no handle stays open between requests.
 */
#include "peers/os2events/event_store.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace os2events {

namespace {

constexpr std::size_t kNameOffset = 226;
constexpr std::size_t kNameWidth = 10;

// A name may fill all ten bytes without a closing zero, so the length is bounded by the field.
std::string NameOf(const std::uint8_t* record) {
  const char* name = reinterpret_cast<const char*>(record + kNameOffset);
  return std::string(name, strnlen(name, kNameWidth));
}

}  // namespace

TEventStore::TEventStore(int capacity, std::string logPath) : capacity_(capacity), logPath_(std::move(logPath)) {}

// Upper and lower case count as equal. An add passes -1 to compare with every record; a modify
// passes its own index, so that a record may keep its name.
bool TEventStore::NameInUse(const std::uint8_t* record, int except) const {
  const std::string name = NameOf(record);
  for (std::size_t i = 0; i < events_.size(); ++i)
    if (static_cast<int>(i) != except && strcasecmp(NameOf(events_[i].data()).c_str(), name.c_str()) == 0) return true;
  return false;
}

void TEventStore::Log(const std::string& line) {
  if (logPath_.empty()) return;
  std::ofstream out(logPath_, std::ios::binary | std::ios::app);
  out << line << "\r\n";
}

int TEventStore::Purge(std::uint32_t byteCount) {
  if (logPath_.empty()) return -1;
  std::string text;
  {
    std::ifstream in(logPath_, std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Cuts from the front, the oldest lines: 30 of a 100-byte log leaves the last 70 bytes. All ones
  // means the whole log, and a count beyond the end is clamped to it.
  text.erase(0, byteCount == 0xFFFFFFFFu ? text.size() : std::min<std::size_t>(byteCount, text.size()));
  std::ofstream out(logPath_, std::ios::binary | std::ios::trunc);
  out << text;
  return out ? 0 : -1;
}

void TEventStore::Answer(planr::EventPipeRecord& request) {
  using namespace planr;
  const int index = request.index;
  const bool inRange = index >= 0 && index < Count();
  // Reset first, so that reads, tests and refused changes report that nothing changed.
  lastChange_ = -2;
  switch (request.operation) {
    case EP_OP_COUNT: request.result = static_cast<std::int16_t>(Count()); break;
    case EP_OP_CAPACITY: request.result = static_cast<std::int16_t>(capacity_); break;
    case EP_OP_GET:
      // Cleared before the range check, so a bad index returns zeros and not the bytes the client
      // sent.
      std::memset(request.data, 0, sizeof request.data);
      if (inRange) std::memcpy(request.data, events_[index].data(), EVENT_RECORD_SIZE);
      request.result = inRange ? 0 : -1;
      break;
    case EP_OP_ADD:
      // Capacity is checked before the name: a full schedule answers -1 even to a duplicate.
      if (Count() >= capacity_) {
        request.result = -1;
      } else if (NameInUse(request.data, -1)) {
        request.result = -2;
      } else {
        EventBytes bytes;
        std::memcpy(bytes.data(), request.data, EVENT_RECORD_SIZE);
        events_.push_back(bytes);
        request.result = static_cast<std::int16_t>(Count() - 1);
        lastChange_ = -1;
        Log("Added " + NameOf(request.data));
      }
      break;
    case EP_OP_MODIFY:
      if (!inRange) {
        request.result = -1;
      } else if (NameInUse(request.data, index)) {
        request.result = -2;
      } else {
        std::memcpy(events_[index].data(), request.data, EVENT_RECORD_SIZE);
        request.result = 0;
        lastChange_ = index;
        Log("Modified " + NameOf(request.data));
      }
      break;
    case EP_OP_REMOVE:
      if (!inRange) {
        request.result = -1;
      } else {
        // Logged before the erase, because the name is read from the record about to go.
        Log("Removed " + NameOf(events_[index].data()));
        events_.erase(events_.begin() + index);
        request.result = 0;
        lastChange_ = -1;
      }
      break;
    case EP_OP_PURGE_LOG: request.result = static_cast<std::int16_t>(Purge(codec::GetU32(request.data + 4))); break;
    case EP_OP_TEST: {
      const EventRecord record = DecodeEvent(request.data);
      Log("Test " + NameOf(request.data) + ": " + codec::TextOf(record.command).data());
      request.result = 0;
      break;
    }
    default: request.result = -3; break;
  }
}

}  // namespace os2events
