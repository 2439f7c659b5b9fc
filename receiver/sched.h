// The SCHED command's parsed form and the pieces its parser and its operations share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/receiver_records.h"
#include "receiver/mailbox.h"

namespace receiver {

// DATE= and TIME= broken down; -1 where not given, hour/minute/second plus 100 when relative.
struct ParsedEventTime {
  int second = -1, minute = -1, hour = -1, day = -1, month = -1, year = -1;  // month 0-11, years since 1900
};

enum : std::int16_t {
  SCHED_FUNCTION_NONE = 1,
  SCHED_FUNCTION_ADD = 100,
  SCHED_FUNCTION_REMOVE = 102,
  SCHED_FUNCTION_MODIFY = 103,
  SCHED_FUNCTION_HELP = 104,
};

struct TSchedCommand {
  common::WindowsEventRecord record;
  ParsedEventTime time;
  std::uint16_t setMask = 0, clearMask = 0;
  std::int16_t function = SCHED_FUNCTION_NONE;
};

struct SchedKeywordRecord {
  const char* word;  // nullptr ends a table; its id is "not found"
  std::uint16_t minimum;
  std::int16_t id;
};

std::int16_t LookupKeyword(const SchedKeywordRecord* table, std::string_view token);
std::string SplitKeywordValue(std::string_view token);
int ParseDate(std::string_view text, ParsedEventTime& time);
int ParseTime(std::string_view text, ParsedEventTime& time, bool relativeAllowed);
int ParseDays(std::string_view text, std::uint16_t& days);

void ParseSchedCommand(TMailbox& mailbox);
void WriteSchedResult(int code, std::string_view text = {});
int LastSchedCode();

// The event processor link (one request block for the program's life).
bool SendEventRequest(std::uint16_t operation, std::uint16_t value, const common::WindowsEventRecord* record);
std::uint16_t RequestResult();
std::uint16_t RequestValue();
// The name at offset 228 of the block, bounded by its 10 bytes.
std::string RequestRecordName();
common::WindowsEventRecord RequestRecord();
void StoreRequestRecord(const common::WindowsEventRecord& record);
// A request the event processor did not live to answer: the link is dropped and 115 written.
void ReportProcessorGone();

// The requests no command uses. Each is false when no event processor answered it.
bool CountEvents(std::uint16_t& count);
bool EventCapacity(std::uint16_t& capacity);
bool CopyEventAt(std::uint16_t index, common::WindowsEventRecord& record);
bool ModifyEventAt(std::uint16_t index, const common::WindowsEventRecord& record);
bool SendEventTimes(std::uint32_t first, std::uint32_t second);
bool QueryEventStatus(std::uint16_t index, std::uint16_t& value, std::string& text);
// Says goodbye to the event processor, frees the block and forgets the link.
void DisconnectEventProcessor();

void AddEvent(TSchedCommand& command);
void RemoveEvent(TSchedCommand& command);
void ModifyEvent(TSchedCommand& command);

}  // namespace receiver
