// The console's package, job control and list records: the fixed-size records of .JCF, .SDF, .CDF
// and .SCF files, shared by the console's job builder, its editors and the installer.
//
// Each record is a plain struct with a codec layout that gives its stored form byte for byte
// (little-endian, text fields NUL-terminated and zero after the NUL). A list file is a plain array
// of these records without a header: record n lies at n times the record's size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/codec.h"

namespace common {

// Width of every path field of these records, its NUL included: paths hold at most 128 characters.
inline constexpr std::size_t PATH_FIELD_WIDTH = 129;

// JobControlRecord::flags
inline constexpr std::uint16_t JOB_FLAG_PUSH = 0x0001;        // clear: Pull
inline constexpr std::uint16_t JOB_FLAG_OS_UPGRADE = 0x0004;  // network-OS upgrade job
// JobControlRecord::recordType
inline constexpr std::uint16_t JOB_RECORD_TYPE_PACKAGE = 0;
inline constexpr std::uint16_t JOB_RECORD_TYPE_JOB = 10;
// ServerEntry::serverFlags (the server database's flags word, carried unchanged)
inline constexpr std::uint16_t SERVER_FLAG_RELAY = 0x0001;
// ContentsEntry::replaceMode
inline constexpr std::uint16_t REPLACE_MODE_NOREPLACE = 1;
inline constexpr std::uint16_t REPLACE_MODE_REPLACE = 2;

// One per package file (KRnnnn.JCF) and one per job control file (SDnnnn.JCF).
struct JobControlRecord {
  std::uint16_t reserved0 = 0;
  std::uint16_t flags = 0;
  std::uint16_t recordType = 0;
  std::uint16_t reserved6 = 0;
  char packageName[81] = {};  // up to 48 characters
  char version[6] = {};
  char distributionServer[49] = {};             // job control files only
  char distributionListPath[PATH_FIELD_WIDTH] = {};  // job control files only
  char contentsListPath[PATH_FIELD_WIDTH] = {};      // empty: none
  char scriptPath[PATH_FIELD_WIDTH] = {};            // empty: none
};

inline constexpr codec::Layout<JobControlRecord, 10> JOB_CONTROL_LAYOUT{
    531,
    {{
        KV_U16(JobControlRecord, reserved0, 0),
        KV_U16(JobControlRecord, flags, 2),
        KV_U16(JobControlRecord, recordType, 4),
        KV_U16(JobControlRecord, reserved6, 6),
        KV_TEXT(JobControlRecord, packageName, 8, 81),
        KV_TEXT(JobControlRecord, version, 89, 6),
        KV_TEXT(JobControlRecord, distributionServer, 95, 49),
        KV_TEXT(JobControlRecord, distributionListPath, 144, 129),
        KV_TEXT(JobControlRecord, contentsListPath, 273, 129),
        KV_TEXT(JobControlRecord, scriptPath, 402, 129),
    }}};
KV_CHECK_LAYOUT(JOB_CONTROL_LAYOUT, 531);

// One per target server of a distribution list (.SDF).
struct ServerEntry {
  char serverName[98] = {};  // up to 48 characters
  char clientListFile[PATH_FIELD_WIDTH] = {};  // empty: no clients of this server in the list
  std::uint16_t serverFlags = 0;
  std::uint8_t reserved229 = 0;
};

inline constexpr codec::Layout<ServerEntry, 4> SERVER_ENTRY_LAYOUT{
    230,
    {{
        KV_TEXT(ServerEntry, serverName, 0, 98),
        KV_TEXT(ServerEntry, clientListFile, 98, 129),
        KV_U16(ServerEntry, serverFlags, 227),
        KV_U8(ServerEntry, reserved229, 229),
    }}};
KV_CHECK_LAYOUT(SERVER_ENTRY_LAYOUT, 230);

// One per client workstation of a client list (.CDF).
struct ClientEntry {
  char clientName[56] = {};  // up to 48 characters
};

inline constexpr codec::Layout<ClientEntry, 1> CLIENT_ENTRY_LAYOUT{
    56,
    {{
        KV_TEXT(ClientEntry, clientName, 0, 56),
    }}};
KV_CHECK_LAYOUT(CLIENT_ENTRY_LAYOUT, 56);

// One per file of a contents list (.SCF).
struct ContentsEntry {
  std::uint8_t reserved0[129] = {};
  char sourceDirectory[PATH_FIELD_WIDTH] = {};
  char fileName[25] = {};  // in a job's list: the eight-digit name of the copy
  char receivePath[PATH_FIELD_WIDTH] = {};
  char targetFileName[25] = {};  // in a job's list: the file's own name
  std::uint16_t replaceMode = REPLACE_MODE_REPLACE;
  std::uint8_t reserved439[4] = {};
};

inline constexpr codec::Layout<ContentsEntry, 7> CONTENTS_ENTRY_LAYOUT{
    443,
    {{
        KV_RAW(ContentsEntry, reserved0, 0, 129),
        KV_TEXT(ContentsEntry, sourceDirectory, 129, 129),
        KV_TEXT(ContentsEntry, fileName, 258, 25),
        KV_TEXT(ContentsEntry, receivePath, 283, 129),
        KV_TEXT(ContentsEntry, targetFileName, 412, 25),
        KV_U16(ContentsEntry, replaceMode, 437),
        KV_RAW(ContentsEntry, reserved439, 439, 4),
    }}};
KV_CHECK_LAYOUT(CONTENTS_ENTRY_LAYOUT, 443);

}  // namespace common
