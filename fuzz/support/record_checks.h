// The codec's promises, checked on any bytes: every text member of a decoded record ends in a
// NUL inside its member, and a record decoded, encoded and decoded again encodes the same.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "platform/codec/codec.h"

namespace fuzzsupport {

template <typename R, std::size_t N>
void CheckTextsTerminated(const codec::Layout<R, N>& layout, const R& record) {
  const auto* base = reinterpret_cast<const unsigned char*>(&record);
  for (const auto& f : layout.fields) {
    if (f.kind != codec::FieldKind::Text) continue;
    bool terminated = false;
    for (std::size_t i = 0; i < f.memberSize && !terminated; ++i) terminated = base[f.memberOffset + i] == 0;
    KV_FUZZ_CHECK(terminated, std::string("text field without its NUL: ") + f.name);
  }
}

// Decodes `bytes` (cut or zero-padded to the record's size) and checks both promises.
template <typename R, std::size_t N>
R CheckRecordCodec(const codec::Layout<R, N>& layout, std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> stored(layout.size, 0);
  for (std::size_t i = 0; i < stored.size() && i < bytes.size(); ++i) stored[i] = bytes[i];
  R record;
  codec::Decode(layout, stored, record);
  CheckTextsTerminated(layout, record);
  std::vector<std::uint8_t> once(layout.size), twice(layout.size);
  codec::Encode(layout, record, once);
  R again;
  codec::Decode(layout, once, again);
  codec::Encode(layout, again, twice);
  KV_FUZZ_CHECK(once == twice, "a decoded record does not encode the same after a second decode");
  return record;
}

}  // namespace fuzzsupport
