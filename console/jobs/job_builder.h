// The distribution job builder: lays a job down as its job directory under \KELVAN\JOBS.
//
// The build draws the job number, makes "SDxxxx", copies the package's script, its distribution
// list with every client list ("CDF%4.4X.CDF") and every file of its contents list into FILES
// (named "%08.08u" from 00000000, with the job's own contents list "SDxxxx.SCF"), and writes the
// job control file last, its paths rewritten to the copies without a drive letter. It runs with
// the console's drive current, inside the job directory, and restores the previous current
// directory. A build that fails once the directory exists removes it again; the job number stays
// used either way. Every step shows its own failure message (a cancelled copy shows none).
#pragma once

#include <cstdint>
#include <string_view>

#include "common/job_records.h"
#include "console/result_codes.h"
#include "platform/win/windows.h"

namespace console {

// `window` is the console's main window, disabled while the copy window is up. `job` is the record
// filled from the package; the builder works on its own copy. jobNumber is set as soon as it is
// drawn. 0, or the failing step's code.
ConsoleResult BuildDistributionJob(HWND window, std::string_view packageBaseName, const common::JobControlRecord& job,
                                   std::uint16_t& jobNumber);

// Copies the distribution list to destinationListName (relative to the job directory, which is
// current) with each client list copied beside it and the entries pointing at the copies. In an
// OS-upgrade job, job.flags becomes exactly JOB_FLAG_OS_UPGRADE and a server with a client list
// (561) or the console's own distribution server (562) stops the copy.
ConsoleResult CopyDistributionList(HWND window, common::JobControlRecord& job, std::string_view sourceListPath,
                                   std::string_view destinationListName, std::string_view jobDirectory);

// Copies every file of the package's contents list into filesDirectory as "%08.08u" and writes the
// job's contents list (jobContentsListName, relative to the job directory) with the entries
// rewritten to the copies.
ConsoleResult CopyPackageFiles(HWND window, std::string_view packageBaseName, std::string_view filesDirectory,
                               std::string_view sourceContentsList, std::string_view jobContentsListName);

}  // namespace console
