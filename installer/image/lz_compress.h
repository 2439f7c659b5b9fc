// The compressor of the expansion library's format (the "SZDD" head, then LZSS over a 4096-byte
// window that starts filled with blanks): what the installation image's build uses to put
// compressed files on its diskettes.
#pragma once

#include <string>
#include <string_view>

namespace installer {

// The compressed form of `data`; `lastChar` is the character a name ending in "_" stands for.
std::string CompressLz(std::string_view data, char lastChar);

}  // namespace installer
