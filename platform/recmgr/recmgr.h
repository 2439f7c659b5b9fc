// The Recolta record manager: files of fixed-length records with typed, ordered keys.
//
// A program starts the record manager once (RctStart), makes every request through one call
// (RctCall: an operation code, the file's 128-byte position block, a data buffer with its length,
// a key buffer with its length, and a key number that the open uses as its mode), and stops it
// (RctStop). Each record-manager file is one SQLite database at the file's own resolved DOS path.
//
// Invariants kept for every caller:
// - every operation is atomic across processes: it either happens whole or not at all, and a
//   reader never sees half a record;
// - a status other than RCT_STATUS_OK means nothing changed (the file, the position and the
//   caller's buffers are as they were), except where a status says otherwise below;
// - nothing is written past the lengths the caller gives: a buffer too short is a status;
// - an insert that returned RCT_STATUS_OK survives the end of the process, a kill included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/codec.h"

// ---- operations -------------------------------------------------------------------------------

enum : std::uint16_t {
  RCT_OP_OPEN = 0,    // key buffer = DOS path; key number = open mode
  RCT_OP_CLOSE = 1,   // a failed close leaves the block open and usable
  RCT_OP_INSERT = 2,  // data = the record; becomes the current record on the key number
  RCT_OP_UPDATE = 3,  // rewrites the current record
  RCT_OP_DELETE = 4,  // deletes the current record; next and previous go on from where it was
  RCT_OP_GET_EQUAL = 5,
  RCT_OP_GET_NEXT = 6,
  RCT_OP_GET_PREVIOUS = 7,
  RCT_OP_GET_GREATER = 8,
  RCT_OP_GET_GREATER_OR_EQUAL = 9,
  RCT_OP_GET_LESS = 10,
  RCT_OP_GET_LESS_OR_EQUAL = 11,
  RCT_OP_GET_FIRST = 12,
  RCT_OP_GET_LAST = 13,
  RCT_OP_CREATE = 14,  // data = file specification; key buffer = DOS path; leaves the file open
  RCT_OP_RESET = 28,   // closes every file this process opened
};

// Open modes (the key number of RCT_OP_OPEN).
enum : std::int8_t {
  RCT_MODE_NORMAL = 0,
  RCT_MODE_READ_ONLY = -2,  // every write through this block is refused with RCT_STATUS_READ_ONLY
};

// ---- statuses ---------------------------------------------------------------------------------
//
// The get operations report the end of a scan with RCT_STATUS_END_OF_FILE (first, last, next,
// previous) and a failed search with RCT_STATUS_KEY_NOT_FOUND (equal, greater, less and the
// or-equal forms).

using RctStatus = std::int16_t;

inline constexpr RctStatus RCT_STATUS_OK = 0;
inline constexpr RctStatus RCT_STATUS_INVALID_OPERATION = 1;      // unknown operation code
inline constexpr RctStatus RCT_STATUS_IO_ERROR = 2;               // the storage failed or holds something unreadable
inline constexpr RctStatus RCT_STATUS_FILE_NOT_OPEN = 3;          // the position block is not an open file
inline constexpr RctStatus RCT_STATUS_KEY_NOT_FOUND = 4;
inline constexpr RctStatus RCT_STATUS_DUPLICATE_KEY = 5;          // a unique key already holds that value
inline constexpr RctStatus RCT_STATUS_INVALID_KEY_NUMBER = 6;
inline constexpr RctStatus RCT_STATUS_NO_CURRENT_RECORD = 7;      // update, delete or next/previous without a position
inline constexpr RctStatus RCT_STATUS_END_OF_FILE = 8;
inline constexpr RctStatus RCT_STATUS_KEY_NOT_MODIFIABLE = 9;     // an update changed a key that is not modifiable
inline constexpr RctStatus RCT_STATUS_RECORD_CHANGED = 10;        // the current record was deleted by another user
inline constexpr RctStatus RCT_STATUS_INVALID_FILE_NAME = 11;     // the path is empty, malformed or names a bad drive
inline constexpr RctStatus RCT_STATUS_FILE_NOT_FOUND = 12;
inline constexpr RctStatus RCT_STATUS_PATH_NOT_FOUND = 13;        // the directory of a file to create does not exist
inline constexpr RctStatus RCT_STATUS_ACCESS_DENIED = 14;         // the path is outside its drive or the host refuses it
inline constexpr RctStatus RCT_STATUS_NOT_A_RECORD_FILE = 15;
inline constexpr RctStatus RCT_STATUS_READ_ONLY = 16;             // a write through a block opened read-only
inline constexpr RctStatus RCT_STATUS_INVALID_OPEN_MODE = 17;
inline constexpr RctStatus RCT_STATUS_DATA_BUFFER_TOO_SHORT = 18;// *dataLength is set to the length needed
inline constexpr RctStatus RCT_STATUS_KEY_BUFFER_TOO_SHORT = 19;
inline constexpr RctStatus RCT_STATUS_INVALID_RECORD_LENGTH = 20;// a record not of the file's record length
inline constexpr RctStatus RCT_STATUS_INVALID_PAGE_SIZE = 21;
inline constexpr RctStatus RCT_STATUS_INVALID_SPECIFICATION = 22; // bad counts or flags, too short
inline constexpr RctStatus RCT_STATUS_INVALID_KEY_DEFINITION = 23;// a segment outside the record, unknown flags or type
inline constexpr RctStatus RCT_STATUS_DISK_FULL = 24;
inline constexpr RctStatus RCT_STATUS_BUSY = 25;                  // another process held the file past the wait
inline constexpr RctStatus RCT_STATUS_TOO_MANY_FILES = 26;        // more files open than the start options allow
inline constexpr RctStatus RCT_STATUS_NOT_STARTED = 27;           // a call before RctStart or after RctStop
inline constexpr RctStatus RCT_STATUS_INVALID_OPTIONS = 28;       // RctStart's option string

