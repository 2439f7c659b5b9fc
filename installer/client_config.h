// The client configuration file KVCOMCFG.KVC and the one module through which the installer reads
// and writes it: a 16-byte header, then variable-length records one after the other, each starting
// with its own length word (848-byte client records).
//
// Every record operation returns 0 or the DOS error number of a failed file operation and sets a
// CLIENT_CONFIG_ status through its last argument. Invariants:
// - one file is open at a time, shared with every other opener (deny none, no locks);
// - the file position carries over between calls: a read moves past its record, a find stays at the
//   found record, a rewrite ends after the rewritten one, an append at the end of the file;
// - a record that grows is never overwritten in place: the old copy is marked superseded and the new
//   one appended, and a find passes over superseded copies;
// - a record is read whole, however long its length word says it is, and a length word below the
//   record header (CLIENT_CONFIG_RECORD_HEADER_SIZE) is refused as invalid data, so a damaged file
//   never overflows a buffer nor holds a walk over the records in one place;
// - a copy into a caller's buffer never passes its size: a longer record is cut to it and its
//   length word says so, a shorter one is followed by zeros.
// Single-threaded, as the installer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/codec/codec.h"

namespace installer {

// On the install volume of every staging server and of the distribution server.
inline constexpr const char* CLIENT_CONFIG_FILE_PATH = "\\KELVAN\\CODE\\KVCOMCFG.KVC";

inline constexpr std::size_t CLIENT_CONFIG_HEADER_SIZE = 16;
inline constexpr std::size_t CLIENT_CONFIG_RECORD_SIZE = 848;  // a client record
// Length word, type, kind and superseded flag: the least a record can be.
inline constexpr std::size_t CLIENT_CONFIG_RECORD_HEADER_SIZE = 5;
inline constexpr std::size_t CLIENT_CONFIG_MAX_RECORD_SIZE = 0xFFFF;
inline constexpr std::size_t CLIENT_CONFIG_NAME_LENGTH = 256;  // longest file name
inline constexpr std::size_t CLIENT_NAME_LENGTH = 8;

inline constexpr std::uint8_t CLIENT_CONFIG_TYPE_CLIENT = 2;
inline constexpr std::uint8_t CLIENT_CONFIG_KIND_PATH = 4;  // a path entry at offset 815
inline constexpr std::uint8_t CLIENT_CONFIG_FLAG_HIDDEN = 0x01;  // passed over by the find

// Statuses.
inline constexpr std::uint16_t CLIENT_CONFIG_OK = 0;
inline constexpr std::uint16_t CLIENT_CONFIG_ALREADY_OPEN = 1;
inline constexpr std::uint16_t CLIENT_CONFIG_NOT_OPEN = 2;
inline constexpr std::uint16_t CLIENT_CONFIG_END_OF_FILE = 3;
inline constexpr std::uint16_t CLIENT_CONFIG_NOT_FOUND = 4;
inline constexpr std::uint16_t CLIENT_CONFIG_NAME_TOO_LONG = 5;
inline constexpr std::uint16_t CLIENT_CONFIG_FILE_EXISTS = 8;
inline constexpr std::uint16_t CLIENT_CONFIG_EMPTY_NAME = 10;
inline constexpr std::uint16_t CLIENT_CONFIG_DUPLICATE_CLIENT = 12;

// The result of an operation on a record whose length word lies below the record header or beyond
// the bytes the caller gave: DOS's "invalid data".
inline constexpr int CLIENT_CONFIG_INVALID_DATA = 13;

// Results of SetConfigPathVolume.
inline constexpr int CONFIG_VOLUME_OK = 0;
inline constexpr int CONFIG_VOLUME_NOT_OPENED = 10;
inline constexpr int CONFIG_VOLUME_NOT_POSITIONED = 11;
inline constexpr int CONFIG_VOLUME_NOT_REWRITTEN = 12;  // also a new path entry too long for its field
inline constexpr int CONFIG_VOLUME_READ_FAILED = 13;

struct ClientConfigHeader {
  std::uint16_t headerLength = CLIENT_CONFIG_HEADER_SIZE;
  std::uint8_t reserved2 = 0;  // not 0: the header is discarded
  std::uint8_t flags = 0;
  std::uint8_t reserved4[12] = {};
};

inline constexpr codec::Layout<ClientConfigHeader, 4> CLIENT_CONFIG_HEADER_LAYOUT{
    CLIENT_CONFIG_HEADER_SIZE,
    {{
        KV_U16(ClientConfigHeader, headerLength, 0),
        KV_U8(ClientConfigHeader, reserved2, 2),
        KV_U8(ClientConfigHeader, flags, 3),
        KV_RAW(ClientConfigHeader, reserved4, 4, 12),
    }}};
KV_CHECK_LAYOUT(CLIENT_CONFIG_HEADER_LAYOUT, CLIENT_CONFIG_HEADER_SIZE);

// A client record. The bytes the installer leaves 0 belong to the workstation programs.
struct ClientConfigRecord {
  std::uint16_t length = CLIENT_CONFIG_RECORD_SIZE;
  std::uint8_t recordType = CLIENT_CONFIG_TYPE_CLIENT;
  std::uint8_t kind = CLIENT_CONFIG_KIND_PATH;
  std::uint8_t superseded = 0;
  char clientName[9] = {};
  std::uint8_t workstationData14[256] = {};
  std::uint8_t flags = 0;
  std::uint8_t workstationData271[544] = {};
  char pathEntry[33] = {};  // "VOLUME:PATH"
};

inline constexpr codec::Layout<ClientConfigRecord, 9> CLIENT_CONFIG_RECORD_LAYOUT{
    CLIENT_CONFIG_RECORD_SIZE,
    {{
        KV_U16(ClientConfigRecord, length, 0),
        KV_U8(ClientConfigRecord, recordType, 2),
        KV_U8(ClientConfigRecord, kind, 3),
        KV_U8(ClientConfigRecord, superseded, 4),
        KV_TEXT(ClientConfigRecord, clientName, 5, 9),
        KV_RAW(ClientConfigRecord, workstationData14, 14, 256),
        KV_U8(ClientConfigRecord, flags, 270),
        KV_RAW(ClientConfigRecord, workstationData271, 271, 544),
        KV_TEXT(ClientConfigRecord, pathEntry, 815, 33),
    }}};
KV_CHECK_LAYOUT(CLIENT_CONFIG_RECORD_LAYOUT, CLIENT_CONFIG_RECORD_SIZE);
inline constexpr std::size_t CLIENT_CONFIG_PATH_OFFSET = 815;

// Opens the file for reading and writing and reads its header; a missing file is first brought
// back from its ".TMP" twin when there is one.
int OpenClientConfig(std::string_view path, std::uint16_t& status);
int CloseClientConfig(std::uint16_t& status);
// Reads the record at the current position and moves past it.
int ReadClientConfigRecord(std::span<std::uint8_t> buffer, std::uint16_t& status);
// Positions the file after the first `count` records.
int SkipClientConfigRecords(std::uint32_t count, std::uint16_t& status);
// The first live record of that name (case-blind), the file left at its start.
int FindClientConfigRecord(std::string_view name, std::span<std::uint8_t> buffer, std::uint16_t& status);
// Adds a client record unless that client is in the file; the caller's name is upper-cased.
int AddClientConfigClient(std::string& name, std::uint16_t& status);
// The record's length word says how much of it is written.
int AppendClientConfigRecord(std::span<const std::uint8_t> record, std::uint16_t& status);
int RewriteClientConfigRecord(std::span<const std::uint8_t> record, std::uint16_t& status);
// Creates the file with a bare header and closes it again.
int CreateClientConfig(std::string_view path, std::uint16_t& status);

// Where the extension of the path's last name starts (its "."), if it has one.
std::optional<std::size_t> FindFileExtension(std::string_view path);

// Points every record's path entry at the volume: volumePrefix is a volume name and ":".
int SetConfigPathVolume(std::string_view path, std::string_view volumePrefix);

}  // namespace installer
