// Server installs onto fresh servers of the network layer: the tree and files a distribution and
// a staging install lay down, newer-only copies, the diskette prompt, the server-name lists, the
// run line in AUTOEXEC.KCF and copies that fail without harming the file they were to replace.
#include "installer/file_tree.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>

#include "common/job_records.h"
#include "installer/image/lz_compress.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/server_connection.h"
#include "installer/status_window.h"
#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/netos/tests/net_fixture.h"
#include "platform/win/lzexpand.h"
#include "platform/win/observer.h"
#include "platform/win/win.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using netos::testing::SUPERVISOR_PASSWORD;

// Answers the new-diskette dialog: records its text, lets the test change the diskette, then
// presses the button the test chose.
class TDiskPrompts : public win::TWindowObserver {
 public:
  // Holds one entry for each prompt shown, in order, so its size just after a push is the 1-based
  // number handed to answer.
  std::vector<std::string> texts;
  // With the default, a prompt that a test did not plan for is cancelled, which ends the copy
  // instead of asking again and again.
  std::function<int(int prompt)> answer = [](int) { return IDCANCEL; };
  bool pressHelp = false;
  // Leaves waits of any other kind alone by returning false. For a modal dialog it reads the
  // texts, has answer pick a button and returns true once that button has been pressed.
  bool OnWaitForInput(win::WaitKind kind, HWND window) override {
    if (kind != win::WaitKind::ModalDialog) return false;
    char caption[64] = {}, text[64] = {};
    GetWindowText(window, caption, sizeof caption);
    GetDlgItemText(window, ID_NEW_DISK_TEXT, text, sizeof text);
    EXPECT_STREQ(caption, "New Diskette Required");
    texts.push_back(text);
    // Help goes first because the dialog is still needed afterwards: the same prompt then gets its
    // real answer below.
    if (pressHelp)
      SendMessage(window, WM_COMMAND, ID_HELP, reinterpret_cast<LPARAM>(GetDlgItem(window, ID_HELP)));
    // answer runs before the button message is sent, so a diskette it inserts is already in the
    // drive when the installer tries the file again.
    SendMessage(window, WM_COMMAND, static_cast<WPARAM>(answer(static_cast<int>(texts.size()))), 0);
    return true;
  }
};

