// Opening the status queries on 100,000 node rows (10,000 jobs of 10 nodes under 50 servers) and
// 10,000 report rows, through the record manager as the dialogs read them, against a raw sqlite3
// scan of the same rows in key 0 order in the same run. Each dialog is timed from its creation to
// its end under the headless driver (filled, shown, closed with OK); its scan is that of the rows
// it reads (Node Status reads NODES.DAT twice: servers, then the first server's clients). Each is
// run twice, turn about, and the faster run counts. Prints the times and the ratios dialog / scan
// (goal 2.0) and, beside them, the record manager's scan alone and the job lists' control-file
// reads alone.
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "common/database_files.h"
#include "common/job_records.h"
#include "common/status_records.h"
#include "console/console_state.h"
#include "console/database.h"
#include "console/job_names.h"
#include "console/record_files.h"
#include "console/status/job_query_dialog.h"
#include "console/status/node_status_dialog.h"
#include "console/status/status_resources.h"
#include "console/status/status_scan.h"
#include "installer/database.h"
#include "platform/dos/dos.h"
#include "platform/owl/owl.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::MillisecondsSince;
constexpr auto Name = bench::NumberedName;
using console::g_console;

constexpr char DRIVE = 'F';
// Job numbers run from 1 to JOBS and are cast to 16 bits, so this must not exceed 65535.
constexpr int JOBS = 10000;
constexpr int NODES_PER_JOB = 10;
constexpr int SERVERS = 50;


// Each job goes to one server and nine of its clients; half the jobs are answered.
bool MakeRows() {
  void* nodes = nullptr;
  void* reports = nullptr;
  if (console::OpenStatusDb(common::NODES_DB_FILE, nodes) != RCT_STATUS_OK ||
      console::OpenStatusDb(common::REPORTS_DB_FILE, reports) != RCT_STATUS_OK)
    return false;
  for (int job = 1; job <= JOBS; ++job) {
    // Gives 0 to 49, so job 50 goes to server 0 and every server gets 200 jobs.
    const int server = job % SERVERS;
    for (int i = 0; i < NODES_PER_JOB; ++i) {
      common::NodeRecord node;
      node.jobNumber = static_cast<std::uint16_t>(job);
      // The first row of a job is the server itself. The other nine take consecutive values modulo
      // 40, so no client repeats within a job, and the step of 100 keeps the servers' client
      // numbers apart: job 1 gives server 1 and clients 102 to 110, while job 35 wraps from 3539
      // to 3500.
      codec::CopyText(node.nodeName, i == 0 ? Name("SRV", server) : Name("WS", server * 100 + (job + i) % 40));
      if (i > 0) codec::CopyText(node.parentServer, Name("SRV", server));
      node.statusTime = 1798137000u + static_cast<std::uint32_t>(job) * 60;
      // The status selects a catalogue text at 4096 + status: even jobs get 22 (4118, "Script
      // execution successful"), odd jobs 36 (4132, still awaiting distribution).
      node.status = static_cast<std::uint16_t>(job % 2 == 0 ? 22 : 36);
      if (console::DbInsert(nodes, node) != RCT_STATUS_OK) return false;
    }
    common::ReportRecord report;
    report.jobNumber = static_cast<std::uint16_t>(job);
    report.scheduledTime = 1798137000u + static_cast<std::uint32_t>(job) * 60;
    codec::CopyText(report.packageName, "Package");
    report.nodeCount = NODES_PER_JOB;
    // Agrees with the node rows above: all ten succeeded for an even job, none for an odd one.
    report.succeededCount = job % 2 == 0 ? NODES_PER_JOB : 0;
    if (console::DbInsert(reports, report) != RCT_STATUS_OK) return false;

    common::JobControlRecord control;
    control.recordType = common::JOB_RECORD_TYPE_JOB;
    codec::CopyText(control.packageName, Name("Package ", job));
    codec::CopyText(control.distributionListPath, "F:\\KELVAN\\PACKAGES\\LAB.SDF");
    // JobDirectory is given no drive, so main sets both the current drive and the console's drive
    // before calling MakeRows. The directory is made before the control file is written.
    if (dos::MakeDirectory(console::JobDirectory(static_cast<std::uint16_t>(job))) != dos::DOS_OK ||
        console::WriteJobControlFile(console::JobControlPath(DRIVE, static_cast<std::uint16_t>(job)), control) != console::RC_OK)
      return false;
  }
  return console::DbClose(nodes) == RCT_STATUS_OK && console::DbClose(reports) == RCT_STATUS_OK;
}

