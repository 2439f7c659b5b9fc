// The send file list module through its public calls, on real list files of a throw-away
// workstation's C: drive: handles, exclusive open and the twin, records, and the search.
#include "workstation/sfl/send_file_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/wsacc/tests/temp_workstation.h"

namespace sfl {
namespace {

namespace fs = std::filesystem;

// The root of C: is looked up on the first call and kept for the whole run, so the drive must be
// set up by then and stay where it is.
const fs::path& ListsDir() {
  static const fs::path dir = dos::QueryDrive('C').value().root / "LISTS";
  return dir;
}

// Reads the file past the module, in binary, so that a test can check the exact stored bytes. A
// file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadHostBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file, and an empty vector leaves a file of length 0. The stream closes on
// return, so the module finds the bytes in place.
void WriteHostBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Fields not named here stay zero or empty; the length word and the time are left for the append
// to stamp.
SendFileListRecord MakeRecord(std::string_view fileName, std::string_view userId, std::uint8_t status = 0) {
  SendFileListRecord r;
  r.status = status;
  codec::CopyText(r.fileName, fileName);
  codec::CopyText(r.userId, userId);
  return r;
}

// One registered, opened list; released again by the fixture.
class SflTest : public ::testing::Test {
 protected:
  // Tests share the one directory, so lists left by the previous test are removed first. The fixed
  // clock makes the stamped times predictable.
  void SetUp() override {
    fs::remove_all(ListsDir());
    fs::create_directories(ListsDir());
    dos::SetClock(740'000'000);  // 1993-06-13 19:33:20 UTC
  }
  void TearDown() override {
    // The handles outlive a fixture object, so each one is released, whether the test used it or
    // not; the codes for free handles are ignored. Tests that expect to be given handle 8 first
    // depend on this.
    for (std::uint16_t h = 1; h <= SFL_HANDLE_COUNT; ++h) {
      std::uint16_t rc2 = 0;
      ReleaseSflHandle(h, rc2);
    }
  }

