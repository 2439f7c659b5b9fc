// The Distribution Server Login dialog: see login_dialog.h.
#include "console/app/login_dialog.h"

#include "catalogue/catalogue_ids.h"
#include "console/app/console_resources.h"
#include "console/console_state.h"
#include "console/messages.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/netos/krnetapi.h"

namespace console {
namespace {

constexpr const char* JOB_QUEUE_NAME = "KRSD_DIST_JOB_QUEUE";
constexpr std::uint16_t JOB_QUEUE_TYPE = 10;
constexpr std::uint16_t USER_TYPE = 1;

}  // namespace

bool IsConsoleUser(const char* userName) {
  // The server is asked over the connection currently in use, so the login has to come first. Any
  // result other than success, a network failure included, counts as not being a console user.
  return KrIsMemberOfSet(JOB_QUEUE_NAME, JOB_QUEUE_TYPE, "Q_USERS", userName, USER_TYPE) == KR_SUCCESS;
}

bool RenewConnection(std::uint16_t& connection) {
  KrDetachServer(connection);
  // Zeroed before the attach, so the caller is never left holding the dropped connection when
  // attaching fails. If only the later KrUseConnection fails, the result is false as well, but the
  // new connection is already stored.
  connection = 0;
  std::uint16_t fresh = 0;
  if (KrAttachServer(codec::TextOf(g_console.distServerName), fresh) != KR_SUCCESS) return false;
  connection = fresh;
  return KrUseConnection(fresh) == KR_SUCCESS;
}

DEFINE_RESPONSE_TABLE(TServerLoginDialog, owl::TDialog)
  EV_CHILD(IDOK, LoginConsoleUser),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TServerLoginDialog::TServerLoginDialog(owl::TWindowsObject* parent, std::uint16_t& connection)
    : owl::TDialog(parent, LOGIN_DIALOG), connection_(connection) {}

void TServerLoginDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  // Each limit is one less than the size of the buffer LoginConsoleUser reads into, which leaves
  // room for the terminating zero.
  SendDlgItemMessage(HWindow, ID_LOGIN_USER, EM_LIMITTEXT, LOGIN_USER_LIMIT, 0);
  SendDlgItemMessage(HWindow, ID_LOGIN_PASSWORD, EM_LIMITTEXT, LOGIN_PASSWORD_LIMIT, 0);
}

void TServerLoginDialog::LoginConsoleUser(owl::TMessage&) {
  char user[LOGIN_USER_LIMIT + 1] = {};
  char password[LOGIN_PASSWORD_LIMIT + 1] = {};
  GetDlgItemText(HWindow, ID_LOGIN_USER, user, sizeof user);
  GetDlgItemText(HWindow, ID_LOGIN_PASSWORD, password, sizeof password);
  // The upper-case name serves both the login and the membership query, so both ask about the same
  // user.
  for (char& c : user) c = dos::ToUpperAscii(c);
  for (char& c : password) c = dos::ToUpperAscii(c);
  const KrResult rc = KrLoginServer(user, USER_TYPE, password);
  codec::CopyText(password, "");
  if (rc != KR_SUCCESS) {
    ShowStringMessage(HWindow, catalogue::MSG_LOGIN_FAILED, catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION,
                      codec::TextOf(g_console.distServerName), rc);
    // The dialog stays open for another try; nobody was logged in, so the connection is kept as it
    // is.
    return;
  }
  if (IsConsoleUser(user)) {
    CloseWindow(IDOK);
    return;
  }
  RenewConnection(connection_);
  // With a null caption MessageBox shows its default title, "Error". The dialog then remains open.
  MessageBox(HWindow, "The given user is not a valid console user.", nullptr, MB_OK | MB_ICONEXCLAMATION);
}

void TServerLoginDialog::Help(owl::TMessage&) { WinHelp(HWindow, CONSOLE_HELP_FILE, HELP_CONTEXT, HELP_LOGIN); }

}  // namespace console
