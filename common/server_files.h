// The job administration file DISTRIB.JAF and the server configuration file KVSRVCFG.NET: written
// whole by the installer, read by the console (which only ever advances the job counter).
//
// Both files are plain little-endian images of these records. DISTRIB.JAF is exactly one
// JobAdminRecord; KVSRVCFG.NET is a ServerConfigHeader followed by one DistServerEntry.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/codec.h"

namespace common {

// On the distribution server's install volume.
inline constexpr const char* JOB_ADMIN_FILE_PATH = "\\KELVAN\\CONTROL\\DISTRIB.JAF";
// On the SYS volume of every installed server.
inline constexpr const char* SERVER_CONFIG_FILE_PATH = "SYSTEM\\KVSRVCFG.NET";

inline constexpr std::uint32_t SERVER_CONFIG_VERSION = 1;
inline constexpr std::size_t SERVER_CONFIG_HEADER_SIZE = 1316;
inline constexpr std::size_t DIST_SERVER_ENTRY_SIZE = 308;
inline constexpr std::size_t SERVER_CONFIG_FILE_SIZE = SERVER_CONFIG_HEADER_SIZE + DIST_SERVER_ENTRY_SIZE;

// The whole of DISTRIB.JAF.
struct JobAdminRecord {
  std::uint16_t reserved0 = 0;
  std::uint32_t jobCounter = 0;           // the last job number issued; 0 as installed
  std::uint32_t completedJobTimeout = 0;  // seconds
  std::uint32_t activeJobTimeout = 0;     // seconds
  std::uint16_t maxRetryCount = 0;
};

inline constexpr codec::Layout<JobAdminRecord, 5> JOB_ADMIN_LAYOUT{
    16,
    {{
        KV_U16(JobAdminRecord, reserved0, 0),
        KV_U32(JobAdminRecord, jobCounter, 2),
        KV_U32(JobAdminRecord, completedJobTimeout, 6),
        KV_U32(JobAdminRecord, activeJobTimeout, 10),
        KV_U16(JobAdminRecord, maxRetryCount, 14),
    }}};
KV_CHECK_LAYOUT(JOB_ADMIN_LAYOUT, 16);

// The first 1316 bytes of KVSRVCFG.NET. The volume name is NUL-terminated inside the zero-filled
// block that runs from offset 8 to the entry block's size.
struct ServerConfigHeader {
  std::uint32_t version = SERVER_CONFIG_VERSION;
  std::uint32_t headerSize = SERVER_CONFIG_HEADER_SIZE;
  char installVolume[1300] = {};
  std::uint32_t entrySize = DIST_SERVER_ENTRY_SIZE;
  std::uint32_t entryCount = 1;
};

inline constexpr codec::Layout<ServerConfigHeader, 5> SERVER_CONFIG_HEADER_LAYOUT{
    SERVER_CONFIG_HEADER_SIZE,
    {{
        KV_U32(ServerConfigHeader, version, 0),
        KV_U32(ServerConfigHeader, headerSize, 4),
        KV_TEXT(ServerConfigHeader, installVolume, 8, 1300),
        KV_U32(ServerConfigHeader, entrySize, 1308),
        KV_U32(ServerConfigHeader, entryCount, 1312),
    }}};
KV_CHECK_LAYOUT(SERVER_CONFIG_HEADER_LAYOUT, SERVER_CONFIG_HEADER_SIZE);

// The distribution server, after the header.
struct DistServerEntry {
  std::uint32_t networkNumber = 0;  // first four bytes of its network address, big-endian; 0 if unknown
  char serverName[304] = {};
};

inline constexpr codec::Layout<DistServerEntry, 2> DIST_SERVER_ENTRY_LAYOUT{
    DIST_SERVER_ENTRY_SIZE,
    {{
        KV_U32(DistServerEntry, networkNumber, 0),
        KV_TEXT(DistServerEntry, serverName, 4, 304),
    }}};
KV_CHECK_LAYOUT(DIST_SERVER_ENTRY_LAYOUT, DIST_SERVER_ENTRY_SIZE);

}  // namespace common
