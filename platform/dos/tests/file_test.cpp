// File handles and name operations: binary and text I/O, copies between handles, create,
// read-only, rename that never replaces, delete, directories, date and time, free space.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/dos/tests/dos_fixture.h"

namespace fs = std::filesystem;

namespace dos::testing {
namespace {

// Exercises open handles and operations on names, and checks the results from the host side as
// well, so that an error in the layer's writing cannot be hidden by a matching error in its
// reading. Most tests prepare host files, act through DOS paths, then compare result codes and the
// bytes, names or times left on the host. Tables of cases often run in order on one shared tree,
// with refusals placed before the step that finally succeeds. Tests that change the zone or a
// process limit put it back before they end.
constexpr std::uint16_t DATE_2026_12_21 = (46 << 9) | (12 << 5) | 21;
// A date word holds the years since 1980, the month and the day: the one above is 23552 + 384 + 21
// = 23957. A time word holds the hour from bit 11, the minutes from bit 5 and the seconds halved
// below them, so 10:00:00 is 20480.
constexpr std::uint16_t TIME_10_00_00 = 10 << 11;
// The same moment as the two words above, read as UTC.
constexpr std::int64_t EPOCH_2026_12_21_10_00 = 1797847200;

class FileTest : public TDosTest {
 protected:
  // The host path behind a name on C:, for looking at a file without going through the layer.
  fs::path C(const std::string& name) { return DriveFolder('C') / name; }

