// The "File" name chooser over a packages directory on a mapped drive, driven as a user would.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "console/file_name_dialog.h"
#include "console/tests/dos_sandbox.h"
#include "platform/dos/dos.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

using namespace console;
using Dlg = TFileNameDialog;

// Keeps what the dialog showed when it was set up.
class TWatchedFileDialog : public TFileNameDialog {
 public:
  using TFileNameDialog::TFileNameDialog;
  // The base class runs first, because it fills the list and sets the captions that are copied
  // here. The tests compare these copies after Execute has returned and the dialog is closed.
  void SetupWindow() override {
    TFileNameDialog::SetupWindow();
    const int count = static_cast<int>(SendDlgItemMessage(HWindow, ID_LIST, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // LB_GETTEXT takes no buffer length, so the buffer must be longer than any item. The list
      // shows DOS base names of up to 8 characters.
      char item[32] = {};
      SendDlgItemMessage(HWindow, ID_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      items.emplace_back(item);
    }
    char text[64];
    GetWindowText(HWindow, text, sizeof text);
    caption = text;
    GetDlgItemText(HWindow, ID_NAME_GROUP, text, sizeof text);
    nameLabel = text;
    GetDlgItemText(HWindow, ID_LIST_GROUP, text, sizeof text);
    listLabel = text;
  }
  std::vector<std::string> items;
  std::string caption, nameLabel, listLabel;
};

class FileNameDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    g_console = ConsoleState{};
    std::strcpy(g_console.packagesDir, "F:\\KELVAN\\PACKAGES");
    // The names mix upper and lower case and beta comes first, yet the list is expected as ALPHA,
    // BETA, GAMMA. LIST.SDF does not match *.SCF and must stay out of the list.
    for (const char* name : {"beta.scf", "Alpha.SCF", "GAMMA.scf", "LIST.SDF"})
      drive_.Plant(std::string("KELVAN/PACKAGES/") + name, {0x31});
    // A folder whose name matches the pattern. It must not be listed as a file.
    std::filesystem::create_directories(drive_.Host("KELVAN/PACKAGES/FOLDER.SCF"));
    // A read-only file still counts as a normal one: GAMMA is expected in the list and can be
    // picked.
    ASSERT_EQ(dos::SetFileAttributes("F:\\KELVAN\\PACKAGES\\GAMMA.SCF", dos::ATTR_READONLY), dos::DOS_OK);
    // Starts away from F, so that finding F current afterwards shows that the dialog changed the
    // drive.
    dos::SetCurrentDrive('C');
  }
  void TearDown() override {
    g_console = ConsoleState{};
    win::ResetWindowSystem();
  }

  // Runs the chooser on the buffer; the steps follow its showing.
  int Run(TWatchedFileDialog& dialog, std::vector<ui::TStep> steps) {
    // The steps act on the dialog's controls, so the driver first waits until the dialog is
    // showing.
    steps.insert(steps.begin(), ui::Wait("DLG_FILE"));
    ui::THeadlessDriver driver(std::move(steps));
    // Execute returns only once the dialog has closed, so the driver must be attached before the
    // call.
    driver.Attach();
    const int result = dialog.Execute();
    driver.Detach();
    // Steps left over mean that the dialog closed too early; the message names the next one.
    EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
    return result;
  }

  sandbox::TDosSandbox drive_{'F'};
  // Carries the pattern in and the chosen path out: 128 characters and the ending null. Each test
  // has its own fixture and so starts from the pattern again.
  char path_[129] = "*.SCF";
};

TEST_F(FileNameDialogTest, ListsNormalFilesUpperCasedInDirectoryOrder) {
  TWatchedFileDialog dialog(nullptr, path_, "Open Contents List", "File Name", "Files", 30);
  EXPECT_EQ(Run(dialog, {ui::Click(IDCANCEL)}), IDCANCEL);
  EXPECT_EQ(dialog.items, (std::vector<std::string>{"ALPHA", "BETA", "GAMMA"}));
  EXPECT_EQ(dialog.caption, "Open Contents List");
  EXPECT_EQ(dialog.nameLabel, "File Name");
  EXPECT_EQ(dialog.listLabel, "Files");
  EXPECT_STREQ(path_, "*.SCF");  // cancelled: the pattern stays
  // Opening made the packages directory current.
  EXPECT_EQ(dos::GetCurrentDrive(), 'F');
  std::string directory;
  // Drive 0 is the current drive, just checked to be F.
  ASSERT_EQ(dos::GetCurrentDirectory(0, directory), dos::DOS_OK);
  EXPECT_EQ(directory, "\\KELVAN\\PACKAGES");
}

