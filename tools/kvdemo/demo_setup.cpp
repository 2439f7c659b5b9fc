// The demo set-up and the sample files: see demo_setup.h.
#include "tools/kvdemo/demo_setup.h"

#include <cctype>
#include <memory>

#include "platform/dos/ascii.h"
#include "common/database_files.h"
#include "common/job_records.h"
#include "common/server_files.h"
#include "console/job_names.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "installer/database.h"
#include "platform/codec/record_io.h"
#include "platform/dos/dos.h"
#include "platform/netos/server/server.h"
#include "platform/profile/win_profile.h"
#include "platform/recmgr/recmgr.h"
#include "tools/kvdemo/server_access.h"

namespace kvdemo {
namespace {

using netos::TServer;

constexpr const char* JOB_QUEUE_NAME = "KRSD_DIST_JOB_QUEUE";
constexpr std::uint16_t JOB_QUEUE_TYPE = netos::OT_JOB_QUEUE;
constexpr std::uint32_t SECONDS_PER_DAY = 86400;
constexpr std::uint32_t JOB_TIMEOUT_DAYS = 7;
constexpr std::uint16_t MAX_RETRY_COUNT = 10;
constexpr const char* KELVAN_FOLDERS[] = {"\\KELVAN", "\\KELVAN\\PACKAGES", "\\KELVAN\\JOBS", "\\KELVAN\\CONTROL",
                                          "\\KELVAN\\KVDB", "\\KELVAN\\BIN"};

std::string Described(std::string_view what, KrResult rc) { return std::string(what) + " (network result " + std::to_string(rc) + ")"; }

// ---- accounts and the queue -------------------------------------------------------------------

// Made as the network's utilities make a user: a password, EVERYONE's member and equivalent.
KrResult MakeUser(TServer& server, std::string_view name, std::string_view password) {
  if (KrResult rc = server.CreateObject(name, netos::OT_USER, 0, 0x31); rc != KR_SUCCESS) return rc;
  const KrResult steps[] = {
      server.SetObjectPassword(netos::SUPERVISOR_ID, name, netos::OT_USER, "", password),
      server.DefineProperty(name, netos::OT_USER, "GROUPS_I'M_IN", netos::PF_SET, 0x31),
      server.DefineProperty(name, netos::OT_USER, "SECURITY_EQUALS", netos::PF_SET, 0x32),
      server.AddObjectToSet(name, netos::OT_USER, "GROUPS_I'M_IN", "EVERYONE", netos::OT_GROUP),
      server.AddObjectToSet(name, netos::OT_USER, "SECURITY_EQUALS", "EVERYONE", netos::OT_GROUP),
      server.AddObjectToSet("EVERYONE", netos::OT_GROUP, "GROUP_MEMBERS", name, netos::OT_USER),
  };
  for (KrResult rc : steps) {
    if (rc == KR_SUCCESS) continue;
    server.RemoveObject(name, netos::OT_USER);  // no half-made user stays
    return rc;
  }
  return KR_SUCCESS;
}

// A console user is made as the installer makes one: security equivalent to SUPERVISOR, which
// gives the rights the console needs on the server's files.
bool EnsureConsoleUser(TServer& server, std::string_view user, const TPasswordSource& readPassword, TReport& report,
                       std::string& error) {
  netos::ObjectEntry found;
  if (server.LookupObject(user, netos::OT_USER, found) == KR_SUCCESS) {
    report.push_back("User " + found.name + " is there already.");
  } else {
    std::string password;
    if (!readPassword(password)) {
      error = "no password was read for the new user " + netos::UpperName(user);
      return false;
    }
    if (KrResult rc = MakeUser(server, user, password); rc != KR_SUCCESS) {
      error = Described("the user " + netos::UpperName(user) + " could not be made", rc);
      return false;
    }
    report.push_back("User " + netos::UpperName(user) + " made.");
  }
  if (netos::UpperName(user) == "SUPERVISOR") return true;
  const KrResult rc = server.AddObjectToSet(user, netos::OT_USER, "SECURITY_EQUALS", "SUPERVISOR", netos::OT_USER);
  if (rc != KR_SUCCESS && rc != KR_ALREADY_MEMBER) {
    error = Described(netos::UpperName(user) + " could not be made security equivalent to SUPERVISOR", rc);
    return false;
  }
  return true;
}

bool EnsureJobQueue(TServer& server, std::string_view user, TReport& report, std::string& error) {
  netos::ObjectEntry found;
  if (server.LookupObject(JOB_QUEUE_NAME, JOB_QUEUE_TYPE, found) == KR_SUCCESS) {
    report.push_back(std::string("Queue ") + JOB_QUEUE_NAME + " is there already.");
  } else {
    netos::ServerPath folder;
    netos::ObjectId id = 0;
    KrResult rc = server.ResolvePath("SYS:SYSTEM", true, folder);
    if (rc == KR_SUCCESS) rc = server.CreateQueue(JOB_QUEUE_NAME, JOB_QUEUE_TYPE, folder, id);
    if (rc != KR_SUCCESS) {
      error = Described(std::string("the queue ") + JOB_QUEUE_NAME + " could not be made", rc);
      return false;
    }
    report.push_back(std::string("Queue ") + JOB_QUEUE_NAME + " made in SYS:SYSTEM.");
  }
  for (const char* set : {"Q_USERS", "Q_OPERATORS"}) {
    const KrResult rc = server.AddObjectToSet(JOB_QUEUE_NAME, JOB_QUEUE_TYPE, set, user, netos::OT_USER);
    if (rc != KR_SUCCESS && rc != KR_ALREADY_MEMBER) {
      error = Described(netos::UpperName(user) + " could not be added to " + set, rc);
      return false;
    }
  }
  report.push_back(netos::UpperName(user) + " is in Q_USERS and Q_OPERATORS.");
  return true;
}

// ---- the files on the install volume ----------------------------------------------------------

bool MakeFolders(const TBorrowedDrive& drive, std::string& error) {
  for (const char* folder : KELVAN_FOLDERS) {
    const std::string path = drive.Path(folder);
    if (!Exists(path) && dos::MakeDirectory(path) != dos::DOS_OK) {
      error = std::string("the folder SYS:") + folder + " could not be made";
      return false;
    }
  }
  return true;
}

bool WriteJobAdminFile(const TBorrowedDrive& drive, TReport& report, std::string& error) {
  const std::string path = drive.Path(common::JOB_ADMIN_FILE_PATH);
  if (Exists(path)) {
    report.push_back("DISTRIB.JAF is there already; its job counter stays.");
    return true;
  }
  common::JobAdminRecord record;
  record.completedJobTimeout = JOB_TIMEOUT_DAYS * SECONDS_PER_DAY;
  record.activeJobTimeout = JOB_TIMEOUT_DAYS * SECONDS_PER_DAY;
  record.maxRetryCount = MAX_RETRY_COUNT;
  dos::TDosFile file;
  bool written = dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE | dos::SHARE_DENY_ALL, true, file) ==
                 dos::DOS_OK;
  written = written && codec::WriteRecord(file, common::JOB_ADMIN_LAYOUT, record) == dos::DOS_OK;
  written = file.Close() == dos::DOS_OK && written;
  if (!written) {
    error = std::string("SYS:") + common::JOB_ADMIN_FILE_PATH + " could not be written";
    return false;
  }
  report.push_back("DISTRIB.JAF written: job counter 0, timeouts 7 days, 10 retries.");
  return true;
}

bool CreateDatabases(const TBorrowedDrive& drive, TReport& report, std::string& error) {
  const struct {
    const char* file;
    RctStatus (*create)(char drive);
  } databases[] = {
      {common::SERVER_LIST_DB_FILE, installer::CreateServerListDb},
      {common::CLIENT_LIST_DB_FILE, installer::CreateClientListDb},
      {common::CLIENT_MAP_DB_FILE, installer::CreateClientMapDb},
      {common::REPORTS_DB_FILE, installer::CreateReportsDb},
      {common::NODES_DB_FILE, installer::CreateNodesDb},
      {common::ERRORS_DB_FILE, installer::CreateErrorsDb},
  };
  RctStart("");
  int made = 0;
  for (const auto& database : databases) {
    if (Exists(common::DatabasePath(drive.Letter(), database.file))) continue;
    if (const RctStatus status = database.create(drive.Letter()); status != RCT_STATUS_OK) {
      error = std::string("the database ") + database.file + " could not be made (status " + std::to_string(status) + ")";
      RctStop();
      return false;
    }
    ++made;
  }
  RctStop();
  report.push_back("Databases in SYS:\\KELVAN\\KVDB: " + std::to_string(made) + " made, " +
                   std::to_string(std::size(databases) - made) + " there already.");
  return true;
}

// ---- sample files -----------------------------------------------------------------------------

// Writes an empty file of the packages directory unless it exists.
bool TouchPackagesFile(const std::string& packagesDir, std::string_view name) {
  std::string path;
  if (name.empty()) return true;
  if (!console::JoinPath(packagesDir, name, path)) return false;
  if (Exists(path)) return true;
  dos::TDosFile file;
  if (dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE, true, file) != dos::DOS_OK) return false;
  return file.Close() == dos::DOS_OK;
}

