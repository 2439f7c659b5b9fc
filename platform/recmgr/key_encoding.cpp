// Byte-sortable key encodings. Fixed-width segments keep their width, so the segments that follow
// line up; a zero-terminated string ends in one 0x00 that sorts below every byte it could hold.
#include "platform/recmgr/key_encoding.h"

namespace recmgr {

std::size_t TKeyDefinition::ValueLength() const {
  std::size_t length = 0;
  for (const auto& segment : segments) length += segment.length;
  return length;
}

void ExtractKeyValue(const TKeyDefinition& key, std::span<const std::uint8_t> record,
                     std::vector<std::uint8_t>& value) {
  value.clear();
  for (const auto& segment : key.segments) {
    if (static_cast<std::size_t>(segment.offset) + segment.length > record.size()) return;
    auto bytes = record.subspan(segment.offset, segment.length);
    value.insert(value.end(), bytes.begin(), bytes.end());
  }
}

namespace {

// Little-endian integers compare as their bytes from the most significant one down; the sign
// bit of a signed integer is flipped so that negatives sort below positives.
void EncodeLittleEndian(std::span<const std::uint8_t> bytes, bool isSigned, std::string& out) {
  for (std::size_t i = bytes.size(); i-- > 0;) {
    std::uint8_t b = bytes[i];
    if (isSigned && i + 1 == bytes.size()) b ^= 0x80;
    out.push_back(static_cast<char>(b));
  }
}

}  // namespace

void EncodeKeyValue(const TKeyDefinition& key, std::span<const std::uint8_t> value, std::string& encoded) {
  encoded.clear();
  std::size_t at = 0;
  for (const auto& segment : key.segments) {
    if (at + segment.length > value.size()) return;
    auto bytes = value.subspan(at, segment.length);
    at += segment.length;
    switch (segment.type) {
      case TSegmentType::String:
        encoded.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        break;
      case TSegmentType::Integer:
        EncodeLittleEndian(bytes, true, encoded);
        break;
      case TSegmentType::UnsignedBinary:
        EncodeLittleEndian(bytes, false, encoded);
        break;
      case TSegmentType::ZString:
        for (std::uint8_t b : bytes) {
          if (b == 0) break;
          encoded.push_back(static_cast<char>(b));
        }
        encoded.push_back('\0');
        break;
    }
  }
}

bool IsNullKeyValue(const TKeyDefinition& key, std::span<const std::uint8_t> value) {
  if (!key.nullable) return false;
  std::size_t at = 0;
  for (const auto& segment : key.segments) {
    for (std::size_t i = 0; i < segment.length; ++i, ++at)
      if (at >= value.size() || value[at] != segment.nullValue) return false;
  }
  return true;
}

}  // namespace recmgr
