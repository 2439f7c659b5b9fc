// The OS-upgrade entry points for a console built without the upgrade settings dialog and the
// installation image reader: an upgrade package cannot be built, and says so. Both refuse before
// anything is written, so the job builder removes the job directory as after any failed step.
#include <string_view>

#include "console/jobs/upgrade.h"

namespace console {
namespace {

constexpr const char* UNAVAILABLE_TEXT = "OS-upgrade jobs cannot be built by this console yet.";

}  // namespace

int GetUpgradeInformation(HWND parent, std::string_view, std::span<char>) {
  MessageBox(parent, UNAVAILABLE_TEXT, "Error", MB_OK | MB_ICONEXCLAMATION);
  return -1;
}

ConsoleResult BuildUpgradeContents(HWND window, std::string_view, std::string_view, std::string_view) {
  MessageBox(window, UNAVAILABLE_TEXT, "Error", MB_OK | MB_ICONEXCLAMATION);
  return RC_COPY_FAILED;
}

}  // namespace console