std::string UpperCase(std::string text) { return dos::ToUpperAscii(text); }

// A workstation folder for a package: its name's letters and digits, upper case, eight at most.
std::string DirectoryNameOf(std::string_view packageName) {
  std::string name;
  for (char c : packageName)
    if (std::isalnum(static_cast<unsigned char>(c)) && name.size() < 8) name += dos::ToUpperAscii(c);
  return name.empty() ? "PACKAGE" : name;
}

// A small text file; an existing one is kept.
bool WriteSampleFile(const std::string& path, std::string_view text) {
  if (Exists(path)) return true;
  dos::TDosFile file;
  if (dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE, true, file) != dos::DOS_OK) return false;
  std::size_t written = 0;
  const bool whole = file.Write(text.data(), text.size(), written) == dos::DOS_OK && written == text.size();
  return file.Close() == dos::DOS_OK && whole;
}

// The contents list at contentsPath with one entry per sample file, the files in the package's own
// folder. Entries name that folder from the volume's root, without a drive: the console reaches the
// volume under a letter of its own.
bool WriteContentsFixture(const TBorrowedDrive& drive, const std::string& baseName,
                          const TPackageFixture& package, const std::string& contentsPath) {
  const std::string folderOnVolume = std::string(console::PACKAGES_DIRECTORY) + "\\" + baseName;
  const std::string folder = drive.Path(folderOnVolume);
  if (!package.contentsFiles.empty() && !Exists(folder) && dos::MakeDirectory(folder) != dos::DOS_OK) return false;
  dos::TDosFile list;
  if (console::CreateContentsList(contentsPath, list) != console::RC_OK) return false;
  bool written = true;
  const std::string receivePath = "C:\\" + DirectoryNameOf(package.name);
  for (const std::string& name : package.contentsFiles) {
    common::ContentsEntry entry;
    const std::string upper = UpperCase(name);
    written = written && codec::CopyText(entry.sourceDirectory, folderOnVolume) &&
              codec::CopyText(entry.fileName, upper) && codec::CopyText(entry.targetFileName, upper) &&
              codec::CopyText(entry.receivePath, receivePath);
    written = written && WriteSampleFile(folder + "\\" + upper, package.name + " " + package.version + ": " + upper + "\r\n");
    written = written && console::AppendContentsEntry(list, entry) == console::RC_OK;
  }
  console::CloseContentsList(list);
  return written;
}

