// A windowed program run as a process: the presenter chosen at its start, the windowed run with
// its timers in real time and its command line, the headless run that ends at the first wait.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

struct TRun {
  int status = -1;
  std::string printed;
};

TRun RunProbe(const std::map<std::string, std::string>& environment, const std::vector<std::string>& arguments) {
  std::string program = std::string(std::getenv("KV_BIN_DIR")) + "/kv_ui_qt_run_probe";
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "KV_UI", "KV_UI_SCRIPT", "QT_QPA_PLATFORM"}) ::unsetenv(name);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  TRun run;
  char buffer[1024];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.printed.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(TWindowedRun, TheChosenPresenterRunsTheProgram) {
  struct TCase {
    std::map<std::string, std::string> environment;
    int status;
    std::string printed;
  };
  const TCase cases[] = {
      // Windows shown: the timer ticks in real time until the program ends itself.
      {{{"KV_UI", "qt"}, {"QT_QPA_PLATFORM", "offscreen"}}, 7, "ticks 3, command line \"one two\"\n"},
      // Headless without a script: the first wait for input ends the run.
      {{{"KV_UI", "headless"}, {"QT_QPA_PLATFORM", "offscreen"}}, 3, ""},
      {{{"KV_UI", "qt"}}, 3, ""},  // no display: headless, with a notice
  };
  for (const TCase& run : cases) {
    SCOPED_TRACE(run.environment.at("KV_UI"));
    TRun done = RunProbe(run.environment, {"one", "two"});
    EXPECT_EQ(done.status, run.status);
    EXPECT_EQ(done.printed, run.printed);
  }
}

}  // namespace
