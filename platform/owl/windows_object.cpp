// Interface objects: the binding of objects and windows, message dispatch through response
// tables, closing and deletion, and plain windows.
#include <algorithm>
#include <unordered_map>

#include "platform/owl/owl.h"

namespace owl {

namespace {

// Maps each bound window to its object, and the window procedures find their object here. Bind
// adds an entry and Unbind removes it. The pointers are plain, so an object must be unbound before
// its memory goes, or the next message would reach a deleted object.
std::unordered_map<HWND, TWindowsObject*>& Objects() {
  static std::unordered_map<HWND, TWindowsObject*> objects;
  return objects;
}

const TResponseEntry TWINDOWSOBJECT_ENTRIES[] = {
    {TResponseKind::Message, WM_CLOSE, &TWindowsObject::WMClose},
    {TResponseKind::Message, WM_DESTROY, &TWindowsObject::WMDestroy},
    {},
};

}  // namespace

// Walks from the class's own table to those of its bases and returns the first entry that matches
// in both kind and key. A derived entry therefore hides a base entry of the same key, while the
// same number under another kind is no match.
const TResponseEntry* TResponseTable::Find(TResponseKind kind, UINT key) const {
  for (const TResponseTable* table = this; table != nullptr; table = table->base) {
    for (const TResponseEntry* entry = table->entries; entry != nullptr && entry->kind != TResponseKind::End; ++entry)
      if (entry->kind == kind && entry->key == key) return entry;
  }
  return nullptr;
}

const TResponseTable& TWindowsObject::ResponseTable() {
  static const TResponseTable table{nullptr, TWINDOWSOBJECT_ENTRIES};
  return table;
}

// A parent takes the new object into its list and deletes it in its own destructor, so an object
// with a parent must be allocated with new.
TWindowsObject::TWindowsObject(TWindowsObject* parent, const char* title) : Parent(parent) {
  if (title != nullptr) Title = title;
  if (parent != nullptr) parent->AddChild(this);
}

TWindowsObject::~TWindowsObject() {
  // Each child's destructor calls RemoveChild on this object, which changes children_, so the loop
  // runs over a copy.
  std::vector<TWindowsObject*> children = children_;
  for (TWindowsObject* child : children) delete child;
  if (HWindow != nullptr) {
    HWND window = HWindow;
    // Unbinding comes first so that the messages sent by DestroyWindow no longer find this
    // half-destroyed object. Unbind clears HWindow, hence the saved handle, but leaves
    // previousProc_ as it was, so the test below can still tell a subclassed control, whose window
    // is left alone.
    Unbind();
    // A top-level window or a window of our own making goes with its object.
    if (IsWindow(window) && previousProc_ == nullptr && (GetParent(window) == nullptr || !(GetWindowLong(window, GWL_STYLE) & WS_CHILD)))
      DestroyWindow(window);
  }
  if (Parent != nullptr) Parent->RemoveChild(this);
}

void TWindowsObject::AddChild(TWindowsObject* child) { children_.push_back(child); }

void TWindowsObject::RemoveChild(TWindowsObject* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

TWindowsObject* TWindowsObject::FromHandle(HWND window) {
  auto it = Objects().find(window);
  return it != Objects().end() ? it->second : nullptr;
}

TWindowsObject* TWindowsObject::ChildWithId(int id) const {
  // Windows that exist are matched by their real control id. The second pass finds control objects
  // by their stored Id, which also works before they have a window.
  for (TWindowsObject* child : children_)
    if (child->HWindow != nullptr && GetDlgCtrlID(child->HWindow) == id) return child;
  for (TWindowsObject* child : children_)
    if (auto* control = dynamic_cast<TControl*>(child); control != nullptr && control->Id == id) return child;
  return nullptr;
}

// The handle and the map entry are set before the procedure is replaced, so SubclassProc can find
// the object from its first message on. With subclass true the old procedure is kept for default
// processing and for Unbind.
void TWindowsObject::Bind(HWND window, bool subclass) {
  HWindow = window;
  Objects()[window] = this;
  if (subclass) previousProc_ = SetWindowProc(window, &TWindowsObject::SubclassProc);
}

void TWindowsObject::Unbind() {
  if (HWindow == nullptr) return;
  // The old procedure is put back only while ours is still the installed one. If another has been
  // set on top since, writing the old one would cut that one off.
  if (previousProc_ != nullptr && IsWindow(HWindow) && GetWindowProc(HWindow) == &TWindowsObject::SubclassProc)
    SetWindowProc(HWindow, previousProc_);
  Objects().erase(HWindow);
  HWindow = nullptr;
}

void TWindowsObject::SetupChildren() {
  // Runs over a copy, since creating a child may change the list. Controls from a resource already
  // have a window made by the dialog and are only bound to it; other children are created unless
  // they have a window.
  for (TWindowsObject* child : std::vector<TWindowsObject*>(children_)) {
    auto* control = dynamic_cast<TControl*>(child);
    if (control != nullptr && control->FromResource) control->BindToResource();
    else if (child->HWindow == nullptr) child->Create();
  }
}

void TWindowsObject::SetupWindow() {}

// The first child that refuses ends the walk. Children without a window are not asked, and an
// object without children agrees.
bool TWindowsObject::CanClose() {
  for (TWindowsObject* child : children_)
    if (child->HWindow != nullptr && !child->CanClose()) return false;
  return true;
}

void TWindowsObject::CloseWindow(int result) {
  if (CanClose()) ShutDownWindow(result);
}

// DeleteWhenIdle may delete this object at once, so nothing may touch a member after it, here or
// in a caller.
void TWindowsObject::ShutDownWindow(int result) {
  Destroy(result);
  if (autoDelete_) DeleteWhenIdle();
}

void TWindowsObject::Destroy(int) {
  // DestroyWindow sends WM_NCDESTROY before it returns, and the window procedures answer it by
  // unbinding, so HWindow is null afterwards.
  if (HWindow != nullptr && IsWindow(HWindow)) DestroyWindow(HWindow);
}

void TWindowsObject::DeleteWhenIdle() {
  // The main window is the application's to delete.
  if (TApplication* app = GetApplication(); app != nullptr && app->MainWindow == this) return;
  // A handler of this object is still on the stack, so the delete is left to HandleMessage. For
  // WM_CLOSE the count is 1 here; it falls to 0 when the handler has returned, and the object goes
  // then.
  if (dispatching_ > 0) {
    deletePending_ = true;
    return;
  }
  delete this;
}

void TWindowsObject::Show(int command) {
  if (HWindow != nullptr) ShowWindow(HWindow, command);
}

void TWindowsObject::SetCaption(const char* caption) {
  Title = caption != nullptr ? caption : "";
  if (HWindow != nullptr) SetWindowText(HWindow, Title.c_str());
}

TApplication* TWindowsObject::GetApplication() const { return TApplication::Current(); }

HINSTANCE TWindowsObject::GetInstance() const {
  TApplication* app = GetApplication();
  return app != nullptr ? app->hInstance : win::ProgramInstance();
}

void TWindowsObject::DefaultProcessing(TMessage& msg) {
  if (msg.Receiver == nullptr) return;
  // A subclassed control passes the message to the procedure it had before, which does the
  // control's real work. A handler that swallows a message simply does not call this.
  if (previousProc_ != nullptr) msg.Result = CallWindowProc(previousProc_, msg.Receiver, msg.Message, msg.WParam, msg.LParam);
  else msg.Result = DefWindowProc(msg.Receiver, msg.Message, msg.WParam, msg.LParam);
}

// DefaultProcessing is left out on purpose of order: DefWindowProc destroys the window on
// WM_CLOSE, which would bypass CanClose.
void TWindowsObject::WMClose(TMessage&) { CloseWindow(IDCANCEL); }

void TWindowsObject::WMDestroy(TMessage& msg) { DefaultProcessing(msg); }

// WM_COMMAND is routed by its source and returns before the message lookup at the end, so an
// EV_MESSAGE entry for it is never consulted. The result tells whether a handler ran, not what it
// answered; the answer is in msg.Result.
bool TWindowsObject::Dispatch(TMessage& msg) {
  const TResponseTable& table = GetResponseTable();
  if (msg.Message == WM_COMMAND) {
    int id = msg.ControlId();
    HWND control = msg.Control();
    if (control != nullptr) {
      TWindowsObject* child = FromHandle(control);
      if (child != nullptr && child != this) {
        // The control's own table comes first, keyed by notification code, and a match keeps the
        // message from the parent. Otherwise the parent's EV_CHILD entries are searched by control
        // id. Commands of kind EV_COMMAND are not tried for a message that names a control.
        if (const TResponseEntry* entry = child->GetResponseTable().Find(TResponseKind::Notification, static_cast<UINT>(msg.NotifyCode()))) {
          (child->*entry->handler)(msg);
          return true;
        }
      }
      if (const TResponseEntry* entry = table.Find(TResponseKind::Child, static_cast<UINT>(id))) {
        (this->*entry->handler)(msg);
        return true;
      }
      return false;
    }
    // A command goes to the focused child object first (the edit commands), then to this window.
    HWND focus = GetFocus();
    if (focus != nullptr && focus != HWindow && IsChild(HWindow, focus)) {
      TWindowsObject* focused = FromHandle(focus);
      if (focused != nullptr) {
        if (const TResponseEntry* entry = focused->GetResponseTable().Find(TResponseKind::Command, static_cast<UINT>(id))) {
          (focused->*entry->handler)(msg);
          return true;
        }
      }
    }
    if (const TResponseEntry* entry = table.Find(TResponseKind::Command, static_cast<UINT>(id))) {
      (this->*entry->handler)(msg);
      return true;
    }
    return false;
  }
  if (const TResponseEntry* entry = table.Find(TResponseKind::Message, msg.Message)) {
    (this->*entry->handler)(msg);
    return true;
  }
  return false;
}

LRESULT TWindowsObject::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  TMessage msg(HWindow, message, wParam, lParam);
  // Counts nested calls, since a handler can send further messages to the same object. Only the
  // outermost one may carry out a pending delete.
  ++dispatching_;
  struct TLeave {
    TWindowsObject* self;
    ~TLeave() {
      // This runs after the return value has been copied from msg, so the object can go here.
      // Callers must not use it after HandleMessage without making sure that it still exists.
      if (--self->dispatching_ == 0 && self->deletePending_) delete self;
    }
  } leave{this};
  handled = Dispatch(msg);
  if (!handled) DefaultProcessing(msg);
  else if (msg.defaultRequested) handled = false;
  return msg.Result;
}

// Called when the window receives its last message. It only separates the two; the object itself
// lives on until its owner or DeleteWhenIdle deletes it.
void TWindowsObject::EndBinding(TWindowsObject* object) {
  if (object == nullptr) return;
  TApplication* app = object->GetApplication();
  bool main = app != nullptr && app->MainWindow == object;
  object->Unbind();
  // The application ends when its main window is gone.
  if (main) PostQuitMessage(0);
}

LRESULT CALLBACK TWindowsObject::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowsObject* object = FromHandle(window);
  if (object == nullptr && message == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
    // TWindow::Create passes the object as the creation parameter, and WM_NCCREATE brings it here.
    // Messages that arrive earlier find no object and get the default handling.
    object = static_cast<TWindowsObject*>(cs->lpCreateParams);
    if (object != nullptr) object->Bind(window, false);
  }
  if (object == nullptr) return DefWindowProc(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    LRESULT result = DefWindowProc(window, message, wParam, lParam);
    EndBinding(object);
    return result;
  }
  bool handled = false;
  LRESULT result = object->HandleMessage(message, wParam, lParam, handled);
  // The handler may have destroyed the window and deleted the object. Comparing the map entry with
  // the old pointer does not touch the object and proves that it is still bound. Children are set
  // up before SetupWindow so that an override can use their windows.
  if (message == WM_CREATE && FromHandle(window) == object) {
    object->SetupChildren();
    object->SetupWindow();
  }
  return result;
}

