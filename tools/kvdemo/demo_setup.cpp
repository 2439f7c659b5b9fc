// The sample files: see demo_setup.h.
#include "tools/kvdemo/demo_setup.h"

#include <cctype>
#include <memory>

#include "platform/dos/ascii.h"
#include "common/job_records.h"
#include "common/server_files.h"
#include "console/job_names.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "platform/codec/record_io.h"
#include "platform/dos/dos.h"
#include "platform/netos/server/server.h"
#include "tools/kvdemo/server_access.h"

namespace kvdemo {
namespace {

using netos::TServer;

// ---- sample files -----------------------------------------------------------------------------

// Writes an empty file of the packages directory unless it exists.
bool TouchPackagesFile(const std::string& packagesDir, std::string_view name) {
  std::string path;
  // A package may name no script; an empty name then counts as success and nothing is made.
  if (name.empty()) return true;
  if (!console::JoinPath(packagesDir, name, path)) return false;
  // Checked before CreateFile, so a script already in the directory keeps its contents.
  if (Exists(path)) return true;
  dos::TDosFile file;
  if (dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE, true, file) != dos::DOS_OK) return false;
  return file.Close() == dos::DOS_OK;
}

std::string UpperCase(std::string text) { return dos::ToUpperAscii(text); }

// A workstation folder for a package: its name's letters and digits, upper case, eight at most.
std::string DirectoryNameOf(std::string_view packageName) {
  // "Ledger 2.10" gives "LEDGER21": the space and the dot are dropped, and the final 0 falls past
  // the eighth character. The cast to unsigned char is needed because isalnum is undefined for
  // negative char values.
  std::string name;
  for (char c : packageName)
    if (std::isalnum(static_cast<unsigned char>(c)) && name.size() < 8) name += dos::ToUpperAscii(c);
  // A name without a single ASCII letter or digit, such as "---", would leave the path at the bare
  // drive root, so a fixed folder name stands in.
  return name.empty() ? "PACKAGE" : name;
}

// A small text file; an existing one is kept.
bool WriteSampleFile(const std::string& path, std::string_view text) {
  if (Exists(path)) return true;
  dos::TDosFile file;
  if (dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE, true, file) != dos::DOS_OK) return false;
  std::size_t written = 0;
  // A short write counts as a failure even when the DOS call itself reports success. The result is
  // kept rather than returned here so that the file is closed on both outcomes.
  const bool whole = file.Write(text.data(), text.size(), written) == dos::DOS_OK && written == text.size();
  return file.Close() == dos::DOS_OK && whole;
}

// The contents list at contentsPath with one entry per sample file, the files in the package's own
// folder. Entries name that folder from the volume's root, without a drive: the console reaches the
// volume under a letter of its own.
bool WriteContentsFixture(const TBorrowedDrive& drive, const std::string& baseName,
                          const TPackageFixture& package, const std::string& contentsPath) {
  // The same folder in two forms: with base name KR0003 and drive Z, the entries get the path from
  // the volume's root ending in "\KR0003", while this process makes the files through the "Z:"
  // form.
  const std::string folderOnVolume = std::string(console::PACKAGES_DIRECTORY) + "\\" + baseName;
  const std::string folder = drive.Path(folderOnVolume);
  // The folder is made only when there are files to put in it, and before the list is created, so
  // a failure here leaves no contents list behind. With no files the list is still created, just
  // without entries.
  if (!package.contentsFiles.empty() && !Exists(folder) && dos::MakeDirectory(folder) != dos::DOS_OK) return false;
  dos::TDosFile list;
  if (console::CreateContentsList(contentsPath, list) != console::RC_OK) return false;
  // Once this turns false, the && chains below skip the copying, writing and appending for the
  // remaining names, but the loop runs out normally so that the list is still closed.
  bool written = true;
  const std::string receivePath = "C:\\" + DirectoryNameOf(package.name);
  for (const std::string& name : package.contentsFiles) {
    common::ContentsEntry entry;
    const std::string upper = UpperCase(name);
    // CopyText answers false when a text does not fit its field, so an overlong name or path fails
    // the whole list instead of being recorded cut short.
    written = written && codec::CopyText(entry.sourceDirectory, folderOnVolume) &&
              codec::CopyText(entry.fileName, upper) && codec::CopyText(entry.targetFileName, upper) &&
              codec::CopyText(entry.receivePath, receivePath);
    // The file is written before its entry is appended, so no entry is added for a file that could
    // not be made. For README.TXT of package "Ledger" version "2.1" the text is "Ledger 2.1:
    // README.TXT" and a line end.
    written = written && WriteSampleFile(folder + "\\" + upper, package.name + " " + package.version + ": " + upper + "\r\n");
    written = written && console::AppendContentsEntry(list, entry) == console::RC_OK;
  }
  console::CloseContentsList(list);
  return written;
}

