// The table of Qt keys and their virtual-key codes.
#include "platform/ui/qt/key_map.h"

#include <Qt>

namespace ui::qt {

// Looks a key up in a table of named keys first, then in the ranges F1 to F12, A to Z and 0 to 9,
// which both sides number without gaps. Return and Enter share one code, as do Tab and Backtab, so
// the mapping cannot be reversed.
UINT VirtualKeyOf(int qtKey) {
  static const struct {
    int qt;
    UINT vk;
  } table[] = {
      {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Escape, VK_ESCAPE},
      {Qt::Key_Tab, VK_TAB},       {Qt::Key_Backtab, VK_TAB},    {Qt::Key_Backspace, VK_BACK},
      {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Insert, VK_INSERT},  {Qt::Key_Home, VK_HOME},
      {Qt::Key_End, VK_END},       {Qt::Key_Left, VK_LEFT},      {Qt::Key_Up, VK_UP},
      {Qt::Key_Right, VK_RIGHT},   {Qt::Key_Down, VK_DOWN},      {Qt::Key_PageUp, VK_PRIOR},
      {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_Space, VK_SPACE},    {Qt::Key_Shift, VK_SHIFT},
      {Qt::Key_Control, VK_CONTROL},
  };
  for (const auto& entry : table)
    if (entry.qt == qtKey) return entry.vk;
  // Key_F5 is 4 past Key_F1, so it gives VK_F1 + 4, which is VK_F5.
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + static_cast<UINT>(qtKey - Qt::Key_F1);
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + static_cast<UINT>(qtKey - Qt::Key_A);
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + static_cast<UINT>(qtKey - Qt::Key_0);
  return 0;
}

}  // namespace ui::qt
