// The Windows face of the profile files: WIN.INI and private profiles in the Windows directory
// or at a DOS path.
#include "platform/profile/win_profile.h"

#include <climits>
#include <string>
#include <string_view>

#include "platform/profile/profile_store.h"

namespace {

// Passed by the three WIN.INI calls below as an ordinary file argument; having no drive or
// directory, it resolves into the Windows directory like other bare names.
constexpr const char* WIN_INI = "WIN.INI";

// A null or empty file name falls back to WIN.INI, so the path helpers never see an empty name.
std::string_view FileName(const char* file) { return file != nullptr && *file != 0 ? file : WIN_INI; }

// A colon alone makes a name not bare: "C:KVINST.INI" is passed on as a DOS path although it has
// no backslash.
bool IsBareName(std::string_view name) { return name.find_first_of(":\\/") == std::string_view::npos; }

// A bare file name lies in the Windows directory, as Windows placed it.
std::string ProfilePath(const char* file) {
  std::string_view name = FileName(file);
  if (!IsBareName(name)) return std::string(name);
  return std::string(profile::WINDOWS_DIRECTORY) + "\\" + std::string(name);
}

// Stops at the first character that is not a digit: "12abc" gives 12, "-5" and "abc" give 0. Past
// the range it saturates, so "4294967296" gives UINT_MAX where unsigned has 32 bits. The check
// after each digit also keeps the wider accumulator from overflowing on long digit strings.
unsigned ParseUnsigned(std::string_view text) {
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > UINT_MAX) return UINT_MAX;
  }
  return static_cast<unsigned>(value);
}

}  // namespace

int GetPrivateProfileString(const char* app, const char* key, const char* def, char* out, int room,
                            const char* file) {
  // Must come before the cast to std::size_t below, which would turn a negative room into a huge
  // one.
  if (out == nullptr || room <= 0) return 0;
  const char* fallback = def != nullptr ? def : "";
  return static_cast<int>(
      profile::QueryProfileString(ProfilePath(file), app, key, fallback, out, static_cast<std::size_t>(room)).length);
}

int WritePrivateProfileString(const char* app, const char* key, const char* value, const char* file) {
  if (app == nullptr && key == nullptr && value == nullptr) return 1;  // nothing cached to flush
  const char* home = IsBareName(FileName(file)) ? profile::WINDOWS_DIRECTORY : "";
  return profile::WriteProfileEntry(ProfilePath(file), home, app, key, value) ? 1 : 0;
}

unsigned GetPrivateProfileInt(const char* app, const char* key, int def, const char* file) {
  std::optional<std::string> value = profile::QueryProfileValue(ProfilePath(file), app, key);
  // The default is used only when the entry is absent; a value without digits gives 0. A negative
  // default comes back converted, so -1 is returned as UINT_MAX.
  if (!value) return static_cast<unsigned>(def);
  return ParseUnsigned(*value);
}

int GetProfileString(const char* app, const char* key, const char* def, char* out, int room) {
  return GetPrivateProfileString(app, key, def, out, room, WIN_INI);
}

int WriteProfileString(const char* app, const char* key, const char* value) {
  return WritePrivateProfileString(app, key, value, WIN_INI);
}

unsigned GetProfileInt(const char* app, const char* key, int def) {
  return GetPrivateProfileInt(app, key, def, WIN_INI);
}
