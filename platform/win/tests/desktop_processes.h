// Programs run as processes on one workstation for the desktop's tests: a fresh workstation
// folder that this test process joins, and children whose first line of output says they are
// ready. Every child still running at the end is killed and waited for, and the test process
// leaves the desktop, so the workstation's server ends with the test.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/win/win.h"

namespace win::testing {

class TChildProgram {
 public:
  TChildProgram(const std::string& program, const std::vector<std::string>& arguments) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // A test that dies takes its programs along, and with them the workstation's server.
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      dup2(out[1], 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  TChildProgram(const TChildProgram&) = delete;
  TChildProgram& operator=(const TChildProgram&) = delete;
  ~TChildProgram() {
    Kill(SIGKILL);
    if (out_ >= 0) close(out_);
  }

  // The next line of its output; "" when it ended or said nothing for 20 seconds.
  std::string ReadLine() {
    std::string line;
    while (out_ >= 0) {
      pollfd fd{out_, POLLIN, 0};
      if (poll(&fd, 1, 20000) <= 0) break;
      char c = 0;
      if (read(out_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  // Kills it and waits until it is gone; its exit status (-1 when it was killed or never ran).
  int Kill(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    return Wait();
  }
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// A test on a workstation of its own, joined to its desktop.
class TDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvdesk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    const char* previous = std::getenv("KV_WORKSTATION");
    if (previous != nullptr) previous_ = previous;
    setenv("KV_WORKSTATION", root_.c_str(), 1);
    dos::ResetForTests();
    ResetWindowSystem();
    ASSERT_TRUE(JoinDesktop());
  }

  void TearDown() override {
    children_.clear();
    ResetWindowSystem();
    LeaveDesktop();
    if (previous_.empty()) unsetenv("KV_WORKSTATION");
    else setenv("KV_WORKSTATION", previous_.c_str(), 1);
    dos::ResetForTests();
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  static std::string Program(const std::string& name) { return std::string(std::getenv("KV_BIN_DIR")) + "/" + name; }

  // Starts a program on this workstation and waits for its first line.
  TChildProgram& Start(const std::string& name, const std::vector<std::string>& arguments, std::string& firstLine) {
    children_.push_back(std::make_unique<TChildProgram>(Program(name), arguments));
    firstLine = children_.back()->ReadLine();
    return *children_.back();
  }

  std::filesystem::path root_;
  std::string previous_;
  std::vector<std::unique_ptr<TChildProgram>> children_;
};

}  // namespace win::testing
