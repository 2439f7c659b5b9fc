// The client configuration file's writes killed at each file write in turn (KV_CRASH_AT): every
// client record left is an old one or a new one, no client is lost, and the next run finishes
// the change.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "installer/client_config.h"
#include "platform/dos/dos.h"
#include "platform/wsacc/tests/temp_workstation.h"

namespace installer {
namespace {

namespace fs = std::filesystem;

constexpr const char* FILE_PATH = "C:\\KELVAN\\CODE\\KVCOMCFG.KVC";

// The same file as FILE_PATH, seen from the host. The writer is given the DOS path and the checks
// read this one, so both must be changed together.
fs::path HostFile() { return dos::QueryDrive('C').value().root / "KELVAN" / "CODE" / "KVCOMCFG.KVC"; }

// A missing file reads as an empty string, which LiveRecords then reports as a file of 0 bytes.
std::string ReadHost() {
  std::ifstream in(HostFile(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteHost(const std::string& bytes) {
  fs::create_directories(HostFile().parent_path());
  std::ofstream(HostFile(), std::ios::binary | std::ios::trunc) << bytes;
}

std::string Record(std::string_view name, std::string_view path) {
  ClientConfigRecord r;
  codec::CopyText(r.clientName, name);
  codec::CopyText(r.pathEntry, path);
  std::vector<std::uint8_t> b(CLIENT_CONFIG_RECORD_SIZE);
  codec::Encode(CLIENT_CONFIG_RECORD_LAYOUT, r, b);
  return std::string(b.begin(), b.end());
}
std::string Header() { return std::string(1, '\x10') + std::string(CLIENT_CONFIG_HEADER_SIZE - 1, '\0'); }

// The file's live records by client name, each whole; "" when the file is not made of whole records.
std::map<std::string, std::string> LiveRecords(const std::string& file, std::string& fault) {
  std::map<std::string, std::string> live;
  // The short file is tested first because the unsigned subtraction would wrap. With a 16-byte
  // header and 848-byte records, 1712 bytes are two whole records, while 1812 would be a torn
  // write.
  if (file.size() < CLIENT_CONFIG_HEADER_SIZE || (file.size() - CLIENT_CONFIG_HEADER_SIZE) % CLIENT_CONFIG_RECORD_SIZE != 0) {
    fault = "a file of " + std::to_string(file.size()) + " bytes";
    return live;
  }
  for (std::size_t at = CLIENT_CONFIG_HEADER_SIZE; at < file.size(); at += CLIENT_CONFIG_RECORD_SIZE) {
    const std::string record = file.substr(at, CLIENT_CONFIG_RECORD_SIZE);
    if (record[4] != 0) continue;  // superseded
    const std::string name(record.c_str() + 5);
    if (live.count(name) == 0) live[name] = record;  // a find takes the first live copy
  }
  return live;
}

// The writer runs as a process of its own, so the kill does not end the test. crashAt 0 means a
// run without a kill. The variable is set after the fork, in the child, and so does not leak into
// the run that follows.
int RunWriter(const std::vector<std::string>& arguments, int crashAt) {
  const char* binDir = std::getenv("KV_BIN_DIR");
  const std::string program = std::string(binDir ? binDir : ".") + "/client_config_writer";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (crashAt > 0) ::setenv("KV_CRASH_AT", std::to_string(crashAt).c_str(), 1);
    std::vector<char*> argv = {const_cast<char*>(program.c_str()), const_cast<char*>(FILE_PATH)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A planned crash shows up as exit code 137. A writer ended by a real signal gives -1 and one
  // that could not be started gives 127, and neither is taken for a planned crash.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct TCrashCase {
  const char* name;
  std::string before;
  std::vector<std::string> arguments;
  std::map<std::string, std::string> after;  // the live records once the change is done
};

TEST(ClientConfigCrash, AKillAtAnyWriteLeavesEachClientOldOrNewAndTheNextRunFinishes) {
  const TCrashCase cases[] = {
      {"clients added",
       Header() + Record("WS1", "SYS:\\KELVAN\\WS1"),
       {"add", "ws2", "ws3"},
       {{"WS1", Record("WS1", "SYS:\\KELVAN\\WS1")}, {"WS2", Record("WS2", "")}, {"WS3", Record("WS3", "")}}},
      {"path entries moved",
       Header() + Record("WS1", "SYS:\\KELVAN\\WS1") + Record("WS2", "SYS:\\KELVAN\\WS2"),
       {"volume", "VOL1:"},
       {{"WS1", Record("WS1", "VOL1:\\KELVAN\\WS1")}, {"WS2", Record("WS2", "VOL1:\\KELVAN\\WS2")}}},
  };
  for (const TCrashCase& c : cases) {
    std::string fault;
    const std::map<std::string, std::string> before = LiveRecords(c.before, fault);
    int crashes = 0;
    bool finished = false;
    // Each round starts from the same file and lets the writer get one write further. Exit code 0
    // means that the point lies beyond its last write, which ends the loop; the limit of 100 keeps
    // a writer that never finishes from running on.
    for (int point = 1; point <= 100 && !finished; ++point) {
      SCOPED_TRACE(std::string(c.name) + ", killed at point " + std::to_string(point));
      WriteHost(c.before);
      const int killed = RunWriter(c.arguments, point);
      if (killed == 0) {
        EXPECT_EQ(LiveRecords(ReadHost(), fault), c.after) << fault;
        finished = true;
        continue;
      }
      ASSERT_EQ(killed, 137);
      ++crashes;
      const std::map<std::string, std::string> left = LiveRecords(ReadHost(), fault);
      ASSERT_TRUE(fault.empty()) << fault;
      for (const auto& [name, record] : before) EXPECT_EQ(left.count(name), 1u) << name << " lost";
      for (const auto& [name, record] : left) {
        // A record must equal the old or the new one byte for byte. A client being added has no
        // old record, so it may be missing, but if present it must be complete.
        const bool old = before.count(name) != 0 && before.at(name) == record;
        EXPECT_TRUE(old || (c.after.count(name) != 0 && c.after.at(name) == record)) << name << " is neither";
      }
      // The same arguments are used again on the file the kill left, so a change that is already
      // half done must not be applied twice.
      EXPECT_EQ(RunWriter(c.arguments, 0), 0) << "the next run starts cleanly";
      EXPECT_EQ(LiveRecords(ReadHost(), fault), c.after) << fault;
    }
    EXPECT_TRUE(finished) << c.name << ": a run past its last write";
    // Guards the test itself: if KV_CRASH_AT had no effect, the first run would finish at once and
    // nothing would have been tried.
    EXPECT_GE(crashes, 2) << c.name;
  }
}

}  // namespace
}  // namespace installer
