// Where the six distribution databases live: "\KELVAN\KVDB\" on the distribution server's install
// volume, under the names every program opens them by.
#pragma once

#include <string>
#include <string_view>

namespace common {

inline constexpr const char* DATABASE_DIRECTORY = "\\KELVAN\\KVDB\\";

inline constexpr const char* SERVER_LIST_DB_FILE = "SDKRSRVR.DAT";
inline constexpr const char* CLIENT_LIST_DB_FILE = "SDKVCLNT.DAT";
inline constexpr const char* CLIENT_MAP_DB_FILE = "SDMAPCLT.DAT";
inline constexpr const char* NODES_DB_FILE = "NODES.DAT";
inline constexpr const char* REPORTS_DB_FILE = "REPORTS.DAT";
inline constexpr const char* ERRORS_DB_FILE = "ERRORS.DAT";

// "<drive>:\KELVAN\KVDB\<fileName>".
inline std::string DatabasePath(char drive, std::string_view fileName) {
  std::string path(1, drive);
  path += ':';
  path += DATABASE_DIRECTORY;
  path += fileName;
  return path;
}

}  // namespace common
