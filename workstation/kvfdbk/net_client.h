// The DOS feedback program's own network client: the eight client operations of the OS/2 client
// library, built from file server request packets and handed to the DOS shell (INT 21h, for
// connections 1-8) or to the DOS requester (its far entry point, for the connections above 8).
//
// Plain procedural code, no threads: the client state is filled on the first call that needs a
// client and kept for the run. Every operation returns 0 or an error code (the table below); a
// server's completion code c comes back as 0x8900 + c. Outputs are cleared or partly filled as
// each operation says; nothing is retried or printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/netos/dosnet/dosnet.h"

namespace kvfdbk {

// Error codes of this client.
inline constexpr std::uint16_t KR_BAD_DRIVE = 15;                   // beyond the last drive, or no status
inline constexpr std::uint16_t KR_REDIRECTION_UNKNOWN = 0x8800;     // DOS cannot tell if the drive is redirected
inline constexpr std::uint16_t KR_CONNECTION_NOT_IN_USE = 0x8801;
inline constexpr std::uint16_t KR_BAD_ARGUMENT = 0x8802;            // a name or packet the requests cannot carry
inline constexpr std::uint16_t KR_NO_SERVER_CONNECTION = 0x880F;    // no connection to the named server
inline constexpr std::uint16_t KR_UNSUPPORTED_HANDLE = 0x8836;      // a file handle form other than 4 or 6 bytes
inline constexpr std::uint16_t KR_NOT_THIS_NETWORK_DRIVE = 0x883C;
inline constexpr std::uint16_t KR_NO_NETWORK_CLIENT = 0x88FF;       // neither requester nor shell answered
inline constexpr std::uint16_t KR_SERVER_ERROR = 0x8900;            // plus the server's completion code
inline constexpr std::uint16_t KR_PATH_ABOVE_ROOT = 0x899C;

inline constexpr std::size_t SERVER_NAME_SIZE = 48;
inline constexpr std::size_t SERVER_PATH_SIZE = 256;
inline constexpr std::size_t PROPERTY_SEGMENT_SIZE = 128;
inline constexpr std::size_t QUEUE_JOB_SIZE = 270;
inline constexpr std::uint16_t SHELL_CONNECTIONS = dosnet::SHELL_CONNECTIONS;
inline constexpr std::uint16_t QUEUE_JOB_FILE_ACCESS = 2;  // read and write

// Requester flags and shell types of the client state.
inline constexpr std::uint16_t REQUESTER_PRESENT = 0x8000;
inline constexpr std::uint16_t REQUESTER_ACCEPTED = 0x4000;
inline constexpr std::uint8_t SHELL_NONE = 0;
inline constexpr std::uint8_t SHELL_OWN_TABLES = 1;
inline constexpr std::uint8_t SHELL_EMULATED = 2;

// Drive status bits.
inline constexpr std::uint16_t DRIVE_LOCAL_UNREDIRECTED = 0x0800;
inline constexpr std::uint16_t DRIVE_LOCAL_LETTER = 0x1000;
inline constexpr std::uint16_t DRIVE_REDIRECTED = 0x2000;
inline constexpr std::uint16_t DRIVE_REQUESTER_TYPE_33 = 0x4000;
inline constexpr std::uint16_t DRIVE_THIS_NETWORK = 0x8000;

// File handle forms.
inline constexpr std::uint16_t HANDLE_FORM_DOS = 2;

struct KrClientState {
  bool initialised = false;
  const std::uint8_t* requesterEntry = nullptr;
  std::uint16_t requesterFlags = 0;
  std::uint8_t shellType = SHELL_NONE;
};

// A request or reply piece.
using KrFragment = dosnet::TFragment;

// ---- the eight operations ------------------------------------------------------------------

// Connection, directory handle (shell only; may be null) and server path "VOLUME:DIRECTORY" of a
// drive (1 = A, 0 = the current drive). `secondOutput` is set to 0.
std::uint16_t KrDriveConnection(std::uint16_t drive, std::uint16_t reserved, std::uint16_t& connection,
                                std::uint8_t* directoryHandle, std::uint16_t& secondOutput,
                                std::span<char, SERVER_PATH_SIZE> path);
std::uint16_t KrConnQueryServerName(std::uint16_t connection, std::span<char, SERVER_NAME_SIZE> name);
// Object types are passed with their two bytes exchanged (0x0400 file server, 0x0A00 job queue).
// `moreSegments` and `propertyFlags` may be null.
std::uint16_t KrConnReadPropertySegment(std::uint16_t connection, std::string_view objectName,
                                        std::uint16_t objectType, std::string_view propertyName,
                                        std::uint8_t segment, std::span<std::uint8_t, PROPERTY_SEGMENT_SIZE> value,
                                        std::uint8_t* moreSegments, std::uint8_t* propertyFlags);
std::uint32_t KrSwapLong(std::uint32_t value);
std::uint16_t KrSwapWord(std::uint16_t value);
// The object ID as the four bytes the server sent, in memory order.
std::uint16_t KrConnLookupObjectId(std::uint16_t connection, std::string_view objectName, std::uint16_t objectType,
                                   std::uint32_t& objectId);
// Enters a job (the server fills the record's first 68 bytes) and opens its file for writing.
std::uint16_t KrConnCreateQueueJob(std::uint16_t connection, std::uint32_t queueId,
                                   std::span<std::uint8_t, QUEUE_JOB_SIZE> record, std::uint16_t& dosHandle);
std::uint16_t KrConnStartQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                                  std::uint16_t dosHandle);
std::uint16_t KrConnAbortQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                                  std::uint16_t dosHandle);

