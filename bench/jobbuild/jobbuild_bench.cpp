// Building a distribution job through BuildDistributionJob (the copy window up, the headless driver
// attached, messages pumped before every 4096-byte block), against `cp -r` of the same files on the
// same disk in the same run, for two packages: 1 GiB in 1000 files (goal at least 0.9x) and 10,000
// files of 4 KiB (goal at least 0.8x). Each is run four times (the small package seven times),
// turn about, each run once the disk has taken the writes of the one before, and the fastest run
// of each counts. Prints both times and the ratio cp / build: 1.0
// means the build copies as fast as cp; and the processor time of each (the work done, without
// the waits a shared machine adds). Beside them, the floors the build stands
// on: the same files in the DOS layer's reads and writes of one block and of one chunk, and the
// copy window's own work per block.
// The drive is a network mapping of a logged-in user without supervisor rights, so every open,
// create and search passes the network's rights check.
#include <spawn.h>
#include <sys/resource.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "common/job_records.h"
#include "common/server_files.h"
#include "console/console_state.h"
#include "console/job_names.h"
#include "console/jobs/copy_file_dialog.h"
#include "console/jobs/job_builder.h"
#include "platform/codec/record_io.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi/krnetapi.h"
#include "platform/netos/server/server.h"
#include "platform/owl/owl.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::SecondsSince;
using bench::WriteRecords;
using console::g_console;

constexpr char DRIVE = 'F';

struct TPackageCase {
  const char* package;   // the package's folder under \KELVAN\PACKAGES
  const char* contents;  // its contents list there
  int fileCount;
  std::uint64_t totalBytes;
  double goal;
  int rounds;  // each side's best run counts: more for the short runs, which swing most
};

constexpr TPackageCase CASES[] = {
    {"KR0000", "BIG.SCF", 1000, 1ull << 30, 0.9, 4},
    {"KR0001", "SMALL.SCF", 10000, 10000ull * 4096, 0.8, 7},
};

// The package: fileCount files of totalBytes together under \KELVAN\PACKAGES\<package>\DATA, their
// contents list and a distribution list of one server.
bool MakePackage(const fs::path& root, const TPackageCase& package, common::JobControlRecord& job,
                 std::vector<std::string>& names) {
  const fs::path data = root / "KELVAN" / "PACKAGES" / package.package / "DATA";
  fs::create_directories(data);
  fs::create_directories(root / "KELVAN" / "JOBS");
  fs::create_directories(root / "KELVAN" / "CONTROL");
  std::vector<char> block(1 << 20);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
  std::vector<common::ContentsEntry> entries;
  for (int i = 0; i < package.fileCount; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.DAT", i % 100000);
    const std::uint64_t size = package.totalBytes / package.fileCount + (static_cast<std::uint64_t>(i) < package.totalBytes % package.fileCount ? 1 : 0);
    std::ofstream out(data / name, std::ios::binary);
    for (std::uint64_t left = size; left > 0;) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
      out.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
    if (!out) return false;
    common::ContentsEntry entry;
    codec::CopyText(entry.sourceDirectory, "DATA");
    codec::CopyText(entry.fileName, name);
    entries.push_back(entry);
    names.push_back(name);
  }
  common::JobAdminRecord admin;
  common::ServerEntry server;
  codec::CopyText(server.serverName, "SRV1");
  if (!WriteRecords(common::JOB_ADMIN_FILE_PATH, common::JOB_ADMIN_LAYOUT, {admin}) ||
      !WriteRecords(std::string("\\KELVAN\\PACKAGES\\") + package.contents, common::CONTENTS_ENTRY_LAYOUT, entries) ||
      !WriteRecords("\\KELVAN\\PACKAGES\\LIST.SDF", common::SERVER_ENTRY_LAYOUT, {server}))
    return false;
  job.recordType = common::JOB_RECORD_TYPE_JOB;
  codec::CopyText(job.packageName, "Big");
  codec::CopyText(job.distributionListPath, "F:\\KELVAN\\PACKAGES\\LIST.SDF");
  codec::CopyText(job.contentsListPath, package.contents);
  return true;
}

