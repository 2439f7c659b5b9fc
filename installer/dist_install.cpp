// The distribution-server install: see dist_install.h.
#include "installer/dist_install.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/server_files.h"
#include "console/modal_dialog.h"
#include "installer/accounts.h"
#include "installer/database.h"
// Both headers name the staging server type; this file needs neither's, so one is kept aside.
#define SERVER_TYPE_STAGING FILE_TREE_SERVER_TYPE_STAGING
#include "installer/file_tree.h"
#undef SERVER_TYPE_STAGING
#include "installer/install_log.h"
#include "installer/installer_app.h"
#include "installer/installer_resources.h"
#include "installer/login_dialogs.h"
#include "installer/queues.h"
#include "installer/server_connection.h"
#include "installer/server_files.h"
#include "installer/status_window.h"
#include "platform/codec/record_io.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"
#include "platform/recmgr/recmgr.h"
#include "platform/win/win.h"

namespace installer {

// The answers shared by the whole install: Login sets installed, TDistServerParamsDialog::Ok the
// timeouts and retry count, TConsoleUserDialog::Ok the console user. The steps that write the job
// administration file and the queues read them afterwards, so both dialogs must have ended with
// IDOK before those steps run.
TDistInstallParams g_distParams;

namespace {

constexpr const char* DIGITS = "1234567890";
constexpr const char* RECORD_MANAGER_OPTIONS = "/m:32/p:2048/f:20/u:2/l:8";
constexpr const char* MAPPING_FAILED =
    "Could not map drive to target volume! Be sure the drive table is not full. Install requires 4 drive mappings.";
constexpr const char* RUN_FILE = "\\SYSTEM\\KRSDRUN.KCF";

// Compares without regard to ASCII case. The loop stops at the end of the shorter text, so the
// last comparison is true only when both ended together: "sys" matches "SYS", but "SYS" against
// "SYSTEM" ends with 0 against 'T' and is false.
bool SameText(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (dos::ToUpperAscii(*a) != dos::ToUpperAscii(*b)) return false;
  return *a == *b;
}

// Formats into the shared message buffer.
template <typename... Args>
const char* Say(const char* format, Args... args) {
  // Text that is too long is cut to the buffer. The returned pointer is good until the next Say,
  // which overwrites it, and g_install.message itself must not be passed as an argument because
  // source and target would overlap.
  std::snprintf(g_install.message, sizeof g_install.message, format, args...);
  return g_install.message;
}

void ShowStatus(HWND owner, const char* text) { MessageBox(owner, text, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION); }

// A failure of a step that does not stop the install: logged, and the final message points to the log.
void StepFailed(const char* text) {
  // The flag only records that something failed. Login resets it, and the closing messages of
  // Parameters and ServerInstall read it to choose their wording.
  WriteInstallLog(text);
  g_install.errorFlag = 1;
}

// The object calls below take no connection argument and work on the current connection, so this
// is repeated before each group of them instead of relying on what an earlier helper left
// selected.
void UseDistConnection() { KrUseConnection(g_install.dist.connection); }

// The volume name followed by ":" mapped to the first free letter on the distribution server.
bool MapInstallVolume(HWND owner) {
  TServerState& dist = g_install.dist;
  const std::string path = std::string(dist.volumeName) + ":";
  char letter = 0;
  // dist is changed only after the mapping succeeded, so on failure volumeDrive and volumeMapped
  // keep their former values.
  if (KrMapDrive(dist.connection, 0, path, KR_MAP_DRIVE, 0, letter) != KR_SUCCESS) {
    ShowStatus(owner, MAPPING_FAILED);
    return false;
  }
  dist.volumeDrive = letter;
  dist.volumeMapped = true;
  return true;
}

void RemoveVolumeMapping() {
  TServerState& dist = g_install.dist;
  // When the install volume is SYS, volumeDrive is the system drive itself and volumeMapped is
  // false, so this return keeps the system drive from being unmapped.
  if (!dist.volumeMapped) return;
  char letter = dist.volumeDrive;
  KrMapDrive(dist.connection, 0, std::string(dist.volumeName) + ":", KR_REMOVE_DRIVE, 0, letter);
  dist.volumeMapped = false;
  // Falling back to the system drive keeps volumeDrive from naming a letter that was just given
  // up, also when the next MapInstallVolume fails.
  dist.volumeDrive = dist.sysDrive;
}

// strtoul gives 0 for an empty text, so an empty field counts as 0.
std::uint32_t NumberOf(const char* text) { return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)); }

