// KRNETAPI, the Windows client library of the Kelvaro network: the operations the console and
// the installer call, with their argument order and 16-bit results (0 = success; the numbers
// are in platform/netos/results.h).
//
// Objects are a name and a type (1 user, 2 group, 4 file server, 10 job queue); object IDs are
// 32-bit numbers. A call without a connection argument acts on the connection last chosen with
// KrUseConnection, or on the primary connection when none was chosen; with neither it is
// KR_INVALID_CONNECTION. A connection argument of 0 stands for that connection too. Connections,
// the current and primary connection and drive mappings belong to the workstation and are seen by
// all its processes. Text outputs are copied bounded by the caller's buffer and NUL-terminated.
// Refusals: KR_NO_SUCH_OBJECT / KR_NO_SUCH_PROPERTY for a missing object or property,
// KR_WRONG_PASSWORD, KR_UNKNOWN_SERVER, KR_INVALID_CONNECTION.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/netos/queue_job_record.h"
#include "platform/netos/results.h"

// ---- object database --------------------------------------------------------------------------

// KR_ALREADY_MEMBER when the member is in the set already.
KrResult KrAddObjectToSet(std::string_view object, std::uint16_t type, std::string_view setProperty,
                          std::string_view member, std::uint16_t memberType);
KrResult KrSetObjectSecurity(std::string_view object, std::uint16_t type, std::uint8_t security);
// KR_OBJECT_EXISTS when there is one of that name and type.
KrResult KrCreateObject(std::string_view object, std::uint16_t type, std::uint8_t flags, std::uint8_t security);
// flags: 0 item, 2 set (1 dynamic). KR_PROPERTY_EXISTS when defined already.
KrResult KrDefineProperty(std::string_view object, std::uint16_t type, std::string_view property, std::uint8_t flags,
                          std::uint8_t security);
KrResult KrRemoveObject(std::string_view object, std::uint16_t type);
// KR_NO_SUCH_MEMBER when the member is not in the set.
KrResult KrRemoveObjectFromSet(std::string_view object, std::uint16_t type, std::string_view setProperty,
                               std::string_view member, std::uint16_t memberType);
KrResult KrLookupObjectId(std::string_view object, std::uint16_t type, std::uint32_t& id);
// 0 = member, KR_NO_SUCH_MEMBER = not a member.
KrResult KrIsMemberOfSet(std::string_view object, std::uint16_t type, std::string_view setProperty,
                         std::string_view member, std::uint16_t memberType);
// Segment from 1; `more` 0xFF when another segment follows, else 0; `flags` the property's flags.
// KR_NO_SUCH_PROPERTY when missing, KR_NO_SUCH_SEGMENT beyond the value.
KrResult KrReadPropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                               std::uint8_t segment, std::uint8_t (&value)[128], std::uint8_t& more,
                               std::uint8_t& flags);
// `id` in: 0xFFFFFFFF to start, then the last ID found; out: the ID found. Type 0xFFFF = any.
// Non-zero (KR_NO_SUCH_OBJECT) ends the scan.
KrResult KrScanObjects(std::string_view pattern, std::uint16_t type, std::uint32_t& id, std::span<char> name,
                       std::uint16_t& foundType, std::uint8_t& hasProperties, std::uint8_t& flags,
                       std::uint8_t& security);
// `sequence` in: 0xFFFFFFFF to start, then as returned. 0 = found; KR_NO_SUCH_PROPERTY ends it.
KrResult KrScanProperties(std::string_view object, std::uint16_t type, std::string_view pattern,
                          std::uint32_t& sequence, std::span<char> name, std::uint8_t& flags, std::uint8_t& security,
                          std::uint8_t& hasValue, std::uint8_t& moreProperties);
// Item properties; `more` 0 makes this segment the last.
KrResult KrWritePropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                                std::uint8_t segment, const std::uint8_t (&value)[128], std::uint8_t more);

// ---- connections and login --------------------------------------------------------------------

// KR_ALREADY_ATTACHED, with the existing connection's ID, when the workstation is attached.
KrResult KrAttachServer(std::string_view server, std::uint16_t& connection);
// KR_PASSWORD_NOT_UNIQUE when the object has that password already. A supervisor (by login or
// equivalence) needs no old password.
KrResult KrSetObjectPassword(std::string_view object, std::uint16_t type, std::string_view oldPassword,
                             std::string_view newPassword);
