// Every console dialog runs modally the same way: through the application when there is one, else
// on its own; a dialog that could not be made is reported with message 39.
#pragma once

#include "platform/owl/owl.h"

namespace console {

// The dialog's result, or owl::EXEC_FAILED when it could not be made or run. The dialog is gone
// afterwards either way.
int RunConsoleDialog(owl::TWindowsObject* parent, owl::TDialog* dialog, bool reportFailure = true);

}  // namespace console
