// Test support for the console program: see console_test_support.h.
#include "console/app/tests/console_test_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/netos/server/server.h"

// Each test works in a temporary directory of its own, and the KV_ variables set in SetUp lead
// child programs there. Run is the way to every child process: it passes input and output through
// files in temp_, waits for the end and hands back exit status and texts. RunConsole and the
// server helpers are built on it, so none of them works before SetUp. The server has to exist
// before it can be set up, given users or logged in to.
extern char** environ;

namespace console::testing {

namespace fs = std::filesystem;

namespace {

// The instant of TEST_CLOCK read as UTC, 20808 days of 86400 seconds plus 36000. Children get the
// text through KV_CLOCK and this process gets the number, so change both together.
constexpr std::int64_t TEST_CLOCK_SECONDS = 1797847200;  // TEST_CLOCK

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A final newline adds no empty entry: "a\nb\n" gives two lines, so transcript.back() is the last
// line with text.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

void TConsoleTest::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "kv_console_app_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  temp_ = pattern;
  ::setenv("KV_NETWORK", (temp_ / "network").c_str(), 1);
  ::setenv("KV_WORKSTATION", (temp_ / "workstation").c_str(), 1);
  ::setenv("KV_CLOCK", TEST_CLOCK, 1);
  ::setenv("KV_UI", "headless", 1);
  dos::ResetForTests();
  dos::SetClock(TEST_CLOCK_SECONDS);
}

void TConsoleTest::TearDown() {
  dos::ResetForTests();
  std::error_code ignored;
  fs::remove_all(temp_, ignored);
}

TProgramRun TConsoleTest::Run(const std::string& program, const std::vector<std::string>& args,
                              const std::string& input) {
  const char* bin = std::getenv("KV_BIN_DIR");
  const std::string path = (fs::path(bin != nullptr ? bin : ".") / program).string();
  // Files instead of pipes: a child with much output cannot block while this process sits in
  // waitpid. The next run overwrites them.
  const fs::path in = temp_ / "stdin.txt", out = temp_ / "stdout.txt", err = temp_ / "stderr.txt";
  std::ofstream(in, std::ios::binary | std::ios::trunc) << input;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // argv points into these strings, so the vector must be complete before the pointers are taken
  // and must live until the spawn.
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  TProgramRun run;
  if (::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    // A child ended by a signal leaves status at -1, which no exit code equals.
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadAll(out);
  run.err = ReadAll(err);
  return run;
}

TProgramRun TConsoleTest::RunConsole(const std::string& script) {
  const fs::path steps = temp_ / "script.txt", trace = temp_ / "trace.txt";
  std::ofstream(steps, std::ios::binary | std::ios::trunc) << script;
  // A run that dies before tracing must not show the transcript of an earlier one.
  fs::remove(trace);
  ::setenv("KV_UI_SCRIPT", steps.c_str(), 1);
  ::setenv("KV_UI_TRACE", trace.c_str(), 1);
  TProgramRun run = Run("kvc", {});
  ::unsetenv("KV_UI_SCRIPT");
  ::unsetenv("KV_UI_TRACE");
  run.transcript = Lines(ReadAll(trace));
  return run;
}

void TConsoleTest::MakeServerOnly() {
  const TProgramRun made = Run("kvnet", {"server", "create", DIST_SERVER}, std::string(SUPERVISOR_PASSWORD) + "\n");
  ASSERT_EQ(made.status, 0) << made.err;
}

void TConsoleTest::MakeDistributionServer() {
  ASSERT_NO_FATAL_FAILURE(MakeServerOnly());
  const TProgramRun setup = Run("kvdemo", {"setup", DIST_SERVER, CONSOLE_USER}, std::string(CONSOLE_PASSWORD) + "\n");
  ASSERT_EQ(setup.status, 0) << setup.err;
}

void TConsoleTest::AddUser(const std::string& name, const std::string& password) {
  // Standard input holds two lines in a fixed order: the supervisor's password for --as, then the
  // new user's.
  const TProgramRun added =
      Run("kvnet", {"--as", "SUPERVISOR", "user", "add", DIST_SERVER, name}, std::string(SUPERVISOR_PASSWORD) + "\n" + password + "\n");
  ASSERT_EQ(added.status, 0) << added.err;
}

void TConsoleTest::LoginWorkstation(const std::string& user, const std::string& password) {
  const TProgramRun login = Run("kvnet", {"login", DIST_SERVER, user}, password + "\n");
  ASSERT_EQ(login.status, 0) << login.err;
}

fs::path TConsoleTest::SysFile(std::string_view relative) const {
  return netos::ServerDirectory(DIST_SERVER) / "volumes" / "SYS" / fs::path(relative);
}

std::vector<std::string> TConsoleTest::MappedDrives() const {
  dos::ResetForTests();  // the records another process changed are read anew
  std::vector<std::string> letters;
  for (const dos::DriveEntry& drive : dos::ListDrives())
    if (drive.network) letters.push_back(std::string{drive.letter, ':'});
  return letters;
}

std::string TConsoleTest::ServerConnections() {
  return Run("kvnet", {"show", "connections", DIST_SERVER}).out;
}

}  // namespace console::testing
