// Submitting a job through SubmitDistributionJob to a distribution list of 10,000 nodes (10 servers
// of 999 clients each), on server DIST as the job tests make it: the supervisor logged in, VOL1
// mapped as the console's drive, the status databases and KRSD_DIST_JOB_QUEUE as the installer
// makes them, the catalogue loaded and the headless driver answering the closing box. Every node
// row is its own committed insert into NODES.DAT; the report row and the queue job follow.
//
// Against it, in the same run, raw SQLite on one connection doing what the record manager's storage
// needs for each of the same rows, committed one by one: BEGIN IMMEDIATE, the unique key's probe,
// the insert of the record and of its key row, COMMIT, with the record manager's schema, page size
// and pragmas, and the connection closed at the end as NODES.DAT is. Each is run 21 times, turn
// about (which goes first changes every round, and the file system is synced before each run, so
// neither pays for the other's writes), on new database files, and the fastest counts. Prints the
// load average, both best times with their medians, the CPU times likewise, and last the ratio
// submission / raw of the best times (goal at most 1.2x).
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_support.h"
#include "common/database_files.h"
#include "common/job_records.h"
#include "common/status_records.h"
#include "console/console_state.h"
#include "console/database.h"
#include "console/jobs/submission.h"
#include "installer/database.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"
#include "platform/netos/server/server.h"
#include "platform/owl/owl.h"
#include "platform/recmgr/recmgr.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::MillisecondsSince;
using bench::WriteRecords;
constexpr auto Name = bench::NumberedName;
using console::g_console;

constexpr int SERVERS = 10;
constexpr int CLIENTS_PER_SERVER = 999;
constexpr int NODES = SERVERS * (1 + CLIENTS_PER_SERVER);
constexpr int ROUNDS = 21;
constexpr const char* PASSWORD = "BENCH";
constexpr const char* JOB_DIR = "\\KELVAN\\JOBS\\SD0001";
constexpr const char* JOB_FILE = "\\KELVAN\\JOBS\\SD0001\\SD0001.JCF";

// Server DIST with VOL1, the supervisor logged in, VOL1: mapped and current, the installer's tree,
// the job queue and the job: its control file and distribution list with the servers' client lists.
bool MakeWorld(char& drive) {
  netos::ServerSettings settings;
  settings.name = "DIST";
  settings.revision = "3.12";
  settings.extraVolumes = {"VOL1"};
  std::uint16_t connection = 0;
  std::uint32_t queueId = 0;
  if (netos::TServer::Create(settings, PASSWORD) != KR_SUCCESS || KrAttachServer("DIST", connection) != KR_SUCCESS ||
      KrUseConnection(connection) != KR_SUCCESS || KrLoginServer("SUPERVISOR", netos::OT_USER, PASSWORD) != KR_SUCCESS ||
      KrMapDrive(0, 0, "VOL1:", KR_MAP_DRIVE, 0, drive) != KR_SUCCESS || dos::SetCurrentDrive(drive) != dos::DOS_OK ||
      KrCreateJobQueue(console::DIST_JOB_QUEUE_NAME, netos::OT_JOB_QUEUE, 0, "SYS:SYSTEM", queueId) != KR_SUCCESS)
    return false;
  for (const char* dir : {"\\KELVAN", "\\KELVAN\\PACKAGES", "\\KELVAN\\JOBS", "\\KELVAN\\CONTROL", "\\KELVAN\\KVDB", JOB_DIR})
    if (dos::MakeDirectory(dir) != dos::DOS_OK) return false;

  const std::string jobDir = std::string{drive, ':'} + JOB_DIR;
  std::vector<common::ServerEntry> servers;
  for (int s = 0; s < SERVERS; ++s) {
    common::ServerEntry server;
    codec::CopyText(server.serverName, Name("SRV", s));
    const std::string list = jobDir + "\\" + Name("CD00", s) + ".CDF";
    codec::CopyText(server.clientListFile, list);
    std::vector<common::ClientEntry> clients(CLIENTS_PER_SERVER);
    for (int c = 0; c < CLIENTS_PER_SERVER; ++c)
      codec::CopyText(clients[c].clientName, Name("WS", s * CLIENTS_PER_SERVER + c));
    if (!WriteRecords(list, common::CLIENT_ENTRY_LAYOUT, clients)) return false;
    servers.push_back(server);
  }
  common::JobControlRecord job;
  job.flags = common::JOB_FLAG_PUSH;
  job.recordType = common::JOB_RECORD_TYPE_JOB;
  codec::CopyText(job.packageName, "Office Suite");
  codec::CopyText(job.distributionServer, "DIST");
  codec::CopyText(job.distributionListPath, jobDir + "\\LIST.SDF");
  return WriteRecords(jobDir + "\\LIST.SDF", common::SERVER_ENTRY_LAYOUT, servers) &&
         WriteRecords(JOB_FILE, common::JOB_CONTROL_LAYOUT, {job});
}

