// The queue job record forms of the OS/2 library and the DOS requester, as layouts of the same
// DistQueueJobRecord that the server keeps in its 282-byte entries.
//
// The 270-byte form is the entry without its 10 leading reserved bytes and the 2 reserved bytes
// before the client record area; the 256-byte form of older servers narrows fields to their low
// byte or word (widened back with zeros) and carries the file handle at 44 (42-43 reserved).
// Converting is decoding with one layout and encoding with another. Header-only: both faces use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/netos/queue_job_record.h"

namespace netos {

inline constexpr std::size_t CLIENT_QUEUE_JOB_SIZE = 270;
inline constexpr std::size_t OLD_QUEUE_JOB_SIZE = 256;

inline constexpr codec::Layout<DistQueueJobRecord, 17> CLIENT_QUEUE_JOB_LAYOUT{
    CLIENT_QUEUE_JOB_SIZE,
    {{
        KV_U32(DistQueueJobRecord, clientStation, 0),
        KV_U32(DistQueueJobRecord, clientTask, 4),
        KV_U32(DistQueueJobRecord, clientId, 8),
        KV_I32(DistQueueJobRecord, targetServerId, 12),
        KV_RAW(DistQueueJobRecord, targetTime, 16, 6),
        KV_RAW(DistQueueJobRecord, jobEntryTime, 22, 6),
        KV_U32(DistQueueJobRecord, jobNumber, 28),
        KV_U16(DistQueueJobRecord, jobType, 32),
        KV_U16(DistQueueJobRecord, jobPosition, 34),
        KV_U16(DistQueueJobRecord, jobControlFlags, 36),
        KV_TEXT(DistQueueJobRecord, jobFileName, 38, 14),
        KV_U32(DistQueueJobRecord, jobFileHandle, 52),
        KV_U32(DistQueueJobRecord, servicingServerStation, 56),
        KV_U32(DistQueueJobRecord, servicingServerTask, 60),
        KV_U32(DistQueueJobRecord, servicingServerId, 64),
        KV_TEXT(DistQueueJobRecord, jobDescription, 68, 50),
        KV_TEXT(DistQueueJobRecord, clientRecordArea, 118, 152),
    }}};
KV_CHECK_LAYOUT(CLIENT_QUEUE_JOB_LAYOUT, CLIENT_QUEUE_JOB_SIZE);

inline constexpr codec::Layout<DistQueueJobRecord, 17> OLD_QUEUE_JOB_LAYOUT{
    OLD_QUEUE_JOB_SIZE,
    {{
        KV_U8(DistQueueJobRecord, clientStation, 0),
        KV_U8(DistQueueJobRecord, clientTask, 1),
        KV_U32(DistQueueJobRecord, clientId, 2),
        KV_I32(DistQueueJobRecord, targetServerId, 6),
        KV_RAW(DistQueueJobRecord, targetTime, 10, 6),
        KV_RAW(DistQueueJobRecord, jobEntryTime, 16, 6),
        KV_U16(DistQueueJobRecord, jobNumber, 22),
        KV_U16(DistQueueJobRecord, jobType, 24),
        KV_U8(DistQueueJobRecord, jobPosition, 26),
        KV_U8(DistQueueJobRecord, jobControlFlags, 27),
        KV_TEXT(DistQueueJobRecord, jobFileName, 28, 14),
        KV_U32(DistQueueJobRecord, jobFileHandle, 44),
        KV_U8(DistQueueJobRecord, servicingServerStation, 48),
        KV_U8(DistQueueJobRecord, servicingServerTask, 49),
        KV_U32(DistQueueJobRecord, servicingServerId, 50),
        KV_TEXT(DistQueueJobRecord, jobDescription, 54, 50),
        KV_TEXT(DistQueueJobRecord, clientRecordArea, 104, 152),
    }}};
KV_CHECK_LAYOUT(OLD_QUEUE_JOB_LAYOUT, OLD_QUEUE_JOB_SIZE);

// One form's bytes into another's, through the record.
template <std::size_t N, std::size_t M>
void ConvertQueueJobForm(const codec::Layout<DistQueueJobRecord, N>& fromLayout, std::span<const std::uint8_t> from,
                         const codec::Layout<DistQueueJobRecord, M>& toLayout, std::span<std::uint8_t> to) {
  DistQueueJobRecord record;
  codec::Decode(fromLayout, from, record);
  codec::Encode(toLayout, record, to);
}

}  // namespace netos
