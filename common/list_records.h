// The list records of the distribution databases, all 103 bytes: ServerListRecord (SDKRSRVR.DAT),
// ClientListRecord (SDKVCLNT.DAT) and ClientMapRecord (SDMAPCLT.DAT). The installer fills them; the
// console reads the server and client lists.
//
// Key 0 of the server and client lists compares bytes 0 to 97 whole, NULs and what follows them
// included, so a record is only found again when it was built the same way: Encode zero-pads every
// text field after its NUL, and the trailing bytes are members so a record read and written back
// keeps them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/codec.h"

namespace common {

inline constexpr std::size_t LIST_RECORD_SIZE = 103;
inline constexpr std::size_t LIST_NAME_WIDTH = 49;  // 48 characters and the NUL

// ServerListRecord::flags (the word the console carries into its distribution lists).
inline constexpr std::uint16_t SERVER_LIST_FLAG_RELAY = 0x0001;
// ClientListRecord::flags
inline constexpr std::uint16_t CLIENT_LIST_FLAG_RELAY_CLIENT = 0x0001;  // a client of a relay server
// The bits a client keeps when a staging server takes it over from a relay server.
inline constexpr std::uint16_t CLIENT_LIST_FLAGS_KEPT_ON_TAKEOVER = 0x1110;

struct ServerListRecord {
  char serverName[LIST_NAME_WIDTH] = {};      // key 1
  char adjacentServer[LIST_NAME_WIDTH] = {};  // a relay server's staging server; empty otherwise; key 2
  std::uint16_t flags = 0;                    // SERVER_LIST_FLAG_*; key 3
  std::uint8_t reserved100[3] = {};
};

inline constexpr codec::Layout<ServerListRecord, 4> SERVER_LIST_RECORD_LAYOUT{
    LIST_RECORD_SIZE,
    {{
        KV_TEXT(ServerListRecord, serverName, 0, LIST_NAME_WIDTH),
        KV_TEXT(ServerListRecord, adjacentServer, 49, LIST_NAME_WIDTH),
        KV_U16(ServerListRecord, flags, 98),
        KV_RAW(ServerListRecord, reserved100, 100, 3),
    }}};
KV_CHECK_LAYOUT(SERVER_LIST_RECORD_LAYOUT, LIST_RECORD_SIZE);

struct ClientListRecord {
  char clientName[LIST_NAME_WIDTH] = {};  // key 1
  char serverName[LIST_NAME_WIDTH] = {};  // the staging or relay server that serves it; key 2
  std::uint16_t flags = 0;                // CLIENT_LIST_FLAG_*; key 3
  std::uint8_t reserved100[3] = {};
};

inline constexpr codec::Layout<ClientListRecord, 4> CLIENT_LIST_RECORD_LAYOUT{
    LIST_RECORD_SIZE,
    {{
        KV_TEXT(ClientListRecord, clientName, 0, LIST_NAME_WIDTH),
        KV_TEXT(ClientListRecord, serverName, 49, LIST_NAME_WIDTH),
        KV_U16(ClientListRecord, flags, 98),
        KV_RAW(ClientListRecord, reserved100, 100, 3),
    }}};
KV_CHECK_LAYOUT(CLIENT_LIST_RECORD_LAYOUT, LIST_RECORD_SIZE);

struct ClientMapRecord {
  char clientName[LIST_NAME_WIDTH] = {};  // key 0, unique
  char userName[LIST_NAME_WIDTH] = {};    // the user whose login script serves the client
  std::uint8_t reserved98[5] = {};
};

inline constexpr codec::Layout<ClientMapRecord, 3> CLIENT_MAP_RECORD_LAYOUT{
    LIST_RECORD_SIZE,
    {{
        KV_TEXT(ClientMapRecord, clientName, 0, LIST_NAME_WIDTH),
        KV_TEXT(ClientMapRecord, userName, 49, LIST_NAME_WIDTH),
        KV_RAW(ClientMapRecord, reserved98, 98, 5),
    }}};
KV_CHECK_LAYOUT(CLIENT_MAP_RECORD_LAYOUT, LIST_RECORD_SIZE);

}  // namespace common
