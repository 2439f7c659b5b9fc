// The console killed at each file write or rename of a run (KV_CRASH_AT), on the road that builds
// and submits a job and on the road that saves an install script: every file it rewrites is the
// old one or the new one, every job the queue holds is whole with its rows, and the next run goes
// through as if nothing had happened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console/app/tests/console_test_support.h"
#include "console/app/tests/office_fixture.h"

namespace console::testing {
namespace {

constexpr const char* SAVE_SCRIPT =
    "wait KVCONSOLE\n"
    "select 102 \"Office 2.0\"\n"
    "menu \"Editors>Scripts...\"\n"
    "wait DLG_SCRIPTGEN\n"
    "type 102 \"REM new\"\n"
    "click IDOK\n"
    "msgbox \"The script has been modified.  Do you want to save the changes?\" \"Script Editor\" -> Yes\n"
    "menu \"File>Exit\"\n"
    "end\n";

// What the server holds, from `kvdemo status`: each job directory's files with their sizes, the
// node and report rows of each job, and the jobs on the queue by their job directory.
struct TServerState {
  std::map<std::string, std::map<std::string, std::string>> directories;  // job -> file -> size
  std::map<std::string, int> nodeRows;
  std::map<std::string, int> reportRows;
  std::vector<std::string> readyJobs;
  std::vector<std::string> heldJobs;
};

class CrashTest : public TConsoleTest {
 protected:
  void SetUp() override {
    TConsoleTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(MakeDistributionServer());
    ASSERT_NO_FATAL_FAILURE(MakeOfficePackageAndLab({"WS1", "WS2"}));
    ASSERT_NO_FATAL_FAILURE(LoginWorkstation(CONSOLE_USER, CONSOLE_PASSWORD));
  }

  // Killed at its Nth file write or rename (KV_CRASH_AT), or at its Nth record-manager commit
  // point (KV_RECMGR_CRASH_AT).
  TProgramRun RunKilledAt(const std::string& script, const char* variable, int point) {
    ::setenv(variable, std::to_string(point).c_str(), 1);
    TProgramRun run = RunConsole(script);
    ::unsetenv(variable);
    return run;
  }

