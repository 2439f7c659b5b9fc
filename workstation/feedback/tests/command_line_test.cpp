// The shared command line: usage text, digit arguments, exit codes.
#include <gtest/gtest.h>

#include <optional>

#include "workstation/feedback/command_line.h"

namespace {

using namespace feedback;

TEST(FeedbackCommandLine, UsageNamesTheProgramWithoutDirectoryOrExtension) {
  EXPECT_EQ(ProgramNameOf("/opt/kv/bin/kvfdbk", "x"), "kvfdbk");
  EXPECT_EQ(ProgramNameOf("C:\\KELVAN\\KVFDBK2.EXE", "x"), "KVFDBK2");
  EXPECT_EQ(ProgramNameOf("", "kvfdbk"), "kvfdbk");
  EXPECT_EQ(UsageText("kvfdbk"),
            "USAGE:\n   kvfdbk <ret code> <log rec num> <log filename> <sfl filename>\n");
}

TEST(FeedbackCommandLine, DecimalArguments) {
  const struct {
    const char* text;
    std::optional<std::uint16_t> value;
  } cases[] = {
      {"0", 0},          {"", 0},  // an empty argument counts as 0
      {"7", 7},          {"0012", 12},
      {"65535", 65535},  {"65536", std::nullopt},  // a record number past 16 bits names no record
      {"12a", std::nullopt}, {"-1", std::nullopt}, {" 1", std::nullopt}, {"1.0", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DecimalArgument(c.text), c.value) << '"' << c.text << '"';
}

TEST(FeedbackCommandLine, AFailureNeverExitsWithZero) {
  const struct {
    int result;
    int exitCode;
  } cases[] = {
      {0, 0},        {14, 14},     {255, 255},
      {0x8801, 0x01}, {0x89FC, 0xFC},  // a server's completion code
      {0x8800, 0x88},                   // low byte 0: the high byte tells the failure
      {256, 1},      {-1, 255},
  };
  for (const auto& c : cases) EXPECT_EQ(ExitCodeOf(c.result), c.exitCode) << c.result;
}

}  // namespace
