// The record files through the DOS layer: what lands on disk, how scans end, and how new names
// are found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/tests/fixture_bytes.h"
#include "console/record_files.h"
#include "console/tests/dos_sandbox.h"

namespace {

using namespace console;
using common::ClientEntry;
using common::ContentsEntry;
using common::JobControlRecord;
using common::ServerEntry;

// Exercises the record file functions through DOS paths on a sandbox drive and checks their return
// codes, the records read back and the bytes or sizes left on the host. Data goes both ways: some
// tests write through the functions and inspect the host file, others plant raw bytes on the host
// and read them through the functions. A test that uses one handle for several files closes it
// before the next open. Expected bytes are built by hand at fixed offsets, so a change to a
// record's layout shows up here.
ServerEntry Server(const char* name, const char* clientList, std::uint16_t flags) {
  ServerEntry e;
  codec::CopyText(e.serverName, name);
  codec::CopyText(e.clientListFile, clientList);
  e.serverFlags = flags;
  return e;
}

class RecordFilesTest : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so this runs before every one. The JOBS folders
  // are not made here; tests that need them get them by planting a file there.
  void SetUp() override { std::filesystem::create_directories(drive_.Host("KELVAN/PACKAGES")); }
  sandbox::TDosSandbox drive_{'F'};
};

TEST_F(RecordFilesTest, DistributionListIsAPlainArrayOnDisk) {
  dos::TDosFile list;
  ASSERT_EQ(CreateDistList("F:\\KELVAN\\PACKAGES\\OFFICE.SDF", list), RC_OK);
  ASSERT_EQ(AppendServerEntry(list, Server("STAGE1", "", 0)), RC_OK);
  ASSERT_EQ(AppendServerEntry(list, Server("RELAY2", "CD00002A.CDF", 1)), RC_OK);
  CloseDistList(list);

  // The file has no header or separators: the second record starts at byte 230, its client list
  // name at 230 + 98 = 328 and its flags at 230 + 227 = 457. The whole file is compared, so a
  // stray byte in an unused part of a field fails too.
  fixture::TBytes expected(0);
  expected.Append(fixture::TBytes(230).Text(0, "STAGE1"));
  expected.Append(fixture::TBytes(230).Text(0, "RELAY2").Text(98, "CD00002A.CDF").U16(227, 1));
  EXPECT_EQ(drive_.Contents("KELVAN/PACKAGES/OFFICE.SDF"), expected.Bytes());
}

TEST_F(RecordFilesTest, ScansEndOnTheLastWholeRecord) {
  // Two whole records and 100 bytes of a third: the partial record ends the scan like the end of
  // the file does.
  fixture::TBytes bytes(0);
  bytes.Append(fixture::TBytes(230).Text(0, "A")).Append(fixture::TBytes(230).Text(0, "B")).Append(fixture::TBytes(100));
  drive_.Plant("KELVAN/PACKAGES/LIST.SDF", bytes.Bytes());
  drive_.Plant("KELVAN/PACKAGES/EMPTY.SDF", {});

  dos::TDosFile list;
  ASSERT_EQ(OpenDistList("F:\\KELVAN\\PACKAGES\\LIST.SDF", list), RC_OK);
  ServerEntry e;
  // Record 1 is read before record 0, which works only if each read goes to its own index rather
  // than on from the last position.
  ASSERT_EQ(ReadServerEntry(list, 1, e), RC_OK);
  EXPECT_STREQ(e.serverName, "B");
  ASSERT_EQ(ReadServerEntry(list, 0, e), RC_OK);
  EXPECT_STREQ(e.serverName, "A");
  // The file is 560 bytes. Record 2 starts at 460 and has only 100 of its 230 bytes; record 7
  // would start at 1610, beyond the end. Both give the end code, while a negative index is a
  // failure, so a caller's scan can tell the two apart.
  EXPECT_EQ(ReadServerEntry(list, 2, e), RC_END_OF_FILE);
  EXPECT_EQ(ReadServerEntry(list, 7, e), RC_END_OF_FILE);
  EXPECT_EQ(ReadServerEntry(list, -1, e), RC_READ_FAILED);
  CloseDistList(list);
  EXPECT_EQ(ReadServerEntry(list, 0, e), RC_READ_FAILED);  // a closed handle is a failure, not an end

  // A file of no bytes opens normally; its scan simply ends at the first read.
  ASSERT_EQ(OpenDistList("F:\\KELVAN\\PACKAGES\\EMPTY.SDF", list), RC_OK);
  EXPECT_EQ(ReadServerEntry(list, 0, e), RC_END_OF_FILE);
  CloseDistList(list);
}

