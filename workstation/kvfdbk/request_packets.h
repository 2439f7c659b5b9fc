// The request packets of the DOS client, byte for byte as a file server receives them.
//
// A function 23 request starts with its length (most significant byte first, counting the bytes
// after it), then its sub-function. Words and IDs that the caller holds in memory order (object
// types with their bytes exchanged, object IDs as the server sent them) go in as they lie in
// memory, so they reach the server most significant byte first. A builder gives an empty packet
// for a name longer than its length byte can count.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kvfdbk {

inline constexpr std::uint8_t FUNCTION_DIRECTORY = 22;
inline constexpr std::uint8_t FUNCTION_BINDERY_QUEUE = 23;
inline constexpr std::uint8_t FUNCTION_CLOSE_FILE = 66;

inline constexpr std::uint8_t SUB_DIRECTORY_PATH = 1;  // of function 22
inline constexpr std::uint8_t SUB_SERVER_INFO = 17;
inline constexpr std::uint8_t SUB_LOOKUP_OBJECT_ID = 53;
inline constexpr std::uint8_t SUB_READ_PROPERTY_SEGMENT = 61;
inline constexpr std::uint8_t SUB_CREATE_JOB_OLD = 104;
inline constexpr std::uint8_t SUB_START_JOB_OLD = 105;
inline constexpr std::uint8_t SUB_ABORT_JOB_OLD = 106;
inline constexpr std::uint8_t SUB_CREATE_JOB = 121;
inline constexpr std::uint8_t SUB_START_JOB = 127;
inline constexpr std::uint8_t SUB_ABORT_JOB = 128;

// Servers from this version on take the 270-byte queue job record.
inline constexpr std::uint16_t QUEUE_JOB_RECORD_VERSION = 3110;
inline constexpr std::size_t CREATE_JOB_RESERVED = 10;
inline constexpr std::size_t SERVER_INFO_SIZE = 128;
inline constexpr std::size_t LOOKUP_REPLY_DISCARDED = 50;

using KrPacket = std::vector<std::uint8_t>;

KrPacket BuildServerInfoRequest();
KrPacket BuildLookupObjectIdRequest(std::string_view objectName, std::uint16_t objectType);
KrPacket BuildReadPropertyRequest(std::string_view objectName, std::uint16_t objectType, std::uint8_t segment,
                                  std::string_view propertyName);
// Sub-function 121 with the 270-byte record from QUEUE_JOB_RECORD_VERSION on, else sub-function
// 104 with the record in its 256-byte form.
KrPacket BuildCreateQueueJobRequest(std::uint16_t serverVersion, std::uint32_t queueId,
                                    std::span<const std::uint8_t, 270> record);
// Start (127, or 105 with the job number's low word) or abort (128, or 106).
KrPacket BuildFinishQueueJobRequest(bool start, std::uint16_t serverVersion, std::uint32_t queueId,
                                    std::uint32_t jobNumber);
KrPacket BuildDirectoryPathRequest(std::uint8_t directoryHandle);
KrPacket BuildCloseFileRequest(std::span<const std::uint8_t, 6> handle);

}  // namespace kvfdbk