TEST_F(FileNameDialogTest, TheTypedNameGetsThePatternsExtension) {
  TWatchedFileDialog dialog(nullptr, path_, "File", "Name", "Files", 30);
  // SetText places the whole text at once, so the dot gets in, unlike with typed keys. The
  // extension abc then gives way to the pattern's SCF, while the base name keeps its lower case.
  EXPECT_EQ(Run(dialog, {ui::SetText(Dlg::ID_NAME, "list.abc"), ui::Click(IDOK)}), IDOK);
  EXPECT_STREQ(path_, "F:\\KELVAN\\PACKAGES\\list.SCF");
}

TEST_F(FileNameDialogTest, AnEmptyNameKeepsTheDialogOpen) {
  TWatchedFileDialog dialog(nullptr, path_, "File", "Name", "Files", 30);
  EXPECT_EQ(Run(dialog, {ui::Click(IDOK), ui::ExpectMessageBox("A Name is required.", "Warning", IDOK),
                         ui::Type(Dlg::ID_NAME, "new.txt"), ui::Click(IDOK)}),
            IDOK);
  EXPECT_STREQ(path_, "F:\\KELVAN\\PACKAGES\\newtxt.SCF");  // the name edit refuses the dot
  // Only the first OK raised a message; the second found a name and closed the dialog.
  ASSERT_EQ(win::MessageBoxLog().size(), 1u);
  EXPECT_EQ(win::MessageBoxLog()[0].style, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

TEST_F(FileNameDialogTest, PickingFromTheList) {
  TWatchedFileDialog picked(nullptr, path_, "File", "Name", "Files", 30);
  EXPECT_EQ(Run(picked, {ui::Select(Dlg::ID_LIST, "BETA"), ui::Click(IDOK)}), IDOK);
  EXPECT_STREQ(path_, "F:\\KELVAN\\PACKAGES\\BETA.SCF");

  // The first run left the path of BETA in the buffer, so the second dialog needs the pattern put
  // back.
  std::strcpy(path_, "*.SCF");
  TWatchedFileDialog doubleClicked(nullptr, path_, "File", "Name", "Files", 30);
  // No click on OK follows: the double click both picks the name and closes the dialog.
  EXPECT_EQ(Run(doubleClicked, {ui::DoubleClick(Dlg::ID_LIST, "GAMMA")}), IDOK);
  EXPECT_STREQ(path_, "F:\\KELVAN\\PACKAGES\\GAMMA.SCF");
}

TEST_F(FileNameDialogTest, HelpOpensItsContext) {
  TWatchedFileDialog dialog(nullptr, path_, "File", "Name", "Files", 25);
  // Help leaves the dialog open, so Cancel is still needed to end it. The constructor's last
  // argument, 25, comes back as the help context.
  EXPECT_EQ(Run(dialog, {ui::Click(Dlg::ID_HELP), ui::Click(IDCANCEL)}), IDCANCEL);
  ASSERT_EQ(win::HelpRequestLog().size(), 1u);
  EXPECT_EQ(win::HelpRequestLog()[0].file, "KVCHELP.HLP");
  EXPECT_EQ(win::HelpRequestLog()[0].command, static_cast<UINT>(HELP_CONTEXT));
  EXPECT_EQ(win::HelpRequestLog()[0].data, 25u);
}

TEST_F(FileNameDialogTest, APathTooLongForTheBufferIsNotCut) {
  // F:\KELVAN\PACKAGES\LONGNAME.SCF has 31 characters and needs 32 bytes, more than the 24 here.
  // OK then only beeps and the dialog stays open, which is why the steps end with Cancel.
  char small[24] = "*.SCF";
  TWatchedFileDialog dialog(nullptr, small, "File", "Name", "Files", 30);
  EXPECT_EQ(Run(dialog, {ui::Type(Dlg::ID_NAME, "LONGNAME"), ui::Click(IDOK), ui::Click(IDCANCEL)}), IDCANCEL);
  EXPECT_STREQ(small, "*.SCF");
  EXPECT_EQ(win::BeepLog().size(), 1u);
}

}  // namespace
