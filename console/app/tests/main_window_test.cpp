// The console's main window in this process, started against a server that kvnet made and the
// installer's steps installed, with this workstation logged in as the console user: the package
// file operations behind New and Open Package, the Delete Package dialog with its shared-file
// question and its refusal of names outside the packages directory, the deletion of a distribution list with its client lists,
// the selection rules of both lists; and the program entry's own start and end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include "console/app/console_app.h"
#include "console/app/console_resources.h"
#include "console/app/console_window.h"
#include "console/app/package_dir_files.h"
#include "console/app/tests/console_test_support.h"
#include "console/database.h"
#include "console/record_files.h"
#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace console::testing {
namespace {

namespace fs = std::filesystem;

// Drives the main window inside the test process by calling its methods and sending it messages,
// then checks the server's files, the list boxes and the message box log. SetUp prepares the
// server, the login and the string catalogue; Start then makes the application and its window, so
// a test calls it before using window_. Drive and Command run one action while a scripted driver
// answers the dialogs it opens. The window system and g_console are shared by the whole process,
// so both fixtures reset them before and after each test. ProgramEntryTest goes through WinMain
// instead and leaves the window to it.
class MainWindowTest : public TConsoleTest {
 protected:
  void SetUp() override {
    TConsoleTest::SetUp();
    win::ResetWindowSystem();
    g_console = ConsoleState{};
    ASSERT_NO_FATAL_FAILURE(MakeDistributionServer());
    std::uint16_t connection = 0;
    // The order matters: attaching yields the connection number, KrUseConnection makes it the
    // current one, and KrLoginServer takes no connection argument, so it depends on that choice.
    ASSERT_EQ(KrAttachServer(DIST_SERVER, connection), KR_SUCCESS);
    ASSERT_EQ(KrUseConnection(connection), KR_SUCCESS);
    ASSERT_EQ(KrLoginServer(CONSOLE_USER, 1, CONSOLE_PASSWORD), KR_SUCCESS);
    // Start does not pass through WinMain, so the fixture loads the catalogue itself. In the
    // 16-bit API LoadLibrary reports failure as a small number instead of null, hence the
    // comparison with HINSTANCE_ERROR.
    g_console.catalogueLibrary = LoadLibrary("KVCSTR.DLL");
    ASSERT_GT(reinterpret_cast<std::uintptr_t>(g_console.catalogueLibrary), HINSTANCE_ERROR);
  }

  void TearDown() override {
    // A test may end without a window, when Start failed or the window was already closed. window_
    // is a plain pointer taken from the application, so it is used before app_ goes.
    if (window_ != nullptr && IsWindow(window_->HWindow)) DestroyWindow(window_->HWindow);
    app_.reset();
    // The handle lives only in g_console, so the library is released before the state is
    // overwritten.
    FreeLibrary(g_console.catalogueLibrary);
    g_console = ConsoleState{};
    win::ResetWindowSystem();
    TConsoleTest::TearDown();
  }

  // The main window as the program makes it: its start-up runs, no box may come.
  void Start() {
    RegisterConsoleResources(win::ProgramInstance());
    char commandLine[] = "";
    app_ = std::make_unique<TConsoleApp>(CONSOLE_APP_NAME, win::ProgramInstance(), nullptr, commandLine, SW_SHOWNORMAL);
    app_->InitInstance();
    window_ = dynamic_cast<TConsoleWindow*>(app_->MainWindow);
    ASSERT_NE(window_, nullptr);
    // The text after << is evaluated only when the assertion fails, so front() is not called on an
    // empty log.
    ASSERT_EQ(win::MessageBoxLog().size(), 0u) << win::MessageBoxLog().front().text;
    // The tests spell out paths on F:, so they depend on the start-up having mapped the server to
    // that letter.
    ASSERT_EQ(codec::TextOf(g_console.packagesDir), "F:\\KELVAN\\PACKAGES");
  }

