// Catalogue messages through the real catalogue library, loaded as the console loads it.
#include <gtest/gtest.h>

#include <string>

#include "console/console_state.h"
#include "console/messages.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

using namespace console;

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    HINSTANCE library = LoadLibrary("KVCSTR.DLL");
    ASSERT_GE(reinterpret_cast<std::uintptr_t>(library), HINSTANCE_ERROR);
    g_console.catalogueLibrary = library;
  }
  void TearDown() override {
    g_console.catalogueLibrary = nullptr;
    win::ResetWindowSystem();
  }
};

TEST_F(MessagesTest, FormatsTheInsertAndTheNumber) {
  struct Case {
    UINT id;
    const char* insert;
    std::int32_t number;
    const char* expected;
  };
  const Case cases[] = {
      {33, "F:\\KELVAN\\PACKAGES\\A.SDF", 2, "Unable to open file F:\\KELVAN\\PACKAGES\\A.SDF.\n rc = 2"},
      {33, "X", 0x12345, "Unable to open file X.\n rc = 9029"},  // %d takes the low 16 bits
      {69, "J", 70000, "Error submitting job \"J\" for distribution.\n rc = 70000"},
      {37, "ignored", 5, "EOF"},
      {32, "A%sB%d", 1, "File A%sB%d exists."},        // an insert is never read as a format
      {48, "ignored", 42, "Invalid action code (002a)."},  // a number conversion alone gets the number
      {9999, "X", 1, "** Invalid message ID or message resource missing **\nMessage ID = 9999"},
  };
  for (const Case& c : cases) EXPECT_EQ(std::string(FormatString(c.id, c.insert, c.number)), c.expected) << c.id;
}

TEST_F(MessagesTest, TextIsBoundedAndShared) {
  const std::string longInsert(400, 'p');
  const char* first = FormatString(35, longInsert, 0);
  EXPECT_EQ(std::string(first).size(), 255u);
  EXPECT_EQ(std::string(first).substr(0, 25), "Error reading from file p");
  const char* second = FormatString(37);
  EXPECT_EQ(first, second);  // one buffer, overwritten by the next call
  EXPECT_STREQ(first, "EOF");
}

TEST_F(MessagesTest, MismatchedCatalogueTextsAreFormattedSafely) {
  // A catalogue whose texts ask for arguments the callers do not pass in that order.
  static const KvStringResource BAD[] = {
      {1, "%ld before %s"}, {2, "%s and %s"}, {3, "%s %d %d %s"}, {4, "%n%p%"},
  };
  win::RegisterProgramStrings(BAD, 4);
  g_console.catalogueLibrary = win::ProgramInstance();
  EXPECT_STREQ(FormatString(1, "T", 7), "%ld before %s");
  EXPECT_STREQ(FormatString(2, "T", 7), "T and %s");
  EXPECT_STREQ(FormatString(3, "T", 7), "T 7 %d %s");
  EXPECT_STREQ(FormatString(4, "T", 7), "%n%p%");
}

TEST_F(MessagesTest, WithoutACatalogueEveryIdIsInvalid) {
  g_console.catalogueLibrary = nullptr;
  EXPECT_STREQ(FormatString(33, "X", 1), "** Invalid message ID or message resource missing **\nMessage ID = 33");
}

TEST_F(MessagesTest, ShowStringMessageCaptionsBySeverity) {
  ui::THeadlessDriver driver({
      ui::ExpectMessageBox("\"LIST\" has been modified.  Do you want to save the changes?", "Information", IDNO),
      ui::ExpectMessageBox("Insufficient memory to complete function.", "Error", IDOK),
      ui::ExpectMessageBox("EOF", "*** INVALID SEVERITY CODE ***", IDOK),
      ui::ExpectMessageBox("EOF", "*** INVALID SEVERITY CODE ***", IDOK),
  });
  driver.Attach();
  EXPECT_EQ(ShowStringMessage(nullptr, 9, 3, MB_YESNOCANCEL | MB_ICONQUESTION, "LIST"), IDNO);
  EXPECT_EQ(ShowStringMessage(nullptr, 39, 1, MB_OK | MB_ICONEXCLAMATION), IDOK);
  EXPECT_EQ(ShowStringMessage(nullptr, 37, 4, MB_OK), IDOK);
  EXPECT_EQ(ShowStringMessage(nullptr, 37, -1, MB_OK), IDOK);
  driver.Detach();
  EXPECT_TRUE(driver.Finished());
  ASSERT_EQ(win::MessageBoxLog().size(), 4u);
  EXPECT_EQ(win::MessageBoxLog()[0].style, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONQUESTION));
}

}  // namespace
