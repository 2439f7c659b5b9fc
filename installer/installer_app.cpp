// The installer program: see installer_app.h.
#include "installer/installer_app.h"

#include <cstdio>

#include "console/modal_dialog.h"
#include "installer/console_install.h"
#include "installer/database.h"
#include "installer/dist_install.h"
#include "installer/file_copies.h"
#include "installer/install_log.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/login_dialogs.h"
#include "installer/server_connection.h"
#include "installer/staging_install.h"
#include "platform/recmgr/recmgr.h"

namespace installer {
namespace {

// Starts the installer, shows its main dialog and undoes the login at the end. InstallerMain
// rotates the log, works out the install directory, copies the client files from it and registers
// the resources before the application runs, and each of these steps relies on the ones before it
// being in this order. The main dialog only forwards its buttons to the install steps, which share
// g_install. Both ways of leaving the dialog pass through ShutdownInstaller.
constexpr const char* CLIENT_LIBRARIES[] = {"KRNETAPI.DLL", "BWCC.DLL", "WRCTCALL.DLL"};
constexpr const char* HELP_FILE_NAME = "KVIHELP.HLP";

void CopyClientLibraries() {
  char windows[129];
  GetWindowsDirectory(windows, sizeof windows);
  // The longest source is 255 + 11 + 12 characters and the longest target 128 + 1 + 12, so both
  // fit.
  char source[400], target[300];
  for (const char* library : CLIENT_LIBRARIES) {
    // No separator follows installDir because InstallDirectoryOf ends it with a backslash: "A:\"
    // gives "A:\KELVAN\BIN\BWCC.DLL".
    std::snprintf(source, sizeof source, "%sKELVAN\\BIN\\%s", g_install.installDir, library);
    std::snprintf(target, sizeof target, "%s\\%s", windows, library);
    CopyClientLibrary(source, target, true);
  }
  // The help file lies in the install directory itself, not in KELVAN\BIN. The WinHelp calls below
  // name it without a path, and the Windows directory is one of the places searched for it.
  std::snprintf(source, sizeof source, "%s%s", g_install.installDir, HELP_FILE_NAME);
  std::snprintf(target, sizeof target, "%s\\%s", windows, HELP_FILE_NAME);
  CopyClientLibrary(source, target, true);
}

}  // namespace

// WM_CLOSE has its own entry so that closing from the system menu also runs the shutdown that File
// Exit runs.
DEFINE_RESPONSE_TABLE(TInstallMainDialog, owl::TDialog)
  EV_CHILD(ID_INSTALL_DIST, InstallDistributionServer),
  EV_CHILD(ID_INSTALL_STAGING, InstallStagingServers),
  EV_CHILD(ID_INSTALL_CONSOLE, InstallConsoleCommand),
  EV_COMMAND(CM_FILE_EXIT, Exit),
  EV_COMMAND(CM_HELP_CONTENTS, HelpContents),
  EV_COMMAND(CM_HELP_GLOSSARY, HelpGlossary),
  EV_COMMAND(CM_HELP_SEARCH, HelpSearch),
  EV_MESSAGE(WM_CLOSE, WMClose),
END_RESPONSE_TABLE;

TInstallMainDialog::TInstallMainDialog() : owl::TDialog(nullptr, MAIN_DIALOG) {}

void TInstallMainDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  // The buttons can be looked up only after the base SetupWindow, when the dialog's controls
  // exist.
  stagingButton_ = GetDlgItem(HWindow, ID_INSTALL_STAGING);
  consoleButton_ = GetDlgItem(HWindow, ID_INSTALL_CONSOLE);
  // Both commands work from the distribution server, so they stay disabled until
  // EnableServerCommands is called.
  EnableWindow(stagingButton_, FALSE);
  EnableWindow(consoleButton_, FALSE);
  char caption[80];
  std::snprintf(caption, sizeof caption, "Kelvaro Vantorim Installation and Configuration (v%s)", "3.01");
  SetCaption(caption);
}

void TInstallMainDialog::EnableServerCommands() {
  EnableWindow(stagingButton_, TRUE);
  EnableWindow(consoleButton_, TRUE);
}

// The namespace prefix is needed here and in the next handler: without it the member of the same
// name would hide the free function.
void TInstallMainDialog::InstallDistributionServer(owl::TMessage&) { installer::InstallDistributionServer(this); }

void TInstallMainDialog::InstallStagingServers(owl::TMessage&) { installer::InstallStagingServers(this); }

void TInstallMainDialog::InstallConsoleCommand(owl::TMessage&) { InstallConsole(this); }

void TInstallMainDialog::Exit(owl::TMessage&) {
  ShutdownInstaller();
  CloseWindow(IDOK);
}

void TInstallMainDialog::WMClose(owl::TMessage& msg) {
  ShutdownInstaller();
  owl::TDialog::WMClose(msg);
}

void TInstallMainDialog::HelpContents(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_CONTENTS); }
void TInstallMainDialog::HelpGlossary(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_GLOSSARY); }
void TInstallMainDialog::HelpSearch(owl::TMessage&) {
  // HELP_PARTIALKEY takes a pointer to key text, where the two calls above pass a topic number.
  WinHelp(HWindow, HELP_FILE, HELP_PARTIALKEY, reinterpret_cast<UINT_PTR>(""));
}

TInstallApplication::TInstallApplication(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show)
    : owl::TApplication("Installation", instance, previous, commandLine, show) {}

// The dialog is built from the MAIN_DIALOG template, so the resources must be registered before
// Run gets here.
void TInstallApplication::InitMainWindow() { MainWindow = new TInstallMainDialog(); }

void ShutdownInstaller() {
  // A login refused for lack of rights was already disconnected by the login dialog, which clears
  // loggedIn, so it is not disconnected again here.
  if (g_install.loggedIn)
    DisconnectDistServer(g_install.dist.connection, g_install.dist.previousConnection, g_install.dist.alreadyAttached);
  ResetRecordManager();
  RctStop();
}

int InstallerMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  RotateInstallLog();
  char module[256] = {};
  // GetModuleFileName returns 0 on failure. The null passed on then makes InstallDirectoryOf fall
  // back to "A:\".
  const int length = GetModuleFileName(instance, module, sizeof module);
  std::snprintf(g_install.installDir, sizeof g_install.installDir, "%s",
                InstallDirectoryOf(length > 0 ? module : nullptr).c_str());
  CopyClientLibraries();
  RegisterInstallerResources();
  TInstallApplication app(instance, previous, commandLine, show);
  app.Run();
  return app.Status;
}

}  // namespace installer
