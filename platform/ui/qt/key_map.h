// A person's keys as the window core knows them: Qt key codes to virtual-key codes.
#pragma once

#include "platform/win/windows.h"

namespace ui::qt {

// 0 for a key the programs never see (Alt, media keys, ...).
UINT VirtualKeyOf(int qtKey);

}  // namespace ui::qt
