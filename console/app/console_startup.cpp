// The console's start-up and shutdown, on the main window's WM_INITDIALOG and WM_DESTROY: the
// record manager's client, the attachment and login to the distribution server, the console drive
// on its install volume, the presence test of the two list databases, and the lists.
#include <string>

#include "catalogue/catalogue_ids.h"
#include "common/database_files.h"
#include "console/app/console_resources.h"
#include "console/app/console_window.h"
#include "console/app/login_dialog.h"
#include "console/app/package_list.h"
#include "console/database.h"
#include "console/job_names.h"
#include "console/messages.h"
#include "console/result_codes.h"
#include "console/server_config.h"
#include "platform/codec/codec.h"
#include "platform/format/format.h"
#include "platform/netos/krnetapi.h"
#include "platform/profile/win_profile.h"
#include "platform/recmgr/recmgr.h"

namespace console {
namespace {

constexpr const char* RECORD_MANAGER_OPTIONS = "/m:32/p:2048/f:20/u:2/l:8";
constexpr const char* JOB_QUEUE_NAME = "KRSD_DIST_JOB_QUEUE";
constexpr std::uint16_t JOB_QUEUE_TYPE = 10;
constexpr int LOGIN_OK = 1;

void ShowExclamation(HWND owner, const std::string& text) {
  MessageBox(owner, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

// Opens a database read-only and closes it again: the record manager's status.
RctStatus TestDatabase(const char* path) {
  void* positionBlock = nullptr;
  const RctStatus status = DbOpen(path, RCT_MODE_READ_ONLY, positionBlock);
  if (status == RCT_STATUS_OK) DbClose(positionBlock);
  return status;
}

void BuildConsolePaths() {
  const char drive = g_console.consoleDrive;
  codec::CopyText(g_console.packagesDir, format::Format("%c:%s", {drive, PACKAGES_DIRECTORY}));
  codec::CopyText(g_console.serverDbPath, common::DatabasePath(drive, common::SERVER_LIST_DB_FILE));
  codec::CopyText(g_console.clientDbPath, common::DatabasePath(drive, common::CLIENT_LIST_DB_FILE));
}

}  // namespace

void TConsoleWindow::StartConsole(owl::TMessage& msg) {
  WMInitDialog(msg);
  helpMode = 0;
  driveMapped = 0;
  g_console.consoleDrive = 0;
  g_console.mainWindow = HWindow;
  RctStart(RECORD_MANAGER_OPTIONS);

  if (AttachDistributionServer() != 0) {
    PostMessage(HWindow, WM_CLOSE, 0, 0);
    return;
  }
  BuildConsolePaths();
  for (const char* path : {g_console.serverDbPath, g_console.clientDbPath}) {
    if (const RctStatus status = TestDatabase(path); status != RCT_STATUS_OK) {
      ShowStringMessage(HWindow, RC_OPEN_FAILED, catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION, path, status);
      PostMessage(HWindow, WM_CLOSE, 0, 0);
      return;
    }
  }
  ReloadPackageList();
  FillDistributionLists();
}

int TConsoleWindow::AttachDistributionServer() {
  GetProfileString("kelvan", "distsrvr", "", g_console.distServerName, sizeof g_console.distServerName);
  const std::string_view server = codec::TextOf(g_console.distServerName);
  if (server.empty()) {
    ShowExclamation(HWindow,
                    "This workstation is not setup as a Kelvaro Vantorim Console.\nPlease run install before continuing.");
    return -1;
  }

  std::uint16_t connection = 0;
  const KrResult attached = KrAttachServer(server, connection);
  if (attached == KR_ALREADY_ATTACHED) {
    KrUseConnection(connection);
    const std::uint16_t number = KrOwnConnectionNumber();
    char user[LOGIN_USER_LIMIT + 1] = {};
    std::uint16_t type = 0;
    std::uint32_t id = 0;
    std::uint8_t loginTime[8] = {};
    if (KrGetConnectionUser(number, user, type, id, loginTime) != KR_SUCCESS || !IsConsoleUser(user)) {
      ShowExclamation(HWindow,
                      "In order to run the Kelvaro Vantorim Administration Console you must be attached to the "
                      "Distribution Server as a valid console user.");
      return -1;
    }
  } else if (attached == KR_SUCCESS) {
    KrUseConnection(connection);
    const int result = RunModal(new TServerLoginDialog(this, connection));
    if (result != LOGIN_OK) {
      // The attachment is the console's own: it does not outlive a login that did not happen.
      if (connection != 0) KrDetachServer(connection);
      return result;
    }
    KrUseConnection(connection);
    connection = KrCurrentConnection();
  } else {
    ShowStringMessage(HWindow, catalogue::MSG_ATTACH_FAILED, catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION, server,
                      attached);
    return attached;
  }
  connection_ = connection;

  std::uint32_t queueId = 0;
  if (const KrResult rc = KrLookupObjectId(JOB_QUEUE_NAME, JOB_QUEUE_TYPE, queueId); rc != KR_SUCCESS) {
    ShowStringMessage(HWindow, catalogue::MSG_QUEUE_ERROR, catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION,
                      JOB_QUEUE_NAME, rc);
    return rc;
  }

  const ConsoleResult mapped = ReadServerConfig(connection, g_console.consoleDrive, g_console.installVolume);
  // Whatever the result, a drive that is still mapped is released at exit.
  if (g_console.consoleDrive != 0) driveMapped = 1;
  if (mapped != RC_OK) {
    ShowExclamation(HWindow, format::Format("Unable to map a drive on server %s.\nrc = %d", {server, mapped}));
    return mapped;
  }
  return 0;
}

void TConsoleWindow::StopConsole(owl::TMessage& msg) {
  if (driveMapped != 0 && g_console.consoleDrive != 0) {
    // Only the console's own mapping goes: the letter may have been mapped anew by someone else.
    std::uint16_t owner = 0;
    std::uint8_t handle = 0;
    char letter = g_console.consoleDrive;
    if (KrQueryDrive(static_cast<std::uint16_t>(letter - 'A'), owner, handle) == KR_SUCCESS && owner == connection_)
      KrMapDrive(connection_, 0, "", KR_REMOVE_DRIVE, 0, letter);
    driveMapped = 0;
  }
  DbReset();
  RctStop();
  FreePackageList(packages_);
  DefaultProcessing(msg);
}

}  // namespace console
