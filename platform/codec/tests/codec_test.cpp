// Record codec: byte-exact encoding of every field kind, bounded text, layout checks, DOS words.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/codec/codec.h"

namespace {

// One field of each kind, with a gap (byte 3) and members wider than their fields.
struct SampleRecord {
  std::uint8_t flag = 0;
  std::uint16_t word = 0;
  std::uint32_t count = 0;  // stored as u16: cut on encode
  std::int16_t delta = 0;
  std::int32_t offset = 0;  // stored as i16: sign-extended on decode
  std::int32_t big = 0;
  char name[6] = {};
  std::uint8_t raw[3] = {};
};

// The fields fill bytes 0 to 22 except for byte 3, and byte 23 is a tail gap. The word at offset 1
// is unaligned, which the codec allows because it moves stored integers byte by byte.
constexpr codec::Layout<SampleRecord, 8> SAMPLE_LAYOUT{
    24,
    {{KV_U8(SampleRecord, flag, 0), KV_U16(SampleRecord, word, 1), KV_U16(SampleRecord, count, 4),
      KV_I16(SampleRecord, delta, 6), KV_I16(SampleRecord, offset, 8), KV_I32(SampleRecord, big, 10),
      KV_TEXT(SampleRecord, name, 14, 6), KV_RAW(SampleRecord, raw, 20, 3)}}};
KV_CHECK_LAYOUT(SAMPLE_LAYOUT, 24);

// The values are picked to show conversions: count has a bit above its 16 stored ones, the
// negative numbers need their sign restored, and raw begins with a zero byte that must not end it
// as it would a text.
SampleRecord MakeSample() {
  SampleRecord r;
  r.flag = 0xA5;
  r.word = 0x1234;
  r.count = 0x0001BEEF;
  r.delta = -2;
  r.offset = -300;
  r.big = -0x12345678;
  codec::CopyText(r.name, "AB");
  r.raw[0] = 0x00;
  r.raw[1] = 0xFF;
  r.raw[2] = 0x7E;
  return r;
}

// Written out by hand so that encoder and decoder are each held to fixed bytes; a matching mistake
// in both would pass a mere round trip.
const std::vector<std::uint8_t> SAMPLE_BYTES = {
    0xA5,                    // flag
    0x34, 0x12,              // word
    0x00,                    // gap
    0xEF, 0xBE,              // count, cut to 16 bits
    0xFE, 0xFF,              // delta -2
    0xD4, 0xFE,              // offset -300
    0x88, 0xA9, 0xCB, 0xED,  // big -0x12345678
    'A', 'B', 0, 0, 0, 0,    // name, zero after the NUL
    0x00, 0xFF, 0x7E,        // raw
    0x00,                    // tail gap
};

TEST(RecordCodec, EncodesEveryFieldKindByteExact) {
  // The filler shows that Encode itself zeroes the gaps at bytes 3 and 23.
  std::vector<std::uint8_t> bytes(24, 0xCC);
  codec::Encode(SAMPLE_LAYOUT, MakeSample(), bytes);
  EXPECT_EQ(bytes, SAMPLE_BYTES);
}

TEST(RecordCodec, DecodesBackWithSignAndZeroExtension) {
  SampleRecord r;
  codec::Decode(SAMPLE_LAYOUT, SAMPLE_BYTES, r);
  EXPECT_EQ(r.flag, 0xA5);
  EXPECT_EQ(r.word, 0x1234);
  EXPECT_EQ(r.count, 0xBEEFu);  // zero-extended from u16
  EXPECT_EQ(r.delta, -2);
  // The stored word is 0xFED4; its top bit is set, so decoding fills the upper half to 0xFFFFFED4,
  // which is -300.
  EXPECT_EQ(r.offset, -300);    // sign-extended from i16 into 32 bits
  EXPECT_EQ(r.big, -0x12345678);
  EXPECT_STREQ(r.name, "AB");
  // Compared as memory, since a string comparison would stop at the first byte, which is zero.
  EXPECT_EQ(std::memcmp(r.raw, "\x00\xFF\x7E", 3), 0);
}

TEST(RecordCodec, EncodeCutsTextWithoutNulAndZeroesStaleBytes) {
  SampleRecord r = MakeSample();
  std::memcpy(r.name, "XYZ\0QQ", 6);  // stale bytes after the NUL
  std::vector<std::uint8_t> bytes(24);
  codec::Encode(SAMPLE_LAYOUT, r, bytes);
  EXPECT_EQ(std::memcmp(bytes.data() + 14, "XYZ\0\0\0", 6), 0);

  std::memcpy(r.name, "ABCDEF", 6);  // no NUL at all: the last byte gives way to one
  codec::Encode(SAMPLE_LAYOUT, r, bytes);
  EXPECT_EQ(std::memcmp(bytes.data() + 14, "ABCDE\0", 6), 0);
}

TEST(RecordCodec, DecodedTextEndsInNulEvenWhenStoredFieldHasNone) {
  std::vector<std::uint8_t> bytes = SAMPLE_BYTES;
  // All six stored bytes are letters, so the decoder copies them and then gives up the 'F' for the
  // NUL.
  std::memcpy(bytes.data() + 14, "ABCDEF", 6);
  SampleRecord r;
  codec::Decode(SAMPLE_LAYOUT, bytes, r);
  EXPECT_STREQ(r.name, "ABCDE");
}

TEST(RecordCodec, WrongSizeBufferGivesZeroesNotPartialData) {
  // One byte short of the layout's 24. Encode clears the buffer it was given and then stops.
  std::vector<std::uint8_t> bytes(23, 0xCC);
  codec::Encode(SAMPLE_LAYOUT, MakeSample(), bytes);
  EXPECT_EQ(bytes, std::vector<std::uint8_t>(23, 0));

  // Starts from a filled record, so the zeros below prove that Decode resets it before refusing
  // the size.
  SampleRecord r = MakeSample();
  codec::Decode(SAMPLE_LAYOUT, std::span<const std::uint8_t>(SAMPLE_BYTES).first(23), r);
  EXPECT_EQ(r.word, 0);
  EXPECT_STREQ(r.name, "");
}

TEST(RecordCodec, CopyTextIsBoundedAndReportsCuts) {
  struct Row {
    std::string_view text;
    std::string_view stored;
    bool fitted;
  };
  // A six-byte field has room for five characters and the NUL, so "ABCDE" is the longest text that
  // fits and "ABCDEF" the shortest that is cut.
  for (const Row& row : {Row{"", "", true}, Row{"ABCDE", "ABCDE", true}, Row{"ABCDEF", "ABCDE", false},
                         Row{"ABCDEFGHIJ", "ABCDE", false}}) {
    char field[6];
    std::memset(field, 'x', sizeof field);
    EXPECT_EQ(codec::CopyText(field, row.text), row.fitted) << row.text;
    EXPECT_EQ(codec::TextOf(field), row.stored);
    for (std::size_t i = row.stored.size(); i < sizeof field; ++i) EXPECT_EQ(field[i], 0) << row.text << " at " << i;

    // Larger than the span of 6 passed in, so a write beyond the span would show in byte 6.
    char room[8];
    std::memset(room, 'x', sizeof room);
    EXPECT_EQ(codec::CopyText(std::span<char>(room, 6), row.text), row.fitted);
    EXPECT_EQ(std::string_view(room), row.stored);
    EXPECT_EQ(room[6], 'x') << "wrote past the span";
  }
  EXPECT_FALSE(codec::CopyText(std::span<char>(), ""));  // no room even for the NUL
  char cleared[4] = {'x', 'x', 'x', 'x'};
  EXPECT_TRUE(codec::CopyText(std::span<char>(cleared), std::string_view()));  // a view with no pointer
  EXPECT_EQ(cleared[0], 0);
}

// Layouts that must be refused at compile time; each is checked as a constant expression.
struct BadRecord {
  std::uint16_t a = 0;
  std::uint16_t b = 0;
  std::uint8_t small = 0;
  char text[4] = {};
};
// a takes bytes 0 and 1, b takes 1 and 2, so they share byte 1.
constexpr codec::Layout<BadRecord, 2> OVERLAPPING{8, {{KV_U16(BadRecord, a, 0), KV_U16(BadRecord, b, 1)}}};
// 5 + 4 = 9, one byte past the record's 8.
constexpr codec::Layout<BadRecord, 1> OUTSIDE{8, {{KV_TEXT(BadRecord, text, 5, 4)}}};
constexpr codec::Layout<BadRecord, 1> NARROW_MEMBER{8, {{KV_U16(BadRecord, small, 0)}}};
// The member has four bytes and the field three. Text needs equal widths, whereas an integer
// member may be wider than its field.
constexpr codec::Layout<BadRecord, 1> TEXT_WIDTH_DIFFERS{8, {{KV_TEXT(BadRecord, text, 0, 3)}}};
// The accepted counterpart: b starts at byte 2, just where a ends, so touching fields do not count
// as overlapping.
constexpr codec::Layout<BadRecord, 2> ADJACENT{8, {{KV_U16(BadRecord, a, 0), KV_U16(BadRecord, b, 2)}}};
static_assert(!codec::LayoutIsSound(OVERLAPPING));
static_assert(!codec::LayoutIsSound(OUTSIDE));
static_assert(!codec::LayoutIsSound(NARROW_MEMBER));
static_assert(!codec::LayoutIsSound(TEXT_WIDTH_DIFFERS));
static_assert(codec::LayoutIsSound(ADJACENT));

TEST(DosDateTime, PacksAndUnpacksWords) {
  struct Row {
    codec::DosDateTime dt;
    std::uint16_t date, time;
  };
  // The first and last rows are the ends of the range. For 2107-12-31 the date is 127 << 9 | 12 <<
  // 5 | 31 = 0xFF9F. The seconds are even, because odd ones would not come back unchanged.
  const Row rows[] = {
      {{1980, 1, 1, 0, 0, 0}, 0x0021, 0x0000},
      {{1995, 7, 14, 13, 45, 58}, static_cast<std::uint16_t>(15 << 9 | 7 << 5 | 14),
       static_cast<std::uint16_t>(13 << 11 | 45 << 5 | 29)},
      {{2107, 12, 31, 23, 59, 58}, 0xFF9F, 0xBF7D},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(codec::PackDosDate(row.dt), row.date) << row.dt.year;
    EXPECT_EQ(codec::PackDosTime(row.dt), row.time) << row.dt.year;
    codec::DosDateTime back = codec::UnpackDosDateTime(row.date, row.time);
    EXPECT_EQ(back.year, row.dt.year);
    EXPECT_EQ(back.month, row.dt.month);
    EXPECT_EQ(back.day, row.dt.day);
    EXPECT_EQ(back.hour, row.dt.hour);
    EXPECT_EQ(back.minute, row.dt.minute);
    EXPECT_EQ(back.second, row.dt.second);
  }
}

TEST(DosDateTime, OddSecondsRoundDownAndOutOfRangeYearsClamp) {
  // The low five bits hold the seconds halved: 59 / 2 = 29, which unpacks to 58.
  EXPECT_EQ(codec::PackDosTime({1990, 1, 1, 0, 0, 59}) & 0x1F, 29);
  EXPECT_EQ(codec::PackDosDate({1970, 1, 1}), codec::PackDosDate({1980, 1, 1}));
  // 2200 is held at 2107, and 2107 - 1980 = 127. Unclamped, 220 would lose its top bit in the
  // seven-bit year and leave 92, the year 2072.
  EXPECT_EQ(codec::PackDosDate({2200, 1, 1}) >> 9, 127);
}

}  // namespace
