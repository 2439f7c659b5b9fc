// The console-wide state block.
#include "console/console_state.h"

namespace console {

ConsoleState g_console;

}  // namespace console
