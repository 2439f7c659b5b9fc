// The main road on what the editors made, with the console run as a process under a script: a new
// package with its contents list and a new distribution list, both made in the console, are
// scheduled, and the job directory holds their copies.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/job_records.h"
#include "console/editors/tests/editor_world.h"
#include "platform/win/win.h"

namespace console::testing {
namespace {

namespace fs = std::filesystem;

std::string HostText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class EditorsRoadTest : public TEditorWorld {};

TEST_F(EditorsRoadTest, APackageAndAListMadeInTheEditorsAreScheduled) {
  fs::create_directories(SysFile("SRC"));
  std::ofstream(SysFile("SRC/A.TXT")) << "the file to send";
  // The console of this process steps aside: the program runs on its own. The new package stays
  // selected after New Package (a click on it would deselect it), so only the list is chosen.
  DestroyWindow(window_->HWindow);
  ASSERT_NO_FATAL_FAILURE(LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD));

  const TProgramRun run = RunConsole(R"(wait KVCONSOLE
menu "File>New Package..." F1
menu "File>Open Package..." F1
menu "Editors>Contents Lists..." F1
menu "Editors>Distribution Lists..." F1
menu "File>New Package..."
wait DLG_EDTPKG
type 102 "Road"
type 103 "1.0"
type 105 "road"
click 109
wait DLG_EDTSCF
type 103 "F:\\SRC\\*.*\n"
type 106 "C:\\ROAD"
select 112 "a.txt"
click 101
click IDOK
wait DLG_EDTPKG
click IDOK
wait KVCONSOLE
menu "Editors>Distribution Lists..."
wait DLG_EDTDLST
select 107 "STAGE1"
select 108 "WS01"
click 104
select 107 "RELAY1"
click 104
click IDOK
wait DLG_FILE
type 102 "ROAD"
click IDOK
wait KVCONSOLE
select 106 "ROAD"
click 103
wait DLG_DISTRIB
click IDOK
wait DLG_COPYFILE
msgbox "\"\\KELVAN\\JOBS\\SD0001\\SD0001.JCF\" has been submitted for distribution." "Information" -> OK
menu "File>Exit"
end
)");
  std::string transcript;
  for (const std::string& line : run.transcript) transcript += line + "\n";
  ASSERT_EQ(run.status, 0) << run.err << transcript;
  ASSERT_GE(run.transcript.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(run.transcript.begin() + 1, run.transcript.begin() + 5),
            std::vector<std::string>(4, "help KVCHELP.HLP 1 5"))
      << "held F1 turns the editors' commands into help";

  const fs::path job = SysFile("KELVAN/JOBS/SD0001");
  EXPECT_EQ(HostText(job / "FILES" / "00000000"), "the file to send");
  const std::string clients = HostText(job / "CDF0000.CDF");
  ASSERT_EQ(clients.size(), 56u) << "STAGE1's client list; RELAY1 has none";
  EXPECT_EQ(clients.substr(0, 5), std::string("WS01\0", 5));
  const std::string servers = HostText(job / "ROAD.SDF");
  ASSERT_EQ(servers.size(), 2u * 230);
  EXPECT_EQ(servers.substr(0, 7), std::string("RELAY1\0", 7));
  EXPECT_EQ(servers[227], 1) << "the relay flag carried into the job's copy";
  const std::string contents = HostText(job / "SD0001.SCF");
  ASSERT_EQ(contents.size(), 443u);
  EXPECT_EQ(contents.substr(283, 8), std::string("C:\\ROAD\0", 8));
  EXPECT_NE(Run("kvnet", {"show", "jobs", DIST_SERVER, "KRSD_DIST_JOB_QUEUE"}).out.find("\\KELVAN\\JOBS\\SD0001\\SD0001.JCF"),
            std::string::npos);
}

}  // namespace
}  // namespace console::testing
