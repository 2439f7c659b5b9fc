// The configuration-access library: reads the workstation's PC configuration block.
//
// The block is stored as its 1351 bytes, nothing else, in PCCONFIG.DAT of the workstation root
// (PcConfigFilePath). A file of any other size is refused rather than read in part.
#pragma once

#include <cstdint>
#include <filesystem>

#include "platform/wsacc/access_results.h"
#include "platform/wsacc/pc_config.h"

namespace wsacc {

// RC2 codes of KvCfgReadPcConfig.
inline constexpr std::uint16_t KVCFG_RC_BAD_LENGTH = 0x0601;  // the caller's length is not 1351
inline constexpr std::uint16_t KVCFG_RC_NO_CONFIG = 0x0602;   // the file cannot be opened
inline constexpr std::uint16_t KVCFG_RC_BAD_SIZE = 0x0603;    // the file is not 1351 bytes
inline constexpr std::uint16_t KVCFG_RC_READ_ERROR = 0x0604;

std::filesystem::path PcConfigFilePath();

// Fills the block from the stored configuration. RC1 0, or the system error number.
int KvCfgReadPcConfig(PcConfigBlock& block, std::uint16_t length, std::uint16_t& rc2);

}  // namespace wsacc
