// The values the profile writer puts in its key: each of another length, so that a file caught
// half written shows in its size as well as its text.
#pragma once

#include <string>

namespace profile::testing {

inline std::string WrittenValue(long i) { return "SERVER" + std::string(static_cast<std::size_t>(i % 13), 'X') + std::to_string(i); }

}  // namespace profile::testing
