// The text and flow command dialogs driven as a user would: what OK stores for each member, the
// refusals that keep a dialog open, Cancel, and each member's caption and help context.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "console/script/text_command_dialogs.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

using namespace script;

// The beep, message box and help logs belong to the window system rather than to a test, so it is
// reset on both sides of each one.
class TextCommandDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override { win::ResetWindowSystem(); }
  void TearDown() override { win::ResetWindowSystem(); }

  // Runs one dialog to its end and returns what closed it. The record is untyped because its
  // layout depends on the row; the caller must pass one that fits.
  int Run(int row, void* record, std::vector<ui::TStep> steps) {
    // Waiting for the row's own resource comes first, so the steps cannot act on a different
    // dialog.
    steps.insert(steps.begin(), ui::Wait(TextDialogMemberOf(row).resource));
    ui::THeadlessDriver driver(std::move(steps));
    // The driver has to be attached before Execute, which does not return until a step closes the
    // dialog.
    driver.Attach();
    TTextCommandDialog dialog(nullptr, record, row);
    const int result = dialog.Execute();
    driver.Detach();
    // Steps left over mean that the dialog closed too early, for example on an OK that should have
    // been refused. The message names the step that was never played.
    EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
    return result;
  }
};

TEST_F(TextCommandDialogsTest, OkStoresTheTextAndTheOption) {
  // The option means something different per row: a flag for the DOS command, 101 or 102 for exit,
  // 103 or 0 for if exists, and the minutes for a warning.
  struct TCase {
    const char* name;
    int row;
    std::vector<ui::TStep> steps;
    std::string text;
    std::uint16_t option;
    // A required text left empty is refused silently, whereas a malformed or oversized number
    // beeps, so the count tells the two refusals apart.
    std::size_t beeps;
  };
  const int E = 101;
  const int S = 102;
  // Limits cut the text without a refusal: twenty letters typed for Go to leave the first fifteen,
  // and 12345 as a return code leaves 1234. Minutes are a signed word kept in an unsigned field,
  // so -5 is stored as 65531 and 32768 is refused. Text that is no number counts as 0 minutes,
  // while exit turns down both 1a and -1.
  const std::vector<TCase> cases = {
      {"an empty comment is accepted", ROW_COMMENT, {ui::Click(IDOK)}, "", 0, 0},
      {"a required text left empty keeps the dialog open", ROW_LOG_MESSAGE,
       {ui::Click(IDOK), ui::Type(E, "50% done"), ui::Click(IDOK)}, "50% done", 0, 0},
      {"the edit's limit", ROW_GOTO, {ui::Type(E, "ABCDEFGHIJKLMNOPQRST"), ui::Click(IDOK)}, "ABCDEFGHIJKLMNO", 0, 0},
      {"any DOS command starts redirected", ROW_DOS_COMMAND, {ui::Type(E, "dir"), ui::Click(IDOK)}, "dir", 1, 0},
      {"any DOS command not redirected", ROW_DOS_COMMAND, {ui::Type(E, "dir"), ui::Uncheck(S), ui::Click(IDOK)}, "dir", 0,
       0},
      {"exit without a code", ROW_EXIT, {ui::Click(IDOK)}, "", 101, 0},
      {"exit refuses other than digits", ROW_EXIT,
       {ui::Type(E, "1a"), ui::Click(IDOK), ui::SetText(E, "-1"), ui::Click(IDOK), ui::SetText(E, "255"), ui::Check(S),
        ui::Click(IDOK)},
       "255", 102, 2},
      {"if exists in the receive path, typed upper case", ROW_IF_EXISTS,
       {ui::Type(E, "a.txt"), ui::Check(S), ui::Click(IDOK)}, "A.TXT", 103, 0},
      {"if exists", ROW_IF_EXISTS, {ui::Type(E, "a.txt"), ui::Click(IDOK)}, "A.TXT", 0, 0},
      {"warning with minutes", ROW_WARNING, {ui::Type(E, "Save now"), ui::Type(S, "15"), ui::Click(IDOK)}, "Save now", 15,
       0},
      {"warning with negative minutes", ROW_WARNING, {ui::Type(S, " -5"), ui::Click(IDOK)}, "",
       static_cast<std::uint16_t>(-5), 0},
      {"warning with minutes that are no number", ROW_WARNING, {ui::Type(S, "abc"), ui::Click(IDOK)}, "", 0, 0},
      {"warning minutes beyond a signed word keep it open", ROW_WARNING,
       {ui::Type(S, "32768"), ui::Click(IDOK), ui::SetText(S, "32767"), ui::Click(IDOK)}, "", 32767, 1},
      {"set return code", ROW_SET_RC, {ui::Type(E, "12345"), ui::Click(IDOK)}, "1234", 0, 0},
  };
  for (const TCase& c : cases) {
    win::ResetWindowSystem();
    // A fresh zeroed record for each case keeps an earlier text or option from passing as this
    // one's result.
    TextCommandRecord record{};
    EXPECT_EQ(Run(c.row, &record, c.steps), IDOK) << c.name;
    EXPECT_EQ(std::string(record.text), c.text) << c.name;
    EXPECT_EQ(record.option, c.option) << c.name;
    EXPECT_EQ(win::BeepLog().size(), c.beeps) << c.name;
    // Refusals here may beep but must not open a message box.
    EXPECT_TRUE(win::MessageBoxLog().empty()) << c.name;
  }
}

