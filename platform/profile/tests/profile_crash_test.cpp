// A profile writer killed with SIGKILL at many moments of its rewrites: the file is always one
// the writer made whole (the value it last acknowledged, or the one in flight), the rest of the
// file kept, and the next writer goes on from it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/profile/tests/profile_fixture.h"
#include "platform/profile/tests/profile_values.h"
#include "platform/profile/win_profile.h"

namespace profile::testing {
namespace {

constexpr const char* BEFORE = "[windows]\r\nload=clock.exe\r\n\r\n[kelvan]\r\ndistsrvr=OLD\r\n\r\n[after]\r\nkey=kept\r\n";

// profile_writer as a child whose acknowledgements we read line by line.
class TWriter {
 public:
  TWriter(const char* path, long first, long count) {
    const char* binDir = std::getenv("KV_BIN_DIR");
    const std::string program = std::string(binDir ? binDir : ".") + "/profile_writer";
    std::string args[] = {program, path, std::to_string(first), std::to_string(count)};
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      ::close(fds[0]);
      ::close(fds[1]);
      char* argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data(), nullptr};
      ::execv(program.c_str(), argv);
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = ::fdopen(fds[0], "r");
  }
  ~TWriter() {
    Kill();
    if (out_ != nullptr) std::fclose(out_);
  }
  long Next() {
    char line[32];
    return out_ != nullptr && std::fgets(line, sizeof line, out_) != nullptr ? std::atol(line) : -1;
  }
  int Kill() {
    if (pid_ <= 0) return 0;
    ::kill(pid_, SIGKILL);
    return Wait();
  }
  int Wait() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
    return status;
  }

 private:
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
};

class ProfileCrashTest : public TProfileTest {
 protected:
  // The file as a whole write of value i leaves it.
  std::string Written(long i) {
    WriteHost("SCRATCH.INI", BEFORE);
    EXPECT_NE(WritePrivateProfileString("kelvan", "distsrvr", WrittenValue(i).c_str(), "C:\\SCRATCH.INI"), 0);
    return ReadHost("SCRATCH.INI").value_or("");
  }
};

TEST_F(ProfileCrashTest, AWriterKilledAtAnyMomentLeavesAWholeFileAndTheNextGoesOn) {
  WriteHost("KELVAN.INI", BEFORE);
  long next = 0;
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    long last = -1;
    {
      TWriter writer("C:\\KELVAN.INI", next, 1000000);
      const int writes = 1 + (round * 7) % 23;  // killed in a different write each round
      for (int i = 0; i < writes; ++i) {
        last = writer.Next();
        ASSERT_GE(last, 0) << "the writer stopped early";
      }
      ASSERT_TRUE(WIFSIGNALED(writer.Kill()));
      for (long more = writer.Next(); more >= 0; more = writer.Next()) last = more;  // acknowledged before the kill
    }
    const std::string left = ReadHost("KELVAN.INI").value_or("(gone)");
    const bool acknowledged = left == Written(last);
    ASSERT_TRUE(acknowledged || left == Written(last + 1)) << "a torn file: " << left;
    next = acknowledged ? last + 1 : last + 2;
  }
  TWriter again("C:\\KELVAN.INI", next, 1);
  EXPECT_EQ(again.Next(), next);
  EXPECT_EQ(WEXITSTATUS(again.Wait()), 0) << "the next run starts cleanly";
  EXPECT_EQ(ReadHost("KELVAN.INI"), Written(next));
}

}  // namespace
}  // namespace profile::testing
