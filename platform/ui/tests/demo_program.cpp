// The demo program: its templates, its dialogs and what each button does.
#include "platform/ui/tests/demo_program.h"

#include <cstdio>
#include <string>

#include "platform/owl/owl.h"

namespace demo {

namespace {

// Sets up a demo program over the owl classes and records what its user left in it. DemoMain
// clears this string, registers the templates and runs the application, which opens TDemoWindow as
// its main window. Each button handler there keeps its outcome in a member, and Ok joins these
// with the contents of the controls into this string before closing. Leaving by another path keeps
// the string empty, and DemoMain then prints no summary.
std::string g_summary;

// Has to run before the application does, because the window classes name their templates by
// resource name. The control ids here must agree with those in the window constructors.
void RegisterTemplates() {
  win::DialogTemplate main;
  main.resourceName = "DLG_DEMO";
  main.caption = "Demo of Every Control";
  main.cx = 320;
  main.cy = 220;
  main.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  main.menuName = "MNU_DEMO";
  // Order matters for the radio buttons. WS_GROUP on ID_RADIO_A opens a group that ends at the
  // next WS_GROUP, on ID_GROUP, so Pull and Push exclude each other and nothing else.
  main.controls = {
      {ID_NAME, "EDIT", "", WS_TABSTOP | ES_UPPERCASE | ES_AUTOHSCROLL, 5, 5, 80, 12},
      {ID_DIGITS, "EDIT", "", WS_TABSTOP, 5, 20, 80, 12},
      {ID_SORTED, "LISTBOX", "", WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 90, 5, 70, 60},
      {ID_INDEX, "STATIC", "", SS_LEFT, 90, 70, 40, 10},
      {ID_ADD, "BorBtn", "&Add", WS_TABSTOP | BS_PUSHBUTTON, 5, 35, 40, 14},
      {ID_MULTI, "LISTBOX", "", WS_TABSTOP | LBS_EXTENDEDSEL | LBS_NOTIFY, 165, 5, 70, 60},
      {ID_COMBO, "COMBOBOX", "", WS_TABSTOP | CBS_DROPDOWNLIST | CBS_SORT, 240, 5, 70, 60},
      {ID_CHECK, "BorCheck", "&Check", WS_TABSTOP | BS_AUTOCHECKBOX, 5, 55, 60, 10},
      {ID_RADIO_A, "BorRadio", "Pull", WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 5, 70, 60, 10},
      {ID_RADIO_B, "BorRadio", "Push", BS_AUTORADIOBUTTON, 5, 82, 60, 10},
      {ID_GROUP, "BorShade", "Method", BS_GROUPBOX | WS_GROUP, 0, 65, 70, 30},
      {ID_SCROLL, "SCROLLBAR", "", SBS_HORZ, 90, 85, 70, 10},
      {ID_SECRET, "EDIT", "", WS_TABSTOP | ES_PASSWORD, 165, 70, 70, 12},
      {ID_NESTED, "BUTTON", "&Nested...", WS_TABSTOP | BS_PUSHBUTTON, 5, 110, 50, 14},
      {ID_ASK, "BUTTON", "A&sk", WS_TABSTOP | BS_PUSHBUTTON, 60, 110, 50, 14},
      {ID_COPY, "BUTTON", "&Copy", WS_TABSTOP | BS_PUSHBUTTON, 115, 110, 50, 14},
      {ID_BROADCAST, "BUTTON", "&Broadcast", WS_TABSTOP | BS_PUSHBUTTON, 170, 110, 50, 14},
      {ID_TIMER, "BUTTON", "&Timer", WS_TABSTOP | BS_PUSHBUTTON, 225, 110, 50, 14},
      {ID_TICKS, "STATIC", "0", SS_LEFT, 280, 110, 30, 10},
      {IDOK, "BUTTON", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 200, 190, 50, 14},
      {IDCANCEL, "BUTTON", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 260, 190, 50, 14},
  };
  win::RegisterDialogTemplate(main);

  win::DialogTemplate nested;
  nested.resourceName = "DLG_NESTED";
  nested.caption = "Nested";
  nested.cx = 120;
  nested.cy = 60;
  nested.controls = {
      {ID_NESTED_EDIT, "EDIT", "", WS_TABSTOP, 5, 5, 100, 12},
      {IDOK, "BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 40, 40, 14},
      {IDCANCEL, "BUTTON", "Cancel", WS_TABSTOP, 55, 40, 40, 14},
  };
  win::RegisterDialogTemplate(nested);

  win::DialogTemplate progress;
  progress.resourceName = "DLG_PROGRESS";
  progress.caption = "Copy File Status";
  progress.cx = 120;
  progress.cy = 50;
  // WS_VISIBLE is set because Copy makes no show call of its own for this modeless dialog.
  progress.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  progress.controls = {
      {ID_PROGRESS_COUNT, "STATIC", "0", SS_LEFT, 5, 5, 100, 10},
      {IDCANCEL, "BUTTON", "Cancel", WS_TABSTOP | BS_DEFPUSHBUTTON, 40, 30, 40, 14},
  };
  win::RegisterDialogTemplate(progress);

  // The Ask item shares its id with the Ask button, so the response table needs a menu entry for
  // it besides the child entry.
  win::RegisterMenuTemplate({"MNU_DEMO",
                             {win::MenuPopup("&File", {win::MenuItem("&Ask...", ID_ASK), win::MenuSeparator(), win::MenuItem("E&xit", owl::CM_EXIT)}),
                              win::MenuPopup("&Help", {win::MenuItem("&Contents", 998)}, MF_HELP)}});
}

// An edit that takes digits only; anything else printable is refused with a beep.
class TDigitEdit : public owl::TEdit {
 public:
  TDigitEdit(owl::TWindowsObject* parent, int id) : owl::TEdit(parent, id, 6) {}
  // Works by withholding: a refused character is not passed to DefaultProcessing, so the edit does
  // not receive it. Typing 1a2b3 leaves 123 and beeps twice.
  void WMChar(owl::TMessage& msg) {
    char ch = static_cast<char>(msg.WParam);
    // Codes below 32, such as backspace, must pass or the user could not correct the text. The
    // unsigned cast makes codes from 128 up count as printable; as negative chars they would slip
    // past the first test.
    if (static_cast<unsigned char>(ch) >= 32 && (ch < '0' || ch > '9')) {
      MessageBeep(static_cast<UINT>(-1));
      return;
    }
    DefaultProcessing(msg);
  }
  DECLARE_RESPONSE_TABLE(TDigitEdit);
};

DEFINE_RESPONSE_TABLE(TDigitEdit, owl::TEdit)
  EV_MESSAGE(WM_CHAR, WMChar),
END_RESPONSE_TABLE;

// Hands its text back through a reference to the caller's string, so that string has to outlive
// the dialog. Nested meets this by keeping it on the stack across the modal ExecDialog call.
class TNestedDialog : public owl::TDialog {
 public:
  TNestedDialog(owl::TWindowsObject* parent, std::string& text) : owl::TDialog(parent, "DLG_NESTED"), text_(text) {
    edit_ = new owl::TEdit(this, ID_NESTED_EDIT, 20);
  }
  // The text is copied out here, while the edit control still exists. It does not refuse a close.
  // The buffer has the same 20 as the length given to the edit.
  bool CanClose() override {
    char buffer[20];
    edit_->GetText(buffer, sizeof buffer);
    text_ = buffer;
    return true;
  }

 private:
  owl::TEdit* edit_;
  std::string& text_;
};

class TProgressDialog : public owl::TDialog {
 public:
  explicit TProgressDialog(owl::TWindowsObject* parent) : owl::TDialog(parent, "DLG_PROGRESS") {}
  bool cancelled = false;
  // Sets the flag and leaves the window standing, since Copy is still using its handle further up
  // the stack. Copy looks at the flag once per block and does the destroying itself.
  void Cancel(owl::TMessage&) override { cancelled = true; }
};

// A hidden top-level window that answers the demo's hello during the broadcast.
class TPeerWindow : public owl::TWindow {
 public:
  // No parent makes this a top-level window, the kind HWND_BROADCAST reaches.
  TPeerWindow() : owl::TWindow(nullptr, "peer") { Attr.Style = WS_OVERLAPPED; }
  UINT hello = 0;
  // The hello's number is known only at run time, so it is tested here and not in a response
  // table. Zero means it has not been set yet.
  void DefaultProcessing(owl::TMessage& msg) override {
    // The low word of LP carries the sender's handle; comparing it with the receiver keeps the
    // window from answering itself.
    if (hello != 0 && msg.Message == hello && HandleToWord(msg.Receiver) != msg.LP.Lo) {
      // The 1 marks a reply, where the broadcast carries 0. SendMessage delivers it while the
      // broadcaster is still inside its own send.
      SendMessage(WordToHandle<HWND>(msg.LP.Lo), hello, 1, MAKELPARAM(HandleToWord(HWindow), 0));
      msg.Result = 0;
      return;
    }
    owl::TWindow::DefaultProcessing(msg);
  }
};

class TDemoWindow : public owl::TDialog {
 public:
  // Ties objects to the template's controls by id. The group box and scroll bar need no pointer
  // because no handler uses them, and ID_SECRET gets no object at all.
  TDemoWindow() : owl::TDialog(nullptr, "DLG_DEMO") {
    name_ = new owl::TEdit(this, ID_NAME, 21);
    digits_ = new TDigitEdit(this, ID_DIGITS);
    sorted_ = new owl::TListBox(this, ID_SORTED);
    multi_ = new owl::TListBox(this, ID_MULTI);
    combo_ = new owl::TComboBox(this, ID_COMBO, 10);
    check_ = new owl::TCheckBox(this, ID_CHECK);
    radioA_ = new owl::TRadioButton(this, ID_RADIO_A);
    radioB_ = new owl::TRadioButton(this, ID_RADIO_B);
    new owl::TGroupBox(this, ID_GROUP);
    new owl::TScrollBar(this, ID_SCROLL);
    index_ = new owl::TStatic(this, ID_INDEX, 8);
    ticks_ = new owl::TStatic(this, ID_TICKS, 8);
  }
  // The peer was made without a parent, so it has to be deleted here. It is null if SetupWindow
  // did not run.
  ~TDemoWindow() override { delete peer_; }

  void SetupWindow() override {
    // The base call goes first, so that the controls are ready before strings are added to them.
    owl::TDialog::SetupWindow();
    // This list has no LBS_SORT and keeps the order given here; the combo box sorts its items to
    // Friday, Monday, Sunday.
    for (const char* item : {"ONE", "TWO", "THREE", "FOUR"}) multi_->AddString(item);
    for (const char* item : {"Monday", "Friday", "Sunday"}) combo_->AddString(item);
    radioA_->Check();
    peer_ = new TPeerWindow();
    peer_->Create();
    hello_ = RegisterWindowMessage("KV_DEMO_HELLO");
    // Both windows must compare against the same registered number, or the peer would not
    // recognise the broadcast.
    peer_->hello = hello_;
  }

  // Shows the index the sorted list chose, not a running count: adding SMITH, ADAMS and BROWN
  // gives 0, 0 and 1. The buffer of 21 matches the length given to name_.
  void Add(owl::TMessage&) {
    char text[21];
    name_->GetText(text, sizeof text);
    int at = sorted_->AddString(text);
    index_->SetText(std::to_string(at).c_str());
  }

  void Nested(owl::TMessage&) {
    std::string text;
    // Returns after the dialog has closed, by which time CanClose has filled text. OK with "inner"
    // typed gives "1:inner"; a close that skips CanClose leaves the part after the colon empty.
    int result = GetApplication()->ExecDialog(new TNestedDialog(this, text));
    nested_ = std::to_string(result) + ":" + text;
  }

  void Ask(owl::TMessage&) {
    int answer = MessageBox(HWindow, "Save the changes?", "Question", MB_YESNOCANCEL | MB_ICONQUESTION);
    answer_ = win::AnswerName(answer);
  }

  // Runs a long job without freezing the windows, by emptying the message queue before each block.
  // The progress dialog is modeless, so this loop is what keeps its Cancel button working.
  void Copy(owl::TMessage&) {
    auto* progress = new TProgressDialog(this);
    // The object must survive its window, because cancelled is read after the loop and the delete
    // below is explicit.
    progress->EnableAutoDelete(false);
    if (GetApplication()->MakeWindow(progress) == nullptr) return;
    // The pump below also delivers input for this window; disabling it stops a second Copy from
    // starting inside the first.
    EnableWindow(HWindow, FALSE);
    int block = 0;
    for (; block < COPY_BLOCKS; ++block) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // Gives Tab, Enter and Escape their dialog meaning in the modeless window; other messages
        // take the normal route.
        if (!IsDialogMessage(progress->HWindow, &msg)) {
          TranslateMessage(&msg);
          DispatchMessage(&msg);
        }
      }
      // Tested before the count is shown. A cancel noticed at block 11 records "11 cancelled"
      // while the dialog last showed 10; an undisturbed run records "1000 done".
      if (progress->cancelled) break;
      SetDlgItemInt(progress->HWindow, ID_PROGRESS_COUNT, static_cast<UINT>(block), FALSE);
    }
    copied_ = std::to_string(block) + (progress->cancelled ? " cancelled" : " done");
    // The main window is enabled before the progress window goes, so that activation can return to
    // it.
    EnableWindow(HWindow, TRUE);
    progress->Destroy(IDCANCEL);
    delete progress;
  }

