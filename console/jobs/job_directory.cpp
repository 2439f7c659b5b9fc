// Making and removing the directories of a job: see job_directory.h.
//
// The removal works on full paths as the DOS layer resolved them and never changes the current
// directory. An entry is taken as itself only when its resolved place is its own name inside the
// directory being removed; anything else (a symbolic link, which the DOS layer would follow) is
// left alone, so nothing outside the tree is ever deleted.
#include "console/jobs/job_directory.h"

#include <filesystem>

#include "platform/dos/dos.h"
#include "platform/format/format.h"

namespace console {
namespace {

struct TRemoval {
  std::vector<std::string>* notRemoved = nullptr;
  int firstFailure = dos::DOS_OK;

  void Failed(const std::string& path, int rc) {
    if (firstFailure == dos::DOS_OK) firstFailure = rc;
    if (notRemoved != nullptr) notRemoved->push_back(path);
  }
};

std::string LastName(const std::string& dosPath) { return dosPath.substr(dosPath.rfind('\\') + 1); }

// Is the resolved entry the entry of that name in the directory whose real place is parentHost?
bool IsOwnEntry(const dos::ResolvedPath& entry, const std::filesystem::path& parentHost, const std::string& name) {
  return entry.hostPath == parentHost / name;
}

void RemoveEntry(const std::string& path, TRemoval& removal);

// Empties the directory (dosPath, real place hostPath) and removes it.
void RemoveTree(const std::string& dosPath, const std::filesystem::path& hostPath, TRemoval& removal) {
  dos::TFindData find;
  for (dos::DosResult rc = dos::FindFirst(dosPath + "\\*.*", dos::ATTR_DIRECTORY, find); rc == dos::DOS_OK;
       rc = dos::FindNext(find)) {
    const std::string name = find.name;
    const std::string child = dosPath + "\\" + name;
    dos::ResolvedPath entry;
    if (dos::DosResult resolved = dos::ResolvePath(child, entry); resolved != dos::DOS_OK) {
      removal.Failed(child, resolved);
    } else if (!IsOwnEntry(entry, hostPath, name)) {
      removal.Failed(child, dos::DOSERR_ACCESS_DENIED);
    } else if (entry.isDirectory) {
      RemoveTree(child, entry.hostPath, removal);
    } else {
      RemoveEntry(child, removal);
    }
  }
  if (dos::DosResult rc = dos::RemoveDirectory(dosPath); rc != dos::DOS_OK) removal.Failed(dosPath, rc);
}

// Deletes a file of the tree; a read-only one is made writable first, as it is the job's own.
void RemoveEntry(const std::string& path, TRemoval& removal) {
  std::uint16_t attributes = 0;
  if (dos::GetFileAttributes(path, attributes) == dos::DOS_OK && (attributes & dos::ATTR_READONLY) != 0)
    dos::SetFileAttributes(path, dos::ATTR_NORMAL);
  if (dos::DosResult rc = dos::DeleteFile(path); rc != dos::DOS_OK) removal.Failed(path, rc);
}

}  // namespace

void MakeDirectoryPath(std::string_view path) {
  for (std::size_t i = 1; i < path.size(); ++i)
    if (path[i] == '\\' && path[i - 1] != ':') dos::MakeDirectory(path.substr(0, i));
  dos::MakeDirectory(path);
}

int RemoveJobDirectory(std::string_view directory, std::vector<std::string>* notRemoved) {
  TRemoval removal{notRemoved};
  dos::ResolvedPath top, parent;
  if (dos::DosResult rc = dos::ResolvePath(directory, top); rc != dos::DOS_OK) {
    removal.Failed(std::string(directory), rc);
    return removal.firstFailure;
  }
  const std::string name = LastName(top.dosPath);
  if (!top.isDirectory || name.empty()) {
    // A file, or the root of a drive: nothing a job directory can be.
    removal.Failed(top.dosPath, top.isDirectory ? dos::DOSERR_ACCESS_DENIED : dos::DOSERR_PATH_NOT_FOUND);
    return removal.firstFailure;
  }
  if (dos::DosResult rc = dos::ResolvePath(top.dosPath + "\\..", parent); rc != dos::DOS_OK) {
    removal.Failed(top.dosPath, rc);
    return removal.firstFailure;
  }
  if (!IsOwnEntry(top, parent.hostPath, name)) {
    removal.Failed(top.dosPath, dos::DOSERR_ACCESS_DENIED);
    return removal.firstFailure;
  }
  RemoveTree(top.dosPath, top.hostPath, removal);
  return removal.firstFailure;
}

void ShowCleanupFailure(HWND window, std::string_view directory) {
  const std::string text = format::Format("The console was unable to cleanup the directory: %s.", {directory});
  MessageBox(window, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace console
