// The distribution job builder: see job_builder.h.
//
// Paths inside the job are kept without a drive letter (the console's drive is current), as the
// job control file and the lists name them for the server side. Every path that goes into a
// record field is checked against the field's width before anything is copied.
#include "console/jobs/job_builder.h"

#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "catalogue/catalogue_ids.h"
#include "console/console_state.h"
#include "console/job_admin.h"
#include "console/job_names.h"
#include "console/jobs/copy_file_dialog.h"
#include "console/jobs/job_directory.h"
#include "console/jobs/upgrade.h"
#include "console/messages.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/format/format.h"
#include "platform/win/win.h"

namespace console {
namespace {

constexpr UINT ERROR_STYLE = MB_OK | MB_ICONEXCLAMATION;

ConsoleResult ShowFailure(HWND window, ConsoleResult rc, std::string_view path, std::int32_t number) {
  ShowStringMessage(window, static_cast<UINT>(rc), catalogue::SEVERITY_ERROR, ERROR_STYLE, path, number);
  return rc;
}

std::string_view PackagesDir() { return codec::TextOf(g_console.packagesDir); }

// The end of a list scan: RC_END_OF_FILE is its normal end (RC_OK), any other code a list that
// cannot be read (message 35, RC_READ_FAILED).
ConsoleResult EndOfScan(HWND window, ConsoleResult read, std::string_view listPath) {
  if (read == RC_END_OF_FILE) return RC_OK;
  return ShowFailure(window, RC_READ_FAILED, listPath, RC_READ_FAILED);
}

// "<directory>\<name>" into a path field; RC_OPEN_FAILED (message 33) when it would not fit.
template <std::size_t W>
ConsoleResult SetPathField(HWND window, char (&field)[W], std::string_view directory, std::string_view name) {
  std::string path;
  if (!JoinPath(directory, name, path, W - 1)) return ShowFailure(window, RC_OPEN_FAILED, name, RC_OPEN_FAILED);
  codec::CopyText(field, path);
  return RC_OK;
}

// The source of a package's file whose field holds a bare name of the packages directory or a path.
ConsoleResult PackageSource(HWND window, std::string_view value, std::string& path) {
  if (!PackageFilePath(PackagesDir(), value, path)) return ShowFailure(window, RC_OPEN_FAILED, value, RC_OPEN_FAILED);
  return RC_OK;
}

// The entries of a contents list in order from its start, many to a read: the build goes through
// a list once, so one read serves a run of entries where a seek and a read each would do. An
// entry cut short by the end of the file ends the list, as it does read one at a time.
class TContentsReader {
 public:
  explicit TContentsReader(dos::TDosFile& list) : list_(list) {}

  // RC_OK with the next entry, RC_END_OF_FILE after the last, RC_READ_FAILED.
  ConsoleResult Next(common::ContentsEntry& entry) {
    constexpr std::size_t SIZE = common::CONTENTS_ENTRY_LAYOUT.size;
    if (end_ - start_ < SIZE) {
      std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
      end_ -= start_;
      start_ = 0;
      while (end_ < SIZE) {
        std::size_t got = 0;
        if (list_.Read(buffer_.data() + end_, buffer_.size() - end_, got) != dos::DOS_OK) return RC_READ_FAILED;
        if (got == 0) return RC_END_OF_FILE;
        end_ += got;
      }
    }
    codec::Decode(common::CONTENTS_ENTRY_LAYOUT, std::span<const std::uint8_t>(buffer_.data() + start_, SIZE), entry);
    start_ += SIZE;
    return RC_OK;
  }

 private:
  static constexpr std::size_t ENTRIES_PER_READ = 128;
  dos::TDosFile& list_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(ENTRIES_PER_READ * common::CONTENTS_ENTRY_LAYOUT.size);
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// The job's contents list written many entries to a write, the way the reader above reads the
// package's: one write per copied file cost as much as a quarter of a small file's copy.
class TContentsWriter {
 public:
  explicit TContentsWriter(dos::TDosFile& list) : list_(list) {}

  ConsoleResult Append(const common::ContentsEntry& entry) {
    constexpr std::size_t SIZE = common::CONTENTS_ENTRY_LAYOUT.size;
    if (end_ + SIZE > buffer_.size())
      if (ConsoleResult rc = Flush(); rc != RC_OK) return rc;
    codec::Encode(common::CONTENTS_ENTRY_LAYOUT, entry, std::span<std::uint8_t>(buffer_.data() + end_, SIZE));
    end_ += SIZE;
    return RC_OK;
  }

