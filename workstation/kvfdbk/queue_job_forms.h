// The two forms of a queue job record: the 270-byte record of servers from version 3110 on (the
// program's own form) and the 256-byte record that older servers take; and the file handle forms.
//
// Converting to the 256-byte form keeps the low byte or low word of each narrower field;
// converting back widens with zeros. Numbers are carried in the order the server uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/codec/codec.h"

namespace kvfdbk {

inline constexpr std::size_t OLD_QUEUE_JOB_SIZE = 256;
inline constexpr std::size_t OLD_QUEUE_JOB_REPLY_PREFIX = 54;  // what an older server fills on create
inline constexpr std::size_t OLD_QUEUE_JOB_HANDLE_OFFSET = 42;  // the 6-byte handle form
inline constexpr std::size_t QUEUE_JOB_HANDLE_OFFSET = 52;      // the 4-byte handle

struct OldQueueJobRecord {
  std::uint8_t clientStation = 0;
  std::uint8_t clientTask = 0;
  std::uint32_t clientId = 0;
  std::uint32_t targetServerId = 0;
  std::uint8_t targetTime[6] = {};
  std::uint8_t jobEntryTime[6] = {};
  std::uint16_t jobNumber = 0;
  std::uint16_t jobType = 0;
  std::uint8_t jobPosition = 0;
  std::uint8_t jobControlFlags = 0;
  std::uint8_t jobFileName[14] = {};
  std::uint8_t reserved42[2] = {};
  std::uint32_t jobFileHandle = 0;
  std::uint8_t servicingServerStation = 0;
  std::uint8_t servicingServerTask = 0;
  std::uint32_t servicingServerId = 0;
  std::uint8_t jobDescription[50] = {};
  char clientRecordArea[152] = {};
};

inline constexpr codec::Layout<OldQueueJobRecord, 18> OLD_QUEUE_JOB_LAYOUT{
    OLD_QUEUE_JOB_SIZE,
    {{
        KV_U8(OldQueueJobRecord, clientStation, 0),
        KV_U8(OldQueueJobRecord, clientTask, 1),
        KV_U32(OldQueueJobRecord, clientId, 2),
        KV_U32(OldQueueJobRecord, targetServerId, 6),
        KV_RAW(OldQueueJobRecord, targetTime, 10, 6),
        KV_RAW(OldQueueJobRecord, jobEntryTime, 16, 6),
        KV_U16(OldQueueJobRecord, jobNumber, 22),
        KV_U16(OldQueueJobRecord, jobType, 24),
        KV_U8(OldQueueJobRecord, jobPosition, 26),
        KV_U8(OldQueueJobRecord, jobControlFlags, 27),
        KV_RAW(OldQueueJobRecord, jobFileName, 28, 14),
        KV_RAW(OldQueueJobRecord, reserved42, 42, 2),
        KV_U32(OldQueueJobRecord, jobFileHandle, 44),
        KV_U8(OldQueueJobRecord, servicingServerStation, 48),
        KV_U8(OldQueueJobRecord, servicingServerTask, 49),
        KV_U32(OldQueueJobRecord, servicingServerId, 50),
        KV_RAW(OldQueueJobRecord, jobDescription, 54, 50),
        KV_TEXT(OldQueueJobRecord, clientRecordArea, 104, 152),
    }}};
KV_CHECK_LAYOUT(OLD_QUEUE_JOB_LAYOUT, OLD_QUEUE_JOB_SIZE);

void ToOldQueueJobForm(std::span<const std::uint8_t, 270> record, std::span<std::uint8_t, OLD_QUEUE_JOB_SIZE> old);
void FromOldQueueJobForm(std::span<const std::uint8_t, OLD_QUEUE_JOB_SIZE> old, std::span<std::uint8_t, 270> record);

// The 6-byte form of a 4-byte server file handle: a word equal to the handle's low word plus 1,
// then the four bytes.
std::array<std::uint8_t, 6> LongHandleForm(std::span<const std::uint8_t, 4> handle);

}  // namespace kvfdbk
