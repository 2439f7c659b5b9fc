// kvinst as a process under the headless driver, on a workstation with a real server and the
// Program Manager stand-in: the log it starts, the distribution-server login, and the console
// install with the WIN.INI entry, the DDE commands and the group Program Manager then holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/netos/krnetapi.h"
#include "platform/netos/tests/net_fixture.h"
#include "platform/win/tests/desktop_processes.h"

namespace {

namespace fs = std::filesystem;
using win::testing::TChildProgram;

class KvinstProcessTest : public netos::testing::TNetTest {
 protected:
  // The files hold short, distinct texts so that a test can tell from a copy's contents which
  // source it came from: the DLL from the image on C:, the group file from the server.
  void SetUp() override {
    TNetTest::SetUp();
    ::setenv("KV_UI", "headless", 1);
    ::setenv("KV_START_DIR", "C:\\IMAGE", 1);
    // The directories come first because an output stream does not create them; the write would
    // fail silently.
    fs::create_directories(Local("IMAGE/KELVAN/BIN"));
    std::ofstream(Local("IMAGE/KELVAN/BIN/KRNETAPI.DLL")) << "network client";
    fs::create_directories(VolumeFolder("DIST", "SYS") / "KELVAN" / "BIN");
    std::ofstream(VolumeFolder("DIST", "SYS") / "KELVAN" / "BIN" / "KELVAN.GRP") << "group file";
    // An installed server: button 102 only logs in.
    fs::create_directories(VolumeFolder("DIST", "SYS") / "KELVAN" / "KVDB");
    std::ofstream(VolumeFolder("DIST", "SYS") / "KELVAN" / "KVDB" / "SDKRSRVR.DAT") << "server list";
  }
  void TearDown() override {
    // The Program Manager child is released before the base class tears down the workstation it
    // runs on, instead of later with the other members.
    progman_.reset();
    ::unsetenv("KV_START_DIR");
    TNetTest::TearDown();
  }
  fs::path Local(const std::string& name) const { return temp_ / "ws" / "drives" / "C" / name; }
  // KV_BIN_DIR must be set, as a null pointer cannot be made into a string.
  static std::string Bin(const std::string& name) { return std::string(std::getenv("KV_BIN_DIR")) + "/" + name; }

  void StartProgman() {
    progman_ = std::make_unique<TChildProgram>(Bin("kvprogman"), std::vector<std::string>{});
    // Waiting for this line keeps the installer from asking for a DDE connection before Program
    // Manager can answer.
    ASSERT_EQ(progman_->ReadLine(), "ready");
  }
  // A second copy of the program lists the groups, and an empty line ends the list. The output is
  // read before the wait, so the child cannot be stuck on a full pipe.
  std::string Groups() {
    TChildProgram list(Bin("kvprogman"), {"--list"});
    std::string out;
    for (std::string line = list.ReadLine(); !line.empty(); line = list.ReadLine()) out += line + "\n";
    list.Wait();
    return out;
  }

  // kvinst under the script; its exit status and the driver's transcript.
  int RunInstaller(const std::string& script, std::string& transcript) {
    const fs::path steps = temp_ / "script.txt", trace = temp_ / "trace.txt";
    std::ofstream(steps, std::ios::binary | std::ios::trunc) << script;
    // The old transcript is removed so that a run which writes none is not explained by the one
    // before it.
    fs::remove(trace);
    ::setenv("KV_UI_SCRIPT", steps.c_str(), 1);
    ::setenv("KV_UI_TRACE", trace.c_str(), 1);
    // The child takes its environment when it starts, so the script and trace variables have to be
    // set before this line. They are removed after the wait and do not reach programs started
    // later.
    TChildProgram installer(Bin("kvinst"), {});
    const int status = installer.Wait();
    ::unsetenv("KV_UI_SCRIPT");
    ::unsetenv("KV_UI_TRACE");
    transcript = ReadHostFile(trace);
    return status;
  }

  // The shared start logs in to DIST and leaves the console dialog open, so each test goes on with
  // the drive field, control 103. The names are typed in lower case although the server is DIST.
  static constexpr const char* LOGIN =
      "wait DLG_MAIN\n"
      "click 102\n"
      "wait DLG_DLOGIN\n"
      "type 103 \"dist\"\n"
      "type 104 \"supervisor\"\n"
      "type 107 \"supersecret\"\n"
      "click IDOK\n"
      "wait DLG_MAIN\n"
      "click 104\n"
      "wait DLG_CON\n";

