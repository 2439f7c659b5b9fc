// The demo program run as a process with KV_UI_SCRIPT: a script that goes through exits as the
// program does and leaves the transcript; one that goes wrong exits 3 naming what was shown.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Runs the demo binary as a child process with a script file and collects its exit status, output,
// errors and transcript in this struct. RunDemo writes the script into a temporary directory,
// starts the child through the shell with its streams redirected to files, reads them back and
// removes the directory. The tests then check a run that succeeds, one that meets an unexpected
// dialog, and scripts that are malformed or too long.
struct TRun {
  int status = -1;
  std::string out, err, trace;
};

// A file that is missing gives an empty string, so a child that wrote no transcript simply leaves
// trace empty.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TRun RunDemo(const std::string& script) {
  // The process id keeps test processes running side by side out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("kv_ui_run_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the script is on disk before the
  // child starts.
  std::ofstream(dir / "steps.txt") << script;
  fs::remove(dir / "trace.txt");
  const char* bin = std::getenv("KV_BIN_DIR");
  std::string command = "KV_UI=headless KV_UI_SCRIPT='" + (dir / "steps.txt").string() + "' KV_UI_TRACE='" +
                        (dir / "trace.txt").string() + "' '" + std::string(bin != nullptr ? bin : ".") + "/kv_ui_demo' > '" +
                        (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
  int raw = std::system(command.c_str());
  TRun run;
  // system returns a wait status, not an exit code. A child ended by a signal becomes -1, which no
  // exit code can equal.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadAll(dir / "out.txt");
  run.err = ReadAll(dir / "err.txt");
  run.trace = ReadAll(dir / "trace.txt");
  fs::remove_all(dir);
  return run;
}

// The cancel is noticed at block 1, after block 0 was counted, hence "copied=1 cancelled". The
// transcript is compared whole, so an extra line would fail too.
TEST(ProcessTest, AScriptThatGoesThroughEndsAsTheProgramEndsAndLeavesTheTranscript) {
  TRun run = RunDemo(
      "wait DLG_DEMO\n"
      "type 101 \"jones\"\n"
      "click 121\n"
      "msgbox \"Save the changes?\" \"Question\" -> YES\n"
      "click 122\n"
      "wait DLG_PROGRESS\n"
      "click IDCANCEL\n"
      "wait DLG_DEMO\n"
      "click IDOK\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("name=JONES"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("answer=Yes"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("copied=1 cancelled"), std::string::npos) << run.out;
  EXPECT_EQ(run.trace,
            "dialog DLG_DEMO \"Demo of Every Control\"\n"
            "msgbox \"Save the changes?\" \"Question\" [Yes/No/Cancel] -> Yes\n"
            "dialog DLG_PROGRESS \"Copy File Status\"\n");
}

TEST(ProcessTest, AScriptThatGoesWrongExitsNonZeroNamingTheUnexpectedDialog) {
  TRun run = RunDemo(
      "wait DLG_DEMO\n"
      "click 120\n"
      "wait DLG_SOMETHING_ELSE\n");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("unexpected dialog DLG_NESTED \"Nested\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("line 3: wait \"DLG_SOMETHING_ELSE\""), std::string::npos) << run.err;
  EXPECT_NE(run.trace.find("dialog DLG_NESTED \"Nested\""), std::string::npos) << "what was shown is in the transcript";
  // The aborted run still went through the program's own shutdown: its windows were destroyed.
  EXPECT_NE(run.out.find("main window destroyed"), std::string::npos) << run.out;
}

TEST(ProcessTest, ABadScriptAndStepsLeftAtTheEndAreFailuresToo) {
  TRun bad = RunDemo("wait DLG_DEMO\nwiggle 3\n");
  EXPECT_EQ(bad.status, 3);
  EXPECT_NE(bad.err.find("line 2: unknown step \"wiggle\""), std::string::npos) << bad.err;

  TRun left = RunDemo("wait DLG_DEMO\nclick IDCANCEL\nclick 101\n");
  EXPECT_EQ(left.status, 3);
  EXPECT_NE(left.err.find("the program ended before the script's line 3: click 101"), std::string::npos) << left.err;
}

}  // namespace
