// The fuzz targets' world between inputs: emptying the drive leaves nothing of an input behind
// (nested and read-only folders, folders too big to be read in one piece) and never reaches
// through a link; planting makes the folders a file needs and never writes through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "platform/dos/dos.h"

namespace fuzzsupport {
namespace {

namespace fs = std::filesystem;

class TFuzzWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.ClearDrive();
    fs::remove_all(world.Outside());
    fs::create_directories(world.Outside() / "KEPT");
    WriteHostFile(world.Outside() / "KEPT" / "KEEP.TXT", "keep");
  }
  bool DriveEmpty() const { return fs::is_empty(world.DriveRoot()); }
  bool OutsideIntact() const { return ReadHostFile(world.Outside() / "KEPT" / "KEEP.TXT") == "keep"; }

  const TFuzzWorld& world = TFuzzWorld::Get();
};

TEST_F(TFuzzWorldTest, ClearDriveLeavesNothingAndReachesNoFurtherThanALink) {
  world.Plant("A\\B\\C.TXT", "c");
  world.Plant("D.TXT", "d");
  fs::create_directory_symlink(world.Outside() / "KEPT", world.DriveRoot() / "LINK");
  fs::create_symlink(world.Outside() / "KEPT" / "KEEP.TXT", world.DriveRoot() / "A" / "OUT.TXT");
  ASSERT_EQ(dos::ChangeDirectory("F:\\A\\B"), dos::DOS_OK);
  // Folders the world could not list or empty as they are.
  ::chmod(world.Host("A\\B").c_str(), 0500);
  ::chmod(world.Host("A").c_str(), 0100);

  world.ClearDrive();
  EXPECT_TRUE(DriveEmpty());
  EXPECT_TRUE(OutsideIntact());
  EXPECT_TRUE(fs::is_directory(world.Outside() / "KEPT"));
  std::string current;
  ASSERT_EQ(dos::GetCurrentDirectory(0, current), dos::DOS_OK);
  EXPECT_EQ(current, "\\");
  EXPECT_EQ(dos::GetCurrentDrive(), world.Letter());
}

TEST_F(TFuzzWorldTest, ClearDriveEmptiesFoldersReadInSeveralPieces) {
  // Far more names than one read of a folder's entries holds, at the root and below.
  const std::string padding(40, 'N');
  for (int i = 0; i < 400; ++i) {
    world.Plant(padding + std::to_string(i), "x");
    world.Plant("SUB\\" + padding + std::to_string(i), "x");
  }
  world.ClearDrive();
  EXPECT_TRUE(DriveEmpty());
}

TEST_F(TFuzzWorldTest, PlantMakesFoldersReplacesWholeAndNeverWritesThroughALink) {
  world.Plant("\\X\\Y/Z.TXT", "first text");
  EXPECT_EQ(ReadHostFile(world.Host("X/Y/Z.TXT")), "first text");
  world.Plant("X\\Y\\Z.TXT", "2nd");
  EXPECT_EQ(ReadHostFile(world.Host("X/Y/Z.TXT")), "2nd");

  fs::create_symlink(world.Outside() / "KEPT" / "KEEP.TXT", world.DriveRoot() / "L.TXT");
  world.Plant("L.TXT", "written through");
  EXPECT_TRUE(OutsideIntact());

  WriteHostFile(world.Folder() / "network" / "P" / "Q" / "R.DAT", "r");
  EXPECT_EQ(ReadHostFile(world.Folder() / "network" / "P" / "Q" / "R.DAT"), "r");
  EXPECT_EQ(ReadHostFile(world.Folder() / "network" / "MISSING"), "");
}

TEST_F(TFuzzWorldTest, ClearDriveKeepingLeavesItsFoldersEmptyAsTheyWereMadeAndNothingElse) {
  world.Plant("KEPT\\INNER\\A.TXT", "a");
  world.Plant("KEPT\\GONE\\B.TXT", "b");
  world.Plant("KEPT\\C.TXT", "c");
  world.Plant("OTHER\\D.TXT", "d");
  world.Plant("NOWDIR", "a file where a kept folder goes");
  fs::create_directory_symlink(world.Outside() / "KEPT", world.Host("KEPT\\LINKED"));
  struct stat made {};
  ASSERT_EQ(::stat(world.Host("KEPT\\INNER").c_str(), &made), 0);
  // Rights an input took: the folder could be neither listed nor written.
  ::chmod(world.Host("KEPT\\INNER").c_str(), 0100);
  ::chmod(world.Host("KEPT").c_str(), 0500);
  ASSERT_EQ(dos::ChangeDirectory("F:\\KEPT\\INNER"), dos::DOS_OK);

  world.ClearDriveKeeping({"KEPT", "KEPT\\INNER", "KEPT/LINKED", "NOWDIR", "NEW\\"});
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(world.DriveRoot()))
    left.push_back(fs::relative(entry.path(), world.DriveRoot()).string() + (entry.is_symlink() ? "@" : ""));
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"KEPT", "KEPT/INNER", "KEPT/LINKED", "NEW", "NOWDIR"}));
  for (const char* folder : {"KEPT", "KEPT\\INNER", "KEPT\\LINKED", "NOWDIR", "NEW"}) {
    struct stat st {};
    ASSERT_EQ(::lstat(world.Host(folder).c_str(), &st), 0) << folder;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
    EXPECT_EQ(st.st_mode & 07777, made.st_mode & 07777) << folder;
  }
  struct stat inner {};
  ASSERT_EQ(::stat(world.Host("KEPT\\INNER").c_str(), &inner), 0);
  EXPECT_EQ(inner.st_ino, made.st_ino);  // the same folder, not one made anew
  EXPECT_TRUE(OutsideIntact());
  std::string current;
  ASSERT_EQ(dos::GetCurrentDirectory(0, current), dos::DOS_OK);
  EXPECT_EQ(current, "\\");

  world.ClearDriveKeeping({});
  EXPECT_TRUE(DriveEmpty());
}

}  // namespace
}  // namespace fuzzsupport
