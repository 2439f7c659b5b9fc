// The job lists of the Status menu (active, completed and problem jobs) and the node rows of one
// job, read from REPORTS.DAT, NODES.DAT and ERRORS.DAT and the jobs' control files. Nothing is
// written anywhere; each list is read once, when its dialog opens.
//
// Invariants: a job list row's item data is its job number; a job detail row's item data is the
// index of its node's full name, so the script log is searched under the node's own name however
// long it is; the log text block is the dialog's and is freed with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/status_records.h"
#include "platform/owl/owl.h"

namespace console {

class TJobQueryDialog : public owl::TDialog {
 public:
  TJobQueryDialog(owl::TWindowsObject* parent, std::uint16_t queryMode);

  void InitJobQuery(owl::TMessage& msg);
  void JobListNotify(owl::TMessage& msg);
  void Details(owl::TMessage& msg);
  void Print(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TJobQueryDialog);

  std::uint16_t QueryMode() const { return queryMode_; }
  const std::string& SelectedRow() const { return selectedRow_; }

 private:
  void FillJobList();
  void FillProblemJobs();
  void AddJobRow(const common::ReportRecord& report);

  std::uint16_t queryMode_;
  std::string selectedRow_;  // empty until the user chooses a row
  owl::TListBox* rows_;
};

class TJobDetailDialog : public owl::TDialog {
 public:
  TJobDetailDialog(owl::TWindowsObject* parent, std::uint16_t jobNumber, std::uint16_t queryMode);
  ~TJobDetailDialog() override;

  void InitJobDetails(owl::TMessage& msg);
  void DetailListNotify(owl::TMessage& msg);
  void Details(owl::TMessage& msg);
  void Print(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  void CloseOnDoubleClick(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TJobDetailDialog);

  const char* LogText() const { return logText_; }
  const std::string& LogNodeName() const { return logNodeName_; }

 private:
  void FillJobDetails();
  // Takes the selected row and tells whether its section of the script log was found.
  bool TakeSelectedRow();
  bool ReadIlfSection();

  std::uint16_t queryMode_;
  std::uint16_t jobNumber_;
  std::string selectedRow_;
  std::string logNodeName_;
  char* logText_ = nullptr;  // a memory block of LOG_BLOCK_SIZE, or none
  std::vector<std::string> nodeNames_;
  owl::TListBox* rows_;
};

}  // namespace console
