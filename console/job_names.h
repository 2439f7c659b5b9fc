// The names of the console's directories and files on the install volume. Paths without a drive
// letter are on the console's drive, which is current while jobs are built and submitted.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace console {

inline constexpr const char* PACKAGES_DIRECTORY = "\\KELVAN\\PACKAGES";
inline constexpr const char* JOBS_DIRECTORY = "\\KELVAN\\JOBS";

// "F:\KELVAN\PACKAGES" for drive F.
std::string PackagesDirectory(char consoleDrive);
// "F:\KELVAN\CONTROL\DISTRIB.JAF".
std::string JobAdminFilePath(char consoleDrive);
// "SD002A" for job 42: the job number's low 16 bits in four hex digits.
std::string JobName(std::uint16_t jobNumber);
// "\KELVAN\JOBS\SD002A".
std::string JobDirectory(std::uint16_t jobNumber);
// "\KELVAN\JOBS\SD002A\SD002A.JCF", as the queue job names it.
std::string QueueJobFilePath(std::uint16_t jobNumber);
// "F:\KELVAN\JOBS\SD002A\SD002A.JCF".
std::string JobControlPath(char consoleDrive, std::uint16_t jobNumber);

// Where a package's contents list or script lies: its field holds a bare name of the packages
// directory, or a path (with a backslash or a colon) that is used as it stands. False when the
// joined path would not fit a path field.
[[nodiscard]] bool PackageFilePath(std::string_view packagesDir, std::string_view value, std::string& path);

// The value in upper-case hex, zero-padded to at least `digits` digits, as "%N.NX" writes it.
std::string HexDigits(std::uint32_t value, int digits);
// Reads 1 to 8 hex digits of either case; false for anything else.
[[nodiscard]] bool ParseHexDigits(std::string_view text, std::uint32_t& value);

}  // namespace console