// Turns a DOS path into a relative host path. Only the separators change, so KELVAN\BIN becomes
// KELVAN/BIN with its case kept.
std::string HostName(std::string_view dosPath) {
  std::string name(dosPath);
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

// Fixture with a workstation, the installer's windows and helpers that reach server files from the
// host side. A test makes diskettes if it needs them, connects a server, runs installer steps,
// then reads the resulting files, log and message boxes directly, so the checks do not depend on
// the installer's own file code.
class FileTreeTest : public netos::testing::TNetTest {
 protected:
  void SetUp() override {
    TNetTest::SetUp();
    RegisterInstallerResources();
    // The installer keeps its state in this global, so it is cleared here; an errorFlag or version
    // flag from an earlier test would otherwise carry over.
    g_install = TInstallerState{};
    previous_ = win::SetObserver(&prompts_);
    // The message box log may already hold entries, so its present length is kept and Boxes()
    // reports only what comes after it.
    shown_ = win::MessageBoxLog().size();
    // The parent window has to exist first, since the status dialog is built on it.
    parent_ = std::make_unique<owl::TWindow>(nullptr, "main");
    ASSERT_TRUE(parent_->Create());
    status_ = new TInstallStatusDialog(parent_.get());
    ASSERT_TRUE(status_->Create());
  }
  // Undoes SetUp backwards: the status dialog goes before the parent it was built on, and the
  // observer is put back before prompts_ is destroyed with the fixture.
  void TearDown() override {
    status_->Destroy();
    parent_.reset();
    win::SetObserver(previous_);
    TNetTest::TearDown();
  }

  // Logs in as SUPERVISOR and fills the distribution half of g_install, as the tree and copy steps
  // expect. Must run before those steps. The assertion leaves only this helper when it fails, not
  // the calling test.
  void ConnectDist(const char* server = "DIST") {
    TServerState& dist = g_install.dist;
    std::snprintf(dist.name, sizeof dist.name, "%s", server);
    ASSERT_EQ(ConnectDistServer(nullptr, server, "SUPERVISOR", SUPERVISOR_PASSWORD, dist.connection,
                                dist.previousConnection, dist.alreadyAttached),
              0);
    // The tests install on SYS, so the install volume's drive is the SYS drive. The literal F:
    // paths in the tests stand for this drive.
    dist.volumeDrive = dist.sysDrive;
    SetServerVersionFlags();
  }
  // The staging counterpart of ConnectDist. It sets the version flags again after this login, and
  // the staging test reads version4 from them.
  void ConnectStaging(const char* server) {
    TServerState& staging = g_install.staging;
    std::snprintf(staging.name, sizeof staging.name, "%s", server);
    ASSERT_EQ(ConnectStagingServer(nullptr, server, "SUPERVISOR", SUPERVISOR_PASSWORD, staging.connection,
                                   staging.alreadyAttached),
              0);
    staging.volumeDrive = staging.sysDrive;
    SetServerVersionFlags();
  }

  // The distribution diskettes: every file of the image's lists, its text its own path; the
  // lists from `splitAt` on go to the next diskette. KRNETAPI.DLL is a compressed file.
  fs::path Disk(int number) { return temp_ / "disks" / ("DISK" + std::to_string(number)); }
  // Walks the lists in ImageCopyOrder and moves to the next diskette on reaching a list named in
  // splitAt, so two names give DISK1 to DISK3 and the order within splitAt does not matter. With
  // no names everything lies on DISK1.
  void MakeDiskettes(std::vector<FileListId> splitAt = {}) {
    int disk = 1;
    for (FileListId list : ImageCopyOrder()) {
      // Tested before the list's files are written, so the list named in splitAt is itself the
      // first one on the new diskette.
      if (std::find(splitAt.begin(), splitAt.end(), list) != splitAt.end()) ++disk;
      for (const char* path : FileListPaths(list)) {
        const fs::path file = Disk(disk) / HostName(path);
        fs::create_directories(file.parent_path());
        // The compressed bytes are stored under the plain .DLL name, so the installer can tell
        // that the file needs expanding only from its contents.
        if (std::string_view(path) == "KELVAN\\BIN\\KRNETAPI.DLL")
          fs::copy_file(fs::path(KV_WIN_FIXTURES) / "KRNETAPI.DL_", file);
        else
          std::ofstream(file, std::ios::binary) << path << "\r\n";
      }
    }
    // Leaves the first diskette in the drive and the install directory at A:\, the state in which
    // an install starts.
    Insert(1);
    std::snprintf(g_install.installDir, sizeof g_install.installDir, "A:\\");
  }
  // Replaces the contents of drive A with those of the given diskette. The files under disks stay
  // as they are, so a diskette can be inserted again later.
  void Insert(int disk) {
    const fs::path drive = temp_ / "ws" / "drives" / "A";
    fs::remove_all(drive);
    // Only the parent is made here; the recursive copy creates the folder A itself.
    fs::create_directories(drive.parent_path());
    std::error_code linked;
    fs::copy(Disk(disk), drive, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
    // Hard links can fail, for instance across file systems. What was linked by then is removed
    // first, because a plain copy refuses to write over files that exist.
    if (linked) {
      fs::remove_all(drive);
      fs::copy(Disk(disk), drive, fs::copy_options::recursive);
    }
  }

  fs::path On(const char* server, std::string_view dosPath) {
    return VolumeFolder(server, "SYS") / HostName(dosPath);
  }
  std::string Read(const char* server, std::string_view dosPath) { return ReadHostFile(On(server, dosPath)); }
  // Makes missing parent folders, so a test can place a file before the installer has built its
  // tree. Binary mode keeps CR LF pairs exactly as given.
  void Write(const char* server, std::string_view dosPath, std::string_view text) {
    fs::create_directories(On(server, dosPath).parent_path());
    std::ofstream(On(server, dosPath), std::ios::binary) << text;
  }
  // Returns the whole log so far. A test that needs only the newest entries remembers the length
  // beforehand and searches from there.
  std::string Log() { return ReadHostFile(temp_ / "ws" / "drives" / "C" / "KVINST.LOG"); }
  // Texts of the message boxes shown since shown_ was last set; a test can move shown_ forward to
  // look at one step alone.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> texts;
    for (std::size_t i = shown_; i < win::MessageBoxLog().size(); ++i) texts.push_back(win::MessageBoxLog()[i].text);
    return texts;
  }

  // The tree comes first because the copies need its directories. A nonzero result, such as a
  // cancel, ends the install there and is handed back.
  int InstallDist() {
    if (int rc = CreateDirectoryTree(SERVER_TYPE_DIST, status_); rc != 0) return rc;
    return CopyFileLists(parent_->HWindow, SERVER_TYPE_DIST, status_, parent_.get());
  }

  TDiskPrompts prompts_;
  win::TWindowObserver* previous_ = nullptr;
  std::unique_ptr<owl::TWindow> parent_;
  TInstallStatusDialog* status_ = nullptr;
  std::size_t shown_ = 0;
};

// A sample of the tree rather than all of it: KELVAN\KVINST\SYSTEM\312, for one, is checked
// through the log instead. SYSTEM\DR belongs here because the server is a 3.12 one; the staging
// test shows that version 4 servers do not get it.
const char* const DIST_DIRECTORIES[] = {
    "KELVAN\\JOBS", "KELVAN\\CONTROL", "KELVAN\\KVDB", "KELVAN\\BIN", "KELVAN\\KVINST\\SYSTEM\\40",
    "KELVAN\\KVINST\\KELVAN\\PACKAGES\\DOSUPG", "KELVAN\\KVINST\\KELVAN\\WINCODE", "KELVAN\\PACKAGES\\DOSUPG",
    "KELVAN\\CONTROL\\UPGRADE", "KELVAN\\DISTRIB\\RECV", "KELVAN\\DISTRIB\\JOBS", "KELVAN\\SHARED", "KELVAN\\UPDATE",
    "KELVAN\\WINUSER", "SYSTEM\\DR", "SYSTEM\\QTB",
};

TEST_F(FileTreeTest, ADistributionInstallLaysDownTheTreeTheImageAndTheLiveFiles) {
  MakeDiskettes();
  ConnectDist();
  ASSERT_TRUE(g_install.version312);
  ASSERT_EQ(InstallDist(), 0);
  EXPECT_TRUE(prompts_.texts.empty());
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(g_install.errorFlag, 0);

  for (const char* directory : DIST_DIRECTORIES) EXPECT_TRUE(fs::is_directory(On("DIST", directory))) << directory;
  EXPECT_NE(Log().find("   Creating Directory:  F:\\KELVAN\\KVINST\\SYSTEM\\312"), std::string::npos);

  // The image holds every list as the diskettes had it, compressed files expanded.
  for (FileListId list : ImageCopyOrder()) {
    for (const char* path : FileListPaths(list)) {
      const std::string image = std::string("KELVAN\\KVINST\\") + path;
      const bool compressed = std::string_view(path) == "KELVAN\\BIN\\KRNETAPI.DLL";
      // These lists are skipped here because their text no longer equals their path; the live
      // table below checks them with the name appended.
      if (list == FILE_LIST_SERVER_CONFIG) continue;  // the name lists got the server's name
      EXPECT_EQ(Read("DIST", image),
                compressed ? ReadHostFile(fs::path(KV_WIN_FIXTURES) / "KRNETAPI.DLL") : std::string(path) + "\r\n")
          << image;
    }
  }
  // The live tree: the console, the packages, the code, the modules of this server's version.
  struct TLive {
    // A path on the server and the exact bytes expected there.
    const char* path;
    std::string text;
  };
  // Since a diskette file holds its own path, the expected text tells which source was copied.
  // SYSTEM\KVBSTART.KCF must contain SYSTEM\312\KVBSTART.KCF, which shows that the 3.12 variant
  // was taken and not the general one. The two .USR lists end in DIST with no line break after it.
  const TLive live[] = {
      {"KELVAN\\LOGIN.DOS", "KELVAN\\LOGIN.DOS\r\n"},
      {"KELVAN\\BIN\\KVC.EXE", "KELVAN\\BIN\\KVC.EXE\r\n"},
      {"KELVAN\\BIN\\KRNETAPI.DLL", ReadHostFile(fs::path(KV_WIN_FIXTURES) / "KRNETAPI.DLL")},
      {"KELVAN\\PACKAGES\\DOSUPG\\ADAPTER.TXT", "KELVAN\\PACKAGES\\DOSUPG\\ADAPTER.TXT\r\n"},
      {"SYSTEM\\TAMBRIEL.KLM", "SYSTEM\\TAMBRIEL.KLM\r\n"},
      {"SYSTEM\\TRGO312.KCF", "SYSTEM\\TRGO312.KCF\r\n"},
      {"SYSTEM\\KVBSTART.KCF", "SYSTEM\\312\\KVBSTART.KCF\r\n"},
      {"SYSTEM\\KRDRENG.KLM", "SYSTEM\\312\\KRDRENG.KLM\r\n"},
      {"KELVAN\\CODE\\KVFDBK.EXE", "KELVAN\\CODE\\KVFDBK.EXE\r\n"},
      {"KELVAN\\CODE\\KVAUTO.USR", "KELVAN\\CODE\\KVAUTO.USR\r\nDIST"},
      {"KELVAN\\OS2CODE\\KVAPILOT.USR", "KELVAN\\OS2CODE\\KVAPILOT.USR\r\nDIST"},
      {"KELVAN\\OS2CODE\\KVEXTRCT.EXE", "KELVAN\\OS2CODE\\KVEXTRCT.EXE\r\n"},
      {"KELVAN\\WINCODE\\KVWINAPP.EXE", "KELVAN\\WINCODE\\KVWINAPP.EXE\r\n"},
  };
  for (const TLive& file : live) EXPECT_EQ(Read("DIST", file.path), file.text) << file.path;
  // The version folders belong to the image alone: their files go straight into SYSTEM on the live
  // side. The installer program likewise stays in the image and is not copied to the root of the
  // volume.
  for (const char* absent : {"KVINST.EXE", "SYSTEM\\312", "SYSTEM\\40", "KELVAN\\KVINST\\KVCOPY.$$$"})
    EXPECT_FALSE(fs::exists(On("DIST", absent))) << absent;
}

TEST_F(FileTreeTest, AStagingInstallCopiesFromTheImageIntoItsOwnTree) {
  struct TCase {
    const char* revision;
    bool retainUserFiles;
    const char* kvbstart;  // where the boot command file came from
  };
  // A 4.10 server takes the boot command file from SYSTEM\40, while a 3.11 server falls back to
  // the general one in SYSTEM. The second case also keeps the user's files, so both settings of
  // retainUserFiles are covered.
  const TCase cases[] = {
      {"4.10", false, "SYSTEM\\40\\KVBSTART.KCF\r\n"},
      {"3.11", true, "SYSTEM\\KVBSTART.KCF\r\n"},
  };
  MakeDiskettes();
  ConnectDist();
  // The distribution server has to be complete first, because its image is the source for the
  // staging copies.
  ASSERT_EQ(InstallDist(), 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.revision);
    // The first digit of the revision makes the name, giving STG4 and STG3, so each case gets a
    // server of its own.
    const std::string server = std::string("STG") + c.revision[0];
    MakeServer(server, c.revision);
    ConnectStaging(server.c_str());
    // Both files are in place before the install, so their text afterwards tells whether they were
    // kept or replaced.
    Write(server.c_str(), "KELVAN\\CODE\\KVCOMCFG.KVC", "the server's own");
    Write(server.c_str(), "KELVAN\\CODE\\KVAUTO.USR", "STAGE\r\n");
    g_install.retainUserFiles = c.retainUserFiles;

    ASSERT_EQ(CreateDirectoryTree(SERVER_TYPE_STAGING, status_), 0);
    ASSERT_EQ(CopyFileLists(parent_->HWindow, SERVER_TYPE_STAGING, status_, parent_.get()), 0);
    EXPECT_EQ(g_install.errorFlag, 0);
    EXPECT_TRUE(prompts_.texts.empty());

    const char* s = server.c_str();
    EXPECT_TRUE(fs::is_directory(On(s, "KELVAN\\DISTRIB\\RECV")));
    for (const char* absent : {"KELVAN\\KVDB", "KELVAN\\BIN", "KELVAN\\KVINST", "KELVAN\\PACKAGES", "SYSTEM\\TAMBRIEL.KLM"})
      EXPECT_FALSE(fs::exists(On(s, absent))) << absent;
    // version4 was set by ConnectStaging, so it speaks of the staging server here: SYSTEM\DR is
    // expected on 3.11 and must be missing on 4.10.
    EXPECT_EQ(fs::is_directory(On(s, "SYSTEM\\DR")), !g_install.version4);
    EXPECT_EQ(Read(s, "SYSTEM\\KVBSTART.KCF"), c.kvbstart);
    EXPECT_EQ(Read(s, "SYSTEM\\QUILMARE.KLM"), "SYSTEM\\QUILMARE.KLM\r\n");
    EXPECT_EQ(Read(s, "KELVAN\\USER\\KVWSI.EXE"), "KELVAN\\USER\\KVWSI.EXE\r\n");
    EXPECT_EQ(Read(s, "KELVAN\\CODE\\KVCOMCFG.KVC"),
              c.retainUserFiles ? "the server's own" : "KELVAN\\CODE\\KVCOMCFG.KVC\r\n");
    // In both cases the name appended is that of the distribution server, not of the staging
    // server. Keeping user files saves the list's old lines but does not stop the append: STAGE is
    // followed by DIST.
    EXPECT_EQ(Read(s, "KELVAN\\CODE\\KVAUTO.USR"),
              c.retainUserFiles ? "STAGE\r\nDIST" : "KELVAN\\CODE\\KVAUTO.USR\r\nDIST");
    // The next case stores its login in the same fields of g_install.staging, so this connection
    // has to be given up first.
    DisconnectStagingServer(g_install.staging.connection, g_install.staging.alreadyAttached);
  }
}