  // The flag can be read straight after the send because the peer replies within it. It must be
  // cleared first, or an earlier answer would count again.
  void Broadcast(owl::TMessage&) {
    answered_ = false;
    SendMessage(HWND_BROADCAST, hello_, 0, MAKELPARAM(HandleToWord(HWindow), 0));
    broadcast_ = answered_ ? "answered inside the send" : "no answer";
  }

  // The window also receives its own broadcast, with WParam 0, and that must not count as an
  // answer.
  void Hello(owl::TMessage& msg) {
    if (msg.WParam == 1) answered_ = true;
  }

  void StartTimer(owl::TMessage&) { SetTimer(HWindow, 1, 1000, nullptr); }

  void Stopped(owl::TMessage& msg) {
    std::printf("main window destroyed\n");
    // Flushed at once so that the line is out even if the process ends abruptly afterwards.
    std::fflush(stdout);
    DefaultProcessing(msg);
  }

  // Timer 1 is the one StartTimer sets. If the clock moves on by 5000 ms after a first start, the
  // third tick kills the timer and the count stays at 3.
  void Tick(owl::TMessage& msg) {
    if (msg.WParam != 1) return;
    ++tickCount_;
    ticks_->SetText(std::to_string(tickCount_).c_str());
    if (tickCount_ == 3) KillTimer(HWindow, 1);
  }

