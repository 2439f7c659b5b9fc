// The installer's database layer: the six distribution databases' definitions, their creation, and
// the small operations the installer reads and changes the list files with.
//
// Every operation returns the record manager's status (RCT_STATUS_OK or another RCT_STATUS_*), or
// DB_NO_POSITION_BLOCK when the 128-byte position block could not be allocated, in which case the
// record manager was not called. The layer shows and logs nothing. Invariants:
// - an operation by path opens the file, does its calls and closes it again before it returns;
// - a position block is freed only after the record manager let go of it: a block whose close
//   failed stays allocated, because the record manager still knows the file by its address;
// - the record manager is told that a key buffer has 255 bytes only when it has them;
// - a failed lookup leaves the caller's record as it was.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "common/list_records.h"
#include "platform/recmgr/recmgr.h"

namespace installer {

inline constexpr RctStatus DB_NO_POSITION_BLOCK = -1;

using TListRecord = std::array<std::uint8_t, common::LIST_RECORD_SIZE>;
using TKeyBuffer = std::array<std::uint8_t, RCT_MAX_KEY_LENGTH>;

// ---- file definitions -------------------------------------------------------------------------

// The data buffer of a create: the record manager's file specification header, then the key
// segments in key order, 16 bytes each. Unused segment entries are all zero.
inline constexpr std::size_t DB_SPEC_MAX_SEGMENTS = 4;
struct DbFileSpec {
  RctFileSpecRecord file;
  std::array<RctKeySpecEntry, DB_SPEC_MAX_SEGMENTS> segments{};
};

// The lengths of the zeroed buffers the definitions are handed over in.
inline constexpr std::size_t LIST_SPEC_LENGTH = 80;     // room for four segments
inline constexpr std::size_t REPORTS_SPEC_LENGTH = 32;  // one segment
inline constexpr std::size_t NODES_SPEC_LENGTH = 64;    // three segments

inline constexpr std::uint16_t DB_PAGE_SIZE = 2048;

// SDKRSRVR.DAT and SDKVCLNT.DAT: one unique key over both names, duplicate keys on each name, a
// duplicate binary key on the flags word.
inline constexpr DbFileSpec LIST_DB_SPEC{
    {common::LIST_RECORD_SIZE, DB_PAGE_SIZE, 4, 0},
    {{{1, 98, 0},
      {1, 49, RCT_KEY_DUPLICATES},
      {50, 49, RCT_KEY_DUPLICATES},
      {99, 2, RCT_KEY_DUPLICATES | RCT_KEY_BINARY}}}};
// SDMAPCLT.DAT: one unique key on the client name.
inline constexpr DbFileSpec MAP_DB_SPEC{{common::LIST_RECORD_SIZE, DB_PAGE_SIZE, 1, 0}, {{{1, 49, 0}}}};
// REPORTS.DAT: the job number, modifiable, duplicates allowed.
inline constexpr DbFileSpec REPORTS_DB_SPEC{
    {96, DB_PAGE_SIZE, 1, 0},
    {{{1, 2, RCT_KEY_DUPLICATES | RCT_KEY_MODIFIABLE | RCT_KEY_EXTENDED_TYPE, RCT_TYPE_INTEGER}}}};
// NODES.DAT and ERRORS.DAT: job number, node name and server name, unique and modifiable.
inline constexpr DbFileSpec NODES_DB_SPEC{
    {112, DB_PAGE_SIZE, 1, 0},
    {{{1, 2, RCT_KEY_MODIFIABLE | RCT_KEY_SEGMENTED | RCT_KEY_EXTENDED_TYPE, RCT_TYPE_INTEGER},
      {3, 50, RCT_KEY_MODIFIABLE | RCT_KEY_SEGMENTED | RCT_KEY_EXTENDED_TYPE, RCT_TYPE_ZSTRING},
      {53, 50, RCT_KEY_MODIFIABLE | RCT_KEY_EXTENDED_TYPE, RCT_TYPE_ZSTRING}}}};

// Zeroes the buffer and writes the definition into it. False when the buffer has no room for the
// header and every used segment (the buffer is then all zero).
bool EncodeDbFileSpec(const DbFileSpec& fileSpec, std::span<std::uint8_t> buffer);

// The four-key definition of the two list files, and the one-key definition of the client map.
void InitClientDbSpec(std::span<std::uint8_t, LIST_SPEC_LENGTH> fileSpec);
void InitMapDbSpec(std::span<std::uint8_t, LIST_SPEC_LENGTH> fileSpec);

// ---- files ------------------------------------------------------------------------------------

// Opens the file with the open mode (RCT_MODE_*) into a newly allocated, zeroed block; on failure
// nothing stays allocated and positionBlock is nullptr.
RctStatus OpenDbFile(std::string_view path, std::int8_t mode, void*& positionBlock);
// Closes the file; on success frees the block and sets positionBlock to nullptr.
RctStatus CloseDbFile(void*& positionBlock);

// Creates the file from the file specification bytes (an existing file is made anew, empty) and closes
// it again at once. The creation's status.
RctStatus CreateDbFile(std::string_view path, std::span<const std::uint8_t> fileSpec);

// The six databases on a drive's "\KELVAN\KVDB\"; the folder must exist.
RctStatus CreateServerListDb(char drive);
RctStatus CreateClientListDb(char drive);
RctStatus CreateClientMapDb(char drive);
RctStatus CreateReportsDb(char drive);
RctStatus CreateNodesDb(char drive);
RctStatus CreateErrorsDb(char drive);

// Closes every file this process has open; sent once as the installer ends, before RctStop.
RctStatus ResetRecordManager();

// ---- records of an open file ------------------------------------------------------------------

// The first or next record in the key's order into data; length is the record's length. The key
// buffer receives the record's key value. A non-zero status ends a scan.
RctStatus GetFirstRecord(void* positionBlock, std::int8_t keyNumber, std::span<std::uint8_t> data,
                         std::uint16_t& length, TKeyBuffer& key);
RctStatus GetNextRecord(void* positionBlock, std::int8_t keyNumber, std::span<std::uint8_t> data,
                        std::uint16_t& length, TKeyBuffer& key);
// Every record of the open file in key 1's order, until visit returns false.
void ForEachRecord(void* positionBlock, const std::function<bool(const TListRecord&)>& visit);

// The record whose key equals the key buffer's leading bytes, into the 103-byte record; the
// record is unchanged unless the status is RCT_STATUS_OK.
RctStatus GetEqualRecord(void* positionBlock, std::int8_t keyNumber, TListRecord& record, TKeyBuffer& key);
// Inserts the record with key number 1 as the current key.
RctStatus InsertOpenRecord(void* positionBlock, const TListRecord& record);
// Finds the record whose key 0 equals key (the record's leading bytes: both names, or the client
// name in the client map) and deletes it: the search's status when it is not there, else the
// delete's.
RctStatus DeleteOpenRecord(void* positionBlock, std::span<const std::uint8_t> key);
// Deletes the record last read.
RctStatus DeleteCurrentRecord(void* positionBlock);

// ---- records by path ----------------------------------------------------------------------------

// Finds the record whose key 0 equals the record's own leading bytes and copies it over the
// caller's record. The search's status; the record is unchanged unless it is RCT_STATUS_OK.
RctStatus LookupRecord(std::string_view path, TListRecord& record);
// Finds the first record whose key 1 (the first name) equals the record's and deletes it, then
// inserts the record. The insert's status, or the status of a search or delete that failed (then
// nothing is inserted). An insert that fails after the delete puts the old record back.
RctStatus ReplaceRecord(std::string_view path, const TListRecord& record);
// Inserts the record with key number 0. The insert's status.
RctStatus AddRecord(std::string_view path, const TListRecord& record);
// Inserts the record with key number 1 as the current key. The insert's status.
RctStatus InsertRecordKey1(std::string_view path, const TListRecord& record);
// Finds the first record whose key 1 (the first name) equals the record's and rewrites it with the
// record: the search's status when there is none (nothing changes), else the update's.
RctStatus UpdateRecordByKey(std::string_view path, const TListRecord& record);
// Finds the record whose key 0 equals key and deletes it: the open's status when the open fails,
// else the search's when the record is not there, else the delete's.
RctStatus DeleteRecord(std::string_view path, std::span<const std::uint8_t> key);

}  // namespace installer
