// Submitting a built job: its node and report rows and its queue job (see submission.h).
#include "console/jobs/submission.h"

#include <algorithm>
#include <string>

#include "catalogue/catalogue_ids.h"
#include "common/database_files.h"
#include "common/status_records.h"
#include "console/database.h"
#include "console/messages.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "platform/dos/clock.h"
#include "platform/format/format.h"
#include "platform/win/win.h"

namespace console {
namespace {

constexpr UINT ERROR_STYLE = MB_OK | MB_ICONEXCLAMATION;

void ShowDatabaseBox(HWND window, const char* text, RctStatus status) {
  MessageBox(window, format::Format(text, {status}).c_str(), "Error", ERROR_STYLE);
}

std::uint32_t SecondsOf(const std::tm& time) {
  std::int64_t seconds = 0;
  if (!dos::SecondsFromLocalTime(time, seconds) || seconds < 0) return 0;
  return static_cast<std::uint32_t>(seconds);
}

// Texts of the boxes of one database: open, insert, close.
struct TDatabaseTexts {
  const char* fileName;
  const char* openFailed;
  const char* insertFailed;
  const char* closeFailed;
};
constexpr TDatabaseTexts NODES_TEXTS{common::NODES_DB_FILE, "Unable to open NDB %d", "Insert record in NDB failed %d",
                                     "Close NDB function failed %d"};
constexpr TDatabaseTexts REPORTS_TEXTS{common::REPORTS_DB_FILE, "Unable to open Reports DB %d",
                                       "Insert record in ADB failed %d", "Close Reports DB function failed %d"};

// One open-insert-close of a row.
template <typename R>
ConsoleResult InsertRow(HWND window, const TDatabaseTexts& texts, const R& row) {
  void* block = nullptr;
  if (RctStatus status = DbOpen(common::DatabasePath(g_console.consoleDrive, texts.fileName), RCT_MODE_NORMAL, block);
      status != RCT_STATUS_OK) {
    ShowDatabaseBox(window, texts.openFailed, status);
    return RC_READ_FAILED;
  }
  ConsoleResult rc = RC_OK;
  if (RctStatus status = DbInsert(block, row); status != RCT_STATUS_OK) {
    ShowDatabaseBox(window, texts.insertFailed, status);
    rc = RC_WRITE_FAILED;
  }
  if (RctStatus status = DbClose(block); status != RCT_STATUS_OK) ShowDatabaseBox(window, texts.closeFailed, status);
  return rc;
}

// `statusTime` is the scheduled time in seconds, worked out once per job: a local time's conversion
// may read the time zone's file each time.
common::NodeRecord MakeNodeRecord(std::uint16_t jobNumber, std::string_view nodeName, std::string_view parentServer,
                                  std::uint32_t statusTime) {
  common::NodeRecord row;
  row.jobNumber = jobNumber;
  codec::CopyText(row.nodeName, nodeName);
  codec::CopyText(row.parentServer, parentServer);
  row.statusTime = statusTime;
  row.status = common::NODE_STATUS_AWAITING;
  return row;
}

// NODES.DAT held open across the node rows of one job. Each row is still its own insert, which the
// record manager commits on its own, so what is stored and when it is committed stay as with an
// open and close per row; only the open and the close are not repeated (the close of a file's last
// connection writes the database back and syncs it, some milliseconds a row). When the file cannot
// be opened here, every row tries its own open-insert-close, with its box.
class TNodeRows {
 public:
  TNodeRows() {
    if (DbOpen(common::DatabasePath(g_console.consoleDrive, NODES_TEXTS.fileName), RCT_MODE_NORMAL, block_) !=
        RCT_STATUS_OK)
      block_ = nullptr;
  }
  TNodeRows(const TNodeRows&) = delete;
  TNodeRows& operator=(const TNodeRows&) = delete;
  ~TNodeRows() { Close(); }

  ConsoleResult Insert(HWND window, const common::NodeRecord& row) {
    window_ = window;
    if (block_ == nullptr) return InsertRow(window, NODES_TEXTS, row);
    if (RctStatus status = DbInsert(block_, row); status != RCT_STATUS_OK) {
      ShowDatabaseBox(window, NODES_TEXTS.insertFailed, status);
      return RC_WRITE_FAILED;
    }
    return RC_OK;
  }

  // Before the report row is written; a failed close is shown and does not undo the rows.
  void Close() {
    if (block_ == nullptr) return;
    if (RctStatus status = DbClose(block_); status != RCT_STATUS_OK)
      ShowDatabaseBox(window_, NODES_TEXTS.closeFailed, status);
    block_ = nullptr;
  }

