// Deleting the files a package or a distribution list names: see package_dir_files.h.
#include "console/app/package_dir_files.h"

#include <string>

#include "catalogue/catalogue_ids.h"
#include "common/job_records.h"
#include "console/console_state.h"
#include "console/messages.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/format/format.h"

namespace console {
namespace {

constexpr const char* DELETE_FAILED_TEXT = "Unable to delete file %s.";
constexpr const char* NAME_REFUSED_TEXT = "\"%s\" is not a file of the packages directory and was not deleted.";

void Report(HWND owner, const char* text, std::string_view insert) {
  MessageBox(owner, format::Format(text, {insert}).c_str(), "Error", MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// A file that is not there counts as deleted.
bool DeleteListedFile(HWND owner, std::string_view path) {
  const dos::DosResult rc = dos::DeleteFile(path);
  // This also covers a client list named by two entries of one distribution list: the second
  // delete finds nothing and still succeeds.
  if (rc == dos::DOS_OK || rc == dos::DOSERR_FILE_NOT_FOUND) return true;
  Report(owner, DELETE_FAILED_TEXT, path);
  return false;
}

bool IsPlainFileName(std::string_view name) {
  // The slash is refused too, since DOS calls accept it as a path separator. Two dots are refused
  // anywhere, so "SETUP.SCR" passes but "A..B" doesn't.
  return !name.empty() && name.find_first_of("\\:/") == std::string_view::npos && name.find("..") == std::string_view::npos;
}

bool DeletePackagesFile(HWND owner, std::string_view name, bool (*acceptable)(std::string_view)) {
  std::string path;
  // The name is tested before it is joined to the directory; a path that cannot be joined gets the
  // same message as a refused name.
  if (!acceptable(name) || !JoinPath(codec::TextOf(g_console.packagesDir), name, path)) {
    Report(owner, NAME_REFUSED_TEXT, name);
    return false;
  }
  return DeleteListedFile(owner, path);
}

bool DeleteDistributionListFiles(HWND owner, std::string_view listName) {
  std::string path;
  // The bare name is tested before the extension is added, because an empty name would otherwise
  // become ".SDF" and no longer look empty.
  if (!IsPlainFileName(listName) ||
      !JoinPath(codec::TextOf(g_console.packagesDir), std::string(listName) + ".SDF", path)) {
    Report(owner, NAME_REFUSED_TEXT, listName);
    return false;
  }
  dos::TDosFile list;
  if (const ConsoleResult rc = OpenDistList(path, list); rc != RC_OK) {
    ShowStringMessage(owner, static_cast<UINT>(rc), catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION, path, rc);
    return false;
  }
  bool allDeleted = true;
  common::ServerEntry entry;
  // The first read that fails ends the loop, whatever its reason. The test i >= 0 stops it when
  // the 16-bit index wraps from 32767 to a negative number.
  for (std::int16_t i = 0; i >= 0 && ReadServerEntry(list, i, entry) == RC_OK; ++i) {
    const std::string_view clientList = codec::TextOf(entry.clientListFile);
    // One refused or failed client list is remembered and the loop goes on with the remaining
    // entries.
    if (!clientList.empty() && !DeletePackagesFile(owner, clientList, IsClientListName)) allDeleted = false;
  }
  CloseDistList(list);
  // The delete stands left of && so that it runs even when a client list could not be deleted; the
  // list file is closed before this.
  return DeleteListedFile(owner, path) && allDeleted;
}

}  // namespace console
