// DOS names and devices, the replace that respects share modes, and the hidden and system
// attributes that find-first honours.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace dos::testing {
namespace {

namespace fs = std::filesystem;

// Checks each DOS call from two sides: by its result code, and by what it leaves in the host
// folder behind drive C. C() reaches that folder directly, so a test can plant or inspect files
// without the name rules under test. Found() goes through the DOS search and shows what a program
// would see. The tests cover how names are shortened or refused, device names, replacing a file
// while handles are open, and the attributes that hide files from a search.
class NamesTest : public TDosTest {
 protected:
  fs::path C(const std::string& name) { return DriveFolder('C') / name; }
  // Keeps the order the search gives. Any result other than DOS_OK ends the loop, so a failed
  // search and one without matches both return an empty list.
  std::vector<std::string> Found(const std::string& pattern, std::uint16_t mask) {
    std::vector<std::string> names;
    TFindData find;
    for (DosResult rc = FindFirst(pattern, mask, find); rc == DOS_OK; rc = FindNext(find)) names.push_back(find.name);
    return names;
  }
};

// What a create of each name makes on disk, and that a search lists what was made.
TEST_F(NamesTest, ANewNameIsTheNameDosMadeOfIt) {
  struct TCase {
    const char* asked;
    DosResult rc;
    const char* made;  // on disk; nullptr when nothing is
  };
  // Accepted names are upper-cased and cut to eight plus three characters: LONGNAMEXYZ.TEXT
  // becomes LONGNAME.TEX, and a trailing dot is dropped. A forbidden character, a second dot or an
  // empty base name is refused, not repaired.
  const TCase cases[] = {
      {"C:\\readme.txt", DOS_OK, "README.TXT"},
      {"C:\\LONGNAMEXYZ.TEXT", DOS_OK, "LONGNAME.TEX"},
      {"C:\\TRAIL.", DOS_OK, "TRAIL"},
      {"C:\\A B.TXT", DOSERR_PATH_NOT_FOUND, nullptr},
      {"C:\\A+B.TXT", DOSERR_PATH_NOT_FOUND, nullptr},
      {"C:\\A=B", DOSERR_PATH_NOT_FOUND, nullptr},
      {"C:\\A;B", DOSERR_PATH_NOT_FOUND, nullptr},
      {"C:\\[AB]", DOSERR_PATH_NOT_FOUND, nullptr},
      {"C:\\A,B", DOSERR_PATH_NOT_FOUND, nullptr},
      {"C:\\A.B.C", DOSERR_PATH_NOT_FOUND, nullptr},
      {"C:\\.EXT", DOSERR_PATH_NOT_FOUND, nullptr},
  };
  for (const auto& c : cases) {
    TDosFile file;
    EXPECT_EQ(CreateFile(c.asked, ATTR_NORMAL, OPEN_WRITE, false, file), c.rc) << c.asked;
    file.Close();
  }
  // The expected listing comes from the table itself, so a refused name that still left a file
  // behind would make the comparison fail.
  std::vector<std::string> made;
  for (const auto& c : cases)
    if (c.made != nullptr) made.push_back(c.made);
  std::sort(made.begin(), made.end());
  EXPECT_EQ(HostNames(DriveFolder('C')), made);
  std::vector<std::string> found = Found("C:\\*.*", ATTR_NORMAL);
  // Sorted so that this test depends only on which names are found, not on the search order.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, made) << "everything made is found";

  // The long name reaches the file made of it, and a directory is named as a file is.
  TDosFile file;
  EXPECT_EQ(OpenFile("C:\\longnamexyz.text", OPEN_READ, file), DOS_OK);
  EXPECT_EQ(MakeDirectory("C:\\SUBDIRECTORY"), DOS_OK);
  // SUBDIRECTORY is cut to its first eight letters, as a file name would be.
  EXPECT_TRUE(fs::is_directory(C("SUBDIREC")));
  EXPECT_EQ(MakeDirectory("C:\\TWO WORDS"), DOSERR_PATH_NOT_FOUND);
}

TEST_F(NamesTest, DeviceNamesAreDevicesInEveryDirectory) {
  fs::create_directories(C("DIR"));
  TDosFile nul;
  // The extension does not matter: NUL.TXT is still the NUL device, even inside a subdirectory.
  ASSERT_EQ(CreateFile("C:\\DIR\\NUL.TXT", ATTR_NORMAL, OPEN_WRITE, false, nul), DOS_OK);
  std::size_t n = 0;
  EXPECT_EQ(nul.Write("swallowed", 9, n), DOS_OK);
  // The write reports all 9 bytes as written although nothing is stored, so a caller that checks
  // for short writes sees success.
  EXPECT_EQ(n, 9u);
  EXPECT_EQ(nul.Close(), DOS_OK);
  ASSERT_EQ(OpenFile("c:\\nul", OPEN_READ, nul), DOS_OK);
  char buffer[8];
  EXPECT_EQ(nul.Read(buffer, sizeof buffer, n), DOS_OK);
  EXPECT_EQ(n, 0u) << "NUL reads empty";
  nul.Close();
  EXPECT_TRUE(HostNames(C("DIR")).empty()) << "no file is made for a device";
  EXPECT_TRUE(HostNames(DriveFolder('C')) == std::vector<std::string>{"DIR"});

  struct TCase {
    const char* name;
    DosResult open, del, mkdir;
  };
  // The directory is checked before the device name, so NUL in a missing directory is a path
  // error. Device numbers have a limit too: COM4 is a device, while COM5 is an ordinary name that
  // can become a directory.
  const TCase cases[] = {
      {"C:\\CON", DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED},
      {"C:\\DIR\\AUX.DAT", DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED},
      {"C:\\prn", DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED},
      {"C:\\LPT3.X", DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED},
      {"C:\\COM4", DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED},
      {"C:\\CLOCK$", DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED},
      {"C:\\NUL", DOS_OK, DOSERR_ACCESS_DENIED, DOSERR_ACCESS_DENIED},
      {"C:\\NOWHERE\\NUL", DOSERR_PATH_NOT_FOUND, DOSERR_PATH_NOT_FOUND, DOSERR_PATH_NOT_FOUND},
      {"C:\\COM5", DOSERR_FILE_NOT_FOUND, DOSERR_FILE_NOT_FOUND, DOS_OK},  // no such device: a name
      {"C:\\NULL", DOSERR_FILE_NOT_FOUND, DOSERR_FILE_NOT_FOUND, DOS_OK},
  };
  for (const auto& c : cases) {
    TDosFile file;
    EXPECT_EQ(OpenFile(c.name, OPEN_READ, file), c.open) << c.name;
    file.Close();
    EXPECT_EQ(DeleteFile(c.name), c.del) << c.name;
    // The directory is made last because COM5 and NULL succeed here. Made earlier, they would
    // exist when the open and the delete expect to find nothing.
    EXPECT_EQ(MakeDirectory(c.name), c.mkdir) << c.name;
  }
  EXPECT_EQ(RenameFile("C:\\DIR", "C:\\NUL"), DOSERR_ACCESS_DENIED);
}

TEST_F(NamesTest, AReplaceWaitsForNoHandleOnEitherFile) {
  WriteHostFile(C("OLD.DAT"), "old");
  WriteHostFile(C("NEW.DAT"), "new");
  {
    // Another program holds the file deny-write: it is not replaced.
    THelperProcess holder({"hold", "C:\\OLD.DAT", std::to_string(OPEN_READ | SHARE_DENY_WRITE)});
    // Waits for the helper to report its open. Without this the replace could run before the file
    // is held.
    ASSERT_EQ(holder.ReadLine(), "0");
    EXPECT_EQ(ReplaceFile("C:\\NEW.DAT", "C:\\OLD.DAT"), DOSERR_SHARING_VIOLATION);
    // A refused replace must leave both files as they were, with neither contents nor names
    // changed.
    EXPECT_EQ(ReadHostFile(C("OLD.DAT")), "old");
    EXPECT_EQ(ReadHostFile(C("NEW.DAT")), "new");
    holder.CloseInput();
  }
  {
    TDosFile source;  // nor while the new file is still open
    // Even a handle that denies nothing to others blocks the replace, and here it belongs to the
    // calling process itself.
    ASSERT_EQ(OpenFile("C:\\NEW.DAT", OPEN_READ | SHARE_DENY_NONE, source), DOS_OK);
    EXPECT_EQ(ReplaceFile("C:\\NEW.DAT", "C:\\OLD.DAT"), DOSERR_SHARING_VIOLATION);
  }
  // Once the holder is gone the replace is one step: the new contents under the old name.
  bool replaced = false;
  // The number of attempts is bounded, so a replace that never succeeds fails the test instead of
  // hanging it. The loop must stop at the first success, since NEW.DAT is gone afterwards.
  for (int attempt = 0; attempt < 200 && !replaced; ++attempt)
    replaced = ReplaceFile("C:\\new.dat", "C:\\old.dat") == DOS_OK;  // the holder may still be closing
  ASSERT_TRUE(replaced);
  EXPECT_EQ(HostNames(DriveFolder('C')), std::vector<std::string>{"OLD.DAT"});
  EXPECT_EQ(ReadHostFile(C("OLD.DAT")), "new");

  // A missing target is a plain rename; a read-only one is refused.
  WriteHostFile(C("A.DAT"), "a");
  EXPECT_EQ(ReplaceFile("C:\\A.DAT", "C:\\B.DAT"), DOS_OK);
  EXPECT_EQ(ReadHostFile(C("B.DAT")), "a");
  ASSERT_EQ(SetFileAttributes("C:\\OLD.DAT", ATTR_READONLY), DOS_OK);
  EXPECT_EQ(ReplaceFile("C:\\B.DAT", "C:\\OLD.DAT"), DOSERR_ACCESS_DENIED);
  // OLD.DAT is still read-only here, so this also shows that a missing source is reported ahead of
  // a protected target.
  EXPECT_EQ(ReplaceFile("C:\\MISSING.DAT", "C:\\OLD.DAT"), DOSERR_FILE_NOT_FOUND);
}

TEST_F(NamesTest, HiddenAndSystemFilesAreFoundOnlyWhenAskedFor) {
  for (const char* name : {"PLAIN.TXT", "HIDDEN.TXT", "SYSTEM.TXT", "BOTH.TXT"}) WriteHostFile(C(name), "x");
  ASSERT_EQ(SetFileAttributes("C:\\HIDDEN.TXT", ATTR_HIDDEN | ATTR_ARCHIVE), DOS_OK);
  ASSERT_EQ(SetFileAttributes("C:\\SYSTEM.TXT", ATTR_SYSTEM), DOS_OK);
  // The read-only bit does not affect whether a search finds the file; only hidden and system have
  // to be asked for.
  ASSERT_EQ(SetFileAttributes("C:\\BOTH.TXT", ATTR_HIDDEN | ATTR_SYSTEM | ATTR_READONLY), DOS_OK);
  using Names = std::vector<std::string>;
  EXPECT_EQ(Found("C:\\*.*", ATTR_NORMAL), Names{"PLAIN.TXT"});
  EXPECT_EQ(Found("C:\\*.*", ATTR_HIDDEN), (Names{"HIDDEN.TXT", "PLAIN.TXT"}));
  EXPECT_EQ(Found("C:\\*.*", ATTR_SYSTEM), (Names{"PLAIN.TXT", "SYSTEM.TXT"}));
  // A file is listed only if the mask covers both its hidden and system bits. BOTH.TXT carries the
  // two, so either bit alone leaves it out, as the two searches above show.
  EXPECT_EQ(Found("C:\\*.*", ATTR_HIDDEN | ATTR_SYSTEM), (Names{"BOTH.TXT", "HIDDEN.TXT", "PLAIN.TXT", "SYSTEM.TXT"}));

  TFindData find;
  ASSERT_EQ(FindFirst("C:\\BOTH.TXT", ATTR_HIDDEN | ATTR_SYSTEM, find), DOS_OK);
  // The search reports the file's full attributes, including the read-only bit that the mask did
  // not name.
  EXPECT_EQ(find.attributes, ATTR_HIDDEN | ATTR_SYSTEM | ATTR_READONLY);
  std::uint16_t attributes = 0;
  ASSERT_EQ(GetFileAttributes("C:\\hidden.txt", attributes), DOS_OK);
  EXPECT_EQ(attributes, ATTR_HIDDEN | ATTR_ARCHIVE);

  // A create that asks for them keeps them; a create over a file starts it afresh.
  TDosFile file;
  ASSERT_EQ(CreateFile("C:\\NEWHID.TXT", ATTR_HIDDEN, OPEN_WRITE, true, file), DOS_OK);
  file.Close();
  ASSERT_EQ(CreateFile("C:\\HIDDEN.TXT", ATTR_NORMAL, OPEN_WRITE, false, file), DOS_OK);
  file.Close();
  // The create with ATTR_NORMAL cleared the hidden bit set earlier, so a plain search now finds
  // the file.
  EXPECT_EQ(Found("C:\\HIDDEN.TXT", ATTR_NORMAL), Names{"HIDDEN.TXT"});
  EXPECT_EQ(Found("C:\\NEWHID.TXT", ATTR_NORMAL), Names{});
  EXPECT_EQ(Found("C:\\NEWHID.TXT", ATTR_HIDDEN), Names{"NEWHID.TXT"});
  // Setting ATTR_NORMAL replaces the old attributes rather than adding to them, which makes the
  // file visible again.
  ASSERT_EQ(SetFileAttributes("C:\\NEWHID.TXT", ATTR_NORMAL), DOS_OK);
  EXPECT_EQ(Found("C:\\NEWHID.TXT", ATTR_NORMAL), Names{"NEWHID.TXT"});
}

}  // namespace
}  // namespace dos::testing
