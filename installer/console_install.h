// The console install: the console's drive letter for the distribution server's install volume,
// the WIN.INI entry that names the console's distribution server, and the console's Program
// Manager group made over plain DDE, one command in flight at a time.
//
// Invariants: the console drive maps the root of the install volume on the distribution server's
// connection; the profile entry is written before the conversation, so it stands even when Program
// Manager is not running; the conversation has one partner, and acknowledges from other windows
// are ignored.
#pragma once

#include "console/filter_edits.h"
#include "platform/owl/owl.h"

namespace installer {

inline constexpr const char* PROGMAN_GROUP = "Kelvaro Vantorim 3.0";

class TConsoleDriveDialog : public owl::TDialog {
 public:
  explicit TConsoleDriveDialog(owl::TWindowsObject* parent);
  void SetupWindow() override;
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TConsoleDriveDialog);

 private:
  // Steps 2-4 of OK: true when `letter` becomes the console drive.
  bool ChooseDrive(char letter);
  console::TCharSetEdit* drive_;
};

class TProgmanDdeDialog : public owl::TDialog {
 public:
  explicit TProgmanDdeDialog(owl::TWindowsObject* parent);
  void SetupWindow() override;  // StartProgmanConversation
  void StartProgmanConversation();
  void OnProgmanAck(owl::TMessage& msg);
  void OnProgmanTerminate(owl::TMessage& msg);
  void Cancel(owl::TMessage& msg) override;
  DECLARE_RESPONSE_TABLE(TProgmanDdeDialog);

 private:
  void SetStatus(const char* text);
  void SendCommand(const char* command, int nextState);
  void FreeCommand();
  void Terminate();
  int state_ = 0;  // 0 none, 1 initiating, 2 delete-group sent, 3 create-group sent, 4/5 items sent
  HWND progman_ = nullptr;
  HGLOBAL command_ = nullptr;
  bool terminating_ = false;
};

// Runs DLG_CON and, after OK, DLG_DDE; the result of DLG_CON.
int InstallConsole(owl::TWindowsObject* mainDialog);

}  // namespace installer
