// The standard controls as the programs use them: edits (limit, upper case, password, read-only,
// selection, lines), list boxes (sorted insert, searches, selection kinds, notifications), combo
// boxes, buttons and radio groups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/tests/all_controls.h"
#include "platform/win/tests/message_log.h"

namespace {

using namespace wintest;

// Drives the controls of a modeless dialog by messages and checks their answers, their text and
// what the parent is told. The fixture makes a new dialog for each of its tests, and the dialog
// procedure records WM_COMMAND messages as pairs of control id and notification code in Notes.
// SendMessage acts at once, while typed text is posted and then pumped, so its effect can be
// checked as soon as Type returns. WM_KV_CLICK stands for a mouse click on a list item, with the
// item index in wParam and the modifier flags in lParam. One test needs no dialog and makes its
// own windows.
std::string TextOf(HWND window) {
  char buffer[512];
  GetWindowText(window, buffer, sizeof buffer);
  return buffer;
}

class ControlsTest : public TWindowTest {
 protected:
  void SetUp() override {
    TWindowTest::SetUp();
    RegisterAllControls();
    dialog_ = CreateDialog(win::ProgramInstance(), "DLG_ALL", nullptr, [](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> BOOL {
      // The id is in wParam and the notification code in the high word of lParam, as in 16-bit
      // Windows; Win32 packs the code into wParam instead.
      if (message == WM_COMMAND) Notes().push_back({LOWORD(wParam), HIWORD(lParam)});
      return message == WM_INITDIALOG;
    });
    ASSERT_NE(dialog_, nullptr);
    // Notes outlives a single test, so this drops what earlier tests and the creation of this
    // dialog left there. Tests that compare the whole list depend on it.
    Notes().clear();
  }
  HWND Item(int id) const { return GetDlgItem(dialog_, id); }
  void Type(int id, const char* text) {
    TypeInto(Item(id), text);
    PumpPending();
  }
  // Static because the dialog procedure is a lambda without captures and can't reach the fixture
  // object.
  static std::vector<std::pair<int, int>>& Notes() {
    static std::vector<std::pair<int, int>> notes;
    return notes;
  }
  HWND dialog_ = nullptr;
};

TEST_F(ControlsTest, EditTypingHonoursUpperCaseLimitAndReadOnly) {
  SendMessage(Item(ID_UPPER_EDIT), EM_LIMITTEXT, 5, 0);
  // With a limit of 5, "abc1-" fits and becomes "ABC1-"; the "x" that no longer fits brings
  // EN_MAXTEXT.
  Type(ID_UPPER_EDIT, "abc1-xyz");
  EXPECT_EQ(TextOf(Item(ID_UPPER_EDIT)), "ABC1-");
  EXPECT_NE(std::find(Notes().begin(), Notes().end(), std::pair<int, int>{ID_UPPER_EDIT, EN_MAXTEXT}), Notes().end());
  EXPECT_TRUE(SendMessage(Item(ID_UPPER_EDIT), EM_GETMODIFY, 0, 0));

  Type(ID_READONLY_EDIT, "zz");
  EXPECT_EQ(TextOf(Item(ID_READONLY_EDIT)), "fixed");

  Type(ID_PASSWORD_EDIT, "secret");
  EXPECT_EQ(TextOf(Item(ID_PASSWORD_EDIT)), "secret") << "the program reads the real text";
  EXPECT_EQ(SendMessage(Item(ID_PASSWORD_EDIT), EM_GETPASSWORDCHAR, 0, 0), '*');
}

TEST_F(ControlsTest, EditSelectionIsReplacedByTypingAndByReplaceSelAndBackspaceDeletes) {
  HWND edit = Item(ID_UPPER_EDIT);
  SetWindowText(edit, "HELLO");
  EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0)) << "a program's own text is no change";
  // The start is in the low word and the end, which is not included, in the high word: 1 to 3
  // covers "EL". Typing "a" over it gives "HALO" with the caret at 2, where the next replacement
  // puts "xy", and the two backspaces then take "xy" away again.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(1, 3));
  EXPECT_EQ(SendMessage(edit, EM_GETSEL, 0, 0), MAKELRESULT(1, 3));
  Type(ID_UPPER_EDIT, "a");
  EXPECT_EQ(TextOf(edit), "HALO");
  SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("xy"));
  EXPECT_EQ(TextOf(edit), "HAxyLO") << "program insertions are not upper-cased; only typing is";
  Type(ID_UPPER_EDIT, "\b\b");
  EXPECT_EQ(TextOf(edit), "HALO");
  // An end of 0xFFFF lies past the text and so selects all of it, which WM_CLEAR then deletes.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
  SendMessage(edit, WM_CLEAR, 0, 0);
  EXPECT_EQ(TextOf(edit), "");
}

