// The PM face driven headless: a small PM program in a frame with a menu, an owner-drawn list box
// and an entry field, its messages compared with a table; dialogs from templates, message boxes,
// help requests, subclassing, the switch list and DDE.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "platform/ui/driver.h"
#include "platform/win/win.h"
#include "platform/wsacc/tests/temp_workstation.h"
#define KV_OS2PM_IMPLEMENTATION
#include "platform/os2/pm/tests/pm_demo_program.h"

// Inside the PM face's namespace, so its names win over the Windows face's.
namespace os2pm {
namespace {

using namespace pmdemo;

std::string Describe(const std::vector<DemoEntry>& log) {
  std::string out;
  for (const DemoEntry& e : log) {
    char line[64];
    std::snprintf(line, sizeof line, "  {0x%04X, %ld, %ld},\n", e.msg, e.a, e.b);
    out += line;
  }
  return out;
}

class PmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    ResetPresentationManager();
    DemoLog().clear();
  }
  void TearDown() override {
    win::ResetWindowSystem();
    ResetPresentationManager();
  }

  std::string Run(std::vector<ui::TStep> steps) {
    driver_ = std::make_unique<ui::THeadlessDriver>(std::move(steps));
    driver_->Attach();
    try {
      DemoMain();
    } catch (const win::TRunAborted& aborted) {
      driver_->Detach();
      return aborted.what();
    }
    driver_->Detach();
    return driver_->Finished() ? "" : "steps left: " + driver_->NextStepText();
  }
  std::unique_ptr<ui::THeadlessDriver> driver_;
};

TEST_F(PmTest, FrameMenuOwnerDrawnListAndEntryGiveThePmMessageFlow) {
  ASSERT_EQ(Run({ui::Wait("PM Demo"), ui::Select(ID_LIST, "Beta"), ui::Select(ID_LIST, "Gamma"),
                 ui::DoubleClick(ID_LIST, "Gamma"), ui::Type(ID_ENTRY, "Do"), ui::Click(ID_ADD), ui::Menu(CMD_OPEN),
                 ui::Key({::VK_MENU, 'A'}), ui::AdvanceClock(1000), ui::Key({::VK_ESCAPE}), ui::End()}),
            "");
  const std::vector<DemoEntry> expected = {
      {WM_CREATE, 0, 0},
      {WM_MEASUREITEM, ID_LIST, 0},  // once, as the list is made
      // The first paint draws every item, none selected (state * 10 + old state).
      {WM_DRAWITEM, 0, 0}, {WM_DRAWITEM, 1, 0}, {WM_DRAWITEM, 2, 0},
      // Beta (sorted in at 1) clicked: the focus, then the state change alone, then the notice.
      {WM_CONTROL, ID_LIST, LN_SETFOCUS}, {WM_DRAWITEM, 1, 10}, {WM_CONTROL, ID_LIST, LN_SELECT},
      // Gamma clicked: Beta loses the selection, Gamma gains it.
      {WM_DRAWITEM, 1, 1}, {WM_DRAWITEM, 2, 10}, {WM_CONTROL, ID_LIST, LN_SELECT},
      // A double click on the selected item: no state change, then "enter".
      {WM_CONTROL, ID_LIST, LN_SELECT}, {WM_CONTROL, ID_LIST, LN_ENTER},
      {WM_CONTROL, ID_LIST, LN_KILLFOCUS}, {WM_CONTROL, ID_ENTRY, EN_SETFOCUS},
      {WM_CONTROL, ID_ENTRY, EN_CHANGE}, {WM_CONTROL, ID_ENTRY, EN_CHANGE},
      {WM_CONTROL, ID_ENTRY, EN_KILLFOCUS}, {WM_COMMAND, ID_ADD, CMDSRC_PUSHBUTTON},
      // The added item makes the list paint again: every item, Gamma still selected.
      {WM_DRAWITEM, 0, 0}, {WM_DRAWITEM, 1, 0}, {WM_DRAWITEM, 2, 11}, {WM_DRAWITEM, 3, 0},
      {WM_COMMAND, CMD_OPEN, CMDSRC_MENU},
      {WM_COMMAND, CMD_ACCEL_ADD, CMDSRC_ACCELERATOR},  // Alt+A by its scan code
      {WM_TIMER, ID_TIMER, 0},
      {WM_COMMAND, CMD_EXIT, CMDSRC_ACCELERATOR},  // Esc by its virtual key
      {WM_CLOSE, 0, 0},
      {WM_DESTROY, 0, 0},
  };
  EXPECT_EQ(DemoLog(), expected) << Describe(DemoLog());
}

