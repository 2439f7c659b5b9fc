// The desktop's frames: what one side writes the other reads back whole, and a frame that lies
// about its lengths is refused rather than read past.
#include <gtest/gtest.h>

#include "platform/codec/codec.h"
#include "platform/win/desktop_protocol.h"

namespace {

using win::desktop::DecodeFrame;
using win::desktop::EncodeFrame;
using win::desktop::FrameType;
using win::desktop::TFrame;

TEST(DesktopFrameTest, FramesComeBackWholeAndOneAtATime) {
  TFrame first{FrameType::Send, 7, 0xFFFF, 0xC001, 0xFFFFFFFFFFFFFFFFull, 42, 0, "KvPeer", "caption"};
  TFrame second{FrameType::Reply, 8, 1, 0, 0, 0, 0, "", std::string("a\0b", 3)};
  std::string wire = EncodeFrame(first) + EncodeFrame(second);
  std::string partial = wire.substr(0, wire.size() - 1);
  bool bad = true;

  std::optional<TFrame> one = DecodeFrame(partial, bad);
  ASSERT_TRUE(one);
  EXPECT_FALSE(bad);
  EXPECT_EQ(one->type, FrameType::Send);
  EXPECT_EQ(one->seq, 7u);
  EXPECT_EQ(one->c, 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(one->text, "KvPeer");
  EXPECT_EQ(one->text2, "caption");
  EXPECT_FALSE(DecodeFrame(partial, bad));  // the second is one byte short: not yet
  EXPECT_FALSE(bad);

  std::optional<TFrame> whole = DecodeFrame(wire.erase(0, EncodeFrame(first).size()), bad);
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->text2, std::string("a\0b", 3));
  EXPECT_TRUE(wire.empty());
}

TEST(DesktopFrameTest, LyingLengthsAreRefused) {
  struct TCase {
    const char* name;
    std::size_t offset;  // of the u32 to overwrite
    std::uint32_t value;
  };
  const TCase cases[] = {
      {"length past the limit", 0, static_cast<std::uint32_t>(win::desktop::MAX_FRAME + 1)},
      {"length shorter than a header", 0, 8},
      {"first text past the frame", 50, 1000},
      {"second text past the frame", 54, 1000},
      {"texts shorter than the frame", 50, 0},
  };
  for (const TCase& testCase : cases) {
    std::string wire = EncodeFrame(TFrame{FrameType::Hello, 1, 0, 0, 0, 0, 0, "NAME", ""});
    codec::PutU32(reinterpret_cast<std::uint8_t*>(wire.data()) + testCase.offset, testCase.value);
    bool bad = false;
    EXPECT_FALSE(DecodeFrame(wire, bad)) << testCase.name;
    EXPECT_TRUE(bad) << testCase.name;
  }
}

}  // namespace
