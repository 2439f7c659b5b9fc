// The installer program: its entry, the application object, the main dialog with its three
// install commands and its menu, and the orderly shutdown that undoes the installer's login.
#pragma once

#include "platform/owl/owl.h"

namespace installer {

class TInstallMainDialog : public owl::TDialog {
 public:
  TInstallMainDialog();
  void SetupWindow() override;  // OnInitMainDialog
  void InstallDistributionServer(owl::TMessage& msg);
  void InstallStagingServers(owl::TMessage& msg);
  void InstallConsoleCommand(owl::TMessage& msg);
  void Exit(owl::TMessage& msg);
  void HelpContents(owl::TMessage& msg);
  void HelpGlossary(owl::TMessage& msg);
  void HelpSearch(owl::TMessage& msg);
  void WMClose(owl::TMessage& msg);
  // The buttons that a distribution-server login enables.
  void EnableServerCommands();
  DECLARE_RESPONSE_TABLE(TInstallMainDialog);

 private:
  HWND stagingButton_ = nullptr;
  HWND consoleButton_ = nullptr;
};

class TInstallApplication : public owl::TApplication {
 public:
  TInstallApplication(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
  void InitMainWindow() override;
};

// When the distribution server is logged in it is disconnected; then the record manager is reset.
void ShutdownInstaller();

int InstallerMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

}  // namespace installer
