// Key order per segment type: the byte-sortable encodings must order as the key types do.
#include "platform/recmgr/key_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace recmgr {
namespace {

using TBytes = std::vector<std::uint8_t>;

// Checks that key values turned into byte strings sort as their typed values do, and that values
// are cut out of records and recognised as null correctly. The ordering tests build a key
// definition, encode two values with EncodeKeyValue and compare the results as SQLite compares
// blobs. The remaining tests call ExtractKeyValue and IsNullKeyValue directly. No database is
// involved, so a failure here points at the encoding itself.
TKeyDefinition OneSegment(TSegmentType type, std::uint16_t length) {
  TKeyDefinition key;
  key.segments.push_back({0, length, type, 0});
  return key;
}

// Gives exactly -1, 0 or 1, since the tests compare it with `expected` and its negation.
// std::string compares its characters as unsigned bytes, so 0xE9 ranks above 'z' even where char
// is signed.
int Compare(const TKeyDefinition& key, const TBytes& a, const TBytes& b) {
  std::string ea, eb;
  EncodeKeyValue(key, a, ea);
  EncodeKeyValue(key, b, eb);
  // Blobs compare as memcmp of the shorter length, then shorter first: std::string's order.
  return ea < eb ? -1 : (ea == eb ? 0 : 1);
}

struct TOrderCase {
  const char* what;
  TSegmentType type;
  TBytes a;
  TBytes b;
  int expected;  // sign of a compared with b
};

TEST(KeyEncoding, OrdersEachSegmentTypeAsItsValues) {
  // Many pairs would sort wrongly as raw bytes: 255 is FF 00 and 256 is 00 01 in little-endian
  // order, and -1 is FF FF against 00 00 for zero. `b` must be as long as `a`, whose size sets the
  // segment's length.
  const TOrderCase cases[] = {
      {"int16 -1 < 0", TSegmentType::Integer, {0xFF, 0xFF}, {0x00, 0x00}, -1},
      {"int16 -32768 < -1", TSegmentType::Integer, {0x00, 0x80}, {0xFF, 0xFF}, -1},
      {"int16 255 < 256 (little-endian)", TSegmentType::Integer, {0xFF, 0x00}, {0x00, 0x01}, -1},
      {"int16 32767 > 1", TSegmentType::Integer, {0xFF, 0x7F}, {0x01, 0x00}, 1},
      {"int8 -128 < 127", TSegmentType::Integer, {0x80}, {0x7F}, -1},
      {"int32 -2 < 65536", TSegmentType::Integer, {0xFE, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x01, 0x00}, -1},
      {"int64 equal", TSegmentType::Integer, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}, 0},
      {"unsigned 0x8000 > 0x7FFF", TSegmentType::UnsignedBinary, {0x00, 0x80}, {0xFF, 0x7F}, 1},
      {"unsigned 1 < 0x0100", TSegmentType::UnsignedBinary, {0x01, 0x00}, {0x00, 0x01}, -1},
      {"unsigned 3 bytes", TSegmentType::UnsignedBinary, {0xFF, 0xFF, 0x00}, {0x00, 0x00, 0x01}, -1},
      {"string byte by byte", TSegmentType::String, {'A', 'B', 'C'}, {'A', 'B', 'D'}, -1},
      {"string bytes above 0x7F are large", TSegmentType::String, {0xE9, 'A', 'A'}, {'z', 'z', 'z'}, 1},
      {"string padding after NUL counts", TSegmentType::String, {'A', 0, 'X'}, {'A', 0, 0}, 1},
      {"zstring ignores bytes after NUL", TSegmentType::ZString, {'A', 0, 'X'}, {'A', 0, 0}, 0},
      {"zstring prefix sorts first", TSegmentType::ZString, {'A', 'B', 0, 0}, {'A', 'B', 'C', 0}, -1},
      {"zstring without NUL uses the width", TSegmentType::ZString, {'A', 'B', 'C', 'D'}, {'A', 'B', 'C', 0}, 1},
      {"zstring empty is lowest", TSegmentType::ZString, {0, 'Z', 'Z', 'Z'}, {0x01, 0, 0, 0}, -1},
  };
  for (const auto& c : cases) {
    auto key = OneSegment(c.type, static_cast<std::uint16_t>(c.a.size()));
    EXPECT_EQ(Compare(key, c.a, c.b), c.expected) << c.what;
    // The swapped pair must give the opposite sign, and equal values must stay equal.
    EXPECT_EQ(Compare(key, c.b, c.a), -c.expected) << c.what << " (reversed)";
  }
}

