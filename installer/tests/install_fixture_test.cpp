// The install fixture against the installer program: the same server installed once by kvinst
// (run headless from its installation image) and once by the fixture, on two networks of their
// own, must hold the same accounts, queues, trustees, directories, small server files and
// databases; only the copied files may differ.
#include "installer/tests/install_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "console/app/tests/console_test_support.h"
#include "platform/dos/dos.h"
#include "platform/netos/server/server.h"

namespace installer::testing {
namespace {

namespace fs = std::filesystem;
using console::testing::CONSOLE_PASSWORD;
using console::testing::CONSOLE_USER;
using console::testing::DIST_SERVER;
using console::testing::SUPERVISOR_PASSWORD;
using console::testing::TProgramRun;

// A file that cannot be opened gives an empty string, not an error, so Snapshot checks for
// existence itself before it prints a size. The binary mode keeps carriage returns, which matters
// for the byte comparison.
std::string HostText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class InstallFixtureTest : public console::testing::TConsoleTest {
 protected:
  // Both variables are set before the reset and before MakeServerOnly, so that the server is made
  // under the new root. ASSERT_NO_FATAL_FAILURE passes a failure in the helper on; a plain call
  // would carry on after it.
  void UseNetwork(const std::string& name) {
    ::setenv("KV_NETWORK", (temp_ / name / "network").c_str(), 1);
    ::setenv("KV_WORKSTATION", (temp_ / name / "workstation").c_str(), 1);
    dos::ResetForTests();
    ASSERT_NO_FATAL_FAILURE(MakeServerOnly());
  }

  // The distribution-server install of kvinst, as the README's main road scripts it.
  void InstallWithTheProgram() {
    const fs::path image = fs::path(std::getenv("KV_BIN_DIR")) / ".." / "kvinst_image";
    // The folder name "program" must be the name the test gave to UseNetwork, because this path is
    // the A: drive of that workstation.
    const fs::path drive = temp_ / "program" / "workstation" / "drives" / "A";
    fs::create_directories(drive);
    // The contents of each DISK directory are merged into the root of A:, so the installer finds
    // all disks at once. Without overwrite_existing, a file name present on two disks would make
    // the copy throw.
    for (const fs::directory_entry& disk : fs::directory_iterator(image))
      if (disk.path().filename().string().rfind("DISK", 0) == 0)
        fs::copy(disk.path(), drive, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const fs::path script = temp_ / "kvinst.script";
    // The script answers with the same constants the fixture receives later; a different user or
    // volume here would make the two snapshots differ. The temporary stream closes at the end of
    // the statement, so the script is complete before the run.
    std::ofstream(script) << "wait DLG_MAIN\nclick 102\nwait DLG_DLOGIN\ntype 103 \"" << DIST_SERVER
                          << "\"\ntype 104 \"SUPERVISOR\"\ntype 107 \"" << SUPERVISOR_PASSWORD
                          << "\"\nclick IDOK\nwait DLG_VOLSEL\nselect 102 \"SYS\"\nclick IDOK\nwait DLG_DSINST\n"
                             "click IDOK\nwait DLG_CUSER\ntype 103 \""
                          << CONSOLE_USER << "\"\ntype 104 \"" << CONSOLE_PASSWORD
                          << "\"\nclick IDOK\nwait DLG_CPY\n"
                             "msgbox \"Distribution server * was successfully installed.*\" \"Kvinst Status Message\" "
                             "-> OK\nwait DLG_MAIN\nmenu 101\nend\n";
    ::setenv("KV_START_DIR", "A:\\", 1);
    ::setenv("KV_UI_SCRIPT", script.c_str(), 1);
    // The two variables are removed before the status is asserted, because a failing ASSERT
    // returns at once and would leave them set for later programs.
    const TProgramRun run = Run("kvinst", {});
    ::unsetenv("KV_UI_SCRIPT");
    ::unsetenv("KV_START_DIR");
    ASSERT_EQ(run.status, 0) << run.err;
  }

  // What an install leaves, the copied files aside.
  std::string Snapshot() {
    std::string out;
    for (const std::vector<std::string>& show :
         {std::vector<std::string>{"show", "objects", DIST_SERVER}, {"show", "queues", DIST_SERVER},
          {"show", "trustees", DIST_SERVER}}) {
      std::vector<std::string> args{"--as", "SUPERVISOR"};
      args.insert(args.end(), show.begin(), show.end());
      const TProgramRun run = Run("kvnet", args, std::string(SUPERVISOR_PASSWORD) + "\n");
      // ASSERT macros need a void function, so a failed listing is only recorded here and the
      // snapshot goes on.
      EXPECT_EQ(run.status, 0) << run.err;
      out += "== kvnet " + show[1] + "\n" + run.out;
    }
    const fs::path sys = netos::ServerDirectory(DIST_SERVER) / "volumes" / "SYS";
    // Directory iteration has no fixed order; the sorted set makes equal trees give equal text.
    // Paths containing KVINST are left out, as they belong to the copied files.
    std::set<std::string> directories;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sys))
      if (entry.is_directory() && entry.path().string().find("KVINST") == std::string::npos)
        directories.insert(fs::relative(entry.path(), sys).string());
    out += "== directories\n";
    for (const std::string& directory : directories) out += directory + "\n";
    // A size or "missing" is recorded, so an empty file and an absent one differ. The databases
    // are compared by size only, while the bytes of the two small files follow below.
    for (const char* file : {"KELVAN/CONTROL/DISTRIB.JAF", "SYSTEM/KVSRVCFG.NET", "KELVAN/KVDB/SDKRSRVR.DAT",
                             "KELVAN/KVDB/SDKVCLNT.DAT", "KELVAN/KVDB/SDMAPCLT.DAT", "KELVAN/KVDB/NODES.DAT",
                             "KELVAN/KVDB/REPORTS.DAT", "KELVAN/KVDB/ERRORS.DAT"})
      out += std::string("== ") + file + " " +
             (fs::exists(sys / file) ? std::to_string(HostText(sys / file).size()) : "missing") + "\n";
    out += "== DISTRIB.JAF and KVSRVCFG.NET bytes\n" + HostText(sys / "KELVAN/CONTROL/DISTRIB.JAF") +
           HostText(sys / "SYSTEM/KVSRVCFG.NET") + "\n";
    return out;
  }
};

TEST_F(InstallFixtureTest, LeavesWhatTheInstallerProgramLeavesBesidesItsFileCopies) {
  ASSERT_NO_FATAL_FAILURE(UseNetwork("program"));
  ASSERT_NO_FATAL_FAILURE(InstallWithTheProgram());
  // This must be taken before the next UseNetwork, which points the server directory at the other
  // network.
  const std::string byProgram = Snapshot();

  ASSERT_NO_FATAL_FAILURE(UseNetwork("fixture"));
  std::string error;
  // The four values follow the field order of TDistServerInstall. They are all strings, so a
  // swapped pair would still compile.
  ASSERT_TRUE(InstallDistServerForTests({DIST_SERVER, SUPERVISOR_PASSWORD, CONSOLE_USER, CONSOLE_PASSWORD}, error))
      << error;
  EXPECT_EQ(Snapshot(), byProgram);
  EXPECT_EQ(MappedDrives(), std::vector<std::string>{}) << "the fixture's login is gone again";
}

}  // namespace
}  // namespace installer::testing
