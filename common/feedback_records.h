// The records of a feedback queue job, shared by the DOS and the OS/2 feedback programs: the
// 270-byte queue job record exchanged with the network client, and the 243-byte header at the
// start of the job's file.
//
// Both are codec layouts, little-endian, zero-filled before use. The queue job record carries
// every byte the server returns: the fields a feedback program never fills are raw bytes, so a
// record decoded after the create call and encoded again is unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/codec.h"

namespace common {

inline constexpr std::size_t QUEUE_JOB_RECORD_SIZE = 270;
inline constexpr std::size_t QUEUE_JOB_REPLY_PREFIX = 68;  // what the server fills on create
inline constexpr std::size_t CLIENT_RECORD_AREA_WIDTH = 152;
inline constexpr std::uint32_t QUEUE_JOB_ANY_SERVER = 0xFFFFFFFF;
inline constexpr std::uint8_t QUEUE_JOB_AT_ONCE = 0xFF;  // each of the six target time bytes

struct QueueJobRecord {
  std::uint32_t clientStation = 0;
  std::uint32_t clientTask = 0;
  std::uint32_t clientId = 0;
  std::uint32_t targetServerId = 0;
  std::uint8_t targetTime[6] = {};
  std::uint8_t jobEntryTime[6] = {};
  std::uint32_t jobNumber = 0;  // 0 on entry; the create call sets it
  std::uint16_t jobType = 0;
  std::uint16_t jobPosition = 0;
  std::uint16_t jobControlFlags = 0;
  std::uint8_t jobFileName[14] = {};
  std::uint32_t jobFileHandle = 0;
  std::uint32_t servicingServerStation = 0;
  std::uint32_t servicingServerTask = 0;
  std::uint32_t servicingServerId = 0;
  std::uint8_t jobDescription[50] = {};
  char clientRecordArea[CLIENT_RECORD_AREA_WIDTH] = {};  // the job control file's path
};

inline constexpr codec::Layout<QueueJobRecord, 17> QUEUE_JOB_LAYOUT{
    QUEUE_JOB_RECORD_SIZE,
    {{
        KV_U32(QueueJobRecord, clientStation, 0),
        KV_U32(QueueJobRecord, clientTask, 4),
        KV_U32(QueueJobRecord, clientId, 8),
        KV_U32(QueueJobRecord, targetServerId, 12),
        KV_RAW(QueueJobRecord, targetTime, 16, 6),
        KV_RAW(QueueJobRecord, jobEntryTime, 22, 6),
        KV_U32(QueueJobRecord, jobNumber, 28),
        KV_U16(QueueJobRecord, jobType, 32),
        KV_U16(QueueJobRecord, jobPosition, 34),
        KV_U16(QueueJobRecord, jobControlFlags, 36),
        KV_RAW(QueueJobRecord, jobFileName, 38, 14),
        KV_U32(QueueJobRecord, jobFileHandle, 52),
        KV_U32(QueueJobRecord, servicingServerStation, 56),
        KV_U32(QueueJobRecord, servicingServerTask, 60),
        KV_U32(QueueJobRecord, servicingServerId, 64),
        KV_RAW(QueueJobRecord, jobDescription, 68, 50),
        KV_TEXT(QueueJobRecord, clientRecordArea, 118, 152),
    }}};
KV_CHECK_LAYOUT(QUEUE_JOB_LAYOUT, QUEUE_JOB_RECORD_SIZE);

inline constexpr std::size_t FEEDBACK_HEADER_SIZE = 243;
inline constexpr std::uint16_t FEEDBACK_HEADER_VERSION = 1;
inline constexpr std::uint16_t FEEDBACK_HEADER_TYPE = 23;

// The start of a feedback job's file; the script's log follows it unchanged.
struct FeedbackHeader {
  std::uint16_t headerVersion = FEEDBACK_HEADER_VERSION;
  std::uint16_t jobNumber = 0;  // low 16 bits of the distribution job number
  char userId[49] = {};
  char serverName[49] = {};     // the staging server
  std::uint32_t queuedTime = 0;  // seconds since 1970 when the header was built
  std::uint16_t headerType = FEEDBACK_HEADER_TYPE;
  std::uint16_t scriptReturnCode = 0;
  std::uint16_t feedbackCount = 0;  // the record's count after this program's increment
  char reserved112[129] = {};       // an empty text
  std::uint16_t logPresent = 0;     // 1 when the log follows
};

inline constexpr codec::Layout<FeedbackHeader, 10> FEEDBACK_HEADER_LAYOUT{
    FEEDBACK_HEADER_SIZE,
    {{
        KV_U16(FeedbackHeader, headerVersion, 0),
        KV_U16(FeedbackHeader, jobNumber, 2),
        KV_TEXT(FeedbackHeader, userId, 4, 49),
        KV_TEXT(FeedbackHeader, serverName, 53, 49),
        KV_U32(FeedbackHeader, queuedTime, 102),
        KV_U16(FeedbackHeader, headerType, 106),
        KV_U16(FeedbackHeader, scriptReturnCode, 108),
        KV_U16(FeedbackHeader, feedbackCount, 110),
        KV_TEXT(FeedbackHeader, reserved112, 112, 129),
        KV_U16(FeedbackHeader, logPresent, 241),
    }}};
KV_CHECK_LAYOUT(FEEDBACK_HEADER_LAYOUT, FEEDBACK_HEADER_SIZE);

}  // namespace common
