// KRCALLS, the OS/2 client library of the Kelvaro network: the operations the OS/2 workstation
// programs call, with their argument order and 16-bit results (0 = success, else the code that
// the DOS client of the feedback program gives for the same failure: a server's refusal c as
// 0x8900 + c, the client's own codes 0x88xx, 15 for an invalid drive).
//
// A face over the workstation client and the server core: connections are the workstation's
// (what `kvnet login` left), drives its mappings (`kvnet map`). Object types are passed with
// their two bytes exchanged (0x0400 file server, 0x0A00 job queue) and object IDs come back as
// the four bytes a server sends them, most significant first, read in memory order; a queue ID
// goes back to the queue calls as it came. The queue job record is the 270-byte form; the job
// number at its offset 28 is passed to start and abort as it is.
//
// KrConnCreateQueueJob opens the job's file and hands out a file handle of this library; the
// control program's DosWrite writes to it, and start or abort closes it. Single process, any
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/os2/cp/doscalls.h"

namespace krcalls {

inline constexpr std::size_t SERVER_NAME_SIZE = 48;
inline constexpr std::size_t SERVER_PATH_SIZE = 256;
inline constexpr std::size_t PROPERTY_SEGMENT_SIZE = 128;
inline constexpr std::size_t QUEUE_JOB_SIZE = 270;
inline constexpr std::size_t OBJECT_NAME_SIZE = 48;

inline constexpr std::uint16_t KRCALLS_BAD_DRIVE = 15;
inline constexpr std::uint16_t KRCALLS_CONNECTION_NOT_IN_USE = 0x8801;
inline constexpr std::uint16_t KRCALLS_BAD_ARGUMENT = 0x8802;
inline constexpr std::uint16_t KRCALLS_NOT_THIS_NETWORK_DRIVE = 0x883C;
inline constexpr std::uint16_t KRCALLS_SERVER_ERROR = 0x8900;  // plus the server's completion code

// #13: connection, directory handle (may be null) and "VOLUME:DIRECTORY" of drive 1 = A (0: the
// current drive); 15 for an unmapped drive, 0x883C for a local one. `secondOutput` is set to 0.
std::uint16_t KrDriveConnection(std::uint16_t drive, std::uint16_t reserved, std::uint16_t& connection,
                                std::uint8_t* directoryHandle, std::uint16_t& secondOutput,
                                std::span<char, SERVER_PATH_SIZE> path);
// #7
std::uint16_t KrConnQueryServerName(std::uint16_t connection, std::span<char, SERVER_NAME_SIZE> name);
// #19: `moreSegments` 0xFF when another segment follows, else 0.
std::uint16_t KrConnReadPropertySegment(std::uint16_t connection, std::string_view objectName,
                                        std::uint16_t objectType, std::string_view propertyName,
                                        std::uint8_t segment, std::span<std::uint8_t, PROPERTY_SEGMENT_SIZE> value,
                                        std::uint8_t& moreSegments, std::uint8_t& propertyFlags);
// The primary connection's ID, 0 when the workstation is attached to no server.
std::uint16_t KrGetPrimaryConnectionID(std::uint16_t& connection);
// The object logged in on a connection: its name, type (bytes exchanged) and ID (server order);
// an empty name, type 0 and ID 0 when nobody is logged in there.
std::uint16_t KrGetConnectionInformation(std::uint16_t connection, std::span<char, OBJECT_NAME_SIZE> objectName,
                                         std::uint16_t& objectType, std::uint32_t& objectId);
// #145
std::uint32_t KrSwapLong(std::uint32_t value);
// #25
std::uint16_t KrConnLookupObjectId(std::uint16_t connection, std::string_view objectName, std::uint16_t objectType,
                                   std::uint32_t& objectId);
// #237: enters the job held, fills the server's part of the record (its job number at 28) and
// opens the job's file for writing.
std::uint16_t KrConnCreateQueueJob(std::uint16_t connection, std::uint32_t queueId,
                                   std::span<std::uint8_t, QUEUE_JOB_SIZE> record, std::uint16_t& fileHandle);
// #236 and #235: close the job's file, then release the job for service, or remove it.
std::uint16_t KrConnStartQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                                  std::uint16_t fileHandle);
std::uint16_t KrConnAbortQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                                  std::uint16_t fileHandle);

// The control program's write (os2/cp), in the form this library's callers use: on a handle of
// KrConnCreateQueueJob `written` falls short of the count only when the disk is full.
inline std::uint16_t DosWrite(std::uint16_t fileHandle, const void* buffer, std::uint16_t count,
                              std::uint16_t& written) {
  return ::DosWrite(fileHandle, buffer, count, &written);
}

}  // namespace krcalls
