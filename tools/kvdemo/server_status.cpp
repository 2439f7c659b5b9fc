// The status report of a distribution server: see server_status.h.
#include "tools/kvdemo/server_status.h"

#include <array>
#include <cstdio>
#include <ctime>
#include <memory>

#include "catalogue/catalogue_ids.h"
#include "common/database_files.h"
#include "common/status_records.h"
#include "console/job_names.h"
#include "platform/codec/codec.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/netos/queue_job_record.h"
#include "platform/recmgr/recmgr.h"
#include "platform/win/windows.h"
#include "tools/kvdemo/server_access.h"

namespace kvdemo {
namespace {

constexpr const char* JOB_QUEUE_NAME = "KRSD_DIST_JOB_QUEUE";
constexpr const char* NO_ROWS = "  (none)";

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Seconds since 1970 as the local wall time the console scheduled them in.
std::string TimeText(std::uint32_t seconds) {
  // Zero stands for a time that was not set and would otherwise be shown as a moment in 1970.
  return seconds == 0 ? std::string("-") : dos::FormatLocalTime(seconds, "%Y-%m-%d %H:%M");
}

// A queue entry's six time bytes; six 0xFF bytes are "as soon as possible".
std::string QueueTimeText(const std::uint8_t (&b)[6]) {
  // Two bytes are enough to tell, because the second is the month and 255 is not a month.
  if (b[0] == 0xFF && b[1] == 0xFF) return "as soon as possible";
  char text[32];
  // The first byte counts years from 1900, so 99 prints as 1999 and 125 as 2025. Even with every
  // byte at 255 the text has 24 characters and fits the buffer.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 1900 + b[0], b[1], b[2], b[3], b[4], b[5]);
  return text;
}

std::string JobText(std::uint16_t jobNumber) {
  char text[8];
  // Four hexadecimal digits hold any 16-bit number: job 26 is "SD001A". With the prefix and the
  // closing zero that takes seven of the eight bytes.
  std::snprintf(text, sizeof text, "SD%4.4X", jobNumber);
  return text;
}

// ---- job directories ----------------------------------------------------------------------------

// Every file under `directory`, its sub-folders' included, with its path below the job directory.
void ListFiles(const std::string& directory, const std::string& prefix, TReport& report) {
  // Each level of the recursion has its own search state, so listing a sub-folder does not disturb
  // the search that found it.
  dos::TFindData find;
  for (dos::DosResult rc = dos::FindFirst(directory + "\\*.*", dos::ATTR_DIRECTORY, find); rc == dos::DOS_OK;
       rc = dos::FindNext(find)) {
    const std::string name = prefix + find.name;
    if ((find.attributes & dos::ATTR_DIRECTORY) != 0) {
      // The prefix grows along with the directory and ends in a backslash, so a file A.TXT in
      // folder SUB is listed as "SUB\A.TXT".
      ListFiles(directory + "\\" + find.name, name + "\\", report);
      continue;
    }
    report.push_back("    " + name + "  " + std::to_string(find.size) + " bytes");
  }
}

void ReportJobDirectories(const TBorrowedDrive& drive, TReport& report) {
  report.push_back(std::string("Job directories in SYS:") + console::JOBS_DIRECTORY + ":");
  const std::string jobs = drive.Path(console::JOBS_DIRECTORY);
  std::size_t count = 0;
  dos::TFindData find;
  for (dos::DosResult rc = dos::FindFirst(jobs + "\\*.*", dos::ATTR_DIRECTORY, find); rc == dos::DOS_OK;
       rc = dos::FindNext(find)) {
    // The search returns plain files as well as directories, and only a directory can be a job.
    if ((find.attributes & dos::ATTR_DIRECTORY) == 0) continue;
    const std::string directory = jobs + "\\" + find.name;
    dos::ResolvedPath resolved;
    // A path that cannot be resolved costs only the host folder's name; the job and its files are
    // still listed.
    const std::string host =
        dos::ResolvePath(directory, resolved) == dos::DOS_OK ? resolved.hostPath.string() : "(host folder unknown)";
    report.push_back("  " + std::string(find.name) + "  " + host);
    ListFiles(directory, "", report);
    ++count;
  }
  if (count == 0) report.push_back(NO_ROWS);
}

// ---- database rows ------------------------------------------------------------------------------

// The catalogue's text of a node status, or nothing when the catalogue is not beside the program.
std::string NodeStatusText(HINSTANCE catalogueLibrary, std::uint16_t status) {
  char text[256] = {};
  // The null test comes first because ReportServerStatus passes null when the catalogue could not
  // be loaded. The text's identifier is the base plus the status number, and a status without a
  // text falls back to the bare number in NodeLine.
  if (catalogueLibrary == nullptr ||
      LoadString(catalogueLibrary, catalogue::NODE_STATUS_TEXT_BASE + status, text, sizeof text) <= 0)
    return {};
  // The separating space belongs to this text, so NodeLine gets no stray blank when there is none.
  return " " + Quoted(text);
}

std::string NodeLine(const common::NodeRecord& row, HINSTANCE catalogueLibrary) {
  const std::string_view parent = codec::TextOf(row.parentServer);
  return "  " + JobText(row.jobNumber) + "  node " + std::string(codec::TextOf(row.nodeName)) + "  parent " +
         std::string(parent.empty() ? "-" : parent) + "  status " + std::to_string(row.status) +
         NodeStatusText(catalogueLibrary, row.status) + "  scheduled " + TimeText(row.statusTime);
}

std::string ReportLine(const common::ReportRecord& row) {
  return "  " + JobText(row.jobNumber) + "  package " + Quoted(codec::TextOf(row.packageName)) + "  nodes " +
         std::to_string(row.nodeCount) + "  submitted " + TimeText(row.submitTime) + "  scheduled " +
         TimeText(row.scheduledTime);
}

// Each row of one database in key 0's order, decoded by `layout` and written by `line`.
template <typename R, std::size_t N, typename F>
void ReportRows(const TBorrowedDrive& drive, const char* file, const codec::Layout<R, N>& layout, F line,
                TReport& report) {
  report.push_back(std::string(file) + ":");
  const std::string path = common::DatabasePath(drive.Letter(), file);
  // The record manager's state for this one open file: the same block has to go to every call from
  // the open to the close.
  std::array<std::uint8_t, RCT_POSITION_BLOCK_SIZE> block{};
  std::array<std::uint8_t, RCT_MAX_KEY_LENGTH> key{};
  // The path travels in the key buffer, which starts out all zero. Demanding that it be shorter
  // than the buffer leaves at least one zero byte behind it to end the text.
  if (path.size() >= key.size()) {
    report.push_back("  (the path is too long to open)");
    return;
  }
  std::copy(path.begin(), path.end(), key.begin());
  std::uint16_t length = 0;
  if (RctStatus status = RctCall(RCT_OP_OPEN, block.data(), nullptr, &length, key.data(), key.size(), RCT_MODE_READ_ONLY);
      status != RCT_STATUS_OK) {
    // Nothing is open at this point, so the function returns without the close. The report then
    // goes on with the next database.
    report.push_back("  (not opened: record manager status " + std::to_string(status) + ")");
    return;
  }
  std::size_t count = 0;
  std::array<std::uint8_t, 1024> data{};
  RctStatus status = RCT_STATUS_OK;
  // The first pass positions on the first row and later passes step on from there. The step sits
  // in the loop header so that the `continue` below moves on too, instead of reading the same row
  // again.
  for (std::uint16_t operation = RCT_OP_GET_FIRST;; operation = RCT_OP_GET_NEXT) {
    // The length goes in as the room in the buffer and comes back as the row's size. Without the
    // reset, a row of 200 bytes would leave only 200 for the next one.
    length = static_cast<std::uint16_t>(data.size());
    status = RctCall(operation, block.data(), data.data(), &length, key.data(), key.size(), 0);
    if (status != RCT_STATUS_OK) break;
    // Decoding relies on the layout's exact size, so a row of another size is reported and passed
    // over without ending the scan.
    if (length != layout.size) {
      report.push_back("  (a row of " + std::to_string(length) + " bytes, not " + std::to_string(layout.size) + ")");
      continue;
    }
    R row;
    codec::Decode(layout, std::span<const std::uint8_t>(data.data(), length), row);
    report.push_back(line(row));
    ++count;
  }
  // End of file is the normal way out of the loop. With another status the rows already listed
  // stay in the report, and the added line shows that they may not be all.
  if (status != RCT_STATUS_END_OF_FILE) report.push_back("  (the scan stopped: record manager status " + std::to_string(status) + ")");
  else if (count == 0) report.push_back(NO_ROWS);
  length = 0;
  // Reached after a scan that stopped early as well, so an opened file is closed on each path.
  RctCall(RCT_OP_CLOSE, block.data(), nullptr, &length, nullptr, 0, 0);
}

// ---- the job queue ------------------------------------------------------------------------------

void ReportQueueJobs(netos::TServer& server, TReport& report) {
  report.push_back(std::string("Queue ") + JOB_QUEUE_NAME + ":");
  netos::ObjectEntry queue;
  std::vector<std::uint32_t> jobs;
  // The lookup has to come first, since it supplies the queue's id for the listing. If either call
  // fails, the report gets the same line.
  if (server.LookupObject(JOB_QUEUE_NAME, netos::OT_JOB_QUEUE, queue) != KR_SUCCESS ||
      server.ListQueueJobs(queue.id, jobs) != KR_SUCCESS) {
    report.push_back("  (the queue is not on the server)");
    return;
  }
  for (std::uint32_t number : jobs) {
    netos::QueueJobEntry job;
    if (server.ReadQueueJob(queue.id, number, job) != KR_SUCCESS) continue;  // serviced meanwhile
    DistQueueJobRecord record;
    // The entry is stored as raw bytes, so its time and client record can be read only after
    // decoding by the layout.
    codec::Decode(DIST_QUEUE_JOB_LAYOUT, job.entry, record);
    report.push_back("  job " + std::to_string(number) + "  " + (job.started ? "ready" : "held") + "  target " +
                     QueueTimeText(record.targetTime) + "  client record " +
                     Quoted(codec::TextOf(record.clientRecordArea)));
  }
  if (jobs.empty()) report.push_back(NO_ROWS);
}

}  // namespace

// False is returned only when the server or its volume cannot be reached, before a line has been
// added. Later troubles, such as a database that does not open, become lines of the report and the
// result is still true.
bool ReportServerStatus(std::string_view server, TReport& report, std::string& error) {
  std::unique_ptr<netos::TServer> opened;
  TBorrowedDrive drive;
  if (!OpenServer(server, opened, error) || !drive.Map(*opened, error)) return false;
  netos::VolumeEntry sys;
  // The result is not tested because Map has just read the same volume 0 successfully.
  opened->GetVolume(0, sys);
  report.push_back("Server " + opened->Name() + ", install volume SYS in " + sys.hostRoot.string());
  ReportJobDirectories(drive, report);

  const HINSTANCE catalogueLibrary = LoadLibrary(catalogue::LIBRARY_NAME);
  // LoadLibrary reports failure as a small number, not only as null, so the handle is compared
  // with HINSTANCE_ERROR. Only a handle that passes may be used or freed.
  const bool loaded = reinterpret_cast<std::uintptr_t>(catalogueLibrary) > HINSTANCE_ERROR;
  // The record manager has to be started before the first RctCall, and both databases are read
  // before RctStop.
  RctStart("");
  ReportRows(drive, common::NODES_DB_FILE, common::NODE_RECORD_LAYOUT,
             [&](const common::NodeRecord& row) { return NodeLine(row, loaded ? catalogueLibrary : nullptr); }, report);
  ReportRows(drive, common::REPORTS_DB_FILE, common::REPORT_RECORD_LAYOUT, ReportLine, report);
  RctStop();
  // Freed only after the node rows are written, since NodeLine loads a text from it for each row.
  if (loaded) FreeLibrary(catalogueLibrary);

  // The queue is read through the server object, not through the borrowed drive or the record
  // manager, so it can follow RctStop.
  ReportQueueJobs(*opened, report);
  return true;
}

}  // namespace kvdemo
