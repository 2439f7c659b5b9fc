// Reading one node's section of a job's script log, and the bounded row fields it is matched by.
#include "console/status/script_log.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/memory_blocks.h"
#include "console/status/status_rows.h"
#include "console/status/tests/status_world.h"

namespace status_test {
namespace {

using console::ReadIlfSection;

constexpr std::uint16_t JOB = 0x2A;

// ReadIlfSection gets the status as a list row holds it, filled with blanks to the full column;
// resize would also cut a longer text.
std::string Padded(std::string text) {
  text.resize(console::STATUS_TEXT_WIDTH, ' ');
  return text;
}

class ScriptLogTest : public TStatusWorld {
 protected:
  void TearDown() override {
    // The block must be released with FreeBlock, and only here, because the tests keep reading it
    // after ReadIlfSection returns.
    console::FreeBlock(logText_);
    TStatusWorld::TearDown();
  }
  // Passed to each ReadIlfSection call, which sets it on success and leaves it as it was on
  // failure.
  char* logText_ = nullptr;
};

TEST_F(ScriptLogTest, FindsTheSectionOfTheNodeWithTheRowsStatus) {
  // 23 hex is 35, SCRIPT_FAILED, and 16 hex is 22, SCRIPT_OK, so WS01 has one section of each. The
  // second one is still found with its name in lower case and blanks before its code.
  WriteLog(JOB, {"header line", "++++", "WS01", "23", "failed run", "++++", "++++", "ws01", "  16", "good run",
                 "second line", "++++X", "WS02", "16", "other node", "++++", "WS03", "no hex", "never"});
  struct Case {
    const char* node;
    const char* status;
    console::ConsoleResult result;
    const char* text;
  };
  // A name must match whole, so "WS0" does not find WS01. The awaiting status is 36, or 24 hex,
  // which no section has, so that search runs to the end of the file.
  const Case cases[] = {
      // Told apart by the status; a "++++" where a name was due starts the next try; any line
      // that begins with "++++" ends the text.
      {"WS01", "Script execution successful", console::RC_OK, "good run\r\nsecond line\r\n"},
      {"WS01", "SCRIPT EXECUTION FAILED", console::RC_OK, "failed run\r\n"},
      {"WS01", "Awaiting scheduled distribution time...", console::RC_END_OF_FILE, nullptr},
      {"WS02", "Script execution successful", console::RC_END_OF_FILE, nullptr},  // its "++++" line has more
      {"WS03", "Script execution successful", console::RC_END_OF_FILE, nullptr},  // no code
      {"WS0", "Script execution successful", console::RC_END_OF_FILE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.node) + " " + c.status);
    // The cases share logText_, so a failed search is checked against the block left by the last
    // successful one.
    char* previous = logText_;
    EXPECT_EQ(ReadIlfSection(JOB, c.node, Padded(c.status), logText_), c.result);
    if (c.text == nullptr) {
      EXPECT_EQ(logText_, previous) << "the earlier text stays";
      continue;
    }
    ASSERT_NE(logText_, nullptr);
    EXPECT_STREQ(logText_, c.text);
  }
}

TEST_F(ScriptLogTest, TextIsCutAtTheLimitAndAMissingLogIsAnOpenFailure) {
  // This runs before WriteLog, while the job has no log file yet.
  EXPECT_EQ(ReadIlfSection(JOB, "WS01", Padded("Script execution successful"), logText_), console::RC_OPEN_FAILED);
  EXPECT_EQ(logText_, nullptr);
  const std::string line(99, 'x');  // 101 bytes with CR LF
  std::vector<std::string> lines = {"++++", "WS01", "16"};
  // 400 lines of 101 bytes make 40,400, enough to go past the limit and force the cut.
  lines.insert(lines.end(), 400, line);
  WriteLog(JOB, lines);
  ASSERT_EQ(ReadIlfSection(JOB, "WS01", Padded("Script execution successful"), logText_), console::RC_OK);
  EXPECT_EQ(std::strlen(logText_), console::LOG_TEXT_LIMIT);
  EXPECT_EQ(std::string(logText_, 101), line + "\r\n");
}

TEST(IlfLines, ComparedWithoutCaseUpToTheFirstCrAndSeventyNineCharacters) {
  const std::string long79(79, 'N');
  const struct {
    std::string line;
    std::string text;
    bool match;
  } cases[] = {
      {"++++\r\n", "++++", true},
      {"++++", "++++", true},
      {"++++ \r\n", "++++", false},
      {"ws01\r\n", "WS01", true},
      {"WS01\rtrailing\r\n", "WS01", true},
      {long79 + "MORE\r\n", long79, true},
      {long79 + "\r\n", long79 + "M", false},
  };
  // The 79-character limit applies to the line alone: 79 N's and "MORE" match 79 N's, but a text
  // of 80 characters does not match a line of 79. A blank before the CR counts as a difference.
  for (const auto& c : cases) EXPECT_EQ(console::MatchIlfLine(c.line, c.text), c.match) << c.line;
}

TEST(StatusRows, FieldsAreCutToTheirWidthsAndStayInTheirColumns) {
  common::NodeRecord node;
  node.statusTime = DEC_25_0905;
  codec::CopyText(node.nodeName, "A-NODE-NAME-OF-TWENTY-SIX");
  node.detailCode = 65535;  // "%4d" of a 16-bit value
  const std::string detail = console::JobDetailRowText(node, std::string(60, 'S'));
  // The node name stops after 15 characters and the status text after 39, so the 60 S's cannot
  // push the code out of its column.
  EXPECT_EQ(detail, "12/25/26 09:05  A-NODE-NAME-OF-" + std::string(1, ' ') + std::string(39, 'S') + "    -1");

  common::ReportRecord report;
  report.scheduledTime = DEC_24_1830;
  report.succeededCount = 12345, report.failedCount = 1, report.nodeCount = 65535;
  common::JobControlRecord job;
  codec::CopyText(job.packageName, std::string(48, 'P'));
  codec::CopyText(job.distributionListPath, "F:\\KELVAN\\PACKAGES\\AVERYLONGLISTNAME.SDF");
  const std::string row = console::JobRowText(report, job);
  // The list name is the file name without folder and extension, cut to 7 characters, and a
  // five-digit count follows it with no blank. The node count 65535 prints as -1, like the detail
  // code above.
  EXPECT_EQ(row, "12/24/26 18:30    " + std::string(20, 'P') + "   AVERYLO" + "12345       1      -1");
  EXPECT_LE(row.size(), console::STATUS_ROW_WIDTH);

  console::TStatusRow bounded;
  bounded.Put(78, "ABCDEF");
  // A row ends at 80 characters: text put at 78 keeps two of its six, and text put at 200 lies
  // wholly outside and adds nothing.
  bounded.Put(200, "X");
  EXPECT_EQ(bounded.Text(), std::string(78, ' ') + "AB");
}

}  // namespace
}  // namespace status_test