  // EXPECT is used because gtest's ASSERT macros cannot return from a function that has a value,
  // so after a failure the test goes on with whatever handle it got.
  std::uint16_t Register(std::string_view name) {
    std::uint16_t handle = 0, rc2 = 0;
    EXPECT_EQ(AllocateSflHandle(handle, name, rc2), 0);
    EXPECT_EQ(rc2, 0);
    return handle;
  }
  // Registers and opens in one step, for tests where both must succeed. The handle stays open
  // until the test or TearDown gives it up.
  std::uint16_t OpenList(std::string_view name, std::uint16_t mode) {
    std::uint16_t handle = Register(name), rc2 = 0;
    EXPECT_EQ(OpenSendFileList(handle, mode, rc2), 0);
    EXPECT_EQ(rc2, 0);
    return handle;
  }
  // The record is taken by value, so the number and time that the append fills in do not reach the
  // caller. A failed ASSERT leaves this helper only, not the test that called it.
  void Append(std::uint16_t handle, SendFileListRecord record) {
    std::uint16_t rc2 = 0;
    ASSERT_EQ(AppendSflRecord(handle, record, rc2), 0);
    ASSERT_EQ(rc2, 0);
  }
};

// ---- handles --------------------------------------------------------------------------------

TEST_F(SflTest, HandlesAreGivenFromEightDownAndANinthIsRefused) {
  // Registering opens nothing, so the names need no files behind them.
  for (std::uint16_t expected = 8; expected >= 1; --expected)
    EXPECT_EQ(Register("C:\\LISTS\\L" + std::to_string(expected) + ".SFL"), expected);
  std::uint16_t handle = 0, rc2 = 0;
  // The refusal comes in rc2 while the call itself returns 0; errors from DOS come in the return
  // value instead, as the test of an overlong name shows.
  EXPECT_EQ(AllocateSflHandle(handle, "C:\\LISTS\\NINTH.SFL", rc2), 0);
  EXPECT_EQ(rc2, SFL_RC_NO_HANDLE);

  // A released handle is the highest free one again.
  ASSERT_EQ(ReleaseSflHandle(6, rc2), 0);
  EXPECT_EQ(rc2, 0);
  // Only 6 is free at this point, so this shows that a released handle is used again, while the
  // loop above shows the order.
  EXPECT_EQ(Register("C:\\LISTS\\AGAIN.SFL"), 6);
}

// The comparison is on the name as given, ignoring case. A different spelling of the same file,
// such as one without the drive, is accepted, as AListIsOpenedExclusively relies on.
TEST_F(SflTest, ANameAlreadyRegisteredInAnotherCaseIsRefused) {
  Register("C:\\LISTS\\Job.sfl");
  std::uint16_t handle = 0, rc2 = 0;
  EXPECT_EQ(AllocateSflHandle(handle, "c:\\lists\\JOB.SFL", rc2), 0);
  EXPECT_EQ(rc2, SFL_RC_NAME_IN_USE);
}

TEST_F(SflTest, ANameTooLongToKeepWholeIsRefused) {
  std::uint16_t handle = 0, rc2 = 0;
  // "C:\" is 3 characters, so this name has 256 and the next one 255, the longest that is
  // accepted.
  EXPECT_EQ(AllocateSflHandle(handle, "C:\\" + std::string(253, 'A'), rc2), dos::DOSERR_FILENAME_TOO_LONG);
  // Getting handle 8 also shows that the refused call used up no handle.
  EXPECT_EQ(Register("C:\\" + std::string(252, 'A')), 8);
}

TEST_F(SflTest, EachOperationChecksItsHandleInOrder) {
  const std::uint16_t registered = Register("C:\\LISTS\\REG.SFL");
  const std::uint16_t appending = OpenList("C:\\LISTS\\APP.SFL", SFL_MODE_APPEND);
  // Update mode is used first because read mode would not create the missing file; the list is
  // then closed and opened again for reading.
  const std::uint16_t readOnly = OpenList("C:\\LISTS\\RO.SFL", SFL_MODE_UPDATE);  // creates it
  std::uint16_t rc2 = 0;
  ASSERT_EQ(CloseSendFileList(readOnly, rc2), 0);
  ASSERT_EQ(OpenSendFileList(readOnly, SFL_MODE_READ, rc2), 0);

  SendFileListRecord record;
  SflSelection selection;
  // Wrapping each call in a function of its rc2 alone lets operations with different parameters
  // share one table.
  struct Case {
    const char* what;
    std::function<int(std::uint16_t&)> call;
    std::uint16_t expectedRc2;
  };
  // The handles in use are 8, 7 and 6, so handle 1 is free. Both opened lists are empty, so record
  // 1 lies beyond their end, yet the rewrites report the wrong mode: the mode is checked before
  // the record number.
  const std::vector<Case> cases = {
      {"handle 0", [&](std::uint16_t& c) { return ReadSflRecord(0, record, 1, c); }, SFL_RC_BAD_HANDLE},
      {"handle 9", [&](std::uint16_t& c) { return CloseSendFileList(9, c); }, SFL_RC_BAD_HANDLE},
      {"free handle", [&](std::uint16_t& c) { return ReleaseSflHandle(1, c); }, SFL_RC_BAD_HANDLE},
      {"read, not open", [&](std::uint16_t& c) { return ReadSflRecord(registered, record, 1, c); }, SFL_RC_NOT_OPEN},
      {"close, not open", [&](std::uint16_t& c) { return CloseSendFileList(registered, c); }, SFL_RC_NOT_OPEN},
      {"find, not open", [&](std::uint16_t& c) { return FindFirstSflRecord(registered, selection, record, c); },
       SFL_RC_NOT_OPEN},
      {"open twice", [&](std::uint16_t& c) { return OpenSendFileList(appending, SFL_MODE_READ, c); },
       SFL_RC_ALREADY_OPEN},
      {"rewrite in append mode", [&](std::uint16_t& c) { return WriteSflRecord(appending, record, 1, c); },
       SFL_RC_WRONG_MODE},
      {"rewrite in read mode", [&](std::uint16_t& c) { return WriteSflRecord(readOnly, record, 1, c); },
       SFL_RC_WRONG_MODE},
      {"append in read mode", [&](std::uint16_t& c) { return AppendSflRecord(readOnly, record, c); },
       SFL_RC_WRONG_MODE},
      {"find-next before find-first", [&](std::uint16_t& c) { return FindNextSflRecord(appending, record, c); },
       SFL_RC_NO_CURRENT},
  };
  for (const Case& c : cases) {
    // A fresh 0 for each case keeps a code from the case before from passing as this one's.
    std::uint16_t code = 0;
    EXPECT_EQ(c.call(code), 0) << c.what;
    EXPECT_EQ(code, c.expectedRc2) << c.what;
  }
  EXPECT_EQ(fs::file_size(ListsDir() / "RO.SFL"), 0u) << "a refused append wrote nothing";
}

// ---- opening --------------------------------------------------------------------------------

TEST_F(SflTest, AMissingListIsCreatedOnlyForUpdateAndAppend) {
  std::uint16_t rc2 = 0;
  const std::uint16_t read = Register("C:\\LISTS\\NONE.SFL");
  // A missing file is a DOS error, so it comes in the return value and rc2 stays 0.
  EXPECT_EQ(OpenSendFileList(read, SFL_MODE_READ, rc2), dos::DOSERR_FILE_NOT_FOUND);
  EXPECT_EQ(rc2, 0);
  EXPECT_FALSE(fs::exists(ListsDir() / "NONE.SFL"));
  SendFileListRecord record;
  EXPECT_EQ(ReadSflRecord(read, record, 1, rc2), 0);
  EXPECT_EQ(rc2, SFL_RC_NOT_OPEN) << "a failed open leaves the handle registered, not open";

  for (std::uint16_t mode : {SFL_MODE_UPDATE, SFL_MODE_APPEND}) {
    // The mode's number goes into the name, so the second round cannot find the file that the
    // first one created.
    const std::string name = "NEW" + std::to_string(mode) + ".SFL";
    OpenList("C:\\LISTS\\" + name, mode);
    ASSERT_TRUE(fs::exists(ListsDir() / name));
    EXPECT_EQ(fs::file_size(ListsDir() / name), 0u);
  }
}

TEST_F(SflTest, AListIsOpenedExclusively) {
  const std::uint16_t first = OpenList("C:\\LISTS\\ROUTER.SFL", SFL_MODE_UPDATE);
  // The twin is written after the list is open, so it can only be the second open that would touch
  // it.
  WriteHostBytes(ListsDir() / "ROUTER.TMP", std::vector<std::uint8_t>(256, 7));

  // Another spelling of the same file gets a handle of its own but cannot open it.
  const std::uint16_t second = Register("\\lists\\router.sfl");
  std::uint16_t rc2 = 0;
  // The second handle is valid and its list exists; only the hold of the first handle stops the
  // open, even for reading.
  EXPECT_EQ(OpenSendFileList(second, SFL_MODE_READ, rc2), dos::DOSERR_SHARING_VIOLATION);
  EXPECT_EQ(rc2, 0);
  EXPECT_TRUE(fs::exists(ListsDir() / "ROUTER.TMP")) << "a locked list is no reason to touch its twin";

  // Closing is enough to free the file; the first handle stays registered.
  ASSERT_EQ(CloseSendFileList(first, rc2), 0);
  EXPECT_EQ(OpenSendFileList(second, SFL_MODE_READ, rc2), 0);
  EXPECT_EQ(rc2, 0);
}

TEST_F(SflTest, TheTwinIsRestoredOnlyWhenTheListIsMissing) {
  // The user name TWIN marks the content, so a later read tells which of the two files was opened.
  SendFileListRecord twinRecord = MakeRecord("C:\\TWIN.DAT", "TWIN");
  std::vector<std::uint8_t> twinBytes(SFL_RECORD_LENGTH);
  // A span of fixed extent needs a buffer of exactly that length, which is why the vector is sized
  // to one record beforehand.
  EncodeSflRecord(twinRecord, std::span<std::uint8_t, SFL_RECORD_LENGTH>(twinBytes.data(), SFL_RECORD_LENGTH));

  struct Case {
    const char* listName;
    const char* twinName;
    bool listExists;
  };
  // The twin's name takes .TMP in place of the list's extension, or adds it when there is none:
  // JOB.SFL gives JOB.TMP and NOEXT gives NOEXT.TMP.
  for (const Case& c : {Case{"JOB.SFL", "JOB.TMP", false}, Case{"NOEXT", "NOEXT.TMP", false},
                        Case{"KEEP.SFL", "KEEP.TMP", true}}) {
    WriteHostBytes(ListsDir() / c.twinName, twinBytes);
    if (c.listExists) WriteHostBytes(ListsDir() / c.listName, {});
    // Read mode creates no missing list, so in the first two cases the open can succeed only by
    // way of the twin.
    const std::uint16_t handle = OpenList(std::string("C:\\LISTS\\") + c.listName, SFL_MODE_READ);

    SendFileListRecord got;
    std::uint16_t rc2 = 0;
    // Record 1 tells the outcomes apart: the twin holds one record, the existing list none.
    const int rc1 = ReadSflRecord(handle, got, 1, rc2);
    if (c.listExists) {
      EXPECT_EQ(rc1, SFL_RC1_BEYOND_END) << c.listName << ": the existing (empty) list is the one opened";
      EXPECT_TRUE(fs::exists(ListsDir() / c.twinName)) << c.listName;
    } else {
      EXPECT_EQ(rc1, 0) << c.listName;
      EXPECT_STREQ(got.userId, "TWIN") << c.listName;
      EXPECT_FALSE(fs::exists(ListsDir() / c.twinName)) << c.listName << ": the twin became the list";
    }
    ReleaseSflHandle(handle, rc2);
  }
}

// ---- records --------------------------------------------------------------------------------

TEST_F(SflTest, AppendStampsTheRecordAndStoresItByteForByte) {
  const std::uint16_t handle = OpenList("C:\\LISTS\\A.SFL", SFL_MODE_APPEND);
  SendFileListRecord record = MakeRecord("C:\\DATA\\REPORT.TXT", "USER1", SFL_STATUS_ACKNOWLEDGE);
  record.jobNumber[0] = 3;
  std::memcpy(record.jobNumber + 1, "1A3", 3);
  // The two bytes differ so that their order shows: the low byte 02 is expected at offset 242 and
  // the high byte 01 at 243.
  record.feedbackCount = 0x0102;
  // A value in the middle one of the three unused bytes shows that they are stored and not
  // cleared.
  record.unused3[1] = 0xEE;
  // Exactly four characters are copied, since the field has no room for a NUL.
  std::memcpy(record.reasonCode, "2810", 4);

  std::uint16_t rc2 = 0;
  ASSERT_EQ(AppendSflRecord(handle, record, rc2), 0);
  // The same object is appended twice, so the second append has to replace the number left by the
  // first.
  ASSERT_EQ(AppendSflRecord(handle, record, rc2), 0);
  EXPECT_EQ(record.recordNumber, 2);
  EXPECT_EQ(record.dataLength, SFL_DATA_LENGTH);
  EXPECT_EQ(record.sflTime.year, 1993);
  EXPECT_EQ(record.sflTime.month, 6);
  EXPECT_EQ(record.sflTime.day, 13);
  EXPECT_EQ(record.sflTime.hour, 19);
  EXPECT_EQ(record.sflTime.minute, 33);
  EXPECT_EQ(record.sflTime.second, 20);
  EXPECT_EQ(record.sflTime.hundredths, 0);
  // The list is held exclusively while open, so it is closed before the file is read directly.
  ASSERT_EQ(CloseSendFileList(handle, rc2), 0);

  const std::vector<std::uint8_t> bytes = ReadHostBytes(ListsDir() / "A.SFL");
  ASSERT_EQ(bytes.size(), 2 * SFL_RECORD_LENGTH);
  // The second record is the one checked, which also shows that it starts right at byte 256.
  const std::uint8_t* second = bytes.data() + SFL_RECORD_LENGTH;
  // Each entry is an offset and the bytes expected from there. The year 1993 is stored as 201, 7,
  // since 7 * 256 + 201 = 1993. A 0 after a text checks the padding behind its last character.
  const std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> expected = {
      {0, {254, 0, 49, 0, 0xEE, 0}},
      {6, {'2', '8', '1', '0', 1993 & 0xFF, 1993 >> 8, 6, 13, 19, 33, 20, 0}},
      {18, {18, 'C', ':', '\\', 'D'}},
      {183, {5, 'U', 'S', 'E', 'R', '1', 0}},
      {109, {3, '1', 'A', '3', 0}},
      {242, {0x02, 0x01}},
      {250, {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& [offset, want] : expected)
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(second[offset + i], want[i]) << "byte " << offset + i;
}

TEST_F(SflTest, ReadsFollowTheCurrentRecordAndRewritesStayInPlace) {
  const std::uint16_t handle = OpenList("C:\\LISTS\\R.SFL", SFL_MODE_UPDATE);
  for (const char* user : {"ONE", "TWO", "THREE"}) Append(handle, MakeRecord("F", user));

  std::uint16_t rc2 = 0;
  SendFileListRecord got;
  // Record number 0 asks for the record after the one last read. On this new list the appends do
  // not count as reads, so the first such read gives record 1.
  for (const char* user : {"ONE", "TWO", "THREE"}) {
    ASSERT_EQ(ReadSflRecord(handle, got, 0, rc2), 0);
    EXPECT_STREQ(got.userId, user);
  }
  EXPECT_EQ(got.recordNumber, 3);
  // Running off the end sets both codes, unlike a search without a match, which returns 0 and
  // reports only in rc2.
  EXPECT_EQ(ReadSflRecord(handle, got, 0, rc2), SFL_RC1_BEYOND_END);
  EXPECT_EQ(rc2, SFL_RC_END_OF_FILE);
  EXPECT_EQ(ReadSflRecord(handle, got, 9, rc2), SFL_RC1_BEYOND_END);
  EXPECT_EQ(rc2, SFL_RC_END_OF_FILE);

  // Reading by number makes that record current.
  ASSERT_EQ(ReadSflRecord(handle, got, 2, rc2), 0);
  got.feedbackCount = 5;
  // Record 2 was just read and is rewritten by number; the next read with number 0 must then still
  // give record 3.
  ASSERT_EQ(WriteSflRecord(handle, got, 2, rc2), 0);
  ASSERT_EQ(ReadSflRecord(handle, got, 0, rc2), 0);
  EXPECT_STREQ(got.userId, "THREE") << "a rewrite does not move the current record";
  ASSERT_EQ(ReadSflRecord(handle, got, 2, rc2), 0);
  EXPECT_EQ(got.feedbackCount, 5);
  EXPECT_STREQ(got.userId, "TWO");

  // For a rewrite, number 0 does not stand for the current or next record and is refused.
  EXPECT_EQ(WriteSflRecord(handle, got, 0, rc2), SFL_RC1_BEYOND_END);
  // Number 4 is just past the three records: a rewrite cannot lengthen the list, only an append
  // can.
  EXPECT_EQ(WriteSflRecord(handle, got, 4, rc2), SFL_RC1_BEYOND_END);
  EXPECT_EQ(rc2, SFL_RC_END_OF_FILE);
  EXPECT_EQ(fs::file_size(ListsDir() / "R.SFL"), 3 * SFL_RECORD_LENGTH);

  // After a close and a new open there is no current record until one is read by number.
  ASSERT_EQ(CloseSendFileList(handle, rc2), 0);
  ASSERT_EQ(OpenSendFileList(handle, SFL_MODE_READ, rc2), 0);
  // Number 0 fails here although the list has records, because the new open forgot the old
  // position.
  EXPECT_EQ(ReadSflRecord(handle, got, 0, rc2), SFL_RC1_BEYOND_END);
  ASSERT_EQ(ReadSflRecord(handle, got, 1, rc2), 0);
  // Record 1 is current after the read by number, so number 0 now gives record 2.
  ASSERT_EQ(ReadSflRecord(handle, got, 0, rc2), 0);
  EXPECT_STREQ(got.userId, "TWO");
}

TEST_F(SflTest, APartialRecordAtTheEndIsNoRecordAndTheNextAppendReplacesIt) {
  // One whole record and 100 bytes of a second: 356 bytes in all.
  std::vector<std::uint8_t> bytes(SFL_RECORD_LENGTH + 100, 0x41);
  // Only the first 256 bytes are overwritten; the 0x41 bytes behind them remain as the broken
  // tail.
  EncodeSflRecord(MakeRecord("F", "WHOLE"), std::span<std::uint8_t, SFL_RECORD_LENGTH>(bytes.data(), SFL_RECORD_LENGTH));
  WriteHostBytes(ListsDir() / "P.SFL", bytes);

  const std::uint16_t handle = OpenList("C:\\LISTS\\P.SFL", SFL_MODE_APPEND);
  std::uint16_t rc2 = 0;
  SendFileListRecord got;
  // The 100 bytes do not count as record 2. The read also shows that append mode allows reading.
  EXPECT_EQ(ReadSflRecord(handle, got, 2, rc2), SFL_RC1_BEYOND_END);
  EXPECT_EQ(rc2, SFL_RC_END_OF_FILE);

  SendFileListRecord added = MakeRecord("F", "ADDED");
  ASSERT_EQ(AppendSflRecord(handle, added, rc2), 0);
  EXPECT_EQ(added.recordNumber, 2);
  // The size is 512 and not 612, so the new record was written over the tail and not behind it.
  EXPECT_EQ(fs::file_size(ListsDir() / "P.SFL"), 2 * SFL_RECORD_LENGTH);
  ASSERT_EQ(ReadSflRecord(handle, got, 2, rc2), 0);
  EXPECT_STREQ(got.userId, "ADDED");
}

// This needs no list file, only the conversion, so it does without the fixture.
TEST(SflRecordTest, UnpackingClampsDamagedCountsAndKeepsCarriedBytes) {
  // With every byte an 'X', which is 88, the counts not set below are beyond their widths as well
  // and get clamped.
  std::vector<std::uint8_t> bytes(SFL_RECORD_LENGTH, 'X');
  bytes[18] = 200;   // fileName count beyond its 64 characters
  bytes[109] = 99;   // jobNumber count beyond its 8
  bytes[183] = 0;    // empty userId
  const SendFileListRecord r = DecodeSflRecord(std::span<const std::uint8_t, SFL_RECORD_LENGTH>(bytes.data(), SFL_RECORD_LENGTH));
  EXPECT_EQ(std::string(r.fileName), std::string(64, 'X'));
  EXPECT_EQ(r.jobNumber[0], 8);
  EXPECT_STREQ(r.userId, "");

  std::vector<std::uint8_t> again(SFL_RECORD_LENGTH);
  EncodeSflRecord(r, std::span<std::uint8_t, SFL_RECORD_LENGTH>(again.data(), SFL_RECORD_LENGTH));
  // The clamped count is what gets stored, so a damaged record comes out with valid counts.
  EXPECT_EQ(again[18], 64);
  EXPECT_EQ(again[109], 8);
  // The offsets sample the unused bytes, the spare flag and the carried values; 236 and 249 are
  // second bytes of their words, so both halves are covered.
  for (std::size_t offset : {3, 4, 5, 221, 222, 223, 233, 236, 237, 238, 249})
    EXPECT_EQ(again[offset], 'X') << "carried byte " << offset;
  // These six bytes held 'X' on input too, but no layout entry covers them, so they are not
  // carried over.
  for (std::size_t offset = 250; offset < SFL_RECORD_LENGTH; ++offset) EXPECT_EQ(again[offset], 0) << offset;
}

// ---- search ---------------------------------------------------------------------------------

class SflFindTest : public SflTest {
 protected:
  // The base SetUp runs first, because it empties the directory and sets the clock before the list
  // is created. A failed ASSERT in here keeps the test body from running.
  void SetUp() override {
    SflTest::SetUp();
    handle_ = OpenList("C:\\LISTS\\FIND.SFL", SFL_MODE_UPDATE);
    struct Row {
      const char* user;
      std::uint8_t status;
      SflTime time;
    };
    // Records 1, 3 and 4 spell the same user in different case and ABCD only begins with it.
    // Record 3 alone has another status. Records 2 and 3 share one time, a hundredth of a second
    // after record 1.
    const Row rows[] = {
        {"abc", SFL_STATUS_ACKNOWLEDGE, {1993, 12, 31, 23, 59, 59, 99}},
        {"ABCD", SFL_STATUS_ACKNOWLEDGE, {1994, 1, 1, 0, 0, 0, 0}},
        {"ABC", SFL_STATUS_QUEUED, {1994, 1, 1, 0, 0, 0, 0}},
        {"AbC", SFL_STATUS_ACKNOWLEDGE, {1994, 2, 1, 0, 0, 0, 0}},
    };
    std::uint16_t rc2 = 0;
    for (const Row& row : rows) {
      SendFileListRecord r = MakeRecord("F", row.user, row.status);
      codec::CopyText(r.ackUserId, row.user);
      ASSERT_EQ(AppendSflRecord(handle_, r, rc2), 0);
      r.sflTime = row.time;  // the append stamped the clock's time; set the row's own
      // The append filled in `recordNumber`, so the rewrite lands on the record just added. A
      // rewrite keeps the time it is given.
      ASSERT_EQ(WriteSflRecord(handle_, r, r.recordNumber, rc2), 0);
    }
  }

  // Record numbers of every match, by find-first and then find-next to the end.
  std::vector<int> FindAll(const SflSelection& selection) {
    std::vector<int> numbers;
    SendFileListRecord got;
    std::uint16_t rc2 = 0;
    int rc1 = FindFirstSflRecord(handle_, selection, got, rc2);
    // Either code ends the loop; the checks after it make sure that it ended for want of a match
    // and not through an error.
    while (rc1 == 0 && rc2 == 0) {
      numbers.push_back(got.recordNumber);
      rc1 = FindNextSflRecord(handle_, got, rc2);
    }
    EXPECT_EQ(rc1, 0);
    EXPECT_EQ(rc2, SFL_RC_NO_MATCH);
    return numbers;
  }

  std::uint16_t handle_ = 0;
};

TEST_F(SflFindTest, TextCriteriaCompareWholeFieldsIgnoringCase) {
  SflSelection byUser;
  // A criterion counts only when its flag is set; the text alone would have no effect.
  byUser.hasUserId = 1;
  codec::CopyText(byUser.userId, "abc");
  // Record 2 is left out because ABCD is longer than the text sought, so a matching beginning is
  // not enough.
  EXPECT_EQ(FindAll(byUser), (std::vector<int>{1, 3, 4}));

  SflSelection empty;  // a present empty criterion matches only an empty field
  empty.hasNodeId = 1;
  // No row sets a node id, so every record matches.
  EXPECT_EQ(FindAll(empty), (std::vector<int>{1, 2, 3, 4}));
  empty.hasUserId = 1;
  // Criteria must all hold: each record passes on the node id but none has an empty user id.
  EXPECT_EQ(FindAll(empty), (std::vector<int>{}));

  // The acknowledgement search of a transfer session: status and addressee together.
  SflSelection ack;
  ack.hasStatus = 1;
  ack.status = SFL_STATUS_ACKNOWLEDGE;
  ack.hasAckUserId = 1;
  codec::CopyText(ack.ackUserId, "ABC");
  // Record 2 fails on the name and record 3 on the status.
  EXPECT_EQ(FindAll(ack), (std::vector<int>{1, 4}));
}

TEST_F(SflFindTest, TimesCompareFromTheYearDown) {
  struct Case {
    const char* what;
    bool hasFrom;
    SflTime from;
    bool hasTo;
    SflTime to;
    std::vector<int> expected;
  };
  // Both limits are inclusive. With both set to the time of record 1, only record 1 is found. With
  // the upper limit at 31 January 1994, record 4 of 1 February is left out although its day is
  // smaller. A lower limit of 98 hundredths still lets in record 1 with 99.
  const Case cases[] = {
      {"from equal to a record's time", true, {1994, 1, 1, 0, 0, 0, 0}, false, {}, {2, 3, 4}},
      {"late in one year is before early in the next", true, {1993, 12, 31, 23, 59, 59, 99}, true,
       {1993, 12, 31, 23, 59, 59, 99}, {1}},
      {"the month outranks the day", false, {}, true, {1994, 1, 31, 0, 0, 0, 0}, {1, 2, 3}},
      {"hundredths count", true, {1993, 12, 31, 23, 59, 59, 98}, true, {1994, 1, 1, 0, 0, 0, 0}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    // A new selection for each case keeps limits from carrying over.
    SflSelection s;
    s.hasFromTime = c.hasFrom;
    s.fromTime = c.from;
    s.hasToTime = c.hasTo;
    s.toTime = c.to;
    EXPECT_EQ(FindAll(s), c.expected) << c.what;
  }
}

TEST_F(SflFindTest, TheSearchStartsAtItsStartRecordAndEndsCleanly) {
  SflSelection s;
  s.hasStartRecord = 1;
  s.startRecord = 3;
  // With no other criterion set, every record from the start record on matches, the start record
  // included.
  EXPECT_EQ(FindAll(s), (std::vector<int>{3, 4}));

  SendFileListRecord got;
  std::uint16_t rc2 = 0;
  // The list has four records, so 5 is the first number past the end. Unlike a read of that
  // number, the search returns 0.
  s.startRecord = 5;
  EXPECT_EQ(FindFirstSflRecord(handle_, s, got, rc2), 0);
  EXPECT_EQ(rc2, SFL_RC_NO_MATCH) << "a start past the end matches nothing";

  // A search that ran out forgets its place: find-next needs a new find-first, and the
  // current record is back at 1.
  s.startRecord = 4;
  ASSERT_EQ(FindFirstSflRecord(handle_, s, got, rc2), 0);
  ASSERT_EQ(rc2, 0);
  // Record 4 was the last one, so this call runs out and ends the search.
  EXPECT_EQ(FindNextSflRecord(handle_, got, rc2), 0);
  EXPECT_EQ(rc2, SFL_RC_NO_MATCH);
  EXPECT_EQ(FindNextSflRecord(handle_, got, rc2), 0);
  EXPECT_EQ(rc2, SFL_RC_NO_CURRENT);
  // Number 0 gives record 1 here although the search last returned record 4.
  ASSERT_EQ(ReadSflRecord(handle_, got, 0, rc2), 0);
  EXPECT_EQ(got.recordNumber, 1);

  // A read in between ends the search as well.
  ASSERT_EQ(FindFirstSflRecord(handle_, SflSelection{}, got, rc2), 0);
  // The search just started would still have records 2 to 4 to return, so the refusal below comes
  // from this read and not from running out.
  ASSERT_EQ(ReadSflRecord(handle_, got, 1, rc2), 0);
  EXPECT_EQ(FindNextSflRecord(handle_, got, rc2), 0);
  EXPECT_EQ(rc2, SFL_RC_NO_CURRENT);
}

}  // namespace
}  // namespace sfl
