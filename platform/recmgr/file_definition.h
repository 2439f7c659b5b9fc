// A record-manager file's definition, read from the file fileSpecification bytes of a create.
//
// ParseFileSpecification accepts only what the record manager can keep: every segment lies inside
// the record, every flag and type is known, each key's value fits a key buffer of
// RCT_MAX_KEY_LENGTH bytes, and the buffer holds every segment it announces. The bytes it read
// (header and segments, nothing after) are what a file stores, so a reopen parses the same.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/recmgr/key_encoding.h"
#include "platform/recmgr/recmgr.h"

namespace recmgr {

struct TFileDefinition {
  std::uint16_t recordLength = 0;
  std::uint16_t pageSize = 0;
  std::vector<TKeyDefinition> keys;
  std::vector<std::uint8_t> fileSpecification;  // the bytes parsed
};

// maxPageSize is the start option /p.
RctStatus ParseFileSpecification(std::span<const std::uint8_t> bytes, std::uint16_t maxPageSize,
                                 TFileDefinition& out);

}  // namespace recmgr
