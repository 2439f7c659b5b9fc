// The OS/2 control program: the services the workstation programs and the scheduler front end
// call beyond their file access, with the OS/2 names, argument order and error numbers.
//
// Segments are real shared memory: each is a file of the workstation folder mapped into every
// process that holds it, so two processes of one workstation see the same bytes. Selectors are
// unique on the workstation (a shared segment has one selector in every process, as under OS/2);
// MAKEP turns a selector into this process's address of the segment, mapping a segment that was
// given to this process on first use. A named segment lives while some process holds it: the
// name of a segment whose last holder died is free again.
//
// A fast-safe RAM semaphore lives inside a segment. Its owner is a process id of this layer; a
// request that finds the owner dead takes the semaphore and answers ERROR_SEM_OWNER_DIED.
//
// Named pipes "\PIPE\NAME" are Unix-domain sockets in the workstation folder, one name space per
// workstation. A server end serves one client at a time per instance; a client that finds every
// instance busy waits up to its time-out and gets ERROR_PIPE_BUSY, a pipe nobody serves is
// ERROR_FILE_NOT_FOUND. Pipes run in message mode: one write is one read on the other side.
//
// Process ids are the 16-bit numbers OS/2 gave: unique among the live processes of the
// workstation. DosSleep runs on the layers' clock: a pinned clock (KV_CLOCK) is advanced
// instead of waiting, so tests never sleep.
#pragma once

#include <cstddef>

#include "platform/os2/os2def.h"

namespace dos {
class TDosFile;
}

// ---- error numbers --------------------------------------------------------------------------

enum : USHORT {
  NO_ERROR = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_ACCESS = 12,
  ERROR_INVALID_DRIVE = 15,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_EXCL_SEM_ALREADY_OWNED = 101,
  ERROR_TOO_MANY_SEM_REQUESTS = 103,
  ERROR_SEM_OWNER_DIED = 105,
  ERROR_BROKEN_PIPE = 109,
  ERROR_BUFFER_OVERFLOW = 111,
  ERROR_SEM_TIMEOUT = 121,
  ERROR_INVALID_NAME = 123,
  ERROR_INVALID_LEVEL = 124,
  ERROR_INVALID_SEGMENT_NUMBER = 180,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_ENVVAR_NOT_FOUND = 203,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_BAD_PIPE = 230,
  ERROR_PIPE_BUSY = 231,
  ERROR_PIPE_NOT_CONNECTED = 233,
  ERROR_MORE_DATA = 234,
  ERROR_NOT_OWNER = 288,
};

// ---- segments -------------------------------------------------------------------------------

inline constexpr USHORT SEG_NONSHARED = 0x0000;
inline constexpr USHORT SEG_GIVEABLE = 0x0001;
inline constexpr USHORT SEG_GETTABLE = 0x0002;

// Size 0 means 65536 bytes. Names are "\SHAREMEM\..." (any case); an existing name is
// ERROR_ALREADY_EXISTS.
USHORT DosAllocShrSeg(USHORT size, PCSZ name, PSEL selector);
USHORT DosGetShrSeg(PCSZ name, PSEL selector);
USHORT DosAllocSeg(USHORT size, PSEL selector, USHORT flags);
// The recipient's selector of the segment; the recipient holds it from then on.
USHORT DosGiveSeg(SEL selector, PID recipient, PSEL recipientSelector);
USHORT DosFreeSeg(SEL selector);
// This process's address of offset within the segment; nullptr for a selector it cannot reach.
void* MAKEP(SEL selector, USHORT offset);
// The selector and offset of an address inside a segment of this process (0 when none).
SEL SELECTOROF(const void* address);
USHORT OFFSETOF(const void* address);

// ---- fast-safe RAM semaphores ---------------------------------------------------------------

#pragma pack(push, 2)
struct DOSFSRSEM {
  USHORT cb = 14;  // the structure's length
  PID pid = 0;     // owner, 0 when free
  TID tid = 0;
  USHORT cUsage = 0;  // nested requests of the owner
  USHORT client = 0;
  ULONG sem = 0;  // the layer's lock word
};
#pragma pack(pop)
static_assert(sizeof(DOSFSRSEM) == 14);
using PDOSFSRSEM = DOSFSRSEM*;

inline constexpr LONG SEM_IMMEDIATE_RETURN = 0;
inline constexpr LONG SEM_INDEFINITE_WAIT = -1;

// Timeout in milliseconds (0: no wait, -1: for ever). The owner may request again (cUsage);
// ERROR_SEM_TIMEOUT when another owner keeps it; ERROR_SEM_OWNER_DIED, with the semaphore now
// the caller's, when its owner ended while holding it.
USHORT DosFSRamSemRequest(PDOSFSRSEM semaphore, LONG timeout);
// ERROR_NOT_OWNER when the caller does not own it; the last clear of the owner frees it.
USHORT DosFSRamSemClear(PDOSFSRSEM semaphore);

// RAM semaphores: a ULONG in memory (in a shared segment between processes), set or clear.
// DosSemRequest takes it for the caller (0 free, else the owner's process id); DosSemWait waits
// until it is clear without taking it. Timeouts as above.
using HSEM = void*;
USHORT DosSemSet(HSEM semaphore);
USHORT DosSemClear(HSEM semaphore);
USHORT DosSemWait(HSEM semaphore, LONG timeout);
USHORT DosSemRequest(HSEM semaphore, LONG timeout);