TEST_F(ControlsTest, MultiLineEditKeepsCrLfLinesAndAnswersLineQuestions) {
  HWND edit = Item(ID_MULTI_EDIT);
  // Each typed "\r" is stored as CR LF, so the text has four lines, the third empty, starting at
  // offsets 0, 5, 14 and 16.
  Type(ID_MULTI_EDIT, "one\rtwo two\r\rlast");
  EXPECT_EQ(TextOf(edit), "one\r\ntwo two\r\n\r\nlast");
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 4);
  struct {
    int line;
    const char* text;
  } const lines[] = {{0, "one"}, {1, "two two"}, {2, ""}, {3, "last"}};
  for (const auto& l : lines) {
    // EM_LINELENGTH wants a character offset, not a line number, so the line is first turned into
    // the offset of its start. The length leaves out the CR LF.
    LRESULT index = SendMessage(edit, EM_LINEINDEX, static_cast<WPARAM>(l.line), 0);
    EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, static_cast<WPARAM>(index), 0), static_cast<LRESULT>(std::strlen(l.text)));
    char buffer[16] = {};
    WORD room = 4;  // EM_GETLINE cuts to the room in its first word and adds no NUL
    std::memcpy(buffer, &room, 2);
    LRESULT got = SendMessage(edit, EM_GETLINE, static_cast<WPARAM>(l.line), reinterpret_cast<LPARAM>(buffer));
    // The returned count bounds the string, as the buffer has no NUL to end it. With room for 4,
    // "two two" comes back as "two ".
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got)), std::string(l.text).substr(0, 4)) << "line " << l.line;
  }
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 9, 0), -1);
  // A backspace after a line break takes the whole CR LF.
  SendMessage(edit, EM_SETSEL, 0, MAKELPARAM(5, 5));
  // Offset 5 is the start of "two two", so the backspace joins it to "one" and three lines remain.
  Type(ID_MULTI_EDIT, "\b");
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 3);
}

TEST_F(ControlsTest, SortedListInsertsWithoutRegardToCaseAndReturnsTheIndex) {
  HWND list = Item(ID_SORTED_LIST);
  struct {
    const char* text;
    LRESULT index;
  } const adds[] = {{"delta", 0}, {"Alpha", 0}, {"charlie", 1}, {"BRAVO", 1}, {"alpha", 1}, {"_under", 5}, {"Zulu", 5}};
  for (const auto& add : adds)
    EXPECT_EQ(SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(add.text)), add.index) << add.text;
  const char* order[] = {"Alpha", "alpha", "BRAVO", "charlie", "delta", "Zulu", "_under"};
  // '_' lies between the upper-case and the lower-case letters: as letters compare as upper case,
  // it sorts after them all. An equal text goes after the ones already there.
  ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 7);
  for (int i = 0; i < 7; ++i) {
    char text[32];
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, order[i]);
  }
  // LB_INSERTSTRING bypasses the sort even in an LBS_SORT box, so the list is out of order from
  // here on. An index past the end, such as 99, is refused.
  EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 2, reinterpret_cast<LPARAM>("zz")), 2) << "insert puts it where asked";
  EXPECT_EQ(SendMessage(list, LB_INSERTSTRING, 99, reinterpret_cast<LPARAM>("x")), LB_ERR);
}

