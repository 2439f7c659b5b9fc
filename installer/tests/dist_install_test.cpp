// The distribution-server install on a real server, driven as the administrator drives it: the
// parameter and console-user dialogs, an installed server that is only logged in, MODIFY on a
// server with jobs waiting, and a Cancel while the directories are made.
#include "installer/dist_install.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "common/server_files.h"
#include "installer/accounts.h"
#include "installer/install_state.h"
#include "installer/installer_app.h"
#include "installer/installer_resources.h"
#include "installer/queues.h"
#include "installer/server_connection.h"
#include "platform/codec/codec.h"
#include "platform/netos/krnetapi.h"
#include "platform/netos/tests/net_fixture.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using netos::testing::SUPERVISOR_PASSWORD;

// Builds the steps that fill in the login dialog as the supervisor of DIST. The MODIFY box has to
// be ticked before OK, because OK ends the dialog. Steps for whatever follows the login are
// appended by the caller.
std::vector<ui::TStep> LoginSteps(bool modify) {
  std::vector<ui::TStep> steps{ui::Wait("DLG_DLOGIN"), ui::Type(ID_DLOGIN_SERVER, "dist"),
                               ui::Type(ID_DLOGIN_USER, "supervisor"), ui::Type(ID_DLOGIN_PASSWORD, "supersecret")};
  if (modify) steps.push_back(ui::Check(ID_DLOGIN_MODIFY));
  steps.push_back(ui::Click(IDOK));
  return steps;
}

// Joins two step lists. The left one is taken by value, so a shared list such as toParams stays
// unchanged. A bare brace list cannot be an operand in C++, which is why callers spell out the
// vector type.
std::vector<ui::TStep> operator+(std::vector<ui::TStep> a, const std::vector<ui::TStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Reads in binary mode so that line ends and zero bytes arrive unchanged. A file that cannot be
// opened reads as an empty string.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file below a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  // The keys are paths relative to the root, so two snapshots of the same folder compare directly.
  // Folders are entered as "<dir>", which lets a newly made empty subfolder show up as a
  // difference. A missing root gives an empty map, as an empty folder does.
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    files[fs::relative(entry.path(), root).string()] =
        entry.is_regular_file() ? ReadBytes(entry.path()) : "<dir>";
  return files;
}

// Lists the objects of the server on the connection in use, so the caller must log in or select a
// connection first. The type is joined to the name because objects of different types may share a
// name.
std::vector<std::string> ObjectNames() {
  std::vector<std::string> names;
  // The all-ones id starts the scan from the beginning. The same variable goes into each further
  // call to carry on from the last object, and the loop ends at the first result that is not
  // success.
  std::uint32_t id = 0xFFFFFFFF;
  char name[48];
  std::uint16_t type = 0;
  std::uint8_t hasProperties = 0, flags = 0, security = 0;
  while (KrScanObjects("*", 0xFFFF, id, name, type, hasProperties, flags, security) == KR_SUCCESS)
    names.push_back(std::string(name) + "/" + std::to_string(type));
  return names;
}