// ---- process, time --------------------------------------------------------------------------

struct PIDINFO {
  PID pid = 0;
  TID tid = 0;
  PID pidParent = 0;
};
USHORT DosGetPID(PIDINFO* info);
USHORT DosSleep(ULONG milliseconds);

struct DATETIME {
  UCHAR hours = 0;
  UCHAR minutes = 0;
  UCHAR seconds = 0;
  UCHAR hundredths = 0;
  UCHAR day = 0;
  UCHAR month = 0;
  USHORT year = 0;
  SHORT timezone = 0;  // minutes west of UTC
  UCHAR weekday = 0;   // 0 Sunday
};
USHORT DosGetDateTime(DATETIME* dateTime);

// The environment segment: "NAME=value\0" strings ending with one more NUL, then the program
// name and the argument string, each NUL-terminated. cmdOffset is the program name's offset.
USHORT DosGetEnv(PSEL environment, PUSHORT cmdOffset);
// The value of one variable of the environment ("" counts as set).
USHORT DosScanEnv(PCSZ name, PCSZ* value);

// Drive 1 = A; the map has bit 0 for A when that drive exists.
USHORT DosQCurDisk(PUSHORT drive, PULONG driveMap);

// ---- files ----------------------------------------------------------------------------------

inline constexpr USHORT DSP_IMPLIEDCUR = 0x0001;  // the current directory first
inline constexpr USHORT DSP_PATHREF = 0x0002;     // path names an environment variable
inline constexpr USHORT DSP_IGNORENETERR = 0x0004;

// Looks for the file in the directories of path (";" separated) and writes its full path.
USHORT DosSearchPath(USHORT control, PCSZ path, PCSZ fileName, PBYTE result, USHORT resultSize);

// Level 1 file information: three date and time pairs as DOS date and time words (0 where the
// file system keeps none), sizes and attributes.
#pragma pack(push, 2)
struct FILESTATUS {
  USHORT fdateCreation = 0;
  USHORT ftimeCreation = 0;
  USHORT fdateLastAccess = 0;
  USHORT ftimeLastAccess = 0;
  USHORT fdateLastWrite = 0;
  USHORT ftimeLastWrite = 0;
  ULONG cbFile = 0;
  ULONG cbFileAlloc = 0;
  USHORT attrFile = 0;
};
#pragma pack(pop)
static_assert(sizeof(FILESTATUS) == 22);

// On an open file. DosSetFileInfo sets the three pairs; a pair of 0 words is left as it is.
USHORT DosQFileInfo(dos::TDosFile& file, USHORT level, FILESTATUS* info, USHORT size);
USHORT DosSetFileInfo(dos::TDosFile& file, USHORT level, const FILESTATUS* info, USHORT size);
// By path, as OS/2 1.2 offered it.
USHORT DosQPathInfo(PCSZ path, USHORT level, FILESTATUS* info, USHORT size);
USHORT DosSetPathInfo(PCSZ path, USHORT level, const FILESTATUS* info, USHORT size);

// ---- handles: standard handles, pipes, and files other layers lend -------------------------

USHORT DosWrite(HFILE handle, const void* buffer, USHORT count, PUSHORT written);
USHORT DosRead(HFILE handle, void* buffer, USHORT count, PUSHORT read);
USHORT DosClose(HFILE handle);

namespace os2 {

// A layer that opens files for a program (the network client's queue job files) serves writes
// on its own handles: the writer answers false for a handle that is not its own.
using HandleWriter = bool (*)(HFILE handle, const void* buffer, std::size_t count, std::size_t& written,
                              USHORT& result);
void RegisterHandleWriter(HandleWriter writer);

}  // namespace os2

// ---- named pipes ----------------------------------------------------------------------------

inline constexpr USHORT NP_ACCESS_DUPLEX = 0x0002;
inline constexpr USHORT NP_NOINHERIT = 0x0080;
inline constexpr USHORT NP_WAIT = 0x0000;
inline constexpr USHORT NP_NOWAIT = 0x8000;
inline constexpr USHORT NP_READMODE_MESSAGE = 0x0100;
inline constexpr USHORT NP_TYPE_MESSAGE = 0x0400;
inline constexpr USHORT NP_UNLIMITED_INSTANCES = 0x00FF;

// The server end: pipeMode's low byte is the number of instances. An existing name that already
// serves as many instances as it allows is ERROR_PIPE_BUSY.
USHORT DosMakeNmPipe(PCSZ name, PHPIPE pipe, USHORT openMode, USHORT pipeMode, USHORT outBufferSize,
                     USHORT inBufferSize, ULONG timeout);
// Waits for a client; the client's transaction may start then.
USHORT DosConnectNmPipe(HPIPE pipe);
USHORT DosDisConnectNmPipe(HPIPE pipe);
// One transaction: writes the request, reads one reply of at most outSize bytes
// (ERROR_MORE_DATA when it was longer), closes. timeout: milliseconds to wait for a free
// instance (0: the pipe's default of 50 ms, -1 as long as it takes).
USHORT DosCallNmPipe(PCSZ name, const void* in, USHORT inSize, void* out, USHORT outSize, PUSHORT outRead,
                     ULONG timeout);