TEST_F(ControlsTest, ListSearchesIgnoreCaseStartAfterTheGivenItemAndWrap) {
  HWND list = Item(ID_SORTED_LIST);
  for (const char* text : {"KR0001", "KR0002", "kr0010", "OTHER"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  struct {
    UINT message;
    int start;
    const char* text;
    // A start of -1 searches from the first item. From 0, "kr00" finds item 1, as the start itself
    // is tried last; from 2 it passes "OTHER" and wraps to 0. LB_FINDSTRING matches a prefix,
    // whereas the exact search doesn't take "KR001" for "KR0010".
    LRESULT found;
  } const searches[] = {
      {LB_FINDSTRING, -1, "kr00", 0},      {LB_FINDSTRING, 0, "kr00", 1},       {LB_FINDSTRING, 2, "kr00", 0},
      {LB_FINDSTRING, -1, "none", LB_ERR}, {LB_FINDSTRINGEXACT, -1, "KR0010", 2}, {LB_FINDSTRINGEXACT, -1, "KR001", LB_ERR},
      {LB_SELECTSTRING, -1, "oth", 3},
  };
  for (const auto& s : searches)
    EXPECT_EQ(SendMessage(list, s.message, static_cast<WPARAM>(s.start), reinterpret_cast<LPARAM>(s.text)), s.found)
        << s.text << " from " << s.start;
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3) << "select string selects";
  EXPECT_TRUE(Notes().empty()) << "the program's own selections send no notification";
}

TEST_F(ControlsTest, ClicksSelectAsTheKindOfListSaysAndNotifyTheParent) {
  HWND single = Item(ID_SORTED_LIST);
  HWND extended = Item(ID_EXTENDED_LIST);
  for (const char* text : {"a", "b", "c", "d"}) {
    SendMessage(single, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendMessage(extended, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  SendMessage(single, WM_KV_CLICK, 1, 0);
  SendMessage(single, WM_KV_CLICK, 1, KV_CLICK_DOUBLE);
  EXPECT_EQ(SendMessage(single, LB_GETCURSEL, 0, 0), 1);
  // The double click alone accounts for the last two notes, a selection change and then
  // LBN_DBLCLK. This must be checked before the clicks on the extended list, which also notifies
  // its parent.
  EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{
                         {ID_SORTED_LIST, LBN_SELCHANGE}, {ID_SORTED_LIST, LBN_SELCHANGE}, {ID_SORTED_LIST, LBN_DBLCLK}}))
      << "a click on the selected item still tells the parent";

  // The selection grows from {0} to {0, 2} and {0, 2, 3}, then the repeated click leaves {0, 3}.
  SendMessage(extended, WM_KV_CLICK, 0, 0);
  SendMessage(extended, WM_KV_CLICK, 2, KV_CLICK_CONTROL);
  SendMessage(extended, WM_KV_CLICK, 3, KV_CLICK_CONTROL);
  SendMessage(extended, WM_KV_CLICK, 2, KV_CLICK_CONTROL);  // toggles it off again
  int selected[8] = {};
  ASSERT_EQ(SendMessage(extended, LB_GETSELCOUNT, 0, 0), 2);
  ASSERT_EQ(SendMessage(extended, LB_GETSELITEMS, 8, reinterpret_cast<LPARAM>(selected)), 2);
  EXPECT_EQ(selected[0], 0);
  EXPECT_EQ(selected[1], 3);
  SendMessage(extended, WM_KV_CLICK, 1, 0);  // a plain click selects that one only
  EXPECT_EQ(SendMessage(extended, LB_GETSELCOUNT, 0, 0), 1);
  // The plain click on 1 set the anchor, so the range is 1 to 3, three items.
  SendMessage(extended, WM_KV_CLICK, 3, KV_CLICK_SHIFT);  // a range from the anchor
  EXPECT_EQ(SendMessage(extended, LB_GETSELCOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessage(single, LB_GETSELCOUNT, 0, 0), LB_ERR) << "a single-selection box has no selection count";
}

TEST_F(ControlsTest, ItemDataIs32BitsAndDeletingMovesTheSelection) {
  HWND list = Item(ID_SORTED_LIST);
  for (const char* text : {"a", "b", "c"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  SendMessage(list, LB_SETITEMDATA, 2, static_cast<LPARAM>(0x00FFEEDDu));
  SendMessage(list, LB_SETCURSEL, 2, 0);
  // LB_DELETESTRING returns the number of items left. "c" moves from index 2 to 1, and both the
  // selection and its item data must move with it.
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 0, 0), 2);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 1) << "the selection follows its item";
  EXPECT_EQ(static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, 1, 0)), 0x00FFEEDDu);
  // Deleting the selected item leaves nothing selected; the selection doesn't pass to a neighbour.
  SendMessage(list, LB_DELETESTRING, 1, 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  SendMessage(list, LB_SETHORIZONTALEXTENT, 300, 0);
  EXPECT_EQ(SendMessage(list, LB_GETHORIZONTALEXTENT, 0, 0), 300);
}

TEST_F(ControlsTest, ComboBoxesSelectIntoTheirEditAndTypingEndsTheSelection) {
  HWND list = Item(ID_DROPDOWN_LIST);
  HWND edit = Item(ID_DROPDOWN_EDIT);
  for (HWND combo : {list, edit})
    for (const char* text : {"PATH", "COMSPEC", "lib"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // The sort ignores case, giving COMSPEC, lib, PATH, so "path" is found at 2 and the click on 1
  // below picks "lib".
  EXPECT_EQ(SendMessage(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("path")), 2);
  SendMessage(list, WM_KV_CLICK, 1, 0);
  EXPECT_EQ(TextOf(list), "lib");
  EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{ID_DROPDOWN_LIST, CBN_SELCHANGE}}));
  EXPECT_EQ(SendMessage(list, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("nothing")), CB_ERR) << "a drop-down list holds only its items";

  SendMessage(edit, CB_SETCURSEL, 2, 0);
  EXPECT_EQ(TextOf(edit), "PATH");
  // Selecting the whole edit text makes the first typed letter replace "PATH" instead of adding to
  // it.
  SendMessage(edit, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
  Type(ID_DROPDOWN_EDIT, "TEMP");
  EXPECT_EQ(TextOf(edit), "TEMP") << "a name not in the list is taken as typed";
  EXPECT_EQ(SendMessage(edit, CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(ControlsTest, AutomaticButtonsChangeBeforeTheParentHearsAndRadiosKeepOneOfTheirGroup) {
  HWND check = Item(ID_CHECK);
  SendMessage(check, BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, ID_CHECK), BST_CHECKED);
  SendMessage(Item(ID_RADIO_A), BM_CLICK, 0, 0);
  SendMessage(Item(ID_RADIO_B), BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, ID_RADIO_A), BST_UNCHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, ID_RADIO_B), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, ID_CHECK), BST_CHECKED) << "the check box is outside the radio group";
  // Checks the first button and clears the rest of the id range without telling the parent, so the
  // list of notes at the end has no entry for it. The click on the disabled check box adds none
  // either.
  CheckRadioButton(dialog_, ID_RADIO_A, ID_RADIO_B, ID_RADIO_A);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, ID_RADIO_B), BST_UNCHECKED);
  EnableWindow(check, FALSE);
  SendMessage(check, BM_CLICK, 0, 0);
  EXPECT_EQ(IsDlgButtonChecked(dialog_, ID_CHECK), BST_CHECKED) << "a disabled button ignores clicks";
  EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{ID_CHECK, BN_CLICKED}, {ID_RADIO_A, BN_CLICKED}, {ID_RADIO_B, BN_CLICKED}}));
}

