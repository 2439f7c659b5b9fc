// The file and directory list boxes in a small dialog on a mapped drive, driven as a user would: what
// they list, where choosing an entry goes, and what the dialog hears of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "console/dir_list_boxes.h"
#include "console/tests/dos_sandbox.h"
#include "platform/dos/dos.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

using namespace console;

// Runs a small dialog with the two list boxes through a headless driver, on a temporary drive F
// with a second drive G beside it. The dialog fills both boxes once its window is set up and
// records what they show, the notifications it receives and the place after each double click.
// Tests read these records after Execute has returned, when the window can no longer be asked. The
// current drive and directory are shared DOS state, and the patterns are taken relative to them.
constexpr const char* RESOURCE = "DLG_TEST_DIRLISTS";
enum : int { ID_FILES = 112, ID_DIRS = 113 };

// Reads the control through messages, so the result is what the box really holds. A count of 0 or
// LB_ERR, which is -1, gives an empty list.
std::vector<std::string> Items(HWND dialog, int id) {
  std::vector<std::string> items;
  const int count = static_cast<int>(SendDlgItemMessage(dialog, id, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // LB_GETTEXT is given no buffer size, so an item must fit in 31 characters and the final zero.
    // The 8.3 names used here do, brackets included.
    char item[32] = {};
    SendDlgItemMessage(dialog, id, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
    items.emplace_back(item);
  }
  return items;
}

// An empty directory stands for the root and is shown as a backslash, as in "G:\". The "?"
// returned on failure equals no place a test expects.
std::string CurrentPlace() {
  std::string directory;
  if (dos::GetCurrentDirectory(0, directory) != dos::DOS_OK) return "?";
  return std::string{dos::GetCurrentDrive(), ':'} + (directory.empty() ? "\\" : directory);
}

// What the dialog saw of the directory box: each double click it was handed, with the place current
// then and the file list it refilled there.
struct TChoiceSeen {
  std::string place;
  std::vector<std::string> files;
  std::vector<std::string> dirs;
};

class TDirListsDialog : public owl::TDialog {
 public:
  // Registered is static because it runs before the base class is constructed: the template has to
  // exist when TDialog is given its name.
  explicit TDirListsDialog(std::string pattern) : owl::TDialog(nullptr, Registered()), pattern_(std::move(pattern)) {
    // The boxes are created with the dialog as parent, which owns them and deletes them with
    // itself.
    files = new TFileListBox(this, ID_FILES);
    dirs = new TDirListBox(this, ID_DIRS);
  }
  // The base call comes first, since the boxes have no windows to fill before it. The contents are
  // recorded ahead of afterSetup, so they show the lists before a test takes anything away.
  void SetupWindow() override {
    owl::TDialog::SetupWindow();
    fileCount = files->FillFiles(pattern_.c_str());
    dirCount = dirs->FillDirectories();
    shownFiles = Items(HWindow, ID_FILES);
    shownDirs = Items(HWindow, ID_DIRS);
    if (afterSetup) afterSetup();
  }
  // The list is read before the base call ends the dialog and its controls go. It is therefore
  // recorded only in runs closed by Cancel.
  void Cancel(owl::TMessage& msg) override {
    closingDirs = Items(HWindow, ID_DIRS);
    owl::TDialog::Cancel(msg);
  }
  // Every notification is recorded, but only a double click refills the files. The directory box
  // has changed the current directory by then, so the same relative pattern now lists the new
  // place.
  void DirsNotify(owl::TMessage& msg) {
    notifications.push_back(msg.NotifyCode());
    if (msg.NotifyCode() != LBN_DBLCLK) return;
    files->FillFiles(pattern_.c_str());
    choices.push_back({CurrentPlace(), Items(HWindow, ID_FILES), Items(HWindow, ID_DIRS)});
  }

  TFileListBox* files;
  TDirListBox* dirs;
  int fileCount = 0, dirCount = 0;
  std::vector<std::string> shownFiles, shownDirs;
  std::vector<int> notifications;
  std::vector<TChoiceSeen> choices;
  std::vector<std::string> closingDirs;
  std::function<void()> afterSetup;  // runs once both lists are filled

 private:
  // Looks the template up first, so later dialogs reuse it and it is registered again if it is
  // gone.
  static const char* Registered() {
    if (win::FindDialogTemplate(RESOURCE) == nullptr) {
      win::DialogTemplate dialog;
      dialog.resourceName = RESOURCE;
      dialog.caption = "Directories";
      dialog.cx = 200;
      dialog.cy = 120;
      // Without LBS_NOTIFY a list box sends its parent no selection or double click notifications,
      // and DirsNotify would record none.
      const DWORD listStyle = WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY;
      dialog.controls = {
          {ID_FILES, "LISTBOX", "", listStyle, 6, 6, 80, 90},
          {ID_DIRS, "LISTBOX", "", listStyle, 92, 6, 60, 90},
          {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 158, 6, 36, 14},
          {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 158, 24, 36, 14},
      };
      win::RegisterDialogTemplate(dialog);
    }
    return RESOURCE;
  }
  std::string pattern_;
  DECLARE_RESPONSE_TABLE(TDirListsDialog);
};

// Only the directory box is routed here; notifications from the file box are not recorded.
DEFINE_RESPONSE_TABLE(TDirListsDialog, owl::TDialog)
  EV_CHILD(ID_DIRS, DirsNotify),
END_RESPONSE_TABLE;

class DirListBoxesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    for (const char* name : {"KELVAN/Beta.scf", "KELVAN/ALPHA.SCF", "KELVAN/notes.txt", "KELVAN/LOCKED.SCF",
                             "KELVAN/PKG/OFFICE.KVA", "KELVAN/PKG/DEEP/X.TXT", "ROOT.TXT"})
      drive_.Plant(name, {0x31});
    // JOBS is made directly because Plant only writes files, and this directory has to be empty so
    // that a test can remove it.
    std::filesystem::create_directories(drive_.Host("KELVAN/JOBS"));
    // A read-only file still counts as an ordinary one, so it is expected in the lists.
    ASSERT_EQ(dos::SetFileAttributes("F:\\KELVAN\\LOCKED.SCF", dos::ATTR_READONLY), dos::DOS_OK);
    // The folder for G lies inside the root of F, so it appears twice: as drive G and as the
    // directory [gdrive] in F:\.
    std::filesystem::create_directories(drive_.Host("GDRIVE"));
    ASSERT_EQ(dos::MapDrive('G', drive_.Host("GDRIVE")), dos::DOS_OK);
    ASSERT_EQ(dos::ChangeDirectory("F:\\KELVAN"), dos::DOS_OK);
    // Read after G is mapped, so that its entry is included. Letter 'F' becomes "[-f-]", the form
    // in which the box lists a drive.
    for (const dos::DriveEntry& drive : dos::ListDrives())
      drives_.push_back(std::string("[-") + static_cast<char>(drive.letter - 'A' + 'a') + "-]");
  }
  void TearDown() override { win::ResetWindowSystem(); }

  // The wait put in front holds the steps back until the dialog is up. Execute returns only when
  // the dialog closes, so the steps must end with a click that closes it; Finished then shows that
  // none was left over.
  int Run(TDirListsDialog& dialog, std::vector<ui::TStep> steps) {
    steps.insert(steps.begin(), ui::Wait(RESOURCE));
    ui::THeadlessDriver driver(std::move(steps));
    driver.Attach();
    const int result = dialog.Execute();
    driver.Detach();
    EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
    return result;
  }

  // The directory box's entries: the directories given, then every drive.
  std::vector<std::string> DirEntries(std::vector<std::string> directories) const {
    directories.insert(directories.end(), drives_.begin(), drives_.end());
    return directories;
  }

  sandbox::TDosSandbox drive_{'F'};
  std::vector<std::string> drives_;
};

