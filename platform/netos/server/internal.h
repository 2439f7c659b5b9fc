// Helpers shared by the server core's files: name checks and the schema.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/netos/results.h"

namespace netos::detail {

// KR_INVALID_NAME for an empty or too long name or one with a character names may not hold,
// KR_WILDCARD_NOT_ALLOWED for '*' or '?'.
KrResult CheckName(std::string_view name, std::size_t maxLength);

// Four bytes most significant first, as IDs and network numbers travel.
inline void PutBigEndian32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

extern const char* const SERVER_SCHEMA;

}  // namespace netos::detail
