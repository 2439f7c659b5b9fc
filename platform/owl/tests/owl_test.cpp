// The class library: response tables and their order, controls bound by resource id with their
// own tables first, modal and modeless dialogs with their ends, the input dialog, the
// application's life and the collections.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/owl/collections.h"
#include "platform/owl/owl.h"
#include "platform/win/tests/all_controls.h"
#include "platform/win/tests/message_log.h"

namespace {

using namespace wintest;

enum : int { ID_EDIT = 101, ID_LIST = 102, ID_OTHER = 103 };

// Adds a template to the dialogs that can be made by name. The control ids here must match those
// given to the control objects, since an object finds its window through the id. LBS_NOTIFY is
// needed because a list box without it sends no selection or double click notifications.
void RegisterSmallDialog(const char* name = "DLG_SMALL", DWORD style = WS_POPUP | WS_CAPTION) {
  win::DialogTemplate tpl;
  tpl.resourceName = name;
  tpl.caption = "Small";
  tpl.cx = 100;
  tpl.cy = 80;
  tpl.style = style;
  tpl.controls = {
      {ID_EDIT, "EDIT", "", WS_TABSTOP, 5, 5, 80, 12},
      {ID_LIST, "LISTBOX", "", WS_TABSTOP | LBS_NOTIFY, 5, 20, 80, 30},
      {ID_OTHER, "BUTTON", "Other", WS_TABSTOP, 5, 55, 30, 14},
      {IDOK, "BUTTON", "OK", WS_TABSTOP | BS_DEFPUSHBUTTON, 40, 55, 30, 14},
      {IDCANCEL, "BUTTON", "Cancel", WS_TABSTOP, 70, 55, 30, 14},
  };
  win::RegisterDialogTemplate(tpl);
}

// One log shared by the handlers of these classes, so a test can compare the order of calls across
// objects. It outlives a single test, which is why SetUp clears it.
std::vector<std::string>& Calls() {
  static std::vector<std::string> calls;
  return calls;
}

// An edit that takes only the letters of its set, as the programs' filtering edits do.
class TLettersEdit : public owl::TEdit {
 public:
  TLettersEdit(owl::TWindowsObject* parent, int id, const char* allowed) : owl::TEdit(parent, id, 6), allowed_(allowed) {}
  // Returning without DefaultProcessing keeps a refused character from the edit. Codes up to 31
  // pass whatever the set holds, or backspace would stop working. The cast to unsigned char makes
  // codes above 127 count as printable and not as negative numbers.
  void WMChar(owl::TMessage& msg) {
    char ch = static_cast<char>(msg.WParam);
    if (static_cast<unsigned char>(ch) > 31 && std::strchr(allowed_, ch) == nullptr) {
      MessageBeep(static_cast<UINT>(-1));
      return;
    }
    DefaultProcessing(msg);
  }
  DECLARE_RESPONSE_TABLE(TLettersEdit);

 private:
  const char* allowed_;
};
DEFINE_RESPONSE_TABLE(TLettersEdit, owl::TEdit)
  EV_MESSAGE(WM_CHAR, WMChar),
END_RESPONSE_TABLE;

class TNotifyingList : public owl::TListBox {
 public:
  using owl::TListBox::TListBox;
  void DoubleClick(owl::TMessage&) { Calls().push_back("list's own double click"); }
  DECLARE_RESPONSE_TABLE(TNotifyingList);
};
// Only LBN_DBLCLK is claimed here. Other notifications of the list, such as LBN_SELCHANGE, find no
// entry and go on to the parent's EV_CHILD.
DEFINE_RESPONSE_TABLE(TNotifyingList, owl::TListBox)
  EV_NOTIFICATION(LBN_DBLCLK, DoubleClick),
END_RESPONSE_TABLE;

class TBaseDialog : public owl::TDialog {
 public:
  explicit TBaseDialog(owl::TWindowsObject* parent) : owl::TDialog(parent, "DLG_SMALL") {}
  void Other(owl::TMessage&) { Calls().push_back("base other"); }
  void User(owl::TMessage&) { Calls().push_back("base user"); }
  DECLARE_RESPONSE_TABLE(TBaseDialog);
};
// WM_USER + 1 is in the derived table too, so this entry is reached only for objects without that
// override, while ID_OTHER is found here for both classes.
DEFINE_RESPONSE_TABLE(TBaseDialog, owl::TDialog)
  EV_CHILD(ID_OTHER, Other),
  EV_MESSAGE(WM_USER + 1, User),
END_RESPONSE_TABLE;

class TDerivedDialog : public TBaseDialog {
 public:
  // The control objects name this dialog as their parent and are deleted with it, so edit and list
  // are valid only while the dialog lives. The flag behind deleted must outlive the dialog,
  // because the destructor writes to it.
  explicit TDerivedDialog(owl::TWindowsObject* parent, bool* deleted = nullptr) : TBaseDialog(parent), deleted_(deleted) {
    edit = new TLettersEdit(this, ID_EDIT, "ABC");
    list = new TNotifyingList(this, ID_LIST);
  }
  ~TDerivedDialog() override {
    if (deleted_ != nullptr) *deleted_ = true;
  }
  // The list must already be bound to its window here, as AddString works on that window. The
  // entry gives the simulated clicks something to select.
  void SetupWindow() override {
    TBaseDialog::SetupWindow();
    Calls().push_back("setup");
    list->AddString("first");
  }
  void User(owl::TMessage& msg) {
    Calls().push_back("derived user " + std::to_string(msg.WParam));
  }
  void ListNote(owl::TMessage& msg) { Calls().push_back("parent hears list " + std::to_string(msg.NotifyCode())); }
  void Menu(owl::TMessage&) { Calls().push_back("menu 500"); }
  // Replaces the walk over the children, so the flag alone decides whether the dialog may close.
  bool CanClose() override { return allowClose; }
  bool allowClose = true;
  TLettersEdit* edit;
  TNotifyingList* list;
  DECLARE_RESPONSE_TABLE(TDerivedDialog);

