// What a distribution server holds of the jobs scheduled on it, as plain text lines: the job
// directories under \KELVAN\JOBS on its install volume with their files and host folders, the rows
// of NODES.DAT and REPORTS.DAT, and the jobs on KRSD_DIST_JOB_QUEUE.
//
// Invariants: it only reads (the databases are opened read-only, the queue jobs are read, never
// serviced); every row is decoded through its record layout; a database or queue that is missing
// is reported as such and the rest is still shown.
#pragma once

#include <string>
#include <string_view>

#include "tools/kvdemo/demo_setup.h"

namespace kvdemo {

// One line per job directory, file, row and queue job, under a heading line for each part. False
// with `error` set when the server or its install volume cannot be reached.
bool ReportServerStatus(std::string_view server, TReport& report, std::string& error);

}  // namespace kvdemo
