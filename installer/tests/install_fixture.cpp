// The installer's steps for a test's distribution server: see install_fixture.h.
#include "installer/tests/install_fixture.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "installer/accounts.h"
#include "installer/client_config.h"
#include "installer/database.h"
#include "installer/dist_install.h"
#include "installer/file_tree.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/queues.h"
#include "installer/server_connection.h"
#include "installer/server_files.h"
#include "installer/status_window.h"
#include "platform/dos/ascii.h"
#include "platform/netos/krnetapi.h"
#include "platform/owl/owl.h"
#include "platform/profile/win_profile.h"
#include "platform/recmgr/recmgr.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace installer::testing {
namespace {

constexpr const char* RECORD_MANAGER_OPTIONS = "/m:32/p:2048/f:20/u:2/l:8";

// Changes ASCII letters only; other characters go through dos::ToUpperAscii without a locale's
// rules.
std::string Upper(std::string text) {
  for (char& c : text) c = dos::ToUpperAscii(c);
  return text;
}

// The NEW install's steps on the logged-in server, in its order; an empty text when all went.
std::string InstallSteps(const TDistServerInstall& install, owl::TWindow& main, TInstallStatusDialog* status) {
  // Needs g_install.dist to be logged in already. The steps share that global, and the first one
  // that fails ends the run with its text; what earlier steps made on the server is left there.
  TServerState& dist = g_install.dist;
  const HWND owner = main.HWindow;
  if (LoadInstallVolume(owner, dist.sysDrive, 0) != 0) return "the install volume could not be read";
  // The steps below use the SYS drive as the install drive, so a server whose install volume is
  // another one is refused.
  if (std::strcmp(dist.volumeName, "SYS") != 0) return std::string("the server's install volume is ") + dist.volumeName;
  dist.volumeDrive = dist.sysDrive;
  // Asked before anything is written, so a server that is already installed is left as it was.
  if (IsServerInstalled()) return "the server is installed already";
  SetServerVersionFlags();
  if (GenerateServerConfig(dist.volumeName, dist.name, dist.sysDrive) != 0) return "KVSRVCFG.NET could not be written";
  // Starts from the default parameters. Only consoleUser is filled in below; the job days and
  // retry count written to DISTRIB.JAF stay at their defaults.
  g_distParams = TDistInstallParams{};
  // The network calls work on the connection chosen last, so it is chosen again before further
  // groups of steps in case one of them switched to another.
  KrUseConnection(dist.connection);
  if (CreateProductGroup(PRODUCT_GROUP) != 0) return "the group KELVAN could not be made";

  // What DLG_CUSER's OK does: the user as typed there, upper-cased, with its mail directory.
  const std::string user = Upper(install.consoleUser), password = Upper(install.consolePassword);
  // Kept in the parameters as well because the distribution queues are created for this user
  // further down.
  std::snprintf(g_distParams.consoleUser, sizeof g_distParams.consoleUser, "%s", user.c_str());
  if (CreateObjectDbUser(user, password, dist.name, true) != 0) return "the console user could not be made";
  // The mail directory is made from the object id, which can be looked up only once the user
  // exists.
  std::uint32_t id = 0;
  if (KrLookupObjectId(user, OT_USER, id) != KR_SUCCESS || CreateMailDirectory(id, 0) != 0)
    return "the console user's mail directory could not be made";

  if (CreateSystemUsers(owner, SERVER_TYPE_DISTRIBUTION, status) != 0) return "the system users could not be made";
  KrUseConnection(dist.connection);
  CreateDistributionQueues(g_distParams.consoleUser, owner);
  KrUseConnection(dist.connection);
  // The distribution server gets the staging queues too, under its own name.
  CreateStagingQueues(owner, dist.name);
  if (CreateDirectoryTree(SERVER_TYPE_DISTRIBUTION, status) != 0) return "the directory tree could not be made";
  if (WriteJobAdminFile(owner, dist.volumeDrive, g_distParams.completedJobDays, g_distParams.activeJobDays,
                        g_distParams.maxRetryCount) != 0)
    return "DISTRIB.JAF could not be written";
  // The one copied file the rest of the install stands on: the client configuration file, bare
  // as the installation image holds it.
  std::uint16_t configStatus = 0;
  // For drive F the path is F:\KELVAN\CODE\KVCOMCFG.KVC, whose folder comes from the directory
  // tree made above.
  if (CreateClientConfig(std::string(1, dist.volumeDrive) + ":\\KELVAN\\CODE\\KVCOMCFG.KVC", configStatus) != 0)
    return "KVCOMCFG.KVC could not be made";
  KrUseConnection(dist.connection);
  std::uint32_t product = 0;
  if (KrLookupObjectId(PRODUCT_USER, OT_USER, product) != KR_SUCCESS || SetDistServerTrustees(product) != 0)
    return "the rights of the user KELVAN could not be granted";
  // The creators share one signature and run in this order; the first status other than OK ends
  // the install.
  for (RctStatus (*create)(char) : {CreateClientListDb, CreateClientMapDb, CreateServerListDb, CreateNodesDb,
                                    CreateReportsDb, CreateErrorsDb})
    if (create(dist.volumeDrive) != RCT_STATUS_OK) return "a database could not be made";
  if (SetClientConfigVolume(dist.volumeName, dist.volumeDrive) != 0) return "KVCOMCFG.KVC could not be set to SYS";
  // Some steps return 0 although part of their work failed, as CreateDirectoryTree does for a
  // single directory. The flag is what catches those.
  if (g_install.errorFlag != 0) return std::string("a step failed: ") + g_install.message;
  // Comes last, so WIN.INI names the server only after the other steps have succeeded. A result of
  // 0 means failure here, the reverse of the calls above.
  if (WriteProfileString("kelvan", "distsrvr", dist.name) == 0) return "WIN.INI could not be written";
  return "";
}

// Runs the steps with the installer's main window and its status window up, under a driver that
// has a step for the status window only: any box the steps show is a failure they report, and
// with no step for it the driver aborts the run.
std::string UnderStatusWindow(const std::function<std::string(owl::TWindow&, TInstallStatusDialog*)>& steps) {
  RegisterInstallerResources();
  ui::THeadlessDriver driver({ui::Wait(STATUS_DIALOG)});
  // Attached before the windows are made, so that the driver is there for the first wait.
  driver.Attach();
  std::string error;
  try {
    owl::TWindow main(nullptr, "main");
    if (!main.Create()) {
      error = "the installer's main window could not be made";
    } else {
      auto* status = new TInstallStatusDialog(&main);
      if (!status->Create()) {
        // A dialog that could not be created is deleted directly, while a created one is closed
        // through Destroy.
        delete status;
        error = "the status window could not be made";
      } else {
        error = steps(main, status);
        status->Destroy();
      }
    }
  } catch (const win::TRunAborted& aborted) {
    // An aborted run becomes an ordinary error text, with the installer's last message added, so
    // the detach below still takes place.
    error = std::string("the install stopped: ") + aborted.what() + " (" + g_install.message + ")";
  }
  driver.Detach();
  return error;
}

// Works on g_install.staging and takes the distribution server's name from g_install.dist; both
// must be filled and the staging server logged in before it runs.
std::string StagingSteps(owl::TWindow& main, TInstallStatusDialog* status) {
  TServerState& staging = g_install.staging;
  const HWND owner = main.HWindow;
  KrUseConnection(staging.connection);
  SetServerVersionFlags();
  // The configuration gets the staging server's volume but the distribution server's name.
  if (GenerateServerConfig(staging.volumeName, g_install.dist.name, staging.sysDrive) != 0)
    return "KVSRVCFG.NET could not be written";
  if (CreateSystemUsers(owner, SERVER_TYPE_STAGING, status) != 0) return "the system users could not be made";
  KrUseConnection(staging.connection);
  if (CreateDirectoryTree(SERVER_TYPE_STAGING, status) != 0) return "the directory tree could not be made";
  KrUseConnection(staging.connection);
  CreateStagingQueues(owner, staging.name);
  std::uint16_t configStatus = 0;
  if (CreateClientConfig(std::string(1, staging.volumeDrive) + ":\\KELVAN\\CODE\\KVCOMCFG.KVC", configStatus) != 0)
    return "KVCOMCFG.KVC could not be made";
  KrUseConnection(staging.connection);
  std::uint32_t product = 0;
  if (KrLookupObjectId(PRODUCT_USER, OT_USER, product) != KR_SUCCESS || SetStagingTrustees(product) != 0)
    return "the rights of the user KELVAN could not be granted";
  if (SetClientConfigVolume(staging.volumeName, staging.volumeDrive) != 0) return "KVCOMCFG.KVC could not be set";
  if (g_install.errorFlag != 0) return std::string("a step failed: ") + g_install.message;
  return "";
}

}  // namespace