TEST_F(RecordFilesTest, WritesFailWithTheirCode) {
  drive_.Plant("KELVAN/PACKAGES/LIST.SDF", fixture::TBytes(230).Bytes());
  dos::TDosFile list;
  ASSERT_EQ(OpenDistList("F:\\KELVAN\\PACKAGES\\LIST.SDF", list), RC_OK);  // read-only
  // Appending and rewriting in place both report the write code on a handle opened without write
  // access.
  EXPECT_EQ(AppendServerEntry(list, Server("X", "", 0)), RC_WRITE_FAILED);
  EXPECT_EQ(WriteServerEntryAt(list, 0, Server("X", "", 0)), RC_WRITE_FAILED);
  CloseDistList(list);
  EXPECT_EQ(OpenDistList("F:\\KELVAN\\PACKAGES\\NONE.SDF", list), RC_OPEN_FAILED);
  // Creating a list does not make missing folders, and opening one does not create a missing file:
  // both give the open code.
  EXPECT_EQ(CreateDistList("F:\\NO\\SUCH\\DIR\\LIST.SDF", list), RC_OPEN_FAILED);
}

TEST_F(RecordFilesTest, ClientListEntriesRewriteInPlace) {
  // A variable, not a literal, because CreateClientListFile may replace the path with the name it
  // chose.
  std::string path = "F:\\LIST.CDF";
  dos::TDosFile list;
  ASSERT_EQ(CreateClientListFile(path, list), RC_OK);
  EXPECT_EQ(path, "F:\\LIST.CDF");  // not a directory: used as it stands
  for (const char* name : {"WS1", "WS2", "WS3"}) {
    ClientEntry e;
    codec::CopyText(e.clientName, name);
    ASSERT_EQ(AppendClientEntry(list, e), RC_OK);
  }
  // The new name is longer than the old one. Records have a fixed width, so it fits without moving
  // WS3.
  ClientEntry replacement;
  codec::CopyText(replacement.clientName, "WS2B");
  ASSERT_EQ(WriteClientEntryAt(list, 1, replacement), RC_OK);
  CloseClientList(list);

  ASSERT_EQ(OpenClientList("f:\\list.cdf", list), RC_OK);
  ClientEntry e;
  std::vector<std::string> names;
  // The loop stops on any code but RC_OK, a read failure included; the comparison of the names
  // below catches a scan that stopped early.
  for (std::int16_t i = 0; ReadClientEntry(list, i, e) == RC_OK; ++i) names.emplace_back(e.clientName);
  CloseClientList(list);
  EXPECT_EQ(names, (std::vector<std::string>{"WS1", "WS2B", "WS3"}));
  // Still 3 * 56 = 168 bytes: the rewrite replaced bytes 56 to 111 and added nothing.
  EXPECT_EQ(drive_.Contents("LIST.CDF").size(), 3u * 56u);
}

TEST_F(RecordFilesTest, NewClientListsTakeTheFirstFreeNumberInADirectory) {
  drive_.Plant("KELVAN/PACKAGES/CD000000.CDF", {});
  drive_.Plant("KELVAN/PACKAGES/cd000002.cdf", {});  // names are the same whatever their case
  // Given a directory, the call picks the name and returns the full path here. Numbers 0 and 2 are
  // taken, so the first call gets 1; that file stays on disk, so the second call finds 0, 1 and 2
  // taken and gets 3.
  std::string path = "F:\\KELVAN\\PACKAGES";
  dos::TDosFile list;
  ASSERT_EQ(CreateClientListFile(path, list), RC_OK);
  CloseClientList(list);
  EXPECT_EQ(path, "F:\\KELVAN\\PACKAGES\\CD000001.CDF");
  // Set again because the first call left a file's path in it, and a file's path is used as it
  // stands.
  path = "F:\\KELVAN\\PACKAGES";
  ASSERT_EQ(CreateClientListFile(path, list), RC_OK);
  CloseClientList(list);
  EXPECT_EQ(path, "F:\\KELVAN\\PACKAGES\\CD000003.CDF");

  // A directory whose new name would not fit a path field is refused, not cut.
  const std::string deep = std::string(60, 'A') + "\\" + std::string(60, 'B');
  // The directory really exists, so the refusal comes from the length: 3 + 121 characters for the
  // directory and 13 more for a name such as \CD000001.CDF make 137.
  std::filesystem::create_directories(drive_.Host(deep));
  path = "F:\\" + deep;
  EXPECT_EQ(CreateClientListFile(path, list), RC_OPEN_FAILED);
}