  // Runs what the user does under the driver's steps.
  void Drive(std::vector<ui::TStep> steps, const std::function<void()>& action) {
    // The driver is attached only while the action runs. Dialogs are modal and finish inside the
    // action, so a step still waiting afterwards means that an expected dialog or box never came,
    // and its text is reported.
    ui::THeadlessDriver driver(std::move(steps));
    driver.Attach();
    action();
    driver.Detach();
    EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
  }
  void Command(UINT id, std::vector<ui::TStep> steps) {
    // SendMessage returns only when the command has been handled, with its dialogs closed, so the
    // caller can check the results straight away.
    Drive(std::move(steps), [&] { SendMessage(window_->HWindow, WM_COMMAND, id, 0); });
  }

  // The file gets the first free KRnnnn.JCF name: in an empty directory the first call makes
  // KR0000.JCF, the second KR0001.JCF. The window's list does not change until ReloadPackageList
  // runs.
  std::string PutPackage(const char* name, const char* version, const char* script = "", const char* contents = "") {
    common::JobControlRecord record;
    codec::CopyText(record.packageName, name);
    codec::CopyText(record.version, version);
    codec::CopyText(record.scriptPath, script);
    codec::CopyText(record.contentsListPath, contents);
    std::string path;
    EXPECT_EQ(CreatePackageFile(record, g_console.packagesDir, path), RC_OK);
    return path;
  }
  fs::path Packages(std::string_view name) const { return SysFile("KELVAN/PACKAGES/" + std::string(name)); }
  void PutFile(std::string_view name) const { std::ofstream(Packages(name)) << "x"; }

