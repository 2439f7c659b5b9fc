// Finding the install volume at start-up: the console's drive is mapped to SYS: to read the
// server configuration file, then to the install volume the file names.
//
// On return the drive letter is that of a live mapping, or 0 when none is left.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/result_codes.h"

namespace console {

// Room of ConsoleState::installVolume: 19 characters and the NUL.
inline constexpr std::size_t INSTALL_VOLUME_ROOM = 20;

// Maps the first free drive to SYS: and reads SYSTEM\KVSRVCFG.NET there. Without the file the
// install volume is SYS and the drive stays on SYS:. A file shorter than its 1316-byte header, of
// another version than 1, or whose volume name is empty or longer than 19 characters gives
// RC_READ_FAILED with the drive unmapped. Otherwise the drive is mapped to the named volume and the
// mapping's network result is returned; a failed first mapping is returned as it is.
ConsoleResult ReadServerConfig(std::uint16_t connection, char& driveLetter, char (&installVolume)[INSTALL_VOLUME_ROOM]);

}  // namespace console