// Opens the server, borrows a drive for SYS and gives its packages directory.
bool ReachPackages(std::string_view server, std::unique_ptr<TServer>& opened, TBorrowedDrive& drive,
                   std::string& packagesDir, std::string& error) {
  // Server and drive belong to the caller, because packagesDir starts with the borrowed letter and
  // is usable only while that mapping lasts. The || keeps Map from running on a server that did
  // not open.
  if (!OpenServer(server, opened, error) || !drive.Map(*opened, error)) return false;
  packagesDir = console::PackagesDirectory(drive.Letter());
  if (!Exists(packagesDir)) {
    error = "the server has no SYS:\\KELVAN\\PACKAGES (install it with kvinst first)";
    return false;
  }
  return true;
}

}  // namespace

// The order of steps matters: the texts are checked first, then the script is made, then the
// package file, and last the contents list, whose folder takes the base name that the package file
// was given.
bool WritePackageFixture(std::string_view server, const TPackageFixture& package, std::string& fileName,
                         std::string& error) {
  // Declared before the drive on purpose: locals are destroyed in reverse order, so the letter is
  // given back while the server object still exists.
  std::unique_ptr<TServer> opened;
  TBorrowedDrive drive;
  std::string packagesDir;
  if (!ReachPackages(server, opened, drive, packagesDir, error)) return false;
  common::JobControlRecord record;
  record.flags = package.flags;
  // All four texts are fitted into the record before anything is written on the server, so an
  // overlong one leaves the packages directory unchanged.
  bool fits = codec::CopyText(record.packageName, package.name) && codec::CopyText(record.version, package.version);
  fits = fits && codec::CopyText(record.scriptPath, package.scriptName) &&
         codec::CopyText(record.contentsListPath, package.contentsListName);
  if (!fits) {
    error = "a text of the package " + package.name + " is too long for its field";
    return false;
  }
  std::string contentsPath;
  // An existing contents list is left alone, and then contentsFiles is not used either: neither
  // the folder nor the sample files are made.
  const bool newContents = !package.contentsListName.empty() &&
                           console::JoinPath(packagesDir, package.contentsListName, contentsPath) &&
                           !Exists(contentsPath);
  // Made before the package file, so that a failure here does not leave a package file naming a
  // script that is missing.
  if (!TouchPackagesFile(packagesDir, package.scriptName)) {
    error = "the script of " + package.name + " could not be made";
    return false;
  }
  std::string path;
  // CreatePackageFile chooses the file's name and hands the full path back in `path`; the caller's
  // fileName and the folder of the sample files are both taken from it.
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
  // Set before the server is reached, so the caller has a defined value on failure too. The return
  // value tells whether the question could be answered, `has` is the answer.
  has = false;
  if (!ReachPackages(server, opened, drive, packagesDir, error)) return false;
  dos::TFindData find;
  // One match settles it, so the search is not carried on.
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
  // The list name is put in upper case before the extension is added: "north" becomes "NORTH.SDF".
  // JoinPath has to succeed before CreateDistList gets the path.
  if (!console::JoinPath(packagesDir, UpperCase(std::string(listName)) + ".SDF", path) ||
      console::CreateDistList(path, list) != console::RC_OK) {
    error = "the distribution list " + std::string(listName) + " could not be made";
    return false;
  }
  bool written = true;
  for (const TListServerFixture& target : servers) {
    common::ServerEntry entry;
    written = written && codec::CopyText(entry.serverName, netos::UpperName(target.server));
    // A server without clients gets no client list file, and its entry's clientListFile field is
    // left untouched.
    if (written && !target.clients.empty()) {
      // This goes in as the directory and comes back as the full path of the new client list,
      // which is why it is a fresh copy for each server.
      std::string clientPath = packagesDir;
      dos::TDosFile clients;
      written = console::CreateClientListFile(clientPath, clients) == console::RC_OK;
      for (const std::string& client : target.clients) {
        common::ClientEntry row;
        written = written && codec::CopyText(row.clientName, netos::UpperName(client)) &&
                  console::AppendClientEntry(clients, row) == console::RC_OK;
      }
      // Reached after a failed creation as well, when there is no open file to close.
      if (clients.IsOpen()) console::CloseClientList(clients);
      std::string directory, name;
      console::SplitPath(clientPath, directory, name);
      written = written && codec::CopyText(entry.clientListFile, UpperCase(name));
    }
    // The server's entry is appended last, after its client list has been filled and closed, so an
    // entry is not added for a client list that failed partway.
    written = written && console::AppendServerEntry(list, entry) == console::RC_OK;
  }
  console::CloseDistList(list);
  if (!written) error = "the distribution list " + std::string(listName) + " could not be written whole";
  return written;
}

}  // namespace kvdemo
