// The modeless status window of a server install, with its two-stage Cancel: the button only asks
// for a cancel, the next status update asks the administrator, and once confirmed every further
// update answers INSTALL_CANCELLED at once.
#pragma once

#include "platform/owl/owl.h"

namespace installer {

class TInstallStatusDialog : public owl::TDialog {
 public:
  explicit TInstallStatusDialog(owl::TWindowsObject* parent);
  void SetupWindow() override;
  void Cancel(owl::TMessage& msg) override;
  void WMDestroy(owl::TMessage& msg);
  bool cancelRequested = false;
  bool cancelConfirmed = false;
  DECLARE_RESPONSE_TABLE(TInstallStatusDialog);
};

// Pumps pending messages, handles a Cancel request and shows the two lines; 0 or INSTALL_CANCELLED.
int UpdateInstallStatus(TInstallStatusDialog* status, const char* line1, const char* line2);

}  // namespace installer
