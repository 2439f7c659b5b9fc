// The job lists and the job details: see job_query_dialog.h.
#include "console/status/job_query_dialog.h"

#include <algorithm>

#include "common/database_files.h"
#include "console/memory_blocks.h"
#include "console/status/query_print.h"
#include "console/status/script_log.h"
#include "console/status/script_log_dialog.h"
#include "console/status/status_resources.h"
#include "console/status/status_rows.h"
#include "console/status/status_scan.h"
#include "platform/codec/codec.h"
#include "platform/format/format.h"

namespace console {
namespace {

// Shows the active, completed or problem jobs and, for a chosen one, its nodes and their script
// logs. The query mode selects the texts, the help and the database read, and is handed on from
// the job list to the details. A job row carries its job number as item data, from which
// TJobDetailDialog is opened; a detail row carries an index into nodeNames_. Selecting a detail
// row reads the matching log section into logText_, so Details has the text at hand when it opens
// the log dialog.
struct TJobQueryTexts {
  const char* caption;
  const char* detailCaption;
  UINT help;
  UINT detailHelp;
};

const TJobQueryTexts& TextsOf(std::uint16_t mode) {
  static constexpr TJobQueryTexts TEXTS[] = {
      {"Active Jobs", "Active Job Details - %s", HELP_ACTIVE_JOBS, HELP_ACTIVE_JOB_DETAILS},
      {"Completed Jobs", "Completed Job Details - %s", HELP_COMPLETED_JOBS, HELP_COMPLETED_JOB_DETAILS},
      {"Problem Jobs", "Problem Job Details - %s", HELP_PROBLEM_JOBS, HELP_PROBLEM_JOB_DETAILS},
  };
  // The rows follow the modes, which count from 1. The clamp keeps the index inside the table:
  // mode 0 takes the active texts, and one above the last takes the problem texts.
  return TEXTS[std::clamp<std::uint16_t>(mode, JOB_QUERY_ACTIVE, JOB_QUERY_PROBLEM) - 1];
}

// The selected row's text, empty when none is selected.
std::string SelectedText(const owl::TListBox& list) {
  const int index = list.GetSelIndex();
  if (index < 0) return {};
  // Zeroed, so that the result is empty if GetString copies nothing.
  char text[STATUS_ROW_WIDTH + 1] = {};
  list.GetString(text, sizeof text, index);
  return text;
}

// Sums of 16-bit counts, as the counts themselves wrap.
bool AllNodesAnswered(const common::ReportRecord& report) {
  // The cast matters, as the sum is computed in int: 65535 + 2 must give 1 here, not 65537. With 4
  // nodes, 3 succeeded and 1 failed make the job complete; a job with no nodes counts as complete
  // at once.
  return static_cast<std::uint16_t>(report.succeededCount + report.failedCount) >= report.nodeCount;
}

}  // namespace

// ---- TJobQueryDialog ---------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TJobQueryDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitJobQuery),
  EV_CHILD(ID_STATUS_LIST, JobListNotify),
  EV_CHILD(ID_STATUS_DETAILS, Details),
  EV_CHILD(ID_STATUS_PRINT, Print),
  EV_CHILD(ID_STATUS_HELP, Help),
END_RESPONSE_TABLE;

TJobQueryDialog::TJobQueryDialog(owl::TWindowsObject* parent, std::uint16_t queryMode)
    : owl::TDialog(parent, StatusTemplate(JOB_QUERY_DIALOG)),
      queryMode_(queryMode),
      rows_(new owl::TListBox(this, ID_STATUS_LIST)) {}

void TJobQueryDialog::InitJobQuery(owl::TMessage& msg) {
  // The base class goes first: it ties rows_ to the list box on the screen, which FillJobList
  // needs.
  owl::TDialog::WMInitDialog(msg);
  SetCaption(TextsOf(queryMode_).caption);
  FillJobList();
}

void TJobQueryDialog::FillJobList() {
  if (queryMode_ == JOB_QUERY_PROBLEM) {
    FillProblemJobs();
  } else {
    void* reports = nullptr;
    if (RctStatus status = OpenStatusDb(common::REPORTS_DB_FILE, reports); status != RCT_STATUS_OK) {
      ShowStatusError(HWindow, format::Format("Unable to open Reports DB %d", {status}));
      return;
    }
    const bool completed = queryMode_ == JOB_QUERY_COMPLETED;
    ScanRecords(reports, common::REPORT_RECORD_LAYOUT, [&](const common::ReportRecord& report) {
      // One test serves both modes. A job with 3 of 4 nodes answered gives false, which matches
      // the active list; with the fourth it gives true and moves to the completed one.
      if (AllNodesAnswered(report) == completed) AddJobRow(report);
    });
    DbClose(reports);
  }
  rows_->SetSelIndex(0);
}

// A job is listed once per error record, with its report as far as it can be found.
void TJobQueryDialog::FillProblemJobs() {
  // Both databases stay open through the scan, as each error record is looked up in the reports.
  // Three failed nodes of one job therefore give three rows with the same job number.
  void* errors = nullptr;
  void* reports = nullptr;
  if (RctStatus status = OpenStatusDb(common::ERRORS_DB_FILE, errors); status != RCT_STATUS_OK) {
    ShowStatusError(HWindow, format::Format("Unable to open Error DB %d", {status}));
    return;
  }
  if (RctStatus status = OpenStatusDb(common::REPORTS_DB_FILE, reports); status != RCT_STATUS_OK) {
    ShowStatusError(HWindow, format::Format("Unable to open Reports DB %d", {status}));
    // The error database is open by now and has to be closed on this way out as well.
    DbClose(errors);
    return;
  }
  ScanRecords(errors, common::NODE_RECORD_LAYOUT, [&](const common::NodeRecord& error) {
    TDbKeyBuffer key{};
    // The job number goes to the front of a zeroed key buffer, for a lookup by key 0 of the
    // reports.
    codec::PutU16(key.data(), error.jobNumber);
    std::array<std::uint8_t, common::REPORT_RECORD_SIZE> data{};
    common::ReportRecord report;
    if (RctStatus status = DbGetEqual(reports, 0, data, key); status == RCT_STATUS_OK) {
      codec::Decode(common::REPORT_RECORD_LAYOUT, data, report);
    } else {
      ShowStatusError(HWindow, format::Format("RCT GetEqual function failed %d", {status}));
      // Without a report the row is still added. The number taken from the error record lets
      // AddJobRow find the control file and Details open the job; the other report fields keep
      // their defaults.
      report.jobNumber = error.jobNumber;
    }
    AddJobRow(report);
  });
  DbClose(reports);
  DbClose(errors);
}

void TJobQueryDialog::AddJobRow(const common::ReportRecord& report) {
  const common::JobControlRecord job = ReadListedJob(HWindow, report.jobNumber, "Open of %s failed!");
  const int index = rows_->AddString(JobRowText(report, job).c_str());
  // The number travels with the row, so Details need not parse it from the text. A negative index
  // means that the list took no row, and there is nothing to attach it to.
  if (index >= 0) rows_->SetItemData(index, report.jobNumber);
}

void TJobQueryDialog::JobListNotify(owl::TMessage& msg) {
  // The first click of a double click has already changed the selection and set selectedRow_, so
  // Details can rely on it.
  if (msg.NotifyCode() == LBN_DBLCLK) {
    Details(msg);
    return;
  }
  selectedRow_ = SelectedText(*rows_);
}

void TJobQueryDialog::Details(owl::TMessage&) {
  const int index = rows_->GetSelIndex();
  if (selectedRow_.empty() || index < 0) {
    ShowNoItemSelected(HWindow);
    return;
  }
  // Narrowing loses nothing, as AddJobRow stored a 16-bit number.
  const auto jobNumber = static_cast<std::uint16_t>(rows_->GetItemData(index));
  ExecStatusDialog(*this, new TJobDetailDialog(this, jobNumber, queryMode_));
}

void TJobQueryDialog::Print(owl::TMessage&) {
  PrintQueryList(HWindow, *rows_, TextsOf(queryMode_).caption, JOB_LIST_COLUMNS, "Printing ...");
}

void TJobQueryDialog::Help(owl::TMessage&) { ShowStatusHelp(HWindow, TextsOf(queryMode_).help); }

// ---- TJobDetailDialog --------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TJobDetailDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitJobDetails),
  EV_MESSAGE(WM_LBUTTONDBLCLK, CloseOnDoubleClick),
  EV_CHILD(ID_STATUS_LIST, DetailListNotify),
  EV_CHILD(ID_STATUS_DETAILS, Details),
  EV_CHILD(ID_STATUS_PRINT, Print),
  EV_CHILD(ID_STATUS_HELP, Help),
END_RESPONSE_TABLE;

TJobDetailDialog::TJobDetailDialog(owl::TWindowsObject* parent, std::uint16_t jobNumber, std::uint16_t queryMode)
    : owl::TDialog(parent, StatusTemplate(JOB_DETAIL_DIALOG)),
      queryMode_(queryMode),
      jobNumber_(jobNumber),
      rows_(new owl::TListBox(this, ID_STATUS_LIST)) {}

// The log block read for the last selection belongs to this dialog and is released with it.
TJobDetailDialog::~TJobDetailDialog() { FreeBlock(logText_); }

void TJobDetailDialog::InitJobDetails(owl::TMessage& msg) {
  owl::TDialog::WMInitDialog(msg);
  const common::JobControlRecord job = ReadListedJob(HWindow, jobNumber_, "Open of %s failed!");
  SetCaption(format::Format(TextsOf(queryMode_).detailCaption, {codec::TextOf(job.packageName)}).c_str());
  FillJobDetails();
  rows_->SetSelIndex(0);
  // Called directly because a selection set by the program sends no LBN_SELCHANGE. Details is
  // enabled only if the row's log section could be read; with an empty list the button is left as
  // it is.
  const bool found = TakeSelectedRow();
  if (!selectedRow_.empty()) EnableWindow(GetDlgItem(HWindow, ID_STATUS_DETAILS), found);
}

void TJobDetailDialog::FillJobDetails() {
  // Problem jobs take their nodes from the error database and the other modes from the nodes
  // database. Both hold records of the same layout, so the scan below serves either.
  const bool problems = queryMode_ == JOB_QUERY_PROBLEM;
  void* nodes = nullptr;
  if (RctStatus status = OpenStatusDb(problems ? common::ERRORS_DB_FILE : common::NODES_DB_FILE, nodes);
      status != RCT_STATUS_OK) {
    ShowStatusError(HWindow, format::Format(problems ? "Unable to open Error DB. rc=%d!" : "Unable to open Nodes DB. rc=%d!",
                                            {status}));
    return;
  }
  const RctStatus first = ScanRecords(nodes, common::NODE_RECORD_LAYOUT, [&](const common::NodeRecord& node) {
    // The scan goes through the records of other jobs too; this test picks out the ones wanted.
    if (node.jobNumber != jobNumber_) return;
    std::string statusText;
    // A missing status text is reported, but the node still gets its row.
    if (!LoadNodeStatusText(node.status, statusText)) ShowStatusError(HWindow, "String resource does not exist");
    const int index = rows_->AddString(JobDetailRowText(node, statusText).c_str());
    if (index < 0) return;
    // The size before the name is appended is the index that name will get: the third row stores
    // 2. A row the list refused adds no name, so the two stay in step.
    rows_->SetItemData(index, static_cast<DWORD>(nodeNames_.size()));
    nodeNames_.emplace_back(codec::TextOf(node.nodeName));
  });
  if (first != RCT_STATUS_OK) ShowStatusError(HWindow, format::Format("No entries found in Node DB. rc=%d!", {first}));
  DbClose(nodes);
}

// Brings selectedRow_, logNodeName_ and logText_ in line with the list. False means that no row is
// selected or that its log section could not be read.
bool TJobDetailDialog::TakeSelectedRow() {
  selectedRow_ = SelectedText(*rows_);
  return !selectedRow_.empty() && ReadIlfSection();
}

bool TJobDetailDialog::ReadIlfSection() {
  const int index = rows_->GetSelIndex();
  const DWORD name = index >= 0 ? rows_->GetItemData(index) : 0;
  // An index outside nodeNames_ gives an empty name instead of a read past the end.
  logNodeName_ = name < nodeNames_.size() ? nodeNames_[name] : std::string();
  // The qualifier is needed: without it the name would mean this method itself. The status is cut
  // out of the row's text by column, so the column layout of the rows and JOB_DETAIL_STATUS must
  // agree.
  return console::ReadIlfSection(jobNumber_, logNodeName_, RowField(selectedRow_, JOB_DETAIL_STATUS, STATUS_TEXT_WIDTH),
                                 logText_) == RC_OK;
}

void TJobDetailDialog::DetailListNotify(owl::TMessage& msg) {
  const int code = msg.NotifyCode();
  if (code == LBN_DBLCLK) {
    // The section is read afresh, and the log opens only if that succeeds, in keeping with the
    // disabled button.
    if (TakeSelectedRow()) Details(msg);
  } else if (code == LBN_SELCHANGE) {
    EnableWindow(GetDlgItem(HWindow, ID_STATUS_DETAILS), TakeSelectedRow());
  } else {
    DefaultProcessing(msg);
  }
}

void TJobDetailDialog::Details(owl::TMessage&) {
  if (selectedRow_.empty()) {
    ShowNoItemSelected(HWindow);
    return;
  }
  // The log dialog is given the name and text held by this one, so neither may change while it is
  // open.
  ExecStatusDialog(*this, new TScriptLogDialog(this, logNodeName_.c_str(), logText_));
}

void TJobDetailDialog::Print(owl::TMessage&) {
  if (rows_->GetCount() <= 0) {
    ShowNothingToPrint(HWindow);
    return;
  }
  // The package name is read again: the title names the job as its control file has it now.
  const common::JobControlRecord job = ReadListedJob(HWindow, jobNumber_, "Open of %s failed!");
  const std::string title = format::Format(TextsOf(queryMode_).detailCaption, {codec::TextOf(job.packageName)});
  PrintQueryList(HWindow, *rows_, title, JOB_DETAIL_COLUMNS, "Printing...");
}

void TJobDetailDialog::Help(owl::TMessage&) { ShowStatusHelp(HWindow, TextsOf(queryMode_).detailHelp); }

// A double click on the list goes to the list box and arrives as LBN_DBLCLK; this one is on the
// dialog's own surface and closes it as OK does.
void TJobDetailDialog::CloseOnDoubleClick(owl::TMessage& msg) { Ok(msg); }

}  // namespace console
