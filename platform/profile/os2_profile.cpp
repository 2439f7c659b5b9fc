// The OS/2 face of the profile files: the user profile kept as C:\OS2\OS2.INI.
#include "platform/profile/os2_profile.h"

#include <limits>
#include <string>
#include <string_view>

#include "platform/profile/profile_store.h"

namespace {

// Serves the OS/2 profile calls from the shared profile store, with the path and directory of the
// one user profile filled in. Text queries and writes are handed over whole and only the result is
// turned into the OS/2 form. Integer queries fetch the stored text and parse it here, so the
// default stands in for an absent key only, not for text without digits.
std::int32_t ParseSigned(std::string_view text) {
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value cannot overflow its 64 bits: "99999999999" stops at
    // 2147483647, "-99999999999" at 2147483648, which negates to the lowest 32-bit number.
    if (value > std::numeric_limits<std::int32_t>::max()) {
      value = std::numeric_limits<std::int32_t>::max() + std::int64_t{negative ? 1 : 0};
      break;
    }
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::uint32_t PrfQueryProfileString(const char* app, const char* key, const char* def, char* out,
                                    std::uint32_t room) {
  profile::TQueryAnswer answer = profile::QueryProfileString(profile::OS2_PROFILE_PATH, app, key, def, out, room);
  return answer.stored ? static_cast<std::uint32_t>(answer.length + 1) : 0;
}

bool PrfWriteProfileString(const char* app, const char* key, const char* value) {
  return profile::WriteProfileEntry(profile::OS2_PROFILE_PATH, profile::OS2_DIRECTORY, app, key, value);
}

std::int32_t PrfQueryProfileInt(const char* app, const char* key, std::int32_t def) {
  std::optional<std::string> value = profile::QueryProfileValue(profile::OS2_PROFILE_PATH, app, key);
  return value ? ParseSigned(*value) : def;
}
