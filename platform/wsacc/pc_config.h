// The workstation's PC configuration block: 1351 bytes, stored as they are in PCCONFIG.DAT of the
// workstation root. The programs read only the named fields; the reserved bytes travel unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/codec.h"

namespace wsacc {

inline constexpr std::uint16_t PC_CONFIG_LENGTH = 1351;

struct PcConfigBlock {
  std::uint8_t reserved0[38] = {};
  char receiveDirectory[260] = {};  // received files go here when the connection names no path
  std::uint8_t reserved298[263] = {};
  char commConfigPath[260] = {};  // the communications configuration file
  std::uint8_t reserved821[511] = {};
  char defaultConnection[9] = {};  // used when the command line names no connection
  std::uint8_t nodeIdFlag = 0;     // non-zero: the workstation has a node id
  char nodeId[9] = {};
};

inline constexpr codec::Layout<PcConfigBlock, 8> PC_CONFIG_LAYOUT{
    PC_CONFIG_LENGTH,
    {{
        KV_RAW(PcConfigBlock, reserved0, 0, 38),
        KV_TEXT(PcConfigBlock, receiveDirectory, 38, 260),
        KV_RAW(PcConfigBlock, reserved298, 298, 263),
        KV_TEXT(PcConfigBlock, commConfigPath, 561, 260),
        KV_RAW(PcConfigBlock, reserved821, 821, 511),
        KV_TEXT(PcConfigBlock, defaultConnection, 1332, 9),
        KV_U8(PcConfigBlock, nodeIdFlag, 1341),
        KV_TEXT(PcConfigBlock, nodeId, 1342, 9),
    }}};
KV_CHECK_LAYOUT(PC_CONFIG_LAYOUT, PC_CONFIG_LENGTH);

}  // namespace wsacc
