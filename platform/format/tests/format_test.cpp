// Formatter: the run-time library's conversions, bounded output and formats that come from data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/format/format.h"

namespace {

using format::Arg;
using format::ArgKind;

// One call and both of its expected answers: the text Format returns and the verdict of
// FormatMatches on the same arguments.
struct Row {
  const char* fmt;
  std::vector<Arg> args;
  const char* expected;
  bool matches;  // what FormatMatches says about fmt with these arguments' kinds
};

// Format takes an initializer_list; the table keeps vectors, so spread one (up to six) into call.
template <typename T, typename Call>
auto Spread(const std::vector<T>& a, Call call) {
  // An initializer_list cannot be built from a length known at run time, hence a case for each
  // size. Its elements live just until the call returns, so call must not keep the list. The
  // longest row, with three * values and three arguments, uses all six.
  switch (a.size()) {
    case 0: return call({});
    case 1: return call({a[0]});
    case 2: return call({a[0], a[1]});
    case 3: return call({a[0], a[1], a[2]});
    case 4: return call({a[0], a[1], a[2], a[3]});
    case 5: return call({a[0], a[1], a[2], a[3], a[4]});
    default: return call({a[0], a[1], a[2], a[3], a[4], a[5]});
  }
}
std::string FormatRow(const char* fmt, const std::vector<Arg>& a) {
  return Spread(a, [&](std::initializer_list<Arg> list) { return format::Format(fmt, list); });
}
// The kinds come from the row's own arguments, so the check and the output are tested against the
// same list.
bool MatchesRow(const char* fmt, const std::vector<Arg>& a) {
  std::vector<ArgKind> kinds;
  for (const Arg& arg : a) kinds.push_back(arg.kind);
  return Spread(kinds, [&](std::initializer_list<ArgKind> list) { return format::FormatMatches(fmt, list); });
}

TEST(Format, ConversionsTable) {
  // Arg keeps a view of a std::string, not a copy, so this string must outlive rows. A temporary
  // in the table would be gone before the loop reads it.
  const std::string hours = "7";
  const Row rows[] = {
      // the programs' own formats
      {"SD%4.4X", {42}, "SD002A", true},
      {"%08.08u", {7}, "00000007", true},
      {"%02s:%02s", {hours, ""}, "07:00", true},
      {"%d", {0x8000}, "-32768", true},
      {"%d %u", {65535, 65535}, "-1 65535", true},
      {"%u", {-1}, "65535", true},
      {"%4.4X", {0x12345}, "2345", true},
      {"[%-10.10s]", {"ABCDEFGHIJKLMN"}, "[ABCDEFGHIJ]", true},
      {"[%-10.10s]", {"ABC"}, "[ABC       ]", true},
      {"\\CD%6.6lX.CDF", {0xABCDEL}, "\\CD0ABCDE.CDF", true},
      {"%06.6lX|%06.6lX", {0xABC, 0x1234567}, "000ABC|1234567", true},
      {"%08lx%s", {0xBEEF, ".X"}, "0000beef.X", true},
      {"%04lx", {0x1F}, "001f", true},
      {"%ld %lu", {-70000L, 0xFFFFFFFFu}, "-70000 4294967295", true},
      {"%li %lX", {-1, -1}, "-1 FFFFFFFF", true},
      {"%c:%s\\%s", {'F', "\\KELVAN", "JOBS"}, "F:\\KELVAN\\JOBS", true},
      {"%c%c", {65, 'b'}, "Ab", true},
      {"%02d:%02d", {5, 30}, "05:30", true},
      {"%2.2d|%3d|%-4d|", {7, -5, 12}, "07| -5|12  |", true},
      {"%05d %+d % d %+d", {-42, 3, 3, -3}, "-0042 +3  3 -3", true},
      {"%#x %#X %#o %#x", {255, 255, 8, 0}, "0xff 0XFF 010 0", true},
      {"%i %x %o", {-2, 0xABCD, 8}, "-2 abcd 10", true},
      {"%-12s|%5s|%05s", {"ab", "cd", "ef"}, "ab          |   cd|000ef", true},
      {"%-05s|", {"x"}, "x    |", true},
      {"%.0d|%.0u|%5.0d|%.0d", {0, 0, 0, 1}, "||     |1", true},
      {"%08.3d|%-08d|", {5, 5}, "     005|5       |", true},
      {"%*d|%-*s|%.*s", {4, 7, 3, "a", 2, "xyz"}, "   7|a  |xy", true},
      {"100%%", {}, "100%", true},
      {"(%s)", {static_cast<const char*>(nullptr)}, "((null))", true},
      // formats that do not fit their arguments: the conversion stays as written
      {"%s and %d", {}, "%s and %d", false},
      {"%s=%d", {"KEY"}, "KEY=%d", false},
      {"%d|%s", {"text", 5}, "%d|%s", false},
      {"%-10.10s|%s", {12, "ok"}, "%-10.10s|ok", false},
      {"%c", {"A"}, "%c", false},
      {"%*d", {"x", 5}, "%*d", false},
      {"50%", {}, "50%", false},
      {"%-5", {1}, "%-5", false},
      {"%f%d", {3}, "%f3", false},
      {"%99999d|%s", {"a"}, "%99999d|a", false},
      {"%s", {"a", "extra"}, "a", true},
  };
  // A row marked false must also come out with its unfitting conversion unchanged. Surplus
  // arguments are no mismatch, as the last row shows.
  for (const Row& row : rows) {
    EXPECT_EQ(FormatRow(row.fmt, row.args), row.expected) << row.fmt;
    EXPECT_EQ(MatchesRow(row.fmt, row.args), row.matches) << row.fmt;
  }
}

TEST(Format, BoundedOutputReturnsFullLength) {
  struct Bounded {
    std::size_t room;
    const char* stored;
  };
  // 42 is 2A in hex, so the full result is the six characters "SD002A". The rooms cover the NUL
  // alone, a cut in the middle, one short of fitting, an exact fit and spare space.
  for (const Bounded& b : {Bounded{1, ""}, Bounded{4, "SD0"}, Bounded{6, "SD002"}, Bounded{7, "SD002A"},
                           Bounded{20, "SD002A"}}) {
    char out[24];
    // Refilled for each room, so the byte just past the room is '#' unless Format wrote there. The
    // largest room, 20, keeps out[b.room] inside the 24 bytes.
    std::memset(out, '#', sizeof out);
    EXPECT_EQ(format::Format(out, b.room, "SD%4.4X", {42}), 6) << b.room;
    EXPECT_STREQ(out, b.stored);
    EXPECT_EQ(out[b.room], '#') << "wrote past room " << b.room;
  }
  // With room 0 not even the NUL may be stored, yet the length is still counted.
  char untouched = '#';
  EXPECT_EQ(format::Format(&untouched, 0, "%s", {"abc"}), 3);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(format::Format(nullptr, 0, "%d", {12345}), 5);
}

TEST(Format, HugeWidthFromArgumentStaysBoundedAndCheap) {
  char out[8];
  // The width is clamped to 4095: 4094 spaces and the "1". The room of 8 keeps the first seven
  // spaces and the NUL, so the digit itself is not stored.
  EXPECT_EQ(format::Format(out, sizeof out, "%*d", {1 << 30, 1}), 4095);
  EXPECT_STREQ(out, "       ");
}

}  // namespace
