// Reading the status databases for the queries: see status_scan.h.
#include "console/status/status_scan.h"

#include <string>

#include "common/database_files.h"
#include "console/console_state.h"
#include "console/job_names.h"
#include "console/record_files.h"
#include "platform/format/format.h"
#include "platform/win/win.h"

namespace console {

RctStatus OpenStatusDb(const char* fileName, void*& positionBlock) {
  return DbOpen(common::DatabasePath(g_console.consoleDrive, fileName), RCT_MODE_NORMAL, positionBlock);
}

common::JobControlRecord ReadListedJob(HWND owner, std::uint16_t jobNumber, const char* failedText) {
  common::JobControlRecord job;
  const std::string path = JobControlPath(g_console.consoleDrive, jobNumber);
  if (ReadJobControlFile(path, job) != RC_OK) {
    ShowStatusError(owner, format::Format(failedText, {path}));
    // The record is cleared again so that the caller gets zeroes whatever the failed read left in
    // it. Callers can go on and show a row with blank names.
    job = common::JobControlRecord{};
  }
  return job;
}

void ShowStatusError(HWND owner, std::string_view text) {
  // A string_view need not end in a NUL, which MessageBox requires, hence the copy.
  const std::string box(text);
  MessageBox(owner, box.c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace console