// Logs the connection out and drops it with its drive mappings.
KrResult KrDetachServer(std::uint16_t connection);
// Who is logged in on a connection number of the current connection's server: name, type, ID and
// login time (year minus 1900, month, day, hour, minute, second, weekday 0 = Sunday, 0). A
// connection not logged in gives an empty name and type and ID 0; an unused number
// KR_BAD_STATION_NUMBER.
KrResult KrGetConnectionUser(std::uint32_t connectionNumber, std::span<char> name, std::uint16_t& type,
                             std::uint32_t& id, std::uint8_t (&loginTime)[8]);
// This workstation's connection number on the current connection's server; 0 without one.
std::uint16_t KrOwnConnectionNumber();
KrResult KrLoginServer(std::string_view user, std::uint16_t type, std::string_view password);
std::uint32_t KrSwapLong(std::uint32_t value);

// ---- drives and rights ------------------------------------------------------------------------

// drive 0 = A. A mapped drive gives its connection and a directory handle (1-26); an unmapped one
// handle 0 with KR_INVALID_DRIVE, a local one KR_NOT_NETWORK_DRIVE.
KrResult KrQueryDrive(std::uint16_t drive, std::uint16_t& connection, std::uint8_t& directoryHandle);
// Rights of the connection's user on "VOL:PATH", "X:\PATH" or a path under the handle; bit 0x100
// is supervisor rights.
KrResult KrQueryEffectiveRights(std::uint16_t connection, std::uint8_t directoryHandle, std::string_view path,
                                std::uint16_t& rights);
// Volume 0-31 of the current connection's server; an empty name when there is none.
KrResult KrQueryVolumeName(std::uint16_t volume, std::span<char> name);
inline constexpr std::uint16_t KR_MAP_DRIVE = 1;
inline constexpr std::uint16_t KR_REMOVE_DRIVE = 3;
// mode 1 maps `letter` ('A'-'Z', or 0 for the first free from F) to "VOL:" / "VOL:PATH" /
// "SERVER/VOL:PATH" and returns the letter; mode 3 removes the letter's mapping (path unused).
KrResult KrMapDrive(std::uint16_t connection, std::uint8_t baseHandle, std::string_view path, std::uint16_t mode,
                    std::uint16_t reserved, char& letter);
// Sets the object's trustee rights on an existing path.
KrResult KrGrantTrustee(std::uint16_t connection, std::uint8_t directoryHandle, std::string_view path,
                        std::uint32_t objectId, std::uint32_t rights);

// ---- job queues -------------------------------------------------------------------------------

// Releases the job for service; `fileHandle` is the one its creation gave.
KrResult KrStartQueueJob(std::uint32_t queueId, std::uint32_t jobNumber, std::uint32_t fileHandle);
// Creates the queue object (with Q_DIRECTORY, Q_SERVERS, Q_OPERATORS, Q_USERS) and its folder in
// `directory` ("SYS:SYSTEM").
KrResult KrCreateJobQueue(std::string_view name, std::uint16_t type, std::uint8_t directoryHandle,
                          std::string_view directory, std::uint32_t& queueId);
// Enters the job (held until started): fills jobNumber and the server's fields of `entry` and
// gives the handle of its job file.
KrResult KrCreateQueueJob(std::uint32_t queueId, DistQueueJobRecord& entry, std::uint32_t& fileHandle);
KrResult KrDeleteJobQueue(std::uint32_t queueId);
// Up to `capacity` job numbers in the order entered; `count` is the number written.
KrResult KrListQueueJobs(std::uint32_t queueId, std::uint16_t& count, std::uint32_t* jobs, std::uint16_t capacity);
KrResult KrReadQueueJob(std::uint32_t queueId, std::uint32_t jobNumber, DistQueueJobRecord& entry);
KrResult KrRemoveQueueJob(std::uint32_t queueId, std::uint32_t jobNumber);
KrResult KrSetQueueStatus(std::uint32_t queueId, std::uint32_t status);

// ---- servers ----------------------------------------------------------------------------------

// Company, revision ("3.11", "3.12", "4.0"), revision date and copyright of the current server;
// the buffers are 82, 82, 26 and 82 bytes.
KrResult KrQueryServerDescription(std::span<char> company, std::span<char> revision, std::span<char> revisionDate,
                                  std::span<char> copyright);
KrResult KrQueryServerName(std::uint8_t connection, std::span<char> name);
// KR_NOT_ATTACHED when the workstation has no connection to that server.
KrResult KrFindServerConnection(std::string_view server, std::uint16_t& connection);
std::uint16_t KrCurrentConnection();  // 0 when none
std::uint16_t KrPrimaryConnection();  // 0 when none
KrResult KrUseConnection(std::uint16_t connection);