// The rows of a file in key 0 order straight from its SQLite database: the number read, or -1.
long RawScan(const fs::path& path) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
  sqlite3_stmt* scan = nullptr;
  // Stays -1 when the statement can't be prepared, which keeps a failure distinct from an empty
  // file's 0.
  long rows = -1;
  // SQLite doesn't reorder the tables of a CROSS JOIN, so key0 stays the outer loop and each
  // record is looked up by its seq. That is the access pattern of a read in key order; a plain
  // join would let the planner start from records and sort afterwards.
  if (sqlite3_prepare_v2(db, "SELECT r.data FROM key0 AS x CROSS JOIN records AS r ON r.seq = x.seq ORDER BY x.k, x.seq",
                         -1, &scan, nullptr) == SQLITE_OK) {
    rows = 0;
    // Folds in the first byte of each row, so that fetching the data has a result that is used.
    std::uint8_t sink = 0;
    while (sqlite3_step(scan) == SQLITE_ROW) {
      // The pointer is null for a NULL or zero-length blob and holds only until the next step, so
      // the byte is taken here.
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(scan, 0));
      if (data != nullptr && sqlite3_column_bytes(scan, 0) > 0) sink ^= data[0];
      ++rows;
    }
    if (sink == 0xFF) std::fputs("", stdout);
  }
  sqlite3_finalize(scan);
  sqlite3_close(db);
  return rows;
}

// Each pass opens and closes its own connection inside the timed span. A pass that fails or finds
// no rows makes the whole result -1.
double TimeRawScans(const fs::path& path, int times) {
  auto start = Clock::now();
  for (int i = 0; i < times; ++i)
    if (RawScan(path) <= 0) return -1;
  return MillisecondsSince(start);
}

// The record manager's scan alone, as the dialogs make it.
template <typename R, std::size_t N>
double TimeRecordScan(const char* fileName, const codec::Layout<R, N>& layout) {
  // Started before the open and read after the close, so the span covers the same stages as a raw
  // scan.
  auto start = Clock::now();
  void* block = nullptr;
  if (console::OpenStatusDb(fileName, block) != RCT_STATUS_OK) return -1;
  long rows = 0;
  // The callback only counts, leaving the cost of walking the file and handing over each record.
  console::ScanRecords(block, layout, [&](const R&) { ++rows; });
  console::DbClose(block);
  return rows > 0 ? MillisecondsSince(start) : -1;
}

// Reads the control files in job order, each into a fresh record; the first that can't be read
// ends the run with -1.
double TimeControlFiles() {
  auto start = Clock::now();
  for (int job = 1; job <= JOBS; ++job) {
    common::JobControlRecord control;
    if (console::ReadJobControlFile(console::JobControlPath(DRIVE, static_cast<std::uint16_t>(job)), control) !=
        console::RC_OK)
      return -1;
  }
  return MillisecondsSince(start);
}

double TimeDialog(owl::TApplication& application, owl::TWindow* main, const char* name,
                  const std::function<owl::TDialog*()>& make) {
  // The script waits for the named dialog and then presses OK. It must be attached before
  // ExecDialog, which doesn't return until the dialog is closed.
  ui::THeadlessDriver driver({ui::Wait(name), ui::Click(IDOK)});
  driver.Attach();
  // make() runs after this point, so the dialog's construction is part of its time.
  auto start = Clock::now();
  const int result = application.ExecDialog(make());
  const double elapsed = MillisecondsSince(start);
  driver.Detach();
  (void)main;
  // A time counts only if the dialog ended with OK and the driver went through its whole script.
  return result == IDOK && driver.Finished() ? elapsed : -1;
}

}  // namespace

