// A message box of the core shown as a Qt message box: the caption, the text, the icon of the
// style and its buttons in the system's order, the style's default button; Esc and the frame's
// close answer only where the system allowed it (a Cancel button, or OK alone).
#pragma once

#include <memory>
#include <optional>

#include <QMessageBox>

#include "platform/win/win.h"

namespace ui::qt {

// The box, not yet shown; each button carries its answer (property "kvAnswer").
std::unique_ptr<QMessageBox> MakeMessageBox(const win::MessageBoxEntry& entry);
// The answer of the button the person pressed; none when the box was closed without one.
std::optional<int> AnswerOf(const QMessageBox& box);

}  // namespace ui::qt
