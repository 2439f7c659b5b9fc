// List boxes and combo boxes. Items, selection and the current item are the core's: a person's
// click on an item is the core's click (the driver's select and double-click), Qt never selects
// anything on its own.
//
// Invariants: the items shown are the core's items in the core's order; after a mirror the
// selection shown is exactly the core's; the list scrolls to the caret only when the caret moved
// (and to the top index only when the program moved it), so a person's scrolling stays.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>

#include "platform/ui/qt/control_views.h"
#include "platform/ui/qt/drawing_views.h"
#include "platform/ui/qt/person_input.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/texts.h"

namespace ui::qt {

namespace {

// An item's text through the control's messages (LB_GETTEXT / CB_GETLBTEXT), bounded by its length.
QString ItemText(HWND control, int index, UINT lengthMessage, UINT textMessage) {
  auto length = static_cast<int>(SendMessage(control, lengthMessage, static_cast<WPARAM>(index), 0));
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  auto copied = static_cast<int>(SendMessage(control, textMessage, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())));
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  return FromAnsi(text);
}

class TListBoxView : public TChildView {
 public:
  TListBoxView(TQtRenderer& renderer, HWND window, TView& parent) : TChildView(renderer, window, parent) {
    list_ = new QListWidget(Area());
    list_->setSelectionMode(QAbstractItemView::MultiSelection);  // set item by item from the core
    list_->setContextMenuPolicy(Qt::NoContextMenu);
    DWORD style = StyleOf(window);
    ownerDrawn_ = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    list_->setUniformItemSizes(!ownerDrawn_);
    if (ownerDrawn_) list_->setItemDelegate(MakeOwnerDrawDelegate(window, units_, list_));
    list_->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    SetWidget(list_);
    list_->viewport()->setProperty(WINDOW_PROPERTY, list_->property(WINDOW_PROPERTY));
  }

  bool OnMouse(QWidget* receiver, QMouseEvent* event) override {
    if (list_ == nullptr || receiver != list_->viewport()) return false;  // the scroll bars are Qt's
    if (event->button() != Qt::LeftButton) return true;
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return true;
    int row = list_->indexAt(event->position().toPoint()).row();
    HWND list = window_;
    if (row < 0) {
      renderer_.Queue(list, [list] { FocusControl(list, false); });
      return true;
    }
    LPARAM flags = ClickFlags(event->modifiers()) | (event->type() == QEvent::MouseButtonDblClick ? KV_CLICK_DOUBLE : 0);
    renderer_.Queue(list, [list, row, flags] { ClickItem(list, row, flags); });
    return true;
  }

