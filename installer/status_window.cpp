// The status window of a server install: see status_window.h.
#include "installer/status_window.h"

#include <cstdio>

#include "installer/install_state.h"
#include "installer/installer_resources.h"

namespace installer {

// Keeps a long install responsive without a second thread: each call to UpdateInstallStatus
// dispatches the waiting messages, acts on a Cancel click, then shows the progress text. The
// parent stays disabled from SetupWindow until WM_DESTROY.
DEFINE_RESPONSE_TABLE(TInstallStatusDialog, owl::TDialog)
  EV_MESSAGE(WM_DESTROY, WMDestroy),
END_RESPONSE_TABLE;

TInstallStatusDialog::TInstallStatusDialog(owl::TWindowsObject* parent) : owl::TDialog(parent, STATUS_DIALOG) {}

void TInstallStatusDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  if (Parent != nullptr && Parent->HWindow != nullptr) EnableWindow(Parent->HWindow, FALSE);
}

// Leaves the window open, since the install is still running and the next update has to ask.
void TInstallStatusDialog::Cancel(owl::TMessage&) { cancelRequested = true; }

void TInstallStatusDialog::WMDestroy(owl::TMessage& msg) {
  // Enabled before the window is gone, so that Windows can activate the parent again.
  if (Parent != nullptr && Parent->HWindow != nullptr) EnableWindow(Parent->HWindow, TRUE);
  DefaultProcessing(msg);
}

int UpdateInstallStatus(TInstallStatusDialog* status, const char* line1, const char* line2) {
  MSG msg;
  // Draining the queue first lets a click made since the last update count in this one.
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  SetFocus(status->HWindow);
  if (status->cancelRequested) {
    if (status->cancelConfirmed) return INSTALL_CANCELLED;
    if (MessageBox(status->HWindow, "Are you sure you want to CANCEL?", "Question", MB_YESNO | MB_ICONEXCLAMATION) ==
        IDYES) {
      status->cancelConfirmed = true;
      return INSTALL_CANCELLED;
    }
    // After a No the install goes on, and a later click asks again.
    status->cancelRequested = false;
    status->cancelConfirmed = false;
  }
  char text[129];
  // Text beyond 128 characters is cut, and a null line clears its label.
  std::snprintf(text, sizeof text, "%s", line1 != nullptr ? line1 : "");
  SetDlgItemText(status->HWindow, ID_STATUS_LINE1, text);
  std::snprintf(text, sizeof text, "%s", line2 != nullptr ? line2 : "");
  SetDlgItemText(status->HWindow, ID_STATUS_LINE2, text);
  return 0;
}

}  // namespace installer