  std::string Contents(std::string_view relative) const {
    std::ifstream in(SysFile(relative), std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  }
  void Write(std::string_view relative, const std::string& bytes) const {
    std::ofstream(SysFile(relative), std::ios::binary | std::ios::trunc) << bytes;
  }

  TServerState State() {
    const TProgramRun status = Run("kvdemo", {"status", DIST_SERVER});
    EXPECT_EQ(status.status, 0) << status.err;
    TServerState state;
    const std::regex directory(R"(^  (SD[0-9A-F]{4})  [/(].*$)");
    const std::regex file(R"(^    (\S+)  (\d+) bytes$)");
    const std::regex node(R"(^  (SD[0-9A-F]{4})  node )");
    const std::regex report(R"(^  (SD[0-9A-F]{4})  package )");
    const std::regex queued(R"re(^  job \d+  (ready|held)  .*client record "\\KELVAN\\JOBS\\(SD[0-9A-F]{4})\\.*"$)re");
    std::istringstream lines(status.out);
    std::string line, current;
    std::smatch m;
    while (std::getline(lines, line)) {
      if (std::regex_match(line, m, directory)) current = m[1], state.directories[current];
      else if (std::regex_match(line, m, file)) state.directories[current][m[1]] = m[2];
      else if (std::regex_search(line, m, node)) ++state.nodeRows[m[1]];
      else if (std::regex_search(line, m, report)) ++state.reportRows[m[1]];
      else if (std::regex_match(line, m, queued)) (m[1] == "ready" ? state.readyJobs : state.heldJobs).push_back(m[2]);
    }
    return state;
  }
};

// A job's files as a whole job has them: the job's own number in the names of its control files.
std::map<std::string, std::string> Renamed(const std::map<std::string, std::string>& files, const std::string& from,
                                           const std::string& to) {
  std::map<std::string, std::string> out;
  for (const auto& [name, size] : files)
    out[name.rfind(from, 0) == 0 ? to + name.substr(from.size()) : name] = size;
  return out;
}

TEST_F(CrashTest, AKilledJobBuildLeavesTheQueueWholeAndTheNextRunSubmits) {
  const std::string counterBefore = Contents("KELVAN/CONTROL/DISTRIB.JAF");
  const TProgramRun first = RunConsole(SCHEDULE_SCRIPT);
  ASSERT_EQ(first.status, 0) << first.err;
  const TServerState reference = State();
  ASSERT_EQ(reference.readyJobs, std::vector<std::string>{"SD0001"});
  const std::map<std::string, std::string> wholeJob = reference.directories.at("SD0001");
  const int nodes = reference.nodeRows.at("SD0001");
  ASSERT_EQ(nodes, 3);
  const std::size_t counterSize = Contents("KELVAN/CONTROL/DISTRIB.JAF").size();
  ASSERT_EQ(counterSize, counterBefore.size());

  std::size_t submitted = 1;
  for (const char* variable : {"KV_CRASH_AT", "KV_RECMGR_CRASH_AT"}) {
    int crashes = 0;
    bool finished = false;
    for (int point = 1; point <= 400 && !finished; ++point) {
      SCOPED_TRACE(std::string(variable) + "=" + std::to_string(point));
      const TProgramRun killed = RunKilledAt(SCHEDULE_SCRIPT, variable, point);
      if (killed.status == 0) {  // past its last point: the run went through
        finished = true;
        ++submitted;
      } else {
        ASSERT_EQ(killed.status, 137) << killed.err;
        ++crashes;
      }
      EXPECT_EQ(Contents("KELVAN/CONTROL/DISTRIB.JAF").size(), counterSize) << "the job counter is old or new, whole";
      TServerState state = State();
      // A job on the queue is ready only once it is whole: its files and its rows.
      for (const std::string& job : state.readyJobs) {
        EXPECT_EQ(state.directories[job], Renamed(wholeJob, "SD0001", job)) << job;
        EXPECT_EQ(state.nodeRows[job], nodes) << job;
        EXPECT_EQ(state.reportRows[job], 1) << job;
      }
      EXPECT_TRUE(state.heldJobs.empty()) << "a job left held on the queue: " << state.heldJobs.front();
      EXPECT_EQ(state.readyJobs.size(), submitted) << "no submitted job lost";
      if (finished) continue;

      const TProgramRun next = RunConsole(SCHEDULE_SCRIPT);
      ASSERT_EQ(next.status, 0) << "the next run starts cleanly: " << next.err;
      ++submitted;
      state = State();
      ASSERT_EQ(state.readyJobs.size(), submitted);
      const std::string& job = state.readyJobs.back();
      EXPECT_EQ(state.directories[job], Renamed(wholeJob, "SD0001", job)) << job;
      EXPECT_EQ(state.nodeRows[job], nodes) << job;
    }
    EXPECT_TRUE(finished) << variable << ": a run past its last point";
    EXPECT_GE(crashes, 4) << variable << ": the job's files are written, its rows inserted";
  }
}

TEST_F(CrashTest, AKilledScriptSaveLeavesTheOldScriptOrTheNewAndTheNextRunSaves) {
  const std::string old = "REM old\r\n";
  Write("KELVAN/PACKAGES/OFFICE.KVA", old);
  const TProgramRun first = RunConsole(SAVE_SCRIPT);
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string saved = Contents("KELVAN/PACKAGES/OFFICE.KVA");
  ASSERT_NE(saved, old);

  int crashes = 0;
  bool finished = false;
  for (int point = 1; point <= 200 && !finished; ++point) {
    SCOPED_TRACE("killed at point " + std::to_string(point));
    Write("KELVAN/PACKAGES/OFFICE.KVA", old);
    const TProgramRun killed = RunKilledAt(SAVE_SCRIPT, "KV_CRASH_AT", point);
    if (killed.status == 0) {
      EXPECT_EQ(Contents("KELVAN/PACKAGES/OFFICE.KVA"), saved);
      finished = true;
      continue;
    }
    ASSERT_EQ(killed.status, 137) << killed.err;
    ++crashes;
    const std::string left = Contents("KELVAN/PACKAGES/OFFICE.KVA");
    ASSERT_TRUE(left == old || left == saved) << "left: \"" << left << "\"";
    if (left == saved) continue;
    const TProgramRun next = RunConsole(SAVE_SCRIPT);
    ASSERT_EQ(next.status, 0) << "the next run starts cleanly: " << next.err;
    EXPECT_EQ(Contents("KELVAN/PACKAGES/OFFICE.KVA"), saved);
  }
  EXPECT_TRUE(finished) << "a run past its last write";
  EXPECT_GE(crashes, 2) << "the save writes and renames";
}

}  // namespace
}  // namespace console::testing
