// The console's main window: the packages and the distribution lists of the packages directory,
// and the commands on them. Its WM_INITDIALOG is the console's start-up (attach, login, drive,
// database test) and its WM_DESTROY the shutdown.
//
// Invariants: list 102 shows the package list's display texts in list order, so its selection
// index is a list position; the record manager's client runs from start-up to shutdown, also when
// the start-up failed; a drive the start-up mapped is unmapped at shutdown, on the connection that
// mapped it, whether or not the start-up went on; a failed start-up closes the window.
#pragma once

#include <cstdint>

#include "common/job_records.h"
#include "console/console_state.h"
#include "console/del_notify_list_box.h"
#include "platform/owl/owl.h"

namespace console {

class TConsoleWindow : public owl::TDialog {
 public:
  TConsoleWindow();
  ~TConsoleWindow() override;

  // ---- start-up and shutdown ---------------------------------------------------------------
  void StartConsole(owl::TMessage& msg);
  void StopConsole(owl::TMessage& msg);
  // 0, or the failure (its message shown): -1 for a workstation that is not set up or a user who
  // is no console user, the login dialog's end code, or the network's or the mapping's result.
  int AttachDistributionServer();

  // ---- the package list --------------------------------------------------------------------
  virtual void ReloadPackageList();
  virtual void DeleteDistributionList();
  // Refills list 106 with the distribution lists of the packages directory.
  void FillDistributionLists();
  PackageRecord* SelectedPackage() const;
  void SelectPackageByText(const char* text);
  PackageRecord* PackageList() const { return packages_; }

  // What New and Open Package do with the record the package dialog filled: the package file is
  // created (first free KRnnnn.JCF) or written over, the list reloaded and the entry selected.
  // A failure shows the code's message with the package file's path. True on success.
  bool StoreNewPackage(const PackageRecord& filled);
  bool StoreOpenedPackage(const PackageRecord& filled);

  // ---- messages and commands ---------------------------------------------------------------
  void PaintBackground(owl::TMessage& msg);
  void EnterMenuHelpMode(owl::TMessage& msg);
  void DeleteSelectedEntry(owl::TMessage& msg);
  void PackageListNotify(owl::TMessage& msg);
  void DistListNotify(owl::TMessage& msg);
  void ScheduleDistribution(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  void NewPackage(owl::TMessage& msg);
  void OpenPackage(owl::TMessage& msg);
  void DeletePackage(owl::TMessage& msg);
  void CancelJob(owl::TMessage& msg);
  void Unused(owl::TMessage& msg);
  void ContentsLists(owl::TMessage& msg);
  void Scripts(owl::TMessage& msg);
  void DistributionLists(owl::TMessage& msg);
  void ActiveJobs(owl::TMessage& msg);
  void CompletedJobs(owl::TMessage& msg);
  void ProblemJobs(owl::TMessage& msg);
  void NodeStatus(owl::TMessage& msg);
  void HelpContents(owl::TMessage& msg);
  void HelpGlossary(owl::TMessage& msg);
  void HelpSearch(owl::TMessage& msg);
  void About(owl::TMessage& msg);
  void Exit(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TConsoleWindow);

  std::uint16_t helpMode = 0;
  std::uint16_t driveMapped = 0;
  int lastListSel = -1;
  int lastPackageSel = -1;

 private:
  // Runs a modal dialog (and deletes it): its end code. One that cannot be made is reported with
  // message 39 when asked, and gives owl::EXEC_FAILED.
  int RunModal(owl::TDialog* dialog, bool reportFailure = true);
  // In help mode a command opens help at its context instead of running: true when it did.
  bool AnsweredByHelp(UINT context);
  void ShowHelp(UINT command, UINT_PTR data);
  // The distribution list editor on the list of that name (empty: an untitled list); list 106 is
  // refilled afterwards.
  void RunDistListEditor(const char* listName);
  // The selection rules of both lists (a click on the selected entry deselects it).
  void ListNotify(owl::TListBox& list, int& lastSel, int& savedSel, owl::TMessage& msg);
  bool StorePackage(const common::JobControlRecord& record, const char* displayText, bool create,
                    const char* existingPath);

  TDelNotifyListBox* packageBox_;
  TDelNotifyListBox* listBox_;
  PackageRecord* packages_ = nullptr;
  std::uint16_t connection_ = 0;  // the distribution server's, which mapped the console drive
};

// The selections remembered across a deselecting click, console-wide.
extern int savedPackageSel;
extern int savedListSel;

}  // namespace console
