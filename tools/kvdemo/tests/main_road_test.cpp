// The main job as a person runs it: tools/run as a process on fresh network and workstation roots,
// with the built programs (KV_BIN_DIR), the passwords on standard input and the layers' clock
// pinned. The installer must install the fresh server and the console, then the console must lay
// down one job per run, with its rows and its queue job, and kvdemo status must show what the
// server holds, also when there is little or nothing to show.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "installer/tests/install_fixture.h"

namespace {

namespace fs = std::filesystem;

struct TRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of one part of kvdemo status: those after its heading, up to the next heading.
std::vector<std::string> Part(const std::string& status, const std::string& heading) {
  std::vector<std::string> lines;
  std::istringstream in(status);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != ' ') {
      inside = line == heading;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

class MainRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kv_main_road_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    temp_ = pattern;
    ::setenv("KV_NETWORK", (temp_ / "network").c_str(), 1);
    ::setenv("KV_WORKSTATION", (temp_ / "workstation").c_str(), 1);
    ::setenv("KV_CLOCK", "2026-12-21T10:00:00", 1);
    ::unsetenv("KV_DIST_SERVER");
    ::unsetenv("KV_CONSOLE_USER");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(temp_, ignored);
  }

  // A shell command line run with `input` on standard input.
  TRun Shell(const std::string& command, const std::string& input) {
    const fs::path in = temp_ / "stdin", out = temp_ / "stdout", err = temp_ / "stderr";
    std::ofstream(in, std::ios::binary | std::ios::trunc) << input;
    TRun run;
    const int raw = std::system((command + " <'" + in.string() + "' >'" + out.string() + "' 2>'" + err.string() + "'").c_str());
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = ReadAll(out);
    run.err = ReadAll(err);
    return run;
  }
  TRun RunMainJob(const std::string& passwords) {
    return Shell(std::string("bash '") + KV_SOURCE_DIR + "/tools/run'", passwords);
  }
  TRun Program(const std::string& program, const std::string& args, const std::string& input = "") {
    return Shell("'" + std::string(std::getenv("KV_BIN_DIR")) + "/" + program + "' " + args, input);
  }
  TRun Status() { return Program("kvdemo", "status KVDIST"); }

  fs::path JobsFolder() const { return temp_ / "network/KVDIST/volumes/SYS/KELVAN/JOBS"; }

  fs::path temp_;
};