  std::vector<std::string> Items(int id) const {
    std::vector<std::string> items;
    HWND list = GetDlgItem(window_->HWindow, id);
    const int count = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // LB_GETTEXT is given no buffer size, so entries read here must stay shorter than 64
      // characters.
      char text[64] = {};
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  // Gives -1 when nothing is selected.
  int Selection(int id) const { return static_cast<int>(SendDlgItemMessage(window_->HWindow, id, LB_GETCURSEL, 0, 0)); }
  // The list gets the focus first, as with a real mouse click. The index travels in wParam and the
  // kind of click in lParam, where KV_CLICK_DOUBLE asks for a double click.
  void Click(int id, int index, LPARAM how = 0) {
    HWND list = GetDlgItem(window_->HWindow, id);
    SendMessage(list, WM_SETFOCUS, 0, 0);
    SendMessage(list, WM_KV_CLICK, static_cast<WPARAM>(index), how);
  }

  std::unique_ptr<TConsoleApp> app_;
  TConsoleWindow* window_ = nullptr;
};

TEST_F(MainWindowTest, NewAndOpenedPackagesAreWrittenReloadedAndSelected) {
  ASSERT_NO_FATAL_FAILURE(Start());
  PutPackage("Alpha", "1.0");
  PutPackage("Beta", "1.0");
  PutPackage("Gamma", "1.0");
  // Leaves a gap between KR0000.JCF and KR0002.JCF. The next new package must fill it instead of
  // taking KR0003.JCF.
  fs::remove(Packages("KR0001.JCF"));
  window_->ReloadPackageList();

  PackageRecord filled;
  codec::CopyText(filled.name, "Zeta");
  codec::CopyText(filled.version, "1.1");
  codec::CopyText(filled.scriptName, "ZETA.KVA");
  filled.flags = common::JOB_FLAG_PUSH;  // a new package starts without flags
  ASSERT_TRUE(window_->StoreNewPackage(filled));
  common::JobControlRecord written;
  ASSERT_EQ(ReadJobControlFile("F:\\KELVAN\\PACKAGES\\KR0001.JCF", written), RC_OK) << "the first free name";
  EXPECT_EQ(codec::TextOf(written.packageName), "Zeta");
  EXPECT_EQ(codec::TextOf(written.scriptPath), "ZETA.KVA");
  EXPECT_EQ(written.flags, 0);
  EXPECT_EQ(Items(ID_PACKAGE_LIST), (std::vector<std::string>{"Alpha 1.0", "Gamma 1.0", "Zeta 1.1"}));
  // Zeta is in the second file but third in the list, so index 2 shows that the selection follows
  // the entry and not the file number.
  ASSERT_EQ(Selection(ID_PACKAGE_LIST), 2);

  // Copied by value, so the edits do not touch the list's own entry. The copy also carries
  // packageFilePath, which makes the store rewrite KR0001.JCF instead of choosing a new name.
  PackageRecord copy = *window_->SelectedPackage();
  codec::CopyText(copy.version, "2.0");
  copy.flags = common::JOB_FLAG_PUSH;
  ASSERT_TRUE(window_->StoreOpenedPackage(copy));
  ASSERT_EQ(ReadJobControlFile("F:\\KELVAN\\PACKAGES\\KR0001.JCF", written), RC_OK);
  EXPECT_EQ(codec::TextOf(written.version), "2.0");
  EXPECT_EQ(written.flags, common::JOB_FLAG_PUSH) << "an opened package keeps its flags";
  EXPECT_EQ(Items(ID_PACKAGE_LIST), (std::vector<std::string>{"Alpha 1.0", "Gamma 1.0", "Zeta 2.0"}));
  EXPECT_EQ(Selection(ID_PACKAGE_LIST), 2);

  // NODIR does not exist, so the file cannot be opened and the store returns false. A log of
  // exactly one box also shows that the earlier stores raised none.
  codec::CopyText(copy.packageFilePath, "F:\\KELVAN\\PACKAGES\\NODIR\\KR0009.JCF");
  EXPECT_FALSE(window_->StoreOpenedPackage(copy));
  ASSERT_EQ(win::MessageBoxLog().size(), 1u);
  EXPECT_EQ(win::MessageBoxLog()[0].text, "Unable to open file F:\\KELVAN\\PACKAGES\\NODIR\\KR0009.JCF.\n rc = 33");
}

TEST_F(MainWindowTest, AnEntryThatCannotBeAllocatedEndsTheLoadWithWhatWasRead) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The names run against the alphabet: C goes to KR0000.JCF, B to KR0001.JCF and A to KR0002.JCF.
  // That C survives shows that files are read in the order of their names.
  for (const char* name : {"C", "B", "A"}) PutPackage(name, "1");
  // The second allocation fails, so one entry is kept and the load stops there. Setting 0
  // afterwards ends the forced failure before the list is examined.
  win::FailGlobalAllocAt(2);
  window_->ReloadPackageList();
  win::FailGlobalAllocAt(0);
  EXPECT_EQ(Items(ID_PACKAGE_LIST), (std::vector<std::string>{"C 1"})) << "the first file read, KR0000";
  ASSERT_EQ(win::MessageBoxLog().size(), 1u);
  EXPECT_EQ(win::MessageBoxLog()[0].text, "Insufficient memory to complete function.");
}

TEST_F(MainWindowTest, DeletingAScriptThatAnotherPackageNamesAsksFirst) {
  ASSERT_NO_FATAL_FAILURE(Start());
  PutPackage("First", "1.0", "SHARED.KVA", "FIRST.SCF");
  // The lower-case spelling is deliberate: the question comes up only if the names are compared
  // without regard to case.
  PutPackage("Second", "1.0", "shared.kva");
  PutFile("SHARED.KVA");
  PutFile("FIRST.SCF");
  window_->ReloadPackageList();
  window_->SelectPackageByText("First 1.0");
  const char* question = "The associated file(s) exist in other package(s).  Do you want to continue with the delete?";

  // Answering No returns to the dialog, which is still open and needs its own Cancel. After Yes in
  // the second run the dialog closes by itself, so no click follows there.
  Command(CM_DELETE_PACKAGE, {ui::Wait("DLG_PKGDEL"), ui::Check(ID_DELETE_SCRIPT), ui::Click(IDOK),
                              ui::ExpectMessageBox(question, "Warning", IDNO), ui::Click(IDCANCEL)});
  EXPECT_TRUE(fs::exists(Packages("SHARED.KVA")));
  EXPECT_TRUE(fs::exists(Packages("KR0000.JCF"))) << "No leaves everything in place";
  EXPECT_EQ(Items(ID_PACKAGE_LIST).size(), 2u);

  Command(CM_DELETE_PACKAGE, {ui::Wait("DLG_PKGDEL"), ui::Check(ID_DELETE_SCRIPT), ui::Click(IDOK),
                              ui::ExpectMessageBox(question, "Warning", IDYES)});
  EXPECT_FALSE(fs::exists(Packages("SHARED.KVA")));
  EXPECT_FALSE(fs::exists(Packages("KR0000.JCF")));
  EXPECT_TRUE(fs::exists(Packages("FIRST.SCF"))) << "its box was not checked";
  EXPECT_EQ(Items(ID_PACKAGE_LIST), (std::vector<std::string>{"Second 1.0"}));
}

TEST_F(MainWindowTest, AssociatedNamesOutsideThePackagesDirectoryAreNeverDeleted) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // Two ways of pointing out of the packages directory: a relative name that climbs with "..", and
  // a full path with a drive letter.
  PutPackage("Evil", "1.0", "..\\JOBS\\KEEP.KVA", "F:\\KELVAN\\CONTROL\\DISTRIB.JAF");
  // A real file has to stand there, or the check that it survives would prove nothing.
  std::ofstream(SysFile("KELVAN/JOBS/KEEP.KVA")) << "x";
  window_->ReloadPackageList();
  // The list entry reads "Evil 1.0"; its beginning is enough to select it.
  window_->SelectPackageByText("Evil");
  // The steps also fix the order of the refusals, the contents list before the script. A refused
  // name does not stop the deletion of the package file.
  Command(CM_DELETE_PACKAGE,
          {ui::Wait("DLG_PKGDEL"), ui::Check(ID_DELETE_SCRIPT), ui::Check(ID_DELETE_CONTENTS), ui::Click(IDOK),
           ui::ExpectMessageBox("\"F:\\KELVAN\\CONTROL\\DISTRIB.JAF\" is not a file of the packages directory and was "
                                "not deleted.",
                                "Error", IDOK),
           ui::ExpectMessageBox("\"..\\JOBS\\KEEP.KVA\" is not a file of the packages directory and was not deleted.",
                                "Error", IDOK)});
  EXPECT_TRUE(fs::exists(SysFile("KELVAN/CONTROL/DISTRIB.JAF")));
  EXPECT_TRUE(fs::exists(SysFile("KELVAN/JOBS/KEEP.KVA")));
  EXPECT_FALSE(fs::exists(Packages("KR0000.JCF"))) << "the package file itself goes";
  EXPECT_TRUE(Items(ID_PACKAGE_LIST).empty());
}