  void Mirror() override {
    if (list_ == nullptr) return;
    auto count = static_cast<int>(SendMessage(window_, LB_GETCOUNT, 0, 0));
    count = std::max(count, 0);
    while (list_->count() > count) delete list_->takeItem(list_->count() - 1);
    for (int i = 0; i < count; ++i) {
      // An owner-drawn box without strings holds only data.
      bool texts = !ownerDrawn_ || (StyleOf(window_) & LBS_HASSTRINGS) != 0;
      QString text = texts ? ItemText(window_, i, LB_GETTEXTLEN, LB_GETTEXT) : QString();
      if (i < list_->count()) {
        if (list_->item(i)->text() != text) list_->item(i)->setText(text);
      } else {
        list_->addItem(text);
      }
      if (ownerDrawn_) {
        auto height = static_cast<int>(SendMessage(window_, LB_GETITEMHEIGHT, static_cast<WPARAM>(i), 0));
        QSize hint(-1, ScaleCoreY(std::max(height, 1), units_));
        if (list_->item(i)->sizeHint() != hint) list_->item(i)->setSizeHint(hint);
      }
    }
    if (ownerDrawn_) list_->viewport()->update();  // the items' drawing may have changed
    bool multiple = (StyleOf(window_) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
    int current = multiple ? -1 : static_cast<int>(SendMessage(window_, LB_GETCURSEL, 0, 0));
    for (int i = 0; i < count; ++i) {
      bool selected = multiple ? SendMessage(window_, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0 : i == current;
      if (list_->item(i)->isSelected() != selected) list_->item(i)->setSelected(selected);
    }
    auto top = static_cast<int>(SendMessage(window_, LB_GETTOPINDEX, 0, 0));
    if (top != top_ && top >= 0 && top < count) list_->scrollToItem(list_->item(top), QAbstractItemView::PositionAtTop);
    top_ = top;
    auto caret = static_cast<int>(SendMessage(window_, LB_GETCARETINDEX, 0, 0));
    if (caret != caret_ && caret >= 0 && caret < count) {
      list_->selectionModel()->setCurrentIndex(list_->model()->index(caret, 0), QItemSelectionModel::NoUpdate);
      list_->scrollToItem(list_->item(caret));
    }
    caret_ = caret;
    MirrorPlacement();
  }

 private:
  QPointer<QListWidget> list_;
  bool ownerDrawn_ = false;
  int top_ = 0;
  int caret_ = -1;
};

class TComboBoxView : public TChildView {
 public:
  TComboBoxView(TQtRenderer& renderer, HWND window, TView& parent) : TChildView(renderer, window, parent) {
    combo_ = new QComboBox(Area());
    combo_->setContextMenuPolicy(Qt::NoContextMenu);
    bool editable = (StyleOf(window) & 0x3) != CBS_DROPDOWNLIST;
    combo_->setEditable(editable);
    if (editable) {
      combo_->setCompleter(nullptr);
      combo_->setInsertPolicy(QComboBox::NoInsert);
      combo_->lineEdit()->setContextMenuPolicy(Qt::NoContextMenu);
      combo_->lineEdit()->setAttribute(Qt::WA_InputMethodEnabled, false);
      combo_->lineEdit()->setAcceptDrops(false);
    }
    SetWidget(combo_);
    connect(combo_, &QComboBox::activated, this, [this](int index) {
      HWND combo = window_;
      renderer_.Queue(combo, [combo, index] { ClickItem(combo, index, 0); });
    });
  }

  bool OnMouse(QWidget*, QMouseEvent* event) override {
    // Opening the list gives the combo box the focus; the pick itself comes as activated.
    if (event->type() == QEvent::MouseButtonPress && event->button() == Qt::LeftButton) {
      HWND combo = window_;
      renderer_.Queue(combo, [combo] { FocusControl(combo, false); });
    }
    return event->button() != Qt::LeftButton;
  }

  void Mirror() override {
    if (combo_ == nullptr) return;
    auto count = std::max(static_cast<int>(SendMessage(window_, CB_GETCOUNT, 0, 0)), 0);
    QSignalBlocker quiet(combo_);
    while (combo_->count() > count) combo_->removeItem(combo_->count() - 1);
    for (int i = 0; i < count; ++i) {
      QString text = ItemText(window_, i, CB_GETLBTEXTLEN, CB_GETLBTEXT);
      if (i < combo_->count()) {
        if (combo_->itemText(i) != text) combo_->setItemText(i, text);
      } else {
        combo_->addItem(text);
      }
    }
    auto current = static_cast<int>(SendMessage(window_, CB_GETCURSEL, 0, 0));
    if (current < 0 || current >= count) current = -1;
    if (combo_->currentIndex() != current) combo_->setCurrentIndex(current);
    if (combo_->isEditable()) {
      QString text = FromAnsi(WindowTextOf(window_));
      if (combo_->lineEdit()->text() != text) combo_->lineEdit()->setText(text);
      auto packed = static_cast<DWORD>(SendMessage(window_, CB_GETEDITSEL, 0, 0));
      ShowSelection(combo_->lineEdit(), LOWORD(packed), HIWORD(packed));
    }
    MirrorPlacement();
  }

 protected:
  // The template's height includes the dropped list; the closed box is as high as its font needs.
  QRect AdjustedGeometry(const QRect& rect) const override {
    QRect adjusted = rect;
    if (combo_ != nullptr) adjusted.setHeight(combo_->sizeHint().height());
    return adjusted;
  }

 private:
  QPointer<QComboBox> combo_;
};

}  // namespace

std::unique_ptr<TView> MakeListBoxView(TQtRenderer& renderer, HWND window, TView& parent) {
  return std::make_unique<TListBoxView>(renderer, window, parent);
}

std::unique_ptr<TView> MakeComboBoxView(TQtRenderer& renderer, HWND window, TView& parent) {
  return std::make_unique<TComboBoxView>(renderer, window, parent);
}

}  // namespace ui::qt