LRESULT CALLBACK TWindowsObject::SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowsObject* object = FromHandle(window);
  if (object == nullptr) return DefWindowProc(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The old procedure is read before the binding ends, and still gets this last message so that
    // the control can release what it holds.
    WNDPROC previous = object->previousProc_;
    EndBinding(object);
    return CallWindowProc(previous, window, message, wParam, lParam);
  }
  bool handled = false;
  return object->HandleMessage(message, wParam, lParam, handled);
}

BOOL CALLBACK TWindowsObject::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowsObject* object = FromHandle(window);
  if (object == nullptr && message == WM_INITDIALOG) {
    object = reinterpret_cast<TWindowsObject*>(lParam);
    if (object == nullptr) return FALSE;
    object->Bind(window, false);
    if (!object->Title.empty()) SetWindowText(window, object->Title.c_str());
    // The controls are bound before WM_INITDIALOG is dispatched, so its handler can already work
    // with them. A title set on the object has replaced the template's caption by then.
    object->SetupChildren();
  }
  if (object == nullptr) return FALSE;
  if (message == WM_NCDESTROY) {
    EndBinding(object);
    return FALSE;
  }
  bool handled = false;
  LRESULT result = object->HandleMessage(message, wParam, lParam, handled);
  if (!handled) return FALSE;
  // For WM_INITDIALOG the return value itself tells the dialog manager whether to set the default
  // focus. Other results travel through DWL_MSGRESULT, which can be written only if the handler
  // has left the window alive.
  if (message == WM_INITDIALOG) return result != 0 ? TRUE : FALSE;
  if (IsWindow(window)) SetWindowLong(window, DWL_MSGRESULT, static_cast<LONG>(result));
  return TRUE;
}

