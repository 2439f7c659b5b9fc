// Names, twins and the files of an edit, all through the DOS layer.
#include "workstation/kvepath/edit_files.h"

#include <array>
#include <system_error>

#include "platform/dos/ascii.h"

namespace kvepath {
namespace {

// The order is the order of preference. For an output CONFIG.TMP the first candidate is the output
// itself, so the twin becomes CONFIG.TM1, or CONFIG.TM2 when the input is CONFIG.TM1.
constexpr std::array<std::string_view, 10> TWIN_EXTENSIONS = {"TMP", "TM1", "TM2", "TM3", "TM4",
                                                              "TM5", "TM6", "TM7", "TM8", "TM9"};

// The extension is what follows the last "." of the last name component.
std::string WithExtension(std::string_view name, std::string_view extension) {
  // A dot in a directory name is no extension: "C:\APP.V2\CONFIG" has its last dot before its last
  // separator and becomes "C:\APP.V2\CONFIG.TMP", while "C:\CONFIG.SYS" becomes "C:\CONFIG.TMP".
  const std::size_t componentStart = name.find_last_of("\\/:");
  const std::size_t dot = name.rfind('.');
  const bool hasExtension =
      dot != std::string_view::npos && (componentStart == std::string_view::npos || dot > componentStart);
  std::string result(hasExtension ? name.substr(0, dot) : name);
  result.push_back('.');
  result.append(extension);
  return result;
}

// Two names stand for the same file when their real host paths agree; the comparison ignores
// case because DOS names do, so a twin is never a differently spelled input.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  // weakly_canonical also takes a path whose last part does not exist yet, as with a new twin or
  // output.
  return dos::EqualsIgnoreCase(std::filesystem::weakly_canonical(a, error).string(),
                               std::filesystem::weakly_canonical(b, error).string());
}

}  // namespace

dos::DosResult LocateFile(std::string_view name, TFileLocation& location) {
  if (name.empty()) return dos::DOSERR_FILE_NOT_FOUND;
  dos::ResolvedPath resolved;
  const dos::DosResult result = dos::ResolvePath(name, resolved, dos::ResolveFor::Create);
  if (result != dos::DOS_OK) return result;
  if (resolved.isDirectory) return dos::DOSERR_ACCESS_DENIED;
  // Filled in only on success; a failure leaves the caller's location as it was.
  location = {resolved.dosPath, resolved.hostPath};
  return dos::DOS_OK;
}

dos::DosResult LocateTwin(const TFileLocation& input, const TFileLocation& output, TFileLocation& twin) {
  for (std::string_view extension : TWIN_EXTENSIONS) {
    // Built from the output's name, so the twin sits in the output's directory even when the input
    // is elsewhere.
    const dos::DosResult result = LocateFile(WithExtension(output.name, extension), twin);
    if (result != dos::DOS_OK) return result;
    if (!SameFile(twin.hostPath, input.hostPath) && !SameFile(twin.hostPath, output.hostPath)) return dos::DOS_OK;
  }
  // Here the twin still names the last candidate, which is the input or the output, so a caller
  // must not delete it after a failure.
  return dos::DOSERR_FILE_EXISTS;
}

dos::DosResult CheckReplaceable(const TFileLocation& output) {
  std::uint16_t attributes = 0;
  const dos::DosResult result = dos::GetFileAttributes(output.name, attributes);
  // A missing output is fine, since the edit may create it.
  if (result == dos::DOSERR_FILE_NOT_FOUND) return dos::DOS_OK;
  if (result != dos::DOS_OK) return result;
  return (attributes & dos::ATTR_READONLY) ? dos::DOSERR_ACCESS_DENIED : dos::DOS_OK;
}

TEditFile::~TEditFile() { Close(); }

dos::DosResult TEditFile::OpenForReading(const TFileLocation& location) {
  // The output defaults to the input file, so this handle has to be closed before ReplaceWithTwin
  // runs.
  return dos::OpenFile(location.name, dos::OPEN_READ | dos::SHARE_DENY_WRITE, dosFile_);
}

dos::DosResult TEditFile::CreateForWriting(const TFileLocation& location) {
  return dos::CreateFile(location.name, dos::ATTR_NORMAL, dos::OPEN_WRITE | dos::SHARE_DENY_ALL, false, dosFile_);
}

dos::DosResult TEditFile::Read(char* buffer, std::size_t count, std::size_t& got) {
  return dosFile_.Read(buffer, count, got);
}

dos::DosResult TEditFile::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    if (const dos::DosResult result = dosFile_.Write(bytes.data(), bytes.size(), written); result != dos::DOS_OK)
      return result;
    // A partial write is carried on with the rest (60 of 100 bytes taken leaves 40 for the next
    // pass); only a write that takes nothing counts as a full disk.
    if (written == 0) return dos::DOSERR_DISK_FULL;
    bytes.remove_prefix(written);
  }
  return dos::DOS_OK;
}

// Closing a file that was never opened succeeds, so the exit handler can close both files however
// far OpenFiles got.
dos::DosResult TEditFile::Close() { return dosFile_.IsOpen() ? dosFile_.Close() : dos::DosResult{dos::DOS_OK}; }

dos::DosResult ReplaceWithTwin(const TFileLocation& twin, const TFileLocation& output) {
  return dos::ReplaceFile(twin.name, output.name);
}

dos::DosResult RemoveFile(const TFileLocation& location) { return dos::DeleteFile(location.name); }

}  // namespace kvepath