TEST_F(PmTest, DialogFromTemplateMessageBoxTextLimitAndHelpRequests) {
  ASSERT_EQ(Run({ui::Wait("PM Demo"), ui::Type(ID_ENTRY, "ABCDEFGHIJKL"), ui::Show(ID_ENTRY), ui::Click(ID_ADD),
                 ui::Show(ID_LIST), ui::SetText(ID_ENTRY, ""), ui::Click(ID_ADD),
                 ui::ExpectMessageBox("You must specify a name.", "Demo Error", MBID_OK), ui::Menu(CMD_ABOUT),
                 ui::Wait("About Demo"), ui::Show(ID_ABOUT_NAME), ui::Type(ID_ABOUT_NAME, "XYZWVU"),
                 ui::Key({::VK_F1}, ID_ABOUT_NAME), ui::Click(DID_OK), ui::Key({::VK_F1}, ID_LIST),
                 ui::Key({::VK_F1}, ID_ENTRY), ui::Menu(CMD_HELP_INDEX), ui::Menu(CMD_KEYS_HELP), ui::Close(), ui::End()}),
            "");
  const std::vector<std::string> expected = {
      "show 101 \"ABCDEFGHI\"",  // cut to the limit of 9
      "show 100 \"Alpha\" \"Beta\" \"Gamma\" \"ABCDEFGHI\"",
      "msgbox \"You must specify a name.\" \"Demo Error\" [OK] -> OK",
      "dialog #101 \"About Demo\"",
      "show 1003 \"PM\"",
      "help demo.hlp 1 108",     // F1 in the dialog: not in its subtable, its extended panel
      "help demo.hlp 1 11",      // F1 at the list: its panel in the main window's subtable
      "help demo.hlp 1 100",     // F1 at the entry: none of its own, the extended panel
      "help demo.hlp 3 0",       // the index
      "help demo.hlp 1 10004",   // keys help: the panel the client names
  };
  EXPECT_EQ(driver_->Transcript(), expected);
  EXPECT_EQ(DemoDialogText(), "XYZWV");  // the dialog's own limit of 5
  ASSERT_EQ(win::MessageBoxLog().size(), 1u);
  EXPECT_EQ(win::MessageBoxLog()[0].style & ::MB_ICONMASK, ::MB_ICONEXCLAMATION);
}

// The PM windows of a test, made directly: what each procedure received.
struct TSeen {
  HWND window;
  USHORT msg;
  MPARAM mp1, mp2;
  std::string text;  // DDE: the application or item name
};
std::vector<TSeen>& Seen() {
  static std::vector<TSeen> seen;
  return seen;
}
PFNWP g_entryProc = nullptr;

MRESULT EXPENTRY PlainProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_VSCROLL: Seen().push_back({window, msg, mp1, mp2, ""}); return nullptr;
    case WM_DDE_INITIATEACK:
      Seen().push_back({window, msg, mp1, mp2, static_cast<PDDEINIT>(PVOIDFROMMP(mp2))->pszAppName});
      return nullptr;
    default: return WinDefWindowProc(window, msg, mp1, mp2);
  }
}

MRESULT EXPENTRY ServerProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_DDE_INITIATE: {
      const auto* init = static_cast<PDDEINIT>(PVOIDFROMMP(mp2));
      if (std::string(init->pszAppName) == "EVENTS" && HWNDFROMMP(mp1) != window)
        WinDdeRespond(HWNDFROMMP(mp1), window, "EVENTS", init->pszTopic);
      return nullptr;
    }
    case WM_DDE_ADVISE: {
      const auto* dde = static_cast<PDDESTRUCT>(PVOIDFROMMP(mp2));
      Seen().push_back({window, msg, mp1, mp2, DDES_PSZITEMNAME(dde)});
      return nullptr;
    }
    default: return WinDefWindowProc(window, msg, mp1, mp2);
  }
}

