// Whole-record reads and writes over real DOS files in a temporary workstation.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/codec/record_io.h"

namespace {

// Checks record reads and writes with a 6-byte, two-field record against real files in a scratch
// workstation that is made anew for each test. WriteFile lays down whole records and, if asked,
// the start of a cut-off one; the tests reopen that file and check which ReadOutcome or DOS error
// comes back. The fixture itself keeps only the directory path, and the DOS layer finds that
// directory through KV_WORKSTATION.
struct PairRecord {
  std::uint16_t id = 0;
  char tag[4] = {};
};
constexpr codec::Layout<PairRecord, 2> PAIR_LAYOUT{6, {{KV_U16(PairRecord, id, 0), KV_TEXT(PairRecord, tag, 2, 4)}}};
KV_CHECK_LAYOUT(PAIR_LAYOUT, 6);

class RecordIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep test processes that run at the same time out of each
    // other's directories.
    root_ = std::filesystem::temp_directory_path() /
            ("kv_record_io_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    ::setenv("KV_WORKSTATION", root_.c_str(), 1);
    // The DOS layer caches its roots, so the reset follows the setenv; a root cached earlier could
    // otherwise still be in use.
    dos::ResetForTests();
  }
  void TearDown() override {
    dos::ResetForTests();
    std::filesystem::remove_all(root_);
  }

  // Writes `count` records and then `extra` bytes of a next one.
  void WriteFile(const char* path, int count, std::size_t extra) {
    dos::TDosFile file;
    ASSERT_EQ(dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE, false, file), dos::DOS_OK);
    for (int i = 0; i < count; ++i) {
      PairRecord r;
      r.id = static_cast<std::uint16_t>(100 + i);
      codec::CopyText(r.tag, "R" + std::to_string(i));
      ASSERT_EQ(codec::WriteRecord(file, PAIR_LAYOUT, r), dos::DOS_OK);
    }
    // `extra` may be at most 6, the length of this array, because the span below covers its first
    // `extra` bytes.
    const std::uint8_t tail[6] = {1, 2, 3, 4, 5, 6};
    if (extra > 0) {
      ASSERT_EQ(codec::WriteRecordBytes(file, std::span(tail, extra)), dos::DOS_OK);
    }
    ASSERT_EQ(file.Close(), dos::DOS_OK);
  }

  std::filesystem::path root_;
};

TEST_F(RecordIoTest, TellsWholeRecordsFromShortTailAndEnd) {
  WriteFile("C:\\PAIRS.DAT", 2, 3);
  dos::TDosFile file;
  ASSERT_EQ(dos::OpenFile("C:\\PAIRS.DAT", dos::OPEN_READ, file), dos::DOS_OK);
  std::uint64_t size = 0;
  ASSERT_EQ(file.GetSize(size), dos::DOS_OK);
  // Two records of 6 bytes and a tail of 3 make 15.
  EXPECT_EQ(size, 15u);
  PairRecord r;
  ASSERT_EQ(codec::ReadRecord(file, PAIR_LAYOUT, r), codec::ReadOutcome::Whole);
  EXPECT_EQ(r.id, 100);
  EXPECT_STREQ(r.tag, "R0");
  ASSERT_EQ(codec::ReadRecord(file, PAIR_LAYOUT, r), codec::ReadOutcome::Whole);
  EXPECT_EQ(r.id, 101);

  PairRecord untouched = r;
  EXPECT_EQ(codec::ReadRecord(file, PAIR_LAYOUT, r), codec::ReadOutcome::Short);
  EXPECT_EQ(r.id, untouched.id) << "a short record must not be decoded";
  // The short read used up the 3 tail bytes, so this one starts at the end of the file.
  EXPECT_EQ(codec::ReadRecord(file, PAIR_LAYOUT, r), codec::ReadOutcome::End);
}

TEST_F(RecordIoTest, ShortReadKeepsPartialBytesAndZeroesTheRest) {
  WriteFile("C:\\PART.DAT", 0, 4);
  dos::TDosFile file;
  ASSERT_EQ(dos::OpenFile("C:\\PART.DAT", dos::OPEN_READ, file), dos::DOS_OK);
  // The 0xCC fill makes the clearing visible: bytes the read left alone would still hold 0xCC, not
  // 0.
  std::vector<std::uint8_t> bytes(6, 0xCC);
  EXPECT_EQ(codec::ReadRecordBytes(file, bytes), codec::ReadOutcome::Short);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0}));
}

TEST_F(RecordIoTest, EmptyFileIsEndAndReadErrorIsFailed) {
  WriteFile("C:\\EMPTY.DAT", 0, 0);
  PairRecord r;
  {
    dos::TDosFile file;
    ASSERT_EQ(dos::OpenFile("C:\\EMPTY.DAT", dos::OPEN_READ, file), dos::DOS_OK);
    EXPECT_EQ(codec::ReadRecord(file, PAIR_LAYOUT, r), codec::ReadOutcome::End);
  }
  dos::TDosFile writeOnly;
  ASSERT_EQ(dos::OpenFile("C:\\EMPTY.DAT", dos::OPEN_WRITE, writeOnly), dos::DOS_OK);
  // The file is empty here too, so this also shows that a refused read is not mistaken for the end
  // of the file.
  EXPECT_EQ(codec::ReadRecord(writeOnly, PAIR_LAYOUT, r), codec::ReadOutcome::Failed);
}

TEST_F(RecordIoTest, WriteReportsTheRefusal) {
  WriteFile("C:\\RO.DAT", 1, 0);
  dos::TDosFile readOnly;
  ASSERT_EQ(dos::OpenFile("C:\\RO.DAT", dos::OPEN_READ, readOnly), dos::DOS_OK);
  EXPECT_EQ(codec::WriteRecord(readOnly, PAIR_LAYOUT, PairRecord{}), dos::DOSERR_ACCESS_DENIED);
  // A default-made TDosFile holds no descriptor, so the error is about the handle and not about
  // its access mode.
  dos::TDosFile closed;
  EXPECT_EQ(codec::WriteRecord(closed, PAIR_LAYOUT, PairRecord{}), dos::DOSERR_INVALID_HANDLE);
}

}  // namespace
