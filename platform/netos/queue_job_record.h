// The 282-byte queue job entry exchanged with the Windows client library's queue calls.
//
// The server keeps each job's entry as these 282 bytes: on create it fills the fields marked
// "server" below (client station, task and ID, entry time, job number, job file name and handle)
// and otherwise returns the bytes exactly as they were given. Times are six bytes: year minus
// 1900, month 1-12, day 1-31, hour, minute, second; a target time of six 0xFF bytes means "as
// soon as possible".
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/codec.h"

inline constexpr std::size_t DIST_QUEUE_JOB_RECORD_SIZE = 282;
inline constexpr std::int32_t QUEUE_JOB_ANY_SERVER = -1;  // targetServerId: any job server
inline constexpr std::uint16_t QUEUE_JOB_CONSOLE_TYPE = 256;

struct DistQueueJobRecord {
  std::uint8_t reserved0[10] = {};
  std::uint32_t clientStation = 0;  // server: the creating connection's number
  std::uint32_t clientTask = 0;     // server: 1
  std::uint32_t clientId = 0;       // server: the logged-in user's object ID (0 when none)
  std::int32_t targetServerId = 0;
  std::uint8_t targetTime[6] = {};
  std::uint8_t jobEntryTime[6] = {};  // server
  std::uint32_t jobNumber = 0;        // server
  std::uint16_t jobType = 0;
  std::uint16_t jobPosition = 0;      // server: the job's place in the queue when entered
  std::uint16_t jobControlFlags = 0;
  char jobFileName[14] = {};          // server
  std::uint32_t jobFileHandle = 0;    // server
  std::uint32_t servicingServerStation = 0;
  std::uint32_t servicingServerTask = 0;
  std::uint32_t servicingServerId = 0;
  char jobDescription[50] = {};
  std::uint8_t reserved128[2] = {};
  char clientRecordArea[152] = {};
};

inline constexpr codec::Layout<DistQueueJobRecord, 19> DIST_QUEUE_JOB_LAYOUT{
    DIST_QUEUE_JOB_RECORD_SIZE,
    {{
        KV_RAW(DistQueueJobRecord, reserved0, 0, 10),
        KV_U32(DistQueueJobRecord, clientStation, 10),
        KV_U32(DistQueueJobRecord, clientTask, 14),
        KV_U32(DistQueueJobRecord, clientId, 18),
        KV_I32(DistQueueJobRecord, targetServerId, 22),
        KV_RAW(DistQueueJobRecord, targetTime, 26, 6),
        KV_RAW(DistQueueJobRecord, jobEntryTime, 32, 6),
        KV_U32(DistQueueJobRecord, jobNumber, 38),
        KV_U16(DistQueueJobRecord, jobType, 42),
        KV_U16(DistQueueJobRecord, jobPosition, 44),
        KV_U16(DistQueueJobRecord, jobControlFlags, 46),
        KV_TEXT(DistQueueJobRecord, jobFileName, 48, 14),
        KV_U32(DistQueueJobRecord, jobFileHandle, 62),
        KV_U32(DistQueueJobRecord, servicingServerStation, 66),
        KV_U32(DistQueueJobRecord, servicingServerTask, 70),
        KV_U32(DistQueueJobRecord, servicingServerId, 74),
        KV_TEXT(DistQueueJobRecord, jobDescription, 78, 50),
        KV_RAW(DistQueueJobRecord, reserved128, 128, 2),
        KV_TEXT(DistQueueJobRecord, clientRecordArea, 130, 152),
    }}};
KV_CHECK_LAYOUT(DIST_QUEUE_JOB_LAYOUT, DIST_QUEUE_JOB_RECORD_SIZE);

// Byte offsets of the fields the server fills in the stored entry.
inline constexpr std::size_t QUEUE_JOB_CLIENT_STATION_OFFSET = 10;
inline constexpr std::size_t QUEUE_JOB_CLIENT_TASK_OFFSET = 14;
inline constexpr std::size_t QUEUE_JOB_CLIENT_ID_OFFSET = 18;
inline constexpr std::size_t QUEUE_JOB_ENTRY_TIME_OFFSET = 32;
inline constexpr std::size_t QUEUE_JOB_NUMBER_OFFSET = 38;
inline constexpr std::size_t QUEUE_JOB_POSITION_OFFSET = 44;
inline constexpr std::size_t QUEUE_JOB_FILE_NAME_OFFSET = 48;
inline constexpr std::size_t QUEUE_JOB_FILE_NAME_WIDTH = 14;
inline constexpr std::size_t QUEUE_JOB_FILE_HANDLE_OFFSET = 62;