  // RC_OK once every appended entry is on the file, else RC_WRITE_FAILED.
  ConsoleResult Flush() {
    std::size_t written = 0;
    const dos::DosResult rc = end_ == 0 ? dos::DosResult{dos::DOS_OK} : list_.Write(buffer_.data(), end_, written);
    const bool whole = rc == dos::DOS_OK && written == end_;
    end_ = 0;
    return whole ? RC_OK : RC_WRITE_FAILED;
  }

 private:
  static constexpr std::size_t ENTRIES_PER_WRITE = 128;
  dos::TDosFile& list_;
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(ENTRIES_PER_WRITE * common::CONTENTS_ENTRY_LAYOUT.size);
  std::size_t end_ = 0;
};

// Step 6: the script, copied under its own name.
ConsoleResult CopyScript(HWND window, common::JobControlRecord& job, const std::string& jobDirectory) {
  const std::string_view script = codec::TextOf(job.scriptPath);
  if (script.empty()) return RC_OK;
  std::size_t cut = script.rfind('\\');
  if (cut == std::string_view::npos) cut = script.rfind(':');
  const std::string name = dos::ToUpperAscii(cut == std::string_view::npos ? script : script.substr(cut + 1));
  std::string source;
  if (ConsoleResult rc = PackageSource(window, script, source); rc != RC_OK) return rc;
  common::JobControlRecord copy = job;
  if (ConsoleResult rc = SetPathField(window, copy.scriptPath, jobDirectory, name); rc != RC_OK) return rc;
  if (ConsoleResult rc = CopyFileWithProgress(source, name); rc != RC_OK) return rc;
  job = copy;
  return RC_OK;
}

// Step 9: an upgrade job's settings and contents.
ConsoleResult BuildUpgradeJob(HWND window, common::JobControlRecord& job, const std::string& jobDirectory,
                              const std::string& jobListName) {
  char source[UPGRADE_SOURCE_ROOM] = {};
  if (int result = GetUpgradeInformation(window, jobDirectory, source); result != IDOK) return result;
  std::string imageSource(codec::TextOf(source));
  if (!imageSource.empty() && imageSource.back() == '\\') imageSource.pop_back();
  if (ConsoleResult rc = BuildUpgradeContents(window, jobDirectory, jobListName, imageSource); rc != RC_OK) return rc;
  return SetPathField(window, job.contentsListPath, jobDirectory, jobListName);
}

// Step 10: a package's own files.
ConsoleResult CopyContents(HWND window, std::string_view packageBaseName, common::JobControlRecord& job,
                           const std::string& jobDirectory, const std::string& jobListName) {
  const std::string_view contents = codec::TextOf(job.contentsListPath);
  if (contents.empty()) return RC_OK;
  std::string source;
  if (ConsoleResult rc = PackageSource(window, contents, source); rc != RC_OK) return rc;
  if (ConsoleResult rc = CopyPackageFiles(window, packageBaseName, jobDirectory + "\\FILES", source, jobListName);
      rc != RC_OK)
    return rc;
  return SetPathField(window, job.contentsListPath, jobDirectory, jobListName);
}

// Steps 6 to 11, inside the job directory with the copy window up.
ConsoleResult LayDownJob(HWND window, std::string_view packageBaseName, common::JobControlRecord& job,
                         std::uint16_t jobNumber) {
  const std::string jobDirectory = JobDirectory(jobNumber);
  const std::string jobListName = JobName(jobNumber) + ".SCF";
  if (ConsoleResult rc = CopyScript(window, job, jobDirectory); rc != RC_OK) return rc;

  const std::string listName = dos::ToUpperAscii(BaseNameNoExt(codec::TextOf(job.distributionListPath))) + ".SDF";
  const std::string listSource(codec::TextOf(job.distributionListPath));
  common::JobControlRecord copy = job;
  if (ConsoleResult rc = SetPathField(window, copy.distributionListPath, jobDirectory, listName); rc != RC_OK) return rc;
  if (ConsoleResult rc = CopyDistributionList(window, job, listSource, listName, jobDirectory); rc != RC_OK) return rc;
  codec::CopyText(job.distributionListPath, codec::TextOf(copy.distributionListPath));

  ConsoleResult rc = (job.flags & common::JOB_FLAG_OS_UPGRADE) != 0
                         ? BuildUpgradeJob(window, job, jobDirectory, jobListName)
                         : CopyContents(window, packageBaseName, job, jobDirectory, jobListName);
  if (rc != RC_OK) return rc;

  const std::string controlPath = JobControlPath(g_console.consoleDrive, jobNumber);
  if (rc = WriteJobControlFile(controlPath, job); rc != RC_OK) return ShowFailure(window, rc, controlPath, rc);
  return RC_OK;
}

// Step 5: the modeless copy window, in front of the disabled main window.
TCopyFileDialog* OpenCopyWindow(HWND window) {
  auto* dialog = new TCopyFileDialog(owl::TWindowsObject::FromHandle(window));
  owl::TApplication* application = owl::TApplication::Current();
  if (application != nullptr) {
    if (application->MakeWindow(dialog) == nullptr) return nullptr;
  } else if (!dialog->Create()) {
    delete dialog;
    return nullptr;
  }
  if (window != nullptr) EnableWindow(window, FALSE);
  ShowWindow(dialog->HWindow, SW_SHOW);
  SetActiveWindow(dialog->HWindow);
  PumpWaitingMessages();  // lets it paint before the first copy
  return dialog;
}

void CloseCopyWindow(HWND window) {
  if (g_copyDialog != nullptr && g_copyDialog->HWindow != nullptr) PostMessage(g_copyDialog->HWindow, WM_CLOSE, 0, 0);
  g_copyDialog = nullptr;
  if (window != nullptr) EnableWindow(window, TRUE);
}

void CleanUpFailedJob(HWND window, std::uint16_t jobNumber) {
  const std::string jobs = std::string{g_console.consoleDrive, ':'} + JOBS_DIRECTORY;
  dos::ChangeDirectory(jobs);
  const std::string jobName = JobName(jobNumber);
  if (RemoveJobDirectory(jobs + "\\" + jobName) != 0) ShowCleanupFailure(window, jobName);
}

}  // namespace

ConsoleResult BuildDistributionJob(HWND window, std::string_view packageBaseName, const common::JobControlRecord& job,
                                   std::uint16_t& jobNumber) {
  common::JobControlRecord record = job;
  common::JobAdminRecord admin;
  if (ConsoleResult rc = AllocateJobNumber(g_console.consoleDrive, admin, jobNumber); rc != RC_OK)
    return ShowFailure(window, rc, common::JOB_ADMIN_FILE_PATH, rc);

  dos::SetCurrentDrive(g_console.consoleDrive);
  std::string previousDirectory;
  dos::GetCurrentDirectory(0, previousDirectory);
  const std::string jobDirectory = JobDirectory(jobNumber);
  if (dos::MakeDirectory(jobDirectory) != dos::DOS_OK)
    return ShowFailure(window, RC_DIR_NOT_CREATED, jobDirectory, RC_DIR_NOT_CREATED);

  ConsoleResult rc = RC_OK;
  if (dos::ChangeDirectory(jobDirectory) != dos::DOS_OK) {
    rc = ShowFailure(window, RC_DIR_NOT_CREATED, jobDirectory, RC_DIR_NOT_CREATED);
  } else if (g_copyDialog = OpenCopyWindow(window); g_copyDialog == nullptr) {
    rc = ShowFailure(window, RC_NO_MEMORY, {}, 0);
  } else {
    rc = LayDownJob(window, packageBaseName, record, jobNumber);
  }

  if (rc != RC_OK) CleanUpFailedJob(window, jobNumber);
  dos::ChangeDirectory(previousDirectory);
  CloseCopyWindow(window);
  return rc;
}

// ---- the build steps -------------------------------------------------------------------------

ConsoleResult CopyDistributionList(HWND window, common::JobControlRecord& job, std::string_view sourceListPath,
                                   std::string_view destinationListName, std::string_view jobDirectory) {
  dos::TDosFile source, destination;
  if (OpenDistList(sourceListPath, source) != RC_OK)
    return ShowFailure(window, RC_OPEN_FAILED, sourceListPath, RC_OPEN_FAILED);
  if (CreateDistList(destinationListName, destination) != RC_OK) {
    CloseDistList(source);
    return ShowFailure(window, RC_OPEN_FAILED, destinationListName, RC_OPEN_FAILED);
  }

  const bool upgrade = (job.flags & common::JOB_FLAG_OS_UPGRADE) != 0;
  if (upgrade) job.flags = common::JOB_FLAG_OS_UPGRADE;  // an upgrade is never pushed
  std::uint16_t clientLists = 0;
  ConsoleResult rc = RC_OK;
  for (std::int16_t n = 0; rc == RC_OK && n < INT16_MAX; ++n) {
    common::ServerEntry entry;
    if (rc = ReadServerEntry(source, n, entry); rc != RC_OK) {
      rc = EndOfScan(window, rc, sourceListPath);
      break;
    }
    const std::string_view clientList = codec::TextOf(entry.clientListFile);
    if (upgrade && !clientList.empty()) {
      rc = ShowFailure(window, catalogue::MSG_CLIENT_LIST_IN_UPGRADE, {}, 0);
      break;
    }
    if (upgrade && dos::EqualsIgnoreCase(codec::TextOf(entry.serverName), codec::TextOf(g_console.distServerName))) {
      rc = ShowFailure(window, catalogue::MSG_DIST_SERVER_IN_UPGRADE, codec::TextOf(g_console.distServerName), 0);
      break;
    }
    if (!clientList.empty()) {
      std::string clientSource;
      if (rc = PackageSource(window, clientList, clientSource); rc != RC_OK) break;
      const std::string copyName = "CDF" + HexDigits(clientLists++, 4) + ".CDF";
      if (rc = SetPathField(window, entry.clientListFile, jobDirectory, copyName); rc != RC_OK) break;
      if (rc = CopyFileWithProgress(clientSource, codec::TextOf(entry.clientListFile)); rc != RC_OK) break;
    }
    if (AppendServerEntry(destination, entry) != RC_OK) rc = ShowFailure(window, RC_WRITE_FAILED, destinationListName, RC_WRITE_FAILED);
  }
  CloseDistList(destination);
  CloseDistList(source);
  return rc;
}

ConsoleResult CopyPackageFiles(HWND window, std::string_view packageBaseName, std::string_view filesDirectory,
                               std::string_view sourceContentsList, std::string_view jobContentsListName) {
  dos::TDosFile jobList, source;
  if (CreateContentsList(jobContentsListName, jobList) != RC_OK)
    return ShowFailure(window, RC_OPEN_FAILED, jobContentsListName, RC_OPEN_FAILED);
  if (OpenContentsList(sourceContentsList, source) != RC_OK) {
    CloseContentsList(jobList);
    return ShowFailure(window, RC_OPEN_FAILED, sourceContentsList, RC_OPEN_FAILED);
  }
  MakeDirectoryPath(filesDirectory);

  std::uint16_t sequence = 0;
  ConsoleResult rc = RC_OK;
  TContentsReader entries(source);
  TContentsWriter written(jobList);
  for (std::int16_t n = 0; rc == RC_OK && n < INT16_MAX; ++n) {
    common::ContentsEntry entry;
    if (rc = entries.Next(entry); rc != RC_OK) {
      rc = EndOfScan(window, rc, sourceContentsList);
      break;
    }
    const std::string_view given = codec::TextOf(entry.sourceDirectory);
    std::string directory;
    if (given.find(':') != std::string_view::npos || (!given.empty() && given.front() == '\\'))
      directory = given;
    else if (!given.empty())
      directory = std::string(PACKAGES_DIRECTORY) + "\\" + std::string(packageBaseName) + "\\" + std::string(given);
    if (directory.empty() || directory.back() != '\\') directory += '\\';

    if (codec::TextOf(entry.targetFileName).empty())
      codec::CopyText(entry.targetFileName, codec::TextOf(entry.fileName));
    const std::string_view fileName = codec::TextOf(entry.fileName);
    const std::string sourceFile = directory + std::string(fileName.empty() ? codec::TextOf(entry.targetFileName) : fileName);

    if (!codec::CopyText(entry.sourceDirectory, filesDirectory)) {
      rc = ShowFailure(window, RC_OPEN_FAILED, filesDirectory, RC_OPEN_FAILED);
      break;
    }
    codec::CopyText(entry.fileName, format::Format("%08.08u", {sequence++}));
    const std::string destination = std::string(filesDirectory) + "\\" + std::string(codec::TextOf(entry.fileName));
    if (rc = CopyFileWithProgress(sourceFile, destination); rc != RC_OK) break;
    if (written.Append(entry) != RC_OK) rc = ShowFailure(window, RC_WRITE_FAILED, jobContentsListName, RC_WRITE_FAILED);
  }
  // The entries of the files copied before a failure are kept, as they were when written one by one.
  if (written.Flush() != RC_OK && rc == RC_OK) rc = ShowFailure(window, RC_WRITE_FAILED, jobContentsListName, RC_WRITE_FAILED);
  CloseContentsList(source);
  CloseContentsList(jobList);
  return rc;
}

}  // namespace console