TEST_F(DirListBoxesTest, ListsOrdinaryFilesAndTheDirectoriesAndDrives) {
  struct Case {
    const char* place;
    const char* pattern;
    std::vector<std::string> files;
    std::vector<std::string> directories;
  };
  // The place sets the directory list and the pattern only the file list: with PKG\*.kva the files
  // come from PKG while the directories are still those of F:\KELVAN. Names planted in mixed case
  // are expected in lower case.
  const Case cases[] = {
      {"F:\\KELVAN", "*.*", {"alpha.scf", "beta.scf", "locked.scf", "notes.txt"}, {"[..]", "[jobs]", "[pkg]"}},
      {"F:\\KELVAN", "*.SCF", {"alpha.scf", "beta.scf", "locked.scf"}, {"[..]", "[jobs]", "[pkg]"}},
      {"F:\\KELVAN", "PKG\\*.kva", {"office.kva"}, {"[..]", "[jobs]", "[pkg]"}},  // a pattern with a directory
      {"F:\\KELVAN", "*.DOC", {}, {"[..]", "[jobs]", "[pkg]"}},
      {"F:\\", "", {"root.txt"}, {"[gdrive]", "[kelvan]"}},  // no "[..]" at a root; no pattern lists all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.place) + " " + c.pattern);
    ASSERT_EQ(dos::ChangeDirectory(c.place), dos::DOS_OK);
    TDirListsDialog dialog(c.pattern);
    EXPECT_EQ(Run(dialog, {ui::Click(IDCANCEL)}), IDCANCEL);
    EXPECT_EQ(dialog.shownFiles, c.files);
    // The result of the fill is the number of entries, so no match gives 0, which is not an error.
    EXPECT_EQ(dialog.fileCount, static_cast<int>(c.files.size()));
    EXPECT_EQ(dialog.shownDirs, DirEntries(c.directories));
    EXPECT_EQ(dialog.dirCount, static_cast<int>(DirEntries(c.directories).size()));
  }
}

