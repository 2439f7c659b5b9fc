/*
 * Settles who executes and who frees a dialog: the parent's application takes over both, or the
 * code here does them itself.
 */
#include "console/modal_dialog.h"

#include "catalogue/catalogue_ids.h"
#include "console/messages.h"
#include "console/result_codes.h"

namespace console {

int RunConsoleDialog(owl::TWindowsObject* parent, owl::TDialog* dialog, bool reportFailure) {
  owl::TApplication* app = parent != nullptr ? parent->GetApplication() : nullptr;
  int result = owl::EXEC_FAILED;
  if (app != nullptr) {
    result = app->ExecDialog(dialog);
  } else {
    result = dialog->Status == 0 ? dialog->Execute() : owl::EXEC_FAILED;
    // ExecDialog disposes of its dialog, so a delete shared by both branches would free it twice.
    delete dialog;
  }
  if (result == owl::EXEC_FAILED && reportFailure)
    ShowStringMessage(parent != nullptr ? parent->HWindow : nullptr, RC_NO_MEMORY, catalogue::SEVERITY_ERROR,
                      MB_ICONEXCLAMATION);
  return result;
}

}  // namespace console