// Opens the server, borrows a drive for SYS and gives its packages directory.
bool ReachPackages(std::string_view server, std::unique_ptr<TServer>& opened, TBorrowedDrive& drive,
                   std::string& packagesDir, std::string& error) {
  if (!OpenServer(server, opened, error) || !drive.Map(*opened, error)) return false;
  packagesDir = console::PackagesDirectory(drive.Letter());
  if (!Exists(packagesDir)) {
    error = "the server has no SYS:\\KELVAN\\PACKAGES (install it with kvinst first)";
    return false;
  }
  return true;
}

}  // namespace

bool SetUpDistributionServer(std::string_view server, std::string_view consoleUser, const TPasswordSource& password,
                             TReport& report, std::string& error) {
  std::unique_ptr<TServer> opened;
  if (!OpenServer(server, opened, error)) return false;
  if (!EnsureConsoleUser(*opened, consoleUser, password, report, error)) return false;
  if (!EnsureJobQueue(*opened, consoleUser, report, error)) return false;
  {
    TBorrowedDrive drive;
    if (!drive.Map(*opened, error) || !MakeFolders(drive, error) || !WriteJobAdminFile(drive, report, error) ||
        !CreateDatabases(drive, report, error))
      return false;
  }
  report.push_back("The tree SYS:\\KELVAN has PACKAGES, JOBS, CONTROL, KVDB and BIN; the install volume is SYS.");
  const std::string name = netos::UpperName(server);
  if (WriteProfileString("kelvan", "distsrvr", name.c_str()) == 0) {
    error = "WIN.INI could not be written";
    return false;
  }
  report.push_back("WIN.INI of this workstation: [kelvan] distsrvr=" + name + ".");
  return true;
}

