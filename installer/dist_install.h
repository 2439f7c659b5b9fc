// The distribution-server install behind the main dialog's first button: the login, the install
// volume's mapping and choice, the disk-space check, the timing parameters and the console user,
// then either the whole install of a new server under the status window (NEW), the new parameters
// of an installed one (MODIFY), or only the login of an installed server.
//
// Invariants: a run that stops before the status window disconnects the server and clears the
// login; once the status window is up only a confirmed Cancel stops it, every other failure is
// logged, sets the error flag and ends in the error variant of the final message. MODIFY keeps the
// job counter of DISTRIB.JAF and the queues with their waiting jobs: only missing queues and
// missing members are added.
#pragma once

#include <cstdint>

#include "console/filter_edits.h"
#include "installer/install_state.h"
#include "platform/owl/owl.h"

namespace installer {

class TInstallMainDialog;

inline constexpr const char* DIST_PARAMS_DIALOG = "DLG_DSINST";
inline constexpr const char* CONSOLE_USER_DIALOG = "DLG_CUSER";
inline constexpr int ID_DSINST_COMPLETED = 103;
inline constexpr int ID_DSINST_ACTIVE = 104;
inline constexpr int ID_DSINST_RETRIES = 105;
inline constexpr int ID_CUSER_NAME = 103;
inline constexpr int ID_CUSER_PASSWORD = 104;
inline constexpr int HELP_DSINST = 18;
inline constexpr int HELP_CUSER = 20;

// The parameters of the distribution-server install, kept for the rest of the installer run.
struct TDistInstallParams {
  std::uint32_t completedJobDays = 7;
  std::uint32_t activeJobDays = 7;
  std::uint16_t maxRetryCount = 10;
  bool installed = false;  // false: NEW
  char consoleUser[SERVER_NAME_LIMIT + 1] = {};
};

extern TDistInstallParams g_distParams;

// DLG_DSINST: OK stores the three numbers (an empty edit gives 0).
class TDistServerParamsDialog : public owl::TDialog {
 public:
  explicit TDistServerParamsDialog(owl::TWindowsObject* parent);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TDistServerParamsDialog);

 private:
  console::TCharSetEdit* completed_;
  console::TCharSetEdit* active_;
  console::TCharSetEdit* retries_;
};

// DLG_CUSER: OK makes the console user with its mail directory on the distribution server and
// closes; an empty name, an existing user or a failed creation keeps the dialog open.
class TConsoleUserDialog : public owl::TDialog {
 public:
  explicit TConsoleUserDialog(owl::TWindowsObject* parent);
  void SetupWindow() override;
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TConsoleUserDialog);
};

// The handler of button 102.
void InstallDistributionServer(TInstallMainDialog* mainDialog);

// The two dialogs' templates; RegisterInstallerResources calls it.
void RegisterDistInstallResources();

}  // namespace installer
