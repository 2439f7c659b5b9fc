// A helper program run as a child process with its standard input and output on pipes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace os2test {

// Starts the helper in the constructor and keeps the parent's two pipe ends, one to write its
// input and one to read its output. Tests use ReadLine to wait for a step the child reports and
// WriteLine to let it go on. The object alone owns the process id and descriptors, so it can't be
// copied, and its destructor kills and reaps a child nobody waited for.
class TChildProcess {
 public:
  TChildProcess(const std::string& program, std::vector<std::string> args) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::close(in[1]);
      ::close(out[0]);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~TChildProcess() {
    if (pid_ > 0) {
      Kill();
    }
    ::close(stdin_);
    ::close(stdout_);
  }
  TChildProcess(const TChildProcess&) = delete;
  TChildProcess& operator=(const TChildProcess&) = delete;

  std::string ReadLine() {
    std::string line;
    // One byte per read, so nothing after the newline is consumed. End of output also ends the
    // line, so an ended child reads as "".
    char c;
    while (::read(stdout_, &c, 1) == 1 && c != '\n') line.push_back(c);
    return line;
  }
  void WriteLine(const std::string& line = "") {
    const std::string text = line + "\n";
    (void)!::write(stdin_, text.data(), text.size());
  }
  // Ends it at once, as a crash would; the exit status.
  int Kill() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGKILL);
    return Wait();
  }
  int Wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    // Once reaped, the id may be reused; zero keeps Kill and the destructor from signalling it.
    pid_ = 0;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = 0;
  int stdin_ = -1;
  int stdout_ = -1;
};

inline std::string BinDir() { return std::getenv("KV_BIN_DIR"); }

}  // namespace os2test
