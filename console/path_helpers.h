// Path helpers shared by the console and its script editor. Paths are DOS paths with backslashes;
// a path that goes into a record's path field holds at most MAX_PATH_TEXT characters, and a join
// that would not fit fails instead of being cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace console {

// A path field of the records is 129 bytes, its NUL included.
inline constexpr std::size_t MAX_PATH_TEXT = 128;

// The directory, one backslash unless the directory already ends in one, and the name. False (and
// the result left empty) when the joined path would be longer than maxLength.
[[nodiscard]] bool JoinPath(std::string_view directory, std::string_view name, std::string& result,
                            std::size_t maxLength = MAX_PATH_TEXT);

// The part after the last backslash (the whole path when there is none), cut at its first '.'.
std::string BaseNameNoExt(std::string_view path);

// Splits at the last backslash when it is not the first character: "\A\B.SDF" gives "\A" and
// "B.SDF"; "LIST.SDF" and "\LIST.SDF" give an empty directory and the whole path as name.
void SplitPath(std::string_view path, std::string& directory, std::string& name);

// "CD" + six hex digits + ".CDF", either case: the only names a distribution list's client list
// file may have (anything else read from a list file is not used as a file name).
bool IsClientListName(std::string_view name);

// The job number of a job file name: the characters after "SD" up to the first '.', read as
// hexadecimal ("SD002A.JCF" gives 42). False when they are not one to four hex digits.
[[nodiscard]] bool ParseJobNumber(std::string_view name, std::uint16_t& number);

}  // namespace console