  // Takes a read shorter than the chunk as the end of the file, so it relies on Read filling the
  // buffer until then, in text mode too. Four characters read by twos take three reads: 2, 2 and
  // 0. Since got starts at 0 each time, a failing Read that leaves it alone ends the loop as well.
  std::string ReadAllThrough(TDosFile& file, std::size_t chunk) {
    std::string text;
    std::string buffer(chunk, '\0');
    for (;;) {
      std::size_t got = 0;
      EXPECT_EQ(file.Read(buffer.data(), chunk, got), DOS_OK);
      text.append(buffer, 0, got);
      if (got < chunk) return text;
    }
  }
};

TEST_F(FileTest, BinaryHandleReadsWritesSeeksAndTruncates) {
  TDosFile file;
  ASSERT_EQ(CreateFile("C:\\rec.dat", ATTR_NORMAL, OPEN_READ_WRITE, true, file), DOS_OK);
  // The name was given in lower case; a new file gets an upper-case name on the host.
  EXPECT_EQ(HostNames(DriveFolder('C')), std::vector<std::string>{"REC.DAT"});
  std::size_t n = 0;
  ASSERT_EQ(file.Write("0123456789\n", 11, n), DOS_OK);
  EXPECT_EQ(n, 11u);
  std::uint64_t position = 0, size = 0;
  // Origin 2 counts from the end: 11 bytes less 4 is position 7, and the read from there gets the
  // last four bytes although 16 were asked for.
  ASSERT_EQ(file.Seek(-4, 2, &position), DOS_OK);
  EXPECT_EQ(position, 7u);
  char buffer[16] = {};
  ASSERT_EQ(file.Read(buffer, sizeof buffer, n), DOS_OK);
  EXPECT_EQ(std::string(buffer, n), "789\n");
  ASSERT_EQ(file.Truncate(5), DOS_OK);
  ASSERT_EQ(file.GetSize(size), DOS_OK);
  EXPECT_EQ(size, 5u);
  // 7 is not an origin, and -1 from the start would lie before the file; both are refused as
  // invalid functions.
  EXPECT_EQ(file.Seek(0, 7), DOSERR_INVALID_FUNCTION);
  EXPECT_EQ(file.Seek(-1, 0), DOSERR_INVALID_FUNCTION);
  ASSERT_EQ(file.Close(), DOS_OK);
  EXPECT_EQ(ReadHostFile(C("REC.DAT")), "01234");

  // A closed handle, and handles used against their access.
  EXPECT_EQ(file.Read(buffer, 1, n), DOSERR_INVALID_HANDLE);
  EXPECT_EQ(file.Close(), DOSERR_INVALID_HANDLE);
  ASSERT_EQ(OpenFile("C:\\REC.DAT", OPEN_READ, file), DOS_OK);
  EXPECT_EQ(file.Write("x", 1, n), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(file.Truncate(0), DOSERR_ACCESS_DENIED);
  // Opened into an object that still holds the reading handle. The refused Read below shows that
  // the new access has replaced the old one.
  ASSERT_EQ(OpenFile("C:\\REC.DAT", OPEN_WRITE, file), DOS_OK);
  EXPECT_EQ(file.Read(buffer, 1, n), DOSERR_ACCESS_DENIED);
  // The root is a directory, and a directory cannot be opened as a file.
  EXPECT_EQ(OpenFile("C:\\", OPEN_READ, file), DOSERR_ACCESS_DENIED);
}

// Bytes a kernel copy and a buffered one must both get right: no two neighbouring bytes alike.
std::string CopyPattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, while byte 256 is
  // 33536 + 1, whose low byte is 1. A block copied from 256 bytes off would therefore show.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

TEST_F(FileTest, CopyRangeMovesBytesBetweenThePositionsOfBothHandles) {
  const std::string bytes = CopyPattern(300000);
  WriteHostFile(C("SRC.DAT"), bytes);
  TDosFile source, destination;
  ASSERT_EQ(OpenFile("C:\\SRC.DAT", OPEN_READ | SHARE_DENY_WRITE, source), DOS_OK);
  ASSERT_EQ(CreateFile("C:\\DST.DAT", ATTR_NORMAL, OPEN_WRITE, false, destination), DOS_OK);
  std::size_t copied = 0, n = 0;
  // The two handles start at different positions, 1000 in the source and 4 in the destination, so
  // mixing them up would show in the result.
  ASSERT_EQ(source.Seek(1000, 0), DOS_OK);
  ASSERT_EQ(destination.Write("head", 4, n), DOS_OK);
  ASSERT_EQ(source.CopyRangeTo(destination, 100000, copied), DOS_OK);
  EXPECT_EQ(copied, 100000u);
  // Both positions moved on: a read and a write continue where the copy ended.
  char next[3] = {};
  ASSERT_EQ(source.Read(next, 3, n), DOS_OK);
  // The copy began at 1000 and moved 100000 bytes, so the source now stands at 101000.
  EXPECT_EQ(std::string(next, 3), bytes.substr(101000, 3));
  ASSERT_EQ(destination.Write(next, 3, n), DOS_OK);
  // More than is left: the copy stops at the source's end, and a copy there copies nothing.
  ASSERT_EQ(source.CopyRangeTo(destination, 1 << 20, copied), DOS_OK);
  // With the three bytes just read the source stands at 101003, which leaves 198997 of its 300000
  // bytes.
  EXPECT_EQ(copied, bytes.size() - 101003);
  ASSERT_EQ(source.CopyRangeTo(destination, 4096, copied), DOS_OK);
  EXPECT_EQ(copied, 0u);
  ASSERT_EQ(destination.Close(), DOS_OK);
  // The two copies and the three bytes between them, 100000 + 3 + 198997, join without gap or
  // overlap to the 299000 bytes after position 1000.
  EXPECT_EQ(ReadHostFile(C("DST.DAT")), "head" + bytes.substr(1000));
}

TEST_F(FileTest, CopyRangeNeedsReadOnTheSourceAndWriteOnTheDestination) {
  WriteHostFile(C("A.DAT"), "abc");
  WriteHostFile(C("B.DAT"), "");
  struct Case {
    std::uint16_t sourceMode;
    std::uint16_t destinationMode;
    DosResult rc;
  };
  // The first row fails on the source, which cannot be read, and the second on the destination,
  // which cannot be written.
  const Case cases[] = {
      {OPEN_WRITE, OPEN_WRITE, DOSERR_ACCESS_DENIED},
      {OPEN_READ, OPEN_READ, DOSERR_ACCESS_DENIED},
      {OPEN_READ_WRITE, OPEN_READ_WRITE, DOS_OK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sourceMode) + " to " + std::to_string(c.destinationMode));
    TDosFile source, destination;
    ASSERT_EQ(OpenFile("C:\\A.DAT", c.sourceMode, source), DOS_OK);
    ASSERT_EQ(OpenFile("C:\\B.DAT", c.destinationMode, destination), DOS_OK);
    // Starts at a value no row expects, so the 0 after a refusal has to come from CopyRangeTo
    // itself.
    std::size_t copied = 99;
    EXPECT_EQ(source.CopyRangeTo(destination, 3, copied), c.rc);
    EXPECT_EQ(copied, c.rc == DOS_OK ? 3u : 0u);
  }
  EXPECT_EQ(ReadHostFile(C("B.DAT")), "abc");  // only the allowed copy wrote
  TDosFile open, closed;
  ASSERT_EQ(OpenFile("C:\\A.DAT", OPEN_READ, open), DOS_OK);
  std::size_t copied = 0;
  EXPECT_EQ(open.CopyRangeTo(closed, 3, copied), DOSERR_INVALID_HANDLE);
  // The handle `open` is read-only and could not take the bytes anyway, yet the closed source
  // decides the error.
  EXPECT_EQ(closed.CopyRangeTo(open, 3, copied), DOSERR_INVALID_HANDLE);
}

TEST_F(FileTest, CopyRangeInTextModeTranslatesAsReadAndWriteDo) {
  struct Case {
    std::uint16_t sourceText;
    std::uint16_t destinationText;
    std::string from;
    std::string to;
  };
  // One side at a time is in text mode. Reading drops a CR only before an LF, so the lone CR at
  // the end stays; writing puts a CR before each LF.
  const Case cases[] = {
      {OPEN_TEXT, 0, "one\r\ntwo\r\n\r", "one\ntwo\n\r"},
      {0, OPEN_TEXT, "one\ntwo", "one\r\ntwo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    WriteHostFile(C("T.TXT"), c.from);
    TDosFile source, destination;
    ASSERT_EQ(OpenFile("C:\\T.TXT", OPEN_READ | c.sourceText, source), DOS_OK);
    ASSERT_EQ(CreateFile("C:\\OUT.TXT", ATTR_NORMAL, OPEN_WRITE | c.destinationText, false, destination), DOS_OK);
    std::size_t copied = 0;
    ASSERT_EQ(source.CopyRangeTo(destination, 100, copied), DOS_OK);
    // The count is of the translated text, not of bytes on disk. The first row reads 11 raw bytes
    // and counts 9; the second counts 7 although 8 reach the file.
    EXPECT_EQ(copied, c.sourceText != 0 ? c.to.size() : c.from.size());  // the caller's bytes
    ASSERT_EQ(destination.Close(), DOS_OK);
    EXPECT_EQ(ReadHostFile(C("OUT.TXT")), c.to);
  }
}

TEST_F(FileTest, CopyRangeIntoAFullFileSaysHowMuchWentIn) {
  const std::string bytes = CopyPattern(200000);
  WriteHostFile(C("SRC.DAT"), bytes);
  TDosFile source, destination;
  ASSERT_EQ(OpenFile("C:\\SRC.DAT", OPEN_READ, source), DOS_OK);
  ASSERT_EQ(CreateFile("C:\\DST.DAT", ATTR_NORMAL, OPEN_WRITE, false, destination), DOS_OK);
  rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the size limit raises SIGXFSZ, which would end the test program by default.
  // Ignored, it lets the write fail with an error the layer can report.
  sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
  rlimit lowered = saved;
  // Stands in for a full disk: no file of this process can grow beyond 70000 bytes. Both files are
  // already open by now.
  lowered.rlim_cur = 70000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
  std::size_t copied = 0;
  const DosResult rc = source.CopyRangeTo(destination, bytes.size(), copied);
  // The limit and the signal are put back before anything is checked, because they hold for the
  // whole process and would reach later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(rc, DOSERR_DISK_FULL);
  // The part that fitted is counted although the call failed, so a caller knows how far the
  // destination got.
  EXPECT_EQ(copied, 70000u);
  ASSERT_EQ(destination.Close(), DOS_OK);
  EXPECT_EQ(ReadHostFile(C("DST.DAT")), bytes.substr(0, 70000));
}

TEST_F(FileTest, TextModeWritesCrLfAndReadsThemBack) {
  TDosFile file;
  ASSERT_EQ(CreateFile("C:\\OUT.TXT", ATTR_NORMAL, OPEN_WRITE | OPEN_TEXT, false, file), DOS_OK);
  std::size_t written = 0;
  ASSERT_EQ(file.Write("A\nB\n\nC", 6, written), DOS_OK);
  // The count is of the caller's 6 bytes; with a CR added for each of the three newlines the file
  // has 9.
  EXPECT_EQ(written, 6u);
  file.Close();
  EXPECT_EQ(ReadHostFile(C("OUT.TXT")), "A\r\nB\r\n\r\nC");

  struct Case {
    std::string raw;
    std::string text;
  };
  // Only a CR directly before an LF goes away, so "\r\r\n" keeps its first CR, and a CR at the
  // very end of the file is kept too.
  const Case cases[] = {
      {"A\r\nB\r\n", "A\nB\n"}, {"A\rB", "A\rB"},       {"A\r", "A\r"},
      {"\r\r\n", "\r\n"},       {"\r\n\r\n", "\n\n"},    {"", ""},
      {"AB\r\nCD\r", "AB\nCD\r"},
  };
  for (const auto& c : cases) {
    WriteHostFile(C("IN.TXT"), c.raw);
    // Small chunks split a CR from its LF in different places. Read by one, the CR of "A\r\nB" is
    // met before the LF is known, and the result must still be the same as with one large read.
    for (std::size_t chunk : {1u, 2u, 3u, 4096u}) {
      SCOPED_TRACE(::testing::PrintToString(c.raw) + " read by " + std::to_string(chunk));
      ASSERT_EQ(OpenFile("C:\\IN.TXT", OPEN_READ | OPEN_TEXT, file), DOS_OK);
      EXPECT_EQ(ReadAllThrough(file, chunk), c.text);
    }
  }
}

TEST_F(FileTest, CreateIsExclusiveOrTruncates) {
  WriteHostFile(C("old.dat"), "old contents");
  TDosFile file;
  // OLD.DAT meets the host's old.dat, since names match without regard to case, and the refused
  // create must leave its contents alone.
  EXPECT_EQ(CreateFile("C:\\OLD.DAT", ATTR_NORMAL, OPEN_READ_WRITE, true, file), DOSERR_FILE_EXISTS);
  EXPECT_EQ(ReadHostFile(C("old.dat")), "old contents");
  ASSERT_EQ(CreateFile("C:\\OLD.DAT", ATTR_NORMAL, OPEN_READ, false, file), DOS_OK);
  std::size_t n = 0;
  EXPECT_EQ(file.Write("new", 3, n), DOS_OK);  // a created handle always writes
  file.Close();
  // Truncating keeps the existing file and its spelling; no second OLD.DAT appears beside it.
  EXPECT_EQ(HostNames(DriveFolder('C')), std::vector<std::string>{"old.dat"});
  EXPECT_EQ(ReadHostFile(C("old.dat")), "new");

  EXPECT_EQ(CreateFile("C:\\NODIR\\X.DAT", ATTR_NORMAL, OPEN_READ_WRITE, true, file), DOSERR_PATH_NOT_FOUND);
  // A create makes files only: asking for the directory attribute is refused, and so is the name
  // of an existing directory below.
  EXPECT_EQ(CreateFile("C:\\X.DAT", ATTR_DIRECTORY, OPEN_READ_WRITE, true, file), DOSERR_ACCESS_DENIED);
  fs::create_directories(C("SUB"));
  EXPECT_EQ(CreateFile("C:\\SUB", ATTR_NORMAL, OPEN_READ_WRITE, false, file), DOSERR_ACCESS_DENIED);
}

// A name of digits alone has no other spelling, so a create makes it without looking first;
// whatever is already there under it must be met as a create of any other name meets it.
TEST_F(FileTest, ANameOfDigitsIsCreatedAsAnyOtherWhateverIsThere) {
  const fs::path dir = C("JOBS") / "SD0001", file = dir / "00000001";
  // Lies outside every drive folder; the last row's link points at it.
  WriteHostFile(Temp() / "outside" / "target", "outside");
  struct Case {
    const char* what;
    std::function<void()> before;
    bool exclusive;
    DosResult rc;
    const char* after;  // the host file's bytes after a write of "new" on success; null: no file
  };
  const Case cases[] = {
      {"nothing there", [] {}, false, DOS_OK, "new"},
      {"nothing there, exclusive", [] {}, true, DOS_OK, "new"},
      {"a file there", [&] { WriteHostFile(file, "old contents"); }, false, DOS_OK, "new"},
      {"a file there, exclusive", [&] { WriteHostFile(file, "old"); }, true, DOSERR_FILE_EXISTS, "old"},
      {"a read-only file there",
       [&] {
         WriteHostFile(file, "old");
         fs::permissions(file, fs::perms::owner_read);
       },
       false, DOSERR_ACCESS_DENIED, "old"},
      {"a directory there", [&] { fs::create_directories(file); }, false, DOSERR_ACCESS_DENIED, nullptr},
      {"a dangling link there", [&] { fs::create_symlink(Temp() / "nowhere", file); }, false, DOSERR_ACCESS_DENIED,
       nullptr},
      {"a link out of the drive there", [&] { fs::create_symlink(Temp() / "outside" / "target", file); }, false,
       DOSERR_ACCESS_DENIED, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts with an empty folder, so what one row put there cannot affect the next.
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.before();
    TDosFile handle;
    ASSERT_EQ(CreateFile("C:\\JOBS\\SD0001\\00000001", ATTR_NORMAL, OPEN_WRITE, c.exclusive, handle), c.rc);
    if (c.rc == DOS_OK) {
      std::size_t n = 0;
      EXPECT_EQ(handle.Write("new", 3, n), DOS_OK);
      handle.Close();
    }
    // The null rows leave a directory or a link under the name, so there is no plain file whose
    // bytes could be compared.
    if (c.after != nullptr) {
      EXPECT_EQ(ReadHostFile(file), c.after);
    }
    // Checked after each row: a create that followed the link would have truncated or overwritten
    // this file.
    EXPECT_EQ(ReadHostFile(Temp() / "outside" / "target"), "outside");
  }
}

TEST_F(FileTest, ReadOnlyFilesRefuseEveryChange) {
  TDosFile file;
  // Read-only binds later opens, not the handle that creates the file; otherwise such a file could
  // never be given contents.
  ASSERT_EQ(CreateFile("C:\\RO.DAT", ATTR_READONLY, OPEN_READ_WRITE, true, file), DOS_OK);
  std::size_t n = 0;
  EXPECT_EQ(file.Write("kept", 4, n), DOS_OK);  // the creating handle still writes
  file.Close();
  WriteHostFile(C("OTHER.DAT"), "other");

  std::uint16_t attributes = 0;
  ASSERT_EQ(GetFileAttributes("C:\\ro.dat", attributes), DOS_OK);
  EXPECT_EQ(attributes, ATTR_READONLY);
  EXPECT_EQ(OpenFile("C:\\RO.DAT", OPEN_WRITE, file), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(OpenFile("C:\\RO.DAT", OPEN_READ_WRITE, file), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(CreateFile("C:\\RO.DAT", ATTR_NORMAL, OPEN_READ_WRITE, false, file), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(DeleteFile("C:\\RO.DAT"), DOSERR_ACCESS_DENIED);
  // OTHER.DAT is writable, so the refusal comes from the target name being taken.
  EXPECT_EQ(RenameFile("C:\\OTHER.DAT", "C:\\RO.DAT"), DOSERR_ACCESS_DENIED);
  EXPECT_EQ(OpenFile("C:\\RO.DAT", OPEN_READ, file), DOS_OK);
  file.Close();
  EXPECT_EQ(ReadHostFile(C("RO.DAT")), "kept");

  EXPECT_EQ(SetFileAttributes("C:\\RO.DAT", ATTR_DIRECTORY), DOSERR_ACCESS_DENIED);
  // The new attributes replace the old set, so leaving out ATTR_READONLY clears it, and the delete
  // further down then succeeds.
  ASSERT_EQ(SetFileAttributes("C:\\RO.DAT", ATTR_ARCHIVE), DOS_OK);
  ASSERT_EQ(GetFileAttributes("C:\\RO.DAT", attributes), DOS_OK);
  EXPECT_EQ(attributes, ATTR_ARCHIVE) << "read-only cleared, archive kept";
  EXPECT_EQ(DeleteFile("C:\\RO.DAT"), DOS_OK);
}

TEST_F(FileTest, RenameNeverReplaces) {
  WriteHostFile(C("A.TXT"), "a");
  WriteHostFile(C("b.txt"), "b");
  fs::create_directories(C("DIR") / "INNER");
  // Drive D: has to exist, so that the rename across drives fails for crossing them and not for a
  // missing drive.
  fs::create_directories(DriveFolder('D'));
  struct Case {
    std::string from, to;
    DosResult rc;
  };
  // The refusals come first and must leave A.TXT and DIR where they are, because the last two rows
  // still move them. DIR cannot go below itself, and a rename that differs only in case counts as
  // a name already taken.
  const Case cases[] = {
      {"C:\\A.TXT", "C:\\B.TXT", DOSERR_ACCESS_DENIED},  // b.txt, ignoring case
      {"C:\\A.TXT", "C:\\a.txt", DOSERR_ACCESS_DENIED},  // itself
      {"C:\\A.TXT", "D:\\A.TXT", DOSERR_NOT_SAME_DEVICE},
      {"C:\\NONE.TXT", "C:\\X.TXT", DOSERR_FILE_NOT_FOUND},
      {"C:\\A.TXT", "C:\\NODIR\\A.TXT", DOSERR_PATH_NOT_FOUND},
      {"C:\\DIR", "C:\\DIR\\INNER\\DIR", DOSERR_ACCESS_DENIED},
      {"C:\\A.TXT", "C:\\DIR\\moved.txt", DOS_OK},
      {"C:\\DIR", "C:\\DIR2", DOS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from + " -> " + c.to);
    EXPECT_EQ(RenameFile(c.from, c.to), c.rc);
  }
  EXPECT_EQ(ReadHostFile(C("b.txt")), "b");
  // The file went into DIR under an upper-case name and then moved along when DIR became DIR2.
  EXPECT_EQ(ReadHostFile(C("DIR2") / "MOVED.TXT"), "a");
}

TEST_F(FileTest, DeleteAndDirectories) {
  fs::create_directories(C("FULL"));
  WriteHostFile(C("FULL") / "F.TXT", "f");
  ASSERT_EQ(MakeDirectory("C:\\jobs"), DOS_OK);
  EXPECT_TRUE(fs::is_directory(C("JOBS")));
  ASSERT_EQ(MakeDirectory("C:\\JOBS\\SD0001"), DOS_OK);
  // Makes SD0001 the current directory, which is what protects it from the rmdir row below.
  ASSERT_EQ(ChangeDirectory("C:\\JOBS\\SD0001"), DOS_OK);

  struct Case {
    const char* what;
    DosResult (*op)(std::string_view);
    std::string path;
    DosResult rc;
  };
  // Order matters for FULL: it is refused while F.TXT is inside, and goes once the del row has
  // removed the file. The same kind of mistake gives different errors, as rmdir on a file is a
  // path not found while del on a directory is access denied.
  const Case cases[] = {
      {"mkdir", MakeDirectory, "C:\\JOBS", DOSERR_ACCESS_DENIED},
      {"mkdir", MakeDirectory, "C:\\NONE\\X", DOSERR_PATH_NOT_FOUND},
      {"rmdir", RemoveDirectory, "C:\\JOBS\\SD0001", DOSERR_CURRENT_DIRECTORY},
      {"rmdir", RemoveDirectory, "C:\\FULL", DOSERR_ACCESS_DENIED},
      {"rmdir", RemoveDirectory, "C:\\FULL\\F.TXT", DOSERR_PATH_NOT_FOUND},
      {"rmdir", RemoveDirectory, "C:\\NONE", DOSERR_PATH_NOT_FOUND},
      {"rmdir", RemoveDirectory, "C:\\", DOSERR_ACCESS_DENIED},
      {"del", DeleteFile, "C:\\FULL", DOSERR_ACCESS_DENIED},
      {"del", DeleteFile, "C:\\NONE.TXT", DOSERR_FILE_NOT_FOUND},
      {"del", DeleteFile, "C:\\FULL\\f.txt", DOS_OK},
      {"rmdir", RemoveDirectory, "C:\\FULL", DOS_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " " + c.path);
    EXPECT_EQ(c.op(c.path), c.rc);
  }
  EXPECT_FALSE(fs::exists(C("FULL")));
  // Once the current directory is elsewhere, the removal refused in the table goes through.
  ASSERT_EQ(ChangeDirectory("C:\\"), DOS_OK);
  EXPECT_EQ(RemoveDirectory("C:\\JOBS\\SD0001"), DOS_OK);
}

TEST_F(FileTest, DateAndTimeAreLocalDosWords) {
  WriteHostFile(C("T.DAT"), "t");
  ASSERT_EQ(SetFileDateTime("C:\\T.DAT", DATE_2026_12_21, TIME_10_00_00), DOS_OK);
  struct stat st {};
  ASSERT_EQ(::stat(C("T.DAT").c_str(), &st), 0);
  // Checked on the host too, as the read back through the layer could undo a wrong conversion.
  EXPECT_EQ(st.st_mtime, EPOCH_2026_12_21_10_00);
  std::uint16_t date = 0, time = 0;
  ASSERT_EQ(GetFileDateTime("C:\\t.dat", date, time), DOS_OK);
  EXPECT_EQ(date, DATE_2026_12_21);
  EXPECT_EQ(time, TIME_10_00_00);
  // Month 13 and 30 February are refused, not rolled over into the next year or month.
  EXPECT_EQ(SetFileDateTime("C:\\T.DAT", (46 << 9) | (13 << 5) | 1, 0), DOSERR_INVALID_FUNCTION);
  EXPECT_EQ(SetFileDateTime("C:\\T.DAT", (46 << 9) | (2 << 5) | 30, 0), DOSERR_INVALID_FUNCTION);

  // A handle that wrote is stamped with the layers' clock when closed, unless its time was set.
  SetClock(EPOCH_2026_12_21_10_00 + 3600 + 62);
  TDosFile file;
  std::size_t n = 0;
  ASSERT_EQ(OpenFile("C:\\T.DAT", OPEN_WRITE, file), DOS_OK);
  ASSERT_EQ(file.Write("x", 1, n), DOS_OK);
  ASSERT_EQ(file.Close(), DOS_OK);
  ASSERT_EQ(GetFileDateTime("C:\\T.DAT", date, time), DOS_OK);
  EXPECT_EQ(date, DATE_2026_12_21);
  // The clock was set 3662 seconds after 10:00:00, which is 11:01:02. The two seconds are stored
  // halved, as 1.
  EXPECT_EQ(time, (11 << 11) | (1 << 5) | 1);
  ASSERT_EQ(OpenFile("C:\\T.DAT", OPEN_WRITE, file), DOS_OK);
  ASSERT_EQ(file.Write("y", 1, n), DOS_OK);
  // Set after the write and before the close. The clock still says 11:01:02, so finding 10:00:00
  // afterwards shows that closing did not stamp the file again.
  ASSERT_EQ(file.SetDateTime(DATE_2026_12_21, TIME_10_00_00), DOS_OK);
  ASSERT_EQ(file.Close(), DOS_OK);
  ASSERT_EQ(GetFileDateTime("C:\\T.DAT", date, time), DOS_OK);
  EXPECT_EQ(time, TIME_10_00_00);
}

// The words are read in the zone TZ names at the moment, also when TZ changed without a tzset,
// and across summer time: the same words under each zone, and the second the file gets.
TEST_F(FileTest, DateWordsFollowTheZoneAsTzChanges) {
  WriteHostFile(C("T.DAT"), "t");
  // In numbers, 23552 + 224 + 28 = 23804 for the date and 24576 for the time.
  const std::uint16_t july28 = (46 << 9) | (7 << 5) | 28, noon = 12 << 11;
  struct Case {
    const char* zone;
    std::uint16_t date, time;
    std::int64_t seconds;
  };
  // A zone ahead of UTC gives an earlier second: 10:00 in winter CET is 09:00 UTC, so 3600 less.
  // Noon in July is two hours ahead and comes 7200 before the UTC row's noon. EST5 lies behind, so
  // 10:00 there is 15:00 UTC.
  const Case cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", DATE_2026_12_21, TIME_10_00_00, EPOCH_2026_12_21_10_00 - 3600},
      {"CET-1CEST,M3.5.0,M10.5.0/3", july28, noon, 1785232800},
      {"EST5", DATE_2026_12_21, TIME_10_00_00, EPOCH_2026_12_21_10_00 + 5 * 3600},
      {"UTC", july28, noon, 1785240000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    ::setenv("TZ", c.zone, 1);  // no tzset: the layer notices by itself
    ASSERT_EQ(SetFileDateTime("C:\\T.DAT", c.date, c.time), DOS_OK);
    struct stat st {};
    ASSERT_EQ(::stat(C("T.DAT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, c.seconds);
    std::uint16_t date = 0, time = 0;
    // Read back in the same zone, the words must be the ones that went in, whichever second they
    // became.
    ASSERT_EQ(GetFileDateTime("C:\\T.DAT", date, time), DOS_OK);
    EXPECT_EQ(date, c.date);
    EXPECT_EQ(time, c.time);
  }
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

TEST_F(FileTest, DiskFreeOfADrive) {
  std::uint64_t freeBytes = 0, totalBytes = 0;
  ASSERT_EQ(GetDiskFree('C', freeBytes, totalBytes), DOS_OK);
  EXPECT_GT(totalBytes, 0u);
  // The real numbers depend on the host's disk, so only their relation can be checked.
  EXPECT_LE(freeBytes, totalBytes);
  EXPECT_EQ(GetDiskFree('Q', freeBytes, totalBytes), DOSERR_INVALID_DRIVE);
}

}  // namespace
}  // namespace dos::testing
