// Byte-exact round trips of the job and list records against images built from the file tables.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/job_records.h"
#include "common/tests/fixture_bytes.h"

namespace {

using namespace common;

// Decodes the image, lets the caller check the fields, and encodes it back to the same bytes.
template <typename R, std::size_t N, typename Check>
void ExpectRoundTrip(const codec::Layout<R, N>& layout, const fixture::TBytes& image, Check check) {
  // ASSERT rather than EXPECT: on a wrong size it leaves this helper before Decode gets an image
  // that does not fit the layout.
  ASSERT_EQ(image.Size(), layout.size);
  R record;
  codec::Decode(layout, image.Bytes(), record);
  check(record);
  std::vector<std::uint8_t> encoded(layout.size);
  codec::Encode(layout, record, encoded);
  // The whole image is compared, so a byte that the layout drops or shifts shows here even when
  // check looked at a few fields only.
  EXPECT_EQ(encoded, image.Bytes());
}

// Each text starts where the one before it ends: 8 + 81 = 89, 89 + 6 = 95, 95 + 49 = 144, then
// three paths of 129 bytes up to the record's end at 531.
TEST(JobRecords, JobControlRecordOfAJobControlFile) {
  fixture::TBytes image(531);
  // The two flags together make 5, which the check compares as a plain number, so a changed
  // constant fails too; the 10 at offset 4 is matched against JOB_RECORD_TYPE_JOB in the same way.
  image.U16(2, JOB_FLAG_PUSH | JOB_FLAG_OS_UPGRADE)
      .U16(4, 10)
      .Text(8, "Office Suite 4")
      .Text(89, "1.0a")
      .Text(95, "DISTSRV")
      .Text(144, "\\KELVAN\\JOBS\\SD002A\\LIST.SDF")
      .Text(273, "\\KELVAN\\JOBS\\SD002A\\SD002A.SCF")
      .Text(402, "\\KELVAN\\JOBS\\SD002A\\SETUP.KVA");
  ExpectRoundTrip(JOB_CONTROL_LAYOUT, image, [](const JobControlRecord& r) {
    EXPECT_EQ(r.flags, 5);
    EXPECT_EQ(r.recordType, JOB_RECORD_TYPE_JOB);
    EXPECT_STREQ(r.packageName, "Office Suite 4");
    EXPECT_STREQ(r.version, "1.0a");
    EXPECT_STREQ(r.distributionServer, "DISTSRV");
    EXPECT_STREQ(r.distributionListPath, "\\KELVAN\\JOBS\\SD002A\\LIST.SDF");
    EXPECT_STREQ(r.contentsListPath, "\\KELVAN\\JOBS\\SD002A\\SD002A.SCF");
    EXPECT_STREQ(r.scriptPath, "\\KELVAN\\JOBS\\SD002A\\SETUP.KVA");
  });
}

TEST(JobRecords, FieldsFilledToTheirWidthStayInTheirPlace) {
  // Each text field holds width - 1 characters: a field that spilled over would overwrite the
  // first byte of its neighbour.
  fixture::TBytes image(531);
  // The 80 characters of the package name fill bytes 8 to 87 and leave byte 88 for the NUL; the
  // version begins right behind it at 89.
  image.Text(8, std::string(80, 'P')).Text(89, "12345").Text(95, std::string(48, 'S'))
      .Text(144, std::string(128, 'D')).Text(273, std::string(128, 'C')).Text(402, std::string(128, 'X'));
  ExpectRoundTrip(JOB_CONTROL_LAYOUT, image, [](const JobControlRecord& r) {
    EXPECT_EQ(std::strlen(r.packageName), 80u);
    EXPECT_STREQ(r.version, "12345");
    EXPECT_EQ(std::strlen(r.scriptPath), 128u);
  });
}

TEST(JobRecords, ServerEntryKeepsItsFlagsWord) {
  fixture::TBytes image(230);
  // The flags word lies at the odd offset 227: 0x01 goes to byte 227 and 0x81 to byte 228,
  // directly behind the path.
  image.Text(0, "STAGE_EAST").Text(98, "\\KELVAN\\JOBS\\SD0001\\CDF0000.CDF").U16(227, 0x8101).U8(229, 0);
  ExpectRoundTrip(SERVER_ENTRY_LAYOUT, image, [](const ServerEntry& e) {
    EXPECT_STREQ(e.serverName, "STAGE_EAST");
    EXPECT_STREQ(e.clientListFile, "\\KELVAN\\JOBS\\SD0001\\CDF0000.CDF");
    // The whole word is compared and not just the relay bit, since the other bits must survive the
    // round trip as well.
    EXPECT_EQ(e.serverFlags, 0x8101);
    EXPECT_TRUE(e.serverFlags & SERVER_FLAG_RELAY);
  });
}

TEST(JobRecords, ClientEntry) {
  fixture::TBytes image(56);
  image.Text(0, std::string(48, 'W'));
  ExpectRoundTrip(CLIENT_ENTRY_LAYOUT, image,
                  [](const ClientEntry& e) { EXPECT_EQ(std::string(e.clientName), std::string(48, 'W')); });
}

TEST(JobRecords, ContentsEntryOfAJobList) {
  fixture::TBytes image(443);
  // The first 129 bytes and the bytes behind the mode word at 437 stay zero, so Encode has to give
  // zeros back there.
  image.Text(129, "\\KELVAN\\JOBS\\SD0003\\FILES")
      .Text(258, "00000007")
      .Text(283, "C:\\APPS\\WORD")
      .Text(412, "WINWORD.EXE")
      .U16(437, REPLACE_MODE_NOREPLACE);
  ExpectRoundTrip(CONTENTS_ENTRY_LAYOUT, image, [](const ContentsEntry& e) {
    EXPECT_STREQ(e.sourceDirectory, "\\KELVAN\\JOBS\\SD0003\\FILES");
    EXPECT_STREQ(e.fileName, "00000007");
    EXPECT_STREQ(e.receivePath, "C:\\APPS\\WORD");
    EXPECT_STREQ(e.targetFileName, "WINWORD.EXE");
    EXPECT_EQ(e.replaceMode, REPLACE_MODE_NOREPLACE);
  });
}

TEST(JobRecords, EncodedRecordsHoldNoLineEndOrEndOfFileByte) {
  // Contents lists pass through text-mode streams: an entry with ordinary values must never put a
  // byte 10 or 26 into the file.
  ContentsEntry e;
  codec::CopyText(e.sourceDirectory, "\\KELVAN\\PACKAGES\\SRC");
  codec::CopyText(e.fileName, "README.TXT");
  e.replaceMode = REPLACE_MODE_REPLACE;
  std::vector<std::uint8_t> bytes(443);
  codec::Encode(CONTENTS_ENTRY_LAYOUT, e, bytes);
  // Text mode writes a 10 as 13 and 10 and takes a 26 as the end of the file on reading, so one
  // such byte would shift or cut off what follows it.
  for (std::uint8_t b : bytes) {
    EXPECT_NE(b, 10);
    EXPECT_NE(b, 26);
  }
}

}  // namespace
