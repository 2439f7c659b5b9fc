// The console's record files: see record_files.h.
//
// Index arithmetic is 32-bit on a signed 16-bit index, so a negative index never reaches a seek.
// Contents lists are opened in binary mode: no field of a valid entry holds a line-end or
// end-of-file byte, so the bytes are those a text stream would write, and an entry that did hold
// one cannot shift the records after it.
#include "console/record_files.h"

#include <vector>

#include "console/job_names.h"
#include "console/path_helpers.h"
#include "platform/codec/record_io.h"
#include "platform/dos/ascii.h"

namespace console {
namespace {

using common::ClientEntry;
using common::ContentsEntry;
using common::JobControlRecord;
using common::ServerEntry;

constexpr std::uint16_t LIST_MODE = dos::OPEN_READ_WRITE | dos::SHARE_DENY_NONE;
// Every entry that counts as an existing name when a new file name is searched.
constexpr std::uint16_t ANY_ENTRY = dos::ATTR_READONLY | dos::ATTR_HIDDEN | dos::ATTR_SYSTEM | dos::ATTR_DIRECTORY;

ConsoleResult OpenWith(std::string_view path, std::uint16_t mode, dos::TDosFile& file) {
  return dos::OpenFile(path, mode, file) == dos::DOS_OK ? RC_OK : RC_OPEN_FAILED;
}

ConsoleResult CreateWith(std::string_view path, std::uint16_t mode, dos::TDosFile& file) {
  return dos::CreateFile(path, dos::ATTR_NORMAL, mode, false, file) == dos::DOS_OK ? RC_OK : RC_OPEN_FAILED;
}

bool SeekToRecord(dos::TDosFile& file, std::int16_t index, std::size_t recordSize) {
  const std::int32_t offset = static_cast<std::int32_t>(index) * static_cast<std::int32_t>(recordSize);
  return offset >= 0 && file.Seek(offset, 0) == dos::DOS_OK;
}

template <typename R, std::size_t N>
ConsoleResult AppendEntry(dos::TDosFile& file, const codec::Layout<R, N>& layout, const R& record) {
  return codec::WriteRecord(file, layout, record) == dos::DOS_OK ? RC_OK : RC_WRITE_FAILED;
}

template <typename R, std::size_t N>
ConsoleResult ReadEntryAt(dos::TDosFile& file, const codec::Layout<R, N>& layout, std::int16_t index, R& record) {
  if (!SeekToRecord(file, index, layout.size)) return RC_READ_FAILED;
  switch (codec::ReadRecord(file, layout, record)) {
    case codec::ReadOutcome::Whole: return RC_OK;
    case codec::ReadOutcome::End:
    case codec::ReadOutcome::Short: return RC_END_OF_FILE;
    case codec::ReadOutcome::Failed: break;
  }
  return RC_READ_FAILED;
}

template <typename R, std::size_t N>
ConsoleResult WriteEntryAt(dos::TDosFile& file, const codec::Layout<R, N>& layout, std::int16_t index,
                           const R& record) {
  if (!SeekToRecord(file, index, layout.size)) return RC_WRITE_FAILED;
  return AppendEntry(file, layout, record);
}

// A family of numbered names: prefix, `digits` hex digits, extension ("KR" 4 ".JCF").
struct TNumberedName {
  std::string_view prefix;
  int digits;
  std::string_view extension;
  std::uint32_t count;  // numbers 0 .. count - 1

  std::string Name(std::uint32_t n) const { return std::string(prefix) + HexDigits(n, digits) + std::string(extension); }

