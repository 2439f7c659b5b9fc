// Catalogue messages through the real catalogue library, loaded as the console loads it; code texts
// over the real catalogue and over a table of the program's own; the outside message library reader
// over a stand-in library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A catalogue of the program's own strings that holds a text for every id the code texts reach.
const KvStringResource CODE_TEXTS[] = {
    {48, "Invalid action code (%4.4lx)."},
    {64, "Invalid status code (%4.4lx)"},
    {4096, "status 0"},
    {4129, "status 33"},
    {4130, "status 34"},
    {5376, "failure 0"},
    {5409, "failure 33"},
    {8192, "completion 0"},
    {8225, "completion 33"},
    {8226, "completion 34"},
    {9472, "storage 128"},
    {9599, "storage 255"},
};

TEST_F(MessagesTest, CodeTextsComeFromTheirRangesAndOtherCodesAreNamedInvalid) {
  win::RegisterProgramStrings(CODE_TEXTS, std::size(CODE_TEXTS));
  g_console.catalogueLibrary = win::ProgramInstance();
  struct TCase {
    const char* what;
    std::int32_t code;
    bool failed;
    const char* action;
    const char* completion;
  };
  const TCase cases[] = {
      {"first", 0, false, "status 0", "completion 0"},
      {"first, failed", 0, true, "failure 0", "completion 0"},
      {"last", 33, false, "status 33", "completion 33"},
      {"last, failed", 33, true, "failure 33", "completion 33"},
      // Texts 4130 and 8226 exist, but 34 is past the codes with texts of their own.
      {"past the last", 34, false, "Invalid action code (0022).", "Invalid status code (0022)"},
      {"low byte 255", -1, false, "Invalid action code (ffffffff).", "storage 255"},
      {"low byte 128", -128, false, "Invalid action code (ffffff80).", "storage 128"},
      {"low byte 127", -129, false, "Invalid action code (ffffff7f).", "Invalid status code (ffffff7f)"},
      {"low byte 0", -256, true, "Invalid action code (ffffff00).", "Invalid status code (ffffff00)"},
      {"positive, low byte 200", 200, false, "Invalid action code (00c8).", "Invalid status code (00c8)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STREQ(JobActionText(c.code, c.failed), c.action);
    EXPECT_STREQ(CompletionCodeText(c.code), c.completion);
  }
  // A code in range whose text is missing gets the invalid-message-ID text with the id.
  EXPECT_STREQ(JobActionText(1, true), "** Invalid message ID or message resource missing **\nMessage ID = 5377");
  EXPECT_STREQ(CompletionCodeText(-2), "** Invalid message ID or message resource missing **\nMessage ID = 9598");
}

TEST_F(MessagesTest, CodeTextsOverTheCatalogue) {
  EXPECT_STREQ(JobActionText(31, false), "Invalid action code (0x001f)");
  EXPECT_STREQ(JobActionText(2, false), "Received at Staging Server");
  EXPECT_STREQ(JobActionText(40, false), "Invalid action code (0028).");
  EXPECT_STREQ(CompletionCodeText(0), "Successful");
  EXPECT_STREQ(CompletionCodeText(0x1234), "Invalid status code (1234)");
}

class OutsideMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    programDirectory_ = win::ProgramDirectory();
  }
  void TearDown() override {
    win::SetProgramDirectory(programDirectory_);
    win::ResetWindowSystem();
  }
  std::string programDirectory_;
};

TEST_F(OutsideMessagesTest, ReadsAndFormatsATextWithTwoArguments) {
  win::SetProgramDirectory(KV_OUTSIDE_LIBRARY_DIR);
  struct TCase {
    UINT id;
    format::Arg first;
    format::Arg second;
    bool found;
    const char* expected;
  };
  const TCase cases[] = {
      {1, "SYS", 12, true, "Volume SYS is full (12 blocks free)."},
      {2, 5, "F:\\KELVAN", true, "Error 5 on F:\\KELVAN."},
      {3, "X", 1, true, "No arguments."},
      {700, "STAGE1", 70000, true, "Server STAGE1: 70000"},
      // Arguments of the other class are not read: the conversion stands as written.
      {2, "A%s", "B", true, "Error %d on B."},
      {4, "X", 1, false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.id);
    char out[MESSAGE_ROOM];
    out[0] = 'Q';
    EXPECT_EQ(ReadErrorMessage(c.id, c.first, c.second, out, sizeof out), c.found);
    EXPECT_STREQ(out, c.expected);
  }
  // Bounded by the caller's room.
  char small[10];
  EXPECT_TRUE(ReadErrorMessage(1, "SYS", 12, small, sizeof small));
  EXPECT_STREQ(small, "Volume SY");
  // Each reading lets go of the library again.
  EXPECT_TRUE(ReadErrorMessage(3, 0, 0, small, sizeof small));
  HINSTANCE library = LoadLibrary(ERROR_MESSAGE_LIBRARY);
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_FALSE(FreeLibrary(library));
}

TEST_F(OutsideMessagesTest, WithoutTheLibraryNothingIsRead) {
  // The programs' folder holds no such library.
  char out[MESSAGE_ROOM] = "stale";
  EXPECT_FALSE(ReadErrorMessage(1, "SYS", 12, out, sizeof out));
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(ReadErrorMessage(1, "SYS", 12, nullptr, 0));
}

}  // namespace