// ---- inner operations ----------------------------------------------------------------------

// Detects the requester (INT 2Fh) and the shell (INT 21h DCh); KR_NO_NETWORK_CLIENT when neither.
std::uint16_t KrInitRequester();
const KrClientState& KrState();
// KR_NO_NETWORK_CLIENT when neither a requester nor a shell answered, else 0.
std::uint16_t KrNeedClient();
// Forgets the client state, so the next call detects again (a new run, in tests).
void KrResetClientState();
// A requester call; its AX. KR_NO_NETWORK_CLIENT when no requester is present.
std::uint16_t KrCallRequester(std::uint16_t module, std::uint16_t function, dosnet::TRegisters& registers);
// INT 21h with the image's registers; 0 when the carry is clear, else 0xFFFF (the error in AX).
// Unless `skipCheck`, the shell must be present (KR_NO_NETWORK_CLIENT otherwise).
std::uint16_t KrDosCall(dosnet::TRegisters& registers, bool skipCheck);
// Sends one request on a connection; the request is the fragments in order, the reply is cut into
// the reply fragments in order (more than one of either is gathered in 546 bytes).
std::uint16_t KrSendRequest(std::uint16_t connection, std::uint8_t function, std::span<const KrFragment> request,
                            std::span<const KrFragment> reply);
bool KrValidateConnection(std::uint16_t connection);
// A shell table (dosnet::SHELL_..._TABLE); null without a shell.
const std::uint8_t* KrShellTable(std::uint16_t function);
// (major x 100 + minor) x 10: 3110 for version 3.11.
std::uint16_t KrServerVersion(std::uint16_t connection, std::uint16_t& version);
std::uint16_t KrGetServerInfo(std::uint16_t connection, std::span<std::uint8_t, 128> info);
// Status (DRIVE_ bits), connection and path of a drive (0 = current).
std::uint16_t KrGetDriveStatus(std::uint16_t drive, std::uint16_t& status, std::uint16_t& connection,
                               std::span<char, SERVER_PATH_SIZE> path);
std::uint16_t KrGetDirectoryPath(std::uint16_t connection, std::uint8_t directoryHandle,
                                 std::span<char, SERVER_PATH_SIZE> path);
// The connection to the server of that whole name.
std::uint16_t KrGetConnectionIdByName(std::string_view serverName, std::uint16_t& connection);
std::uint16_t KrNetHandleToDosHandle(std::uint16_t connection, std::span<const std::uint8_t> handle,
                                     std::uint16_t accessMode, std::uint32_t fileSize, std::uint16_t& dosHandle);
std::uint16_t KrCloseNetFileHandle(std::uint16_t connection, std::span<const std::uint8_t> handle);
std::uint16_t KrCloseDosHandle(std::uint16_t dosHandle);
// INT 21h AH=40h: writes all the bytes to a DOS handle; 0, the DOS error, or DOSERR_DISK_FULL for
// a short write.
std::uint16_t KrWriteDosHandle(std::uint16_t dosHandle, std::span<const std::uint8_t> bytes);

}  // namespace kvfdbk
