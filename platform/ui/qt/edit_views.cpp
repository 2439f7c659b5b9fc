// Single-line and multi-line edits. The text, the selection and the caret are the core's: a
// person's keys go to the core (the renderer routes them), and what the mouse does (placing the
// caret, selecting) is handed to the core as the edit control itself would take it.
//
// Invariants: Qt never changes an edit's text on its own (no context menu, no drops, no middle-
// click paste, no input method); the selection is mirrored only while no mouse gesture is under
// way; a multi-line text is shown with LF where the core holds CR LF, and positions are mapped.
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>

#include "platform/ui/qt/control_views.h"
#include "platform/ui/qt/person_input.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/texts.h"

namespace ui::qt {

namespace {

// The core's selection (EM_GETSEL: low and high end).
std::pair<int, int> CoreSelection(HWND edit) {
  auto packed = static_cast<DWORD>(SendMessage(edit, EM_GETSEL, 0, 0));
  return {LOWORD(packed), HIWORD(packed)};
}

void Seal(QWidget* widget) {
  widget->setContextMenuPolicy(Qt::NoContextMenu);
  widget->setAcceptDrops(false);
  widget->setAttribute(Qt::WA_InputMethodEnabled, false);
}

// What the mouse does to an edit: the press starts a gesture that Qt shows; its release (or a
// double click, which selects a word) hands the selection to the core.
class TEditBase : public TChildView {
 public:
  using TChildView::TChildView;

  bool OnMouse(QWidget*, QMouseEvent* event) override {
    if (event->button() == Qt::MiddleButton || event->button() == Qt::RightButton) return true;
    switch (event->type()) {
      case QEvent::MouseButtonPress: gesture_ = true; return false;
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        // Qt makes the selection of the gesture once it has the event; it is read just after.
        QTimer::singleShot(0, this, [this] {
          gesture_ = false;
          const std::pair<int, int> selection = QtSelection();
          HWND edit = window_;
          renderer_.Queue(edit, [edit, selection] { SelectEditText(edit, selection.first, selection.second); });
        });
        return false;
      default: return false;
    }
  }

 protected:
  // The person's selection in core positions: (anchor, caret).
  virtual std::pair<int, int> QtSelection() const = 0;
  bool gesture_ = false;
};

class TLineEditView : public TEditBase {
 public:
  TLineEditView(TQtRenderer& renderer, HWND window, TView& parent) : TEditBase(renderer, window, parent) {
    edit_ = new QLineEdit(Area());
    Seal(edit_);
    edit_->setDragEnabled(false);
    edit_->setMaxLength(65535);
    DWORD style = StyleOf(window);
    edit_->setAlignment((style & ES_RIGHT) ? Qt::AlignRight : (style & ES_CENTER) ? Qt::AlignHCenter : Qt::AlignLeft);
    SetWidget(edit_);
  }

  void Mirror() override {
    if (edit_ == nullptr) return;
    QString text = FromAnsi(WindowTextOf(window_));
    if (edit_->text() != text) edit_->setText(text);
    bool password = SendMessage(window_, EM_GETPASSWORDCHAR, 0, 0) != 0;
    QLineEdit::EchoMode echo = password ? QLineEdit::Password : QLineEdit::Normal;
    if (edit_->echoMode() != echo) edit_->setEchoMode(echo);
    bool readOnly = (StyleOf(window_) & ES_READONLY) != 0;
    if (edit_->isReadOnly() != readOnly) edit_->setReadOnly(readOnly);
    if (!gesture_) {
      auto [low, high] = CoreSelection(window_);
      ShowSelection(edit_, low, high);
    }
    MirrorPlacement();
  }

 protected:
  std::pair<int, int> QtSelection() const override {
    if (edit_ == nullptr) return {-1, -1};
    int caret = edit_->cursorPosition();
    if (!edit_->hasSelectedText()) return {caret, caret};
    int start = edit_->selectionStart();
    int end = start + static_cast<int>(edit_->selectedText().size());
    return {caret == start ? end : start, caret};
  }

 private:
  QPointer<QLineEdit> edit_;
};

class TMultiLineEditView : public TEditBase {
 public:
  TMultiLineEditView(TQtRenderer& renderer, HWND window, TView& parent) : TEditBase(renderer, window, parent) {
    edit_ = new QPlainTextEdit(Area());
    Seal(edit_);
    Seal(edit_->viewport());
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);  // a multi-line edit's lines are its hard lines
    DWORD style = StyleOf(window);
    edit_->setVerticalScrollBarPolicy((style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    edit_->setHorizontalScrollBarPolicy((style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    SetWidget(edit_);
    edit_->viewport()->setProperty(WINDOW_PROPERTY, edit_->property(WINDOW_PROPERTY));
  }

  void Mirror() override {
    if (edit_ == nullptr) return;
    text_ = WindowTextOf(window_);
    QString text = FromCrLf(text_);
    if (edit_->toPlainText() != text) {
      // Keep the person's scroll position over a change of text.
      int vertical = edit_->verticalScrollBar()->value();
      int horizontal = edit_->horizontalScrollBar()->value();
      edit_->setPlainText(text);
      edit_->verticalScrollBar()->setValue(vertical);
      edit_->horizontalScrollBar()->setValue(horizontal);
    }
    bool readOnly = (StyleOf(window_) & ES_READONLY) != 0;
    if (edit_->isReadOnly() != readOnly) edit_->setReadOnly(readOnly);
    if (!gesture_) {
      auto [low, high] = CoreSelection(window_);
      int from = QtIndexOf(text_, low), to = QtIndexOf(text_, high);
      QTextCursor cursor = edit_->textCursor();
      if (cursor.selectionStart() != from || cursor.selectionEnd() != to) {
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        edit_->setTextCursor(cursor);
      }
    }
    MirrorPlacement();
  }

 protected:
  std::pair<int, int> QtSelection() const override {
    if (edit_ == nullptr) return {-1, -1};
    QTextCursor cursor = edit_->textCursor();
    return {CoreIndexOf(text_, cursor.anchor()), CoreIndexOf(text_, cursor.position())};
  }

 private:
  QPointer<QPlainTextEdit> edit_;
  std::string text_;  // the core's text as last mirrored
};

}  // namespace

std::unique_ptr<TView> MakeEditView(TQtRenderer& renderer, HWND window, TView& parent) {
  if (StyleOf(window) & ES_MULTILINE) return std::make_unique<TMultiLineEditView>(renderer, window, parent);
  return std::make_unique<TLineEditView>(renderer, window, parent);
}

}  // namespace ui::qt