// Digits pass, 'x' is typed as '0' through the field's own procedure, everything else is swallowed.
MRESULT EXPENTRY DigitsOnlyProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_CHAR && (SHORT1FROMMP(mp1) & KC_CHAR) != 0) {
    const USHORT ch = SHORT1FROMMP(mp2);
    if (ch == 'x') return g_entryProc(window, msg, mp1, MPFROM2SHORT('0', 0));
    if (ch < '0' || ch > '9') return MRFROMSHORT(TRUE);
  }
  return g_entryProc(window, msg, mp1, mp2);
}

class PmWindowsTest : public PmTest {
 protected:
  void SetUp() override {
    PmTest::SetUp();
    Seen().clear();
    WinRegisterClass(0, "KVPLAIN", PlainProc, 0, 0);
    WinRegisterClass(0, "KVSERVER", ServerProc, 0, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_TASKLIST;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "KVPLAIN", "Plain", 0, 0, 1, &client_);
    ASSERT_NE(frame_, nullptr);
    ASSERT_NE(client_, nullptr);
    ASSERT_TRUE(WinSetWindowPos(frame_, HWND_TOP, 10, 20, 300, 200, SWP_MOVE | SWP_SIZE));
  }
  HWND frame_ = nullptr, client_ = nullptr;
};

TEST_F(PmWindowsTest, ClientChildrenLiveOnTheFrameInPmCoordinates) {
  SWP position;
  ASSERT_TRUE(WinQueryWindowPos(frame_, &position));
  EXPECT_EQ(position.x, 10);
  EXPECT_EQ(position.y, 20);  // from the bottom of the screen
  EXPECT_EQ(position.cx, 300);
  RECTL area;
  ASSERT_TRUE(WinQueryWindowRect(client_, &area));  // the client fills the frame
  EXPECT_EQ(area.xRight, 300);
  EXPECT_EQ(area.yTop, 200);

  HWND entry = WinCreateWindow(client_, WC_ENTRYFIELD, "", WS_VISIBLE, 10, 30, 100, 20, client_, HWND_TOP, 5, nullptr,
                               nullptr);
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(WinQueryWindowPos(entry, &position));
  EXPECT_EQ(position.x, 10);
  EXPECT_EQ(position.y, 30);
  EXPECT_EQ(WinQueryWindow(entry, QW_PARENT, FALSE), client_);
  EXPECT_EQ(WinQueryWindow(client_, QW_PARENT, FALSE), frame_);
  EXPECT_EQ(WinWindowFromID(client_, 5), entry);
  EXPECT_EQ(WinWindowFromID(frame_, FID_CLIENT), client_);
  EXPECT_EQ(::GetDlgItem(frame_, 5), entry);  // where a presenter looks for it
  WinSetFocus(HWND_DESKTOP, frame_);
  EXPECT_EQ(WinQueryFocus(HWND_DESKTOP, FALSE), client_);  // the frame hands the focus on

  // A button's mnemonic: "~" in PM's texts, "&" in the core's the presenters show.
  HWND button = WinCreateWindow(client_, WC_BUTTON, "~Add", WS_VISIBLE, 0, 0, 40, 14, client_, HWND_TOP, 6, nullptr,
                                nullptr);
  char text[16] = {};
  WinQueryWindowText(button, sizeof text, text);
  EXPECT_STREQ(text, "~Add");
  ::GetWindowText(button, text, sizeof text);
  EXPECT_STREQ(text, "&Add");

  SWCNTRL task;
  ASSERT_EQ(WinQuerySwitchEntry(WinQuerySwitchHandle(frame_, 0), &task), 0);
  EXPECT_STREQ(task.szSwtitle, "Plain");
}

TEST_F(PmWindowsTest, SubclassedEntryFieldSeesKeysFirstAndPassesThemOn) {
  HWND entry = WinCreateWindow(client_, WC_ENTRYFIELD, "", WS_VISIBLE, 0, 0, 100, 20, client_, HWND_TOP, 5, nullptr,
                               nullptr);
  g_entryProc = WinSubclassWindow(entry, DigitsOnlyProc);
  ASSERT_NE(g_entryProc, nullptr);
  for (char c : std::string("1a2x"))  // as the driver types: the core's WM_CHAR
    ::SendMessage(entry, ::WM_CHAR, static_cast<WPARAM>(c), 1);
  char text[16] = {};
  WinQueryWindowText(entry, sizeof text, text);
  EXPECT_STREQ(text, "120");
}