// A short zero-terminated first segment must not let the second segment decide against it.
TEST(KeyEncoding, SegmentsCompareInOrder) {
  TKeyDefinition key;
  key.segments = {{0, 2, TSegmentType::Integer, 0}, {2, 4, TSegmentType::ZString, 0}, {6, 2, TSegmentType::String, 0}};
  // job, name, tail
  const TBytes jobMinusOne = {0xFF, 0xFF, 'Z', 0, 0, 0, 'z', 'z'};
  // Its name is "AB" with a stray 'Q' after the zero byte, and its tail is the highest possible.
  // It must still sort below "ABC" with the lowest tail, because the name decides first; against
  // jobOneAbLowTail the names are equal despite the 'Q', so the tail decides.
  const TBytes jobOneAb = {0x01, 0x00, 'A', 'B', 0, 'Q', 0xFF, 0xFF};
  const TBytes jobOneAbc = {0x01, 0x00, 'A', 'B', 'C', 0, 0x00, 0x00};
  const TBytes jobOneAbLowTail = {0x01, 0x00, 'A', 'B', 0, 0, 0x00, 0x00};
  std::vector<TBytes> values = {jobOneAbc, jobOneAb, jobMinusOne, jobOneAbLowTail};
  std::sort(values.begin(), values.end(), [&](const TBytes& a, const TBytes& b) { return Compare(key, a, b) < 0; });
  EXPECT_EQ(values, (std::vector<TBytes>{jobMinusOne, jobOneAbLowTail, jobOneAb, jobOneAbc}));
}

TEST(KeyEncoding, ExtractsSegmentsFromTheRecordInKeyOrder) {
  TKeyDefinition key;
  // Segment offsets count from 0 here, and the segments are listed against record order: two bytes
  // at 4 give "ef", then one byte at 0 gives "a". The value follows the key's order, and its
  // length is the sum 2 + 1.
  key.segments = {{4, 2, TSegmentType::String, 0}, {0, 1, TSegmentType::String, 0}};
  const TBytes record = {'a', 'b', 'c', 'd', 'e', 'f', 'g'};
  TBytes value;
  ExtractKeyValue(key, record, value);
  EXPECT_EQ(value, (TBytes{'e', 'f', 'a'}));
  EXPECT_EQ(key.ValueLength(), 3u);
}

TEST(KeyEncoding, NullKeyIsEveryByteTheSegmentsNullValue) {
  TKeyDefinition key;
  key.nullable = true;
  // Each segment has its own null value, so the null key is two spaces and a zero byte. Three zero
  // bytes are not null, since the first segment expects spaces.
  key.segments = {{0, 2, TSegmentType::String, ' '}, {2, 1, TSegmentType::Integer, 0}};
  EXPECT_TRUE(IsNullKeyValue(key, TBytes{' ', ' ', 0}));
  EXPECT_FALSE(IsNullKeyValue(key, TBytes{' ', ' ', 1}));
  EXPECT_FALSE(IsNullKeyValue(key, TBytes{0, 0, 0}));
  // The same bytes that counted as null above no longer do once the key is not nullable.
  key.nullable = false;
  EXPECT_FALSE(IsNullKeyValue(key, TBytes{' ', ' ', 0}));
}

}  // namespace
}  // namespace recmgr