  void DefaultProcessing(owl::TMessage& msg) override {
    if (hello_ != 0 && msg.Message == hello_) {
      Hello(msg);
      return;
    }
    owl::TDialog::DefaultProcessing(msg);
  }

  // Reads all controls before CloseWindow, while they still exist. The menu's Exit comes here too,
  // so it also leaves a summary.
  void Ok(owl::TMessage&) override {
    char text[64];
    std::string s;
    name_->GetText(text, sizeof text);
    s += "name=" + std::string(text);
    digits_->GetText(text, sizeof text);
    s += " digits=" + std::string(text);
    s += " sorted=";
    for (int i = 0; i < sorted_->GetCount(); ++i) {
      sorted_->GetString(text, sizeof text, i);
      s += (i ? "|" : "") + std::string(text);
    }
    s += " multi=";
    int selected[8];
    // Eight slots are enough for the four items SetupWindow adds. The indexes come back in list
    // order, giving TWO|FOUR when those two are selected.
    int n = multi_->GetSelIndexes(selected, 8);
    for (int i = 0; i < n; ++i) {
      multi_->GetString(text, sizeof text, selected[i]);
      s += (i ? "|" : "") + std::string(text);
    }
    combo_->GetText(text, sizeof text);
    s += " combo=" + std::string(text);
    s += " check=" + std::to_string(check_->GetCheck());
    s += std::string(" radio=") + (radioB_->GetCheck() == BST_CHECKED ? "Push" : "Pull");
    s += " nested=" + nested_ + " answer=" + answer_ + " copied=" + copied_ + " broadcast=" + broadcast_;
    s += " ticks=" + std::to_string(tickCount_) + " beeps=" + std::to_string(win::BeepLog().size());
    g_summary = s;
    CloseWindow(IDOK);
  }

