// kvextrct as a whole process over a full transfer log (65,535 records, every field filled, one in
// eight purged), against awk rewriting the CSV of the same records field by field, in the same run.
// Each is run three times, turn about, and the fastest counts. Prints both times, the ratio
// kvextrct / awk (goal at most 2x) and kvextrct's peak memory on the full log and on a log of
// 4,096 records (flat in the log's size: about the same).
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/wsacc/tests/log_fixture.h"
#include "platform/wsacc/tests/temp_workstation.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int FULL_LOG = 65535;
constexpr int SMALL_LOG = 4096;

// Writes the log record by record: the bench itself stays small, as a spawned child's peak memory
// starts from its parent's.
void WriteLog(int count) {
  std::ofstream out(wsacc::TransferLogFilePath(), std::ios::binary | std::ios::trunc);
  std::array<std::uint8_t, wsacc::LOG_RECORD_LENGTH> bytes{};
  auto put = [&](const wsacc::LogRecord& record) {
    codec::Encode(wsacc::LOG_RECORD_LAYOUT, record, bytes);
    out.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  };
  for (int n = 1; n <= count; ++n) {
    if (n % 8 == 0) {
      put(kvtest::MakeLogRecord(wsacc::LOG_KIND_PURGED));
      continue;
    }
    wsacc::LogRecord r = kvtest::MakeLogRecord(n % 2 ? wsacc::LOG_KIND_SENT : wsacc::LOG_KIND_QUEUED, 0, 1993, 3,
                                               1 + n % 28, n % 24, n % 60, (n / 60) % 60);
    r.hasTerminalId = 1;
    codec::CopyText(r.terminalId, "T1");
    r.hasNodeId = 1;
    codec::CopyText(r.nodeId, "NODE" + std::to_string(n % 97));
    codec::CopyText(r.userId, "USER" + std::to_string(n % 13));
    r.hasFeedbackCount = 1;
    r.feedbackCount = 2;
    codec::CopyText(r.fileName, "C:\\OUT\\F" + std::to_string(n) + ".TXT");
    r.fileType = '0';
    codec::CopyText(r.ackUserId, "ACKUSER");
    codec::CopyText(r.ackNodeId, "ACKNODE");
    r.action = '3';
    codec::CopyText(r.renameExtension, "BAK");
    r.jobNumberLength = 3;
    std::memcpy(r.jobNumber, "1A3", 3);
    codec::CopyText(r.remoteName, "REMOTE.TXT");
    r.origin = '2';
    r.replaceOption = '1';
    r.recordFormat = 'F';
    codec::CopyText(r.recordLength, "00080");
    r.extraCount1 = 70000u + static_cast<unsigned>(n);
    r.extraCount2 = 5;
    put(r);
  }
}

// Runs argv in `cwd` with its output to `output` (or the null device); seconds, and the peak
// resident size in KiB; -1 when it failed.
double Run(std::vector<std::string> args, const fs::path& cwd, const fs::path& output, long* peakKiB = nullptr) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.empty() ? "/dev/null" : output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto start = Clock::now();
  pid_t pid = 0;
  int status = 0;
  struct rusage usage {};
  const bool ok = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0 &&
                  ::wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (peakKiB != nullptr) *peakKiB = usage.ru_maxrss;
  return ok ? seconds : -1;
}

}  // namespace

// With a folder argument, the full log's workstation is also copied there (for a profiler's runs).
int main(int argc, char** argv) {
  const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "kvextrct";
  const fs::path workstation = kvtest::TempWorkstation();
  const fs::path cwd = workstation / "drives" / "C";
  fs::create_directories(cwd);
  kvtest::WritePcConfig();

  long smallPeak = 0, fullPeak = 0;
  WriteLog(SMALL_LOG);
  if (Run({program.string()}, cwd, {}, &smallPeak) < 0) return 1;

  WriteLog(FULL_LOG);
  if (argc > 1) fs::copy(workstation, argv[1], fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const std::uintmax_t logBytes = fs::file_size(wsacc::TransferLogFilePath());
  double extract = -1, awk = -1;
  auto best = [](double& kept, double now) { kept = kept < 0 ? now : std::min(kept, now); };
  for (int round = 0; round < 3; ++round) {
    long peak = 0;
    const double e = Run({program.string()}, cwd, {}, &peak);
    const double a = Run({"awk", "-F,", "-v", "OFS=,", "{ $1 = $1; print }", "EXTRACT.FLE"}, cwd, cwd / "AWK.FLE");
    if (e < 0 || a < 0) {
      std::fprintf(stderr, "round %d failed\n", round);
      return 1;
    }
    best(extract, e);
    best(awk, a);
    fullPeak = std::max(fullPeak, peak);
  }
  std::printf("log of %d records, %ju bytes; extract %ju bytes\n", FULL_LOG, logBytes,
              static_cast<std::uintmax_t>(fs::file_size(cwd / "EXTRACT.FLE")));
  std::printf("kvextrct %.3f s\n", extract);
  std::printf("awk      %.3f s\n", awk);
  std::printf("kvextrct peak memory %ld KiB on %d records, %ld KiB on %d\n", fullPeak, FULL_LOG, smallPeak, SMALL_LOG);
  std::printf("ratio kvextrct/awk %.2fx (goal at most 2x)\n", extract / awk);
  return 0;
}
