// DOS name rules: the characters DOS forbids, what an 8.3 name is, the name DOS made of a name,
// and the device names. Case folding is ascii.h's.
#include "platform/dos/internal.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dos::detail {

bool IsForbiddenNameChar(unsigned char c) {
  // Looked up for every character of every path: a table, not a search.
  static constexpr auto FORBIDDEN = [] {
    std::array<bool, 256> table{};
    for (int i = 0; i < 0x20; ++i) table[i] = true;
    // Bytes from 0x7F up stay allowed. Callers cast to unsigned char first, because a negative
    // char would index outside the table.
    for (unsigned char f : std::string_view("\"*:<>?|\\/")) table[f] = true;
    return table;
  }();
  return FORBIDDEN[c];
}

bool IsShortName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  // "README." fails here, while "README" passes with the same empty extension.
  if (dot != std::string_view::npos && ext.empty()) return false;
  // The dot in this list catches a second dot: "A.B.C" splits into "A" and "B.C", which is short
  // enough to pass the length test.
  for (std::string_view part : {base, ext})
    for (char c : part)
      if (IsForbiddenNameChar(static_cast<unsigned char>(c)) || std::strchr(" +,.;=[]", c) != nullptr) return false;
  return true;
}

DosResult DosNameOf(std::string_view name, std::string& dosName) {
  dosName.clear();
  // Only one dot goes. "." and ".." are left whole and then refused below for their empty base.
  if (name.ends_with('.') && name != "." && name != "..") name.remove_suffix(1);
  const std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) return DOSERR_PATH_NOT_FOUND;
  // The full parts are checked before the cut, so a bad character beyond the eighth still refuses
  // the name.
  for (std::string_view part : {base, ext})
    for (char c : part)
      if (IsForbiddenNameChar(static_cast<unsigned char>(c)) || std::strchr(" +,;=[]", c) != nullptr)
        return DOSERR_PATH_NOT_FOUND;
  // "LongFileName.text" becomes "LONGFILE.TEX".
  dosName = ToUpperAscii(base.substr(0, 8));
  if (!ext.empty()) dosName += "." + ToUpperAscii(ext.substr(0, 3));
  return DOS_OK;
}

TDevice DeviceOf(std::string_view name) {
  static constexpr std::string_view DEVICES[] = {"CON",  "AUX",  "PRN",  "LPT1", "LPT2",  "LPT3",
                                                 "COM1", "COM2", "COM3", "COM4", "CLOCK$"};
  // Everything from the first dot on is ignored, so "nul.txt" is NUL. The rest must match whole:
  // "COM1.LOG" is a device, "COM10" is not.
  const std::string base = ToUpperAscii(name.substr(0, name.find('.')));
  if (base == "NUL") return TDevice::NUL;
  for (std::string_view device : DEVICES)
    if (base == device) return TDevice::OTHER;
  return TDevice::NONE;
}

}  // namespace dos::detail