TEST(WindowStyleTest, TheStyleWordFollowsEnablingOfAWindowCreatedDisabled) {
  HWND parent = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND child = CreateWindow("BUTTON", "B", WS_CHILD | WS_DISABLED, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  // The enabled state must show in the style word itself, as programs may read it there rather
  // than through IsWindowEnabled.
  EXPECT_NE(GetWindowLong(child, GWL_STYLE) & WS_DISABLED, 0);
  EnableWindow(child, TRUE);
  EXPECT_EQ(GetWindowLong(child, GWL_STYLE) & WS_DISABLED, 0);
  EXPECT_TRUE(IsWindowEnabled(child));
  // Destroying the parent destroys the child too.
  DestroyWindow(parent);
}

TEST_F(ControlsTest, DialogItemIntegersAreReadStrictly) {
  struct {
    const char* text;
    BOOL isSigned;
    UINT value;
    // Blanks around the number are accepted, but a trailing letter fails the whole text: "1a"
    // gives 0, not 1. A minus sign is valid only for a signed read, where -3 comes back as its
    // two's complement bits in a UINT. As failure also returns 0, only the flag tells it from a
    // real zero.
    BOOL ok;
  } const cases[] = {{"42", FALSE, 42, TRUE}, {" 7 ", FALSE, 7, TRUE}, {"-3", TRUE, static_cast<UINT>(-3), TRUE},
                     {"-3", FALSE, 0, FALSE}, {"1a", FALSE, 0, FALSE}, {"", FALSE, 0, FALSE}};
  for (const auto& c : cases) {
    SetDlgItemText(dialog_, ID_UPPER_EDIT, c.text);
    // Starts as neither TRUE nor FALSE, so the check below also proves that the call wrote the
    // flag.
    BOOL ok = -1;
    EXPECT_EQ(GetDlgItemInt(dialog_, ID_UPPER_EDIT, &ok, c.isSigned), c.value) << c.text;
    EXPECT_EQ(ok, c.ok) << c.text;
  }
}

}  // namespace
