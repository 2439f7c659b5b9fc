// The menu bar mirror.
#include "platform/ui/qt/menu_bar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "platform/ui/qt/texts.h"

namespace ui::qt {

namespace {

// Copies a core menu into Qt menus and reports the person's picks through pick_. Rebuild clears
// the old menus and walks the bar, and Fill walks each popup and those inside it; the bar's items
// are split between bar_ and helpBar_, which sits in its right corner. Each action keeps its
// command number, so a pick needs no look at the core menu. f1Pressed_ links the event filter to
// the picks: F1 in a menu sets it, and opening a popup of the bar resets it.
constexpr int MAX_DEPTH = 8;

// Text beyond 255 characters is cut; a failed read leaves the zeroed buffer, so the result is
// empty.
std::string MenuString(HMENU menu, int position) {
  char text[256] = {};
  GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// Popups with MF_HELP, by position, when the template's items are the menu's items.
std::vector<bool> HelpFlags(HMENU menu, const win::MenuTemplate* menuTemplate, int count) {
  std::vector<bool> help(static_cast<std::size_t>(count), false);
  if (menuTemplate == nullptr || static_cast<int>(menuTemplate->items.size()) != count) return help;
  for (int i = 0; i < count; ++i) {
    const win::MenuItemTemplate& item = menuTemplate->items[static_cast<std::size_t>(i)];
    // One differing text shows that the menu no longer matches the template, so positions cannot
    // be relied on and all flags are dropped.
    if (item.text != MenuString(menu, i)) return std::vector<bool>(static_cast<std::size_t>(count), false);
    help[static_cast<std::size_t>(i)] = (item.flags & MF_HELP) != 0;
  }
  return help;
}

}  // namespace

TMenuBarMirror::TMenuBarMirror(QWidget* frame, TPick pick) : pick_(std::move(pick)) {
  bar_ = new QMenuBar(frame);
  bar_->setNativeMenuBar(false);
  helpBar_ = new QMenuBar(bar_);
  helpBar_->setNativeMenuBar(false);
  bar_->setCornerWidget(helpBar_, Qt::TopRightCorner);
}

TMenuBarMirror::~TMenuBarMirror() { Clear(); }

bool TMenuBarMirror::IsOpen() const {
  for (const QPointer<QMenu>& menu : menus_)
    if (menu != nullptr && menu->isVisible()) return true;
  return false;
}

void TMenuBarMirror::Clear() {
  if (bar_ != nullptr) bar_->clear();
  if (helpBar_ != nullptr) helpBar_->clear();
  // A popup is listed before those inside it, and deleting it deletes them as its children. Their
  // QPointers turn null, so the later deletes do nothing.
  for (QPointer<QMenu>& menu : menus_) delete menu.data();
  menus_.clear();
}

QMenu* TMenuBarMirror::NewMenu(const QString& title, QWidget* parent, bool topLevel) {
  auto* menu = new QMenu(title, parent);
  menu->installEventFilter(this);
  if (topLevel) connect(menu, &QMenu::aboutToShow, this, [this] { f1Pressed_ = false; });
  menus_.emplace_back(menu);
  return menu;
}

void TMenuBarMirror::Rebuild(HMENU menu, const win::MenuTemplate* menuTemplate) {
  Clear();
  if (bar_ == nullptr) return;
  int count = menu != nullptr ? GetMenuItemCount(menu) : 0;
  bar_->setVisible(count > 0);
  // GetMenuItemCount gives -1 on failure, which must not become a vector size.
  std::vector<bool> help = HelpFlags(menu, menuTemplate, std::max(count, 0));
  bool right = false;  // MF_HELP puts the item and all after it on the right
  for (int i = 0; i < count; ++i) {
    UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) continue;
    // For a popup the high byte of the state holds its item count, so 64 items would set the
    // MF_HELP bit; popups take the flag from the template instead.
    right = right || help[static_cast<std::size_t>(i)] || (!(state & MF_POPUP) && (state & MF_HELP));
    QMenuBar* target = right ? helpBar_.data() : bar_.data();
    QString text = FromAnsi(MenuString(menu, i));
    bool enabled = !(state & (MF_GRAYED | MF_DISABLED));
    if (state & MF_POPUP) {
      QMenu* popup = NewMenu(text, target, true);
      Fill(popup, GetSubMenu(menu, i), 1);
      popup->menuAction()->setEnabled(enabled);
      target->addMenu(popup);
    } else {
      UINT command = GetMenuItemID(menu, i);
      QAction* action = target->addAction(text);
      action->setEnabled(enabled);
      connect(action, &QAction::triggered, this, [this, command] { pick_(command, false); });
    }
  }
  helpBar_->setVisible(!helpBar_->actions().isEmpty());
}

void TMenuBarMirror::Fill(QMenu* menu, HMENU source, int depth) {
  int count = GetMenuItemCount(source);
  for (int i = 0; i < count; ++i) {
    UINT state = GetMenuState(source, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_SEPARATOR) {
      menu->addSeparator();
      continue;
    }
    QString text = FromAnsi(MenuString(source, i));
    bool enabled = !(state & (MF_GRAYED | MF_DISABLED));
    if (state & MF_POPUP) {
      QMenu* popup = NewMenu(text, menu, false);
      // Bar popups are filled at depth 1, so levels 1 to 8 get items and a popup at level 9 stays
      // empty. The limit also ends the walk if a menu contains itself.
      if (depth < MAX_DEPTH) Fill(popup, GetSubMenu(source, i), depth + 1);
      popup->menuAction()->setEnabled(enabled);
      menu->addMenu(popup);
      continue;
    }
    UINT command = GetMenuItemID(source, i);
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    if (state & MF_CHECKED) {
      // Qt ignores setChecked on an action that is not checkable, so this comes first.
      action->setCheckable(true);
      action->setChecked(true);
    }
    // f1Pressed_ is read at the pick, not when the menu is built.
    connect(action, &QAction::triggered, this, [this, command] { pick_(command, f1Pressed_); });
  }
}

bool TMenuBarMirror::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F1) {
      // F1 while a menu is open: the next command picked is asked for help (the program decides).
      if (event->type() == QEvent::KeyPress) f1Pressed_ = true;
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace ui::qt
