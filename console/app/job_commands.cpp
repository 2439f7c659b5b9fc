// The main window's commands that run the job code. Scheduling: the selected package and
// distribution list are joined into a job record, the distribution dialog asks when and how, the
// job builder lays the job down and the submission records and announces it. Cancelling: the
// Cancel Job dialog over the job queue.
#include <ctime>
#include <string>

#include "console/app/console_resources.h"
#include "console/app/console_window.h"
#include "console/job_names.h"
#include "console/jobs/cancel_job.h"
#include "console/jobs/job_builder.h"
#include "console/jobs/submission.h"
#include "console/path_helpers.h"
#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/format/format.h"

namespace console {
namespace {

constexpr int LIST_NAME_ROOM = 25;  // a list's name, up to 24 characters

common::JobControlRecord JobRecordOf(const PackageRecord& package, const char* listName) {
  common::JobControlRecord job;
  job.flags = package.flags;
  job.recordType = common::JOB_RECORD_TYPE_JOB;
  codec::CopyText(job.packageName, codec::TextOf(package.name));
  codec::CopyText(job.version, codec::TextOf(package.version));
  codec::CopyText(job.distributionServer, codec::TextOf(g_console.distServerName));
  codec::CopyText(job.distributionListPath,
                  format::Format("%s\\%s.sdf", {codec::TextOf(g_console.packagesDir), listName}));
  codec::CopyText(job.contentsListPath, codec::TextOf(package.contentsListName));
  codec::CopyText(job.scriptPath, codec::TextOf(package.scriptName));
  return job;
}

}  // namespace

void TConsoleWindow::ScheduleDistribution(owl::TMessage&) {
  PackageRecord* package = SelectedPackage();
  char listName[LIST_NAME_ROOM] = {};
  if (package == nullptr || listBox_->GetSelIndex() < 0 || listBox_->GetSelString(listName, sizeof listName) <= 0) {
    MessageBox(HWindow, "A package and distribution list must be selected for distribution.", "Warning",
               MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  std::tm time{};
  if (RunModal(new TDistributionDialog(this, *package, listName, time)) != IDOK) return;

  const common::JobControlRecord job = JobRecordOf(*package, listName);
  dos::SetCurrentDrive(g_console.consoleDrive);
  const std::string baseName = BaseNameNoExt(codec::TextOf(package->packageFilePath));
  std::uint16_t jobNumber = 0;
  if (BuildDistributionJob(HWindow, baseName, job, jobNumber) != RC_OK) return;
  SubmitDistributionJob(HWindow, QueueJobFilePath(jobNumber), time);
}

void TConsoleWindow::CancelJob(owl::TMessage&) {
  if (!AnsweredByHelp(HELP_CANCEL_JOB)) RunModal(new TCancelJobDialog(this));
}

}  // namespace console