  void Help(owl::TMessage&) { WinHelp(HWindow, "DEMO.HLP", HELP_CONTEXT, 5); }

 private:
  owl::TEdit* name_;
  TDigitEdit* digits_;
  owl::TListBox* sorted_;
  owl::TListBox* multi_;
  owl::TComboBox* combo_;
  owl::TCheckBox* check_;
  owl::TRadioButton* radioA_;
  owl::TRadioButton* radioB_;
  owl::TStatic* index_;
  owl::TStatic* ticks_;
  TPeerWindow* peer_ = nullptr;
  UINT hello_ = 0;
  bool answered_ = false;
  int tickCount_ = 0;
  // A dash in the summary means that the button was not used.
  std::string nested_ = "-", answer_ = "-", copied_ = "-", broadcast_ = "-";

  DECLARE_RESPONSE_TABLE(TDemoWindow);
};

DEFINE_RESPONSE_TABLE(TDemoWindow, owl::TDialog)
  EV_CHILD(ID_ADD, Add),
  EV_CHILD(ID_NESTED, Nested),
  EV_CHILD(ID_ASK, Ask),
  EV_COMMAND(ID_ASK, Ask),
  EV_CHILD(ID_COPY, Copy),
  EV_CHILD(ID_BROADCAST, Broadcast),
  EV_CHILD(ID_TIMER, StartTimer),
  EV_MESSAGE(WM_TIMER, Tick),
  EV_MESSAGE(WM_DESTROY, Stopped),
  EV_COMMAND(998, Help),
  EV_COMMAND(owl::CM_EXIT, Ok),
END_RESPONSE_TABLE;

class TDemoApp : public owl::TApplication {
 public:
  using owl::TApplication::TApplication;
  void InitMainWindow() override { MainWindow = new TDemoWindow(); }
};

}  // namespace

const std::string& Summary() { return g_summary; }

int DemoMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  // DemoMain can run many times in one process; without this, a run closed by Cancel would still
  // report the summary before it.
  g_summary.clear();
  RegisterTemplates();
  TDemoApp app("KVDEMO", instance, previous, commandLine, show);
  app.Run();
  if (!g_summary.empty()) std::printf("%s\n", g_summary.c_str());
  return app.Status;
}

}  // namespace demo