TEST_F(TextCommandDialogsTest, CancelLeavesTheRecordUntouched) {
  TextCommandRecord cancelled{};
  // The X is typed so that Cancel has an edit to throw away.
  EXPECT_EQ(Run(ROW_LABEL, &cancelled, {ui::Type(101, "X"), ui::Click(IDCANCEL)}), IDCANCEL);
  EXPECT_EQ(cancelled.text[0], 0);
  EXPECT_EQ(cancelled.option, 0);
}

TEST_F(TextCommandDialogsTest, TheOs2StartDateNeedsTheEarliestDate) {
  StartDateCommandRecord record{};
  // The latest date is entered first and OK is refused for want of the earliest. The second OK
  // must then store both, which shows that the refusal kept what was already typed.
  EXPECT_EQ(Run(ROW_OS2_START_DATE, &record,
                {ui::Type(102, "12/31/95"), ui::Click(IDOK), ui::Type(101, "01/02/95"), ui::Click(IDOK)}),
            IDOK);
  EXPECT_STREQ(record.earliestDate, "01/02/95");
  EXPECT_STREQ(record.latestDate, "12/31/95");
}

TEST_F(TextCommandDialogsTest, EachMemberHasItsCaptionAndHelp) {
  struct TMember {
    int row;
    const char* caption;
    UINT help;
  };
  // Add a comment and Script start date each occur twice, for different rows, and just the help
  // context distinguishes them.
  const TMember members[] = {
      {ROW_COMMENT, "Add a comment", 40},        {ROW_DOS_COMMAND, "Any DOS command", 48},
      {ROW_EXIT, "Exit script", 56},             {ROW_GOTO, "Go to", 58},
      {ROW_ON_ERROR, "On error", 60},            {ROW_IF_EXISTS, "If file exists", 66},
      {ROW_PLAYBACK, "Keystroke playback", 84},  {ROW_LABEL, "Enter a Label", 70},
      {ROW_LOCATE_PATH, "Locate path of file", 72}, {ROW_LOG_MESSAGE, "Log message", 74},
      {ROW_START_DATE, "Script start date", 86}, {ROW_WARNING, "Warning window", 89},
      {ROW_OS2_COMMENT, "Add a comment", 92},    {ROW_OS2_COMMAND, "Any OS/2 command", 96},
      {ROW_PM_TO_TOP, "Move a PM window to the top of the task order", 112},
      {ROW_SET_RC, "Set script return code", 122}, {ROW_OS2_START_DATE, "Script start date", 124},
  };
  for (const TMember& m : members) {
    win::ResetWindowSystem();
    TextCommandRecord record{};
    // Run has already put a wait for the resource in front, so this second wait checks the visible
    // caption as well.
    Run(m.row, &record, {ui::Wait(m.caption), ui::Click(998), ui::Click(IDCANCEL)});
    // Stops the test before an empty log is indexed.
    ASSERT_EQ(win::HelpRequestLog().size(), 1u) << m.caption;
    EXPECT_EQ(win::HelpRequestLog()[0].file, "KVCHELP.HLP");
    EXPECT_EQ(win::HelpRequestLog()[0].data, m.help) << m.caption;
  }
}

}  // namespace