TEST_F(MainWindowTest, DeletingADistributionListTakesOnlyItsWellNamedClientLists) {
  ASSERT_NO_FATAL_FAILURE(Start());
  dos::TDosFile list;
  ASSERT_EQ(CreateDistList("F:\\KELVAN\\PACKAGES\\LAB.SDF", list), RC_OK);
  // One entry for each case: a proper name, a path out of the directory, a name whose last digit G
  // is not hexadecimal, and no name at all.
  for (const char* clientList : {"CD00001A.CDF", "..\\CONTROL\\DISTRIB.JAF", "CD00000G.CDF", ""}) {
    common::ServerEntry entry;
    codec::CopyText(entry.serverName, DIST_SERVER);
    codec::CopyText(entry.clientListFile, clientList);
    ASSERT_EQ(AppendServerEntry(list, entry), RC_OK);
  }
  CloseDistList(list);
  // CD000001.CDF has a proper name, but LAB does not mention it, so it must survive. HQ.SDF puts a
  // second list before LAB, which makes LAB index 1.
  for (const char* name : {"CD00001A.CDF", "CD00000G.CDF", "CD000001.CDF", "HQ.SDF"}) PutFile(name);
  window_->FillDistributionLists();
  ASSERT_EQ(Items(ID_DIST_LIST), (std::vector<std::string>{"HQ", "LAB"}));
  SendDlgItemMessage(window_->HWindow, ID_DIST_LIST, LB_SETCURSEL, 1, 0);

  const auto keyDelete = [&] { window_->DeleteDistributionList(); };
  Drive({ui::ExpectMessageBox("Delete Distribution List: LAB?", "Confirm", IDCANCEL)}, keyDelete);
  EXPECT_TRUE(fs::exists(Packages("LAB.SDF")));
  EXPECT_TRUE(fs::exists(Packages("CD00001A.CDF")));

  // The boxes follow the order of the entries in the list. Four entries give only two boxes: the
  // first is deleted and the empty name is passed over in silence.
  Drive({ui::ExpectMessageBox("Delete Distribution List: LAB?", "Confirm", IDOK),
         ui::ExpectMessageBox("\"..\\CONTROL\\DISTRIB.JAF\" is not a file of the packages directory and was not "
                              "deleted.",
                              "Error", IDOK),
         ui::ExpectMessageBox("\"CD00000G.CDF\" is not a file of the packages directory and was not deleted.", "Error",
                              IDOK)},
        keyDelete);
  EXPECT_FALSE(fs::exists(Packages("LAB.SDF")));
  EXPECT_FALSE(fs::exists(Packages("CD00001A.CDF")));
  EXPECT_TRUE(fs::exists(Packages("CD00000G.CDF")));
  EXPECT_TRUE(fs::exists(Packages("CD000001.CDF"))) << "another list's client list";
  EXPECT_TRUE(fs::exists(SysFile("KELVAN/CONTROL/DISTRIB.JAF")));
  EXPECT_EQ(Items(ID_DIST_LIST), (std::vector<std::string>{"HQ"}));
}