void RemoveDatabase(const fs::path& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(path.string() + suffix);
}

// New, empty status databases as the installer makes them on a new server: created over the last
// round's, NODES.DAT would reuse the free pages of its dropped rows and the raw side would not.
bool FreshDatabases(char drive) {
  console::DbReset();
  for (const char* name : {common::NODES_DB_FILE, common::REPORTS_DB_FILE}) {
    dos::ResolvedPath path;
    if (dos::ResolvePath(common::DatabasePath(drive, name), path, dos::ResolveFor::Create) != dos::DOS_OK) return false;
    RemoveDatabase(path.hostPath);
  }
  return installer::CreateNodesDb(drive) == RCT_STATUS_OK && installer::CreateReportsDb(drive) == RCT_STATUS_OK;
}

// The node rows NODES.DAT holds.
long CountNodeRows(char drive) {
  void* block = nullptr;
  if (console::DbOpen(common::DatabasePath(drive, common::NODES_DB_FILE), RCT_MODE_READ_ONLY, block) != RCT_STATUS_OK)
    return -1;
  std::vector<std::uint8_t> data(common::NODE_RECORD_LAYOUT.size);
  console::TDbKeyBuffer key{};
  std::uint16_t length = 0;
  long rows = 0;
  for (RctStatus status = console::DbGetFirst(block, 0, data, length, key); status == RCT_STATUS_OK;
       status = console::DbGetNext(block, 0, data, length, key))
    ++rows;
  console::DbClose(block);
  return rows;
}

// Wall and CPU time of one run, in milliseconds; -1 when it failed. The CPU time (user and system)
// leaves out the waits for a CPU and for the disk that other work on the machine causes.
struct TRunTime {
  double wall = -1;
  double cpu = -1;
};

double CpuMillisecondsNow() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

class TStopwatch {
 public:
  TRunTime Stop() const { return {MillisecondsSince(wallStart_), CpuMillisecondsNow() - cpuStart_}; }

 private:
  Clock::time_point wallStart_ = Clock::now();
  double cpuStart_ = CpuMillisecondsNow();
};

TRunTime TimeSubmission(HWND mainWindow, char drive) {
  if (!FreshDatabases(drive)) return {};
  std::tm time{};
  time.tm_year = 126;
  time.tm_mon = 11;
  time.tm_mday = 24;
  time.tm_hour = 18;
  time.tm_min = 30;
  const std::string text = std::string("\"") + JOB_FILE + "\" has been submitted for distribution.";
  ui::THeadlessDriver driver({ui::ExpectMessageBox(text, "Information", IDOK)});
  driver.Attach();
  const TStopwatch stopwatch;
  const KrResult rc = console::SubmitDistributionJob(mainWindow, JOB_FILE, time);
  const TRunTime elapsed = stopwatch.Stop();
  driver.Detach();
  if (rc != KR_SUCCESS || !driver.Finished()) {
    std::fprintf(stderr, "submission failed: %u, next step %s\n", static_cast<unsigned>(rc), driver.NextStepText().c_str());
    return {};
  }
  if (long rows = CountNodeRows(drive); rows != NODES) {
    std::fprintf(stderr, "%ld node rows, not %d\n", rows, NODES);
    return {};
  }
  return elapsed;
}