  // The number a directory entry's name stands for, or count when it is none of the family.
  std::uint32_t NumberOf(std::string_view name) const {
    const std::size_t length = prefix.size() + static_cast<std::size_t>(digits) + extension.size();
    if (name.size() != length || !dos::EqualsIgnoreCase(name.substr(0, prefix.size()), prefix) ||
        !dos::EqualsIgnoreCase(name.substr(length - extension.size()), extension))
      return count;
    std::uint32_t value = 0;
    if (!ParseHexDigits(name.substr(prefix.size(), static_cast<std::size_t>(digits)), value)) return count;
    return value < count ? value : count;
  }
};

// Creates the lowest-numbered name of the family that no entry of directory holds. The directory is
// listed once (a name-by-name probe of 65536 names would list it 65536 times), and each create is
// exclusive, so a name that another console took meanwhile is skipped, never overwritten.
ConsoleResult CreateFirstFreeFile(std::string_view directory, const TNumberedName& family, std::uint16_t mode,
                                  ConsoleResult allTaken, std::string& path, dos::TDosFile& file) {
  std::string pattern;
  if (!JoinPath(directory, std::string(family.prefix) + std::string(static_cast<std::size_t>(family.digits), '?') +
                               std::string(family.extension),
                pattern))
    return RC_OPEN_FAILED;

  std::vector<bool> taken(family.count, false);
  dos::TFindData find;
  for (dos::DosResult rc = dos::FindFirst(pattern, ANY_ENTRY, find); rc == dos::DOS_OK; rc = dos::FindNext(find)) {
    const std::uint32_t n = family.NumberOf(find.name);
    if (n < family.count) taken[n] = true;
  }

  for (std::uint32_t n = 0; n < family.count; ++n) {
    if (taken[n]) continue;
    if (!JoinPath(directory, family.Name(n), path)) return RC_OPEN_FAILED;
    const dos::DosResult rc = dos::CreateFile(path, dos::ATTR_NORMAL, mode, true, file);
    if (rc == dos::DOS_OK) return RC_OK;
    if (rc != dos::DOSERR_FILE_EXISTS) return RC_OPEN_FAILED;
  }
  path.clear();
  return allTaken;
}

}  // namespace

// ---- package and job control files -----------------------------------------------------------

ConsoleResult ReadJobControlFile(std::string_view path, JobControlRecord& record) {
  dos::TDosFile file;
  if (OpenWith(path, dos::OPEN_READ | dos::SHARE_COMPAT, file) != RC_OK) return RC_OPEN_FAILED;
  const codec::ReadOutcome outcome = codec::ReadRecord(file, common::JOB_CONTROL_LAYOUT, record);
  file.Close();
  return outcome == codec::ReadOutcome::Whole ? RC_OK : RC_READ_FAILED;
}

ConsoleResult WriteJobControlFile(std::string_view path, const JobControlRecord& record) {
  dos::TDosFile file;
  if (CreateWith(path, dos::OPEN_WRITE | dos::SHARE_COMPAT, file) != RC_OK) return RC_OPEN_FAILED;
  const ConsoleResult rc = AppendEntry(file, common::JOB_CONTROL_LAYOUT, record);
  return file.Close() == dos::DOS_OK ? rc : RC_WRITE_FAILED;
}

ConsoleResult CreatePackageFile(const JobControlRecord& record, std::string_view packagesDir, std::string& path) {
  static constexpr TNumberedName PACKAGE_FILES{"KR", 4, ".JCF", 0x10000};
  dos::TDosFile file;
  const ConsoleResult created =
      CreateFirstFreeFile(packagesDir, PACKAGE_FILES, dos::OPEN_WRITE | dos::SHARE_COMPAT, RC_FILE_EXISTS, path, file);
  if (created != RC_OK) return created;
  ConsoleResult rc = AppendEntry(file, common::JOB_CONTROL_LAYOUT, record);
  if (file.Close() != dos::DOS_OK) rc = RC_WRITE_FAILED;
  if (rc != RC_OK) dos::DeleteFile(path);  // a half-written package would be listed and fail to read
  return rc;
}

// ---- distribution lists ------------------------------------------------------------------------

ConsoleResult CreateDistList(std::string_view path, dos::TDosFile& list) { return CreateWith(path, LIST_MODE, list); }

ConsoleResult OpenDistList(std::string_view path, dos::TDosFile& list) {
  return OpenWith(path, dos::OPEN_READ | dos::SHARE_DENY_NONE, list);
}

ConsoleResult OpenJobDistList(std::string_view jobControlPath, dos::TDosFile& list) {
  JobControlRecord record;
  const ConsoleResult rc = ReadJobControlFile(jobControlPath, record);
  if (rc != RC_OK) return rc;
  return OpenWith(codec::TextOf(record.distributionListPath), LIST_MODE, list);
}

ConsoleResult AppendServerEntry(dos::TDosFile& list, const ServerEntry& entry) {
  return AppendEntry(list, common::SERVER_ENTRY_LAYOUT, entry);
}

ConsoleResult ReadServerEntry(dos::TDosFile& list, std::int16_t index, ServerEntry& entry) {
  return ReadEntryAt(list, common::SERVER_ENTRY_LAYOUT, index, entry);
}

ConsoleResult WriteServerEntryAt(dos::TDosFile& list, std::int16_t index, const ServerEntry& entry) {
  return WriteEntryAt(list, common::SERVER_ENTRY_LAYOUT, index, entry);
}

void CloseDistList(dos::TDosFile& list) { list.Close(); }

// ---- client lists --------------------------------------------------------------------------------

ConsoleResult CreateClientListFile(std::string& path, dos::TDosFile& list) {
  static constexpr TNumberedName CLIENT_LISTS{"CD", 6, ".CDF", 0x1000000};
  dos::ResolvedPath resolved;
  if (dos::ResolvePath(path, resolved) == dos::DOS_OK && resolved.isDirectory) {
    const std::string directory = path;
    return CreateFirstFreeFile(directory, CLIENT_LISTS, LIST_MODE, RC_OPEN_FAILED, path, list);
  }
  return CreateWith(path, LIST_MODE, list);
}

ConsoleResult OpenClientList(std::string_view path, dos::TDosFile& list) { return OpenWith(path, LIST_MODE, list); }

ConsoleResult AppendClientEntry(dos::TDosFile& list, const ClientEntry& entry) {
  return AppendEntry(list, common::CLIENT_ENTRY_LAYOUT, entry);
}

ConsoleResult ReadClientEntry(dos::TDosFile& list, std::int16_t index, ClientEntry& entry) {
  return ReadEntryAt(list, common::CLIENT_ENTRY_LAYOUT, index, entry);
}

ConsoleResult WriteClientEntryAt(dos::TDosFile& list, std::int16_t index, const ClientEntry& entry) {
  return WriteEntryAt(list, common::CLIENT_ENTRY_LAYOUT, index, entry);
}

void CloseClientList(dos::TDosFile& list) { list.Close(); }

// ---- contents lists ------------------------------------------------------------------------------

ConsoleResult CreateContentsList(std::string_view path, dos::TDosFile& list) {
  return CreateWith(path, dos::OPEN_WRITE | dos::SHARE_COMPAT, list);
}

ConsoleResult OpenContentsList(std::string_view path, dos::TDosFile& list) {
  return OpenWith(path, dos::OPEN_READ | dos::SHARE_COMPAT, list);
}

ConsoleResult OpenJobContentsList(std::string_view jobControlPath, dos::TDosFile& list) {
  JobControlRecord record;
  const ConsoleResult rc = ReadJobControlFile(jobControlPath, record);
  if (rc != RC_OK) return rc;
  return OpenContentsList(codec::TextOf(record.contentsListPath), list);
}

ConsoleResult AppendContentsEntry(dos::TDosFile& list, const ContentsEntry& entry) {
  return AppendEntry(list, common::CONTENTS_ENTRY_LAYOUT, entry);
}

ConsoleResult ReadContentsEntry(dos::TDosFile& list, std::int16_t index, ContentsEntry& entry) {
  return ReadEntryAt(list, common::CONTENTS_ENTRY_LAYOUT, index, entry);
}

void CloseContentsList(dos::TDosFile& list) { list.Close(); }

}  // namespace console