TEST_F(PmWindowsTest, ScrollBarSpinnerTellsItsOwnerTheCommandAndPosition) {
  HWND bar = WinCreateWindow(client_, WC_SCROLLBAR, "", WS_VISIBLE | SBS_VERT, 0, 0, 10, 20, client_, HWND_TOP, 7,
                             nullptr, nullptr);
  WinSendMsg(bar, SBM_SETSCROLLBAR, MPFROMSHORT(5), MPFROM2SHORT(0, 10));
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(bar, SBM_QUERYPOS, nullptr, nullptr)), 5);
  ::SendMessage(bar, ::WM_KV_CLICK, ::SB_LINEDOWN, 0);  // the user's click on the lower arrow
  ASSERT_EQ(Seen().size(), 1u);
  EXPECT_EQ(Seen()[0].window, client_);
  EXPECT_EQ(SHORT1FROMMP(Seen()[0].mp1), 7);
  EXPECT_EQ(SHORT1FROMMP(Seen()[0].mp2), 5);
  EXPECT_EQ(SHORT2FROMMP(Seen()[0].mp2), SB_LINEDOWN);
}

TEST_F(PmWindowsTest, DdeInitiateIsAnsweredAndAnAdviseTravelsInAGivenSegment) {
  ULONG flags = FCF_TITLEBAR;
  HWND serverClient = nullptr;
  HWND serverFrame = WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "KVSERVER", "Server", 0, 0, 2, &serverClient);
  ASSERT_NE(serverFrame, nullptr);
  ASSERT_TRUE(WinDdeInitiate(client_, "EVENTS", "EXIST"));
  ASSERT_EQ(Seen().size(), 1u);  // answered during the call
  EXPECT_EQ(Seen()[0].msg, WM_DDE_INITIATEACK);
  EXPECT_EQ(HWNDFROMMP(Seen()[0].mp1), serverClient);
  EXPECT_EQ(Seen()[0].text, "EVENTS");

  SEL sel = 0;
  ASSERT_EQ(DosAllocSeg(16, &sel, SEG_GIVEABLE), NO_ERROR);
  auto* advise = static_cast<PDDESTRUCT>(MAKEP(sel, 0));
  *advise = DDESTRUCT{16, 8, DDEFMT_TEXT, 12, 0};
  std::strcpy(reinterpret_cast<char*>(advise) + 12, "ALL");
  PID pid = 0;
  TID tid = 0;
  ASSERT_TRUE(WinQueryWindowProcess(serverClient, &pid, &tid));
  SEL given = 0;
  ASSERT_EQ(DosGiveSeg(sel, pid, &given), NO_ERROR);
  ASSERT_TRUE(WinDdePostMsg(serverClient, client_, WM_DDE_ADVISE, static_cast<PDDESTRUCT>(MAKEP(given, 0)), TRUE));
  QMSG qmsg;
  while (WinPeekMsg(0, &qmsg, nullptr, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
  ASSERT_EQ(Seen().size(), 2u);
  EXPECT_EQ(Seen()[1].msg, WM_DDE_ADVISE);
  EXPECT_EQ(HWNDFROMMP(Seen()[1].mp1), client_);
  EXPECT_EQ(Seen()[1].text, "ALL");
}

MRESULT EXPENTRY OptionsProc(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG) {
    for (const char* type : {"Default", "Full Screen", "Window"})
      WinSendDlgItemMsg(dialog, 1014, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(type));
    WinSendDlgItemMsg(dialog, 1014, LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
    return nullptr;
  }
  if (msg == WM_CONTROL) Seen().push_back({dialog, msg, mp1, mp2, ""});
  return WinDefDlgProc(dialog, msg, mp1, mp2);
}

TEST_F(PmWindowsTest, ModelessDialogWithADropDownListAndAMultiLineEdit) {
  DlgTemplate options;
  options.id = 107;
  options.title = "Command Execution Options";
  options.cx = 200;
  options.cy = 120;
  options.controls = {
      {WC_COMBOBOX, "", CBS_DROPDOWNLIST | WS_VISIBLE | WS_TABSTOP, 8, 60, 100, 50, 1014},
      {WC_MLE, "", MLS_READONLY | MLS_VSCROLL | WS_VISIBLE, 8, 8, 180, 40, 1058},
  };
  RegisterDialogTemplate(options);
  HWND dialog = WinLoadDlg(HWND_DESKTOP, client_, OptionsProc, 0, 107, nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(WinIsWindowVisible(dialog));
  ASSERT_EQ(Seen().size(), 1u);  // the selection made in WM_INITDLG is told
  EXPECT_EQ(SHORT1FROMMP(Seen()[0].mp1), 1014);
  EXPECT_EQ(SHORT2FROMMP(Seen()[0].mp1), CBN_LBSELECT);
  EXPECT_EQ(SHORT1FROMMR(WinSendDlgItemMsg(dialog, 1014, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)),
                                           nullptr)),
            2);
  char text[32] = {};
  WinSendDlgItemMsg(dialog, 1014, LM_QUERYITEMTEXT, MPFROM2SHORT(1, sizeof text), text);
  EXPECT_STREQ(text, "Full Screen");
  // The user picks the first type: the owner hears of it in PM's words.
  ::SendMessage(WinWindowFromID(dialog, 1014), ::WM_KV_CLICK, 0, 0);
  ASSERT_EQ(Seen().size(), 2u);
  EXPECT_EQ(SHORT2FROMMP(Seen()[1].mp1), CBN_LBSELECT);

  // The log viewer's edit: read-only, yet the program inserts; a purge deletes from the start.
  HWND mle = WinWindowFromID(dialog, 1058);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(mle, MLM_QUERYREADONLY, nullptr, nullptr)), TRUE);
  WinSendMsg(mle, MLM_INSERT, MPFROMP("one\r\ntwo\r\nthree"), nullptr);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYTEXTLENGTH, nullptr, nullptr)), 15u);
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_DELETE, MPFROMLONG(0), MPFROMLONG(5))), 5u);
  WinQueryWindowText(mle, sizeof text, text);
  EXPECT_STREQ(text, "two\r\nthree");
  WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(3));
  EXPECT_EQ(LONGFROMMR(WinSendMsg(mle, MLM_QUERYSEL, MPFROMSHORT(MLFQS_MAXSEL), nullptr)), 3u);
  EXPECT_EQ(SHORT1FROMMR(WinSendMsg(mle, MLM_QUERYREADONLY, nullptr, nullptr)), TRUE);  // still read-only

  WinDismissDlg(dialog, DID_OK);
  EXPECT_TRUE(WinDestroyWindow(dialog));
}

}  // namespace
TEST_F(PmWindowsTest, LabelsSharingAnIdAreEachTheirOwnControl) {
  DlgTemplate labels;
  labels.id = 108;
  labels.title = "Labels";
  labels.cx = 160;
  labels.cy = 80;
  labels.controls = {
      {WC_STATIC, "First:", SS_TEXT | WS_VISIBLE, 8, 50, 60, 10, 0xFFFF},
      {WC_ENTRYFIELD, "", WS_VISIBLE | WS_TABSTOP, 70, 50, 60, 10, 1020},
      {WC_STATIC, "Second:", SS_TEXT | WS_VISIBLE, 8, 30, 60, 10, 0xFFFF},
  };
  RegisterDialogTemplate(labels);
  HWND dialog = WinLoadDlg(HWND_DESKTOP, client_, WinDefDlgProc, 0, 108, nullptr);
  ASSERT_NE(dialog, nullptr);
  std::vector<std::string> texts;
  for (HWND child = ::GetWindow(dialog, ::GW_CHILD); child != nullptr; child = ::GetWindow(child, ::GW_HWNDNEXT)) {
    char text[32] = {};
    WinQueryWindowText(child, sizeof text, text);  // through the PM face: each child is adopted once
    texts.push_back(text);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"First:", "", "Second:"}));
  EXPECT_TRUE(WinDestroyWindow(dialog));
}

}  // namespace os2pm
