// Names of the console's files: see job_names.h.
#include "console/job_names.h"

#include "common/server_files.h"
#include "console/path_helpers.h"

namespace console {

// Turns job numbers and file names into the console's paths, and hex text back into numbers. The
// job paths are built in layers from JobName: job 26 is "SD001A", which names both its directory
// and the .JCF file inside. The queue form has no drive, and JobControlPath puts the console's
// drive in front of it.
std::string HexDigits(std::uint32_t value, int digits) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string text;
  // Runs at least once, so zero gives "0" and not an empty text.
  do {
    text.insert(text.begin(), HEX[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  // Pads but does not cut: 0x12345 with four digits stays "12345".
  if (static_cast<int>(text.size()) < digits) text.insert(0, static_cast<std::size_t>(digits) - text.size(), '0');
  return text;
}

bool ParseHexDigits(std::string_view text, std::uint32_t& value) {
  value = 0;
  // Eight digits fill 32 bits exactly, so the multiplication below cannot overflow.
  if (text.empty() || text.size() > 8) return false;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return false;
    // "1a" gives 1, then 1 * 16 + 10 = 26. After a false return the value may hold the digits read
    // so far, so use it only on true.
    value = value * 16 + static_cast<std::uint32_t>(digit);
  }
  return true;
}

// The braces make a two-character string such as "F:"; parentheses would select the
// count-and-character constructor.
std::string PackagesDirectory(char consoleDrive) { return std::string{consoleDrive, ':'} + PACKAGES_DIRECTORY; }

std::string JobAdminFilePath(char consoleDrive) {
  return std::string{consoleDrive, ':'} + common::JOB_ADMIN_FILE_PATH;
}

std::string JobName(std::uint16_t jobNumber) { return "SD" + HexDigits(jobNumber, 4); }

std::string JobDirectory(std::uint16_t jobNumber) { return std::string(JOBS_DIRECTORY) + "\\" + JobName(jobNumber); }

std::string QueueJobFilePath(std::uint16_t jobNumber) {
  return JobDirectory(jobNumber) + "\\" + JobName(jobNumber) + ".JCF";
}

std::string JobControlPath(char consoleDrive, std::uint16_t jobNumber) {
  return std::string{consoleDrive, ':'} + QueueJobFilePath(jobNumber);
}

bool PackageFilePath(std::string_view packagesDir, std::string_view value, std::string& path) {
  // A backslash or colon marks a value that brings its own location, so packagesDir is ignored and
  // the value is kept as it stands.
  if (value.find_first_of("\\:") != std::string_view::npos) {
    if (value.size() > MAX_PATH_TEXT) return false;
    path.assign(value);
    return true;
  }
  return JoinPath(packagesDir, value, path);
}

}  // namespace console