TEST_F(DirListBoxesTest, APatternInAMissingDirectoryIsAnError) {
  TDirListsDialog dialog("NOWHERE\\*.*");
  EXPECT_EQ(Run(dialog, {ui::Click(IDCANCEL)}), IDCANCEL);
  // A missing directory is told apart from a pattern without matches: LB_ERR here, 0 for *.DOC in
  // F:\KELVAN.
  EXPECT_EQ(dialog.fileCount, LB_ERR);
  EXPECT_TRUE(dialog.shownFiles.empty());
}

TEST_F(DirListBoxesTest, ChoosingEntriesMovesAndTheDialogHearsItThere) {
  TDirListsDialog dialog("*.*");
  // The path goes down into PKG, back up, over to G and back to F. That makes four double clicks
  // and four recorded choices; the plain selection in front adds none.
  EXPECT_EQ(Run(dialog, {ui::Select(ID_DIRS, "[pkg]"), ui::DoubleClick(ID_DIRS, "[pkg]"),
                         ui::DoubleClick(ID_DIRS, "[..]"), ui::DoubleClick(ID_DIRS, "[-g-]"),
                         ui::DoubleClick(ID_DIRS, "[-f-]"), ui::Click(IDOK)}),
            IDOK);
  ASSERT_EQ(dialog.choices.size(), 4u);
  EXPECT_EQ(dialog.choices[0].place, "F:\\KELVAN\\PKG");
  EXPECT_EQ(dialog.choices[0].files, (std::vector<std::string>{"office.kva"}));
  EXPECT_EQ(dialog.choices[0].dirs, DirEntries({"[..]", "[deep]"}));
  EXPECT_EQ(dialog.choices[1].place, "F:\\KELVAN");
  EXPECT_EQ(dialog.choices[1].dirs, DirEntries({"[..]", "[jobs]", "[pkg]"}));
  EXPECT_EQ(dialog.choices[2].place, "G:\\");
  EXPECT_TRUE(dialog.choices[2].files.empty());
  // G is at its root and its folder is empty, so only the drives are left to list.
  EXPECT_EQ(dialog.choices[2].dirs, DirEntries({}));
  // Each drive keeps its own current directory.
  EXPECT_EQ(dialog.choices[3].place, "F:\\KELVAN");
  // A plain selection moves nothing and reaches the dialog as it is.
  EXPECT_NE(std::find(dialog.notifications.begin(), dialog.notifications.end(), LBN_SELCHANGE),
            dialog.notifications.end());
  EXPECT_TRUE(win::BeepLog().empty());
}

TEST_F(DirListBoxesTest, AnEntryThatCannotBeGoneToBeepsAndStays) {
  // The entry goes away between the listing and the double click; the box then shows what is left.
  struct Case {
    const char* entry;
    std::function<void()> takeAway;
    std::vector<std::string> directoriesLeft;
    std::string driveGone;
  };
  const Case cases[] = {
      {"[jobs]", [this] { std::filesystem::remove(drive_.Host("KELVAN/JOBS")); }, {"[..]", "[pkg]"}, ""},
      {"[-g-]", [] { dos::UnmapDrive('G'); }, {"[..]", "[jobs]", "[pkg]"}, "[-g-]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // The cases share one fixture, so what the last one used up is restored: the beep log, which
    // must count this run alone, the JOBS directory and drive G.
    win::ResetWindowSystem();
    std::filesystem::create_directories(drive_.Host("KELVAN/JOBS"));
    ASSERT_EQ(dos::MapDrive('G', drive_.Host("GDRIVE")), dos::DOS_OK);
    TDirListsDialog dialog("*.*");
    dialog.afterSetup = c.takeAway;
    // Closing with Cancel is what fills closingDirs, compared below.
    EXPECT_EQ(Run(dialog, {ui::DoubleClick(ID_DIRS, c.entry), ui::Click(IDCANCEL)}), IDCANCEL);
    EXPECT_EQ(CurrentPlace(), "F:\\KELVAN");
    EXPECT_TRUE(dialog.choices.empty());  // the dialog hears of no failed change
    EXPECT_EQ(win::BeepLog().size(), 1u);
    std::vector<std::string> left = DirEntries(c.directoriesLeft);
    // The drive entries were gathered in SetUp while G was still mapped, so the case that unmaps
    // it has to take its entry out of the expectation.
    std::erase(left, c.driveGone);
    EXPECT_EQ(dialog.closingDirs, left);
  }
}

}  // namespace
