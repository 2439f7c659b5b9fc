// Path resolution: drive and relative forms, case-insensitive lookup, and hostile names that
// must never lead outside the drive's root.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/dos/internal.h"
#include "platform/dos/tests/dos_fixture.h"

namespace fs = std::filesystem;

namespace dos::testing {
namespace {

class PathTest : public TDosTest {
 protected:
  void SetUp() override {
    TDosTest::SetUp();
    fs::path c = DriveFolder('C');
    WriteHostFile(c / "KELVAN" / "PACKAGES" / "KR0000.JCF", "job");
    fs::create_directories(c / "KELVAN" / "JOBS" / "SD0001");
    WriteHostFile(c / "mixed" / "Lower.txt", "x");
    WriteHostFile(c / "DUP" / "Dup.TXT", "1");
    WriteHostFile(c / "DUP" / "DUP.txt", "2");
    WriteHostFile(c / "DUP" / "ABC.TXT", "3");
    WriteHostFile(c / "DUP" / "abc.txt", "4");
    WriteHostFile(c / "KELVAN" / "JOBS" / "SD0001" / "00000001", "5");
    WriteHostFile(Temp() / "outside" / "secret.txt", "secret");
    fs::create_directory_symlink(Temp() / "outside", c / "OUT");
    fs::create_directory_symlink(c / "KELVAN", c / "IN");
    fs::create_directory_symlink("../mixed", c / "KELVAN" / "UP");
    fs::create_symlink(Temp() / "nowhere", c / "DANGLE");
    fs::create_directories(DriveFolder('D'));
    ASSERT_EQ(ChangeDirectory("C:\\KELVAN"), DOS_OK);
  }
};

struct ResolveCase {
  std::string path;
  ResolveFor mode;
  DosResult rc;
  std::string dosPath;  // when rc is DOS_OK
};

TEST_F(PathTest, ResolvesEveryFormAndRefusesEveryEscape) {
  const auto E = ResolveFor::Existing, N = ResolveFor::Create;
  const std::string longName(300, 'A');
  std::string longPath = "C:";
  while (longPath.size() <= 4096) longPath += "\\" + std::string(100, 'B');

  const ResolveCase cases[] = {
      {"C:\\KELVAN\\PACKAGES\\kr0000.jcf", E, DOS_OK, "C:\\KELVAN\\PACKAGES\\KR0000.JCF"},
      {"\\MIXED\\lower.TXT", E, DOS_OK, "C:\\mixed\\Lower.txt"},
      {"PACKAGES\\KR0000.JCF", E, DOS_OK, "C:\\KELVAN\\PACKAGES\\KR0000.JCF"},
      {"C:JOBS\\SD0001", E, DOS_OK, "C:\\KELVAN\\JOBS\\SD0001"},
      {"C:", E, DOS_OK, "C:\\KELVAN"},
      {".", E, DOS_OK, "C:\\KELVAN"},
      {"..", E, DOS_OK, "C:\\"},
      {"C:\\\\KELVAN\\\\\\JOBS\\", E, DOS_OK, "C:\\KELVAN\\JOBS"},
      {"/kelvan/jobs/./sd0001", E, DOS_OK, "C:\\KELVAN\\JOBS\\SD0001"},
      {"JOBS\\..\\PACKAGES", E, DOS_OK, "C:\\KELVAN\\PACKAGES"},
      {"D:\\", E, DOS_OK, "D:\\"},
      // Names that differ only in case: the exact one, else the first in byte order.
      {"C:\\DUP\\Dup.TXT", E, DOS_OK, "C:\\DUP\\Dup.TXT"},
      {"C:\\DUP\\dup.txt", E, DOS_OK, "C:\\DUP\\DUP.txt"},
      {"C:\\DUP\\aBc.txt", E, DOS_OK, "C:\\DUP\\ABC.TXT"},
      {"c:\\dup\\Abc.Txt", N, DOS_OK, "C:\\DUP\\ABC.TXT"},
      // A name without letters has one spelling.
      {"C:\\KELVAN\\JOBS\\SD0001\\00000001", N, DOS_OK, "C:\\KELVAN\\JOBS\\SD0001\\00000001"},
      {"C:\\KELVAN\\JOBS\\SD0001\\00000002", E, DOSERR_FILE_NOT_FOUND, ""},
      // Links that stay inside the drive are followed.
      {"C:\\IN\\PACKAGES\\KR0000.JCF", E, DOS_OK, "C:\\IN\\PACKAGES\\KR0000.JCF"},
      {"C:\\KELVAN\\UP\\LOWER.TXT", E, DOS_OK, "C:\\KELVAN\\UP\\Lower.txt"},
      {"C:\\IN", E, DOS_OK, "C:\\IN"},
      {"C:\\kelvan\\up", E, DOS_OK, "C:\\KELVAN\\UP"},
      // New names are upper-case.
      {"C:\\KELVAN\\newfile.txt", N, DOS_OK, "C:\\KELVAN\\NEWFILE.TXT"},
      {"sd0002", N, DOS_OK, "C:\\KELVAN\\SD0002"},
      {"C:\\kelvan\\packages\\kr0000.jcf", N, DOS_OK, "C:\\KELVAN\\PACKAGES\\KR0000.JCF"},
      // Not there.
      {"C:\\KELVAN\\NOPE", E, DOSERR_FILE_NOT_FOUND, ""},
      {"C:\\NOPE\\X", E, DOSERR_PATH_NOT_FOUND, ""},
      {"C:\\NOPE\\X", N, DOSERR_PATH_NOT_FOUND, ""},
      {"C:\\KELVAN\\PACKAGES\\KR0000.JCF\\X", E, DOSERR_PATH_NOT_FOUND, ""},
      {"", E, DOSERR_PATH_NOT_FOUND, ""},
      {"Q:\\X", E, DOSERR_INVALID_DRIVE, ""},
      {"1:\\X", E, DOSERR_INVALID_DRIVE, ""},
      {"SYS:SYSTEM", E, DOSERR_INVALID_DRIVE, ""},
      // Hostile names.
      {"..\\..", E, DOSERR_ACCESS_DENIED, ""},
      {"C:\\..\\KELVAN", E, DOSERR_ACCESS_DENIED, ""},
      {"C:\\KELVAN\\..\\..\\etc\\passwd", E, DOSERR_ACCESS_DENIED, ""},
      {"/etc/passwd", E, DOSERR_PATH_NOT_FOUND, ""},  // \ETC\PASSWD on C:, never the host's
      {"C:\\OUT", E, DOSERR_ACCESS_DENIED, ""},
      {"C:\\OUT\\secret.txt", E, DOSERR_ACCESS_DENIED, ""},
      {"C:\\OUT\\NEW.TXT", N, DOSERR_ACCESS_DENIED, ""},
      {"C:\\DANGLE", E, DOSERR_FILE_NOT_FOUND, ""},
      {"C:\\DANGLE", N, DOSERR_ACCESS_DENIED, ""},  // never created through a link
      {"C:\\" + longName, N, DOSERR_FILENAME_TOO_LONG, ""},
      {longPath, E, DOSERR_FILENAME_TOO_LONG, ""},
      {"C:\\KELVAN\\A*B.TXT", N, DOSERR_PATH_NOT_FOUND, ""},
      {std::string("C:\\KELVAN\0\\X", 12), E, DOSERR_PATH_NOT_FOUND, ""},
  };
  const std::string root = fs::canonical(Workstation()).string() + "/";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.size() > 80 ? c.path.substr(0, 80) + "..." : c.path);
    ResolvedPath out;
    ASSERT_EQ(ResolvePath(c.path, out, c.mode), c.rc);
    if (c.rc != DOS_OK) continue;
    EXPECT_EQ(out.dosPath, c.dosPath);
    EXPECT_EQ(out.drive, c.dosPath[0]);
    EXPECT_EQ(out.hostPath.string().rfind(root, 0), 0u) << out.hostPath;
    EXPECT_EQ(out.exists, fs::exists(out.hostPath));
    EXPECT_EQ(out.isDirectory, fs::is_directory(out.hostPath));
  }
}

