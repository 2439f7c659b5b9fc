// Cancelling distribution jobs: see cancel_job.h.
#include "console/jobs/cancel_job.h"

#include <algorithm>
#include <array>
#include <vector>

#include "catalogue/catalogue_ids.h"
#include "common/database_files.h"
#include "common/status_records.h"
#include "console/console_state.h"
#include "console/database.h"
#include "console/job_names.h"
#include "console/jobs/job_directory.h"
#include "console/jobs/submission.h"
#include "console/messages.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "platform/dos/ascii.h"
#include "platform/format/format.h"
#include "platform/win/win.h"

namespace console {
namespace {

constexpr const char* HELP_FILE = "KVCHELP.HLP";
constexpr UINT ERROR_STYLE = MB_OK | MB_ICONEXCLAMATION;
// WeekdayOf returns 0 for Sunday, so this order must stay Sunday first.
constexpr const char* WEEKDAYS[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* MONTHS[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

void RegisterCancelTemplate() {
  // The dialog can be opened many times, but the template is registered only when no earlier call
  // has done so.
  if (win::FindDialogTemplate(TCancelJobDialog::RESOURCE_NAME) != nullptr) return;
  win::DialogTemplate dialog;
  dialog.resourceName = TCancelJobDialog::RESOURCE_NAME;
  dialog.caption = "Cancel Job";
  dialog.x = 20;
  dialog.y = 20;
  dialog.cx = 320;
  dialog.cy = 150;
  // The first text row is the heading for the list below it, so its column spacing has to follow
  // the row format in FillJobQueueList. LBS_MULTIPLESEL is what lets CancelSelectedJobs fetch
  // several indexes at once.
  dialog.controls = {
      {-1, "STATIC", "Scheduled         Job      Package                    List", SS_LEFT, 6, 6, 250, 10},
      {TCancelJobDialog::ID_JOBS, "LISTBOX", "",
       WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_MULTIPLESEL, 6, 18, 250, 126},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 264, 18, 50, 14},
      {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 264, 38, 50, 14},
      {TCancelJobDialog::ID_HELP, "BUTTON", "&Help", BS_PUSHBUTTON | WS_TABSTOP, 264, 58, 50, 14},
  };
  win::RegisterDialogTemplate(dialog);
}

// Hands the name back unchanged so that the registration can run inside the constructor's
// initializer list, before the base class receives the name.
const char* Registered(const char* name) {
  RegisterCancelTemplate();
  return name;
}

void ShowQueueError(HWND window, KrResult rc) {
  ShowStringMessage(window, catalogue::MSG_QUEUE_ERROR, catalogue::SEVERITY_ERROR, ERROR_STYLE, DIST_JOB_QUEUE_NAME, rc);
}

// The dialog's methods and its destructor each look the id up again; none is kept as a member, so
// each caller has to handle a failed lookup itself.
KrResult LookUpQueue(std::uint32_t& queueId) {
  return KrLookupObjectId(DIST_JOB_QUEUE_NAME, JOB_QUEUE_OBJECT_TYPE, queueId);
}

// The job's control file, or a zeroed record after showing why it could not be read.
common::JobControlRecord ReadJobRecord(HWND window, std::uint16_t jobNumber) {
  common::JobControlRecord job;
  const std::string path = JobControlPath(g_console.consoleDrive, jobNumber);
  if (ConsoleResult rc = ReadJobControlFile(path, job); rc != RC_OK) {
    ShowStringMessage(window, static_cast<UINT>(rc), catalogue::SEVERITY_ERROR, ERROR_STYLE, path, rc);
    // Whatever the failed read left in the record is discarded, so callers never show half-read
    // fields.
    job = common::JobControlRecord{};
  }
  return job;
}

// Day of the week (0 = Sunday) of a date of the Gregorian calendar.
int WeekdayOf(int year, int month, int day) {
  // Each entry is the month's weekday shift modulo 7, for a year counted from March.
  static constexpr int OFFSETS[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February count as the end of the previous year, which puts the leap day last. For
  // 1 January 2000 the year becomes 1999: 1999 + 499 - 19 + 4 + 0 + 1 = 2484, and 2484 % 7 = 6, a
  // Saturday.
  if (month < 3) --year;
  return (year + year / 4 - year / 100 + year / 400 + OFFSETS[month - 1] + day) % 7;
}

// Rewrites the current row of the block.
template <typename R, std::size_t N>
void UpdateRow(void* block, const codec::Layout<R, N>& layout, const R& row, TDbKeyBuffer& key) {
  std::array<std::uint8_t, RCT_MAX_KEY_LENGTH> data{};
  codec::Encode(layout, row, std::span(data).first(layout.size));
  auto length = static_cast<std::uint16_t>(layout.size);
  RecordCall(RCT_OP_UPDATE, block, data.data(), &length, &key, 0);
}

// Sets opened to tell whether the database could be opened, not whether the job had a row: a job
// without a report row still leaves it true, and MarkJobCancelled then goes on to the nodes.
void MarkReport(HWND window, std::uint16_t jobNumber, bool& opened) {
  void* block = nullptr;
  if (RctStatus status = DbOpen(common::DatabasePath(g_console.consoleDrive, common::REPORTS_DB_FILE), RCT_MODE_NORMAL, block);
      status != RCT_STATUS_OK) {
    MessageBox(window, format::Format("Unable to open the Reports Database.\n\tReturn code = %d", {status}).c_str(),
               "Error", ERROR_STYLE);
    opened = false;
    return;
  }
  opened = true;
  TDbKeyBuffer key{};
  // The rest of the key buffer stays zero; the lookup goes by job number alone.
  codec::PutU16(key.data(), jobNumber);
  std::array<std::uint8_t, common::REPORT_RECORD_SIZE> data{};
  if (DbGetEqual(block, 0, data, key) == RCT_STATUS_OK) {
    common::ReportRecord report;
    codec::Decode(common::REPORT_RECORD_LAYOUT, data, report);
    // Every node of the job is counted as failed: with 12 nodes, failedCount becomes 12 whatever
    // it was before.
    report.failedCount = report.nodeCount;
    UpdateRow(block, common::REPORT_RECORD_LAYOUT, report, key);
  }
  DbClose(block);
}

// Walks the table from its first row and rewrites the job's rows as it meets them. For job 42 in
// rows 7, 7, 42, 42, 43 it skips two, updates two and stops at 43.
void MarkNodes(HWND window, std::uint16_t jobNumber) {
  void* block = nullptr;
  if (RctStatus status = DbOpen(common::DatabasePath(g_console.consoleDrive, common::NODES_DB_FILE), RCT_MODE_NORMAL, block);
      status != RCT_STATUS_OK) {
    MessageBox(window, format::Format("Unable to open the Nodes Database.\n\tReturn code = %d", {status}).c_str(),
               "Error", ERROR_STYLE);
    return;
  }
  std::array<std::uint8_t, common::NODE_RECORD_SIZE> data{};
  TDbKeyBuffer key{};
  std::uint16_t length = 0;
  common::NodeRecord node;
  bool inJob = false;
  for (RctStatus status = DbGetFirst(block, 0, data, length, key); status == RCT_STATUS_OK;
       status = DbGetNext(block, 0, data, length, key)) {
    codec::Decode(common::NODE_RECORD_LAYOUT, data, node);
    if (node.jobNumber != jobNumber) {
      if (inJob) break;  // the job's rows are adjacent in key order
      continue;
    }
    inJob = true;
    node.status = common::NODE_STATUS_CANCELED;
    // Uses the key buffer of the walk itself, which the following DbGetNext continues from.
    UpdateRow(block, common::NODE_RECORD_LAYOUT, node, key);
  }
  DbClose(block);
}

}  // namespace

bool JobNumberOfQueueEntry(const DistQueueJobRecord& entry, std::uint16_t& jobNumber) {
  const char* area = entry.clientRecordArea;
  // The search is bounded by the array, so an area without a NUL gives the full size instead of
  // running past it.
  const std::size_t length = std::find(area, area + sizeof entry.clientRecordArea, '\0') - area;
  if (length == sizeof entry.clientRecordArea) return false;  // no NUL: not a path we wrote
  const std::string_view path(area, length);
  const std::string_view prefix = "\\KELVAN\\JOBS\\SD";
  // "\KELVAN\JOBS\SD" xxxx "\SD" xxxx ".JCF"
  if (path.size() != prefix.size() + 4 + 3 + 4 + 4 || !dos::EqualsIgnoreCase(path.substr(0, prefix.size()), prefix)) return false;
  const std::string_view first = path.substr(prefix.size(), 4);
  const std::string_view middle = path.substr(prefix.size() + 4, 3);
  const std::string_view second = path.substr(prefix.size() + 7, 4);
  const std::string_view extension = path.substr(prefix.size() + 11);
  std::uint32_t number = 0, again = 0;
  // ParseHexDigits would take up to 8 digits, but it gets exactly four here, so the number fits 16
  // bits and the cast below loses nothing. "002A" twice gives 42; "002A" and "002B" are refused,
  // and jobNumber is left as it was.
  if (!dos::EqualsIgnoreCase(middle, "\\SD") || !dos::EqualsIgnoreCase(extension, ".JCF") || !ParseHexDigits(first, number) ||
      !ParseHexDigits(second, again) || number != again)
    return false;
  jobNumber = static_cast<std::uint16_t>(number);
  return true;
}

// The bytes are year since 1900, month, day, hour and minute; the sixth is not used. {124, 3, 1,
// 14, 5} gives "Fri Mar 01 14:05".
std::string ScheduledTimeText(const std::uint8_t (&targetTime)[6]) {
  const int year = 1900 + targetTime[0], month = targetTime[1], day = targetTime[2];
  const bool valid = month >= 1 && month <= 12 && day >= 1 && day <= 31;
  const char* weekday = valid ? WEEKDAYS[WeekdayOf(year, month, day)] : "???";
  const char* monthName = valid ? MONTHS[month - 1] : "???";
  return format::Format("%s %s %2.2d %2.2d:%2.2d", {weekday, monthName, day, targetTime[3], targetTime[4]});
}

// ---- TCancelJobDialog ------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TCancelJobDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, FillJobQueueList),
  EV_CHILD(IDOK, CancelSelectedJobs),
  EV_CHILD(TCancelJobDialog::ID_HELP, Help),
END_RESPONSE_TABLE;

TCancelJobDialog::TCancelJobDialog(owl::TWindowsObject* parent)
    : owl::TDialog(parent, Registered(RESOURCE_NAME)), jobs_(new owl::TListBox(this, ID_JOBS)) {}

// Runs however the dialog ended, so the queue leaves the cancelling status after OK, Cancel or a
// failed fill alike.
TCancelJobDialog::~TCancelJobDialog() {
  std::uint32_t queueId = 0;
  if (LookUpQueue(queueId) == KR_SUCCESS) KrSetQueueStatus(queueId, 0);
}

void TCancelJobDialog::FillJobQueueList(owl::TMessage& msg) {
  owl::TDialog::WMInitDialog(msg);
  std::uint32_t queueId = 0;
  if (KrResult rc = LookUpQueue(queueId); rc != KR_SUCCESS) {
    ShowQueueError(HWindow, rc);
    return;
  }
  // A failure here is shown but does not stop the listing.
  if (KrResult rc = KrSetQueueStatus(queueId, QUEUE_STATUS_CANCELLING); rc != KR_SUCCESS) ShowQueueError(HWindow, rc);

  std::vector<std::uint32_t> listed(MAX_LISTED_JOBS);
  std::uint16_t count = 0;
  if (KrResult rc = KrListQueueJobs(queueId, count, listed.data(), MAX_LISTED_JOBS); rc != KR_SUCCESS) {
    ShowQueueError(HWindow, rc);
    return;
  }
  // The reported count is clamped to the size of the buffer. The index is signed so that the loop
  // ends below 0, and an empty queue never enters it.
  for (int i = std::min<int>(count, MAX_LISTED_JOBS) - 1; i >= 0; --i) {
    DistQueueJobRecord entry;
    if (KrResult rc = KrReadQueueJob(queueId, listed[static_cast<std::size_t>(i)], entry); rc != KR_SUCCESS) {
      ShowQueueError(HWindow, rc);
      continue;
    }
    std::uint16_t jobNumber = 0;
    common::JobControlRecord job;
    // An entry whose path is not recognised is still listed, with job number 000000, so that it
    // can be selected and removed from the queue.
    if (JobNumberOfQueueEntry(entry, jobNumber)) job = ReadJobRecord(HWindow, jobNumber);
    const std::string row =
        format::Format("%s   %06.6lX     %-24.24s   %-14.14s",
                       {ScheduledTimeText(entry.targetTime), jobNumber, codec::TextOf(job.packageName),
                        BaseNameNoExt(codec::TextOf(job.distributionListPath))});
    const int index = jobs_->AddString(row.c_str());
    // The list box sorts its rows, so a row's position says nothing about its queue entry. The
    // queue job number travels with the row as item data, and CancelSelectedJobs reads it back.
    if (index >= 0) jobs_->SetItemData(index, listed[static_cast<std::size_t>(i)]);
  }
}

void TCancelJobDialog::CancelSelectedJobs(owl::TMessage&) {
  std::uint32_t queueId = 0;
  if (KrResult rc = LookUpQueue(queueId); rc != KR_SUCCESS) {
    ShowQueueError(HWindow, rc);
    CloseWindow(IDOK);
    return;
  }
  std::vector<int> selected(MAX_LISTED_JOBS);
  const int count = jobs_->GetSelIndexes(selected.data(), MAX_LISTED_JOBS);
  // Zero means nothing is selected and a negative count is a list box error; both close the dialog
  // without asking.
  if (count <= 0) {
    CloseWindow(IDOK);
    return;
  }
  const int answer = MessageBox(HWindow, "Do you want to cancel the selected distribution jobs?", "Confirm",
                                MB_YESNOCANCEL | MB_ICONQUESTION);
  // Cancel returns to the dialog with the selection intact, while No closes it and leaves the jobs
  // queued.
  if (answer == IDCANCEL) return;
  if (answer == IDYES)
    for (int i = count - 1; i >= 0; --i)
      CancelQueueJob(HWindow, queueId, jobs_->GetItemData(selected[static_cast<std::size_t>(i)]));
  CloseWindow(IDOK);
}

void TCancelJobDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_CONTEXT_ID); }

// ---- cancelling one job ----------------------------------------------------------------------

KrResult CancelQueueJob(HWND window, std::uint32_t queueId, std::uint32_t queueJobNumber) {
  DistQueueJobRecord entry;
  std::uint16_t jobNumber = 0;
  bool known = false;
  const KrResult read = KrReadQueueJob(queueId, queueJobNumber, entry);
  if (read != KR_SUCCESS) {
    ShowQueueError(window, read);
  } else if (JobNumberOfQueueEntry(entry, jobNumber)) {
    known = true;
    ReadJobRecord(window, jobNumber);
  }
  // Rows and files are touched only for a job that has left the queue: a job still queued will run.
  if (KrResult rc = KrRemoveQueueJob(queueId, queueJobNumber); rc != KR_SUCCESS) {
    ShowQueueError(window, rc);
    return rc;
  }
  // Returns the read's own result: its error if the entry could not be read, or success if it was
  // read but names no job of the expected form.
  if (!known) return read;
  MarkJobCancelled(window, jobNumber);
  // Leftover files are reported but do not change the result, since the queue job is already gone.
  if (DeleteJobFiles(jobNumber) != 0) ShowCleanupFailure(window, JobDirectory(jobNumber) + "\\FILES");
  return KR_SUCCESS;
}

void MarkJobCancelled(HWND window, std::uint16_t jobNumber) {
  bool opened = false;
  MarkReport(window, jobNumber, opened);
  // If the reports database did not open, the nodes are left alone.
  if (opened) MarkNodes(window, jobNumber);
}

int DeleteJobFiles(std::uint16_t jobNumber) {
  // Makes the console's drive current first, so that the directory saved next is that drive's own
  // and can be restored by a path without a drive letter.
  dos::SetCurrentDrive(g_console.consoleDrive);
  std::string previous;
  dos::GetCurrentDirectory(0, previous);
  const std::string jobDirectory = std::string{g_console.consoleDrive, ':'} + JobDirectory(jobNumber);
  const std::string files = jobDirectory + "\\FILES";
  if (dos::ChangeDirectory(files) != dos::DOS_OK) return 0;  // a job without files
  dos::ChangeDirectory(jobDirectory);  // out of FILES, which cannot go while it is current
  const int rc = RemoveJobDirectory(files);
  dos::ChangeDirectory(previous);
  return rc;
}

}  // namespace console