TEST_F(MainWindowTest, AClickOnTheSelectedEntryDeselectsItAndADoubleClickKeepsIt) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (const char* name : {"A", "B", "C"}) {
    PutPackage(name, "1");
    PutFile(std::string(name) + ".SDF");
  }
  window_->ReloadPackageList();
  window_->FillDistributionLists();
  // Both lists must obey the same rules. Clicking entry 1 three times takes the selection from 1
  // to -1 and back to 1.
  for (int id : {ID_PACKAGE_LIST, ID_DIST_LIST}) {
    SCOPED_TRACE(id);
    Click(id, 1);
    EXPECT_EQ(Selection(id), 1);
    Click(id, 1);
    EXPECT_EQ(Selection(id), -1) << "a click on the selected entry deselects it";
    Click(id, 1);
    EXPECT_EQ(Selection(id), 1) << "and the next click selects it again";
    // Entry 2 is selected beforehand because a double click begins with a click on its entry,
    // which by the rule just checked would deselect it.
    Click(id, 2);
    // The double click opens the package dialog or the distribution list editor on the entry.
    const char* opened = id == ID_PACKAGE_LIST ? "DLG_EDTPKG" : "DLG_EDTDLST";
    // Cancelling the opened dialog leaves the entries as they were, so index 2 still means the
    // same one.
    Drive({ui::Wait(opened), ui::Click(IDCANCEL)}, [&] { Click(id, 2, KV_CLICK_DOUBLE); });
    EXPECT_EQ(Selection(id), 2) << "the double click's own click does not deselect";
  }
}