// Gives the exact bytes expected in DISTRIB.JAF. Both timeouts are in seconds, so seven days are
// passed as 7 * 86400 = 604800.
std::string JobAdminBytes(std::uint32_t counter, std::uint32_t completed, std::uint32_t active, std::uint16_t retries) {
  common::JobAdminRecord record;
  record.jobCounter = counter;
  record.completedJobTimeout = completed;
  record.activeJobTimeout = active;
  record.maxRetryCount = retries;
  std::uint8_t bytes[16];
  codec::Encode(common::JOB_ADMIN_LAYOUT, record, bytes);
  // The length is given explicitly because the record contains zero bytes, at which a plain C
  // string would end.
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// Runs the installer's dialogs against a test server and looks at the outcome from three sides:
// the server's files on the host, its objects through the Kr calls, and the installer's log. The
// installer keeps its state in the globals g_install and g_distParams, so a test may set them
// before a dialog runs and read them afterwards.
class DistInstallTest : public netos::testing::TNetTest {
 protected:
  void SetUp() override {
    TNetTest::SetUp();
    RegisterInstallerResources();
    // Both globals outlive a single test. Without this reset, a login or parameters left by one
    // test would reach the next one.
    g_install = TInstallerState{};
    g_distParams = TDistInstallParams{};
    sys_ = VolumeFolder("DIST", "SYS");
  }
  void TearDown() override {
    // The connection details live in g_install, which the next SetUp clears, so a login that still
    // stands is ended here, ahead of the base class's own clean-up.
    if (g_install.loggedIn)
      DisconnectDistServer(g_install.dist.connection, g_install.dist.previousConnection, g_install.dist.alreadyAttached);
    TNetTest::TearDown();
  }

  // Runs the steps against a dialog made by `run`; the driver's abort text, empty when all went.
  template <typename Run>
  std::string Drive(const std::vector<ui::TStep>& steps, Run run) {
    return ui::DriveSteps(steps, run, &transcript_);
  }

  // Button 102 of a main dialog under the steps.
  std::string RunInstall(const std::vector<ui::TStep>& steps) {
    // The main dialog is made once and then kept, so a second call in the same test meets the
    // button states the first one left. A test that needs a fresh dialog calls main_.reset()
    // beforehand.
    if (main_ == nullptr) {
      main_ = std::make_unique<TInstallMainDialog>();
      EXPECT_TRUE(main_->Create());
    }
    return Drive(steps, [&] { InstallDistributionServer(main_.get()); });
  }
  // Needs the main dialog, so RunInstall must have been called before.
  bool ConsoleButtonEnabled() const { return IsWindowEnabled(GetDlgItem(main_->HWindow, ID_INSTALL_CONSOLE)); }

  // A server an earlier install left: its databases' marker, the system user and DISTRIB.JAF.
  void MakeInstalledServer(std::uint32_t counter) {
    // Everything here is written straight into the host folder, with no login. The timeouts of 7
    // days and the 10 retries differ from the values the MODIFY test enters, so a record left
    // untouched would be noticed there.
    fs::create_directories(sys_ / "KELVAN" / "KVDB");
    fs::create_directories(sys_ / "KELVAN" / "CONTROL");
    std::ofstream(sys_ / "KELVAN" / "KVDB" / "SDKRSRVR.DAT") << "server list";
    std::ofstream(sys_ / "KELVAN" / "CONTROL" / "DISTRIB.JAF", std::ios::binary)
        << JobAdminBytes(counter, 7 * 86400, 7 * 86400, 10);
    MakeUser("DIST", "KRSDSYS", "PW");
  }

  // The workstation's drive C: is a host folder under temp_, so this is the file the installer
  // calls C:\KVINST.LOG.
  std::string Log() const { return ReadHostFile(temp_ / "ws" / "drives" / "C" / "KVINST.LOG"); }

  fs::path sys_;
  std::unique_ptr<TInstallMainDialog> main_;
  std::vector<std::string> transcript_;
};

TEST_F(DistInstallTest, TheParameterDialogReadsDigitsOnlyAndAnEmptyEditAsZero) {
  struct TCase {
    const char* name;
    std::vector<ui::TStep> steps;
    // The expected values as stored in g_distParams, with the timeouts counted in days. They
    // become seconds only in the job admin record.
    std::uint32_t completed, active;
    std::uint16_t retries;
  };
  // Each edit is emptied before typing, so the result comes from the typed characters alone: "3a0"
  // loses its letter and gives 30, "1234" stops after three digits at 123, and "x9" gives 9.
  const std::vector<TCase> cases = {
      {"the template's texts", {ui::Click(IDOK)}, 7, 7, 10},
      {"empty edits",
       {ui::SetText(ID_DSINST_COMPLETED, ""), ui::SetText(ID_DSINST_ACTIVE, ""), ui::SetText(ID_DSINST_RETRIES, ""),
        ui::Click(IDOK)},
       0, 0, 0},
      {"typed, letters refused, three digits at most",
       {ui::SetText(ID_DSINST_COMPLETED, ""), ui::Type(ID_DSINST_COMPLETED, "3a0"), ui::SetText(ID_DSINST_ACTIVE, ""),
        ui::Type(ID_DSINST_ACTIVE, "1234"), ui::SetText(ID_DSINST_RETRIES, ""), ui::Type(ID_DSINST_RETRIES, "x9"),
        ui::Click(IDOK)},
       30, 123, 9},
      {"Cancel keeps what was there", {ui::SetText(ID_DSINST_COMPLETED, ""), ui::Click(IDCANCEL)}, 1, 2, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // These starting values differ from the template's 7, 7 and 10, so the first case proves that
    // OK stores the texts. The Cancel case empties an edit first; had the dialog stored it,
    // completedJobDays would be 0 instead of 1.
    g_distParams.completedJobDays = 1;
    g_distParams.activeJobDays = 2;
    g_distParams.maxRetryCount = 3;
    EXPECT_EQ(Drive(std::vector<ui::TStep>{ui::Wait(DIST_PARAMS_DIALOG)} + c.steps,
                    [] { TDistServerParamsDialog(nullptr).Execute(); }),
              "");
    EXPECT_EQ(g_distParams.completedJobDays, c.completed);
    EXPECT_EQ(g_distParams.activeJobDays, c.active);
    EXPECT_EQ(g_distParams.maxRetryCount, c.retries);
  }
}

TEST_F(DistInstallTest, TheConsoleUserMustBeNewAndGetsItsMailDirectory) {
  // This user exists before the dialog opens, so that the name "guest", typed in lower case,
  // collides with it.
  MakeUser("DIST", "GUEST", "PW");
  TServerState& dist = g_install.dist;
  std::snprintf(dist.name, sizeof dist.name, "DIST");
  // The console-user dialog is run alone here, without the install around it, so the test itself
  // has to supply the server name and the connection in g_install.dist.
  ASSERT_EQ(ConnectDistServer(nullptr, "DIST", "SUPERVISOR", SUPERVISOR_PASSWORD, dist.connection,
                              dist.previousConnection, dist.alreadyAttached),
            0);
  int result = 0;
  // One dialog goes through three attempts: no name, a name already taken, and a new name. Only
  // one Wait is needed because a refusal leaves the dialog open for the next try.
  EXPECT_EQ(Drive(std::vector<ui::TStep>{ui::Wait(CONSOLE_USER_DIALOG), ui::Click(IDOK),
                   ui::ExpectMessageBox("You must enter a console user name!", STATUS_CAPTION, IDOK),
                   ui::Type(ID_CUSER_NAME, "guest"), ui::Type(ID_CUSER_PASSWORD, "pw"), ui::Click(IDOK),
                   ui::ExpectMessageBox("User GUEST already exists on server DIST. You must select another user, or "
                                        "delete user GUEST and run SETUP again.",
                                        "ERROR", IDOK),
                   ui::SetText(ID_CUSER_NAME, ""), ui::Type(ID_CUSER_NAME, "admin"), ui::SetText(ID_CUSER_PASSWORD, ""),
                   ui::Type(ID_CUSER_PASSWORD, "secret"), ui::Click(IDOK)},
                  [&] { result = TConsoleUserDialog(nullptr).Execute(); }),
            "");
  EXPECT_EQ(result, IDOK);
  EXPECT_STREQ(g_distParams.consoleUser, "ADMIN");
  std::uint32_t id = 0;
  ASSERT_EQ(KrLookupObjectId("ADMIN", OT_USER, id), KR_SUCCESS);
  char mail[24];
  // The mail directory is named after the user's object id in hexadecimal without leading zeros,
  // so an id of 0x1A2B would give "1a2b". Both spellings are accepted below because host file
  // names may be case-sensitive.
  std::snprintf(mail, sizeof mail, "%lx", static_cast<unsigned long>(id));
  EXPECT_TRUE(fs::is_directory(sys_ / "MAIL" / mail) || fs::is_directory(sys_ / "MAIL" / netos::UpperName(mail)));
  EXPECT_EQ(KrIsMemberOfSet("ADMIN", OT_USER, "SECURITY_EQUALS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  EXPECT_NE(Log().find("Adding Console user ADMIN to server DIST."), std::string::npos);
  EXPECT_EQ(Log().find("SECRET"), std::string::npos) << "the password is never logged";
  // The supervisor's connection is given up first, so the login after it depends on ADMIN's own
  // password.
  DisconnectDistServer(dist.connection, dist.previousConnection, dist.alreadyAttached);
  LoginAs("DIST", "ADMIN", "SECRET");  // the password was upper-cased
}

TEST_F(DistInstallTest, AnInstalledServerWithoutModifyIsOnlyLoggedIn) {
  MakeInstalledServer(5);
  // The parent of SYS is taken so that a change on another volume of the server would show as
  // well.
  const auto volumes = Snapshot(sys_.parent_path());
  // The object list needs a login of its own. It is dropped again before the install, so that the
  // installer starts without an attachment to DIST.
  const std::uint16_t own = LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  const auto objects = ObjectNames();
  KrDetachServer(own);

  // The steps end with the login's OK: no volume, parameter or console-user dialog is expected on
  // this path.
  EXPECT_EQ(RunInstall(LoginSteps(false)), "");
  EXPECT_TRUE(g_install.loggedIn);
  EXPECT_TRUE(ConsoleButtonEnabled());
  EXPECT_EQ(Snapshot(sys_.parent_path()), volumes);
  // The test's own connection is gone, so the objects are listed through the one the installer
  // left open. The lists are compared in scan order.
  KrUseConnection(g_install.dist.connection);
  EXPECT_EQ(ObjectNames(), objects);

  // The login stands: the button only says so.
  EXPECT_EQ(RunInstall({ui::ExpectMessageBox("You are already logged in to\n Distribution Server DIST", STATUS_CAPTION,
                                             IDOK)}),
            "");
  EXPECT_TRUE(g_install.loggedIn);
}

TEST_F(DistInstallTest, ModifyKeepsTheJobCounterAndTheWaitingJobs) {
  MakeInstalledServer(5);
  const std::uint16_t own = LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  std::uint32_t queue = 0;
  // The queue is made ahead of the install, with SUPERVISOR as a user of it, so that a job can be
  // put in and the queue's id compared later.
  ASSERT_EQ(KrCreateJobQueue(DIST_JOB_QUEUE, OT_JOB_QUEUE, 0, "SYS:SYSTEM", queue), KR_SUCCESS);
  ASSERT_EQ(KrAddObjectToSet(DIST_JOB_QUEUE, OT_JOB_QUEUE, "Q_USERS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  DistQueueJobRecord job{};
  std::uint32_t handle = 0;
  ASSERT_EQ(KrCreateQueueJob(queue, job, handle), KR_SUCCESS);
  ASSERT_EQ(KrStartQueueJob(queue, job.jobNumber, handle), KR_SUCCESS);
  KrDetachServer(own);

  // No volume dialog is expected here: with MODIFY on an installed server, the parameters follow
  // the login directly.
  EXPECT_EQ(RunInstall(LoginSteps(true) + std::vector<ui::TStep>{ui::Wait(DIST_PARAMS_DIALOG),
                                                                 ui::SetText(ID_DSINST_COMPLETED, "30"),
                                                                 ui::SetText(ID_DSINST_ACTIVE, "5"),
                                                                 ui::SetText(ID_DSINST_RETRIES, "3"), ui::Click(IDOK),
                                                                 ui::Wait(CONSOLE_USER_DIALOG),
                                                                 ui::Type(ID_CUSER_NAME, "newcon"),
                                                                 ui::Type(ID_CUSER_PASSWORD, "pw"), ui::Click(IDOK)}),
            "");
  EXPECT_TRUE(ConsoleButtonEnabled());
  // The counter 5 must survive while the other three fields take the typed values: 30 days become
  // 2592000 seconds, 5 days become 432000, and the retries become 3.
  EXPECT_EQ(ReadHostFile(sys_ / "KELVAN" / "CONTROL" / "DISTRIB.JAF"), JobAdminBytes(5, 30 * 86400, 5 * 86400, 3));
  EXPECT_TRUE(fs::exists(sys_ / "SYSTEM" / "KVSRVCFG.NET"));

  KrUseConnection(g_install.dist.connection);
  std::uint32_t same = 0;
  // A queue deleted and created again could have the same name, so the id is compared, and then
  // the waiting job is counted.
  ASSERT_EQ(KrLookupObjectId(DIST_JOB_QUEUE, OT_JOB_QUEUE, same), KR_SUCCESS);
  EXPECT_EQ(same, queue) << "the queue was not made anew";
  std::uint16_t count = 0;
  std::uint32_t jobs[4];
  ASSERT_EQ(KrListQueueJobs(queue, count, jobs, 4), KR_SUCCESS);
  EXPECT_EQ(count, 1);
  // The new console user must be in both sets. The checks after the loop make sure that the system
  // user serves the queue and that the earlier member SUPERVISOR was not dropped.
  for (const char* set : {"Q_OPERATORS", "Q_USERS"})
    EXPECT_EQ(KrIsMemberOfSet(DIST_JOB_QUEUE, OT_JOB_QUEUE, set, "NEWCON", OT_USER), KR_SUCCESS) << set;
  EXPECT_EQ(KrIsMemberOfSet(DIST_JOB_QUEUE, OT_JOB_QUEUE, "Q_SERVERS", "KRSDSYS", OT_USER), KR_SUCCESS);
  EXPECT_EQ(KrIsMemberOfSet(DIST_JOB_QUEUE, OT_JOB_QUEUE, "Q_USERS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  EXPECT_EQ(KrLookupObjectId(DIST_FEEDBACK_QUEUE, OT_JOB_QUEUE, same), KR_SUCCESS) << "the missing queue is made";
}

TEST_F(DistInstallTest, AStopBeforeTheStatusWindowDisconnectsAndMakesNoTree) {
  // The way to the parameter dialog, shared by the last two cases, which stop at that dialog and
  // at the one after it.
  const std::vector<ui::TStep> toParams = {ui::Wait(VOLUME_DIALOG), ui::Select(ID_VOLUME_LIST, "SYS"), ui::Click(IDOK),
                                           ui::Wait(DIST_PARAMS_DIALOG)};
  struct TCase {
    const char* name;
    bool formerRelay;
    std::vector<ui::TStep> steps;
  };
  const std::vector<TCase> cases = {
      {"a former relay server, not taken",
       true,
       {ui::ExpectMessageBox("This server is a former Mardelay (MRY). Do you wish to install the server as a "
                             "Distribution server anyway? (All MRY data will be lost.)",
                             "WARNING", IDNO)}},
      {"no volume chosen", false, {ui::Wait(VOLUME_DIALOG), ui::Click(IDCANCEL)}},
      {"no parameters", false, toParams + std::vector<ui::TStep>{ui::Click(IDCANCEL)}},
      {"no console user", false,
       toParams + std::vector<ui::TStep>{ui::Click(IDOK), ui::Wait(CONSOLE_USER_DIALOG), ui::Click(IDCANCEL)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The CODE folder made for the first case would otherwise remain and bring up the
    // former-server warning in the cases that follow.
    fs::remove_all(sys_ / "KELVAN");
    if (c.formerRelay) fs::create_directories(sys_ / "KELVAN" / "CODE");
    const auto before = Snapshot(sys_ / "KELVAN");
    // A new main dialog for each case, so the console button's state cannot come from the case
    // before.
    main_.reset();
    EXPECT_EQ(RunInstall(LoginSteps(false) + c.steps), "");
    EXPECT_FALSE(g_install.loggedIn);
    EXPECT_FALSE(ConsoleButtonEnabled());
    std::uint16_t connection = 0;
    // Asks the network layer itself, since a cleared loggedIn flag alone would not prove that the
    // attachment was dropped.
    EXPECT_EQ(KrFindServerConnection("DIST", connection), KR_NOT_ATTACHED);
    EXPECT_EQ(Snapshot(sys_ / "KELVAN"), before);
  }
}

// A NEW install from the built installation image, laid on drive A: as one folder.
TEST_F(DistInstallTest, ANewInstallLaysTheServerDownAndAFailedFileTurnsTheFinalMessage) {
  // KV_BIN_DIR must be set, and the installation image must already be built in the folder beside
  // it. The assertion below stops the test when DISK1 is not there.
  const fs::path image = fs::path(std::getenv("KV_BIN_DIR")) / ".." / "kvinst_image";
  ASSERT_TRUE(fs::is_directory(image / "DISK1")) << image;
  struct TCase {
    const char* name;
    const char* blockedTarget;  // made a folder, so the file cannot be put there
    const char* finalText;
  };
  const TCase cases[] = {
      {"all copied", nullptr, "Distribution server DIST was successfully installed. Note, *"},
      {"one file not copied", "KELVAN/OS2CODE/KVFDBK2.EXE",
       "Some errors resulted during the installation of Distribution server DIST. Check the log file on "
       "C:\\KVINST.LOG.  Note, *"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework runs SetUp and TearDown once around the whole test body. Calling them in this
    // order gives each case a new server and keeps the calls paired. Neither of them touches
    // main_, so it is reset separately below.
    TearDown();
    SetUp();
    fs::create_directories(temp_ / "ws" / "drives" / "A");
    // The three disks are laid over one another in a single folder. Without overwrite_existing,
    // the copy would throw at a file name that occurs on more than one disk.
    for (const char* disk : {"DISK1", "DISK2", "DISK3"})
      fs::copy(image / disk, temp_ / "ws" / "drives" / "A", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // This has to come after SetUp, which clears g_install and the install directory with it.
    std::snprintf(g_install.installDir, sizeof g_install.installDir, "A:\\");
    std::ofstream(sys_ / "SYSTEM" / "AUTOEXEC.KCF", std::ios::binary) << "file server name DIST\r\n";
    // An older run file is put in the way on purpose, so that the check further down proves it was
    // replaced.
    std::ofstream(sys_ / "SYSTEM" / "KRSDRUN.KCF") << "the last release's run file";
    if (c.blockedTarget != nullptr) fs::create_directories(sys_ / c.blockedTarget);
    main_.reset();
    EXPECT_EQ(RunInstall(LoginSteps(false) +
                         std::vector<ui::TStep>{ui::Wait(VOLUME_DIALOG), ui::Select(ID_VOLUME_LIST, "SYS"),
                                                ui::Click(IDOK), ui::Wait(DIST_PARAMS_DIALOG), ui::Click(IDOK),
                                                ui::Wait(CONSOLE_USER_DIALOG), ui::Type(ID_CUSER_NAME, "admin"),
                                                ui::Type(ID_CUSER_PASSWORD, "secret"), ui::Click(IDOK),
                                                ui::Wait(STATUS_DIALOG),
                                                ui::ExpectMessageBox(c.finalText, STATUS_CAPTION, IDOK)}),
              "");
    // A file that could not be copied changes the final message and the log, but the install still
    // runs to its end. For that reason the checks from here on are the same for both cases.
    EXPECT_TRUE(g_install.loggedIn) << "the login stands";
    EXPECT_TRUE(ConsoleButtonEnabled());
    // The counter starts at 0 on a new server. The other values are the dialog's defaults, since
    // the parameters were confirmed unchanged.
    EXPECT_EQ(ReadBytes(sys_ / "KELVAN" / "CONTROL" / "DISTRIB.JAF"), JobAdminBytes(0, 7 * 86400, 7 * 86400, 10));
    for (const char* database : {"SDKVCLNT.DAT", "SDMAPCLT.DAT", "SDKRSRVR.DAT", "NODES.DAT", "REPORTS.DAT", "ERRORS.DAT"})
      EXPECT_TRUE(fs::is_regular_file(sys_ / "KELVAN" / "KVDB" / database)) << database;
    // The 3.12 server's run file took the place of the old one.
    EXPECT_EQ(ReadBytes(sys_ / "SYSTEM" / "KRSDRUN.KCF"), ReadBytes(sys_ / "KELVAN" / "KVINST" / "SYSTEM" / "HUBGO312.KCF"));
    // The run file must not also remain in SYSTEM under the name it has on the image.
    EXPECT_FALSE(fs::exists(sys_ / "SYSTEM" / "HUBGO312.KCF"));
    // The startup file held only the server name line before the install, so the mention of
    // KRSDRUN was added by it.
    EXPECT_NE(ReadBytes(sys_ / "SYSTEM" / "AUTOEXEC.KCF").find("KRSDRUN"), std::string::npos);
    KrUseConnection(g_install.dist.connection);
    EXPECT_EQ(KrIsMemberOfSet(DIST_JOB_QUEUE, OT_JOB_QUEUE, "Q_USERS", "ADMIN", OT_USER), KR_SUCCESS);
    std::uint32_t kelvan = 0;
    EXPECT_EQ(KrLookupObjectId(PRODUCT_USER, OT_USER, kelvan), KR_SUCCESS);
    const std::string log = Log();
    // Compares two conditions, so it works both ways: the log must name the file when it was
    // blocked, and must not name it when all files were copied.
    EXPECT_EQ(log.find("KVFDBK2.EXE!") != std::string::npos, c.blockedTarget != nullptr) << log;
  }
}

TEST_F(DistInstallTest, CancelWhileTheDirectoriesAreMadeDisconnects) {
  // The idle turns let the status window do part of its work before Cancel is pressed, so the stop
  // falls among the directories and not ahead of them. The question has to be answered with Yes
  // for the cancel to take effect.
  EXPECT_EQ(RunInstall(LoginSteps(false) +
                       std::vector<ui::TStep>{ui::Wait(VOLUME_DIALOG), ui::Select(ID_VOLUME_LIST, "VOL1"),
                                              ui::Click(IDOK), ui::Wait(DIST_PARAMS_DIALOG), ui::Click(IDOK),
                                              ui::Wait(CONSOLE_USER_DIALOG), ui::Type(ID_CUSER_NAME, "admin"),
                                              ui::Type(ID_CUSER_PASSWORD, "pw"), ui::Click(IDOK),
                                              ui::Wait(STATUS_DIALOG), ui::Idle(6), ui::Click(IDCANCEL),
                                              ui::ExpectMessageBox("Are you sure you want to CANCEL?", "Question", IDYES)}),
            "");
  const std::string log = Log();
  // The two log texts mark where the install stopped: directories had been started, but the step
  // that initializes the JAF file had not been reached.
  EXPECT_NE(log.find("Creating Directory:"), std::string::npos) << log;
  EXPECT_EQ(log.find("Initializing the JAF file."), std::string::npos) << log;
  EXPECT_FALSE(g_install.loggedIn);
  EXPECT_FALSE(ConsoleButtonEnabled());
  std::uint16_t connection = 0;
  EXPECT_EQ(KrFindServerConnection("DIST", connection), KR_NOT_ATTACHED);
  EXPECT_TRUE(IsWindowEnabled(main_->HWindow)) << "the status window is gone";
}

}  // namespace
}  // namespace installer