// CPU seconds (user and system) a process has spent, from its resource usage.
double CpuSeconds(const rusage& usage) {
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double SelfCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return CpuSeconds(usage);
}

double SelfUserSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

// The writes an earlier run left to the disk go out before a timed run starts, so that neither
// side is slowed by the other's (or the 1 GiB package's) writeback.
void SettleDisk() { ::sync(); }

// cp's wall time; `cpu` gets what cp spent on the processor.
double TimeCopyCommand(const fs::path& from, const fs::path& to, double& cpu) {
  fs::remove_all(to);
  std::vector<std::string> args = {"cp", "-r", from.string(), to.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  SettleDisk();
  auto start = Clock::now();
  pid_t pid = 0;
  int status = 0;
  rusage usage{};
  if (posix_spawnp(&pid, "cp", nullptr, nullptr, argv.data(), environ) != 0 || wait4(pid, &status, 0, &usage) != pid ||
      !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  double seconds = SecondsSince(start);
  cpu = CpuSeconds(usage);
  fs::remove_all(to);
  return seconds;
}

// The floor of a call size: the same files copied in reads and writes of `size` bytes through the
// DOS layer, without the copy window, its pump or its texts. Size 0 opens and creates the files and
// copies nothing: the cost of the layer's opens alone.
double TimeRawCopies(const fs::path& root, const TPackageCase& package, const std::vector<std::string>& names,
                     std::size_t size) {
  dos::MakeDirectory("\\KELVAN\\JOBS\\RAW");
  std::vector<std::uint8_t> block(size);
  SettleDisk();
  auto start = Clock::now();
  for (const std::string& name : names) {
    dos::TDosFile in, out;
    if (dos::OpenFile(std::string("\\KELVAN\\PACKAGES\\") + package.package + "\\DATA\\" + name, dos::OPEN_READ, in) !=
            dos::DOS_OK ||
        dos::CreateFile("\\KELVAN\\JOBS\\RAW\\" + name, dos::ATTR_NORMAL, dos::OPEN_WRITE, false, out) != dos::DOS_OK)
      return -1;
    std::size_t got = 0, written = 0;
    while (in.Read(block.data(), block.size(), got) == dos::DOS_OK && got > 0)
      if (out.Write(block.data(), got, written) != dos::DOS_OK || written != got) return -1;
  }
  double seconds = SecondsSince(start);
  fs::remove_all(root / "KELVAN" / "JOBS" / "RAW");
  return seconds;
}

// What the copy window adds to each block, without any file: the pump and the two counters' texts,
// once per block of the package, on a copy window under the driver.
double TimeWindowWork(HWND mainWindow, std::uint64_t totalBytes) {
  ui::THeadlessDriver driver({ui::Wait("DLG_COPYFILE")});
  driver.Attach();
  auto* dialog = new console::TCopyFileDialog(owl::TWindowsObject::FromHandle(mainWindow));
  owl::TApplication::Current()->MakeWindow(dialog);
  ShowWindow(dialog->HWindow, SW_SHOW);
  SetActiveWindow(dialog->HWindow);
  HWND file = GetDlgItem(dialog->HWindow, console::TCopyFileDialog::ID_FILE_COPIED);
  HWND total = GetDlgItem(dialog->HWindow, console::TCopyFileDialog::ID_TOTAL_COPIED);
  const std::uint64_t blocks = totalBytes / console::COPY_BLOCK_SIZE;
  auto start = Clock::now();
  for (std::uint64_t i = 0; i < blocks; ++i) {
    console::PumpWaitingMessages();
    char text[24];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(i * 4096 % 1073741));
    SetWindowText(file, text);
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(i * 4096));
    SetWindowText(total, text);
  }
  double seconds = SecondsSince(start);
  PostMessage(dialog->HWindow, WM_CLOSE, 0, 0);
  console::PumpWaitingMessages();
  driver.Detach();
  return seconds;
}