// ---- TWindow ----------------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TWindow, TWindowsObject)
  EV_MESSAGE(WM_HSCROLL, WMHScroll),
  EV_MESSAGE(WM_VSCROLL, WMVScroll),
  EV_MESSAGE(WM_SIZE, WMSize),
  EV_COMMAND(CM_EXIT, CMExit),
END_RESPONSE_TABLE;

TWindow::TWindow(TWindowsObject* parent, const char* title) : TWindowsObject(parent, title) {}

TWindow::~TWindow() { delete Scroller; }

void TWindow::GetWindowClass(WNDCLASS& wc) {
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = &TWindowsObject::WindowProc;
  wc.hInstance = GetInstance();
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

bool TWindow::Create() {
  std::string className = GetClassName();
  WNDCLASS existing;
  // The class is registered once, and later windows with the same class name reuse it.
  if (!GetClassInfo(GetInstance(), className.c_str(), &existing)) {
    WNDCLASS wc;
    GetWindowClass(wc);
    wc.lpszClassName = className.c_str();
    if (RegisterClass(&wc) == 0) {
      Status = EM_INVALIDMAINWINDOW;
      return false;
    }
  }
  HMENU menu = nullptr;
  if (!Attr.Menu.empty()) menu = LoadMenu(GetInstance(), Attr.Menu.c_str());
  HWND parent = Parent != nullptr ? Parent->HWindow : nullptr;
  // For a child window the menu argument of CreateWindowEx carries the control id, here cut to 16
  // bits.
  if (Attr.Style & WS_CHILD) menu = reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(static_cast<WORD>(Attr.Id)));
  HWND window = CreateWindowEx(Attr.ExStyle, className.c_str(), Title.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W, Attr.H, parent,
                               menu, GetInstance(), this);
  if (window == nullptr) {
    Status = EM_INVALIDMAINWINDOW;
    return false;
  }
  // WindowProc has normally bound the object during WM_NCCREATE. This covers a class whose windows
  // run another procedure.
  if (FromHandle(window) == nullptr) Bind(window, false);
  if (Scroller != nullptr) Scroller->SetSBarRange();
  return true;
}

