// How the OS/2 library and the DOS requester report a result of the server core: a server's
// completion code c (1-255) as 0x8900 + c, the client's own codes (0x88xx) as they are.
// Header-only: both faces use it.
#pragma once

#include <cstdint>

#include "platform/netos/results.h"

namespace netos {

inline constexpr std::uint16_t FACE_SERVER_ERROR = 0x8900;

inline std::uint16_t FaceResult(KrResult rc) {
  if (rc == KR_SUCCESS || rc >= 0x8800) return rc;
  return static_cast<std::uint16_t>(FACE_SERVER_ERROR + (rc & 0xFF));
}

// Two bytes exchanged, as object types travel.
inline std::uint16_t SwapWord(std::uint16_t value) { return static_cast<std::uint16_t>((value >> 8) | (value << 8)); }
inline std::uint32_t SwapLong(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

}  // namespace netos
