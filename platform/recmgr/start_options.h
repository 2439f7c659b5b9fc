// RctStart's option string: "/m:32/p:2048/f:20/u:2/l:8".
//
// Each option is a slash, one letter (either case), a colon and a decimal number; each letter at
// most once. Only /f (files open at once) and /p (largest page size of a new file) change what
// the record manager does; /m, /u and /l are checked and kept.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/recmgr/recmgr.h"

namespace recmgr {

struct TStartOptions {
  std::uint16_t memoryKilobytes = 32;
  std::uint16_t maxPageSize = 4096;
  std::uint16_t maxOpenFiles = 20;
  std::uint16_t users = 2;
  std::uint16_t locks = 8;
};

RctStatus ParseStartOptions(std::string_view text, TStartOptions& out);

}  // namespace recmgr