bool TWindow::AssignMenu(const char* menuName) {
  Attr.Menu = menuName != nullptr ? menuName : "";
  // Without a window the name is only stored, and Create loads the menu later.
  if (HWindow == nullptr) return true;
  HMENU previous = GetMenu(HWindow);
  HMENU menu = LoadMenu(GetInstance(), Attr.Menu.c_str());
  if (menu == nullptr || !SetMenu(HWindow, menu)) return false;
  // The old menu is destroyed only once the new one has taken its place. A menu that is no longer
  // attached does not go with the window and would stay allocated.
  if (previous != nullptr) DestroyMenu(previous);
  return true;
}

void TWindow::WMHScroll(TMessage& msg) {
  // Only messages of the window's own scroll bars have a zero high word. The position is read as
  // signed 16 bits, so 0xFFFF arrives as -1.
  if (Scroller != nullptr && msg.LP.Hi == 0) Scroller->HScroll(msg.WParam, static_cast<SHORT>(msg.LP.Lo));
  else DefaultProcessing(msg);
}

void TWindow::WMVScroll(TMessage& msg) {
  if (Scroller != nullptr && msg.LP.Hi == 0) Scroller->VScroll(msg.WParam, static_cast<SHORT>(msg.LP.Lo));
  else DefaultProcessing(msg);
}

void TWindow::WMSize(TMessage& msg) {
  if (Scroller != nullptr) Scroller->SetSBarRange();
  DefaultProcessing(msg);
}

// A focused control takes commands first, so the exit command may reach a control of the main
// window: it still closes the main window.
void TWindow::CMExit(TMessage&) {
  TApplication* app = GetApplication();
  if (app == nullptr || app->MainWindow == nullptr) return;
  TWindowsObject* main = app->MainWindow;
  // A window that is neither the main window nor inside it does nothing here. CloseWindow is used
  // so that CanClose can still refuse the exit.
  if (main == this || (main->HWindow != nullptr && HWindow != nullptr && IsChild(main->HWindow, HWindow)))
    main->CloseWindow(IDCANCEL);
}

}  // namespace owl
