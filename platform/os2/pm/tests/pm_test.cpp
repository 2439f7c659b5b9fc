// The PM face driven headless: a small PM program in a frame with a menu, an owner-drawn list box
// and an entry field, its messages compared with a table; dialogs from templates, message boxes,
// help requests, subclassing, the switch list and DDE.
#include <gtest/gtest.h>

#include <cstdio>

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
                 ui::Click(DID_OK), ui::Menu(CMD_HELP_INDEX), ui::Menu(CMD_KEYS_HELP), ui::Close(), ui::End()}),
            "");
  const std::vector<std::string> expected = {
      "show 101 \"ABCDEFGHI\"",  // cut to the limit of 9
      "show 100 \"Alpha\" \"Beta\" \"Gamma\" \"ABCDEFGHI\"",
      "msgbox \"You must specify a name.\" \"Demo Error\" [OK] -> OK",
      "dialog #101 \"About Demo\"",
      "show 1003 \"PM\"",
      "help demo.hlp 3 0",       // the index
      "help demo.hlp 1 10004",   // keys help: the panel the client names
  };
  EXPECT_EQ(driver_->Transcript(), expected);
  EXPECT_EQ(DemoDialogText(), "XYZWV");  // the dialog's own limit of 5
  ASSERT_EQ(win::MessageBoxLog().size(), 1u);
  EXPECT_EQ(win::MessageBoxLog()[0].style & ::MB_ICONMASK, ::MB_ICONEXCLAMATION);
}

}  // namespace
}  // namespace os2pm