// DISTRIB.JAF with the new times and retry count; the job counter the console has reached stays.
// A file that is there but cannot be read whole is left as it is, so job numbers are never reused.
int RewriteJobAdminTimes(HWND owner) {
  const std::string path = std::string(1, g_install.dist.volumeDrive) + ":" + common::JOB_ADMIN_FILE_PATH;
  common::JobAdminRecord record;
  dos::TDosFile file;
  // With nothing to open there is no job counter to keep, so a complete file is written from the
  // parameters instead.
  if (dos::OpenFile(path, dos::OPEN_READ | dos::SHARE_DENY_NONE, file) != dos::DOS_OK)
    return WriteJobAdminFile(owner, g_install.dist.volumeDrive, g_distParams.completedJobDays,
                             g_distParams.activeJobDays, g_distParams.maxRetryCount);
  const codec::ReadOutcome read = codec::ReadRecord(file, common::JOB_ADMIN_LAYOUT, record);
  // The read handle has to go before the same file is created again below; the same TDosFile
  // object is then used for writing.
  file.Close();
  if (read != codec::ReadOutcome::Whole) {
    MessageBox(owner, "Read of Job Administration File failed!", "Error", MB_OK);
    return dos::DOSERR_READ_FAULT;
  }
  // The dialog asks for days and the record holds seconds, so 7 days are stored as 7 *
  // SECONDS_PER_DAY. Only these three fields are replaced; the others go back as they were read.
  record.completedJobTimeout = g_distParams.completedJobDays * SECONDS_PER_DAY;
  record.activeJobTimeout = g_distParams.activeJobDays * SECONDS_PER_DAY;
  record.maxRetryCount = g_distParams.maxRetryCount;
  std::uint16_t attributes = 0;
  // DOS refuses to create over a read-only file, so that one attribute bit is cleared first and
  // the other bits are kept. A failure here is not reported separately, as the create that follows
  // then fails.
  if (dos::GetFileAttributes(path, attributes) == dos::DOS_OK && (attributes & dos::ATTR_READONLY) != 0)
    dos::SetFileAttributes(path, static_cast<std::uint16_t>(attributes & ~dos::ATTR_READONLY));
  if (dos::DosResult rc = dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file)) {
    MessageBox(owner, "Open of Job Administration File failed!", "Error", MB_OK);
    return rc;
  }
  dos::DosResult rc = codec::WriteRecord(file, common::JOB_ADMIN_LAYOUT, record);
  const dos::DosResult closed = file.Close();
  // A write error takes precedence; the close status counts only when the write went well, since
  // closing can still fail to get the data out.
  if (rc == dos::DOS_OK) rc = closed;
  if (rc != dos::DOS_OK) MessageBox(owner, "Write of Job Administration File failed!", "Error", MB_OK);
  return rc;
}

// Adds a member the queue's set lacks; one already there is no failure.
bool EnsureMember(const char* queue, const char* set, const char* member, std::uint16_t memberType) {
  const KrResult rc = KrAddObjectToSet(queue, OT_JOB_QUEUE, set, member, memberType);
  // Taking KR_ALREADY_MEMBER as success is what lets MODIFY be run repeatedly on the same queues
  // without setting the error flag.
  if (rc == KR_SUCCESS || rc == KR_ALREADY_MEMBER) return true;
  StepFailed(Say("Could not add %s to %s of Queue %s! rc=%d", member, set, queue, rc));
  return false;
}