 private:
  void* block_ = nullptr;
  HWND window_ = nullptr;
};

// The nodes of one server entry that were recorded: its clients, or the server itself without a list.
std::uint16_t RecordServerNodes(HWND window, TNodeRows& rows, std::uint16_t jobNumber, const common::ServerEntry& server,
                                std::uint32_t statusTime) {
  const std::string_view serverName = codec::TextOf(server.serverName);
  const bool serverRecorded = rows.Insert(window, MakeNodeRecord(jobNumber, serverName, {}, statusTime)) == RC_OK;
  const std::string_view clientListFile = codec::TextOf(server.clientListFile);
  if (clientListFile.empty()) return serverRecorded ? 1 : 0;

  std::uint16_t count = 0;
  dos::TDosFile clients;
  if (OpenClientList(clientListFile, clients) != RC_OK) return 0;
  common::ClientEntry client;
  for (std::int16_t n = 0; n < INT16_MAX && ReadClientEntry(clients, n, client) == RC_OK; ++n)
    if (rows.Insert(window, MakeNodeRecord(jobNumber, codec::TextOf(client.clientName), serverName, statusTime)) == RC_OK)
      ++count;
  CloseClientList(clients);
  return count;
}

}  // namespace

DistQueueJobRecord MakeQueueJobRecord(std::string_view jobControlPath, const std::tm& time) {
  DistQueueJobRecord entry;
  entry.targetServerId = QUEUE_JOB_ANY_SERVER;
  const int fields[6] = {time.tm_year, time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, 0};
  for (int i = 0; i < 6; ++i) entry.targetTime[i] = static_cast<std::uint8_t>(std::clamp(fields[i], 0, 255));
  entry.jobType = QUEUE_JOB_CONSOLE_TYPE;
  codec::CopyText(entry.clientRecordArea, jobControlPath);
  return entry;
}

ConsoleResult InsertNodeRecord(HWND window, std::uint16_t jobNumber, std::string_view, std::string_view nodeName,
                               std::string_view parentServer, const std::tm& time) {
  return InsertRow(window, NODES_TEXTS, MakeNodeRecord(jobNumber, nodeName, parentServer, SecondsOf(time)));
}

ConsoleResult InsertReportRecord(HWND window, std::uint16_t jobNumber, std::string_view jobControlPath,
                                 const std::tm& time, std::uint16_t nodeCount) {
  common::JobControlRecord job;
  if (ReadJobControlFile(jobControlPath, job) != RC_OK) job = common::JobControlRecord{};
  common::ReportRecord row;
  row.jobNumber = jobNumber;
  row.scheduledTime = SecondsOf(time);
  row.submitTime = static_cast<std::uint32_t>(dos::NowSeconds());
  codec::CopyText(row.packageName, codec::TextOf(job.packageName));
  row.nodeCount = nodeCount;
  return InsertRow(window, REPORTS_TEXTS, row);
}

void RecordJobNodes(HWND window, std::string_view jobControlPath, const std::tm& time) {
  std::string directory, name;
  SplitPath(jobControlPath, directory, name);
  std::uint16_t jobNumber = 0;
  if (!ParseJobNumber(name, jobNumber)) {
    // Not a job's control file: rows under a made-up number would belong to another job.
    ShowStringMessage(window, catalogue::MSG_SUBMIT_FAILED, catalogue::SEVERITY_ERROR, ERROR_STYLE, jobControlPath,
                      RC_OPEN_FAILED);
    return;
  }

  std::uint16_t nodeCount = 0;
  dos::TDosFile list;
  if (ConsoleResult rc = OpenJobDistList(jobControlPath, list); rc != RC_OK) {
    ShowStringMessage(window, catalogue::MSG_SUBMIT_FAILED, catalogue::SEVERITY_ERROR, ERROR_STYLE, directory, rc);
  } else {
    TNodeRows rows;
    const std::uint32_t statusTime = SecondsOf(time);
    common::ServerEntry server;
    for (std::int16_t n = 0; n < INT16_MAX; ++n) {
      if (ConsoleResult read = ReadServerEntry(list, n, server); read != RC_OK) {
        if (read != RC_END_OF_FILE) {
          const std::string text = format::Format("TAMBRIEL: Read of SDF for Job %s failed!\n", {jobControlPath});
          MessageBox(window, text.c_str(), nullptr, ERROR_STYLE);
        }
        break;
      }
      nodeCount = static_cast<std::uint16_t>(nodeCount + RecordServerNodes(window, rows, jobNumber, server, statusTime));
    }
    rows.Close();
    CloseDistList(list);
  }
  InsertReportRecord(window, jobNumber, jobControlPath, time, nodeCount);
}

KrResult SubmitDistributionJob(HWND window, std::string_view jobControlPath, const std::tm& time) {
  RecordJobNodes(window, jobControlPath, time);

  std::uint32_t queueId = 0;
  if (KrResult rc = KrLookupObjectId(DIST_JOB_QUEUE_NAME, JOB_QUEUE_OBJECT_TYPE, queueId); rc != KR_SUCCESS) {
    ShowStringMessage(window, catalogue::MSG_QUEUE_ERROR, catalogue::SEVERITY_ERROR, ERROR_STYLE, DIST_JOB_QUEUE_NAME, rc);
    return rc;
  }
  DistQueueJobRecord entry = MakeQueueJobRecord(jobControlPath, time);
  std::uint32_t fileHandle = 0;
  KrResult rc = KrCreateQueueJob(queueId, entry, fileHandle);
  if (rc == KR_SUCCESS) {
    rc = KrStartQueueJob(queueId, entry.jobNumber, fileHandle);
    // A held job that was never released would sit in the queue for good.
    if (rc != KR_SUCCESS) KrRemoveQueueJob(queueId, entry.jobNumber);
  }
  if (rc != KR_SUCCESS) {
    ShowStringMessage(window, catalogue::MSG_SUBMIT_FAILED, catalogue::SEVERITY_ERROR, ERROR_STYLE, jobControlPath, rc);
    return rc;
  }
  ShowStringMessage(window, catalogue::MSG_JOB_SUBMITTED, catalogue::SEVERITY_INFORMATION, MB_OK | MB_ICONEXCLAMATION,
                    jobControlPath);
  return KR_SUCCESS;
}

}  // namespace console
