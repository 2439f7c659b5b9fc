// Test fixtures of the workstation's stored files: a transfer log written record by record and a
// PC configuration block, both encoded through their layouts straight into the workstation root.
#pragma once

#include <array>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/wsacc/kvcfgacc.h"
#include "platform/wsacc/kvlogacc.h"

namespace kvtest {

inline void WriteTransferLog(const std::vector<wsacc::LogRecord>& records, std::size_t extraBytes = 0) {
  std::ofstream out(wsacc::TransferLogFilePath(), std::ios::binary | std::ios::trunc);
  for (const wsacc::LogRecord& record : records) {
    std::array<std::uint8_t, wsacc::LOG_RECORD_LENGTH> bytes{};
    codec::Encode(wsacc::LOG_RECORD_LAYOUT, record, bytes);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  for (std::size_t i = 0; i < extraBytes; ++i) out.put('\x5A');  // a partial record
}

inline void WritePcConfig(const wsacc::PcConfigBlock& block = {}) {
  std::array<std::uint8_t, wsacc::PC_CONFIG_LENGTH> bytes{};
  codec::Encode(wsacc::PC_CONFIG_LAYOUT, block, bytes);
  std::ofstream out(wsacc::PcConfigFilePath(), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A record of the given kind and qualifier at a time (year 0: no time).
inline wsacc::LogRecord MakeLogRecord(std::uint8_t kind, std::uint8_t qualifier = 0, int year = 0, int month = 1,
                                      int day = 1, int hour = 0, int minute = 0, int second = 0) {
  wsacc::LogRecord r;
  r.hasKind = 1;
  r.kind = kind;
  r.qualifier = qualifier;
  if (year != 0) {
    r.hasLogTime = 1;
    r.logYear = static_cast<std::uint16_t>(year);
    r.logMonth = static_cast<std::uint8_t>(month);
    r.logDay = static_cast<std::uint8_t>(day);
    r.logHour = static_cast<std::uint8_t>(hour);
    r.logMinute = static_cast<std::uint8_t>(minute);
    r.logSecond = static_cast<std::uint8_t>(second);
  }
  return r;
}

}  // namespace kvtest