TEST_F(MainRoadTest, EachRunSchedulesOneJobWithItsFilesRowsAndQueueJob) {
  const TRun first = RunMainJob("SUPERSECRET\nSECRET\n");
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  // The installer made the server: its final box, its image on the server and its log here.
  EXPECT_NE(first.out.find("Message: \"Distribution server KVDIST was successfully installed."), std::string::npos)
      << first.out;
  EXPECT_TRUE(fs::is_directory(temp_ / "network/KVDIST/volumes/SYS/KELVAN/KVINST/KELVAN"));
  EXPECT_NE(ReadAll(temp_ / "workstation/drives/C/KVINST.LOG").find("Creating Distribution databases."),
            std::string::npos);
  EXPECT_NE(ReadAll(temp_ / "workstation/drives/C/WINDOWS/WIN.INI").find("distsrvr=KVDIST"), std::string::npos);
  // The sample packages the installer brought.
  EXPECT_NE(first.out.find("Packages: \"Editor 1.1\" \"Fonts 1.0\" \"Office 2.0\" \"OS/2 Tools 1.2\" \"Virus Scan 2.3\" "
                           "\"Windows Setup 3.1\""),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("Message: \"\\\"\\\\KELVAN\\\\JOBS\\\\SD0001\\\\SD0001.JCF\\\" has been submitted for "
                           "distribution.\" \"Information\""),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("== the job SD0001's directory: " + (JobsFolder() / "SD0001").string() + "\n"),
            std::string::npos)
      << first.out;

  // The job directory holds its control file and a real copy of the package's file, expanded from
  // the installation image on its way to the server.
  const fs::path job = JobsFolder() / "SD0001";
  EXPECT_TRUE(fs::is_regular_file(job / "SD0001.JCF"));
  const std::string samples = ReadAll(fs::path(KV_SOURCE_DIR) / "installer/image/data/KELVAN/PACKAGES/SAMPLES.TXT");
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(ReadAll(job / "FILES/00000000"), samples);

  TRun status = Status();
  ASSERT_EQ(status.status, 0) << status.err;
  const std::string awaiting = "status 36 \"Awaiting scheduled distribution time...\"  scheduled 2026-12-21 10:00";
  const std::vector<std::string> nodes = {
      "  SD0001  node KVDIST  parent -  " + awaiting,
      "  SD0001  node WS1  parent KVDIST  " + awaiting,
      "  SD0001  node WS2  parent KVDIST  " + awaiting,
  };
  EXPECT_EQ(Part(status.out, "NODES.DAT:"), nodes) << status.out;
  const std::string report = "  SD0001  package \"Office\"  nodes 2  submitted 2026-12-21 10:00  scheduled 2026-12-21 10:00";
  EXPECT_EQ(Part(status.out, "REPORTS.DAT:"), std::vector<std::string>{report}) << status.out;
  const std::string queued = "  job 1  ready  target 2026-12-21 10:00:00  client record \"\\KELVAN\\JOBS\\SD0001\\SD0001.JCF\"";
  EXPECT_EQ(Part(status.out, "Queue KRSD_DIST_JOB_QUEUE:"), std::vector<std::string>{queued}) << status.out;
  const std::vector<std::string> directories = Part(status.out, "Job directories in SYS:\\KELVAN\\JOBS:");
  ASSERT_FALSE(directories.empty());
  EXPECT_EQ(directories.front(), "  SD0001  " + job.string());
  EXPECT_NE(std::find(directories.begin(), directories.end(),
                      "    FILES\\00000000  " + std::to_string(samples.size()) + " bytes"),
            directories.end());

  // The workstation stays logged in: no password is asked, the server is not installed again, the
  // lists stay, one more job comes.
  const TRun second = RunMainJob("");
  ASSERT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_EQ(second.out.find("kvinst"), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find("sample distribution lists"), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("\\\\SD0002\\\\SD0002.JCF"), std::string::npos) << second.out;
  EXPECT_TRUE(fs::is_regular_file(JobsFolder() / "SD0002/SD0002.JCF"));
  status = Status();
  EXPECT_EQ(Part(status.out, "NODES.DAT:").size(), 6u) << status.out;
  EXPECT_EQ(Part(status.out, "REPORTS.DAT:").size(), 2u) << status.out;
  const std::vector<std::string> queue = Part(status.out, "Queue KRSD_DIST_JOB_QUEUE:");
  ASSERT_EQ(queue.size(), 2u) << status.out;
  EXPECT_EQ(queue[0], queued);
  EXPECT_NE(queue[1].find("\\SD0002\\SD0002.JCF"), std::string::npos);
}

TEST_F(MainRoadTest, StatusSaysWhatIsMissingAndRefusesAnUnknownServer) {
  // A server that nothing was set up on: every part is shown, each saying what is not there.
  ASSERT_EQ(Program("kvnet", "server create KVDIST", "SUPERSECRET\n").status, 0);
  const TRun bare = Status();
  ASSERT_EQ(bare.status, 0) << bare.err;
  EXPECT_EQ(Part(bare.out, "Job directories in SYS:\\KELVAN\\JOBS:"), std::vector<std::string>{"  (none)"});
  for (const char* database : {"NODES.DAT:", "REPORTS.DAT:"}) {
    const std::vector<std::string> rows = Part(bare.out, database);
    ASSERT_EQ(rows.size(), 1u) << bare.out;
    EXPECT_EQ(rows[0].rfind("  (not opened: record manager status ", 0), 0u) << rows[0];
  }
  EXPECT_EQ(Part(bare.out, "Queue KRSD_DIST_JOB_QUEUE:"), std::vector<std::string>{"  (the queue is not on the server)"});

  // Installed but nothing scheduled: empty parts.
  std::string error;
  ASSERT_TRUE(installer::testing::InstallDistServerForTests({"KVDIST", "SUPERSECRET", "ADMIN", "SECRET"}, error)) << error;
  const TRun empty = Status();
  ASSERT_EQ(empty.status, 0) << empty.err;
  for (const char* heading : {"NODES.DAT:", "REPORTS.DAT:", "Queue KRSD_DIST_JOB_QUEUE:"})
    EXPECT_EQ(Part(empty.out, heading), std::vector<std::string>{"  (none)"}) << heading;

  const TRun unknown = Program("kvdemo", "status NOSUCH");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.err.find("there is no server NOSUCH"), std::string::npos) << unknown.err;
}

}  // namespace