 private:
  bool* deleted_;
};
DEFINE_RESPONSE_TABLE(TDerivedDialog, TBaseDialog)
  EV_MESSAGE(WM_USER + 1, User),
  EV_CHILD(ID_LIST, ListNote),
  EV_COMMAND(500, Menu),
END_RESPONSE_TABLE;

class OwlTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    RegisterSmallDialog();
    Calls().clear();
  }
};

TEST_F(OwlTest, TablesAreSearchedFromTheClassToItsBasesAndControlsHearTheirOwnNotificationsFirst) {
  TActionPresenter presenter;
  TDerivedDialog* dialog = new TDerivedDialog(nullptr);
  // The action is queued before ExecDialog because that call returns only when the dialog has
  // ended. HWindow is read inside the action, since the object has no window until then.
  presenter.actions.push_back([&] {
    HWND window = dialog->HWindow;
    SendMessage(window, WM_USER + 1, 7, 0);                                  // derived shadows base
    SendMessage(GetDlgItem(window, ID_OTHER), BM_CLICK, 0, 0);               // only the base has it
    SendMessage(dialog->list->HWindow, WM_KV_CLICK, 0, 0);                   // parent's EV_CHILD
    SendMessage(dialog->list->HWindow, WM_KV_CLICK, 0, KV_CLICK_DOUBLE);     // SELCHANGE to parent, DBLCLK to the list
    SendMessage(window, WM_COMMAND, 500, 0);                                 // a menu command
    SendMessage(GetDlgItem(window, IDOK), BM_CLICK, 0, 0);
  });
  owl::TApplication app("TEST", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
  EXPECT_EQ(app.ExecDialog(dialog), IDOK);
  // The second "parent hears list 1" belongs to the double click: it first reports LBN_SELCHANGE
  // (1), which the list's table lacks, and then LBN_DBLCLK, which the list takes itself, so the
  // parent never hears a 2.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"setup", "derived user 7", "base other", "parent hears list 1", "parent hears list 1",
                                               "list's own double click", "menu 500"}));
}