// The build's wall time; `cpu` gets what this process spent on the processor meanwhile.
double TimeBuild(const fs::path& root, HWND mainWindow, const TPackageCase& package,
                 const common::JobControlRecord& job, double& cpu) {
  ui::THeadlessDriver driver({ui::Wait("DLG_COPYFILE")});
  driver.Attach();
  std::uint16_t number = 0;
  SettleDisk();
  const double cpuBefore = SelfCpuSeconds();
  auto start = Clock::now();
  console::ConsoleResult rc = console::BuildDistributionJob(mainWindow, package.package, job, number);
  double seconds = SecondsSince(start);
  cpu = SelfCpuSeconds() - cpuBefore;
  driver.Detach();
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  if (rc != 0) {
    std::fprintf(stderr, "build failed: %d\n", rc);
    return -1;
  }
  fs::remove_all(root / "KELVAN" / "JOBS" / console::JobName(number));
  return seconds;
}

// Server DIST with a user who is no supervisor but has the rights a console user has on SYS:,
// logged in and SYS: mapped to F:, so every operation of the build passes the rights check of a
// network drive. The root of the drive is SYS's folder.
bool MapNetworkDrive(fs::path& root) {
  netos::ServerSettings settings;
  settings.name = "DIST";
  if (netos::TServer::Create(settings, "BENCH") != KR_SUCCESS) return false;
  std::unique_ptr<netos::TServer> server;
  if (netos::TServer::Open("DIST", server) != KR_SUCCESS) return false;
  netos::ObjectId user = 0;
  netos::ServerPath sys;
  if (server->CreateObject("OPERATOR", netos::OT_USER, 0, 0x31, &user) != KR_SUCCESS ||
      server->SetObjectPassword(netos::SUPERVISOR_ID, "OPERATOR", netos::OT_USER, "", "BENCH") != KR_SUCCESS ||
      server->ResolvePath("SYS:", true, sys) != KR_SUCCESS ||
      server->GrantTrustee(sys, user, netos::RIGHTS_ALL & ~(netos::RIGHT_SUPERVISOR | netos::RIGHT_ACCESS_CONTROL)) !=
          KR_SUCCESS)
    return false;
  std::uint16_t connection = 0;
  char letter = DRIVE;
  if (KrAttachServer("DIST", connection) != KR_SUCCESS || KrUseConnection(connection) != KR_SUCCESS ||
      KrLoginServer("OPERATOR", netos::OT_USER, "BENCH") != KR_SUCCESS ||
      KrMapDrive(connection, 255, "SYS:", KR_MAP_DRIVE, 0, letter) != KR_SUCCESS)
    return false;
  root = sys.hostPath;
  return true;
}