// The queues of an installed server as MODIFY leaves them: a queue that is there keeps its jobs and
// only gains the members it lacks; a missing one is made.
void EnsureDistributionQueues(HWND owner) {
  // Each queue is handled on its own: when one cannot be created, the failure is logged and the
  // loop goes on with the other.
  for (const char* queue : {DIST_JOB_QUEUE, DIST_FEEDBACK_QUEUE}) {
    std::uint32_t id = 0;
    if (KrLookupObjectId(queue, OT_JOB_QUEUE, id) != KR_SUCCESS) {
      if (CreateJobQueue(queue, 0x31, owner) != 0) {
        StepFailed(Say("Could not create Queue %s!", queue));
        continue;
      }
    } else {
      for (const char* set : {"Q_SERVERS", "Q_OPERATORS", "Q_USERS"}) EnsureMember(queue, set, SYSTEM_USER, OT_USER);
    }
    // The console user is added to the job queue only, whether that queue was found or just made,
    // and not to the feedback queue. An empty name adds nobody.
    if (std::strcmp(queue, DIST_JOB_QUEUE) == 0 && g_distParams.consoleUser[0] != 0) {
      EnsureMember(queue, "Q_OPERATORS", g_distParams.consoleUser, OT_USER);
      EnsureMember(queue, "Q_USERS", g_distParams.consoleUser, OT_USER);
    }
  }
}

// The run file of the server's version becomes SYSTEM\KRSDRUN.KCF.
void InstallRunFile() {
  // The version 4 flag is tested first and wins if both flags are set; with neither set the plain
  // HUBGO.KCF is taken. The flags must be settled before this runs.
  const char* versionFile = g_install.version4     ? "\\SYSTEM\\HUBGO40.KCF"
                            : g_install.version312 ? "\\SYSTEM\\HUBGO312.KCF"
                                                   : "\\SYSTEM\\HUBGO.KCF";
  const std::string from = std::string(1, g_install.dist.sysDrive) + ":" + versionFile;
  const std::string to = std::string(1, g_install.dist.sysDrive) + ":" + RUN_FILE;
  // A DOS rename does not replace an existing file, so a run file from an earlier install has to
  // be deleted first. The result is ignored because usually there may be none; a file that could
  // not be deleted shows up as a failed rename.
  dos::DeleteFile(to);
  if (dos::RenameFile(from, to) != dos::DOS_OK) StepFailed(Say("Could not rename %s to %s!", from.c_str(), to.c_str()));
}

// The six databases on the install-volume drive, in their fixed order.
bool CreateDistributionDatabases() {
  const char drive = g_install.dist.volumeDrive;
  bool ok = true;
  // A failed creation does not stop the loop, so the remaining databases are still made and the
  // caller gets one result for all six. Each create expects the database folder on this drive,
  // which is why ServerInstall calls CreateDirectoryTree earlier.
  for (RctStatus (*create)(char) : {CreateClientListDb, CreateClientMapDb, CreateServerListDb, CreateNodesDb,
                                    CreateReportsDb, CreateErrorsDb})
    if (create(drive) != RCT_STATUS_OK) ok = false;
  return ok;
}

// One run of the install command, living only as long as Run. Login, Choices, Parameters and
// ServerInstall are called in that order, and each returns false when the command is over, which
// can mean refused, cancelled or, for MODIFY, finished. A step that gives up the login calls End
// itself before it returns false, so Run has nothing to clean up.
class TDistInstallRun {
 public:
  explicit TDistInstallRun(TInstallMainDialog* mainDialog) : main_(mainDialog), owner_(mainDialog->HWindow) {}
  void Run();