// ---- the file specification (data buffer of RCT_OP_CREATE) -------------------------------------
//
// A 16-byte header, then one 16-byte entry per key segment: the keys in order, the segments of
// one key one after the other, each but the last of a key flagged RCT_KEY_SEGMENTED. The buffer
// may be longer than the segments it holds (the rest is ignored), never shorter.

struct RctFileSpecRecord {
  std::uint16_t recordLength = 0;
  std::uint16_t pageSize = 0;  // a power of two, 512 to 4096, and no larger than RctStart's /p
  std::uint16_t keyCount = 0;  // keys, not segments: 1 to RCT_MAX_KEYS
  std::uint16_t fileFlags = 0; // none defined: must be 0
};
inline constexpr std::size_t RCT_FILE_SPEC_SIZE = 16;
inline constexpr codec::Layout<RctFileSpecRecord, 4> RCT_FILE_SPEC_LAYOUT{
    RCT_FILE_SPEC_SIZE,
    {{KV_U16(RctFileSpecRecord, recordLength, 0), KV_U16(RctFileSpecRecord, pageSize, 2),
      KV_U16(RctFileSpecRecord, keyCount, 4), KV_U16(RctFileSpecRecord, fileFlags, 10)}}};
KV_CHECK_LAYOUT(RCT_FILE_SPEC_LAYOUT, 16);

struct RctKeySpecEntry {
  std::uint16_t position = 0;   // of the segment's first byte in the record, counted from 1
  std::uint16_t length = 0;     // bytes
  std::uint16_t flags = 0;      // RCT_KEY_*
  std::uint8_t extendedType = 0;  // RCT_TYPE_*, when flags has RCT_KEY_EXTENDED_TYPE
  std::uint8_t nullValue = 0;   // the byte that fills a null segment (RCT_KEY_NULL)
};
inline constexpr std::size_t RCT_KEY_SPEC_SIZE = 16;
inline constexpr codec::Layout<RctKeySpecEntry, 5> RCT_KEY_SPEC_LAYOUT{
    RCT_KEY_SPEC_SIZE,
    {{KV_U16(RctKeySpecEntry, position, 0), KV_U16(RctKeySpecEntry, length, 2),
      KV_U16(RctKeySpecEntry, flags, 4), KV_U8(RctKeySpecEntry, extendedType, 10),
      KV_U8(RctKeySpecEntry, nullValue, 11)}}};
KV_CHECK_LAYOUT(RCT_KEY_SPEC_LAYOUT, 16);

// Key flags. Duplicates, modifiable and null are properties of the whole key and are taken from
// its first segment.
enum : std::uint16_t {
  RCT_KEY_DUPLICATES = 0x01,     // several records may hold one value; they come in insertion order
  RCT_KEY_MODIFIABLE = 0x02,     // an update may change the value
  RCT_KEY_BINARY = 0x04,         // without an extended type: unsigned little-endian binary
  RCT_KEY_NULL = 0x08,           // a record whose key is all null value bytes is left out of the key
  RCT_KEY_SEGMENTED = 0x10,      // another segment of the same key follows
  RCT_KEY_EXTENDED_TYPE = 0x100, // extendedType applies
};

// Extended types: how a segment orders.
enum : std::uint8_t {
  RCT_TYPE_STRING = 0,           // bytes compared one by one over the whole segment
  RCT_TYPE_INTEGER = 1,          // signed little-endian of 1, 2, 4 or 8 bytes
  RCT_TYPE_ZSTRING = 11,         // bytes compared up to the first NUL (or the whole segment)
  RCT_TYPE_UNSIGNED_BINARY = 14, // unsigned little-endian of any width
};

inline constexpr std::size_t RCT_POSITION_BLOCK_SIZE = 128;
inline constexpr std::size_t RCT_MAX_KEYS = 24;
inline constexpr std::size_t RCT_MAX_KEY_LENGTH = 255;  // all segments of one key together

// ---- the interface ------------------------------------------------------------------------------

// Options: "/m:32/p:2048/f:20/u:2/l:8" (any of m, p, f, u, l, each once at most; empty for all
// defaults). /f is the most files open at once in this process (default 20), /p the largest page
// size a file may be created with (default 4096). A second start is harmless: it returns
// RCT_STATUS_OK and changes nothing.
std::uint16_t RctStart(const char* options);

// Closes every open file; later calls give RCT_STATUS_NOT_STARTED until the next start.
std::uint16_t RctStop();

// One request. positionBlock is the caller's 128 bytes (zero-filled before its open or create);
// *dataLength is the data buffer's room in and the record's length out; keyLength is the key
// buffer's room (the programs pass 255). See the operations above; the get operations fill the
// data buffer with the record and the key buffer with the key value (the key's segments one after
// the other, as the record holds them); a search takes its key value from the key buffer.
RctStatus RctCall(std::uint16_t operation, void* positionBlock, void* data, std::uint16_t* dataLength,
                  void* keyBuffer, std::uint8_t keyLength, std::int8_t keyNumber);
