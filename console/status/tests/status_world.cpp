// The status queries' world: see status_world.h.
#include "console/status/tests/status_world.h"

#include "common/database_files.h"
#include "console/console_state.h"
#include "console/database.h"
#include "console/job_names.h"
#include "console/record_files.h"
#include "console/status/status_resources.h"
#include "installer/database.h"
#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/win/win.h"

namespace status_test {

using console::g_console;

common::ReportRecord Report(std::uint16_t job, std::uint32_t scheduled, std::uint16_t nodes, std::uint16_t succeeded,
                            std::uint16_t failed) {
  common::ReportRecord report;
  report.jobNumber = job;
  report.scheduledTime = scheduled;
  // One hour before the scheduled time; the subtraction is unsigned, so a scheduled time below
  // 3600 would wrap round.
  report.submitTime = scheduled - 3600;
  codec::CopyText(report.packageName, "not shown: the job control file names the package");
  report.nodeCount = nodes;
  report.succeededCount = succeeded;
  report.failedCount = failed;
  return report;
}

// An empty parent makes the node a server; a client carries its server's name there.
common::NodeRecord Node(std::uint16_t job, std::string_view name, std::string_view parent, std::uint32_t time,
                        std::uint16_t status, std::uint16_t detail) {
  common::NodeRecord node;
  node.jobNumber = job;
  codec::CopyText(node.nodeName, name);
  codec::CopyText(node.parentServer, parent);
  node.statusTime = time;
  node.status = status;
  node.detailCode = detail;
  return node;
}

TListItems ListItems(HWND dialog, int control) {
  TListItems items;
  const int count = static_cast<int>(SendDlgItemMessage(dialog, control, LB_GETCOUNT, 0, 0));
  // A count of zero, or a negative error value, skips the loop and gives an empty list.
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT is given no buffer size, so an item's text must stay below 256 characters.
    char text[256] = {};
    SendDlgItemMessage(dialog, control, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    items.emplace_back(text, static_cast<std::uint32_t>(SendDlgItemMessage(dialog, control, LB_GETITEMDATA,
                                                                            static_cast<WPARAM>(i), 0)));
  }
  return items;
}

std::vector<std::string> ListTextsOf(const TListItems& items) {
  std::vector<std::string> texts;
  for (const auto& item : items) texts.push_back(item.first);
  return texts;
}

std::string WindowText(HWND window) {
  std::string text(40000, '\0');
  // GetWindowText returns the number of characters copied without the ending null, and resize
  // drops the unused rest. The buffer is this large because SeeOnHelp also reads whole script logs
  // through here.
  text.resize(static_cast<std::size_t>(GetWindowText(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::vector<UINT_PTR> HelpContexts() {
  std::vector<UINT_PTR> contexts;
  for (const win::HelpRequestEntry& request : win::HelpRequestLog()) {
    // A request for another help file fails the test but its context is still returned, so the
    // list keeps one entry per request.
    EXPECT_EQ(request.file, "KVCHELP.HLP");
    contexts.push_back(request.data);
  }
  return contexts;
}

void TStatusWorld::SetUp() {
  TJobWorld::SetUp();
  // Without a complete base world drive_ may not be usable, so ERRORS.DAT is not created after a
  // fatal failure.
  if (HasFatalFailure()) return;
  ASSERT_EQ(installer::CreateErrorsDb(drive_), RCT_STATUS_OK);
}

// The record is encoded by its layout into a buffer of exactly the record size and inserted with
// the console's own database call. A failed ASSERT ends only this helper; the calling test goes on
// unless it checks HasFatalFailure.
void TStatusWorld::InsertReport(const common::ReportRecord& report) {
  std::array<std::uint8_t, common::REPORT_RECORD_SIZE> bytes{};
  codec::Encode(common::REPORT_RECORD_LAYOUT, report, bytes);
  ASSERT_EQ(console::DbInsertInto(common::DatabasePath(drive_, common::REPORTS_DB_FILE), bytes), RCT_STATUS_OK);
}

// The file name is a parameter because the same record layout can go into any database of node
// rows.
void TStatusWorld::InsertNode(const char* fileName, const common::NodeRecord& node) {
  std::array<std::uint8_t, common::NODE_RECORD_SIZE> bytes{};
  codec::Encode(common::NODE_RECORD_LAYOUT, node, bytes);
  ASSERT_EQ(console::DbInsertInto(common::DatabasePath(drive_, fileName), bytes), RCT_STATUS_OK);
}

void TStatusWorld::WriteJob(std::uint16_t job, std::string_view packageName, std::string_view listPath) {
  // The result is not checked: the directory may already be there, as when WriteLog follows
  // WriteJob for the same job.
  dos::MakeDirectory(console::JobDirectory(job));
  common::JobControlRecord record;
  record.recordType = common::JOB_RECORD_TYPE_JOB;
  codec::CopyText(record.packageName, packageName);
  codec::CopyText(record.distributionListPath, listPath);
  ASSERT_EQ(console::WriteJobControlFile(console::JobControlPath(drive_, job), record), console::RC_OK);
}

void TStatusWorld::WriteLog(std::uint16_t job, const std::vector<std::string>& lines) {
  dos::MakeDirectory(console::JobDirectory(job));
  std::string text;
  // Every line gets its CR LF, the last one too. Job 0x101 is written to SD0101.ILF in the
  // directory SD0101.
  for (const std::string& line : lines) text += line + "\r\n";
  const std::string name = console::JobName(job);
  WriteFile(console::JobDirectory(job) + "\\" + name + ".ILF", jobs_test::Bytes(text));
}

void TStatusWorld::DeleteDatabase(const char* fileName) {
  ASSERT_EQ(dos::DeleteFile(common::DatabasePath(drive_, fileName)), dos::DOS_OK);
}

// The dialog runs inside Drive, which plays the steps against it; the lambda writes to a local by
// reference, so it must have finished when Drive returns. Snapshots in seen_ add up over several
// runs in one test.
int TStatusWorld::RunDialog(owl::TDialog* dialog, std::vector<ui::TStep> steps) {
  int result = 0;
  Drive(std::move(steps), [&] { result = application_->ExecDialog(dialog); });
  return result;
}

// Call this before RunDialog. The probe reads the active window, so one probe serves the status,
// details and log dialogs as they open over each other.
void TStatusWorld::SeeOnHelp() {
  onHelp_ = [this] {
    HWND dialog = GetActiveWindow();
    TSeen seen;
    seen.caption = WindowText(dialog);
    seen.rows = ListItems(dialog, console::ID_STATUS_LIST);
    seen.clients = ListItems(dialog, console::ID_STATUS_CLIENTS);
    seen.detailsEnabled = IsWindowEnabled(GetDlgItem(dialog, console::ID_STATUS_DETAILS));
    // Only a dialog with a log control fills this field; for the others it stays empty.
    if (HWND log = GetDlgItem(dialog, console::ID_STATUS_LOG)) seen.log = WindowText(log);
    seen_.push_back(std::move(seen));
  };
}

}  // namespace status_test