 private:
  bool Login();
  bool Choices();
  bool Parameters();
  bool ServerInstall();
  void End();
  void Cancel();
  bool Ask(const char* text, const char* caption) {
    return MessageBox(owner_, text, caption, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  }
  // Shows the next step in the status window and doubles as a check for Cancel: false means the
  // user cancelled, and the caller must return Cancelled().
  bool Status(const char* line2) { return UpdateInstallStatus(status_, line1_, line2) != INSTALL_CANCELLED; }
  // The result is always false, so that a step can clean up and leave with "return Cancelled();".
  bool Cancelled() {
    Cancel();
    return false;
  }

  TInstallMainDialog* main_;
  HWND owner_;
  // Owned by this object; non-null only while ServerInstall has its progress window up. Whoever
  // destroys the window must also delete the object and reset the pointer, because Cancel relies
  // on it to know whether there is a window.
  TInstallStatusDialog* status_ = nullptr;
  // The prefix "Server:  " takes 9 characters and the terminator 1, so the 16 extra bytes leave
  // room for a name of SERVER_NAME_LIMIT characters.
  char line1_[SERVER_NAME_LIMIT + 16] = {};
};

// Gives up the login and passes on the connection state saved in dist for the disconnect. It
// restores the cursor too, since Parameters may have left the wait cursor on. It does not touch
// the status window; Cancel removes that first.
void TDistInstallRun::End() {
  RestoreCursor();
  g_install.loggedIn = false;
  DisconnectDistServer(g_install.dist.connection, g_install.dist.previousConnection, g_install.dist.alreadyAttached);
  g_install.dist.volumeMapped = false;
}

// Closes the progress window if there is one, then ends the login. Nothing already created on the
// server, such as users, queues or files, is taken back.
void TDistInstallRun::Cancel() {
  if (status_ != nullptr) {
    status_->Destroy();
    delete status_;
    status_ = nullptr;
  }
  End();
}

// Steps 1-7: false when the command is over (the login may stand).
bool TDistInstallRun::Login() {
  TServerState& dist = g_install.dist;
  g_install.errorFlag = 0;
  dist.volumeMapped = false;
  RctStart(RECORD_MANAGER_OPTIONS);
  // The flag alone is not enough: the login counts as standing only if the SYSTEM directory on the
  // system drive can still be reached. Otherwise control falls through to the login dialog.
  if (g_install.loggedIn) {
    const std::string system = std::string(1, dist.sysDrive) + ":\\SYSTEM";
    std::uint16_t attributes = 0;
    if (dos::GetFileAttributes(system, attributes) == dos::DOS_OK && (attributes & dos::ATTR_DIRECTORY) != 0) {
      ShowStatus(owner_, Say("You are already logged in to\n Distribution Server %s", dist.name));
      main_->EnableServerCommands();
      return false;
    }
  }
  if (console::RunConsoleDialog(main_, new TDistLoginDialog(main_), false) != IDOK) return false;
  g_install.errorFlag = 0;
  if (LoadInstallVolume(owner_, dist.sysDrive, 0) != 0) {
    End();
    return false;
  }
  // SYS is already reachable through the system drive, so no further drive letter is used up. Any
  // other volume needs a mapping of its own, and without it the install cannot go on.
  if (SameText(dist.volumeName, "SYS")) {
    dist.volumeDrive = dist.sysDrive;
    dist.volumeMapped = false;
  } else if (!MapInstallVolume(owner_)) {
    End();
    return false;
  }
  g_distParams.installed = IsServerInstalled();
  // MODIFY makes sense only for an installed server, so the request is dropped here. Together with
  // the next test this means that when Login returns true, installed and g_install.modify are
  // equal: both true for MODIFY, both false for NEW.
  if (!g_distParams.installed) g_install.modify = false;
  // Already installed and no modification asked for: there is nothing to do, but End is not
  // called, so the user stays logged in and can use the server commands.
  if (g_distParams.installed && !g_install.modify) {
    main_->EnableServerCommands();
    return false;
  }
  return true;
}

// Steps 8-11 of NEW: false after END.
bool TDistInstallRun::Choices() {
  TServerState& dist = g_install.dist;
  bool hasCode = false, noUpgrade = false;
  IsFormerRelayServer(hasCode, noUpgrade);
  // The question is asked only when both flags are set. Any answer but Yes gives up the login.
  if (hasCode && noUpgrade &&
      MessageBox(owner_,
                 "This server is a former Mardelay (MRY). Do you wish to install the server as a Distribution server "
                 "anyway? (All MRY data will be lost.)",
                 "WARNING", MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
    End();
    return false;
  }
  WriteInstallLog("Selecting the Distribution Server volume.");
  // Emptied first so that a choice left from an earlier run cannot be taken for this one.
  g_install.chosenVolume[0] = 0;
  if (console::RunConsoleDialog(main_, new TVolumeSelectDialog(main_, dist.connection, dist.name, dist.volumeName),
                                false) != IDOK) {
    End();
    return false;
  }
  // Guarantees a terminator before the comparisons and the copy below read the name as a string.
  g_install.chosenVolume[VOLUME_NAME_LIMIT] = 0;
  if (!SameText(g_install.chosenVolume, "SYS") && !SameText(g_install.chosenVolume, dist.volumeName)) {
    // The old mapping must go before volumeName is overwritten, because RemoveVolumeMapping builds
    // the path to remove from that name. MapInstallVolume then uses the new name.
    RemoveVolumeMapping();
    std::snprintf(dist.volumeName, sizeof dist.volumeName, "%s", g_install.chosenVolume);
    if (!MapInstallVolume(owner_)) {
      End();
      return false;
    }
  }
  WriteInstallLog("Checking disk space.");
  std::uint64_t freeBytes = 0;
  // A non-zero result skips the space question and lets the install go on.
  if (CheckDiskSpace(freeBytes, SERVER_TYPE_DISTRIBUTION) != 0) return true;
  const long long required = static_cast<long long>(DIST_SERVER_SPACE);
  // Both branches only fill g_install.message, which is then logged and asked. A free byte count
  // of 0 is treated as "could not be determined", so that wording names the required space alone.
  if (freeBytes != 0)
    Say("There is insufficient disk space to install server %s as a Distribution Server.  The number of  bytes "
        "required is %lld.  You have %lld bytes. Do you wish to continue anyway?",
        dist.name, required, static_cast<long long>(freeBytes));
  else
    Say("Disk space could not be determined for  server %s.  The number of bytes required is %lld.  Do you wish to "
        "continue anyway?.",
        dist.name, required);
  WriteInstallLog(g_install.message);
  if (Ask(g_install.message, "ERROR")) return true;
  End();
  return false;
}

// Steps 12-18: false when the command is over.
bool TDistInstallRun::Parameters() {
  TServerState& dist = g_install.dist;
  ShowWaitCursor();
  SetServerVersionFlags();
  WriteInstallLog("Generating server config file on sys:system.");
  // Unlike the steps that go through StepFailed, a failure here ends the command.
  if (GenerateServerConfig(dist.volumeName, dist.name, dist.sysDrive) != 0) {
    ShowStatus(owner_, "Could not generate server config file on SYS:SYSTEM!");
    End();
    return false;
  }
  WriteInstallLog("Selecting timing paramaters.");
  if (console::RunConsoleDialog(main_, new TDistServerParamsDialog(main_)) != IDOK) {
    End();
    return false;
  }
  // Only MODIFY updates the file at this point. NEW writes it in ServerInstall, after
  // CreateDirectoryTree has run.
  if (g_install.modify) {
    WriteInstallLog("Initializing the JAF file.");
    if (RewriteJobAdminTimes(owner_) != 0) StepFailed("Could not rewrite the JAF file!");
  }
  UseDistConnection();
  std::uint32_t id = 0;
  // The group is created only if the lookup does not find it. A failed creation is logged and the
  // install goes on.
  if (KrLookupObjectId(PRODUCT_GROUP, OT_GROUP, id) != KR_SUCCESS && CreateProductGroup(PRODUCT_GROUP) != 0)
    StepFailed("Could not create group KELVAN!");
  WriteInstallLog("Selecting a console user.");
  // Only IDOK leads on. Cancel and a dialog that could not be made end the command, and any other
  // result opens the dialog again.
  for (;;) {
    const int result = console::RunConsoleDialog(main_, new TConsoleUserDialog(main_));
    if (result == IDOK) break;
    // A dialog that cannot be made would be asked for forever.
    if (result == IDCANCEL || result == owl::EXEC_FAILED) {
      End();
      return false;
    }
  }
  // NEW goes on to ServerInstall from here. Everything below is the rest of MODIFY, whose final
  // false tells Run that the command is complete, not that it failed; the login stays.
  if (!g_install.modify) return true;
  WriteInstallLog("Initializing Distribution Server Queues.");
  UseDistConnection();
  EnsureDistributionQueues(owner_);
  RestoreCursor();
  if (g_install.errorFlag != 0)
    ShowStatus(owner_, Say("Some errors resulted during the modification of Distribution server %s. Check the log file "
                           "on C:\\KVINST.LOG.",
                           dist.name));
  main_->EnableServerCommands();
  return false;
}

// Steps 19-33 of NEW: false after a confirmed Cancel.
bool TDistInstallRun::ServerInstall() {
  TServerState& dist = g_install.dist;
  std::snprintf(line1_, sizeof line1_, "Server:  %s", dist.name);
  status_ = new TInstallStatusDialog(main_);
  // This failure is handled by hand: the object is deleted and the pointer reset before End, as
  // there is no window to destroy.
  if (!status_->Create()) {
    delete status_;
    status_ = nullptr;
    StepFailed("Could not create the status window!");
    End();
    return false;
  }
  status_->Show(SW_SHOW);

  WriteInstallLog("Creating users.");
  if (CreateSystemUsers(owner_, SERVER_TYPE_DISTRIBUTION, status_) == INSTALL_CANCELLED) return Cancelled();
  if (!Status("Initializing Distribution Queues")) return Cancelled();
  WriteInstallLog("Initializing Distribution Server Queues.");
  UseDistConnection();
  // The console user passed here was already created by TConsoleUserDialog during Parameters.
  CreateDistributionQueues(g_distParams.consoleUser, owner_);
  WriteInstallLog("Initializing Staging Server Queues.");
  UseDistConnection();
  CreateStagingQueues(owner_, dist.name);
  WriteInstallLog("Creating directories.");
  if (CreateDirectoryTree(SERVER_TYPE_DISTRIBUTION, status_) == INSTALL_CANCELLED) return Cancelled();
  if (!Status("Initializing JAF file")) return Cancelled();
  WriteInstallLog("Initializing the JAF file.");
  if (WriteJobAdminFile(owner_, dist.volumeDrive, g_distParams.completedJobDays, g_distParams.activeJobDays,
                        g_distParams.maxRetryCount) != 0)
    StepFailed("Could not write the JAF file!");
  WriteInstallLog("Copying files to the Distribution Server.");
  const int copied = CopyFileLists(owner_, SERVER_TYPE_DISTRIBUTION, status_, main_);
  // Cancel is tested before the general non-zero check, so that it ends the install instead of
  // being logged as a partial copy.
  if (copied == INSTALL_CANCELLED) return Cancelled();
  if (copied != 0) StepFailed("Copying of KLM files was only partially successful!");

  UseDistConnection();
  std::uint32_t kelvan = 0;
  // The rights are granted by object id, so the lookup has to succeed first; when it fails, only
  // that is logged and the trustee step is skipped.
  if (KrLookupObjectId(PRODUCT_USER, OT_USER, kelvan) != KR_SUCCESS)
    StepFailed("Could not get object ID for user KELVAN!");
  else if (SetDistServerTrustees(kelvan) != 0)
    StepFailed("Could not set Trustee rights for user KELVAN!");

  if (!Status("Creating Software Distribution Databases")) return Cancelled();
  WriteInstallLog("Creating Distribution databases.");
  if (!CreateDistributionDatabases()) StepFailed("Error in creating databases!");
  if (SetClientConfigVolume(dist.volumeName, dist.volumeDrive) != 0)
    StepFailed("Could not set KVC file to specified volume!");
  WriteInstallLog("Modifying AUTOEXEC.KCF.");
  // The last point at which Cancel is noticed; from here the run goes through to its closing
  // message.
  if (!Status("Modifying AUTOEXEC.KCF")) return Cancelled();
  if (AddRunLineToAutoexec(SERVER_TYPE_DISTRIBUTION) != 0) StepFailed("Error in editing AUTOEXEC.KCF!");
  InstallRunFile();

  // The progress window is taken down before the closing message box, and the pointer is reset so
  // that nothing later deletes it again.
  status_->Destroy();
  delete status_;
  status_ = nullptr;
  if (g_install.errorFlag != 0)
    Say("Some errors resulted during the installation of Distribution server %s. Check the log file on "
        "C:\\KVINST.LOG.  Note, that for the server to be fully installed, you must type KRSDRUN at the server to "
        "load the KLMs.",
        dist.name);
  else
    Say("Distribution server %s was successfully installed. Note, that for the server to be fully installed, you must "
        "type KRSDRUN at the server to load the KLMs.",
        dist.name);
  WriteInstallLog(g_install.message);
  ShowStatus(owner_, g_install.message);
  // True means that all steps were gone through, even if some failed and set errorFlag. Run then
  // restores the cursor and enables the server commands with the login still standing.
  return true;
}

void TDistInstallRun::Run() {
  if (!Login()) return;
  // An installed server, which at this point means MODIFY, keeps its volume, so the volume choice
  // and the disk space check are skipped.
  if (!g_distParams.installed && !Choices()) return;
  if (!Parameters()) return;
  if (!ServerInstall()) return;
  RestoreCursor();
  main_->EnableServerCommands();
}

}  // namespace

DEFINE_RESPONSE_TABLE(TDistServerParamsDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TDistServerParamsDialog::TDistServerParamsDialog(owl::TWindowsObject* parent)
    : owl::TDialog(parent, DIST_PARAMS_DIALOG),
      completed_(new console::TCharSetEdit(this, ID_DSINST_COMPLETED, 3, DIGITS)),
      active_(new console::TCharSetEdit(this, ID_DSINST_ACTIVE, 3, DIGITS)),
      retries_(new console::TCharSetEdit(this, ID_DSINST_RETRIES, 3, DIGITS)) {}

void TDistServerParamsDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_DSINST); }

