// Test support for the DOS layer: temporary roots and the second process.
#include "platform/dos/tests/dos_fixture.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

// Gives each test a temporary host tree of its own and a second process that works on the same
// tree. SetUp puts the tree's paths into the environment, and a spawned helper inherits them. The
// helper is driven over two pipes: its output is read one line at a time, and the end of its input
// tells a holding command to finish.
extern char** environ;

namespace fs = std::filesystem;

namespace dos::testing {

void TDosTest::SetUp() {
  // mkdtemp fills in the X's in place, so the pattern has to be a writable string; afterwards it
  // holds the real path.
  std::string pattern = (fs::temp_directory_path() / "kv_dos_XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  temp_ = pattern;
  ::setenv("KV_WORKSTATION", Workstation().c_str(), 1);
  ::setenv("KV_NETWORK", (temp_ / "net").c_str(), 1);
  // The variables are set first, so that roots worked out after the reset lie in this test's tree.
  ResetForTests();
  SetVolumeResolver(nullptr);
}

void TDosTest::TearDown() {
  ResetForTests();
  std::error_code ec;
  // Read-only files leave with their folder; make the tree writable for non-root runs.
  for (auto it = fs::recursive_directory_iterator(temp_, ec); it != fs::recursive_directory_iterator(); ++it)
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(temp_, ec);
}

void TDosTest::WriteHostFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// A missing file reads as an empty string, so a comparison with "" does not prove that the file
// exists.
std::string TDosTest::ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> TDosTest::HostNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  // Directory iteration has no fixed order; sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Looks beside the running test program first, then in KV_BIN_DIR, then in the current directory.
fs::path HelperPath() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && fs::exists(self.parent_path() / "dos_test_helper")) return self.parent_path() / "dos_test_helper";
  const char* bin = std::getenv("KV_BIN_DIR");
  return fs::path(bin != nullptr ? bin : ".") / "dos_test_helper";
}

}  // namespace

THelperProcess::THelperProcess(const std::vector<std::string>& args) {
  int in[2], out[2];
  // Close-on-exec keeps the parent's pipe ends out of the children. A child holding the write end
  // of its own stdin would never see it close. On failure pid_ stays -1.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::string program = HelperPath().string();
  std::vector<char*> argv{program.data()};
  // argv needs writable strings. The copies are complete before their pointers are taken, so none
  // of them moves.
  std::vector<std::string> copies(args);
  for (auto& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
}

// Input is closed before waiting, or a holding helper and this process would wait for each other.
THelperProcess::~THelperProcess() {
  CloseInput();
  Wait();
  if (fromChild_ >= 0) ::close(fromChild_);
}

// Reads byte by byte so that nothing after the newline is swallowed; the end of the output also
// ends the line.
std::string THelperProcess::ReadLine() {
  std::string line;
  char c = 0;
  while (fromChild_ >= 0 && ::read(fromChild_, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

void THelperProcess::CloseInput() {
  if (toChild_ >= 0) ::close(toChild_);
  toChild_ = -1;
}

// Gives -1 without a child or after a death by signal. Clearing pid_ makes a second call harmless.
int THelperProcess::Wait() {
  if (pid_ < 0) return -1;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string RunHelper(const std::vector<std::string>& args) {
  THelperProcess helper(args);
  std::string line = helper.ReadLine();
  helper.CloseInput();
  helper.Wait();
  return line;
}

}  // namespace dos::testing
