// The keyboard from a script of keys and from a pseudo-terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/os2/kbd/kbdcalls.h"

namespace {

// Two equal escapes open the script, so a peek that consumed its key would show up in the second
// pass of the loop, where q would arrive instead of 27.
TEST(KeyboardScriptTest, PeekLeavesTheKeyAndReadTakesIt) {
  // The q ends the second hex escape because it is no hex digit; a letter from a to f in its place
  // would become part of the escape.
  os2::SetKeyScript("\x1b\x1bq\n");
  KBDKEYINFO key;
  ASSERT_EQ(KbdPeek(&key, 0), 0);
  EXPECT_EQ(key.chChar, 27);
  EXPECT_EQ(key.fbStatus, KBDTRF_FINAL_CHAR_IN);
  struct Expected {
    UCHAR chChar, chScan;
  };
  for (Expected e : {Expected{27, 0x01}, Expected{27, 0x01}, Expected{'q', 0}, Expected{'\r', 0x1C}}) {
    ASSERT_EQ(KbdCharIn(&key, IO_NOWAIT, 0), 0);
    EXPECT_EQ(key.chChar, e.chChar);
    EXPECT_EQ(key.chScan, e.chScan);
    EXPECT_EQ(key.fbStatus, KBDTRF_FINAL_CHAR_IN);
  }
  // The script is used up: no key, even for a read that waits.
  ASSERT_EQ(KbdCharIn(&key, IO_WAIT, 0), 0);
  EXPECT_EQ(key.fbStatus, 0);
  ASSERT_EQ(KbdPeek(&key, 0), 0);
  EXPECT_EQ(key.fbStatus, 0);
}

// The helper on a new pseudo-terminal; the test keeps the terminal's own end to look at its modes.
class TerminalTest : public ::testing::Test {
 protected:
  // Returns void because ASSERT_EQ leaves the function with a plain return.
  void Start(const char* mode) {
    ASSERT_EQ(::openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    termios cooked{};
    ::tcgetattr(slave_, &cooked);
    // Switched on before the fork, so a terminal found raw later can only have been made so by the
    // helper.
    cooked.c_lflag |= ICANON | ECHO;
    ::tcsetattr(slave_, TCSANOW, &cooked);
    // KV_BIN_DIR must be set, since a std::string cannot be built from a null pointer.
    const std::string helper = std::string(std::getenv("KV_BIN_DIR")) + "/os2_kbd_helper";
    child_ = ::fork();
    if (child_ == 0) {
      ::setsid();
      ::dup2(slave_, 0);
      ::dup2(slave_, 1);
      ::close(master_);
      ::unsetenv("KV_KBD_SCRIPT");
      ::execl(helper.c_str(), helper.c_str(), mode, static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  void TearDown() override {
    // Signalling pid 0 would hit the test's own process group, and -1 every process it may signal.
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    ::close(master_);
    ::close(slave_);
  }
  // The terminal's output processing can turn a newline into CR LF, so the carriage return is
  // dropped.
  std::string ReadLine() {
    std::string line;
    char c;
    while (::read(master_, &c, 1) == 1 && c != '\n')
      if (c != '\r') line.push_back(c);
    return line;
  }
  bool Raw() {
    termios now{};
    ::tcgetattr(slave_, &now);
    return (now.c_lflag & (ICANON | ECHO)) == 0;
  }
  int WaitForChild() {
    int status = 0;
    ::waitpid(child_, &status, 0);
    // The pid is reaped and may be reused, so TearDown must not kill it.
    child_ = 0;
    return status;
  }

  int master_ = -1, slave_ = -1;
  pid_t child_ = 0;
};

TEST_F(TerminalTest, KeysComeRawAndTheTerminalIsRestoredAtTheEnd) {
  Start("read");
  EXPECT_EQ(ReadLine(), "none");
  EXPECT_TRUE(Raw());
  ASSERT_EQ(::write(master_, "x", 1), 1);  // no Enter needed: the terminal is raw
  // 120 is the code of x; with echo still on, the line would read x120.
  EXPECT_EQ(ReadLine(), "120");
  const int status = WaitForChild();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(Raw());
}

TEST_F(TerminalTest, TerminalIsRestoredWhenASignalEndsTheProgram) {
  Start("block");
  EXPECT_EQ(ReadLine(), "none");
  EXPECT_EQ(ReadLine(), "raw");
  EXPECT_TRUE(Raw());
  ::kill(child_, SIGTERM);
  const int status = WaitForChild();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);  // still ended by the signal
  EXPECT_FALSE(Raw());
}

}  // namespace
