// The console's access to the record manager: one record call, the open, close, get and insert
// operations its status queries, submissions and cancellations are made of, and the creation,
// keyed update and delete operations offered beside them.
//
// Every operation returns the record manager's status (RCT_STATUS_OK or another RCT_STATUS_*; for
// the get operations a non-zero status is also the end of a scan), or DB_NO_POSITION_BLOCK when the
// 128-byte position block could not be allocated, in which case the record manager was not called.
// Nothing here shows a message. Invariants:
// - a position block is freed only after the record manager let go of it: a failed open frees it,
//   a failed close keeps it, because the record manager still knows the file by its address;
// - the record manager is told that a key buffer has 255 bytes only when it has them;
// - an operation by path opens the file, does its calls and closes it again before it returns;
//   an update or delete whose search fails changes nothing and reports the search's status.
// The databases are opened at "<console drive>:\KELVAN\KVDB\<file>" (common/database_files.h).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/status_records.h"
#include "platform/recmgr/recmgr.h"

namespace console {

inline constexpr RctStatus DB_NO_POSITION_BLOCK = -1;

using TDbKeyBuffer = std::array<std::uint8_t, RCT_MAX_KEY_LENGTH>;

// The single entry to the record manager: key length 255 (nullptr for no key buffer, then 0); for
// RCT_OP_OPEN the key number is the open mode. *dataLength is the data buffer's room in and the
// record's length out.
RctStatus RecordCall(std::uint16_t operation, void* positionBlock, void* data, std::uint16_t* dataLength,
                     TDbKeyBuffer* keyBuffer, std::int8_t keyNumber);

// Opens the file into a newly allocated, zeroed block: RCT_MODE_READ_ONLY for the start-up presence
// test, RCT_MODE_NORMAL for everything else. On failure nothing stays allocated and positionBlock is
// nullptr.
RctStatus DbOpen(std::string_view path, std::int8_t mode, void*& positionBlock);
// Closes the file; on success frees the block and sets positionBlock to nullptr.
RctStatus DbClose(void*& positionBlock);

// The first or next record in the key's order into data; length is the record's length, the key
// buffer receives its key value.
RctStatus DbGetFirst(void* positionBlock, std::int8_t keyNumber, std::span<std::uint8_t> data, std::uint16_t& length,
                     TDbKeyBuffer& key);
RctStatus DbGetNext(void* positionBlock, std::int8_t keyNumber, std::span<std::uint8_t> data, std::uint16_t& length,
                    TDbKeyBuffer& key);
// The record whose key equals the key buffer's leading bytes, into data (103 bytes for the server
// and client databases). data is unchanged unless the status is RCT_STATUS_OK.
RctStatus DbGetEqual(void* positionBlock, std::int8_t keyNumber, std::span<std::uint8_t> data, TDbKeyBuffer& key);

// Inserts a row into REPORTS.DAT or into NODES.DAT (key 0; RCT_STATUS_DUPLICATE_KEY for a second
// node row of one job, node and server).
RctStatus DbInsert(void* positionBlock, const common::ReportRecord& report);
RctStatus DbInsert(void* positionBlock, const common::NodeRecord& node);

// Closes whatever this process still has open; sent at exit even when no database was opened.
RctStatus DbReset();

// Deletes the record last read or inserted through the block.
RctStatus DbDeleteCurrent(void* positionBlock);

// Creates the file from the file specification bytes (an existing file is made anew, empty) and
// closes it again. The creation's status.
RctStatus DbCreate(std::span<const std::uint8_t> fileSpec, std::string_view path);

// By path. The record (or key) is the key buffer, so key 0 must lie in its leading bytes, as it
// does in every distribution database.
// Finds the record whose key 0 equals key and deletes it: the open's or the search's status when
// that fails, else the delete's.
RctStatus DbDeleteByKey(std::string_view path, std::span<const std::uint8_t> key);
// Finds the record whose key 0 equals the record's and rewrites it with the record: the open's or
// the search's status when that fails, else the update's.
RctStatus DbUpdateByKey(std::string_view path, std::span<const std::uint8_t> record);
// Inserts the record with key number 0. The open's status when it fails, else the insert's.
RctStatus DbInsertInto(std::string_view path, std::span<const std::uint8_t> record);

// The configuration databases SDKVWS.DAT and SDKRSRV.DAT, made in the directory that the
// environment variable KRSDCFGDB names, with the four keys of the server and client databases.
// DB_NO_CONFIG_DIRECTORY when the variable is not set or empty; else the first creation's status when it
// fails, else the second's.
inline constexpr const char* CONFIG_DB_DIRECTORY_VARIABLE = "KRSDCFGDB";
inline constexpr const char* CONFIG_WORKSTATION_DB_FILE = "SDKVWS.DAT";
inline constexpr const char* CONFIG_SERVER_DB_FILE = "SDKRSRV.DAT";
inline constexpr RctStatus DB_NO_CONFIG_DIRECTORY = -1;
RctStatus CreateConfigDatabases();

// The record manager's client start (its option string) and stop, passed on.
std::uint16_t StartRecordManager(const char* options);
std::uint16_t StopRecordManager();

}  // namespace console