// Nothing reaches g_distParams until OK, so cancelling leaves the former values. An empty field is
// stored as 0.
void TDistServerParamsDialog::Ok(owl::TMessage&) {
  char text[8] = {};
  completed_->GetText(text, sizeof text);
  g_distParams.completedJobDays = NumberOf(text);
  active_->GetText(text, sizeof text);
  g_distParams.activeJobDays = NumberOf(text);
  retries_->GetText(text, sizeof text);
  g_distParams.maxRetryCount = static_cast<std::uint16_t>(NumberOf(text));
  CloseWindow(IDOK);
}

DEFINE_RESPONSE_TABLE(TConsoleUserDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TConsoleUserDialog::TConsoleUserDialog(owl::TWindowsObject* parent) : owl::TDialog(parent, CONSOLE_USER_DIALOG) {}

void TConsoleUserDialog::SetupWindow() {
  // The base class goes first, because the two edit controls must exist before they can be sent a
  // message. The limit matches the buffers in Ok, which hold SERVER_NAME_LIMIT characters and a
  // terminator.
  owl::TDialog::SetupWindow();
  for (int id : {ID_CUSER_NAME, ID_CUSER_PASSWORD}) SendDlgItemMessage(HWindow, id, EM_LIMITTEXT, SERVER_NAME_LIMIT, 0);
}

void TConsoleUserDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_CUSER); }

