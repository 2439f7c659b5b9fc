// Share modes: the same table of conflicts holds inside one process and against a second one,
// and a conflict ends when the other open is closed.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace dos::testing {
namespace {

struct ShareCase {
  std::uint16_t first;
  std::uint16_t second;
  DosResult rc;  // of the second open while the first is held
};

const ShareCase SHARE_CASES[] = {
    {OPEN_READ | SHARE_DENY_NONE, OPEN_READ | SHARE_DENY_NONE, DOS_OK},
    {OPEN_READ | SHARE_DENY_NONE, OPEN_WRITE | SHARE_DENY_NONE, DOS_OK},
    {OPEN_READ | SHARE_DENY_WRITE, OPEN_READ | SHARE_DENY_WRITE, DOS_OK},
    {OPEN_READ | SHARE_DENY_WRITE, OPEN_WRITE | SHARE_DENY_NONE, DOSERR_SHARING_VIOLATION},
    {OPEN_READ | SHARE_DENY_WRITE, OPEN_READ_WRITE | SHARE_DENY_NONE, DOSERR_SHARING_VIOLATION},
    {OPEN_WRITE | SHARE_DENY_NONE, OPEN_READ | SHARE_DENY_WRITE, DOSERR_SHARING_VIOLATION},
    {OPEN_READ_WRITE | SHARE_DENY_WRITE, OPEN_READ | SHARE_DENY_NONE, DOS_OK},
    {OPEN_READ | SHARE_DENY_READ, OPEN_WRITE | SHARE_DENY_NONE, DOS_OK},
    {OPEN_READ | SHARE_DENY_READ, OPEN_READ | SHARE_DENY_NONE, DOSERR_SHARING_VIOLATION},
    {OPEN_WRITE | SHARE_DENY_NONE, OPEN_WRITE | SHARE_DENY_READ, DOS_OK},
    // A holder of a byte between the ones that would refuse: no conflict, then one.
    {OPEN_WRITE | SHARE_DENY_NONE, OPEN_READ | SHARE_DENY_READ, DOS_OK},
    {OPEN_WRITE | SHARE_DENY_NONE, OPEN_READ | SHARE_DENY_ALL, DOSERR_SHARING_VIOLATION},
    {OPEN_READ | SHARE_DENY_ALL, OPEN_READ | SHARE_DENY_NONE, DOSERR_SHARING_VIOLATION},
    {OPEN_READ | SHARE_DENY_NONE, OPEN_READ | SHARE_DENY_ALL, DOSERR_SHARING_VIOLATION},
    {OPEN_READ | SHARE_COMPAT, OPEN_READ_WRITE | SHARE_COMPAT, DOS_OK},
    {OPEN_READ_WRITE | SHARE_COMPAT, OPEN_READ | SHARE_DENY_WRITE, DOSERR_SHARING_VIOLATION},
    // Writers beside writers, and an open that writes and denies writing against each kind.
    {OPEN_WRITE | SHARE_DENY_NONE, OPEN_WRITE | SHARE_DENY_NONE, DOS_OK},
    {OPEN_WRITE | SHARE_DENY_NONE, OPEN_READ_WRITE | SHARE_DENY_READ, DOS_OK},
    {OPEN_READ_WRITE | SHARE_DENY_WRITE, OPEN_READ | SHARE_DENY_WRITE, DOSERR_SHARING_VIOLATION},
    {OPEN_READ | SHARE_DENY_WRITE, OPEN_READ_WRITE | SHARE_DENY_WRITE, DOSERR_SHARING_VIOLATION},
    {OPEN_READ_WRITE | SHARE_DENY_WRITE, OPEN_WRITE | SHARE_DENY_NONE, DOSERR_SHARING_VIOLATION},
    {OPEN_WRITE | SHARE_DENY_NONE, OPEN_READ_WRITE | SHARE_DENY_WRITE, DOSERR_SHARING_VIOLATION},
    {OPEN_READ_WRITE | SHARE_DENY_WRITE, OPEN_READ_WRITE | SHARE_DENY_WRITE, DOSERR_SHARING_VIOLATION},
};

class ShareTest : public TDosTest {
 protected:
  void SetUp() override {
    TDosTest::SetUp();
    WriteHostFile(DriveFolder('C') / "DATA.DAT", "data");
  }
};

std::string Describe(const ShareCase& c) { return std::to_string(c.first) + " then " + std::to_string(c.second); }

TEST_F(ShareTest, ConflictsInsideOneProcess) {
  for (const auto& c : SHARE_CASES) {
    SCOPED_TRACE(Describe(c));
    TDosFile first, second;
    ASSERT_EQ(OpenFile("C:\\DATA.DAT", c.first, first), DOS_OK);
    EXPECT_EQ(OpenFile("c:\\data.dat", c.second, second), c.rc);
    EXPECT_EQ(second.IsOpen(), c.rc == DOS_OK);
  }
}

TEST_F(ShareTest, ConflictsBetweenTwoProcesses) {
  for (const auto& c : SHARE_CASES) {
    SCOPED_TRACE(Describe(c));
    THelperProcess holder({"hold", "C:\\DATA.DAT", std::to_string(c.first)});
    ASSERT_EQ(holder.ReadLine(), "0");
    TDosFile second;
    EXPECT_EQ(OpenFile("C:\\DATA.DAT", c.second, second), c.rc);
    second.Close();
    // And the other way round: the second process meets our open.
    TDosFile first;
    holder.CloseInput();
    holder.Wait();
    ASSERT_EQ(OpenFile("C:\\DATA.DAT", c.first, first), DOS_OK);
    EXPECT_EQ(RunHelper({"open", "C:\\DATA.DAT", std::to_string(c.second)}), std::to_string(c.rc));
  }
}

TEST_F(ShareTest, ClosingTheOtherOpenEndsTheConflict) {
  THelperProcess holder({"hold", "C:\\DATA.DAT", std::to_string(OPEN_READ | SHARE_DENY_ALL)});
  ASSERT_EQ(holder.ReadLine(), "0");
  TDosFile file;
  ASSERT_EQ(OpenFile("C:\\DATA.DAT", OPEN_READ, file), DOSERR_SHARING_VIOLATION);
  // Deleting, renaming or truncating by create what another holds is refused too.
  EXPECT_EQ(DeleteFile("C:\\DATA.DAT"), DOSERR_SHARING_VIOLATION);
  EXPECT_EQ(RenameFile("C:\\DATA.DAT", "C:\\OTHER.DAT"), DOSERR_SHARING_VIOLATION);
  EXPECT_EQ(CreateFile("C:\\DATA.DAT", ATTR_NORMAL, OPEN_READ_WRITE, false, file), DOSERR_SHARING_VIOLATION);
  EXPECT_EQ(ReadHostFile(DriveFolder('C') / "DATA.DAT"), "data");
  holder.CloseInput();
  holder.Wait();
  EXPECT_EQ(OpenFile("C:\\DATA.DAT", OPEN_READ | SHARE_DENY_ALL, file), DOS_OK);
  EXPECT_EQ(file.Close(), DOS_OK);
  EXPECT_EQ(DeleteFile("C:\\DATA.DAT"), DOS_OK);
}

// Whatever the mode another process holds it in, reading or writing, the file is not deleted or
// renamed under it.
TEST_F(ShareTest, AFileOpenElsewhereInAnyModeIsNeitherDeletedNorRenamed) {
  const std::uint16_t modes[] = {OPEN_READ | SHARE_DENY_NONE, OPEN_WRITE | SHARE_DENY_NONE,
                                 OPEN_READ_WRITE | SHARE_DENY_WRITE};
  for (std::uint16_t mode : modes) {
    SCOPED_TRACE(mode);
    THelperProcess holder({"hold", "C:\\DATA.DAT", std::to_string(mode)});
    ASSERT_EQ(holder.ReadLine(), "0");
    EXPECT_EQ(DeleteFile("C:\\DATA.DAT"), DOSERR_SHARING_VIOLATION);
    EXPECT_EQ(RenameFile("C:\\DATA.DAT", "C:\\OTHER.DAT"), DOSERR_SHARING_VIOLATION);
    holder.CloseInput();
    holder.Wait();
  }
  EXPECT_EQ(RenameFile("C:\\DATA.DAT", "C:\\OTHER.DAT"), DOS_OK);
  EXPECT_EQ(DeleteFile("C:\\OTHER.DAT"), DOS_OK);
}

TEST_F(ShareTest, InvalidModesAreRefused) {
  TDosFile file;
  for (std::uint16_t mode : {std::uint16_t{3}, std::uint16_t{0x50}, std::uint16_t{0x72}}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(OpenFile("C:\\DATA.DAT", mode, file), DOSERR_INVALID_ACCESS);
  }
}

}  // namespace
}  // namespace dos::testing
