// Builds record images for tests straight from the offsets of the file tables, independently of
// the codec layouts under test: little-endian integers and NUL-padded texts at fixed offsets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fixture {

class TBytes {
 public:
  explicit TBytes(std::size_t size) : bytes_(size, 0) {}

  TBytes& U8(std::size_t offset, std::uint8_t value) {
    bytes_.at(offset) = value;
    return *this;
  }
  TBytes& U16(std::size_t offset, std::uint16_t value) {
    for (std::size_t i = 0; i < 2; ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
  }
  TBytes& U32(std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
  }
  // The text's bytes; the NUL and the padding are the zeros already there.
  TBytes& Text(std::size_t offset, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) bytes_.at(offset + i) = static_cast<std::uint8_t>(text[i]);
    return *this;
  }
  TBytes& Append(const TBytes& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
  }

  // Cut short or padded with zeros, for files that are not whole.
  TBytes& Resize(std::size_t size) {
    bytes_.resize(size, 0);
    return *this;
  }

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::size_t Size() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace fixture