TEST_F(RecordFilesTest, PackageFilesFillTheFirstGap) {
  struct Case {
    std::vector<const char*> present;
    const char* expected;
  };
  // The lowest free number wins, not the one after the highest: with 0, 1 and 3 present the answer
  // is 2. In the last case 0 to A are taken, which gives B.
  const Case cases[] = {
      {{}, "KR0000.JCF"},
      {{"KR0000.JCF", "KR0001.JCF"}, "KR0002.JCF"},
      {{"KR0001.JCF"}, "KR0000.JCF"},
      {{"kr0000.jcf", "KR0001.JCF", "KR0003.JCF"}, "KR0002.JCF"},
      {{"KR000A.JCF", "KR0000.JCF", "KR0001.JCF", "KR0002.JCF", "KR0003.JCF", "KR0004.JCF", "KR0005.JCF",
        "KR0006.JCF", "KR0007.JCF", "KR0008.JCF", "KR0009.JCF"},
       "KR000B.JCF"},  // hexadecimal numbering
  };
  JobControlRecord record;
  codec::CopyText(record.packageName, "Office");
  for (const Case& c : cases) {
    // The whole tree goes between cases, or files of the case before would fill the gap being
    // tested.
    std::filesystem::remove_all(drive_.Host("KELVAN"));
    std::filesystem::create_directories(drive_.Host("KELVAN/PACKAGES"));
    // One known byte in each file, so that overwriting or truncating it would show below.
    for (const char* name : c.present) drive_.Plant(std::string("KELVAN/PACKAGES/") + name, {0x55});
    std::string path;
    ASSERT_EQ(CreatePackageFile(record, "F:\\KELVAN\\PACKAGES", path), RC_OK) << c.expected;
    EXPECT_EQ(path, std::string("F:\\KELVAN\\PACKAGES\\") + c.expected);
    for (const char* name : c.present)  // nothing that was there is touched
      EXPECT_EQ(drive_.Contents(std::string("KELVAN/PACKAGES/") + name), std::vector<std::uint8_t>{0x55}) << name;
  }
}

TEST_F(RecordFilesTest, PackageFileHoldsTheRecord) {
  JobControlRecord record;
  record.flags = common::JOB_FLAG_PUSH;
  codec::CopyText(record.packageName, "Office");
  codec::CopyText(record.version, "2.1");
  codec::CopyText(record.contentsListPath, "LIST.scf");
  codec::CopyText(record.scriptPath, "SETUP.KVA");
  std::string path;
  ASSERT_EQ(CreatePackageFile(record, "F:\\KELVAN\\PACKAGES", path), RC_OK);
  // The record is 531 bytes, with the push flag as 1 at offset 2. The comparison also shows that
  // the paths are stored as given: LIST.scf keeps its lower-case ending.
  fixture::TBytes expected(531);
  expected.U16(2, 1).Text(8, "Office").Text(89, "2.1").Text(273, "LIST.scf").Text(402, "SETUP.KVA");
  EXPECT_EQ(drive_.Contents("KELVAN/PACKAGES/KR0000.JCF"), expected.Bytes());

  JobControlRecord read;
  ASSERT_EQ(ReadJobControlFile("f:\\kelvan\\packages\\kr0000.jcf", read), RC_OK);
  EXPECT_STREQ(read.scriptPath, "SETUP.KVA");
}

TEST_F(RecordFilesTest, PackageFileNamesRunOut) {
  // Every name from KR0000.JCF to KRFFFF.JCF taken, one of them by a directory.
  const std::filesystem::path dir = drive_.Host("KELVAN/PACKAGES");
  // The directory takes number 0 and the loop's files take 1 to 65535, so all 65536 four-digit
  // hexadecimal names are in use.
  std::filesystem::create_directories(dir / "KR0000.JCF");
  for (unsigned n = 1; n <= 0xFFFF; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "KR%04X.JCF", n);
    std::ofstream(dir / name).put('x');
  }
  JobControlRecord record;
  // Starts with a text so the last check can tell a cleared path from one left alone.
  std::string path = "unchanged";
  EXPECT_EQ(CreatePackageFile(record, "F:\\KELVAN\\PACKAGES", path), RC_FILE_EXISTS);
  EXPECT_TRUE(path.empty());
}

TEST_F(RecordFilesTest, PackageFileErrors) {
  JobControlRecord record;
  std::string path;
  EXPECT_EQ(CreatePackageFile(record, "F:\\KELVAN\\NOWHERE", path), RC_OPEN_FAILED);
  // The folder's path is 3 + 118 = 121 characters, and 132 with \KR0000.JCF added.
  EXPECT_EQ(CreatePackageFile(record, "F:\\" + std::string(118, 'P'), path), RC_OPEN_FAILED);
}

