// Scheduling a built job: the distribution dialog that asks for the date, time and method, and the
// submission that records the job's node and report rows and announces it as one queue job on
// KRSD_DIST_JOB_QUEUE.
//
// Invariants: the rows are written before the queue is touched and stay whatever the queue does;
// each row is one committed insert (the node rows of a job through one open of NODES.DAT, or a
// row's own open and close when that open failed), and only rows that were inserted are counted
// in the report; a job is reported as submitted only when its queue job was created and started,
// and a queue job that could not be started is removed again.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

#include "console/console_state.h"
#include "console/filter_edits.h"
#include "console/result_codes.h"
#include "platform/netos/krnetapi.h"
#include "platform/owl/owl.h"

namespace console {

inline constexpr const char* DIST_JOB_QUEUE_NAME = "KRSD_DIST_JOB_QUEUE";
inline constexpr std::uint16_t JOB_QUEUE_OBJECT_TYPE = 10;

// 28 or 29 (a year divisible by 4) for February (month 1), 30 for April, June, September and
// November, 31 otherwise; month 0-11.
int DaysInMonth(int month, int year);

// The current local time, by the layers' clock and the process's TZ.
std::tm CurrentLocalTime();

class TDistributionDialog : public owl::TDialog {
 public:
  static constexpr const char* RESOURCE_NAME = "DLG_DISTRIB";
  enum : int {
    ID_MONTH = 104,
    ID_DAY = 105,
    ID_YEAR = 106,
    ID_HOUR = 107,
    ID_MINUTE = 108,
    ID_PULL = 112,
    ID_PUSH = 113,
    ID_PACKAGE = 120,
    ID_LIST = 121,
    ID_HELP = 998,
  };
  static constexpr UINT HELP_CONTEXT_ID = 230;

  // Sets or clears JOB_FLAG_PUSH in `package` and fills `time` on OK; both untouched otherwise.
  TDistributionDialog(owl::TWindowsObject* parent, PackageRecord& package, std::string_view listName, std::tm& time);

  void InitDistributionDialog(owl::TMessage& msg);
  void AcceptDistribution(owl::TMessage& msg);
  void UpdateDayList(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TDistributionDialog);

 private:
  void FillDayList(int month, int year, int selectDay);
  int SelectedNumber(owl::TListBox* list) const;

  PackageRecord& package_;
  char listName_[49] = {};
  std::tm& time_;
  owl::TStatic* packageText_;
  owl::TStatic* listText_;
  owl::TComboBox* monthList_;
  owl::TComboBox* dayList_;
  owl::TComboBox* yearList_;
  TNumberEdit* hourEdit_;
  TNumberEdit* minuteEdit_;
  owl::TRadioButton* pull_;
  owl::TRadioButton* push_;
};

// Records the job's rows and puts its queue job on the queue, held, then started; shows message 68
// on success. `jobControlPath` is "\KELVAN\JOBS\SDxxxx\SDxxxx.JCF" on the current drive. 0, or the
// network result that failed (its message shown: 97 for the queue lookup, 69 for the create and
// the start).
KrResult SubmitDistributionJob(HWND window, std::string_view jobControlPath, const std::tm& time);

// One node row per server and client of the job's distribution list, then the report row with the
// number of nodes: each client row that was inserted, and each server without a client list whose
// row was inserted.
void RecordJobNodes(HWND window, std::string_view jobControlPath, const std::tm& time);

// 0 when the row was inserted; RC_READ_FAILED when NODES.DAT could not be opened, RC_WRITE_FAILED
// when the insert failed (each with its box shown). A failed close is shown and does not undo the row.
ConsoleResult InsertNodeRecord(HWND window, std::uint16_t jobNumber, std::string_view jobControlPath,
                               std::string_view nodeName, std::string_view parentServer, const std::tm& time);
// The same for the report row in REPORTS.DAT, with the job control file's package name.
ConsoleResult InsertReportRecord(HWND window, std::uint16_t jobNumber, std::string_view jobControlPath,
                                 const std::tm& time, std::uint16_t nodeCount);

// The queue job entry of a job: any job server, the target time of `time` (second 0), type 256, the
// job control file's path in the client record area.
DistQueueJobRecord MakeQueueJobRecord(std::string_view jobControlPath, const std::tm& time);

}  // namespace console
