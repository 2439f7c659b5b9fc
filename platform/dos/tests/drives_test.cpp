// Roots, the drive table, network mappings seen by every process, and the current drive and
// directories.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace fs = std::filesystem;

namespace dos::testing {
namespace {

using DrivesTest = TDosTest;

// Checks what a drive letter stands for, in this process and as others see it. Letters come from
// folders below the workstation's drives folder and from network mappings kept in its drives.map,
// which several processes read and write. The tests therefore change a mapping on one side and
// look at it from the other, through RunHelper for a single command or a THelperProcess where the
// mapping's owner has to stay alive. Inside a test the steps build on one another, so their order
// matters.
TEST_F(DrivesTest, RootsComeFromTheEnvironmentOrTheDataHome) {
  struct Case {
    const char* workstation;  // KV_WORKSTATION, or null
    const char* xdg;          // XDG_DATA_HOME, or null
    const char* home;
    std::string expected;     // below Temp()
  };
  // Each row takes away the setting that won the row before: KV_WORKSTATION beats XDG_DATA_HOME,
  // which beats HOME. KV_WORKSTATION is used as it stands, while the other two get a subfolder
  // added.
  const Case cases[] = {
      {"ws", "xdg", "home", "ws"},
      {nullptr, "xdg", "home", "xdg/kelvan/workstation"},
      {nullptr, nullptr, "home", "home/.local/share/kelvan/workstation"},
  };
  // Copied into a string because the pointer from getenv may not survive the setenv calls below.
  const std::string saved = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    auto set = [&](const char* name, const char* value) {
      if (value == nullptr)
        ::unsetenv(name);
      else
        ::setenv(name, (Temp() / value).c_str(), 1);
    };
    set("KV_WORKSTATION", c.workstation);
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    // Comes after the variables, so the root is worked out anew from this row's settings.
    ResetForTests();
    EXPECT_EQ(WorkstationRoot(), Temp() / c.expected);
    // The test never makes this folder itself: asking for the root is enough to bring drive C:
    // into being.
    EXPECT_TRUE(fs::is_directory(Temp() / c.expected / "drives" / "C"));
  }
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", saved.c_str(), 1);
  ::setenv("KV_WORKSTATION", Workstation().c_str(), 1);
  ::setenv("KV_NETWORK", (Temp() / "net").c_str(), 1);
  ResetForTests();
  EXPECT_EQ(NetworkRoot(), Temp() / "net");
  EXPECT_TRUE(fs::is_directory(Temp() / "net"));
}

TEST_F(DrivesTest, CurrentDirectoryIsPerDriveAndChangeDirectoryKeepsTheDrive) {
  fs::create_directories(DriveFolder('D') / "Work" / "Sub");
  WriteHostFile(DriveFolder('D') / "FILE.TXT", "x");
  EXPECT_EQ(GetCurrentDrive(), 'C');

  struct Case {
    std::string path;
    DosResult rc;
    char drive;
    std::string dir;  // of `drive` afterwards
  };
  // The rows run in order and share D:'s directory. "D:sub" starts from \Work, "D:.." goes back to
  // it, and each failing row must leave \Work in place. The directory comes back in the host's
  // spelling, so a typed WORK reads as Work. The Q: row looks at C: instead, which must still be
  // at its root.
  const Case cases[] = {
      {"D:\\WORK", DOS_OK, 'D', "\\Work"},
      {"D:sub", DOS_OK, 'D', "\\Work\\Sub"},
      {"D:..", DOS_OK, 'D', "\\Work"},
      {"D:\\FILE.TXT", DOSERR_PATH_NOT_FOUND, 'D', "\\Work"},
      {"D:\\NOPE", DOSERR_PATH_NOT_FOUND, 'D', "\\Work"},
      {"D:\\..", DOSERR_ACCESS_DENIED, 'D', "\\Work"},
      {"Q:\\", DOSERR_INVALID_DRIVE, 'C', "\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ChangeDirectory(c.path), c.rc);
    std::string dir;
    ASSERT_EQ(GetCurrentDirectory(c.drive, dir), DOS_OK);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(GetCurrentDrive(), 'C');
  }

  EXPECT_EQ(SetCurrentDrive('Q'), DOSERR_INVALID_DRIVE);
  ASSERT_EQ(SetCurrentDrive('d'), DOS_OK);
  std::string dir;
  // Drive 0 means the current drive, which is D: by now.
  ASSERT_EQ(GetCurrentDirectory(0, dir), DOS_OK);
  EXPECT_EQ(dir, "\\Work");
  ResolvedPath out;
  // A path with neither drive nor leading backslash starts from the current drive's directory,
  // here D:\Work.
  ASSERT_EQ(ResolvePath("SUB", out), DOS_OK);
  EXPECT_EQ(out.dosPath, "D:\\Work\\Sub");
}

TEST_F(DrivesTest, MappingsAreNetworkLettersOnly) {
  fs::path server = Temp() / "net" / "VOL";
  fs::create_directories(server);
  fs::create_directories(DriveFolder('D'));
  // The server folder exists, so these three refusals are about the letter. F: with a missing
  // folder gets a different error.
  EXPECT_EQ(MapDrive('C', server), DOSERR_INVALID_DRIVE);
  EXPECT_EQ(MapDrive('D', server), DOSERR_INVALID_DRIVE);
  EXPECT_EQ(MapDrive('5', server), DOSERR_INVALID_DRIVE);
  EXPECT_EQ(MapDrive('F', Temp() / "missing"), DOSERR_PATH_NOT_FOUND);
  EXPECT_EQ(UnmapDrive('F'), DOSERR_INVALID_DRIVE);

  ASSERT_EQ(MapDrive('f', server, "conn1"), DOS_OK);
  auto drive = QueryDrive('F');
  ASSERT_TRUE(drive);
  EXPECT_TRUE(drive->network);
  EXPECT_EQ(drive->tag, "conn1");
  EXPECT_EQ(drive->root, server);
  std::string letters;
  for (const auto& d : ListDrives()) letters += d.letter;
  // Local and mapped drives come in one list in letter order. E: has neither folder nor mapping
  // and is left out.
  EXPECT_EQ(letters, "CDF");

  // A local folder made later stays hidden while the letter is mapped.
  fs::create_directories(DriveFolder('F'));
  EXPECT_TRUE(QueryDrive('F')->network);
  ASSERT_EQ(UnmapDrive('F'), DOS_OK);
  // F: does not vanish with the unmap: the local folder made above shows through, so there is
  // still an entry, now with network false.
  EXPECT_FALSE(QueryDrive('F')->network);
}

// A drive's root is held open between calls; each step below changes what the letter stands for
// after F:\X.TXT was read, and the next read must reach what the letter stands for now.
TEST_F(DrivesTest, AHeldRootNeverOutlivesARemapAnUnmapOrAMoveOfItsFolder) {
  const fs::path one = Temp() / "net" / "ONE", two = Temp() / "net" / "TWO";
  WriteHostFile(one / "X.TXT", "one");
  WriteHostFile(two / "X.TXT", "two");
  WriteHostFile(two / "SUB" / "X.TXT", "two below");
  // Clears the text before opening, so a failed open gives "" and never the text of the step
  // before.
  const auto read = [](const char* path, std::string& text) {
    TDosFile file;
    text.clear();
    DosResult rc = OpenFile(path, OPEN_READ, file);
    char buffer[32];
    std::size_t got = 0;
    if (rc == DOS_OK && (rc = file.Read(buffer, sizeof buffer, got)) == DOS_OK) text.assign(buffer, got);
    return rc;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* path;
    DosResult rc;
    const char* text;
  };
  // Each step starts from the mapping and folders the one before left behind, so rows cannot be
  // reordered. An ASSERT that fails inside a change leaves only that lambda; the loop still goes
  // on to the read.
  const Step steps[] = {
      {"first read", [&] { ASSERT_EQ(MapDrive('F', one), DOS_OK); }, "F:\\X.TXT", DOS_OK, "one"},
      {"remapped here", [&] { ASSERT_EQ(MapDrive('F', two), DOS_OK); }, "F:\\X.TXT", DOS_OK, "two"},
      {"below the root", [] {}, "F:\\SUB\\X.TXT", DOS_OK, "two below"},
      {"remapped by another process", [&] { EXPECT_EQ(RunHelper({"map", "F", one.string(), ""}), "0"); },
       "F:\\X.TXT", DOS_OK, "one"},
      {"folder moved, another in its place",
       [&] {
         // A renamed folder stays the same folder to anyone who holds it open. A root still held
         // from before would go on reading "one" out of MOVED, while the path itself now leads to
         // "new one".
         fs::rename(one, Temp() / "net" / "MOVED");
         WriteHostFile(one / "X.TXT", "new one");
       },
       "F:\\X.TXT", DOS_OK, "new one"},
      {"folder moved away", [&] { fs::rename(one, Temp() / "net" / "GONE"); }, "F:\\X.TXT", DOSERR_INVALID_DRIVE, ""},
      {"folder back", [&] { fs::rename(Temp() / "net" / "GONE", one); }, "F:\\X.TXT", DOS_OK, "new one"},
      {"unmapped", [&] { ASSERT_EQ(UnmapDrive('F'), DOS_OK); }, "F:\\X.TXT", DOSERR_INVALID_DRIVE, ""},
  };
  // While the folder is gone the letter answers as an invalid drive, yet the mapping itself is
  // kept: once the folder is back, F: works without a new MapDrive.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    std::string text;
    EXPECT_EQ(read(step.path, text), step.rc);
    EXPECT_EQ(text, step.text);
  }
}

TEST_F(DrivesTest, AnotherProcessSeesMappingsAtOnce) {
  fs::path one = Temp() / "net" / "ONE", two = Temp() / "net" / "TWO";
  fs::create_directories(one / "SUB");
  fs::create_directories(two);

  // Ours, seen there.
  ASSERT_EQ(MapDrive('H', one, "t"), DOS_OK);
  EXPECT_EQ(RunHelper({"query", "H"}), one.string());
  // The answer is the result code, 0 for DOS_OK, then the path with its drive letter in upper case
  // and SUB spelled as on the host.
  EXPECT_EQ(RunHelper({"resolve", "h:\\sub"}), "0 H:\\SUB");

  // Theirs, seen here although this process read the mappings before.
  EXPECT_FALSE(QueryDrive('G'));
  ASSERT_EQ(RunHelper({"map", "G", one.string(), "t"}), "0");
  ASSERT_TRUE(QueryDrive('G'));
  EXPECT_EQ(QueryDrive('G')->root, one);

  // A drive mapped elsewhere by another process starts again at its root.
  ASSERT_EQ(ChangeDirectory("G:\\SUB"), DOS_OK);
  ASSERT_EQ(RunHelper({"map", "G", two.string(), "t"}), "0");
  std::string dir;
  ASSERT_EQ(GetCurrentDirectory('G', dir), DOS_OK);
  // TWO has no SUB, so keeping the old directory would leave G: standing in a folder that does not
  // exist.
  EXPECT_EQ(dir, "\\");

  // A current drive unmapped elsewhere gives way to C:.
  ASSERT_EQ(SetCurrentDrive('G'), DOS_OK);
  ASSERT_EQ(RunHelper({"unmap", "G"}), "0");
  EXPECT_FALSE(QueryDrive('G'));
  EXPECT_EQ(GetCurrentDrive(), 'C');
}

TEST_F(DrivesTest, ProcessesChoosingAFreeLetterAtOnceGetDifferentLetters) {
  fs::path root = Temp() / "net" / "SYS";
  fs::create_directories(root);
  constexpr int COUNT = 8;
  std::vector<std::unique_ptr<THelperProcess>> helpers;
  // All helpers are started before any answer is read, so their searches can overlap. They hold on
  // afterwards because a run mapping ends with its process, and a freed letter could rightly be
  // given out twice.
  for (int i = 0; i < COUNT; ++i)
    helpers.push_back(std::make_unique<THelperProcess>(
        std::vector<std::string>{"mapfreehold", "F", root.string(), "t" + std::to_string(i), "run"}));
  std::set<std::string> letters;
  for (auto& helper : helpers) {
    std::string line = helper->ReadLine();
    // An answer looks like "0 F": the first two characters are the result code and a space, the
    // rest is the letter.
    ASSERT_EQ(line.substr(0, 2), "0 ") << line;
    letters.insert(line.substr(2));
  }
  EXPECT_EQ(letters.size(), static_cast<std::size_t>(COUNT));
  // Each kept the mapping it was given: none replaced another's.
  std::set<std::string> tags;
  for (const DriveEntry& drive : ListDrives())
    if (drive.network) tags.insert(drive.tag);
  // The tags t0 to t7 are all different, so an overwritten mapping would leave fewer than eight.
  EXPECT_EQ(tags.size(), static_cast<std::size_t>(COUNT));
  for (auto& helper : helpers) {
    helper->CloseInput();
    helper->Wait();
  }
}

TEST_F(DrivesTest, AMappingForARunGoesWithItsProcessAndAWorkstationMappingStays) {
  fs::path root = Temp() / "net" / "SYS";
  fs::create_directories(root);
  // This helper has already ended when the line is compared, but a workstation mapping has no
  // owner to end with, so F: stays taken.
  ASSERT_EQ(RunHelper({"mapfree", "F", root.string(), "kept", "workstation"}), "0 F");

  THelperProcess running({"mapfreehold", "F", root.string(), "run", "run"});
  ASSERT_EQ(running.ReadLine(), "0 G");
  // Another running process's mapping is neither replaced nor handed out again.
  EXPECT_EQ(MapDrive('G', root, "mine"), DOSERR_ACCESS_DENIED);
  char letter = 0;
  // The search starts at F:, which the workstation holds, passes G:, which the running helper
  // holds, and ends at H:.
  ASSERT_EQ(MapFreeDrive('F', root, "mine", MapLife::ThisRun, letter), DOS_OK);
  EXPECT_EQ(letter, 'H');
  ASSERT_EQ(UnmapDrive('H'), DOS_OK);
  // The helper must be gone, not merely told to stop, before its letter is asked for; until then
  // G: may still count as taken.
  running.CloseInput();
  running.Wait();

  // Once the process has ended its letter is free for the next one; the workstation's stays.
  EXPECT_EQ(RunHelper({"mapfree", "F", root.string(), "next", "run"}), "0 G");
  std::vector<DriveEntry> drives = ListDrives();
  ASSERT_TRUE(QueryDrive('F'));
  EXPECT_EQ(QueryDrive('F')->tag, "kept");
  EXPECT_FALSE(QueryDrive('G'));
  // Tabs part the fields of drives.map, so this looks for the whole tag. The ended run's line must
  // be gone from the file itself, not just from the list.
  EXPECT_EQ(ReadHostFile(Workstation() / "drives.map").find("\tnext\t"), std::string::npos);

  // Mapping over our own run's mapping, or over the workstation's, is a plain replace.
  ASSERT_EQ(MapFreeDrive('G', root, "mine", MapLife::ThisRun, letter), DOS_OK);
  // G: was refused earlier while another process held it; here this process owns the mapping and
  // may replace it.
  EXPECT_EQ(MapDrive(letter, root, "again", MapLife::ThisRun), DOS_OK);
  EXPECT_EQ(MapDrive('F', root, "replaced"), DOS_OK);
}

TEST_F(DrivesTest, ARunMappingOfAReusedProcessNumberCountsAsEnded) {
  fs::path root = Temp() / "net" / "SYS";
  fs::create_directories(root);
  // This process's pid with another start time: the process that mapped it is gone.
  WriteHostFile(Workstation() / "drives.map",
                "F\tstale\t" + root.string() + "\t" + std::to_string(::getpid()) + ".1\n" +
                    "G\tkept\t" + root.string() + "\n" + "H\tbad\t" + root.string() + "\tnot-an-owner\n");
  // A line holds letter, tag, root and, for a run mapping, an owner made of pid and start time. F:
  // names a live pid with the wrong start time and H: an owner that cannot be read, so both drop
  // out. G: has no owner and stays.
  std::vector<DriveEntry> drives = ListDrives();
  ASSERT_EQ(drives.size(), 2u);  // C: and G:
  EXPECT_EQ(drives[1].letter, 'G');
  char letter = 0;
  ASSERT_EQ(MapFreeDrive('F', root, "new", MapLife::ThisRun, letter), DOS_OK);
  EXPECT_EQ(letter, 'F');
  // A tab in the root would break the fields of drives.map, so the path is refused for that and
  // not reported as a missing folder.
  EXPECT_EQ(MapDrive('I', Temp() / "tab\tname"), DOSERR_INVALID_FUNCTION);
}

}  // namespace
}  // namespace dos::testing