bool Check(int rc, sqlite3* db) {
  if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
  std::fprintf(stderr, "sqlite: %s\n", db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  return false;
}

// The same node rows in the record manager's schema on one connection, a transaction per row.
TRunTime TimeRawInserts(const fs::path& path) {
  RemoveDatabase(path);
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK)
    return {};
  bool ok = Check(sqlite3_exec(db,
                               "PRAGMA page_size=2048; PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                               "PRAGMA wal_autocheckpoint=8000;"
                               "CREATE TABLE definition (id INTEGER PRIMARY KEY CHECK (id = 0), file_specification BLOB NOT NULL);"
                               "CREATE TABLE records (seq INTEGER PRIMARY KEY, data BLOB);"
                               "CREATE TABLE key0 (k BLOB NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY (k, seq)) WITHOUT ROWID;",
                               nullptr, nullptr, nullptr),
                  db);
  sqlite3_stmt *begin = nullptr, *probe = nullptr, *record = nullptr, *key = nullptr, *commit = nullptr;
  ok = ok && Check(sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr), db) &&
       Check(sqlite3_prepare_v2(db, "SELECT 1 FROM key0 WHERE k = ?1 LIMIT 1", -1, &probe, nullptr), db) &&
       Check(sqlite3_prepare_v2(db, "INSERT INTO records (data) VALUES (?1)", -1, &record, nullptr), db) &&
       Check(sqlite3_prepare_v2(db, "INSERT INTO key0 (k, seq) VALUES (?1, ?2)", -1, &key, nullptr), db) &&
       Check(sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr), db);
  auto run = [&](sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return Check(rc, db);
  };
  std::vector<std::uint8_t> row(common::NODE_RECORD_LAYOUT.size);
  const TStopwatch stopwatch;
  for (int s = 0; ok && s < SERVERS; ++s) {
    for (int c = -1; ok && c < CLIENTS_PER_SERVER; ++c) {
      common::NodeRecord node;
      node.jobNumber = 1;
      codec::CopyText(node.nodeName, c < 0 ? Name("SRV", s) : Name("WS", s * CLIENTS_PER_SERVER + c));
      if (c >= 0) codec::CopyText(node.parentServer, Name("SRV", s));
      node.status = common::NODE_STATUS_AWAITING;
      codec::Encode(common::NODE_RECORD_LAYOUT, node, row);
      // The key as sortable bytes: the job number, then both names up to their NULs.
      std::string k = {'\x80', '\x01'};
      k += codec::TextOf(node.nodeName);
      k += '\0';
      k += codec::TextOf(node.parentServer);
      ok = run(begin);
      sqlite3_bind_blob(probe, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      ok = ok && run(probe);
      sqlite3_bind_blob(record, 1, row.data(), static_cast<int>(row.size()), SQLITE_STATIC);
      ok = ok && run(record);
      sqlite3_bind_blob(key, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      sqlite3_bind_int64(key, 2, sqlite3_last_insert_rowid(db));
      ok = ok && run(key) && run(commit);
    }
  }
  // Closed, as the submission closes NODES.DAT: the last connection's close writes the rows back.
  for (sqlite3_stmt* statement : {begin, probe, record, key, commit}) sqlite3_finalize(statement);
  ok = Check(sqlite3_close(db), nullptr) && ok;
  const TRunTime elapsed = stopwatch.Stop();
  return ok ? elapsed : TRunTime{};
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "kv-submission-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;
  setenv("KV_WORKSTATION", (folder / "workstation").c_str(), 1);
  setenv("KV_NETWORK", (folder / "network").c_str(), 1);
  setenv("TZ", "UTC", 1);
  dos::ResetForTests();
  int exitCode = 1;
  char drive = 0;
  HINSTANCE catalogue = LoadLibrary("KVCSTR.DLL");
  if (reinterpret_cast<std::uintptr_t>(catalogue) >= HINSTANCE_ERROR && MakeWorld(drive) &&
      RctStart("/m:32/p:2048/f:20/u:2/l:8") == RCT_STATUS_OK) {
    g_console.catalogueLibrary = catalogue;
    g_console.consoleDrive = drive;
    codec::CopyText(g_console.distServerName, "DIST");
    codec::CopyText(g_console.packagesDir, std::string{drive, ':'} + "\\KELVAN\\PACKAGES");
    codec::CopyText(g_console.installVolume, "VOL1");
    owl::TApplication application("KVC", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
    auto* main = new owl::TWindow(nullptr, "Console");
    application.MainWindow = main;
    application.MakeWindow(main);
    dos::ResolvedPath raw;
    dos::ResolvePath("\\KELVAN\\KVDB\\RAW.DB", raw, dos::ResolveFor::Create);
    const std::string loadBefore = bench::LoadAverageText();
    std::vector<TRunTime> submissions, raws;
    // The writes of one run are on disk before the next starts.
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto settle = [folderFd] {
      if (folderFd >= 0) syncfs(folderFd);
    };
    bool ok = folderFd >= 0;
    for (int round = 0; ok && round < ROUNDS; ++round) {
      TRunTime s, r;
      settle();
      if (round % 2 == 0) {
        s = TimeSubmission(main->HWindow, drive);
        settle();
        r = TimeRawInserts(raw.hostPath);
      } else {
        r = TimeRawInserts(raw.hostPath);
        settle();
        s = TimeSubmission(main->HWindow, drive);
      }
      ok = s.wall > 0 && r.wall > 0;
      submissions.push_back(s);
      raws.push_back(r);
    }
    if (folderFd >= 0) close(folderFd);
    if (ok) {
      // The fastest and the median of each side, by wall time and by CPU time.
      auto ranked = [](std::vector<TRunTime> runs, double TRunTime::*time) {
        std::vector<double> times;
        for (const TRunTime& run : runs) times.push_back(run.*time);
        std::sort(times.begin(), times.end());
        return std::pair{times.front(), times[times.size() / 2]};
      };
      const auto [submission, submissionMedian] = ranked(submissions, &TRunTime::wall);
      const auto [sqlite, sqliteMedian] = ranked(raws, &TRunTime::wall);
      const auto [submissionCpu, submissionCpuMedian] = ranked(submissions, &TRunTime::cpu);
      const auto [sqliteCpu, sqliteCpuMedian] = ranked(raws, &TRunTime::cpu);
      std::printf("%s before, %s after\n", loadBefore.c_str(), bench::LoadAverageText().c_str());
      std::printf("submission of a job to %d nodes %.1f ms (%.1f us a node), median of %d runs %.1f ms\n", NODES,
                  submission, submission * 1000 / NODES, ROUNDS, submissionMedian);
      std::printf("raw SQLite, the same rows committed one by one %.1f ms (%.1f us a row), median %.1f ms\n", sqlite,
                  sqlite * 1000 / NODES, sqliteMedian);
      std::printf("CPU time: submission %.1f ms (median %.1f), raw SQLite %.1f ms (median %.1f), ratio %.2fx\n",
                  submissionCpu, submissionCpuMedian, sqliteCpu, sqliteCpuMedian, submissionCpu / sqliteCpu);
      // The two runs of a round share the machine's state of the moment.
      std::vector<double> roundRatios;
      for (int round = 0; round < ROUNDS; ++round) roundRatios.push_back(submissions[round].wall / raws[round].wall);
      std::sort(roundRatios.begin(), roundRatios.end());
      std::printf("ratio submission/raw %.2fx (goal at most 1.2x), of the medians %.2fx, median of the rounds' %.2fx\n",
                  submission / sqlite, submissionMedian / sqliteMedian, roundRatios[ROUNDS / 2]);
      exitCode = 0;
    }
  }
  console::DbReset();
  RctStop();
  dos::ResetForTests();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return exitCode;
}
