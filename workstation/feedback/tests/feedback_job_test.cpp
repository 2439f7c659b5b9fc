// The feedback job's names and records, and the lookup of the files a run reads.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/tests/fixture_bytes.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "workstation/feedback/feedback_files.h"
#include "workstation/feedback/feedback_job.h"

namespace {

namespace fs = std::filesystem;
using namespace feedback;

// Checks the texts and records that go into a feedback job, then the rules for finding files.
// Names and numbers are compared through tables of cases, while the two records are encoded and
// compared with byte images built field by field at fixed offsets, so a moved field fails even
// when its value is right. The lookup cases need real files and use a fixture that builds a
// temporary workstation directory for each test; the others touch no disk.
TEST(FeedbackJob, NamesFromNumbers) {
  const struct {
    std::uint32_t number;
    const char* queue;
    const char* jobControlFile;
  } cases[] = {
      {0x0000ABCD, "0000abcd_SFQ", "SYS:KELVAN\\JOBS\\SDabcd\\SDabcd.JCF"},
      {0x1A3, "000001a3_SFQ", "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF"},
      {0, "00000000_SFQ", "SYS:KELVAN\\JOBS\\SD0000\\SD0000.JCF"},
      {0x12345678, "12345678_SFQ", "SYS:KELVAN\\JOBS\\SD12345678\\SD12345678.JCF"},  // at least four digits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FeedbackQueueName(c.number), c.queue);
    EXPECT_EQ(JobControlFilePath(c.number), c.jobControlFile);
  }
}

// The nine-character case shows that the ninth digit is ignored: shifting it in would drop the
// leading 1 and give 0x23456789. In "12G4" reading stops at G, which leaves 0x12.
TEST(FeedbackJob, JobNumberTextIsHexadecimal) {
  const struct {
    const char* text;
    std::uint32_t number;
  } cases[] = {{"1A3", 0x1A3}, {"1a3", 0x1A3}, {"0000ABCD", 0xABCD}, {"FFFFFFFF", 0xFFFFFFFF},
               {"123456789", 0x12345678},  // never more than eight characters
               {"12G4", 0x12}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseJobNumber(c.text), c.number) << c.text;
}

TEST(FeedbackJob, JobRecordAsEntered) {
  // The image covers the whole record, so a byte that changes outside the server id at 12, the six
  // time bytes from 16 and the path at 118 also fails the test.
  fixture::TBytes image(common::QUEUE_JOB_RECORD_SIZE);
  image.U32(12, 0xFFFFFFFF);
  for (std::size_t i = 16; i < 22; ++i) image.U8(i, 0xFF);
  image.Text(118, "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");
  std::array<std::uint8_t, common::QUEUE_JOB_RECORD_SIZE> bytes{};
  codec::Encode(common::QUEUE_JOB_LAYOUT, BuildFeedbackJobRecord(0x1A3), bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), image.Bytes());
}

TEST(FeedbackJob, HeaderCarriesTheRunAndTheClock) {
  // BuildFeedbackHeader reads the DOS clock itself, so the clock must be set before the header is
  // built for the time at offset 102 to be predictable.
  dos::SetClock(1700000000);
  TFeedbackJob job;
  job.jobNumber = 0x123456;  // only the low 16 bits travel
  job.userId = "JSMITH";
  job.serverName = "STAGE1";
  // The return code and the count lie next to each other, at 108 and 110; different values make an
  // exchange of the two visible.
  job.scriptReturnCode = 3;
  job.feedbackCount = 2;
  fixture::TBytes image(common::FEEDBACK_HEADER_SIZE);
  image.U16(0, 1).U16(2, 0x3456).Text(4, "JSMITH").Text(53, "STAGE1").U32(102, 1700000000);
  image.U16(106, 23).U16(108, 3).U16(110, 2).U16(241, 0);
  std::array<std::uint8_t, common::FEEDBACK_HEADER_SIZE> bytes{};
  codec::Encode(common::FEEDBACK_HEADER_LAYOUT, BuildFeedbackHeader(job, false), bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), image.Bytes());
}

// The cases cover both letter cases, the last letter (Z gives 26), paths with no drive and a digit
// in the drive's place.
TEST(FeedbackJob, DriveOfAServerPath) {
  const struct {
    const char* path;
    std::uint16_t drive;
  } cases[] = {{"F:\\KELVAN", 6}, {"f:", 6}, {"Z:X", 26}, {"\\KELVAN", CURRENT_DRIVE}, {"", CURRENT_DRIVE},
               {"1:\\X", NO_SUCH_DRIVE}};
  for (const auto& c : cases) EXPECT_EQ(DriveNumberOfPath(c.path), c.drive) << c.path;
}

// A workstation whose C: drive holds the files a case names; the current drive is C:.
class FeedbackFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string, and it
    // holds the real directory name afterwards.
    std::string pattern = (fs::temp_directory_path() / "kvfeedback-XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    ::setenv("KV_WORKSTATION", root_.c_str(), 1);
    // The reset comes after the variable names the new root, and TearDown resets again before it
    // deletes that root, so that one test's DOS state does not reach the next.
    dos::ResetForTests();
    fs::create_directories(root_ / "drives" / "C" / "KELVAN");
    fs::create_directories(root_ / "drives" / "C" / "LOGS");
  }
  void TearDown() override {
    dos::ResetForTests();
    fs::remove_all(root_);
  }
  // Takes a host path with '/' below drive C. The stream creates no directories, so a folder in
  // the path must be one that SetUp made.
  void Touch(const std::string& relative) { std::ofstream(root_ / "drives" / "C" / relative) << "x"; }

  fs::path root_;
};

// HERE.SFL lies in the root of C: and JOB.SFL in KELVAN alone, so the path returned shows which
// branch was taken. LOGS exists under its own name too, but FileExists rejects directories, so it
// takes the fallback.
TEST_F(FeedbackFilesTest, LookupFallsBackToKelvanOnlyWhenSet) {
  Touch("HERE.SFL");
  Touch("KELVAN/JOB.SFL");
  const struct {
    const char* name;
    const char* kelvan;
    const char* path;
  } cases[] = {
      {"HERE.SFL", "C:\\KELVAN", "HERE.SFL"},            // found under its own name
      {"JOB.SFL", "C:\\KELVAN", "C:\\KELVAN\\JOB.SFL"},
      {"JOB.SFL", "C:\\KELVAN\\", "C:\\KELVAN\\JOB.SFL"},  // no second '\'
      {"NONE.SFL", "C:\\KELVAN", "C:\\KELVAN\\NONE.SFL"},  // used whether or not it exists
      {"JOB.SFL", "", "JOB.SFL"},                         // KELVAN unset: never the drive's root
      {"LOGS", "C:\\KELVAN", "C:\\KELVAN\\LOGS"},          // a directory is no file
  };
  for (const auto& c : cases) EXPECT_EQ(LocateFeedbackFile(c.name, c.kelvan), c.path) << c.name << " " << c.kelvan;
}

TEST(FeedbackFiles, DefaultExtension) {
  EXPECT_EQ(WithDefaultExtension("JOB", ".SFL"), "JOB.SFL");
  EXPECT_EQ(WithDefaultExtension("JOB.LST", ".SFL"), "JOB.LST");
  EXPECT_EQ(WithDefaultExtension("C:\\A.B\\JOB", ".SFL"), "C:\\A.B\\JOB.SFL");
  // The dot at index 3 counts as an extension although nothing follows it, which lets a user name
  // a file without one.
  EXPECT_EQ(WithDefaultExtension("JOB.", ".SFL"), "JOB.");
}

}  // namespace
