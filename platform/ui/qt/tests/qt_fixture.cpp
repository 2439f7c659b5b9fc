// The renderer tests' shared fixture.
#include "platform/ui/qt/tests/qt_fixture.h"

#include <cstdio>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace ui::qt::test {

namespace {

// One application for the whole test program, on the offscreen platform unless one was named.
class TApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // The platform is chosen when QApplication is constructed, so the variable must be set before
    // that. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform says, at every window, what a screen could do and it cannot.
    previous_ = qInstallMessageHandler(&TApplicationEnvironment::Filter);
    // QApplication holds on to the argc and argv it is given, so both are members that outlive it.
    application_ = std::make_unique<QApplication>(argc_, argv_);
  }
  // The application is destroyed here, while the program is still running normally, and not among
  // the static objects at exit.
  void TearDown() override { application_.reset(); }

 private:
  static void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.startsWith(QStringLiteral("This plugin does not support"))) return;
    // Other messages go on to the handler that was installed before, or to standard error if there
    // was none.
    if (previous_ != nullptr) previous_(type, context, text);
    else std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
  }
  // Static because Qt takes a plain function as its handler, which has no object to look in.
  static inline QtMessageHandler previous_ = nullptr;
  int argc_ = 1;
  char name_[16] = "kv_ui_qt_test";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> application_;
};

// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object and deletes it.
[[maybe_unused]] ::testing::Environment* const application = ::testing::AddGlobalTestEnvironment(new TApplicationEnvironment);

constexpr int DEADLINE_MS = 30000;

win::ControlTemplate Control(int id, const char* className, const char* text, DWORD style, int x, int y, int cx, int cy) {
  return win::ControlTemplate{id, className, text, style, x, y, cx, cy};
}

// Gives 0 for no window and for a top-level one, which has no control number; a child gives its
// own.
int IdOf(HWND window) { return window != nullptr && (GetWindowLong(window, GWL_STYLE) & WS_CHILD) ? GetDlgCtrlID(window) : 0; }

}  // namespace

std::vector<TCommandEntry>& Commands() {
  static std::vector<TCommandEntry> commands;
  return commands;
}

// Leaves out the other notifications, such as selection or focus changes, and keeps the order in
// which the clicks came.
std::vector<int> Clicks() {
  std::vector<int> ids;
  for (const TCommandEntry& entry : Commands())
    if (entry.code == BN_CLICKED) ids.push_back(entry.id);
  return ids;
}

int& TimerTicks() {
  static int ticks = 0;
  return ticks;
}

bool& F1SeenInMenu() {
  static bool seen = false;
  return seen;
}

