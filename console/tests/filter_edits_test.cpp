// The filtering edits and the Del-key list box, typed into key by key through the headless driver.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/del_notify_list_box.h"
#include "console/filter_edits.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

using namespace console;

enum : int { ID_DIGITS = 101, ID_HOUR = 102, ID_NAME = 103, ID_LETTER = 104, ID_LIST = 105, ID_SMALL = 106 };
constexpr const char* LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

void RegisterTemplate() {
  win::DialogTemplate dialog;
  dialog.resourceName = "TEST_EDITS";
  dialog.caption = "Edits";
  dialog.cx = 200;
  dialog.cy = 120;
  for (int id : {ID_DIGITS, ID_HOUR, ID_NAME, ID_LETTER, ID_SMALL})
    dialog.controls.push_back({id, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 10, (id - 100) * 14, 80, 12});
  dialog.controls.push_back({ID_LIST, "LISTBOX", "", WS_BORDER | WS_TABSTOP | LBS_NOTIFY, 100, 10, 80, 60});
  dialog.controls.push_back({IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 100, 90, 40, 14});
  win::RegisterDialogTemplate(dialog);
}

// A dialog with one edit of each kind; it keeps their texts at OK and the list's Del notices.
class TEditsDialog : public owl::TDialog {
 public:
  TEditsDialog() : owl::TDialog(nullptr, "TEST_EDITS") {
    new TCharSetEdit(this, ID_DIGITS, 3, "0123456789");
    new TNumberEdit(this, ID_HOUR, 3, 23);
    new TFileNameEdit(this, ID_NAME, 8);
    new TCharSetEdit(this, ID_LETTER, 1, LETTERS);
    new TNumberEdit(this, ID_SMALL, 3, 5);
    list_ = new TDelNotifyListBox(this, ID_LIST);
  }
  void SetupWindow() override {
    owl::TDialog::SetupWindow();
    list_->AddString("ONE");
    list_->AddString("TWO");
  }
  bool CanClose() override {
    for (int id : {ID_DIGITS, ID_HOUR, ID_NAME, ID_LETTER, ID_SMALL}) {
      char text[32];
      GetDlgItemText(HWindow, id, text, sizeof text);
      texts[id] = text;
    }
    return true;
  }
  void DeleteKey(owl::TMessage& msg) { deleteNotices.push_back({msg.WParam, msg.LParam}); }

  std::map<int, std::string> texts;
  std::vector<std::pair<WPARAM, LPARAM>> deleteNotices;
  DECLARE_RESPONSE_TABLE(TEditsDialog);

 private:
  TDelNotifyListBox* list_;
};

DEFINE_RESPONSE_TABLE(TEditsDialog, owl::TDialog)
  EV_MESSAGE(WM_LIST_DELETE_KEY, DeleteKey),
END_RESPONSE_TABLE;

class FilterEditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    RegisterTemplate();
  }
  void TearDown() override { win::ResetWindowSystem(); }

  // Runs the dialog with these steps between its showing and OK.
  void Run(TEditsDialog& dialog, std::vector<ui::TStep> steps) {
    steps.insert(steps.begin(), ui::Wait("TEST_EDITS"));
    steps.push_back(ui::Click(IDOK));
    ui::THeadlessDriver driver(std::move(steps));
    driver.Attach();
    EXPECT_EQ(dialog.Execute(), IDOK);
    driver.Detach();
    EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
  }
};

TEST_F(FilterEditsTest, TypedCharactersAreFilteredOneByOne) {
  struct Case {
    int control;
    std::string typed;
    std::string text;
    std::size_t beeps;
  };
  const Case cases[] = {
      {ID_HOUR, "24", "2", 1},       // 24 is above the maximum 23
      {ID_HOUR, "23", "23", 0},
      {ID_HOUR, "2a3", "23", 1},     // not a digit
      {ID_HOUR, "999", "9", 2},
      {ID_HOUR, "2\b5", "5", 0},     // a control character goes to the edit
      {ID_DIGITS, "1x2", "12", 1},
      {ID_DIGITS, "12\b", "1", 0},
      {ID_LETTER, "1", "", 1},
      {ID_LETTER, "\xE9", "", 1},    // a character above 127 is above 31 too
      {ID_LETTER, "q", "q", 0},
      {ID_NAME, "a b.c*d", "abcd", 3},
      {ID_NAME, "A<B>C\\D", "ABCD", 3},  // no directory in a base name
  };
  for (const Case& c : cases) {
    win::ResetWindowSystem();
    RegisterTemplate();
    TEditsDialog dialog;
    Run(dialog, {ui::Type(c.control, c.typed)});
    EXPECT_EQ(dialog.texts[c.control], c.text) << c.control << " typed " << c.typed;
    EXPECT_EQ(win::BeepLog().size(), c.beeps) << c.control << " typed " << c.typed;
  }
}

TEST_F(FilterEditsTest, ARefusedDigitPutsTheReplacedSelectionBack) {
  // "3" selected, 7 typed over it: 7 is above the maximum 5, so "3" comes back, still selected, and
  // the next digit replaces it.
  TEditsDialog dialog;
  Run(dialog, {ui::SetText(ID_SMALL, "3"), ui::Focus(ID_SMALL), ui::Type(ID_SMALL, "7"), ui::Type(ID_SMALL, "4")});
  EXPECT_EQ(dialog.texts[ID_SMALL], "4");
  EXPECT_EQ(win::BeepLog().size(), 1u);
}

TEST_F(FilterEditsTest, TheTextLimitStillHolds) {
  TEditsDialog dialog;
  Run(dialog, {ui::Type(ID_DIGITS, "12345"), ui::Type(ID_NAME, "ABCDEFGHIJ")});
  EXPECT_EQ(dialog.texts[ID_DIGITS], "123");
  EXPECT_EQ(dialog.texts[ID_NAME], "ABCDEFGH");
}

TEST_F(FilterEditsTest, DelKeyInTheListIsPostedToTheParent) {
  TEditsDialog dialog;
  Run(dialog, {ui::Select(ID_LIST, "TWO"), ui::Key({VK_DOWN}, ID_LIST), ui::Key({VK_DELETE}, ID_LIST)});
  ASSERT_EQ(dialog.deleteNotices.size(), 1u);
  EXPECT_EQ(dialog.deleteNotices[0].first, static_cast<WPARAM>(ID_LIST));
  EXPECT_EQ(dialog.deleteNotices[0].second, 0);
}

}  // namespace