TEST_F(PathTest, VolumePathsResolveThroughTheResolverInsideTheirRoot) {
  fs::path sys = Temp() / "net" / "SERVER" / "SYS";
  fs::create_directories(sys / "SYSTEM");
  SetVolumeResolver([&](std::string_view volume) -> std::optional<fs::path> {
    if (volume == "SYS") return sys;
    return std::nullopt;
  });
  const ResolveCase cases[] = {
      {"SYS:SYSTEM", ResolveFor::Existing, DOS_OK, "SYS:\\SYSTEM"},
      {"sys:\\system\\", ResolveFor::Existing, DOS_OK, "SYS:\\SYSTEM"},
      {"SYS:", ResolveFor::Existing, DOS_OK, "SYS:\\"},
      {"SYS:SYSTEM\\kvsrvcfg.net", ResolveFor::Create, DOS_OK, "SYS:\\SYSTEM\\KVSRVCFG.NET"},
      {"SYS:..\\SYS", ResolveFor::Existing, DOSERR_ACCESS_DENIED, ""},
      {"VOL1:X", ResolveFor::Existing, DOSERR_INVALID_DRIVE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ResolvedPath out;
    ASSERT_EQ(ResolvePath(c.path, out, c.mode), c.rc);
    if (c.rc != DOS_OK) continue;
    EXPECT_EQ(out.dosPath, c.dosPath);
    EXPECT_EQ(out.drive, 0);
    EXPECT_EQ(out.hostPath.string().rfind(fs::canonical(sys).string(), 0), 0u);
  }
}

TEST_F(PathTest, ADirectorySwappedForALinkAfterResolvingIsNotFollowed) {
  detail::TResolvedEntry entry;
  ASSERT_EQ(detail::Resolve("C:\\KELVAN\\PACKAGES\\KR0000.JCF", ResolveFor::Existing, entry), DOS_OK);
  fs::path packages = DriveFolder('C') / "KELVAN" / "PACKAGES";
  fs::rename(packages, DriveFolder('C') / "KELVAN" / "MOVED");
  WriteHostFile(Temp() / "outside" / "KR0000.JCF", "planted");
  fs::create_directory_symlink(Temp() / "outside", packages);
  detail::TFd parent;
  std::string leaf;
  EXPECT_EQ(detail::OpenParent(entry, parent, leaf), DOSERR_ACCESS_DENIED);
}

// Names looked up once are remembered by the process; each change made beside the layer (as
// another process makes it) must show in the very next lookup.
TEST_F(PathTest, CaseInsensitiveLookupsSeeEveryChangeMadeOutsideTheLayer) {
  const fs::path dir = DriveFolder('C') / "CASES";
  WriteHostFile(dir / "abc.txt", "1");
  const std::string asked = "C:\\cases\\Abc.Txt";
  ResolvedPath out;
  ASSERT_EQ(ResolvePath(asked, out, ResolveFor::Existing), DOS_OK);
  ASSERT_EQ(out.hostPath.filename(), "abc.txt");
  struct Step {
    const char* what;
    std::function<void()> change;
    DosResult rc;
    const char* leaf;
  };
  const Step steps[] = {
      {"renamed", [&] { fs::rename(dir / "abc.txt", dir / "aBc.txt"); }, DOS_OK, "aBc.txt"},
      {"an earlier spelling made", [&] { WriteHostFile(dir / "ABc.txt", "2"); }, DOS_OK, "ABc.txt"},
      {"the earlier one deleted", [&] { fs::remove(dir / "ABc.txt"); }, DOS_OK, "aBc.txt"},
      {"moved out", [&] { fs::rename(dir / "aBc.txt", DriveFolder('C') / "moved.txt"); }, DOSERR_FILE_NOT_FOUND, ""},
      {"moved back in", [&] { fs::rename(DriveFolder('C') / "moved.txt", dir / "abC.txt"); }, DOS_OK, "abC.txt"},
      {"the directory made anew", [&] {
         fs::remove_all(dir);
         WriteHostFile(dir / "aBC.txt", "3");
       }, DOS_OK, "aBC.txt"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    ASSERT_EQ(ResolvePath(asked, out, ResolveFor::Existing), step.rc);
    if (step.rc == DOS_OK) {
      EXPECT_EQ(out.hostPath.filename(), step.leaf);
    }
  }

  // A forked child looks up and changes names on its own; what it changed shows in the parent.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ResolvedPath seen;
    bool ok = ResolvePath(asked, seen, ResolveFor::Existing) == DOS_OK && seen.hostPath.filename() == "aBC.txt";
    ok = ok && ::rename((dir / "aBC.txt").c_str(), (dir / "ABc.txt").c_str()) == 0;
    ok = ok && ResolvePath(asked, seen, ResolveFor::Existing) == DOS_OK && seen.hostPath.filename() == "ABc.txt";
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(ResolvePath(asked, out, ResolveFor::Existing), DOS_OK);
  EXPECT_EQ(out.hostPath.filename(), "ABc.txt");
}

// A folder reached once is reached again without walking to it; each change another process
// makes along its path must show in the very next open and create there.
TEST_F(PathTest, AFolderReachedBeforeSeesEveryChangeAnotherProcessMakesAlongItsPath) {
  const fs::path jobs = DriveFolder('C') / "KELVAN" / "JOBS", folder = jobs / "SD0001";
  ASSERT_TRUE(detail::IsRealPath(folder.string())) << "the folder must be one a watch can keep";
  const auto read = [](std::string& text) {
    TDosFile file;
    text.clear();
    DosResult rc = OpenFile("C:\\KELVAN\\JOBS\\SD0001\\00000001", OPEN_READ, file);
    char buffer[32];
    std::size_t got = 0;
    if (rc == DOS_OK && (rc = file.Read(buffer, sizeof buffer, got)) == DOS_OK) text.assign(buffer, got);
    return rc;
  };
  const auto create = [] {
    TDosFile file;
    return CreateFile("C:\\KELVAN\\JOBS\\SD0001\\00000002", ATTR_NORMAL, OPEN_WRITE, false, file);
  };
  const auto run = [](const std::vector<std::string>& command) { ASSERT_EQ(RunHelper(command), "0"); };
  struct Step {
    const char* what;
    std::function<void()> change;
    DosResult rc;
    const char* text;
  };
  const Step steps[] = {
      {"first read", [] {}, DOS_OK, "5"},
      {"the folder moved, another in its place",
       [&] {
         run({"hostrename", folder.string(), (jobs / "SD0009").string()});
         run({"hostwrite", (folder / "00000001").string(), "new"});
       },
       DOS_OK, "new"},
      {"a folder above moved, another in its place",
       [&] {
         run({"hostrename", jobs.string(), (jobs.parent_path() / "JOBS9").string()});
         run({"hostwrite", (folder / "00000001").string(), "above"});
       },
       DOS_OK, "above"},
      {"the folder swapped for a link out of the drive",
       [&] {
         run({"hostrename", folder.string(), (jobs / "SD0008").string()});
         run({"hostwrite", (Temp() / "outside" / "00000001").string(), "planted"});
         run({"hostlink", (Temp() / "outside").string(), folder.string()});
       },
       DOSERR_ACCESS_DENIED, ""},
      {"the link removed", [&] { run({"hostremove", folder.string()}); }, DOSERR_PATH_NOT_FOUND, ""},
      {"the folder back", [&] { run({"hostrename", (jobs / "SD0008").string(), folder.string()}); }, DOS_OK, "above"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    std::string text;
    EXPECT_EQ(read(text), step.rc);
    EXPECT_EQ(text, step.text);
    EXPECT_EQ(create(), step.rc);
    EXPECT_EQ(fs::exists(folder / "00000002"), step.rc == DOS_OK) << "made in the folder the path names now";
    EXPECT_FALSE(fs::exists(Temp() / "outside" / "00000002"));
    fs::remove(folder / "00000002");
  }
}

// A path from the root without a drive names the current drive's folder: a name asked for after
// the current drive changed is looked for on the new one, though the folder's text is the same;
// the path found names the drive and the names as on disk.
TEST_F(PathTest, APathWithoutADriveFollowsTheCurrentDrive) {
  WriteHostFile(DriveFolder('C') / "KELVAN" / "PACKAGES" / "KR0001.JCF", "c");
  WriteHostFile(DriveFolder('D') / "KELVAN" / "PACKAGES" / "KR0000.JCF", "d");
  WriteHostFile(DriveFolder('D') / "KELVAN" / "PACKAGES" / "KR0002.JCF", "d");
  const struct {
    char drive;
    const char* path;
    const char* dosPath;
  } steps[] = {
      {'C', "\\KELVAN\\PACKAGES\\KR0001.JCF", "C:\\KELVAN\\PACKAGES\\KR0001.JCF"},
      {'D', "\\KELVAN\\PACKAGES\\KR0000.JCF", "D:\\KELVAN\\PACKAGES\\KR0000.JCF"},
      {'D', "\\KELVAN\\PACKAGES\\kr0002.jcf", "D:\\KELVAN\\PACKAGES\\KR0002.JCF"},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.path);
    ASSERT_EQ(SetCurrentDrive(step.drive), DOS_OK);
    ResolvedPath resolved;
    ASSERT_EQ(ResolvePath(step.path, resolved), DOS_OK);
    EXPECT_EQ(resolved.dosPath, step.dosPath);
  }
}

// Reaching a folder that is not there, or one whose path changed since, keeps no watch behind:
// the watches kept stay as many however often it happens.
TEST_F(PathTest, WatchesOfFoldersNotReachedOrChangedAreLetGo) {
  const fs::path jobs = DriveFolder('C') / "KELVAN" / "JOBS";
  ASSERT_TRUE(detail::IsRealPath(jobs.string()));
  const auto open = [](const char* path) {
    TDosFile file;
    return OpenFile(path, OPEN_READ, file);
  };
  ASSERT_EQ(open("C:\\KELVAN\\JOBS\\SD0001\\00000001"), DOS_OK);
  ASSERT_EQ(open("C:\\KELVAN\\NOPE\\X.TXT"), DOSERR_PATH_NOT_FOUND);
  const std::size_t kept = detail::WatchedNameCount();
  ASSERT_GT(kept, 0u) << "the folders must be kept by watches here";
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(open("C:\\KELVAN\\NOPE\\X.TXT"), DOSERR_PATH_NOT_FOUND);
    fs::rename(jobs / "SD0001", jobs / "SD0002");
    fs::rename(jobs / "SD0002", jobs / "SD0001");
    EXPECT_EQ(open("C:\\KELVAN\\JOBS\\SD0001\\00000001"), DOS_OK);
  }
  EXPECT_EQ(detail::WatchedNameCount(), kept);
}

// A watch through folders another watch already watches reuses what that one set: it must still
// end at every change on its own way, and stop reusing once the folders it goes through changed.
TEST_F(PathTest, WatchesThroughFoldersWatchedBeforeEndAtEveryChangeOnTheirWay) {
  const fs::path top = DriveFolder('C') / "W";
  for (const char* leaf : {"a/b/c", "a/b/d", "a/b/e", "a/b/f"}) fs::create_directories(top / leaf);
  WriteHostFile(top / "a" / "b" / "g.txt", "1");
  ASSERT_TRUE(detail::IsRealPath(top.string()));
  const auto watch = [&](const char* below, bool content = false) {
    return detail::WatchPath((top / below).string(), content);
  };
  const std::uint64_t first = watch("a/b/c");
  const std::uint64_t second = watch("a/b/d");
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_TRUE(detail::PathUnchanged(second));
  fs::rename(top / "a", top / "x");
  EXPECT_FALSE(detail::PathUnchanged(first));
  EXPECT_FALSE(detail::PathUnchanged(second)) << "a folder above moved";
  detail::EndWatch(first);  // `second`, over but not let go, keeps the old folders watched

  // The folders under the old name are no longer what the paths name: a watch through the new
  // ones must see a change of the new ones.
  for (const char* leaf : {"a/b/c", "a/b/e"}) fs::create_directories(top / leaf);
  const std::uint64_t third = watch("a/b/c");
  const std::uint64_t fourth = watch("a/b/e");
  ASSERT_NE(fourth, 0u);
  fs::rename(top / "x", top / "y");
  EXPECT_TRUE(detail::PathUnchanged(fourth)) << "the old folders moved, not the ones on its way";
  detail::EndWatch(third);  // the watch that watched the folders first lets go
  fs::rename(top / "a" / "b" / "e", top / "a" / "b" / "e2");
  EXPECT_FALSE(detail::PathUnchanged(fourth));
  detail::EndWatch(fourth);
  detail::EndWatch(second);

  // A watch of a file's content in a folder watched only for its names.
  fs::rename(top / "y", top / "a2");
  const std::uint64_t names = watch("a2/b/d");
  const std::uint64_t content = watch("a2/b/g.txt", true);
  ASSERT_NE(content, 0u);
  EXPECT_TRUE(detail::PathUnchanged(content));
  WriteHostFile(top / "a2" / "b" / "g.txt", "2");
  EXPECT_FALSE(detail::PathUnchanged(content)) << "the file was written";
  EXPECT_TRUE(detail::PathUnchanged(names));
  detail::EndWatch(names);
  detail::EndWatch(content);
}

// Not even for a moment: opening a pipe's end wakes a writer waiting for a reader, and opening a
// device runs its driver.
TEST_F(PathTest, SpecialFilesAreNeverOpened) {
  const fs::path pipe = DriveFolder('C') / "PIPE.DAT";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(opens, 0);
  ASSERT_GE(::inotify_add_watch(opens, pipe.c_str(), IN_OPEN), 0);
  TDosFile file;
  EXPECT_EQ(OpenFile("C:\\PIPE.DAT", OPEN_READ, file), DOSERR_ACCESS_DENIED);  // and does not hang
  EXPECT_EQ(OpenFile("C:\\PIPE.DAT", OPEN_READ_WRITE, file), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(CreateFile("C:\\PIPE.DAT", ATTR_NORMAL, OPEN_READ_WRITE, false, file), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(DeleteFile("C:\\PIPE.DAT"), DOSERR_ACCESS_DENIED);
  char events[256];
  EXPECT_LT(::read(opens, events, sizeof events), 0) << "the pipe was opened";
  ::close(opens);
}

}  // namespace
}  // namespace dos::testing
