// Path helpers: see path_helpers.h. Nothing here touches the disk.
#include "console/path_helpers.h"

#include <cctype>

#include "console/job_names.h"
#include "platform/dos/ascii.h"

namespace console {

bool JoinPath(std::string_view directory, std::string_view name, std::string& result, std::size_t maxLength) {
  // Neither view may point into result, whose text is dropped before they are read.
  result.clear();
  const bool needsSeparator = directory.empty() || directory.back() != '\\';
  const std::size_t length = directory.size() + (needsSeparator ? 1 : 0) + name.size();
  // Tested before anything is appended, so a failed join leaves no partial path; a length of
  // exactly maxLength still fits.
  if (length > maxLength) return false;
  result.reserve(length);
  result.append(directory);
  if (needsSeparator) result.push_back('\\');
  result.append(name);
  return true;
}

std::string BaseNameNoExt(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return std::string(name.substr(0, name.find('.')));
}

void SplitPath(std::string_view path, std::string& directory, std::string& name) {
  const std::size_t slash = path.rfind('\\');
  if (slash == std::string_view::npos || slash == 0) {
    directory.clear();
    name.assign(path);
    return;
  }
  // The separator lands in neither part: "C:\B.SDF" gives "C:" and "B.SDF", and JoinPath puts the
  // backslash back.
  directory.assign(path.substr(0, slash));
  name.assign(path.substr(slash + 1));
}

bool IsClientListName(std::string_view name) {
  // The length, 2 + 6 + 4, comes first so that the substr calls below stay in range.
  if (name.size() != 12 || !dos::EqualsIgnoreCase(name.substr(0, 2), "CD")) return false;
  if (!dos::EqualsIgnoreCase(name.substr(8), ".CDF")) return false;
  for (char c : name.substr(2, 6))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool ParseJobNumber(std::string_view name, std::uint16_t& number) {
  number = 0;
  if (name.size() < 3) return false;
  std::string_view digits = name.substr(2);
  digits = digits.substr(0, digits.find('.'));
  std::uint32_t value = 0;
  // Four digits reach at most FFFF, so the cast to 16 bits loses nothing; on failure number stays
  // 0.
  if (digits.size() > 4 || !ParseHexDigits(digits, value)) return false;
  number = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace console