// Uses g_install as the caller left it and neither logs in nor clears it. It returns true when the
// error text is empty.
bool InstallStagingServerForTests(std::string& error) {
  error = UnderStatusWindow(StagingSteps);
  return error.empty();
}

// Does the whole job from login to logout and clears the installer's globals before and after, so
// what remains is the installed server and the error text.
bool InstallDistServerForTests(const TDistServerInstall& install, std::string& error) {
  g_install = TInstallerState{};
  RctStart(RECORD_MANAGER_OPTIONS);
  TServerState& dist = g_install.dist;
  std::snprintf(dist.name, sizeof dist.name, "%s", Upper(install.server).c_str());
  if (const int rc = ConnectDistServer(nullptr, dist.name, "SUPERVISOR", install.supervisorPassword.c_str(),
                                       dist.connection, dist.previousConnection, dist.alreadyAttached);
      rc != 0) {
    error = "the installer could not log in to " + std::string(dist.name) + " (result " + std::to_string(rc) + ")";
  } else {
    // Set only after a successful login, so the logout below is skipped when there is nothing to
    // log out from. It does run when a step failed.
    g_install.loggedIn = true;
    error = UnderStatusWindow([&](owl::TWindow& main, TInstallStatusDialog* status) {
      return InstallSteps(install, main, status);
    });
  }
  if (g_install.loggedIn)
    DisconnectDistServer(dist.connection, dist.previousConnection, dist.alreadyAttached);
  ResetRecordManager();
  RctStop();
  // Cleared only after the logout, which still needs the connection values kept in g_install.dist.
  g_install = TInstallerState{};
  g_distParams = TDistInstallParams{};
  return error.empty();
}

}  // namespace installer::testing
