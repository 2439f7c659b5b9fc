// Server paths as the DOS client takes them apart: "\\SERVER\VOLUME\DIRECTORY" forms, the
// "VOLUME:DIRECTORY" form the client hands out, and the clean-up of a path that a server or the
// shell returned.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kvfdbk {

// '/' becomes '\'; after the first ':' (the whole path without one) repeated '\' collapse, a "."
// component goes, a component of n dots (n >= 2) removes itself and the n - 1 components before
// it, and a trailing '\' goes. 0, or KR_PATH_ABOVE_ROOT (the path is left as it was).
std::uint16_t KrNormalisePath(std::string& path);

// "\\SRV\SYS\PUBLIC" -> "SRV" and "SYS:PUBLIC"; "\\SRV\SYS" -> "SRV" and "SYS:". False when the
// path does not name a server and a volume.
bool KrParseServerPath(std::string_view serverPath, std::string& server, std::string& volumePath);

// Splits the shell's "\\SRV\SYS:PUBLIC\UTIL" into the server path ("\\SRV\SYS\PUBLIC") and the
// relative part ("UTIL"): `levels` trailing directory levels, never more than follow the ':'
// (a negative `levels` takes everything after it). The separator at the split goes; a ':' left in
// the server part becomes '\'.
void SplitRelativePart(std::string_view fullPath, int levels, std::string& serverPath, std::string& relative);

// "SYS:PUBLIC" and "UTIL" -> "SYS:PUBLIC\UTIL"; "SYS:" and "UTIL" -> "SYS:UTIL".
std::string JoinServerPath(std::string_view volumePath, std::string_view relative);

}  // namespace kvfdbk