TEST_F(FileTreeTest, ADirectoryThatCannotBeMadeIsAFailedStep) {
  ConnectDist();
  // A plain file with the directory's name makes the creation fail, while the directories beside
  // it can still be made.
  Write("DIST", "KELVAN\\JOBS", "a file in the way");
  // A directory that fails does not change the result, which stays 0. The failure shows only in
  // errorFlag and the log, so a caller has to look at errorFlag as well.
  EXPECT_EQ(CreateDirectoryTree(SERVER_TYPE_DIST, status_), 0);
  EXPECT_EQ(g_install.errorFlag, 1);
  EXPECT_NE(Log().find("   Could not create directory F:\\KELVAN\\JOBS!"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(On("DIST", "KELVAN\\WINUSER"))) << "the tree goes on";
}

TEST_F(FileTreeTest, NewerOnlyCopiesSkipAnOlderSourceButAlwaysReplaceTheBootCommandFile) {
  ConnectDist();
  struct TCase {
    const char* name;
    std::uint16_t sourceDate, targetDate;
    bool onlyWhenNewer;
    bool replaced;
  };
  // A DOS date packs the year above the month and the day, so comparing the words compares the
  // dates. OLD is 6144 + 32 + 1 = 6177 and NEW is 6656 + 32 + 1 = 6689.
  constexpr std::uint16_t OLD = (12 << 9) | (1 << 5) | 1, NEW = (13 << 9) | (1 << 5) | 1;
  // With the newer-only switch on, a newer source is copied, while an older one and one of equal
  // date are skipped. KVBSTART.KCF is copied although its source is older. With the switch off, as
  // for QUILMARE.KLM, the dates do not matter.
  const TCase cases[] = {
      {"KRLIB.KLM", NEW, OLD, true, true},      {"KRLIB.KLM", OLD, NEW, true, false},
      {"KRLIB.KLM", OLD, OLD, true, false},     {"KVBSTART.KCF", OLD, NEW, true, true},
      {"QUILMARE.KLM", OLD, NEW, false, true},
  };
  fs::create_directories(temp_ / "ws" / "drives" / "A");
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.replaced ? " replaced" : " kept"));
    const std::string source = std::string("A:\\") + c.name, target = std::string("F:\\SYSTEM\\") + c.name;
    std::ofstream(temp_ / "ws" / "drives" / "A" / c.name, std::ios::binary) << "new module";
    Write("DIST", std::string("SYSTEM\\") + c.name, "old module");
    ASSERT_EQ(dos::SetFileDateTime(source, c.sourceDate, 0), dos::DOS_OK);
    ASSERT_EQ(dos::SetFileDateTime(target, c.targetDate, 0), dos::DOS_OK);
    // Each target is read-only, so the cases that replace it also show that the attribute does not
    // stop a copy.
    ASSERT_EQ(dos::SetFileAttributes(target, dos::ATTR_READONLY), dos::DOS_OK);
    // The plain date comparison answers 0 for KVBSTART.KCF too, so the exception for that file is
    // not made in IsSourceNewer.
    EXPECT_EQ(IsSourceNewer(source.c_str(), target.c_str()), c.sourceDate > c.targetDate ? 1 : 0);
    // KRLIB.KLM is used three times with the same log line, so the search below must start after
    // the entries of the earlier cases.
    const std::size_t logged = Log().size();

    // A skipped copy is a success like a finished one. The result cannot tell them apart; the
    // file's text, its date and the log do.
    EXPECT_EQ(CopyOneFile(nullptr, source.c_str(), target.c_str(), parent_.get(), c.onlyWhenNewer), 0);
    EXPECT_EQ(Read("DIST", std::string("SYSTEM\\") + c.name), c.replaced ? "new module" : "old module");
    std::uint16_t date = 0, time = 0;
    dos::GetFileDateTime(target, date, time);
    EXPECT_EQ(date, c.replaced ? c.sourceDate : c.targetDate) << "a copy keeps its source's time stamp";
    EXPECT_EQ(Log().find("Copying " + source, logged) != std::string::npos, c.replaced) << "a skip logs nothing";
    // DOS does not delete a read-only file, so the attribute goes first. The target is then
    // removed to let the next case start afresh under the same name.
    dos::SetFileAttributes(target, dos::ATTR_NORMAL);
    dos::DeleteFile(target);
  }
  // With neither file present the answer is 1, the same as for a newer source.
  EXPECT_EQ(IsSourceNewer("A:\\MISSING.KLM", "F:\\SYSTEM\\MISSING.KLM"), 1);
  EXPECT_EQ(g_install.errorFlag, 0);
}