// Creates the console user on the server as part of OK. The early returns leave out CloseWindow,
// so the dialog stays open and another name can be tried.
void TConsoleUserDialog::Ok(owl::TMessage&) {
  const TServerState& dist = g_install.dist;
  char name[SERVER_NAME_LIMIT + 1] = {}, password[SERVER_NAME_LIMIT + 1] = {};
  GetDlgItemText(HWindow, ID_CUSER_NAME, name, sizeof name);
  GetDlgItemText(HWindow, ID_CUSER_PASSWORD, password, sizeof password);
  if (name[0] == 0) {
    ShowStatus(HWindow, "You must enter a console user name!");
    return;
  }
  ShowWaitCursor();
  // Name and password are both turned to upper case before they are used, so the lookup, the
  // creation and the stored consoleUser all see the same spelling.
  for (char* c = name; *c != 0; ++c) *c = dos::ToUpperAscii(*c);
  for (char* c = password; *c != 0; ++c) *c = dos::ToUpperAscii(*c);
  // Stored before the user exists. That does no harm to later steps, as they read it only after
  // this dialog ended with IDOK, and another OK overwrites it.
  std::snprintf(g_distParams.consoleUser, sizeof g_distParams.consoleUser, "%s", name);
  UseDistConnection();
  std::uint32_t id = 0;
  // An existing user is refused, not reused, and this holds for MODIFY as well as NEW.
  if (KrLookupObjectId(name, OT_USER, id) == KR_SUCCESS) {
    std::memset(password, 0, sizeof password);
    MessageBox(HWindow,
               Say("User %s already exists on server %s. You must select another user, or delete user %s and run "
                   "SETUP again.",
                   name, dist.name, name),
               "ERROR", MB_OK | MB_ICONEXCLAMATION);
    RestoreCursor();
    return;
  }
  WriteInstallLog(Say("Adding Console user %s to server %s.", name, dist.name));
  const int created = CreateObjectDbUser(name, password, dist.name, true);
  std::memset(password, 0, sizeof password);
  if (created != 0) {
    Say("Could not add user %s to server %s!", name, dist.name);
    WriteInstallLog(g_install.message);
    ShowStatus(HWindow, g_install.message);
    RestoreCursor();
    return;
  }
  // The mail directory is made by object id, which the lookup fetches now that the user exists. If
  // the lookup fails, CreateMailDirectory is not called.
  if (KrLookupObjectId(name, OT_USER, id) != KR_SUCCESS || CreateMailDirectory(id, 0) != 0) {
    // The user stands; only its mail directory is missing, which the final message reports.
    StepFailed(Say("Could not make the mail directory of user %s on server %s!", name, dist.name));
    // Say left the text in g_install.message, so the box shows the same words that StepFailed
    // logged. The dialog still closes with IDOK afterwards.
    ShowStatus(HWindow, g_install.message);
  }
  RestoreCursor();
  CloseWindow(IDOK);
}

