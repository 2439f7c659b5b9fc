// Path helpers and the console's file names.
#include <gtest/gtest.h>

#include <string>

#include "console/job_names.h"
#include "console/path_helpers.h"

namespace {

using namespace console;

// The path is cut at its last backslash, which goes into neither part, unless that backslash is
// the first character. A path ending in a backslash gives an empty name.
TEST(PathHelpers, SplitPath) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
  };
  const Case cases[] = {
      {"LIST.SDF", "", "LIST.SDF"},
      {"\\LIST.SDF", "", "\\LIST.SDF"},  // a backslash only at the front is no split
      {"\\A\\B.SDF", "\\A", "B.SDF"},
      {"F:\\KELVAN\\JOBS\\SD002A.JCF", "F:\\KELVAN\\JOBS", "SD002A.JCF"},
      {"\\A\\", "\\A", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Both results start out filled, so a part that should be empty must really be cleared.
    std::string directory = "stale", name = "stale";
    SplitPath(c.path, directory, name);
    EXPECT_EQ(directory, c.directory) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

// The digits between SD and the dot, or the end of the name, are hexadecimal in either case: 002A
// is 2 x 16 + 10 = 42. Having no digits, a character such as G among them, or the value 0x10000,
// which is past 16 bits, refuses the whole name.
TEST(PathHelpers, ParseJobNumber) {
  struct Case {
    const char* name;
    bool ok;
    std::uint16_t number;
  };
  const Case cases[] = {
      {"SD002A.JCF", true, 42}, {"SD00FF.JCF", true, 255}, {"SDFFFF.JCF", true, 65535},
      {"sd00ff.jcf", true, 255}, {"SD0001", true, 1},      {"SD.JCF", false, 0},
      {"SD12G4.JCF", false, 0},  {"SD10000.JCF", false, 0}, {"SD", false, 0},
  };
  for (const Case& c : cases) {
    // Starts at a value that no case expects, to show that a refused name sets the number to 0.
    std::uint16_t number = 999;
    EXPECT_EQ(ParseJobNumber(c.name, number), c.ok) << c.name;
    EXPECT_EQ(number, c.number) << c.name;
  }
}

TEST(PathHelpers, JoinPathAddsOneBackslash) {
  std::string path;
  ASSERT_TRUE(JoinPath("F:\\KELVAN\\PACKAGES", "LIST.SDF", path));
  EXPECT_EQ(path, "F:\\KELVAN\\PACKAGES\\LIST.SDF");
  ASSERT_TRUE(JoinPath("F:\\", "LIST.SDF", path));
  EXPECT_EQ(path, "F:\\LIST.SDF");
}

TEST(PathHelpers, JoinPathRefusesWhatAPathFieldCannotHold) {
  // 128 characters fit a 129-byte field; one more must fail rather than be cut.
  const std::string directory(120, 'D');
  // 120 characters, a backslash and 7 more make 128, which with the ending null fills the field.
  // The eighth character makes 129 and is refused, and the path from the earlier success must then
  // be emptied, not left in place.
  std::string path;
  ASSERT_TRUE(JoinPath(directory, "1234567", path));
  EXPECT_EQ(path.size(), 128u);
  EXPECT_FALSE(JoinPath(directory, "12345678", path));
  EXPECT_TRUE(path.empty());
  // An ending backslash is not counted twice.
  EXPECT_TRUE(JoinPath(directory + "\\", "1234567", path));
}

// The directory goes first and the first dot is looked for only in what remains; the other way
// round, \A.B\NOEXT would be cut inside its directory.
TEST(PathHelpers, BaseNameNoExt) {
  const std::pair<const char*, const char*> cases[] = {
      {"F:\\KELVAN\\PACKAGES\\OFFICE.SDF", "OFFICE"},
      {"OFFICE.SDF", "OFFICE"},
      {"\\A\\ARCHIVE.TAR.GZ", "ARCHIVE"},  // cut at the first dot
      {"\\A.B\\NOEXT", "NOEXT"},           // dots in the directory do not count
      {"\\A\\", ""},
  };
  for (const auto& [path, base] : cases) EXPECT_EQ(BaseNameNoExt(path), base) << path;
}

// A job number is written as four upper-case hexadecimal digits, padded with zeros: 42 is 2A and
// becomes 002A. The same name serves for the job's folder and for the file in it. The queue's path
// has no drive letter, while the control path puts one in front.
TEST(JobNames, NamesOfAJob) {
  EXPECT_EQ(JobName(42), "SD002A");
  EXPECT_EQ(JobName(0xFFFF), "SDFFFF");
  EXPECT_EQ(JobDirectory(42), "\\KELVAN\\JOBS\\SD002A");
  EXPECT_EQ(QueueJobFilePath(42), "\\KELVAN\\JOBS\\SD002A\\SD002A.JCF");
  EXPECT_EQ(JobControlPath('F', 42), "F:\\KELVAN\\JOBS\\SD002A\\SD002A.JCF");
  EXPECT_EQ(PackagesDirectory('G'), "G:\\KELVAN\\PACKAGES");
  EXPECT_EQ(JobAdminFilePath('G'), "G:\\KELVAN\\CONTROL\\DISTRIB.JAF");
  EXPECT_EQ(HexDigits(0x123456, 6), "123456");
  EXPECT_EQ(HexDigits(0x1234567, 6), "1234567");  // a width is a minimum
}

// A backslash or a drive colon in the name is enough to keep it as written, even G:A.KVA, which
// names no directory. Only a bare name is placed in the packages directory, and its case is kept.
TEST(JobNames, PackageFilePathKeepsPathsAndPlacesBareNames) {
  std::string path;
  ASSERT_TRUE(PackageFilePath("F:\\KELVAN\\PACKAGES", "LIST.scf", path));
  EXPECT_EQ(path, "F:\\KELVAN\\PACKAGES\\LIST.scf");
  ASSERT_TRUE(PackageFilePath("F:\\KELVAN\\PACKAGES", "\\SCRIPTS\\A.KVA", path));
  EXPECT_EQ(path, "\\SCRIPTS\\A.KVA");
  ASSERT_TRUE(PackageFilePath("F:\\KELVAN\\PACKAGES", "G:A.KVA", path));
  EXPECT_EQ(path, "G:A.KVA");
}

}  // namespace