// Describes two dialogs and a menu that the tests open by name. SetUp calls this again after each
// reset of the window system. The tests rely on details here, such as which lists sort, so a
// change can shift the rows they click.
void RegisterTestTemplates() {
  win::DialogTemplate all;
  all.resourceName = "DLG_ALLCONTROLS";
  all.caption = "All Controls";
  all.x = 20;
  all.y = 20;
  all.cx = 260;
  all.cy = 172;
  all.fontName = "Helv";
  all.fontSize = 8;
  constexpr DWORD TAB = WS_TABSTOP;
  // The order of the controls is the order Tab follows, and a label's mnemonic leads to the
  // control after it. WS_GROUP on the DOS button starts a group that runs up to Delete, the next
  // control with that style, so DOS and OS/2 exclude each other.
  all.controls = {
      Control(ID_NAME_LABEL, "STATIC", "&Packages:", SS_LEFT, 6, 6, 60, 8),
      Control(ID_PACKAGES, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | TAB, 6, 16, 80, 60),
      Control(ID_TARGETS, "LISTBOX", "", LBS_NOTIFY | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER | TAB, 92, 16, 80, 60),
      Control(ID_KIND, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | TAB, 178, 16, 76, 60),
      Control(ID_NAME, "EDIT", "", ES_UPPERCASE | ES_AUTOHSCROLL | WS_BORDER | TAB, 178, 34, 76, 12),
      Control(ID_PASSWORD, "EDIT", "", ES_PASSWORD | WS_BORDER | TAB, 178, 50, 76, 12),
      Control(ID_NOTES, "EDIT", "", ES_MULTILINE | ES_WANTRETURN | WS_VSCROLL | WS_BORDER | TAB, 6, 82, 120, 40),
      Control(ID_SERVER, "COMBOBOX", "", CBS_DROPDOWN | WS_VSCROLL | TAB, 132, 82, 70, 50),
      Control(ID_OPTIONS, "BUTTON", "Options", BS_GROUPBOX, 6, 126, 120, 40),
      Control(ID_VERBOSE, "BUTTON", "&Verbose", BS_AUTOCHECKBOX | TAB, 12, 136, 60, 10),
      Control(ID_DOS, "BUTTON", "&DOS", BS_AUTORADIOBUTTON | WS_GROUP | TAB, 12, 150, 40, 10),
      Control(ID_OS2, "BUTTON", "&OS/2", BS_AUTORADIOBUTTON, 60, 150, 40, 10),
      Control(ID_SPEED, "SCROLLBAR", "", SBS_HORZ | TAB, 132, 100, 70, 10),
      Control(ID_FRAME, "STATIC", "", SS_BLACKFRAME, 132, 114, 70, 20),
      Control(ID_DELETE, "BUTTON", "&Delete", BS_PUSHBUTTON | WS_DISABLED | WS_GROUP | TAB, 208, 82, 46, 14),
      Control(ID_SHADE, "BorShade", "", 0, 132, 140, 122, 2),
      Control(ID_ADD, "BorBtn", "&Add", BS_PUSHBUTTON | TAB, 208, 100, 46, 14),
      Control(IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_GROUP | TAB, 132, 150, 38, 14),
      Control(IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | TAB, 174, 150, 38, 14),
      Control(ID_HELP, "BUTTON", "&Help", BS_PUSHBUTTON | TAB, 216, 150, 38, 14),
  };
  win::RegisterDialogTemplate(all);

  win::DialogTemplate main;
  main.resourceName = "KVMAIN";
  main.caption = "Distribution Console";
  main.cx = 300;
  main.cy = 150;
  main.fontName = "Helv";
  main.fontSize = 8;
  main.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // Ties the window to the menu registered under the same name at the end of this function.
  main.menuName = "MAINMENU";
  main.controls = {
      Control(1, "STATIC", "&Packages", SS_LEFT, 6, 4, 100, 8),
      Control(ID_MAIN_PACKAGES, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | TAB, 6, 14, 140, 110),
      Control(2, "STATIC", "&Distribution lists", SS_LEFT, 154, 4, 100, 8),
      Control(ID_MAIN_LISTS, "LISTBOX", "", LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER | TAB, 154, 14, 140, 110),
      Control(ID_MAIN_SCHEDULE, "BUTTON", "&Schedule...", BS_DEFPUSHBUTTON | TAB, 154, 130, 64, 14),
      Control(ID_MAIN_EXIT, "BUTTON", "E&xit", BS_PUSHBUTTON | TAB, 230, 130, 64, 14),
  };
  win::RegisterDialogTemplate(main);

  win::MenuTemplate menu;
  menu.resourceName = "MAINMENU";
  // The tab in the New item separates its text from the shortcut shown beside it. The grayed,
  // checked and help flags give a renderer one case of each to show.
  menu.items = {
      win::MenuPopup("&File", {win::MenuItem("&New\tCtrl+N", CM_NEW), win::MenuItem("&Open...", CM_OPEN), win::MenuSeparator(),
                               win::MenuItem("E&xit", CM_EXIT)}),
      win::MenuPopup("&Edit", {win::MenuItem("Cu&t", CM_CUT, MF_GRAYED), win::MenuItem("&Copy", CM_COPY)}),
      win::MenuPopup("&Options", {win::MenuItem("&Verbose", CM_VERBOSE, MF_CHECKED)}),
      win::MenuPopup("&Help", {win::MenuItem("&Index", CM_INDEX), win::MenuItem("&About...", CM_ABOUT)}, MF_HELP),
  };
  win::RegisterMenuTemplate(menu);
}

