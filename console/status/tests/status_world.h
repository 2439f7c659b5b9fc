// The status queries' world: the job tests' distribution server (console drive, catalogue, status
// databases, queue, main window) with ERRORS.DAT beside NODES.DAT and REPORTS.DAT, and helpers that
// put rows, job control files and script logs there and read a shown dialog's lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/status_records.h"
#include "console/jobs/tests/job_world.h"

namespace status_test {

// 12/24/26 18:30 and 12/25/26 09:05, UTC.
inline constexpr std::uint32_t DEC_24_1830 = 1798137000;
inline constexpr std::uint32_t DEC_25_0905 = 1798189500;

// Node status codes of the fixtures and their catalogue texts.
inline constexpr std::uint16_t SCRIPT_OK = 22;      // "Script execution successful"
inline constexpr std::uint16_t SCRIPT_FAILED = 35;  // "Script execution failed"
inline constexpr std::uint16_t AWAITING = 36;       // "Awaiting scheduled distribution time..."

common::ReportRecord Report(std::uint16_t job, std::uint32_t scheduled, std::uint16_t nodes, std::uint16_t succeeded,
                            std::uint16_t failed);
common::NodeRecord Node(std::uint16_t job, std::string_view name, std::string_view parent, std::uint32_t time,
                        std::uint16_t status, std::uint16_t detail = 0);

// A list's items with their item data.
using TListItems = std::vector<std::pair<std::string, std::uint32_t>>;
TListItems ListItems(HWND dialog, int control);
std::vector<std::string> ListTextsOf(const TListItems& items);
std::string WindowText(HWND window);
// The contexts of the help requests made so far, in order.
std::vector<UINT_PTR> HelpContexts();

class TStatusWorld : public jobs_test::TJobWorld {
 protected:
  void SetUp() override;

  void InsertReport(const common::ReportRecord& report);
  void InsertNode(const char* fileName, const common::NodeRecord& node);
  // "\KELVAN\JOBS\SDxxxx\SDxxxx.JCF" with the package name and distribution list path.
  void WriteJob(std::uint16_t job, std::string_view packageName, std::string_view listPath);
  // The job's script log, lines joined with CR LF.
  void WriteLog(std::uint16_t job, const std::vector<std::string>& lines);
  void DeleteDatabase(const char* fileName);

  // Runs the dialog with the steps; the probe runs when its Help is clicked, on the dialog shown.
  int RunDialog(owl::TDialog* dialog, std::vector<ui::TStep> steps);
  // A probe that keeps the shown dialog's caption and list items (and whether Details is enabled).
  struct TSeen {
    std::string caption;
    TListItems rows;
    TListItems clients;
    bool detailsEnabled = false;
    std::string log;
  };
  std::vector<TSeen> seen_;
  void SeeOnHelp();
};

}  // namespace status_test
