// Result numbers shared by the configuration-access and log-access libraries.
//
// RC1 is 0 or a system error number (the DOS numbers of platform/dos, and these two besides);
// every failure of these libraries has a non-zero RC1, except the one that callers accept by
// name: RC2 KVLOG_RC_NO_RECORD with RC1 0 from a read or rewrite of a record that is not there.
#pragma once

#include <cstdint>

namespace wsacc {

inline constexpr int KVACC_INVALID_DATA = 13;        // a stored file of the wrong size
inline constexpr int KVACC_INVALID_PARAMETER = 87;   // a record length other than the record's

}  // namespace wsacc