bool WritePackageFixture(std::string_view server, const TPackageFixture& package, std::string& fileName,
                         std::string& error) {
  std::unique_ptr<TServer> opened;
  TBorrowedDrive drive;
  std::string packagesDir;
  if (!ReachPackages(server, opened, drive, packagesDir, error)) return false;
  common::JobControlRecord record;
  record.flags = package.flags;
  bool fits = codec::CopyText(record.packageName, package.name) && codec::CopyText(record.version, package.version);
  fits = fits && codec::CopyText(record.scriptPath, package.scriptName) &&
         codec::CopyText(record.contentsListPath, package.contentsListName);
  if (!fits) {
    error = "a text of the package " + package.name + " is too long for its field";
    return false;
  }
  std::string contentsPath;
  const bool newContents = !package.contentsListName.empty() &&
                           console::JoinPath(packagesDir, package.contentsListName, contentsPath) &&
                           !Exists(contentsPath);
  if (!TouchPackagesFile(packagesDir, package.scriptName)) {
    error = "the script of " + package.name + " could not be made";
    return false;
  }
  std::string path;
  if (console::CreatePackageFile(record, packagesDir, path) != console::RC_OK) {
    error = "the package file of " + package.name + " could not be written";
    return false;
  }
  std::string directory;
  console::SplitPath(path, directory, fileName);
  if (newContents && !WriteContentsFixture(drive, console::BaseNameNoExt(fileName), package, contentsPath)) {
    error = "the contents list of " + package.name + " or its files could not be made";
    return false;
  }
  return true;
}

bool HasPackageFiles(std::string_view server, bool& has, std::string& error) {
  std::unique_ptr<TServer> opened;
  TBorrowedDrive drive;
  std::string packagesDir;
  has = false;
  if (!ReachPackages(server, opened, drive, packagesDir, error)) return false;
  dos::TFindData find;
  has = dos::FindFirst(packagesDir + "\\*.JCF", dos::ATTR_NORMAL, find) == dos::DOS_OK;
  return true;
}

bool WriteDistListFixture(std::string_view server, std::string_view listName,
                          const std::vector<TListServerFixture>& servers, std::string& error) {
  std::unique_ptr<TServer> opened;
  TBorrowedDrive drive;
  std::string packagesDir;
  if (!ReachPackages(server, opened, drive, packagesDir, error)) return false;
  std::string path;
  dos::TDosFile list;
  if (!console::JoinPath(packagesDir, UpperCase(std::string(listName)) + ".SDF", path) ||
      console::CreateDistList(path, list) != console::RC_OK) {
    error = "the distribution list " + std::string(listName) + " could not be made";
    return false;
  }
  bool written = true;
  for (const TListServerFixture& target : servers) {
    common::ServerEntry entry;
    written = written && codec::CopyText(entry.serverName, netos::UpperName(target.server));
    if (written && !target.clients.empty()) {
      std::string clientPath = packagesDir;
      dos::TDosFile clients;
      written = console::CreateClientListFile(clientPath, clients) == console::RC_OK;
      for (const std::string& client : target.clients) {
        common::ClientEntry row;
        written = written && codec::CopyText(row.clientName, netos::UpperName(client)) &&
                  console::AppendClientEntry(clients, row) == console::RC_OK;
      }
      if (clients.IsOpen()) console::CloseClientList(clients);
      std::string directory, name;
      console::SplitPath(clientPath, directory, name);
      written = written && codec::CopyText(entry.clientListFile, UpperCase(name));
    }
    written = written && console::AppendServerEntry(list, entry) == console::RC_OK;
  }
  console::CloseDistList(list);
  if (!written) error = "the distribution list " + std::string(listName) + " could not be written whole";
  return written;
}

}  // namespace kvdemo