// A plain name is not empty and has no "..", colon or slash of either kind. A client list name is
// also CD, exactly six hexadecimal digits and .CDF in either case: 00001A passes, while 0001A is
// one digit short and 00000G ends in a letter that is no digit.
TEST(ClientListNames, OnlyPlainNamesAndCdHexNamesPass) {
  const struct {
    const char* name;
    bool plain, clientList;
  } cases[] = {
      {"CD00001A.CDF", true, true},   {"cd00001a.cdf", true, true},   {"CD00000G.CDF", true, false},
      {"CD0001A.CDF", true, false},   {"SCRIPT.KVA", true, false},     {"..\\X.CDF", false, false},
      {"A..B", false, false},         {"F:X.KVA", false, false},       {"\\KELVAN\\X", false, false},
      {"SUB/X.KVA", false, false},    {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    EXPECT_EQ(IsClientListName(c.name), c.clientList) << c.name;
  }
}

// The program entry itself: without its catalogue it ends at once; a workstation that is not set
// up shows its box and still starts and stops the record manager around it.
class ProgramEntryTest : public TConsoleTest {
 protected:
  void SetUp() override {
    TConsoleTest::SetUp();
    win::ResetWindowSystem();
    g_console = ConsoleState{};
  }
  void TearDown() override {
    g_console = ConsoleState{};
    win::ResetWindowSystem();
    TConsoleTest::TearDown();
  }
  // WinMain returns only when the program is over, so the attached driver must bring a started
  // window to its end.
  int RunEntry() {
    char commandLine[] = "";
    return WinMain(win::ProgramInstance(), nullptr, commandLine, SW_SHOWNORMAL);
  }
};

// Notes whether the record manager runs while a box is up.
class TProbingDriver : public ui::THeadlessDriver {
 public:
  using ui::THeadlessDriver::THeadlessDriver;
  // DbReset answers RCT_STATUS_OK only while the record manager runs. The moment of the box is
  // reachable only from inside WinMain, so the driver asks here and then lets the base class
  // answer the box from the script.
  std::optional<int> OnMessageBox(const win::MessageBoxEntry& box) override {
    runningAtBox = DbReset() == RCT_STATUS_OK;
    return ui::THeadlessDriver::OnMessageBox(box);
  }
  // Holds the answer for the latest box; the test that uses it expects just one.
  bool runningAtBox = false;
};

TEST_F(ProgramEntryTest, ANotSetUpWorkstationRunsTheRecordManagerAroundItsBox) {
  // The server is created but kvdemo does not set it up, which is what brings up the box.
  MakeServerOnly();
  TProbingDriver driver({ui::ExpectMessageBox("This workstation is not setup as a Kelvaro Vantorim Console.\n"
                                              "Please run install before continuing.",
                                              "Error", IDOK),
                         ui::Wait(CONSOLE_DIALOG), ui::End()});
  driver.Attach();
  EXPECT_EQ(RunEntry(), 0);
  driver.Detach();
  EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
  EXPECT_TRUE(driver.runningAtBox);
  EXPECT_EQ(DbReset(), RCT_STATUS_NOT_STARTED) << "stopped at the window's end";
}

TEST_F(ProgramEntryTest, WithoutItsCatalogueTheProgramEndsAtOnceAndSilently) {
  const std::string home = win::ProgramDirectory();
  // The catalogue is looked for in the program directory, and temp_ holds no such library. The
  // setting belongs to the whole process, so the old directory is put back afterwards; the EXPECT
  // in between does not return early and cannot skip that.
  win::SetProgramDirectory(temp_.string());
  ui::THeadlessDriver driver({});  // any window or box would stop the run
  driver.Attach();
  // The result is 0 here as after a normal run, so the empty transcript and the record manager's
  // state are what show the early end.
  EXPECT_EQ(RunEntry(), 0);
  driver.Detach();
  win::SetProgramDirectory(home);
  EXPECT_TRUE(driver.Transcript().empty());
  EXPECT_EQ(DbReset(), RCT_STATUS_NOT_STARTED) << "nothing was started";
}

}  // namespace
}  // namespace console::testing
