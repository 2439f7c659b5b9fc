// The Distribution Server Login dialog: logs the console's connection in as a console operator.
//
// Invariants: it ends with 1 only when the connection is logged in as a member of the job queue's
// Q_USERS; a login that succeeded for a user who is not one is undone at once (the connection is
// dropped and attached anew, so no refused user stays logged in), and the connection the caller
// holds is updated to the new one.
#pragma once

#include <cstdint>

#include "platform/owl/owl.h"

namespace console {

class TServerLoginDialog : public owl::TDialog {
 public:
  // `connection` is the console's connection to the distribution server, chosen as current.
  TServerLoginDialog(owl::TWindowsObject* parent, std::uint16_t& connection);

  void SetupWindow() override;
  void LoginConsoleUser(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TServerLoginDialog);

 private:
  std::uint16_t& connection_;
};

// True when the user is a member of KRSD_DIST_JOB_QUEUE's Q_USERS on the current connection.
bool IsConsoleUser(const char* userName);

// Drops the connection (logging it out) and attaches to the distribution server anew, choosing the
// new connection as current. False when the new attachment failed (connection is then 0).
bool RenewConnection(std::uint16_t& connection);

}  // namespace console
