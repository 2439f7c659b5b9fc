// Test support for the network layer: temporary roots, servers and users, kvnet processes.
#include "platform/netos/tests/net_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/dos/clock.h"
#include "platform/dos/dos.h"

// Gives each test its own network on disk and runs kvnet as a child process with its output
// captured. SetUp points the environment at a new temporary directory before it creates DIST.
// MakeServer and MakeUser then work on servers directly, while LoginAs goes through the client
// calls. A child gets the test's environment through `environ`, so kvnet has to be started after
// SetUp to see the same roots.
extern char** environ;

namespace fs = std::filesystem;

namespace netos::testing {

void TNetTest::SetUp() {
  // mkdtemp overwrites the six X characters in place, so it needs a writable buffer that then
  // holds the real path.
  std::string pattern = (fs::temp_directory_path() / "kv_netos_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  temp_ = pattern;
  ::setenv("KV_WORKSTATION", (temp_ / "ws").c_str(), 1);
  ::setenv("KV_NETWORK", (temp_ / "net").c_str(), 1);
  ::setenv("KV_CLOCK", std::to_string(TEST_CLOCK).c_str(), 1);
  dos::ResetForTests();
  // The same time also went into KV_CLOCK above, which child processes inherit.
  dos::SetClock(TEST_CLOCK);
  MakeServer("DIST", "3.12", {"VOL1"});
}

void TNetTest::TearDown() {
  dos::ResetForTests();
  std::error_code ec;
  // The error_code overload reports a failed removal without throwing out of TearDown.
  fs::remove_all(temp_, ec);
}

void TNetTest::MakeServer(std::string_view name, std::string_view revision, std::vector<std::string> volumes) {
  ServerSettings settings;
  settings.name = name;
  settings.revision = revision;
  settings.extraVolumes = std::move(volumes);
  // A failed ASSERT returns from this function only; the calling test carries on unless it checks
  // for the failure.
  ASSERT_EQ(TServer::Create(settings, SUPERVISOR_PASSWORD), KR_SUCCESS) << name;
}

ObjectId TNetTest::MakeUser(std::string_view server, std::string_view name, std::string_view password) {
  std::unique_ptr<TServer> s;
  EXPECT_EQ(TServer::Open(server, s), KR_SUCCESS);
  // ASSERT cannot be used in a function that returns a value, so this check stops the null server
  // from being used. The caller gets 0.
  if (!s) return 0;
  ObjectId id = 0;
  EXPECT_EQ(s->CreateObject(name, OT_USER, 0, 0x31, &id), KR_SUCCESS);
  EXPECT_EQ(s->SetObjectPassword(SUPERVISOR_ID, name, OT_USER, "", password), KR_SUCCESS);
  // The property must exist before a member can be added to it.
  EXPECT_EQ(s->DefineProperty(name, OT_USER, "SECURITY_EQUALS", PF_SET, 0x32), KR_SUCCESS);
  EXPECT_EQ(s->AddObjectToSet(name, OT_USER, "SECURITY_EQUALS", "EVERYONE", OT_GROUP), KR_SUCCESS);
  return id;
}

std::uint16_t TNetTest::LoginAs(std::string_view server, std::string_view user, std::string_view password) {
  std::uint16_t connection = 0;
  KrResult rc = KrAttachServer(server, connection);
  // Both results leave a usable ID in `connection`, so a test may call LoginAs again for the same
  // server.
  EXPECT_TRUE(rc == KR_SUCCESS || rc == KR_ALREADY_ATTACHED) << rc;
  // The login acts on the current connection, so the choice has to come first.
  EXPECT_EQ(KrUseConnection(connection), KR_SUCCESS);
  EXPECT_EQ(KrLoginServer(user, OT_USER, password), KR_SUCCESS);
  return connection;
}

fs::path TNetTest::VolumeFolder(std::string_view server, std::string_view volume) {
  return ServerDirectory(server) / "volumes" / UpperName(volume);
}

std::string TNetTest::ReadHostFile(const fs::path& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

fs::path KvnetPath() {
  const char* bin = std::getenv("KV_BIN_DIR");
  return fs::path(bin != nullptr ? bin : ".") / "kvnet";
}

}  // namespace

TKvnetProcess::TKvnetProcess(const std::vector<std::string>& args, const std::string& input) {
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps the parent's pipe ends out of the child. Otherwise the child would hold the
  // write end of its own stdin and never see end of input. The dup2 actions below clear the flag
  // on 0, 1 and 2.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::string program = KvnetPath().string();
  // argv needs writable char pointers, so it points into these copies, which must outlive the
  // spawn call.
  std::vector<std::string> copies(args);
  std::vector<char*> argv{program.data()};
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  // With pid_ at -1, Wait skips waitpid and the exit code stays -1.
  if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Input is small (a password line), so it fits the pipe without waiting for the reader.
  [[maybe_unused]] ssize_t written = input.empty() ? 0 : ::write(in[1], input.data(), input.size());
  ::close(in[1]);
  outFd_ = out[0];
  errFd_ = err[0];
}

TProcessResult TKvnetProcess::Wait() {
  TProcessResult result;
  // Both pipes are drained together so that neither can fill and stall the child.
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  while (open > 0 && ::poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      // A closed stream has fd -1, which poll ignores, so the other one can go on alone.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      // One read per wake-up is enough: whatever is left makes poll return again. Zero or an error
      // ends the stream.
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  // The child is reaped only after both streams have ended. One killed by a signal keeps exit code
  // -1.
  if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

TProcessResult RunKvnet(const std::vector<std::string>& args, const std::string& input) {
  return TKvnetProcess(args, input).Wait();
}

}  // namespace netos::testing