int main() {
  // mkdtemp replaces the X's in place, so the folder's name is read from pattern after the call.
  std::string pattern = (fs::temp_directory_path() / "kv-status-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;
  const fs::path root = folder / "drive";
  fs::create_directories(root / "KELVAN" / "KVDB");
  fs::create_directories(root / "KELVAN" / "JOBS");
  setenv("KV_WORKSTATION", (folder / "workstation").c_str(), 1);
  setenv("KV_NETWORK", (folder / "network").c_str(), 1);
  setenv("TZ", "UTC", 1);
  dos::ResetForTests();
  int exitCode = 1;
  HINSTANCE catalogue = LoadLibrary("KVCSTR.DLL");
  // LoadLibrary reports failure as a value below HINSTANCE_ERROR. The conditions run left to right
  // and stop at the first failure: the drive is mapped before it is made current, and the record
  // manager is started before the databases are created.
  if (reinterpret_cast<std::uintptr_t>(catalogue) >= HINSTANCE_ERROR && dos::MapDrive(DRIVE, root) == dos::DOS_OK &&
      dos::SetCurrentDrive(DRIVE) == dos::DOS_OK && RctStart("/m:32/p:2048/f:20/u:2/l:8") == RCT_STATUS_OK &&
      installer::CreateNodesDb(DRIVE) == RCT_STATUS_OK && installer::CreateReportsDb(DRIVE) == RCT_STATUS_OK &&
      installer::CreateErrorsDb(DRIVE) == RCT_STATUS_OK) {
    g_console.consoleDrive = DRIVE;
    g_console.catalogueLibrary = catalogue;
    std::printf("making %d node rows, %d report rows and %d job control files...\n", JOBS * NODES_PER_JOB, JOBS, JOBS);
    std::fflush(stdout);
    if (MakeRows()) {
      owl::TApplication application("KVC", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
      auto* main = new owl::TWindow(nullptr, "Console");
      application.MainWindow = main;
      application.MakeWindow(main);
      const fs::path nodesFile = root / "KELVAN" / "KVDB" / common::NODES_DB_FILE;
      const fs::path reportsFile = root / "KELVAN" / "KVDB" / common::REPORTS_DB_FILE;

      // Pairs a dialog with the file it reads and the number of passes it makes over it. best is
      // the dialog's fastest time and scan the raw side's; both are -1 until the first round.
      struct Measure {
        const char* what;
        const char* dialog;
        // Called once per round, and must return a new dialog each time.
        std::function<owl::TDialog*()> make;
        fs::path file;
        int scans;
        double best = -1, scan = -1;
      };
      std::vector<Measure> measures = {
          {"Node Status", console::NODE_STATUS_DIALOG, [&] { return new console::TNodeStatusDialog(main); }, nodesFile, 2},
          {"Active Jobs", console::JOB_QUERY_DIALOG,
           [&] { return new console::TJobQueryDialog(main, console::JOB_QUERY_ACTIVE); }, reportsFile, 1},
          {"Completed Jobs", console::JOB_QUERY_DIALOG,
           [&] { return new console::TJobQueryDialog(main, console::JOB_QUERY_COMPLETED); }, reportsFile, 1},
          {"Job Details", console::JOB_DETAIL_DIALOG,
           [&] { return new console::TJobDetailDialog(main, JOBS / 2, console::JOB_QUERY_COMPLETED); }, nodesFile, 1},
      };
      // A negative kept value means no run yet: -1 then 800 keeps 800, and a later 750 replaces
      // it.
      auto best = [](double& kept, double now) { kept = kept < 0 ? now : std::min(kept, now); };
      bool ok = true;
      double nodeScan = -1, reportScan = -1, controlFiles = -1;
      // A failure lets the current round finish but prevents the next, and no results are printed.
      for (int round = 0; round < 2 && ok; ++round) {
        for (Measure& m : measures) {
          const double raw = TimeRawScans(m.file, m.scans);
          const double dialog = TimeDialog(application, main, m.dialog, m.make);
          if (raw < 0 || dialog < 0) ok = false;
          best(m.scan, raw);
          best(m.best, dialog);
        }
        best(nodeScan, TimeRecordScan(common::NODES_DB_FILE, common::NODE_RECORD_LAYOUT));
        best(reportScan, TimeRecordScan(common::REPORTS_DB_FILE, common::REPORT_RECORD_LAYOUT));
        best(controlFiles, TimeControlFiles());
      }
      if (ok) {
        // A dialog of 300 ms against a scan of 200 ms prints 1.50. The goal is only printed: a
        // ratio above 2.00 still exits with 0.
        for (const Measure& m : measures)
          std::printf("%-15s %8.1f ms, sqlite3 scan of its rows %7.1f ms: ratio %.2f (goal 2.00)\n", m.what, m.best,
                      m.scan, m.best / m.scan);
        std::printf("record manager scan alone: NODES.DAT %.1f ms, REPORTS.DAT %.1f ms\n", nodeScan, reportScan);
        std::printf("the %d job control files read alone %.1f ms\n", JOBS, controlFiles);
        exitCode = 0;
      } else {
        std::fprintf(stderr, "a dialog or a scan failed\n");
      }
    }
  }
  // Reached after a failed setup as well. The databases and the record manager are shut down
  // before the folder that holds their files is removed.
  console::DbReset();
  RctStop();
  dos::ResetForTests();
  std::error_code ignored;
  // The error_code overload doesn't throw, so a failed removal leaves the exit code as it is.
  fs::remove_all(folder, ignored);
  return exitCode;
}