// Makes the package, times the build, cp -r and the floors, prints them and removes the package.
// `buildOnly` times the build alone, once (for a profiler or a trace of its calls).
bool RunCase(const fs::path& root, HWND mainWindow, const TPackageCase& package, bool buildOnly) {
  common::JobControlRecord job;
  std::vector<std::string> names;
  std::printf("making %d files of %llu bytes in all...\n", package.fileCount,
              static_cast<unsigned long long>(package.totalBytes));
  std::fflush(stdout);
  if (!MakePackage(root, package, job, names)) return false;
  const fs::path source = root / "KELVAN" / "PACKAGES" / package.package;
  if (buildOnly) {
    double cpu = 0;
    const double userBefore = SelfUserSeconds();
    const double build = TimeBuild(root, mainWindow, package, job, cpu);
    std::printf("job build %.3f s (CPU %.3f s, of it in this program's own code %.3f s)\n", build, cpu,
                SelfUserSeconds() - userBefore);
    std::error_code ignored;
    fs::remove_all(source, ignored);
    return build > 0;
  }
  const fs::path copy = root / "KELVAN" / "JOBS" / "CPCOPY";
  double build = -1, cp = -1, blocks = -1, chunks = -1, opens = -1, buildCpu = -1, cpCpu = -1;
  auto best = [](double& kept, double now) { kept = kept < 0 ? now : std::min(kept, now); };
  for (int round = 0; round < package.rounds; ++round) {
    // Who goes first changes each round: each side runs as often just after the other's removal.
    double c = -1, b = -1, cc = 0, bc = 0;
    if (round % 2 == 0) {
      c = TimeCopyCommand(source, copy, cc);
      b = TimeBuild(root, mainWindow, package, job, bc);
    } else {
      b = TimeBuild(root, mainWindow, package, job, bc);
      c = TimeCopyCommand(source, copy, cc);
    }
    double r = TimeRawCopies(root, package, names, console::COPY_BLOCK_SIZE);
    double k = TimeRawCopies(root, package, names, console::COPY_CHUNK_SIZE);
    double o = TimeRawCopies(root, package, names, 0);
    if (c < 0 || b < 0 || r < 0 || k < 0 || o < 0) break;
    best(opens, o);
    best(cp, c);
    best(build, b);
    best(cpCpu, cc);
    best(buildCpu, bc);
    best(blocks, r);
    best(chunks, k);
  }
  std::error_code ignored;
  fs::remove_all(source, ignored);
  if (build <= 0 || cp <= 0 || blocks <= 0) return false;
  auto rate = [&](double seconds) { return package.totalBytes / 1048576.0 / seconds; };
  std::printf("job build %.3f s (%.0f MiB/s)\n", build, rate(build));
  std::printf("cp -r     %.3f s (%.0f MiB/s)\n", cp, rate(cp));
  // Wall time waits on the disk and the machine's other work too; the processor time is the work.
  std::printf("CPU (least of the rounds): job build %.3f s, cp -r %.3f s: %.2fx\n", buildCpu, cpCpu, cpCpu / buildCpu);
  std::printf("4096-byte reads and writes alone %.3f s (%.0f MiB/s): %.2fx of cp\n", blocks, rate(blocks), cp / blocks);
  std::printf("%zu-byte reads and writes alone (the build's chunks) %.3f s (%.0f MiB/s): %.2fx of cp\n",
              console::COPY_CHUNK_SIZE, chunks, rate(chunks), cp / chunks);
  std::printf("opening and creating the files alone %.3f s\n", opens);
  const double window = TimeWindowWork(mainWindow, package.totalBytes);
  std::printf("copy window work alone (pump and two texts per block) %.3f s, %.0f ns a block\n", window,
              window * 1e9 / static_cast<double>(package.totalBytes / console::COPY_BLOCK_SIZE));
  std::printf("%d files: ratio cp/build %.2fx (goal %.2fx)\n", package.fileCount, cp / build, package.goal);
  // The machine may be shared: the figures mean little without its load.
  if (std::ifstream load("/proc/loadavg"); load) {
    std::string one, five, fifteen;
    load >> one >> five >> fifteen;
    std::printf("load average %s %s %s on %u cores\n", one.c_str(), five.c_str(), fifteen.c_str(),
                std::thread::hardware_concurrency());
  }
  std::fflush(stdout);
  return true;
}

}  // namespace

// With a file count as argument, only that package is measured (for a profiler's runs); with
// "build" after it, only its build.
int main(int argc, char** argv) {
  const int only = argc > 1 ? std::atoi(argv[1]) : 0;
  const bool buildOnly = argc > 2 && std::string(argv[2]) == "build";
  std::string pattern = (fs::temp_directory_path() / "kv-jobbuild-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;
  fs::path root;
  setenv("KV_WORKSTATION", (folder / "workstation").c_str(), 1);
  setenv("KV_NETWORK", (folder / "network").c_str(), 1);
  dos::ResetForTests();
  int exitCode = 1;
  if (MapNetworkDrive(root) && dos::SetCurrentDrive(DRIVE) == dos::DOS_OK) {
    g_console.consoleDrive = DRIVE;
    codec::CopyText(g_console.packagesDir, "F:\\KELVAN\\PACKAGES");
    codec::CopyText(g_console.distServerName, "DIST");
    owl::TApplication application("KVC", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
    auto* main = new owl::TWindow(nullptr, "Console");
    application.MainWindow = main;
    application.MakeWindow(main);
    exitCode = 0;
    for (const TPackageCase& package : CASES)
      if ((only == 0 || only == package.fileCount) && !RunCase(root, main->HWindow, package, buildOnly)) exitCode = 1;
  }
  dos::ResetForTests();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return exitCode;
}