TEST_F(RecordFilesTest, JobControlFileReadErrors) {
  JobControlRecord record;
  EXPECT_EQ(ReadJobControlFile("F:\\KELVAN\\JOBS\\SD0001\\SD0001.JCF", record), RC_OPEN_FAILED);
  // One byte short of the 531-byte record: the file opens, but the read fails.
  drive_.Plant("KELVAN/JOBS/SD0001/SD0001.JCF", fixture::TBytes(530).Bytes());
  EXPECT_EQ(ReadJobControlFile("F:\\KELVAN\\JOBS\\SD0001\\SD0001.JCF", record), RC_READ_FAILED);
  dos::TDosFile list;
  // The job control file is read first to learn the list's path, so its read failure is what the
  // caller gets.
  EXPECT_EQ(OpenJobDistList("F:\\KELVAN\\JOBS\\SD0001\\SD0001.JCF", list), RC_READ_FAILED);
}

TEST_F(RecordFilesTest, JobFilesOpenTheListsTheyName) {
  // The job control file names its lists without a drive and not in their stored case.
  JobControlRecord job;
  job.recordType = common::JOB_RECORD_TYPE_JOB;
  codec::CopyText(job.distributionListPath, "\\KELVAN\\JOBS\\SD0001\\office.sdf");
  codec::CopyText(job.contentsListPath, "\\KELVAN\\JOBS\\SD0001\\sd0001.scf");
  drive_.Plant("KELVAN/JOBS/SD0001/OFFICE.SDF", fixture::TBytes(230).Text(0, "STAGE1").Bytes());
  drive_.Plant("KELVAN/JOBS/SD0001/SD0001.SCF", fixture::TBytes(443).Text(258, "00000000").U16(437, 2).Bytes());
  ASSERT_EQ(WriteJobControlFile("F:\\KELVAN\\JOBS\\SD0001\\SD0001.JCF", job), RC_OK);

  dos::TDosFile list;
  ASSERT_EQ(OpenJobDistList("F:\\KELVAN\\JOBS\\SD0001\\SD0001.JCF", list), RC_OK);
  ServerEntry server;
  ASSERT_EQ(ReadServerEntry(list, 0, server), RC_OK);
  EXPECT_STREQ(server.serverName, "STAGE1");
  // Unlike OpenDistList, whose handle refuses this same write in WritesFailWithTheirCode.
  EXPECT_EQ(WriteServerEntryAt(list, 0, Server("STAGE9", "", 0)), RC_OK);  // opened read/write
  CloseDistList(list);

  ASSERT_EQ(OpenJobContentsList("F:\\KELVAN\\JOBS\\SD0001\\SD0001.JCF", list), RC_OK);
  ContentsEntry entry;
  ASSERT_EQ(ReadContentsEntry(list, 0, entry), RC_OK);
  EXPECT_STREQ(entry.fileName, "00000000");
  // The planted file holds a single 443-byte entry, so index 1 is already its end.
  EXPECT_EQ(ReadContentsEntry(list, 1, entry), RC_END_OF_FILE);
  CloseContentsList(list);
}

TEST_F(RecordFilesTest, ContentsListRoundTrip) {
  dos::TDosFile list;
  ASSERT_EQ(CreateContentsList("F:\\KELVAN\\PACKAGES\\LIST.SCF", list), RC_OK);
  for (const char* name : {"A.EXE", "B.DLL"}) {
    ContentsEntry e;
    codec::CopyText(e.sourceDirectory, "C:\\SRC");
    codec::CopyText(e.fileName, name);
    e.replaceMode = common::REPLACE_MODE_NOREPLACE;
    ASSERT_EQ(AppendContentsEntry(list, e), RC_OK);
  }
  CloseContentsList(list);
  // Two entries of 443 bytes make 886, with nothing before, between or after them.
  EXPECT_EQ(drive_.Contents("KELVAN/PACKAGES/LIST.SCF").size(), 2u * 443u);

  ASSERT_EQ(OpenContentsList("F:\\KELVAN\\PACKAGES\\LIST.scf", list), RC_OK);
  ContentsEntry e;
  ASSERT_EQ(ReadContentsEntry(list, 1, e), RC_OK);
  EXPECT_STREQ(e.fileName, "B.DLL");
  EXPECT_EQ(e.replaceMode, common::REPLACE_MODE_NOREPLACE);
  EXPECT_EQ(ReadContentsEntry(list, 2, e), RC_END_OF_FILE);
  CloseContentsList(list);
  EXPECT_EQ(OpenContentsList("F:\\KELVAN\\PACKAGES\\NONE.SCF", list), RC_OPEN_FAILED);
}

}  // namespace
