// The job counter in DISTRIB.JAF, from which the console draws job numbers 1 to 65535.
//
// The file is opened per call and closed on every path. Only the counter changes; the other 14
// bytes are written back as read. There is no lock: two consoles that draw at the same moment can
// get the same number, as they always could.
#pragma once

#include <cstdint>

#include "common/server_files.h"
#include "console/result_codes.h"
#include "platform/dos/dos.h"

namespace console {

// Reads the 16-byte record from DISTRIB.JAF on the console's drive: RC_OPEN_FAILED, RC_READ_FAILED.
// With keepOpen the file is opened for update, held deny-all, and left open in *keepOpen on
// success. While another process holds it so, the open is tried again for up to two seconds.
ConsoleResult ReadJobAdminFile(char consoleDrive, common::JobAdminRecord& record, dos::TDosFile* keepOpen = nullptr);

// Advances the counter (past 65535, and from a counter of 0, to 1), writes it back and gives the
// new job number, used up from this moment whether or not its job is built: RC_OPEN_FAILED,
// RC_READ_FAILED, RC_WRITE_FAILED. The record holds the file's new contents on success. Consoles
// advancing the counter at once each get a number of their own.
ConsoleResult AllocateJobNumber(char consoleDrive, common::JobAdminRecord& record, std::uint16_t& jobNumber);

}  // namespace console
