// The fuzz targets' world between inputs: emptying the drive leaves nothing of an input behind
// (nested and read-only folders, folders too big to be read in one piece) and never reaches
// through a link; a folder kept between inputs is emptied and renewed in place; planting makes the
// folders a file needs and never writes through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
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

// What an input wrote on the workstation's own drive goes too; the drive itself stays usable.
TEST_F(TFuzzWorldTest, ClearDriveEmptiesTheLocalDriveAndKeepsIt) {
  dos::TDosFile file;
  ASSERT_EQ(dos::MakeDirectory("C:\\WINDOWS"), dos::DOS_OK);
  ASSERT_EQ(dos::CreateFile("C:\\WINDOWS\\WIN.INI", dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file), dos::DOS_OK);
  file.Close();
  ASSERT_EQ(dos::CreateFile("C:\\TOP.SFL", dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file), dos::DOS_OK);
  file.Close();

  world.ClearDrive();
  dos::ResolvedPath root;
  ASSERT_EQ(dos::ResolvePath("C:\\", root), dos::DOS_OK);
  EXPECT_TRUE(fs::is_directory(root.hostPath));
  EXPECT_TRUE(fs::is_empty(root.hostPath));
  EXPECT_EQ(dos::CreateFile("C:\\TOP.SFL", dos::ATTR_NORMAL, dos::OPEN_WRITE, true, file), dos::DOS_OK);
  file.Close();
  world.ClearDrive();
  EXPECT_TRUE(OutsideIntact());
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

// What an input may have done to the folders a target keeps: filled them, taken their rights, set
// attributes on them, put a link in the place of one.
TEST_F(TFuzzWorldTest, ClearDriveKeepingEmptiesAndRenewsKeptFoldersAndDropsAllElse) {
  world.Plant("K\\J\\OLD.TXT", "old");
  world.Plant("K\\J\\SUB\\DEEP.TXT", "deep");
  world.Plant("K\\OTHER\\O.TXT", "o");
  world.Plant("TOP.TXT", "t");
  fs::create_directory_symlink(world.Outside() / "KEPT", world.DriveRoot() / "L");
  ASSERT_EQ(::setxattr(world.Host("K\\J").c_str(), "user.kv.test", "1", 1, 0) == 0 || errno == ENOTSUP, true);
  ::chmod(world.Host("K\\J").c_str(), 0500);
  ::chmod(world.Host("K").c_str(), 0100);
  struct stat before {};
  ASSERT_EQ(::stat(world.Host("K\\J").c_str(), &before), 0);
  ASSERT_EQ(dos::ChangeDirectory("F:\\K\\OTHER"), dos::DOS_OK);

  static constexpr std::string_view FOLDERS[] = {"K\\J\\", "L\\X", "MISSING"};
  world.ClearDriveKeeping(FOLDERS);

  struct stat after {};
  ASSERT_EQ(::stat(world.Host("K\\J").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_TRUE(fs::is_empty(world.Host("K\\J")));
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(world.Host("K")), {}), std::vector<fs::path>{world.Host("K/J")});
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(world.DriveRoot()), {}), std::vector<fs::path>{world.Host("K")});
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(after.st_mode & 07777, 0777 & ~mask);
  EXPECT_LT(::getxattr(world.Host("K\\J").c_str(), "user.kv.test", nullptr, 0), 0);
  EXPECT_TRUE(OutsideIntact());
  std::string current;
  ASSERT_EQ(dos::GetCurrentDirectory(0, current), dos::DOS_OK);
  EXPECT_EQ(current, "\\");

  // A file in the place of a kept folder goes like any other entry.
  world.ClearDrive();
  world.Plant("K", "a file");
  world.ClearDriveKeeping(FOLDERS);
  EXPECT_TRUE(DriveEmpty());
}

TEST_F(TFuzzWorldTest, ClearDriveKeepingFilesLeavesOnlyTheNamedFilesAndTheirFolders) {
  world.Plant("A\\B\\KEEP.TXT", "kept");
  world.Plant("A\\B\\C\\X.TXT", "x");
  world.Plant("A\\Y.TXT", "y");
  world.Plant("D.TXT", "d");
  // A folder where a kept file should be, and a link where a kept file's folder should be.
  fs::create_directories(world.Host("A/B/NOTFILE/E"));
  fs::create_directory_symlink(world.Outside() / "KEPT", world.DriveRoot() / "L");
  ASSERT_EQ(dos::ChangeDirectory("F:\\A\\B"), dos::DOS_OK);

  world.ClearDriveKeepingFiles({"A\\B\\KEEP.TXT", "\\A/B/NOTFILE", "L\\KEEP.TXT"});
  EXPECT_EQ(ReadHostFile(world.Host("A/B/KEEP.TXT")), "kept");
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(world.DriveRoot()))
    left.push_back(entry.path().lexically_relative(world.DriveRoot()).string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"A", "A/B", "A/B/KEEP.TXT"}));
  EXPECT_TRUE(OutsideIntact());
  std::string current;
  ASSERT_EQ(dos::GetCurrentDirectory(0, current), dos::DOS_OK);
  EXPECT_EQ(current, "\\");

  world.ClearDriveKeepingFiles({});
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

}  // namespace
}  // namespace fuzzsupport