void InstallDistributionServer(TInstallMainDialog* mainDialog) { TDistInstallRun(mainDialog).Run(); }

// Builds the two dialog templates in code and registers them under the names the dialog
// constructors use, so it must have run before either dialog is opened.
void RegisterDistInstallResources() {
  constexpr DWORD EDIT = WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL;
  constexpr DWORD PUSH = WS_TABSTOP | BS_PUSHBUTTON;
  // The row of three buttons fills the 220 unit width evenly: each is 44 wide with gaps of 22, as
  // in 22 + 44 + 22 = 88 for the second and 88 + 44 + 22 = 154 for the third.
  const auto buttons = [](int y) {
    return std::vector<win::ControlTemplate>{{IDOK, "BorBtn", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 22, y, 44, 16},
                                             {IDCANCEL, "BorBtn", "Cancel", PUSH, 88, y, 44, 16},
                                             {ID_HELP, "BorBtn", "&Help", PUSH, 154, y, 44, 16}};
  };
  const auto dialog = [&](const char* name, const char* caption, int cy, std::vector<win::ControlTemplate> controls) {
    win::DialogTemplate t;
    t.resourceName = name;
    t.caption = caption;
    t.x = 30;
    t.y = 30;
    t.cx = 220;
    t.cy = cy;
    // The buttons sit 22 units above the bottom edge, so a height of 88 puts them at 66. They are
    // appended last because Windows tabs through controls in template order: the edit fields
    // first, then OK, Cancel and Help.
    for (const win::ControlTemplate& button : buttons(cy - 22)) controls.push_back(button);
    t.controls = std::move(controls);
    win::RegisterDialogTemplate(t);
  };
  // The edit texts are the defaults the user starts with: 7 days, 7 days and 10 retries. Pressing
  // OK without typing stores exactly these.
  dialog(DIST_PARAMS_DIALOG, "Distribution Server Install", 88,
         {{-1, "STATIC", "Completed Job Timeout (days):", SS_LEFT, 8, 8, 140, 10},
          {ID_DSINST_COMPLETED, "EDIT", "7", EDIT, 152, 6, 30, 12},
          {-1, "STATIC", "Active Job Timeout (days):", SS_LEFT, 8, 26, 140, 10},
          {ID_DSINST_ACTIVE, "EDIT", "7", EDIT, 152, 24, 30, 12},
          {-1, "STATIC", "Maximum Retry Count:", SS_LEFT, 8, 44, 140, 10},
          {ID_DSINST_RETRIES, "EDIT", "10", EDIT, 152, 42, 30, 12}});
  dialog(CONSOLE_USER_DIALOG, "Console User Selection", 88,
         {{-1, "STATIC", "Enter the Console User Name and Password:", SS_LEFT, 8, 6, 204, 10},
          {-1, "STATIC", "User Name:", SS_LEFT, 8, 26, 70, 10},
          {ID_CUSER_NAME, "EDIT", "", EDIT, 80, 24, 132, 12},
          {-1, "STATIC", "User Password:", SS_LEFT, 8, 44, 70, 10},
          {ID_CUSER_PASSWORD, "EDIT", "", EDIT | ES_PASSWORD, 80, 42, 132, 12}});
}

}  // namespace installer
