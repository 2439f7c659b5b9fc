// The Windows profile functions over real files of a temporary workstation.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/dos/dos.h"
#include "platform/profile/tests/profile_fixture.h"
#include "platform/profile/win_profile.h"

namespace {

using namespace std::string_literals;
using profile::testing::TProfileTest;

// Checks the Windows profile calls by their return values, the bytes they store and the file they
// leave behind. A table of single calls on WIN.INI covers the format rules, each row starting from
// its own file content. Separate tests cover where private profiles lie, the refusal of read-only
// files, and several processes writing at once while the parent reads.
enum class Op { Get, Write, GetInt };

// One call with the file before and after it. Which fields count depends on op: room and out
// matter to Get alone, and result is the count of a Get, the success flag of a Write or the number
// of a GetInt.
struct ProfileRow {
  const char* what;
  std::optional<std::string> before;  // WIN.INI before the call; nullopt: no file
  Op op;
  const char* app;
  const char* key;
  const char* arg;  // default (Get, GetInt as a number) or value (Write)
  int room;
  int result;
  std::string out;  // the bytes a Get stored, NULs included
  std::optional<std::string> after;  // nullopt: no file
};

class WinProfileTest : public TProfileTest {};

// Every row states the whole file expected afterwards, so a query that altered the file would fail
// just as a wrong write does.
TEST_F(WinProfileTest, CallsOnWinIni) {
  const std::string kelvan = "[kelvan]\r\ndistsrvr=SRV1\r\n";
  // The comment and blank line between the last key of [a] and the header of [b] show where a new
  // key of [a] goes: straight after x=1, not before [b].
  const std::string two = "; top\r\n[a]\r\nx=1\r\n; about b\r\n\r\n[b]\r\ny=2\r\n";
  // Counts leave out the closing NUL, unlike the OS/2 calls: "SRV1" gives 4. In "key names cut"
  // the full list "x", "Y" needs 5 bytes but the room is 4, so 2 bytes are kept, two NULs follow
  // and the result is 2. In "key names" x occurs twice in the section but is listed once.
  const ProfileRow rows[] = {
      {"default without a file", std::nullopt, Op::Get, "kelvan", "distsrvr", "none", 49, 4, "none\0"s, std::nullopt},
      {"null default is empty", std::nullopt, Op::Get, "kelvan", "distsrvr", nullptr, 49, 0, "\0"s, std::nullopt},
      {"value found", kelvan, Op::Get, "kelvan", "distsrvr", "", 49, 4, "SRV1\0"s, kelvan},
      {"cut to room - 1", kelvan, Op::Get, "kelvan", "distsrvr", "", 3, 2, "SR\0"s, kelvan},
      {"room 1", kelvan, Op::Get, "kelvan", "distsrvr", "", 1, 0, "\0"s, kelvan},
      {"case and blanks ignored", "[ Kelvan ]\r\n  DistSrvr = SRV1  \r\n", Op::Get, "KELVAN", "distsrvr", "", 49, 4,
       "SRV1\0"s, "[ Kelvan ]\r\n  DistSrvr = SRV1  \r\n"},
      {"bare LF lines", "[kelvan]\ndistsrvr=SRV1\n", Op::Get, "kelvan", "distsrvr", "", 49, 4, "SRV1\0"s,
       "[kelvan]\ndistsrvr=SRV1\n"},
      {"first = splits", "[a]\r\nk=x=y\r\n", Op::Get, "a", "k", "", 49, 3, "x=y\0"s, "[a]\r\nk=x=y\r\n"},
      {"no key outside a section", "k=1\r\n[a]\r\n", Op::Get, "a", "k", "d", 49, 1, "d\0"s, "k=1\r\n[a]\r\n"},
      {"key of another section", two, Op::Get, "a", "y", "d", 49, 1, "d\0"s, two},
      {"comment is no key", "[a]\r\n;k=1\r\n", Op::Get, "a", ";k", "d", 49, 1, "d\0"s, "[a]\r\n;k=1\r\n"},
      {"empty value is found", "[a]\r\nk=\r\n", Op::Get, "a", "k", "d", 49, 0, "\0"s, "[a]\r\nk=\r\n"},
      {"key names", "[a]\r\nx=1\r\n;c\r\nY=2\r\nx=3\r\n", Op::Get, "a", nullptr, "d", 20, 4, "x\0Y\0\0"s,
       "[a]\r\nx=1\r\n;c\r\nY=2\r\nx=3\r\n"},
      {"key names cut", "[a]\r\nx=1\r\nY=2\r\n", Op::Get, "a", nullptr, "", 4, 2, "x\0\0\0"s, "[a]\r\nx=1\r\nY=2\r\n"},
      {"key names of no section", "[a]\r\n", Op::Get, "b", nullptr, "d", 20, 0, "\0\0"s, "[a]\r\n"},
      {"section names", two, Op::Get, nullptr, nullptr, "", 20, 4, "a\0b\0\0"s, two},
      {"create on first write", std::nullopt, Op::Write, "kelvan", "distsrvr", "SRV1", 0, 1, "", kelvan},
      {"new key after the section's last key", two, Op::Write, "a", "z", "3", 0, 1, "",
       "; top\r\n[a]\r\nx=1\r\nz=3\r\n; about b\r\n\r\n[b]\r\ny=2\r\n"},
      {"replace in place", "[a]\r\n X = 1 \r\n[b]\r\n", Op::Write, "A", "x", "9", 0, 1, "", "[a]\r\nx=9\r\n[b]\r\n"},
      {"new section after one blank line", "[a]\r\nx=1", Op::Write, "b", "y", "2", 0, 1, "",
       "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n"},
      {"no second blank line", "[a]\r\nx=1\r\n\r\n", Op::Write, "b", "y", "2", 0, 1, "",
       "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n"},
      {"LF file rewritten with CR LF", "[a]\nx=1\n", Op::Write, "a", "y", "2", 0, 1, "", "[a]\r\nx=1\r\ny=2\r\n"},
      {"empty value", "[a]\r\n", Op::Write, "a", "k", "", 0, 1, "", "[a]\r\nk=\r\n"},
      {"null value deletes the key", "[a]\r\nx=1\r\ny=2\r\n", Op::Write, "a", "X", nullptr, 0, 1, "", "[a]\r\ny=2\r\n"},
      {"null key deletes the section", "[a]\r\nx=1\r\n\r\n[b]\r\ny=2\r\n", Op::Write, "A", nullptr, nullptr, 0, 1, "",
       "[b]\r\ny=2\r\n"},
      {"deleting nothing makes no file", std::nullopt, Op::Write, "a", "x", nullptr, 0, 1, "", std::nullopt},
      {"key with = refused", "[a]\r\n", Op::Write, "a", "k=v", "1", 0, 0, "", "[a]\r\n"},
      {"empty key refused", "[a]\r\n", Op::Write, "a", " ", "1", 0, 0, "", "[a]\r\n"},
      {"section with ] refused", "[a]\r\n", Op::Write, "a]x", "k", "1", 0, 0, "", "[a]\r\n"},
      {"value cut at its line break", "[a]\r\n", Op::Write, "a", "k", "1\r\n[evil]\r\nz=2", 0, 1, "", "[a]\r\nk=1\r\n"},
      {"int", "[a]\r\nn=42abc\r\n", Op::GetInt, "a", "n", "7", 0, 42, "", "[a]\r\nn=42abc\r\n"},
      {"int negative is 0", "[a]\r\nn=-5\r\n", Op::GetInt, "a", "n", "7", 0, 0, "", "[a]\r\nn=-5\r\n"},
      {"int not a number", "[a]\r\nn=x1\r\n", Op::GetInt, "a", "n", "7", 0, 0, "", "[a]\r\nn=x1\r\n"},
      {"int default", "[a]\r\n", Op::GetInt, "a", "n", "7", 0, 7, "", "[a]\r\n"},
  };
  for (const ProfileRow& row : rows) {
    SCOPED_TRACE(row.what);
    // Removing the directory, not just the file, keeps rows independent and makes "create on first
    // write" begin without C:\WINDOWS.
    std::filesystem::remove_all(OnDriveC("WINDOWS"));
    if (row.before) WriteHost("WINDOWS/WIN.INI", *row.before);

    char out[64];
    // The filler makes a byte written past the room visible; with zeros a stray NUL would go
    // unnoticed.
    std::memset(out, '#', sizeof out);
    switch (row.op) {
      case Op::Get:
        EXPECT_EQ(GetProfileString(row.app, row.key, row.arg, out, row.room), row.result);
        // Compared by length, since lists hold NULs inside and their closing NULs are part of the
        // check.
        EXPECT_EQ(std::string(out, row.out.size()), row.out);
        // The first byte after the room must still be filler, so the room of a Get row has to stay
        // below the 64 bytes of out.
        EXPECT_EQ(out[row.room], '#') << "stored past the room";
        break;
      case Op::Write:
        EXPECT_EQ(WriteProfileString(row.app, row.key, row.arg), row.result);
        break;
      case Op::GetInt:
        // The default is given as text and converted here, so a GetInt row needs a non-null arg.
        EXPECT_EQ(GetProfileInt(row.app, row.key, std::atoi(row.arg)), static_cast<unsigned>(row.result));
        break;
    }
    // Runs for all three operations; nullopt also proves that a query or an empty deletion created
    // no file.
    EXPECT_EQ(ReadHost("WINDOWS/WIN.INI"), row.after);
  }
}

TEST_F(WinProfileTest, PrivateProfilesLieWhereWindowsPutThem) {
  // A bare name lies in the Windows directory, made on the first write.
  EXPECT_EQ(WritePrivateProfileString("Setup", "Drive", "F", "kvinst.ini"), 1);
  // The lower-case name given above arrives on the host in upper case.
  EXPECT_EQ(ReadHost("WINDOWS/KVINST.INI"), "[Setup]\r\nDrive=F\r\n");
  char out[16];
  EXPECT_EQ(GetPrivateProfileString("setup", "drive", "", out, sizeof out, "KVINST.INI"), 1);
  EXPECT_STREQ(out, "F");
  // "win.ini" through the private functions is WIN.INI itself.
  EXPECT_EQ(WritePrivateProfileString("Desktop", "Wallpaper", "kv.bmp", "win.ini"), 1);
  // Reading through the other family of functions shows that both reach one file; "kv.bmp" has 6
  // characters.
  EXPECT_EQ(GetProfileString("desktop", "wallpaper", "", out, sizeof out), 6);

  // A path is resolved by the DOS layer: created upper-case, its directory must exist.
  ASSERT_EQ(dos::MakeDirectory("C:\\APP"), dos::DOS_OK);
  EXPECT_EQ(WritePrivateProfileString("Options", "Mode", "2", "c:\\app\\app.ini"), 1);
  EXPECT_EQ(ReadHost("APP/APP.INI"), "[Options]\r\nMode=2\r\n");
  EXPECT_EQ(GetPrivateProfileInt("options", "mode", 0, "C:\\APP\\APP.INI"), 2u);
  // Unlike C:\WINDOWS, the directory of an explicit path is not made, so the write fails and
  // leaves nothing behind.
  EXPECT_EQ(WritePrivateProfileString("Options", "Mode", "2", "C:\\NODIR\\APP.INI"), 0);
  EXPECT_FALSE(std::filesystem::exists(OnDriveC("NODIR")));
  // For a query, a missing directory counts as a missing file: the default "none" is stored and
  // its 4 characters are returned.
  EXPECT_EQ(GetPrivateProfileString("Options", "Mode", "none", out, sizeof out, "C:\\NODIR\\APP.INI"), 4);
}

TEST_F(WinProfileTest, ReadOnlyFileIsRefusedAndKept) {
  WriteHost("WINDOWS/WIN.INI", "[a]\r\nx=1\r\n");
  // The attribute can only be set on a file that exists, hence the host-side write first.
  ASSERT_EQ(dos::SetFileAttributes("C:\\WINDOWS\\WIN.INI", dos::ATTR_READONLY), dos::DOS_OK);
  EXPECT_EQ(WriteProfileString("a", "x", "2"), 0);
  // Deleting is refused as well as changing, because EditProfile looks at the attribute before it
  // runs the edit.
  EXPECT_EQ(WriteProfileString("a", nullptr, nullptr), 0);
  EXPECT_EQ(ReadHost("WINDOWS/WIN.INI"), "[a]\r\nx=1\r\n");
}

// Writers in several processes: no key is lost, and a reader only ever sees whole files.
TEST_F(WinProfileTest, ConcurrentWritersLoseNothingAndReadersSeeWholeFiles) {
  // Each process writes keys of its own, w0k0 to w2k39, so any of the 120 missing at the end means
  // that one writer overwrote another's work.
  constexpr int WRITERS = 3, KEYS = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < WRITERS; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool ok = true;
      for (int k = 0; k < KEYS; ++k) {
        std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
        // The call stands before && so that a failed write does not stop the later ones, while ok
        // still remembers the failure.
        ok = WriteProfileString("shared", key.c_str(), "value") == 1 && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  int torn = 0;
  for (int i = 0; i < 200; ++i) {
    std::optional<std::string> text = ReadHost("WINDOWS/WIN.INI");
    // A missing or empty file is not counted as torn. All writers use one section and one value,
    // so a whole file begins with the header and ends with "=value" whichever key came last; a
    // file cut short would fail the second test.
    if (text && !text->empty() && (text->rfind("[shared]\r\n", 0) != 0 || !text->ends_with("=value\r\n"))) ++torn;
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // An EXPECT failing inside a child would not reach the parent's result, so the children report
    // through their exit status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(torn, 0);
  // Checked only after all the children have ended, when the file is final.
  for (int w = 0; w < WRITERS; ++w)
    for (int k = 0; k < KEYS; ++k) {
      std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
      EXPECT_EQ(GetProfileInt("shared", key.c_str(), 1), 0u) << key;  // present: "value" reads as 0
    }
}

}  // namespace