namespace {

void Fill(HWND dialog, int id, UINT message, std::initializer_list<const char*> items) {
  for (const char* item : items) SendDlgItemMessage(dialog, id, message, 0, reinterpret_cast<LPARAM>(item));
}

BOOL CommonMessage(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Recorded before EndDialog is called, so the command that closes a dialog is in the list
      // too.
      Commands().push_back({GET_WM_COMMAND_ID(wParam, lParam), GET_WM_COMMAND_CMD(wParam, lParam)});
      if (GET_WM_COMMAND_ID(wParam, lParam) == IDOK || GET_WM_COMMAND_ID(wParam, lParam) == IDCANCEL)
        EndDialog(dialog, GET_WM_COMMAND_ID(wParam, lParam));
      return TRUE;
    case WM_TIMER: ++TimerTicks(); return TRUE;
    case WM_MENUSELECT:
      // GetKeyState sets the top bit while a key is down, which makes its result negative. The
      // flag is only ever raised here; SetUp lowers it.
      if (GetKeyState(VK_F1) < 0) F1SeenInMenu() = true;
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace

BOOL CALLBACK AllControlsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // Added out of order on purpose of the sorting style: the list shows ALPHA, BRAVO, CHARLIE,
    // DELTA.
    Fill(dialog, ID_PACKAGES, LB_ADDSTRING, {"CHARLIE", "ALPHA", "BRAVO", "DELTA"});
    Fill(dialog, ID_TARGETS, LB_ADDSTRING, {"SRV1", "SRV2", "SRV3", "SRV4", "SRV5"});
    Fill(dialog, ID_KIND, CB_ADDSTRING, {"DOS", "OS/2", "Windows"});
    Fill(dialog, ID_SERVER, CB_ADDSTRING, {"KVDIST", "KVSTAGE"});
    // The box starts checked, so a first click clears it.
    CheckDlgButton(dialog, ID_VERBOSE, BST_CHECKED);
    CheckRadioButton(dialog, ID_DOS, ID_OS2, ID_DOS);
    // The range is set before the position, because a position is held within the range in force
    // at that moment.
    SetScrollRange(GetDlgItem(dialog, ID_SPEED), SB_CTL, 0, 10, FALSE);
    SetScrollPos(GetDlgItem(dialog, ID_SPEED), SB_CTL, 3, FALSE);
    SetDlgItemText(dialog, ID_NOTES, "line one\r\nline two");
    return TRUE;
  }
  return CommonMessage(dialog, message, wParam, lParam);
}

BOOL CALLBACK MainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      Fill(dialog, ID_MAIN_PACKAGES, LB_ADDSTRING, {"OFFICE", "DOS622", "NETCLNT", "WIN311", "PRINTERS", "VIRUSCHK"});
      Fill(dialog, ID_MAIN_LISTS, LB_ADDSTRING, {"ACCOUNTS", "ALL SERVERS", "BRANCHES", "HEAD OFFICE"});
      // The list sorts, so row 1 is NETCLNT, after DOS622, and not the second name added above.
      SendDlgItemMessage(dialog, ID_MAIN_PACKAGES, LB_SETCURSEL, 1, 0);
      return TRUE;
    case WM_CLOSE: DestroyWindow(dialog); return TRUE;
    // Puts WM_QUIT in the queue, so a loop that is waiting in GetMessage ends when the window
    // goes.
    case WM_DESTROY: PostQuitMessage(0); return TRUE;
    default: return CommonMessage(dialog, message, wParam, lParam);
  }
}

// GoogleTest finds this by argument lookup and uses it to print entries when two recordings
// differ. The message and both parameters are in hexadecimal; the stream is set back to decimal
// afterwards.
void PrintTo(const TMessageEntry& entry, std::ostream* out) {
  *out << "{control " << entry.control << ", message 0x" << std::hex << entry.message << ", " << entry.wParam << ", "
       << entry.lParam << std::dec << (entry.posted ? ", posted}" : ", sent}");
}

void RecordMessages(std::vector<TMessageEntry>& into) {
  // The spy keeps a reference to the caller's vector, so the vector must live as long as messages
  // are being recorded.
  win::SetMessageSpy([&into](const win::MessageEvent& event) {
    char name[32] = {};
    GetClassName(event.window, name, sizeof name);
    bool edit = std::string_view(name) == "EDIT", combo = std::string_view(name) == "COMBOBOX";
    switch (event.message) {
      case WM_COMMAND:
        // Window handles differ from run to run, so the sender's handle in the low word becomes
        // its control number, while the notification code in the high word is kept. A command
        // without a sending control, as from a menu, gets 0.
        into.push_back({IdOf(event.window), event.message, event.wParam,
                        MAKELPARAM(IdOf(GET_WM_COMMAND_HWND(event.wParam, event.lParam)), HIWORD(event.lParam)), event.posted});
        return;
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        // For focus messages wParam is the other window, the one losing or gaining the focus; it
        // becomes a control number too.
        into.push_back({IdOf(event.window), event.message, static_cast<WPARAM>(IdOf(reinterpret_cast<HWND>(event.wParam))), 0,
                        event.posted});
        return;
      case WM_KV_CLICK:
      case WM_CHAR:
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_SYSCOMMAND:
      case WM_CLOSE:
      case WM_INITMENU:
      case WM_INITMENUPOPUP:
      case WM_MENUSELECT: break;
      // A control message's number has its meaning only within one window class, so this one
      // counts for edit controls alone, as the next does for combo boxes.
      case EM_SETSEL:
        if (!edit) return;
        break;
      case CB_SETEDITSEL:
        if (!combo) return;
        break;
      default: return;
    }
    // These two messages carry a menu handle in wParam, which would differ between runs, so it is
    // recorded as 0.
    WPARAM wParam = event.message == WM_INITMENU || event.message == WM_INITMENUPOPUP ? 0 : event.wParam;
    into.push_back({IdOf(event.window), event.message, wParam, event.message == WM_INITMENUPOPUP ? 0 : event.lParam, event.posted});
  });
}

