// An OS-upgrade package scheduled through the console's main window, kvc run as a process under
// the headless driver: the settings dialog comes up inside the build, and the job it lays down
// holds UPGRD.DAT, the image's file list and the file that list selects, and is submitted.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/job_records.h"
#include "console/app/tests/console_test_support.h"
#include "platform/codec/codec.h"
#include "tools/kvdemo/demo_setup.h"

namespace console::testing {
namespace {

namespace fs = std::filesystem;

// The test prepares a server, an upgrade package and a small installation image on the host's
// disk, runs the console as its own process from a text script of dialog steps, and then inspects
// the job's files on the host side. SetUp must finish before the run, because the build reads the
// image while the settings dialog's answers are being applied. Files are read and written in
// binary, so line ends and record sizes compare byte for byte.
std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteHostFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class UpgradeConsoleTest : public TConsoleTest {
 protected:
  void SetUp() override {
    TConsoleTest::SetUp();
    // An ASSERT inside a helper returns from that helper alone; this wrapper makes its failure
    // stop SetUp as well.
    ASSERT_NO_FATAL_FAILURE(MakeDistributionServer());
    std::string error, file;
    ASSERT_TRUE(kvdemo::WritePackageFixture(DIST_SERVER, {"NetOS", "4.01", "", "", common::JOB_FLAG_OS_UPGRADE, {}},
                                            file, error))
        << error;
    ASSERT_TRUE(kvdemo::WriteDistListFixture(DIST_SERVER, "SERVERS", {{"SRV1", {}}}, error)) << error;
    ASSERT_NO_FATAL_FAILURE(LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD));
    // The class SER selects SERVER.NLM, while the WS row is passed over, so README.TXT needs no
    // file in the image. The directory is relative to the list's own: one step up from ________
    // and into SYSTEM gives ENGLISH/SYSTEM.
    WriteHostFile(SysFile("IMAGE/KELVARO.40/ENGLISH/________/FILES.DAT"),
                  "MASTER DATA FILE VeRsIoN=4.01\r\nSERVER.NLM,,SER,..\\SYSTEM,,,,,,,,,,,,,,,,\r\n"
                  "README.TXT,,WS,,,,,,,,,,,,,,,,,\r\n");
    WriteHostFile(SysFile("IMAGE/KELVARO.40/ENGLISH/SYSTEM/SERVER.NLM"), "the server's new kernel");
  }
};

TEST_F(UpgradeConsoleTest, AnUpgradePackageIsBuiltFromTheImageAndSubmitted) {
  // Backslashes are escaped twice, for C++ and for the script: four in this source reach the
  // script as two and the dialog as one.
  const TProgramRun run = RunConsole(
      "wait KVCONSOLE\n"
      "select 102 \"NetOS 4.01\"\n"
      "select 106 \"SERVERS\"\n"
      "click 103\n"
      "wait DLG_DISTRIB\n"
      "click 113\n"
      "click IDOK\n"
      "wait DLG_COPYFILE\n"
      "wait DLG_KRUPGD\n"
      "type 2113 \"\\\\IMAGE\\\\\"\n"
      "type 2120 \"KV_TREE\"\n"
      "type 2121 \"ACME\"\n"
      "type 2132 \"00FACE01\"\n"
      "type 2133 \"s3cret\"\n"
      "click IDOK\n"
      "msgbox \"\\\"\\\\KELVAN\\\\JOBS\\\\SD0001\\\\SD0001.JCF\\\" has been submitted for distribution.\" \"Information\" "
      "-> OK\n"
      "menu \"File>Exit\"\n"
      "end\n");
  ASSERT_EQ(run.status, 0) << run.err;

  const std::string control = ReadHostFile(SysFile("KELVAN/JOBS/SD0001/SD0001.JCF"));
  // The file must be exactly one record, or the decoding below would work on a wrong length.
  ASSERT_EQ(control.size(), common::JOB_CONTROL_LAYOUT.size);
  common::JobControlRecord job;
  codec::Decode(common::JOB_CONTROL_LAYOUT, std::span(reinterpret_cast<const std::uint8_t*>(control.data()), control.size()),
                job);
  EXPECT_EQ(job.flags, common::JOB_FLAG_OS_UPGRADE) << "an upgrade is never pushed";
  EXPECT_EQ(codec::TextOf(job.contentsListPath), "\\KELVAN\\JOBS\\SD0001\\SD0001.SCF");

  const std::string settings = ReadHostFile(SysFile("KELVAN/JOBS/SD0001/UPGRD.DAT"));
  // The 17 characters are the whole first line with its line end; the 0 goes with a secondary
  // server, the dialog's default.
  EXPECT_EQ(settings.substr(0, 17), "TNAME KV_TREE 0\r\n");
  EXPECT_NE(settings.find("\r\nTPASS s3cret\r\n"), std::string::npos);
  EXPECT_EQ(ReadHostFile(SysFile("KELVAN/JOBS/SD0001/FILES/KELVARO.40/ENGLISH/SYSTEM/SERVER.NLM")),
            "the server's new kernel");

  const std::string list = ReadHostFile(SysFile("KELVAN/JOBS/SD0001/SD0001.SCF"));
  ASSERT_EQ(list.size(), 3 * common::CONTENTS_ENTRY_LAYOUT.size);
  // The order counts: settings first, the image's list second, then the selected file.
  const char* names[] = {"UPGRD.DAT", "FILES.DAT", "SERVER.NLM"};
  for (std::size_t i = 0; i < 3; ++i) {
    common::ContentsEntry entry;
    codec::Decode(common::CONTENTS_ENTRY_LAYOUT,
                  std::span(reinterpret_cast<const std::uint8_t*>(list.data()) + i * common::CONTENTS_ENTRY_LAYOUT.size,
                            common::CONTENTS_ENTRY_LAYOUT.size),
                  entry);
    EXPECT_EQ(codec::TextOf(entry.targetFileName), names[i]);
  }
  EXPECT_NE(Run("kvnet", {"show", "jobs", DIST_SERVER, "KRSD_DIST_JOB_QUEUE"}).out.find("\\KELVAN\\JOBS\\SD0001\\SD0001.JCF"),
            std::string::npos);
}

}  // namespace
}  // namespace console::testing