TEST_F(FileTreeTest, AMissingSourceAsksForTheNextDisketteAndCancelEndsTheInstall) {
  MakeDiskettes({FILE_LIST_PACKAGES, FILE_LIST_OS2_CODE});
  ConnectDist();
  ASSERT_EQ(CreateDirectoryTree(SERVER_TYPE_DIST, status_), 0);
  // OK without changing the diskette asks for the same one again.
  prompts_.answer = [this](int prompt) {
    // The first prompt changes nothing, which brings the second one for the same diskette. Prompts
    // 2 and 3 then insert the diskette they ask for.
    if (prompt == 2) Insert(2);
    if (prompt == 3) Insert(3);
    // A fourth prompt would be cancelled, so an installer that kept asking would fail the test
    // instead of looping.
    return prompt <= 3 ? IDOK : IDCANCEL;
  };
  ASSERT_EQ(CopyFileLists(parent_->HWindow, SERVER_TYPE_DIST, status_, parent_.get()), 0);
  EXPECT_EQ(prompts_.texts,
            (std::vector<std::string>{"Please insert DISK 2", "Please insert DISK 2", "Please insert DISK 3"}));
  EXPECT_EQ(g_install.errorFlag, 0);
  EXPECT_EQ(Read("DIST", "KELVAN\\KVINST\\KELVAN\\PACKAGES\\KR0001.JCF"), "KELVAN\\PACKAGES\\KR0001.JCF\r\n");
  EXPECT_EQ(Read("DIST", "KELVAN\\USER\\KVWSKLM.BAT"), "KELVAN\\USER\\KVWSKLM.BAT\r\n");

  // A new plan starts again at disk 1; Cancel at the prompt ends the whole plan. Help opens the
  // installer's help at the diskette's context.
  Insert(1);
  // The size of texts is the prompt number, so clearing it also starts the count again at 1.
  prompts_.texts.clear();
  prompts_.answer = [](int) { return IDCANCEL; };
  prompts_.pressHelp = true;
  // The first plan already wrote this file. It is removed so that its absence afterwards proves
  // that the steps behind the cancelled prompt did not run.
  fs::remove(On("DIST", "KELVAN\\CODE\\KVAUTO.USR"));
  EXPECT_EQ(CopyFileLists(parent_->HWindow, SERVER_TYPE_DIST, status_, parent_.get()), INSTALL_CANCELLED);
  EXPECT_EQ(prompts_.texts, std::vector<std::string>{"Please insert DISK 2"});
  ASSERT_FALSE(win::HelpRequestLog().empty());
  EXPECT_EQ(win::HelpRequestLog().back().file, "KVIHELP.HLP");
  EXPECT_EQ(win::HelpRequestLog().back().data, 10u);
  EXPECT_FALSE(fs::exists(On("DIST", "KELVAN\\CODE\\KVAUTO.USR"))) << "nothing after the cancel";
}

