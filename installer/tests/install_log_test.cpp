// The install log's entries and rotation, the install directory rule and the installer's copies.
#include "installer/install_log.h"

#include <gtest/gtest.h>

#include <fstream>

#include "installer/file_copies.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/netos/tests/net_fixture.h"
#include "platform/win/win.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

class InstallLogTest : public netos::testing::TNetTest {
 protected:
  // This is the host folder behind drive C: of the workstation, so KVINST.LOG here is the file the
  // installer writes as C:\KVINST.LOG.
  fs::path Local(const std::string& name) { return temp_ / "ws" / "drives" / "C" / name; }
  std::string Read(const std::string& name) { return ReadHostFile(Local(name)); }
  void Put(const std::string& name, const std::string& bytes) {
    fs::create_directories(Local(name).parent_path());
    std::ofstream(Local(name), std::ios::binary) << bytes;
  }
};

TEST_F(InstallLogTest, EntriesCarryTheStampAndLocalTimeAndARestartKeepsOnePreviousLog) {
  Put("KVINST.OLD", "older run");
  WriteInstallLog("first");
  // Three days, one hour and 62 seconds take Monday 21 December 10:00:00 to Thursday 24 December
  // 11:01:02, so day, hour, minute and second all change.
  dos::AdvanceClock(3 * 86400 + 3600 + 62);
  WriteInstallLog("second");
  // An entry begins with a line break and ends without one, which is why the second can simply be
  // appended to the first.
  EXPECT_EQ(Read("KVINST.LOG"),
            "\r\n(KVINST.EXE) Mon Dec 21 10:00:00 2026\r\n   first"
            "\r\n(KVINST.EXE) Thu Dec 24 11:01:02 2026\r\n   second");

  RotateInstallLog();
  EXPECT_FALSE(fs::exists(Local("KVINST.LOG")));
  // The 15 characters are the line break (2), the stamp in parentheses (12) and one space. Finding
  // them shows that "older run" was replaced, not appended to.
  EXPECT_EQ(Read("KVINST.OLD").substr(0, 15), "\r\n(KVINST.EXE) ") << "the older log is gone";
  WriteInstallLog("third");
  EXPECT_EQ(Read("KVINST.LOG"), "\r\n(KVINST.EXE) Thu Dec 24 11:01:02 2026\r\n   third");
}

TEST_F(InstallLogTest, TheTimeFollowsTheLocalZoneAndPadsTheDay) {
  ::setenv("TZ", "EST5", 1);
  ::tzset();
  // Nineteen days before 21 December 10:00 UTC is 2 December 10:00, which is 05:00 in a zone five
  // hours behind. The zone is process-wide, so UTC is put back afterwards.
  EXPECT_EQ(LogTimeText(dos::NowSeconds() - 19 * 86400), "Wed Dec 02 05:00:00 2026\n");
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

TEST_F(InstallLogTest, ALongMessageIsCutAndAReadOnlyLogIsStillWritten) {
  WriteInstallLog(std::string(600, 'x').c_str());
  const std::string log = Read("KVINST.LOG");
  // The message has no spaces, so the last run of three is the indent; subtracting its position
  // and its length leaves the number of characters kept out of 600.
  EXPECT_EQ(log.size() - log.rfind("   ") - 3, LOG_MESSAGE_LIMIT);
  ASSERT_EQ(dos::SetFileAttributes(INSTALL_LOG, dos::ATTR_READONLY), dos::DOS_OK);
  WriteInstallLog("after");
  EXPECT_EQ(Read("KVINST.LOG").substr(Read("KVINST.LOG").size() - 8), "   after");
}

TEST(InstallDirectoryTest, IsThePathUpToTheProgramName) {
  // The result is the upper-cased path up to and including the last backslash. A bare name gives a
  // lone backslash, while a host path or no path at all falls back to A:\.
  const std::pair<const char*, const char*> cases[] = {
      {"A:\\KVINST.EXE", "A:\\"},
      {"f:\\kelvan\\kvinst\\kvinst.exe", "F:\\KELVAN\\KVINST\\"},
      {"/opt/build/bin/kvinst", "A:\\"},
      {"KVINST.EXE", "\\"},
      {nullptr, "A:\\"},
  };
  for (const auto& [module, dir] : cases) EXPECT_EQ(InstallDirectoryOf(module), dir) << (module ? module : "none");
}

TEST_F(InstallLogTest, ClientLibrariesAreExpandedAndAnExistingOneIsKept) {
  const std::string plain(5000, 'p');
  Put("IMAGE/KELVAN/BIN/BWCC.DLL", plain);
  Put("WINDOWS/BWCC.DLL", "mine");
  // With the last argument true an existing target is kept, and that counts as success.
  EXPECT_EQ(CopyClientLibrary("C:\\IMAGE\\KELVAN\\BIN\\BWCC.DLL", "C:\\WINDOWS\\BWCC.DLL", true), 0);
  EXPECT_EQ(Read("WINDOWS/BWCC.DLL"), "mine");
  ASSERT_EQ(dos::SetFileAttributes("C:\\WINDOWS\\BWCC.DLL", dos::ATTR_READONLY), dos::DOS_OK);
  EXPECT_EQ(CopyClientLibrary("C:\\IMAGE\\KELVAN\\BIN\\BWCC.DLL", "C:\\WINDOWS\\BWCC.DLL", false), 0)
      << "a read-only target is replaced when asked";
  EXPECT_EQ(Read("WINDOWS/BWCC.DLL"), plain);
  // A missing source gives -1 and must not leave an empty target behind.
  EXPECT_EQ(CopyClientLibrary("C:\\IMAGE\\KELVAN\\BIN\\NONE.DLL", "C:\\WINDOWS\\NONE.DLL", true), -1);
  EXPECT_FALSE(fs::exists(Local("WINDOWS/NONE.DLL")));
}

TEST_F(InstallLogTest, PlainCopiesGoInBlocksAndFailuresSayWhichFile) {
  // The size is two times 4096 plus 17, so the copy has to handle a short last piece. The pattern
  // runs through all 256 byte values, so a copy that translated line ends would be noticed.
  std::string big(4096 * 2 + 17, 0);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Put("SRC/KELVAN.GRP", big);
  fs::create_directories(Local("WINDOWS"));
  EXPECT_EQ(CopyPlainFile(nullptr, "C:\\SRC\\KELVAN.GRP", "C:\\WINDOWS\\KELVAN.GRP"), 0);
  EXPECT_EQ(Read("WINDOWS/KELVAN.GRP"), big);

  // The box log is not emptied between tests, so new boxes are found by counting from here.
  const std::size_t shown = win::MessageBoxLog().size();
  // The result tells the sides apart: 2 when the source cannot be opened, 3 when the target
  // cannot.
  EXPECT_EQ(CopyPlainFile(nullptr, "C:\\SRC\\NONE.GRP", "C:\\WINDOWS\\X.GRP"), 2);
  EXPECT_EQ(CopyPlainFile(nullptr, "C:\\SRC\\KELVAN.GRP", "C:\\NODIR\\X.GRP"), 3);
  ASSERT_EQ(win::MessageBoxLog().size(), shown + 2);
  EXPECT_EQ(win::MessageBoxLog()[shown].text, "Unable to open file: \"C:\\SRC\\NONE.GRP\".\nrc = 2");
  EXPECT_EQ(win::MessageBoxLog()[shown + 1].text, "Unable to open file: \"C:\\NODIR\\X.GRP\".\nrc = 3");
  EXPECT_EQ(win::MessageBoxLog()[shown + 1].caption, "Error");
}

}  // namespace
}  // namespace installer
