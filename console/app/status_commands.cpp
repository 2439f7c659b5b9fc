// The main window's Status menu: the job lists in their three modes and the node status, each a
// modal dialog over the status databases.
#include "console/app/console_resources.h"
#include "console/app/console_window.h"
#include "console/status/job_query_dialog.h"
#include "console/status/node_status_dialog.h"
#include "console/status/status_resources.h"

namespace console {

void TConsoleWindow::ActiveJobs(owl::TMessage&) {
  if (!AnsweredByHelp(HELP_CONSOLE)) RunModal(new TJobQueryDialog(this, JOB_QUERY_ACTIVE));
}

void TConsoleWindow::CompletedJobs(owl::TMessage&) {
  if (!AnsweredByHelp(HELP_CONSOLE)) RunModal(new TJobQueryDialog(this, JOB_QUERY_COMPLETED));
}

void TConsoleWindow::ProblemJobs(owl::TMessage&) {
  if (!AnsweredByHelp(HELP_CONSOLE)) RunModal(new TJobQueryDialog(this, JOB_QUERY_PROBLEM));
}

void TConsoleWindow::NodeStatus(owl::TMessage&) {
  if (!AnsweredByHelp(HELP_CONSOLE)) RunModal(new TNodeStatusDialog(this));
}

}  // namespace console