  std::unique_ptr<TChildProgram> progman_;
};

// The drive typed, G, is not mapped yet, so the installer maps it itself and tells the user to
// make the mapping permanent. The same letter then appears in the paths of both program items.
TEST_F(KvinstProcessTest, TheConsoleInstallWritesTheProfileEntryAndMakesTheGroup) {
  StartProgman();
  // A log from an earlier run must be moved to KVINST.OLD when the program starts, which the last
  // check confirms.
  std::ofstream(Local("KVINST.LOG")) << "last run";
  std::string transcript;
  const int status = RunInstaller(std::string(LOGIN) +
                                      "type 103 \"g\"\n"
                                      "click IDOK\n"
                                      "msgbox \"The drive, \\\"G\\\", is temporary.  Before running the console, you must "
                                      "add the following line to your login script and reboot:\\n\\tmap G:=DIST\\\\SYS:\" "
                                      "\"Error\" -> OK\n"
                                      "wait DLG_DDE\n"
                                      "wait DLG_MAIN\n"
                                      "menu 101\n"
                                      "end\n",
                                  transcript);
  // The transcript is printed on failure, because the exit status alone does not say at which
  // script step the run stopped.
  ASSERT_EQ(status, 0) << transcript;
  EXPECT_NE(ReadHostFile(Local("WINDOWS/WIN.INI")).find("[kelvan]\r\ndistsrvr=DIST"), std::string::npos);
  EXPECT_EQ(Groups(),
            "Kelvaro Vantorim 3.0 (C:\\WINDOWS\\kelvan.grp)\n"
            "  Console: G:\\kelvan\\bin\\kvc.exe\n"
            "  Setup: G:\\kelvan\\kvinst\\setup.exe\n");
  // The next two checks tell the sources apart: the group file comes from the server's SYS volume,
  // the DLL from the installation image.
  EXPECT_EQ(ReadHostFile(Local("WINDOWS/KELVAN.GRP")), "group file");
  EXPECT_EQ(ReadHostFile(Local("WINDOWS/KRNETAPI.DLL")), "network client");
  EXPECT_EQ(ReadHostFile(Local("KVINST.OLD")), "last run");
}

TEST_F(KvinstProcessTest, WithoutProgramManagerTheFailureIsShownAndTheProfileEntryStands) {
  MakeServer("OTHER");
  // This login and the H: mapping are made by the test process, but on the workstation the
  // installer also uses. The installer therefore finds H: taken by another server.
  const std::uint16_t other = LoginAs("OTHER", "SUPERVISOR", netos::testing::SUPERVISOR_PASSWORD);
  char letter = 'H';
  ASSERT_EQ(KrMapDrive(other, 0, "SYS:", KR_MAP_DRIVE, 0, letter), KR_SUCCESS);
  std::string transcript;
  // H is refused and the dialog stays open, so the script enters F without waiting for the dialog
  // again. With no Program Manager started, the DDE step then fails, yet the program returns to
  // its main dialog and ends normally.
  const int status = RunInstaller(std::string(LOGIN) +
                                      "settext 103 \"h\"\n"
                                      "click IDOK\n"
                                      "msgbox \"The drive, \\\"H\\\" is already mapped to another server.  Please Enter an "
                                      "unused drive letter.\" \"Error\" -> OK\n"
                                      "settext 103 \"f\"\n"
                                      "click IDOK\n"
                                      "msgbox \"The drive, \\\"F\\\", is temporary.*map F:=DIST\\\\SYS:\" \"INFORMATION\" -> OK\n"
                                      "wait DLG_DDE\n"
                                      "msgbox \"Failed to establish a DDE connection with PROGMAN.\" \"Error\" -> OK\n"
                                      "wait DLG_MAIN\n"
                                      "close\n"
                                      "end\n",
                                  transcript);
  ASSERT_EQ(status, 0) << transcript;
  // The entry is written although the group could not be made; the DDE failure does not undo it.
  EXPECT_NE(ReadHostFile(Local("WINDOWS/WIN.INI")).find("[kelvan]\r\ndistsrvr=DIST"), std::string::npos);
  // The exit must drop only the installer's own login. DIST is gone, while OTHER, attached by the
  // test, is still there.
  std::uint16_t connection = 0;
  EXPECT_EQ(KrFindServerConnection("DIST", connection), KR_NOT_ATTACHED) << "the installer's login ends with it";
  EXPECT_EQ(KrFindServerConnection("OTHER", connection), KR_SUCCESS);
}

TEST_F(KvinstProcessTest, AUserWithoutSupervisorRightsIsRefusedAndTheDialogStaysForAnother) {
  MakeUser("DIST", "GUEST", "PW");
  std::string transcript;
  // The script walks through two refusals in one dialog: first a valid user without supervisor
  // rights, then an empty server name. There is no second wait for DLG_DLOGIN, since a refusal
  // does not close it. The third try succeeds and leads back to the main dialog.
  const int status = RunInstaller(
      "wait DLG_MAIN\n"
      "click 102\n"
      "wait DLG_DLOGIN\n"
      "type 103 \"dist\"\n"
      "type 104 \"guest\"\n"
      "type 107 \"pw\"\n"
      "click IDOK\n"
      "msgbox \"You have logged in with a user that does not have SUPERVISOR rights.*\" \"ERROR\" -> OK\n"
      "settext 103 \"\"\n"
      "click IDOK\n"
      "msgbox \"You must enter a file server name!\" \"ERROR\" -> OK\n"
      "settext 103 \"dist\"\n"
      "settext 104 \"supervisor\"\n"
      "settext 107 \"supersecret\"\n"
      "click IDOK\n"
      "wait DLG_MAIN\n"
      "menu 101\n"
      "end\n",
      transcript);
  ASSERT_EQ(status, 0) << transcript;
  // The refusal is logged as well as shown. The entry carries the fixed test time, so it can be
  // matched to the second.
  const std::string log = ReadHostFile(Local("KVINST.LOG"));
  EXPECT_NE(log.find("(KVINST.EXE) Mon Dec 21 10:00:00 2026\r\n   You have logged in with a user"), std::string::npos) << log;
  std::uint16_t connection = 0;
  EXPECT_EQ(KrFindServerConnection("DIST", connection), KR_NOT_ATTACHED) << "Exit logs the installer out";
}

}  // namespace
