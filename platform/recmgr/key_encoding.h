// Keys of a record-manager file and their byte-sortable form.
//
// A key is one or more segments of the record. Its value is the segments' bytes one after the
// other, as the record holds them. Its encoding turns that value into bytes whose plain byte
// comparison (memcmp, then shorter first) gives the key's order: segment by segment, each by its
// type. The storage indexes only encodings, so every ordering rule lives here.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace recmgr {

enum class TSegmentType : std::uint8_t {
  String,          // bytes one by one over the whole segment
  Integer,         // signed little-endian
  UnsignedBinary,  // unsigned little-endian
  ZString,         // bytes up to the first NUL
};

struct TKeySegment {
  std::uint16_t offset = 0;  // in the record, counted from 0
  std::uint16_t length = 0;
  TSegmentType type = TSegmentType::String;
  std::uint8_t nullValue = 0;
};

struct TKeyDefinition {
  std::vector<TKeySegment> segments;
  bool duplicates = false;
  bool modifiable = false;
  bool nullable = false;  // a value made only of null bytes is left out of the key

  // Length of the key value: the segments' lengths added.
  std::size_t ValueLength() const;
};

// The key value of a record (whose length the caller has checked against the file's).
void ExtractKeyValue(const TKeyDefinition& key, std::span<const std::uint8_t> record,
                     std::vector<std::uint8_t>& value);

// The sortable encoding of a key value of ValueLength() bytes. Two values the key counts as
// equal (zero-terminated strings differing only after their NUL) encode the same.
void EncodeKeyValue(const TKeyDefinition& key, std::span<const std::uint8_t> value, std::string& encoded);

// True when the key is nullable and every byte of every segment is that segment's null value.
bool IsNullKeyValue(const TKeyDefinition& key, std::span<const std::uint8_t> value);

}  // namespace recmgr
