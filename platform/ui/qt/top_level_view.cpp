// Top-level windows and dialogs: a frame with the caption, an optional menu bar and the client
// area the child windows are placed in. A dialog made from a template is measured in its
// template's font; other windows in the default dialog font.
//
// Invariants: the frame's client area has the core's client size in the window's units; a frame
// closed or minimized by a person only asks the core (the core decides); a disabled window (the
// owner of a modal dialog) keeps its look, and the renderer withholds its input.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/ui/qt/drawing_views.h"
#include "platform/ui/qt/menu_bar.h"
#include "platform/ui/qt/person_input.h"
#include "platform/ui/qt/renderer.h"
#include "platform/ui/qt/texts.h"
#include "platform/ui/qt/views.h"

namespace ui::qt {

namespace {

class TTopLevelView;

class TFrameWidget : public QWidget {
 public:
  TFrameWidget(TQtRenderer& renderer, HWND window, Qt::WindowFlags flags)
      : QWidget(nullptr, flags), renderer_(renderer), window_(window) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    HWND window = window_;
    renderer_.Queue(window, [window] { SystemCommand(window, SC_CLOSE); });
  }
  void changeEvent(QEvent* event) override {
    if (event->type() == QEvent::WindowStateChange && !mirroring) {
      bool minimized = (windowState() & Qt::WindowMinimized) != 0;
      if (minimized != (IsIconic(window_) != FALSE)) {
        HWND window = window_;
        UINT command = minimized ? SC_MINIMIZE : SC_RESTORE;
        renderer_.Queue(window, [window, command] { SystemCommand(window, command); });
      }
    }
    QWidget::changeEvent(event);
  }

 public:
  bool mirroring = false;

 private:
  TQtRenderer& renderer_;
  HWND window_;
};

class TTopLevelView : public TView {
 public:
  TTopLevelView(TQtRenderer& renderer, HWND window) : TView(renderer, window) {
    std::string resource = win::DialogResourceName(window);
    const win::DialogTemplate* made = resource.empty() ? nullptr : win::FindDialogTemplate(resource);
    if (made != nullptr) menuName_ = made->menuName;
    bool dialog = made != nullptr || (StyleOf(window) & WS_POPUP) != 0;
    auto* frame = new TFrameWidget(renderer, window, dialog ? Qt::Dialog : Qt::Window);
    frame_ = frame;
    frame->setAttribute(Qt::WA_DeleteOnClose, false);
    QFont font = made != nullptr && made->fontSize > 0 ? TemplateFont(made->fontName, made->fontSize) : DefaultDialogFont();
    frame->setFont(font);
    childUnits_ = BaseUnitsOf(font);
    units_ = childUnits_;
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    menu_ = std::make_unique<TMenuBarMirror>(frame, [this](UINT command, bool holdF1) {
      HWND target = window_;
      renderer_.Queue(target, [target, command, holdF1] { PickMenu(target, command, holdF1); });
      // A check mark Qt toggled on its own comes back from the core's menu.
      renderer_.MarkMenuDirty(target);
    });
    layout->setMenuBar(menu_->Bar());
    menu_->Bar()->setVisible(false);
    client_ = new TDrawingWidget(window, childUnits_, frame);
    client_->setProperty(WINDOW_PROPERTY, QVariant::fromValue<qulonglong>(HandleToWord(window)));
    layout->addWidget(client_);
    SetWidget(frame);
  }

  ~TTopLevelView() override { menu_.reset(); }

  QWidget* ClientArea() const override { return client_; }
  bool IsTopLevel() const override { return true; }
  TMenuBarMirror& Menu() { return *menu_; }
  // The menu template the dialog was made with ("" for other windows).
  const std::string& MenuName() const { return menuName_; }

  void Mirror() override {
    if (frame_ == nullptr) return;
    QString caption = FromAnsi(WindowTextOf(window_));
    if (frame_->windowTitle() != caption) frame_->setWindowTitle(caption);
    RECT client{};
    GetClientRect(window_, &client);
    QSize size(ScaleCoreX(client.right, childUnits_), ScaleCoreY(client.bottom, childUnits_));
    if (client_->size() != size) client_->setFixedSize(size);
    client_->update();  // what the program painted

    bool visible = IsWindowVisible(window_) != FALSE;
    auto* frame = static_cast<TFrameWidget*>(frame_.data());
    frame->mirroring = true;
    if (visible) {
      RECT outer{};
      GetWindowRect(window_, &outer);
      if (!placed_ || outer.left != corePosition_.x || outer.top != corePosition_.y) {
        corePosition_ = POINT{outer.left, outer.top};
        frame_->move(ScreenPosition(outer));
        placed_ = true;
      }
      if (!frame_->isVisible()) {
        frame_->show();
        AttachToOwner();
      }
      bool minimized = IsIconic(window_) != FALSE;
      if (minimized && !frame_->isMinimized()) frame_->showMinimized();
      if (!minimized && frame_->isMinimized()) frame_->showNormal();
    } else if (frame_->isVisible()) {
      frame_->hide();
    }
    frame->mirroring = false;
  }

 private:
  // Dialogs are placed relative to their owner's client area, other windows on the screen.
  QPoint ScreenPosition(const RECT& outer) const {
    QPoint position(ScaleCoreX(outer.left, childUnits_), ScaleCoreY(outer.top, childUnits_));
    HWND owner = GetWindow(window_, GW_OWNER);
    if (TView* ownerView = renderer_.ViewOf(owner); ownerView != nullptr && ownerView->ClientArea() != nullptr) {
      RECT ownerRect{};
      GetWindowRect(owner, &ownerRect);
      QPoint origin = ownerView->ClientArea()->mapToGlobal(QPoint(0, 0));
      position = origin + QPoint(ScaleCoreX(outer.left - ownerRect.left, childUnits_),
                                 ScaleCoreY(outer.top - ownerRect.top, childUnits_));
    }
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect area = screen->availableGeometry();
      position.setX(std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - 100)));
      position.setY(std::clamp(position.y(), area.top(), std::max(area.top(), area.bottom() - 100)));
    }
    return position;
  }

  // An owned window stays above its owner.
  void AttachToOwner() {
    TView* ownerView = renderer_.ViewOf(GetWindow(window_, GW_OWNER));
    if (ownerView == nullptr || ownerView->Widget() == nullptr) return;
    QWindow* self = frame_->windowHandle();
    QWindow* owner = ownerView->Widget()->windowHandle();
    if (self != nullptr && owner != nullptr && self->transientParent() != owner) self->setTransientParent(owner);
  }

  QPointer<QWidget> frame_;
  QPointer<QWidget> client_;
  std::unique_ptr<TMenuBarMirror> menu_;
  std::string menuName_;
  bool placed_ = false;
  POINT corePosition_;
};

}  // namespace

std::unique_ptr<TView> MakeTopLevelView(TQtRenderer& renderer, HWND window) {
  return std::make_unique<TTopLevelView>(renderer, window);
}

bool MirrorMenuOf(TView& topLevel) {
  if (!topLevel.IsTopLevel()) return true;
  auto& view = static_cast<TTopLevelView&>(topLevel);
  if (view.Menu().IsOpen()) return false;
  const win::MenuTemplate* menuTemplate = view.MenuName().empty() ? nullptr : win::FindMenuTemplate(view.MenuName());
  view.Menu().Rebuild(GetMenu(view.Window()), menuTemplate);
  return true;
}

}  // namespace ui::qt
