// Object, property and server names: upper case, bounded, with the characters a name may hold;
// DOS-style wildcard patterns for the scans; the network's time bytes.
#include "platform/dos/ascii.h"
#include "platform/dos/clock.h"
#include <string>

#include "platform/netos/server/internal.h"
#include "platform/netos/server/server.h"

namespace netos {

std::string UpperName(std::string_view name) { return dos::ToUpperAscii(name); }

bool MatchesNamePattern(std::string_view pattern, std::string_view name) {
  // Iterative '*' matching with one backtrack point: linear in practice, never recursive.
  std::size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  auto same = [](char a, char b) { return dos::ToUpperAscii(a) == dos::ToUpperAscii(b); };
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || same(pattern[p], name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace detail {

KrResult CheckName(std::string_view name, std::size_t maxLength) {
  if (name.empty() || name.size() > maxLength) return KR_INVALID_NAME;
  for (char c : name) {
    if (c == '*' || c == '?') return KR_WILDCARD_NOT_ALLOWED;
    // Blanks, control and non-ASCII characters: a name the network's utilities could not type.
    if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) return KR_INVALID_NAME;
    if (std::string_view("/\\:,;").find(c) != std::string_view::npos) return KR_INVALID_NAME;
  }
  return KR_SUCCESS;
}

}  // namespace detail

void PutNetworkTime(std::uint8_t* out, std::int64_t secondsSinceEpoch) {
  const std::tm tm = dos::LocalTime(secondsSinceEpoch);
  int year = tm.tm_year < 0 ? 0 : (tm.tm_year > 255 ? 255 : tm.tm_year);
  out[0] = static_cast<std::uint8_t>(year);
  out[1] = static_cast<std::uint8_t>(tm.tm_mon + 1);
  out[2] = static_cast<std::uint8_t>(tm.tm_mday);
  out[3] = static_cast<std::uint8_t>(tm.tm_hour);
  out[4] = static_cast<std::uint8_t>(tm.tm_min);
  out[5] = static_cast<std::uint8_t>(tm.tm_sec);
}

}  // namespace netos