// ---- the fixture ------------------------------------------------------------------------------

void TQtTest::SetUp() {
  // The reset comes first so that the templates are registered in a fresh window system and the
  // renderer attaches to that one.
  win::ResetWindowSystem();
  RegisterTestTemplates();
  // The records are static and outlive the fixture object, so what an earlier test left is cleared
  // here.
  Commands().clear();
  TimerTicks() = 0;
  F1SeenInMenu() = false;
  renderer_ = std::make_unique<TQtRenderer>();
  renderer_->Attach();
}

void TQtTest::TearDown() {
  // The timers go first because their callbacks use the renderer, and the renderer goes before the
  // window system it is attached to is reset.
  person_.reset();
  deadline_.reset();
  renderer_.reset();
  win::ResetWindowSystem();
}

// Gives a second run within one test the same start as the first. Window handles, widgets and the
// renderer from before must not be used afterwards, and recorded commands are lost unless copied.
void TQtTest::Restart() {
  TearDown();
  SetUp();
}

QWidget* TQtTest::WidgetOf(HWND dialog, int id) const { return renderer_->WidgetOf(GetDlgItem(dialog, id)); }

void TQtTest::Person(std::vector<std::function<bool()>> steps) {
  // Only stores the steps and starts the timers, so the caller must go on to run a message loop in
  // which Qt's timers fire. Calling it again replaces the earlier steps and starts from the first.
  steps_ = std::move(steps);
  next_ = 0;
  person_ = std::make_unique<QTimer>();
  person_->setInterval(1);
  QObject::connect(person_.get(), &QTimer::timeout, [this] { Tick(); });
  person_->start();
  deadline_ = std::make_unique<QTimer>();
  deadline_->setSingleShot(true);
  QObject::connect(deadline_.get(), &QTimer::timeout, [this] {
    // Steps are counted from 1 in the message: if the third never succeeds, next_ is 2 and step 3
    // is named. The deadline keeps running after the last step, so it also covers a program whose
    // loop does not end.
    renderer_->Abort("the person did not get through step " + std::to_string(next_ + 1));
  });
  deadline_->start(DEADLINE_MS);
}

void TQtTest::Tick() {
  // A step waits until the renderer is idle, so that it acts on what the previous step brought
  // about.
  if (!renderer_->Idle()) return;
  if (next_ >= steps_.size()) {
    person_->stop();
    return;
  }
  // A step that returns false is tried again at the next tick, which is how steps wait for a
  // window. The index moves only after the step has returned, so a step must not itself wait for a
  // later one.
  if (steps_[next_]()) ++next_;
}

// ---- gestures ---------------------------------------------------------------------------------

namespace {

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) {
  // Qt separates the button that changed from those held after the event, so a release names the
  // left button but comes with none held.
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons, modifiers);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

void Click(QWidget* widget, Qt::KeyboardModifiers modifiers, QPoint at) {
  // A failed assertion returns from this function only; the calling test goes on with the failure
  // recorded.
  ASSERT_NE(widget, nullptr);
  // A negative x stands for no point given and means the widget's centre.
  if (at.x() < 0) at = widget->rect().center();
  SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, modifiers);
  SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton, modifiers);
}

void DoubleClick(QWidget* widget, QPoint at) {
  ASSERT_NE(widget, nullptr);
  // Qt reports a double click as a full click followed by a double-click event in place of the
  // second press, so four events are sent.
  SendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, {});
  SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton, {});
  SendMouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, {});
  SendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton, {});
}

void KeyDown(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &event);
}

void KeyUp(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
  QKeyEvent event(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(widget, &event);
}

void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  KeyDown(widget, key, modifiers, text);
  KeyUp(widget, key, modifiers);
}

void Type(QWidget* widget, const QString& text) {
  // Qt's codes for letters are those of the capitals, while the text keeps the case typed: for a,
  // the key is 65 and the text stays a.
  for (QChar c : text) Key(widget, c.toUpper().unicode(), {}, QString(c));
}

// The point is in the coordinates of the list's viewport, so clicks that use it must be sent to
// the viewport and not to the list itself.
QPoint ItemCenter(QListWidget* list, int row) { return list->visualItemRect(list->item(row)).center(); }

}  // namespace ui::qt::test