TEST_F(OwlTest, AResourceControlsOwnTableSeesTypedCharactersBeforeTheControl) {
  TActionPresenter presenter;
  std::string text;
  TDerivedDialog* dialog = new TDerivedDialog(nullptr);
  presenter.actions.push_back([&] { TypeInto(dialog->edit->HWindow, "AxBy\bCCCCC"); });
  presenter.actions.push_back([&] {
    char buffer[16];
    // The text is copied out while the dialog is still open, because ExecDialog deletes the dialog
    // and its edit before the expectations run.
    dialog->edit->GetText(buffer, sizeof buffer);
    text = buffer;
    dialog->CloseWindow(IDOK);
  });
  owl::TApplication app("TEST", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
  EXPECT_EQ(app.ExecDialog(dialog), IDOK);
  // x and y refused with a beep, the backspace took B, and the text length of 6 (five characters
  // and the NUL) stopped the last C.
  EXPECT_EQ(text, "ACCCC");
  EXPECT_EQ(win::BeepLog().size(), 2u);
}

// allowClose stays false to the end, so the three steps differ only in the way they ask. OK and
// WM_CLOSE are refused and leave the window standing, while Escape ends the dialog with IDCANCEL.
TEST_F(OwlTest, CanCloseKeepsTheDialogOpenAndCancelEndsItWithoutAsking) {
  TActionPresenter presenter;
  TDerivedDialog* dialog = new TDerivedDialog(nullptr);
  dialog->allowClose = false;
  presenter.actions.push_back([&] { SendMessage(GetDlgItem(dialog->HWindow, IDOK), BM_CLICK, 0, 0); });
  presenter.actions.push_back([&] {
    EXPECT_TRUE(IsWindowVisible(dialog->HWindow)) << "OK asked CanClose, which refused";
    PostMessage(dialog->HWindow, WM_CLOSE, 0, 0);
  });
  presenter.actions.push_back([&] {
    EXPECT_TRUE(IsWindow(dialog->HWindow)) << "the close request asked CanClose too";
    PressKey(VK_ESCAPE);
  });
  owl::TApplication app("TEST", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
  EXPECT_EQ(app.ExecDialog(dialog), IDCANCEL);
}

TEST_F(OwlTest, ExecDialogReportsDialogsThatCannotBeMadeAndDeletesTheObject) {
  owl::TApplication app("TEST", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
  bool deleted = false;
  auto* missing = new TDerivedDialog(nullptr, &deleted);
  // The constructor has set DLG_SMALL, which is registered. The name is looked up only when the
  // dialog is made, so changing it here is enough to make that fail.
  missing->ResourceName = "DLG_NOT_THERE";
  EXPECT_EQ(app.ExecDialog(missing), owl::EXEC_FAILED);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(app.ExecDialog(nullptr), owl::EXEC_FAILED) << "an object that could not be allocated";
  // The flag is reset because the first failure has set it. This time the template exists and it
  // is the creation of the window that fails, and the object must be deleted all the same.
  deleted = false;
  win::FailWindowCreationAt(1);
  EXPECT_EQ(app.ExecDialog(new TDerivedDialog(nullptr, &deleted)), owl::EXEC_FAILED);
  EXPECT_TRUE(deleted);
}

TEST_F(OwlTest, InputDialogEditsTheCallersBufferInPlaceWithinItsRoom) {
  owl::TApplication app("TEST", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
  struct {
    const char* typed;  // replaces the proposed text
    UINT key;
    int result;
    // The buffer has 8 bytes, so OK stores seven characters and the NUL: "SERVER-NUMBER-ONE"
    // becomes "SERVER-". Escape leaves "prev" untouched, although other text was typed.
    const char* buffer;
  } const cases[] = {{"SERVER-NUMBER-ONE", VK_RETURN, IDOK, "SERVER-"}, {"other", VK_ESCAPE, IDCANCEL, "prev"}};
  for (const auto& c : cases) {
    char buffer[8] = "prev";
    std::string caption, prompt, proposed;
    TActionPresenter presenter;
    presenter.actions.push_back([&] {
      // The test keeps no pointer to the input dialog, so the action reaches it as the active
      // window and its edit as the focused one.
      HWND window = GetActiveWindow();
      char text[64];
      GetWindowText(window, text, sizeof text);
      caption = text;
      GetDlgItemText(window, owl::TInputDialog::ID_PROMPT, text, sizeof text);
      prompt = text;
      GetDlgItemText(window, owl::TInputDialog::ID_INPUT, text, sizeof text);
      proposed = text;
      TypeInto(GetFocus(), c.typed);
      PressKey(c.key);
    });
    EXPECT_EQ(app.ExecDialog(new owl::TInputDialog(nullptr, "Search Selected Servers List", "Server Name", buffer, sizeof buffer)),
              c.result);
    EXPECT_EQ(caption, "Search Selected Servers List");
    EXPECT_EQ(prompt, "Server Name");
    EXPECT_EQ(proposed, "prev");
    EXPECT_STREQ(buffer, c.buffer);
  }
}

TEST_F(OwlTest, AModelessDialogClosedFromItsOwnHandlerIsDeletedAfterwards) {
  RegisterSmallDialog("DLG_MODELESS", WS_POPUP | WS_CAPTION | WS_VISIBLE);
  owl::TApplication app("TEST", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
  bool deleted = false;
  auto* dialog = new TDerivedDialog(nullptr, &deleted);
  dialog->ResourceName = "DLG_MODELESS";
  ASSERT_EQ(app.MakeWindow(dialog), dialog);
  // The handle is kept apart because the object is gone after PumpPending, and dialog->HWindow
  // could no longer be read.
  HWND window = dialog->HWindow;
  EXPECT_TRUE(IsWindowVisible(window));
  // Handling the message destroys the window while the object's own handler is still running. The
  // delete therefore waits until the dispatch has returned, and both results are checked after the
  // pump.
  PostMessage(window, WM_CLOSE, 0, 0);
  PumpPending();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(deleted);
}

class TMainDialog : public owl::TDialog {
 public:
  TMainDialog() : owl::TDialog(nullptr, "DLG_SMALL") {}
};

class TTestApp : public owl::TApplication {
 public:
  using owl::TApplication::TApplication;
  bool makeMain = true;
  // With makeMain false MainWindow stays unset, which Run reports as EM_INVALIDMAINWINDOW.
  void InitMainWindow() override {
    if (makeMain) MainWindow = new TMainDialog();
  }
};

TEST_F(OwlTest, TheApplicationRunsUntilItsMainWindowIsGone) {
  {
    TActionPresenter presenter;
    // The default handling of SC_CLOSE sends WM_CLOSE, so the main dialog closes by the usual
    // path. The loss of its window posts the quit message with code 0 that lets Run return.
    presenter.actions.push_back([] { PostMessage(GetActiveWindow(), WM_SYSCOMMAND, SC_CLOSE, 0); });
    TTestApp app("TEST", win::ProgramInstance(), nullptr, nullptr, SW_SHOWNORMAL);
    app.Run();
    EXPECT_EQ(app.Status, 0);
    EXPECT_EQ(FindWindow(nullptr, "Small"), nullptr);
  }
  // The first application has left its scope by now, so the two never exist at the same time.
  TTestApp none("TEST", win::ProgramInstance(), nullptr, nullptr, SW_SHOWNORMAL);
  none.makeMain = false;
  none.Run();
  EXPECT_EQ(none.Status, owl::EM_INVALIDMAINWINDOW);
}

TEST_F(OwlTest, ListStringsAreCutToTheRoom) {
  TActionPresenter presenter;
  std::string got;
  int length = 0;
  TDerivedDialog* dialog = new TDerivedDialog(nullptr);
  presenter.actions.push_back([&] {
    dialog->list->AddString("a rather long entry");
    char small[6];
    // Six bytes hold "a rat" and the NUL. The result is the 5 characters copied and not the 19 of
    // the entry, and the search finds the entry in spite of the different case.
    length = dialog->list->GetString(small, sizeof small, dialog->list->FindExactString("A RATHER LONG ENTRY"));
    got = small;
    EXPECT_EQ(dialog->list->GetString(small, sizeof small, 42), -1);
    dialog->CloseWindow(IDOK);
  });
  owl::TApplication app("TEST", win::ProgramInstance(), nullptr, nullptr, SW_SHOW);
  app.ExecDialog(dialog);
  EXPECT_EQ(got, "a rat");
  EXPECT_EQ(length, 5);
}

TEST(CollectionsTest, SortedInsertGoesAfterEqualItemsAndTheSearchesWalkInOrder) {
  struct TItem {
    std::string key;
    int order;
  };
  owl::TSortedCollection<TItem> items([](const TItem& a, const TItem& b) { return a.key.compare(b.key); });
  // Each index is the position expected at the moment of the insert. The second "m" goes behind
  // the first in a, m and gets 2; the last "a" goes behind the first "a" and gets 1, moving the
  // rest up.
  struct {
    const char* key;
    int index;
  } const inserts[] = {{"m", 0}, {"a", 0}, {"m", 2}, {"z", 3}, {"a", 1}};
  int order = 0;
  for (const auto& insert : inserts)
    EXPECT_EQ(items.Insert(std::make_unique<TItem>(TItem{insert.key, order++})), insert.index) << insert.key;
  std::string keys;
  items.ForEach([&](TItem& item) { keys += item.key + std::to_string(item.order); });
  // The number after each key is its turn of insertion and takes no part in the comparison. Equal
  // keys thus show that they keep the order they came in: a1 before a4, m0 before m2.
  EXPECT_EQ(keys, "a1a4m0m2z3");
  EXPECT_EQ(items.FirstThat([](const TItem& i) { return i.key == "m"; })->order, 0);
  EXPECT_EQ(items.LastThat([](const TItem& i) { return i.key == "m"; })->order, 2);
  EXPECT_EQ(items.Search(TItem{"z", 0}), 4);
  EXPECT_EQ(items.Search(TItem{"b", 0}), -1);
}

}  // namespace
