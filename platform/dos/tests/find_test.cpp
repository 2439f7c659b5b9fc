// Directory search: DOS wildcard semantics, attribute masks and a stable order.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace fs = std::filesystem;

namespace dos::testing {
namespace {

// Exercises the directory search at two levels. The first test calls the wildcard matcher
// directly, without touching the disk. The fixture then builds a folder on drive C that holds
// plain files, names that do not fit 8.3, directories and links, and the remaining tests search it
// through FindFirst and FindNext. FindAll runs a search to its end, so that whole result lists,
// order included, can be compared with the expected ones.
TEST(WildcardTest, MatchesAsDosDid) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README", true},        {"*.*", "KR0000.JCF", true},   {"*", "README", true},
      {"*", "KR0000.JCF", false},     {"*.", "README", true},        {"*.JCF", "kr0000.jcf", true},
      {"*.JCF", "KR0000.JCX", false}, {"KR????.JCF", "KR0000.JCF", true}, {"KR????.JCF", "KR01.JCF", true},
      {"KR????.JCF", "KR00000.JCF", false}, {"A*B.TXT", "AXYZ.TXT", true},  // after '*' is ignored
      {"README.*", "README", true},   {"?.TXT", "AB.TXT", false},    {"LONGFILENAME.TXT", "LONGFILE.TXT", true},
      {"*.*", "LONGFILENAME.TXT", false}, {"*.*", "A.B.C", false},   {"", "A", false},
      {"*.JC?", "X.JC", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesWildcard(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

class FindTest : public TDosTest {
 protected:
  void SetUp() override {
    TDosTest::SetUp();
    fs::path dir = DriveFolder('C') / "LIST";
    // Each file holds its own name as its content, so README has a size of 6. LONGFILENAME.TXT and
    // a.b.c do not fit 8.3 and must stay out of every result.
    for (const char* name : {"KR01.JCF", "kr0001.jcf", "KR0000.JCF", "B.TXT", "README", "LONGFILENAME.TXT", "a.b.c"})
      WriteHostFile(dir / name, name);
    fs::create_directories(dir / "SUBDIR");
    // The extension tells this directory from SUBDIR: "*.*" lists both, but "*" means a blank
    // extension and lists only SUBDIR.
    fs::create_directories(dir / "PKG.DIR");
    WriteHostFile(Temp() / "outside" / "SECRET.JCF", "s");
    // This link leads outside the drive, so "*.JCF" must not list it, while the link below stays
    // inside and is listed.
    fs::create_symlink(Temp() / "outside" / "SECRET.JCF", dir / "LEAK.JCF");
    fs::create_symlink(dir / "B.TXT", dir / "ALIAS.TXT");
  }

  static std::vector<std::string> FindAll(const std::string& pattern, std::uint16_t mask, DosResult& first) {
    std::vector<std::string> names;
    TFindData find;
    first = FindFirst(pattern, mask, find);
    if (first != DOS_OK) return names;
    // FindFirst has already filled in the first match, so its name is taken before FindNext
    // overwrites it.
    do names.emplace_back(find.name);
    while (FindNext(find) == DOS_OK);
    // A finished search stays finished: asking once more gives the same result code.
    EXPECT_EQ(FindNext(find), DOSERR_NO_MORE_FILES);
    return names;
  }
};

TEST_F(FindTest, PatternsMasksAndOrder) {
  using Names = std::vector<std::string>;
  struct Case {
    std::string pattern;
    std::uint16_t mask;
    DosResult rc;
    Names names;
  };
  // Names sort without regard to case: kr0001.jcf comes between KR0000.JCF and KR01.JCF, where
  // byte order would put it last. ATTR_DIRECTORY adds directories to the plain files instead of
  // replacing them.
  const Case cases[] = {
      {"C:\\LIST\\*.JCF", 0, DOS_OK, {"KR0000.JCF", "kr0001.jcf", "KR01.JCF"}},
      {"C:\\LIST\\KR????.JCF", 0, DOS_OK, {"KR0000.JCF", "kr0001.jcf", "KR01.JCF"}},
      {"C:\\LIST\\*.*", 0, DOS_OK, {"ALIAS.TXT", "B.TXT", "KR0000.JCF", "kr0001.jcf", "KR01.JCF", "README"}},
      {"C:/list/*.*", ATTR_DIRECTORY, DOS_OK,
       {"ALIAS.TXT", "B.TXT", "KR0000.JCF", "kr0001.jcf", "KR01.JCF", "PKG.DIR", "README", "SUBDIR"}},
      {"C:\\LIST\\*", ATTR_DIRECTORY | ATTR_HIDDEN, DOS_OK, {"README", "SUBDIR"}},
      {"C:\\LIST\\b.txt", 0, DOS_OK, {"B.TXT"}},
      {"C:\\LIST\\SUBDIR", 0, DOSERR_FILE_NOT_FOUND, {}},
      {"C:\\LIST\\NOPE.*", 0, DOSERR_FILE_NOT_FOUND, {}},
      {"C:\\LIST\\*.*", ATTR_VOLUME, DOSERR_FILE_NOT_FOUND, {}},
      {"C:\\NODIR\\*.*", 0, DOSERR_PATH_NOT_FOUND, {}},
      {"C:\\LIST\\B.TXT\\*.*", 0, DOSERR_PATH_NOT_FOUND, {}},
      {"C:\\..\\*.*", 0, DOSERR_ACCESS_DENIED, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    DosResult rc = DOS_OK;
    EXPECT_EQ(FindAll(c.pattern, c.mask, rc), c.names);
    EXPECT_EQ(rc, c.rc);
  }
  // Relative to the drive's current directory.
  ASSERT_EQ(ChangeDirectory("C:\\LIST"), DOS_OK);
  DosResult rc = DOS_OK;
  // With no backslash after the colon, the search starts in C:\LIST. KR01.JCF drops out because
  // its fourth character is 1, not 0.
  EXPECT_EQ(FindAll("C:KR00*.JCF", 0, rc), (Names{"KR0000.JCF", "kr0001.jcf"}));
  EXPECT_EQ(FindAll("README", 0, rc), Names{"README"});
}

TEST_F(FindTest, ReportsAttributesSizeAndDate) {
  ASSERT_EQ(SetFileAttributes("C:\\LIST\\README", ATTR_READONLY), DOS_OK);
  // A DOS date packs years since 1980, month and day, here 46, 12 and 21. The time keeps the hour
  // in its top five bits, so 10 << 11 is ten o'clock exactly.
  ASSERT_EQ(SetFileDateTime("C:\\LIST\\README", (46 << 9) | (12 << 5) | 21, 10 << 11), DOS_OK);
  TFindData find;
  ASSERT_EQ(FindFirst("C:\\LIST\\README", 0, find), DOS_OK);
  EXPECT_EQ(find.attributes, ATTR_READONLY);
  EXPECT_EQ(find.size, 6u);
  EXPECT_EQ(find.date, (46 << 9) | (12 << 5) | 21);
  EXPECT_EQ(find.time, 10 << 11);
  ASSERT_EQ(FindFirst("C:\\LIST\\SUB*.*", ATTR_DIRECTORY, find), DOS_OK);
  EXPECT_EQ(find.attributes, ATTR_DIRECTORY);
  EXPECT_EQ(find.size, 0u);
}

}  // namespace
}  // namespace dos::testing
