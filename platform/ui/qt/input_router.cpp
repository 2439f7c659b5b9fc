// The routing of a person's input.
#include "platform/ui/qt/input_router.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>

#include "platform/ui/qt/key_map.h"
#include "platform/ui/qt/person_input.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/texts.h"
#include "platform/ui/qt/views.h"

namespace ui::qt {

namespace {

// Decides, for input and focus events on widgets that belong to a view, whether Qt or the core
// handles them. eventFilter returns true to keep an event from Qt and false to let the widget have
// it. The checks run in order: disabled window, focus, keys, then mouse, and what the core must do
// is queued on the renderer. pressed_ carries the keys sent as presses over to their releases.
bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel: return true;
    default: return false;
  }
}

// True only when every character is printable: Backspace carries 0x08 and fails, so it goes out as
// a key, while a plain space passes and goes out as text.
bool IsTyped(const QKeyEvent& key) {
  if (key.modifiers() & Qt::ControlModifier) return false;
  QString text = key.text();
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
  return true;
}

}  // namespace

bool TInputRouter::eventFilter(QObject* watched, QEvent* event) {
  QEvent::Type type = event->type();
  if ((!IsInput(type) && type != QEvent::FocusIn) || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  TView* view = renderer_.ViewAt(widget);
  if (view == nullptr) return false;
  HWND window = view->Window();
  HWND top = TopLevelWindowOf(window);
  if (IsInput(type) && (top == nullptr || !IsWindowEnabled(top))) return true;

  if (type == QEvent::FocusIn) {
    // A label's mnemonic gives the focus as the dialog manager does; other focus changes of Qt's
    // own are not the person's and are undone by the next mirror.
    if (static_cast<QFocusEvent*>(event)->reason() == Qt::ShortcutFocusReason && !view->IsTopLevel())
      renderer_.Queue(window, [window] { FocusControl(window, true); });
    return false;
  }

  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    if (qobject_cast<QMenuBar*>(widget) != nullptr || qobject_cast<QMenu*>(widget) != nullptr) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    int code = key->key();
    if ((key->modifiers() & Qt::AltModifier) || code == Qt::Key_Alt || code == Qt::Key_AltGr || code == Qt::Key_Meta)
      return false;
    HWND focus = GetFocus();
    // The core's focus wins over the widget Qt sent the key to, but only inside the same top-level
    // window.
    HWND target = focus != nullptr && TopLevelWindowOf(focus) == top ? focus : window;
    if (type == QEvent::KeyRelease) {
      // The repeat test comes first so that a repeated release leaves the key in pressed_. A key
      // sent as typed text was not added, so its release ends here.
      if (key->isAutoRepeat() || pressed_.erase(code) == 0) return true;
      UINT vk = VirtualKeyOf(code);
      renderer_.Queue(target, [target, vk] { ReleaseKey(target, vk); });
      return true;
    }
    if (IsTyped(*key)) {
      std::string text = ToAnsi(key->text());
      if (!text.empty()) renderer_.Queue(target, [target, text] { TypeText(target, text); });
      return true;
    }
    if (UINT vk = VirtualKeyOf(code); vk != 0) {
      if (!key->isAutoRepeat()) pressed_.insert(code);
      renderer_.Queue(target, [target, vk] { PressKey(target, vk); });
    }
    return true;
  }

  if (type == QEvent::Wheel) return false;
  // Focus, key and wheel events have returned by now, so only mouse events reach this cast.
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (view->OnMouse(widget, mouse)) return true;
  // A press on a window's own area activates it; a control's action activates its window itself.
  if (type == QEvent::MouseButtonPress && view->IsTopLevel() && GetActiveWindow() != top)
    renderer_.Queue(top, [top] { ActivateWindow(top); });
  return false;
}

}  // namespace ui::qt