TEST_F(FileTreeTest, ACancelConfirmedInTheStatusWindowStopsTheTreeAndThePlan) {
  MakeDiskettes();
  ConnectDist();
  SendMessage(status_->HWindow, WM_COMMAND, IDCANCEL, 0);  // the question's default answer is Yes
  // The cancel is noticed when the tree next updates the status window. KELVAN has been made by
  // then, and JOBS, which would follow, has not.
  EXPECT_EQ(CreateDirectoryTree(SERVER_TYPE_DIST, status_), INSTALL_CANCELLED);
  EXPECT_TRUE(fs::is_directory(On("DIST", "KELVAN")));
  EXPECT_FALSE(fs::exists(On("DIST", "KELVAN\\JOBS"))) << "nothing after the cancelled update";
  // No second click is sent: the cancel stays in force in the status window and stops the copy
  // plan as well.
  EXPECT_EQ(CopyFileLists(parent_->HWindow, SERVER_TYPE_DIST, status_, parent_.get()), INSTALL_CANCELLED);
  EXPECT_FALSE(fs::exists(On("DIST", "KELVAN\\KVINST\\KVINST.EXE")));
  EXPECT_FALSE(fs::exists(On("DIST", "KELVAN\\CODE\\KVAUTO.USR")));
}

TEST_F(FileTreeTest, TheServerNameListsGetTheNameOnceAsTheirLastLine) {
  ConnectDist();
  struct TCase {
    const char* what;
    const char* server;
    std::optional<std::string> before;  // nullopt: no file
    std::string after;
  };
  // The name becomes the last line with no break after it. Line ends at the end of the file shrink
  // to one CR LF, so ALPHA with two of them becomes ALPHA, CR LF, DIST, and a file of line ends
  // alone becomes just DIST. Whole lines are compared without regard to case, so DIST2 does not
  // count as DIST. Names are cut to 8 characters before both the comparison and the append.
  const TCase cases[] = {
      {"missing", "DIST", std::nullopt, "DIST"},
      {"empty", "DIST", "", "DIST"},
      {"only line ends", "DIST", "\r\n\r\n", "DIST"},
      {"no break after the last line", "DIST", "ALPHA\r\nBETA", "ALPHA\r\nBETA\r\nDIST"},
      {"two CR LF after the last line", "DIST", "ALPHA\r\n\r\n", "ALPHA\r\nDIST"},
      {"present in other case", "DIST", "ALPHA\r\ndist\r\n", "ALPHA\r\ndist\r\n"},
      {"a longer name is another server", "DIST", "DIST2\r\n", "DIST2\r\nDIST"},
      {"the name cut to 8", "DISTRIBUTION", "ALPHA", "ALPHA\r\nDISTRIBU"},
      {"present cut to 8", "DISTRIBUTION", "DISTRIBU\r\n", "DISTRIBU\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path kvauto = On("DIST", "KELVAN\\CODE\\KVAUTO.USR");
    fs::create_directories(kvauto.parent_path());
    // Removes what the previous case left; the case without a value needs the folder to exist but
    // not the file.
    fs::remove(kvauto);
    if (c.before) Write("DIST", "KELVAN\\CODE\\KVAUTO.USR", *c.before);
    // Each file is judged by its own content.
    Write("DIST", "KELVAN\\OS2CODE\\KVAPILOT.USR", "OS2SRV");
    // The lists are found through the drive letter. The name is only the text to add, so
    // DISTRIBUTION can be tried while the connected server is still DIST.
    AddDistServerToUserLists(c.server, 'F');
    EXPECT_EQ(Read("DIST", "KELVAN\\CODE\\KVAUTO.USR"), c.after);
    // This list starts as OS2SRV in every case and so gains the name even when the other list
    // already had it. The cut to 8 characters turns DISTRIBUTION into DISTRIBU and leaves DIST as
    // it is.
    EXPECT_EQ(Read("DIST", "KELVAN\\OS2CODE\\KVAPILOT.USR"), "OS2SRV\r\n" + std::string(c.server).substr(0, 8));
  }
  EXPECT_EQ(g_install.errorFlag, 0);

  // A missing list is simply created, as the first case shows, but without its folder that is
  // impossible and counts as a failed step.
  fs::remove_all(On("DIST", "KELVAN\\OS2CODE"));
  AddDistServerToUserLists("DIST", 'F');
  EXPECT_NE(Log().find("   Could not append server name to KVAPILOT.USR!"), std::string::npos);
  EXPECT_EQ(g_install.errorFlag, 1);
}

TEST_F(FileTreeTest, TheRunLineIsAddedToAutoexecOnce) {
  ConnectDist();
  // The added text brings its own leading CR LF and ends without one.
  const std::string added = "\r\n;** The following line loads the Software Distribution KLMs. **\r\nKRSDRUN";
  struct TCase {
    std::optional<std::string> before;
    int result;
    std::optional<std::string> after;
  };
  // A missing file gives -1 and is not created. A file ending in CR LF gets an empty line before
  // the remark, and one without it gets the remark on the very next line. When KRSDRUN is there
  // already, the file stays unchanged and the result is still 0.
  const TCase cases[] = {
      {std::nullopt, -1, std::nullopt},
      {"LOAD KRLIB\r\n", 0, "LOAD KRLIB\r\n" + added},
      {"LOAD KRLIB", 0, "LOAD KRLIB" + added},
      {"LOAD KRLIB\r\nKRSDRUN\r\n", 0, "LOAD KRLIB\r\nKRSDRUN\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.before.value_or("missing"));
    fs::remove(On("DIST", "SYSTEM\\AUTOEXEC.KCF"));
    if (c.before) Write("DIST", "SYSTEM\\AUTOEXEC.KCF", *c.before);
    EXPECT_EQ(AddRunLineToAutoexec(SERVER_TYPE_DIST), c.result);
    EXPECT_EQ(fs::exists(On("DIST", "SYSTEM\\AUTOEXEC.KCF")), c.after.has_value());
    if (c.after) {
      EXPECT_EQ(Read("DIST", "SYSTEM\\AUTOEXEC.KCF"), *c.after);
    }
  }
}

TEST_F(FileTreeTest, AFailedCopyLeavesTheOldTargetAsItWas) {
  ConnectDist();
  fs::create_directories(temp_ / "ws" / "drives" / "A");
  // A compressed file cut short on the diskette: the expanding copy fails part way.
  const std::string compressed = ReadHostFile(fs::path(KV_WIN_FIXTURES) / "KRNETAPI.DL_");
  // The first half keeps the compressed file's header, so the copy starts as an expansion and runs
  // out of input later.
  std::ofstream(temp_ / "ws" / "drives" / "A" / "CUT.DLL", std::ios::binary) << compressed.substr(0, compressed.size() / 2);
  Write("DIST", "KELVAN\\BIN\\CUT.DLL", "the installed library");
  // The attribute is set to see that a failed copy leaves it in place along with the contents.
  ASSERT_EQ(dos::SetFileAttributes("F:\\KELVAN\\BIN\\CUT.DLL", dos::ATTR_READONLY), dos::DOS_OK);

  EXPECT_EQ(CopyOneFile(nullptr, "A:\\CUT.DLL", "F:\\KELVAN\\BIN\\CUT.DLL", parent_.get(), false), -1);
  EXPECT_EQ(Read("DIST", "KELVAN\\BIN\\CUT.DLL"), "the installed library");
  std::uint16_t attributes = 0;
  dos::GetFileAttributes("F:\\KELVAN\\BIN\\CUT.DLL", attributes);
  EXPECT_EQ(attributes & dos::ATTR_READONLY, dos::ATTR_READONLY);
  // Write made this folder for the one file, so the only entry left in it must be the old target.
  EXPECT_EQ(std::distance(fs::directory_iterator(On("DIST", "KELVAN\\BIN")), fs::directory_iterator()), 1)
      << "no copy left under a temporary name";
  EXPECT_EQ(g_install.errorFlag, 1);
  EXPECT_NE(Log().find("   Problem copying file A:\\CUT.DLL!"), std::string::npos);
  // A copy that breaks off part way is logged and flagged but shows no box, unlike the open
  // failures below.
  EXPECT_TRUE(Boxes().empty());

  // Files that cannot be opened are shown as well; a source another program holds deny-all is one.
  struct TCase {
    const char* source;
    const char* target;
    const char* box;
  };
  std::ofstream(temp_ / "ws" / "drives" / "A" / "HELD.DAT") << "x";
  // Stays in scope to the end of the test, so the source remains locked while the cases run.
  dos::TDosFile held;
  ASSERT_EQ(dos::OpenFile("A:\\HELD.DAT", dos::OPEN_READ | dos::SHARE_DENY_ALL, held), dos::DOS_OK);
  // In the first case the source opens but the target's folder does not exist; in the second the
  // target's folder is there but the source is locked.
  const TCase cases[] = {
      {"A:\\CUT.DLL", "F:\\NOWHERE\\CUT.DLL", "Could not open destination file F:\\NOWHERE\\CUT.DLL!"},
      {"A:\\HELD.DAT", "F:\\KELVAN\\BIN\\HELD.DAT", "Could not open source file A:\\HELD.DAT!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.box);
    // The flag is 1 from the failure before and would satisfy the check below by itself, so it is
    // cleared for each case.
    g_install.errorFlag = 0;
    shown_ = win::MessageBoxLog().size();
    EXPECT_EQ(CopyOneFile(nullptr, c.source, c.target, parent_.get(), false), -1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
    EXPECT_EQ(win::MessageBoxLog().back().caption, STATUS_CAPTION);
    EXPECT_NE(Log().find(std::string("   ") + c.box), std::string::npos);
    EXPECT_EQ(g_install.errorFlag, 1);
  }
  // The source is refused without leaving an empty target behind.
  EXPECT_FALSE(fs::exists(On("DIST", "KELVAN\\BIN\\HELD.DAT")));
}

// The build's own diskettes: the installer lays down our programs and files from them, asking for
// each further diskette once and expanding what is compressed on them.
TEST_F(FileTreeTest, TheBuiltImageInstallsOurProgramsFromThreeDiskettes) {
  fs::create_directories(temp_ / "disks");
  std::error_code linked;
  fs::copy(KV_IMAGE_DIR, temp_ / "disks", fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
  // The failed attempt may have linked some files already, so this copy has to be allowed to write
  // over them.
  if (linked) fs::copy(KV_IMAGE_DIR, temp_ / "disks", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  Insert(1);
  std::snprintf(g_install.installDir, sizeof g_install.installDir, "A:\\");
  // Prompt 1 inserts DISK2 and prompt 2 inserts DISK3. A third prompt is cancelled, which would
  // make the install return a nonzero result.
  prompts_.answer = [this](int prompt) {
    if (prompt > 2) return IDCANCEL;
    Insert(prompt + 1);
    return IDOK;
  };
  ConnectDist();
  ASSERT_EQ(InstallDist(), 0);
  EXPECT_EQ(prompts_.texts, (std::vector<std::string>{"Please insert DISK 2", "Please insert DISK 3"}));
  EXPECT_EQ(g_install.errorFlag, 0);
  EXPECT_TRUE(Boxes().empty());

  const fs::path bin = std::getenv("KV_BIN_DIR");
  struct TProgram {
    const char* path;
    fs::path built;
  };
  // Pairs the DOS name on the server with the file the build produced, so KVCSTR.DLL is compared
  // with libkvcstr.so.
  const TProgram programs[] = {
      {"KELVAN\\BIN\\KVC.EXE", bin / "kvc"},
      {"KELVAN\\BIN\\KVCSTR.DLL", bin / "libkvcstr.so"},
      {"KELVAN\\CODE\\KVFDBK.EXE", bin / "kvfdbk"},
      {"KELVAN\\OS2CODE\\KVEXTRCT.EXE", bin / "kvextrct"},
      {"KELVAN\\KVINST\\KVINST.EXE", bin / "kvinst"},
  };
  for (const TProgram& program : programs) {
    SCOPED_TRACE(program.path);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binaries.
    EXPECT_TRUE(ReadHostFile(program.built) == Read("DIST", program.path));
  }
  // Compressed on the diskette, plain on the server.
  EXPECT_EQ(ReadHostFile(temp_ / "disks" / "DISK1" / "KELVAN" / "BIN" / "KVCSTR.DLL").substr(0, 4), "SZDD");
  // The %s is expected literally: the copy does not fill in the server's name in this file.
  EXPECT_EQ(Read("DIST", "KELVAN\\LOGIN.DOS").substr(0, 31), "MAP INS S16:=%s\\SYS:KELVAN\\CODE");
  // The whole text is the server's name, as when the list was empty, so the image brings no server
  // names of its own.
  EXPECT_EQ(Read("DIST", "KELVAN\\CODE\\KVAUTO.USR"), "DIST");
  EXPECT_EQ(Read("DIST", "KELVAN\\CODE\\KVCOMCFG.KVC").size(), 16u);
  EXPECT_NE(Read("DIST", "SYSTEM\\HUBGO.KCF").find("LOAD TAMBRIEL"), std::string::npos);

  const std::string package = Read("DIST", "KELVAN\\PACKAGES\\KR0002.JCF");
  // Stops the test on a wrong size before the bytes are decoded as a record.
  ASSERT_EQ(package.size(), 531u);
  common::JobControlRecord record;
  codec::Decode(common::JOB_CONTROL_LAYOUT, std::span(reinterpret_cast<const std::uint8_t*>(package.data()), package.size()),
                record);
  EXPECT_EQ(codec::TextOf(record.packageName), "Office");
  EXPECT_EQ(codec::TextOf(record.scriptPath), "OFFICE.KVA");
  EXPECT_NE(Read("DIST", "KELVAN\\PACKAGES\\OFFICE.KVA").find("LOG Installing Office"), std::string::npos);

  // The copies keep the release's time stamp, so a second install finds nothing newer.
  EXPECT_EQ(IsSourceNewer("F:\\KELVAN\\KVINST\\SYSTEM\\312\\KRLIB.KLM", "F:\\SYSTEM\\KRLIB.KLM"), 0);
}

TEST(LzCompressTest, WhatTheCompressorWritesTheExpanderGivesBack) {
  // The process id in the name keeps test processes running side by side out of each other's
  // folder.
  const fs::path root = fs::temp_directory_path() / ("kv_lz_compress_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "drives" / "C");
  ::setenv("KV_WORKSTATION", root.c_str(), 1);
  dos::ResetForTests();
  // The fixed seed gives the same noise in every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(20000, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string text;
  // The number starts over after 37 lines. One round is 10 lines of 16 bytes and 27 of 17, 619
  // bytes in all, well within reach of the compressor's window.
  for (int i = 0; i < 3000; ++i) text += "LOG line " + std::to_string(i % 37) + "    \r\n";
  struct TCase {
    const char* what;
    std::string data;
    bool shrinks;  // to a third at most
  };
  // The run of 70000 bytes is also longer than a 16-bit count can hold. In the last case the
  // second half repeats data 4150 bytes back, out of reach of the 4096-byte window, so it is not
  // expected to shrink.
  const TCase cases[] = {
      {"empty", "", false},
      {"one byte", "x", false},
      {"a run longer than a match", std::string(70000, 'z'), true},
      {"blanks like the window's fill", std::string(5000, ' ') + "end", true},
      {"text that repeats", text, true},
      {"noise", noise, false},
      {"noise repeated just beyond the window", noise.substr(0, 4150) + noise.substr(0, 4150), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The second argument is the last letter of the plain name, which the underscore in DL_
    // replaces.
    const std::string compressed = CompressLz(c.data, 'L');
    std::ofstream(root / "drives" / "C" / "IN.DL_", std::ios::binary) << compressed;
    OFSTRUCT in, out;
    const HFILE from = LZOpenFile("C:\\IN.DL_", &in, OF_READ);
    const HFILE to = LZOpenFile("C:\\OUT.DLL", &out, OF_CREATE);
    ASSERT_GE(from, 0);
    ASSERT_GE(to, 0);
    // LZCopy returns the number of bytes written and reports errors as negative values, so the
    // empty case must give exactly 0.
    EXPECT_EQ(LZCopy(from, to), static_cast<LONG>(c.data.size()));
    // Both files are closed before the result is read back, so that everything written has reached
    // the disk.
    LZClose(from);
    LZClose(to);
    std::ifstream expandedFile(root / "drives" / "C" / "OUT.DLL", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(expandedFile), {}) == c.data);
    if (c.shrinks) {
      EXPECT_LT(compressed.size(), c.data.size() / 3);
    }
  }
  char expanded[128];
  std::ofstream(root / "drives" / "C" / "KVC.EX_", std::ios::binary) << CompressLz("program", 'E');
  // The name comes from the letter stored in the header: E takes the place of the underscore and
  // KVC.EX_ becomes KVC.EXE.
  GetExpandedName("C:\\KVC.EX_", expanded);
  EXPECT_STREQ(expanded, "C:\\KVC.EXE");
  dos::ResetForTests();
  ::unsetenv("KV_WORKSTATION");
  fs::remove_all(root);
}

}  // namespace
}  // namespace installer
