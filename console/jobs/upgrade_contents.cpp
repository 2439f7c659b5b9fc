// The contents of an upgrade job: see upgrade_contents.h and upgrade.h.
//
// The job's list starts with UPGRD.DAT (received with the console's drive letter, the only such
// entry), then FILES.DAT, then every file the image's file list selects, in its order; each file
// is copied into the job's FILES tree through the build's copy window and received under
// \KELVAN\CONTROL\UPGRADE on the target server.
#include "console/jobs/upgrade_contents.h"

#include <array>
#include <cstring>

#include "common/job_records.h"
#include "console/console_state.h"
#include "console/jobs/copy_file_dialog.h"
#include "console/jobs/job_directory.h"
#include "console/jobs/upgrade.h"
#include "console/messages.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "catalogue/catalogue_ids.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"
#include "platform/win/win.h"

namespace console {
namespace {

constexpr UINT ERROR_STYLE = MB_OK | MB_ICONEXCLAMATION;
constexpr std::size_t FIELD_COUNT = 19;
constexpr std::size_t FIELD_ROOM = 256;
// The room of each field with its NUL; longer fields are cut to it.
constexpr std::array<std::size_t, FIELD_COUNT> FIELD_CAPACITY = {13, 12, 24, 256, 13, 2,  256, 100, 12, 15,
                                                                 2,  6,  9,  9,   7,  31, 3,   20,  9};
constexpr std::size_t FIELD_NAME = 0;
constexpr std::size_t FIELD_CLASS = 2;
constexpr std::size_t FIELD_DIRECTORY = 3;
constexpr std::size_t FIELD_NEW_NAME = 4;
constexpr std::size_t FIELD_SELECTED = 6;
constexpr std::size_t HEADER_ROOM = 129;  // the first line with its CR LF

using TImageFields = std::array<std::array<char, FIELD_ROOM>, FIELD_COUNT>;

ConsoleResult ShowFailure(HWND window, ConsoleResult rc, std::string_view path, std::int32_t number) {
  ShowStringMessage(window, static_cast<UINT>(rc), catalogue::SEVERITY_ERROR, ERROR_STYLE, path, number);
  return rc;
}

// "<directory>\<name>", one backslash between them.
std::string Joined(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.empty() || path.back() != '\\') path += '\\';
  path += name;
  return path;
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string_view::npos;
}

// One row of the file list from the cursor: each field up to its comma, double quotes dropped;
// the cursor ends past the line end. A field stops at a line end too, so a row that lacks its last
// comma does not run into the next one.
void SplitCsvLine(const char*& cursor, TImageFields& fields) {
  std::size_t field = 0;
  while (*cursor != '\0' && *cursor != '\r' && *cursor != '\n') {
    std::size_t length = 0;
    for (; *cursor != '\0' && *cursor != ',' && *cursor != '\r' && *cursor != '\n'; ++cursor) {
      if (*cursor == '"' || field >= FIELD_COUNT || length + 1 >= FIELD_CAPACITY[field]) continue;
      fields[field][length++] = *cursor;
    }
    if (*cursor == ',') ++cursor;
    ++field;
  }
  if (*cursor == '\r') ++cursor;
  if (*cursor == '\n') ++cursor;
}

// Up to IMAGE_CHUNK_SIZE bytes (`got`), cut after the last line feed (`text` bytes, then a NUL)
// with the file put back to there. A chunk without a line feed gives no text and stays read.
dos::DosResult ReadImageChunk(dos::TDosFile& file, char* chunk, std::size_t& got, std::size_t& text) {
  if (dos::DosResult rc = file.Read(chunk, IMAGE_CHUNK_SIZE, got); rc != dos::DOS_OK) return rc;
  text = got;
  while (text > 0 && chunk[text - 1] != '\n') --text;
  chunk[text] = '\0';
  if (text == 0 || text == got) return dos::DOS_OK;
  return file.Seek(-static_cast<std::int64_t>(got - text), 1);
}

class TImageContents {
 public:
  TImageContents(HWND window, std::string_view jobDirectory, std::string_view listName, std::string_view imageSource,
                 dos::TDosFile& list)
      : window_(window),
        jobDirectory_(jobDirectory),
        listName_(listName),
        imageSource_(imageSource),
        filesDirectory_(std::string(jobDirectory) + "\\FILES"),
        list_(list) {}

  ConsoleResult Build();

 private:
  // One entry of the job's list, every other field zero; RC_OPEN_FAILED (message 33 naming the
  // path) when a path would not fit its field, RC_WRITE_FAILED (message 36) when it is not written.
  ConsoleResult CheckFits(std::string_view sourceDirectory, std::string_view receivePath);
  ConsoleResult Append(std::string_view sourceDirectory, std::string_view name, std::string_view receivePath);
  ConsoleResult CopyFileList();
  ConsoleResult ReadHeader(dos::TDosFile& file, std::string_view path);
  ConsoleResult CopyImageFile(const TImageFields& fields);

  HWND window_;
  std::string jobDirectory_;
  std::string listName_;
  std::string imageSource_;
  std::string filesDirectory_;
  dos::TDosFile& list_;
};

ConsoleResult TImageContents::CheckFits(std::string_view sourceDirectory, std::string_view receivePath) {
  for (std::string_view path : {sourceDirectory, receivePath})
    if (path.size() > MAX_PATH_TEXT) return ShowFailure(window_, RC_OPEN_FAILED, path, RC_OPEN_FAILED);
  return RC_OK;
}

ConsoleResult TImageContents::Append(std::string_view sourceDirectory, std::string_view name,
                                     std::string_view receivePath) {
  if (ConsoleResult rc = CheckFits(sourceDirectory, receivePath); rc != RC_OK) return rc;
  common::ContentsEntry entry;
  entry.replaceMode = 0;
  codec::CopyText(entry.sourceDirectory, sourceDirectory);
  codec::CopyText(entry.fileName, name);
  codec::CopyText(entry.targetFileName, name);
  codec::CopyText(entry.receivePath, receivePath);
  if (AppendContentsEntry(list_, entry) != RC_OK) return ShowFailure(window_, RC_WRITE_FAILED, listName_, RC_WRITE_FAILED);
  return RC_OK;
}

ConsoleResult TImageContents::CopyFileList() {
  const std::string directory = Joined(filesDirectory_, IMAGE_DIRECTORY);
  if (ConsoleResult rc = CheckFits(directory, UPGRADE_RECEIVE_PATH); rc != RC_OK) return rc;
  MakeDirectoryPath(directory);
  const std::string source = Joined(Joined(imageSource_, IMAGE_DIRECTORY), IMAGE_FILE_LIST);
  if (ConsoleResult rc = CopyFileWithProgress(source, Joined(directory, IMAGE_FILE_LIST)); rc != RC_OK) return rc;
  return Append(directory, IMAGE_FILE_LIST, UPGRADE_RECEIVE_PATH);
}

// The first line, read byte by byte up to its line feed, must name the file list's kind and version;
// one that has no line feed within its 129 bytes is no header either.
ConsoleResult TImageContents::ReadHeader(dos::TDosFile& file, std::string_view path) {
  char header[HEADER_ROOM + 1] = {};
  std::size_t length = 0;
  while (length < HEADER_ROOM) {
    std::size_t got = 0;
    if (file.Read(header + length, 1, got) != dos::DOS_OK) return ShowFailure(window_, RC_READ_FAILED, path, RC_READ_FAILED);
    if (got == 0 || header[length++] == '\n') break;
  }
  const std::string_view line(header, length);
  if (line.empty() || line.back() != '\n') return RC_BAD_IMAGE;
  if (line.find("MASTER DATA FILE") == std::string_view::npos || line.find("VeRsIoN=4.01") == std::string_view::npos)
    return RC_BAD_IMAGE;
  return RC_OK;
}

ConsoleResult TImageContents::CopyImageFile(const TImageFields& fields) {
  const std::string_view name = fields[FIELD_NEW_NAME][0] != '\0' ? fields[FIELD_NEW_NAME].data() : fields[FIELD_NAME].data();
  const std::string_view given = fields[FIELD_DIRECTORY].data();
  const std::string directory = given.empty() ? std::string() : ResolveImagePath(IMAGE_DIRECTORY, given);

  const bool wanted = fields[FIELD_SELECTED][0] != '\0' || dos::EqualsIgnoreCase(fields[FIELD_CLASS].data(), "SER") ||
                      directory.find("CLIENT") != std::string::npos;
  if (!wanted) return RC_OK;

  // The list comes with the image, from outside: what it names must stay in the image and in FILES.
  if (!IsPlainName(name) || !StaysInside(directory)) {
    const std::string text = "The installation image's file list names a file outside the image: " +
                             (given.empty() ? std::string(name) : Joined(given, name)) + ".";
    MessageBox(window_, text.c_str(), "Error", ERROR_STYLE);
    return RC_READ_FAILED;
  }

  const std::string source = Joined(directory.empty() ? imageSource_ : Joined(imageSource_, directory), name);
  const std::string destination = directory.empty() ? filesDirectory_ : Joined(filesDirectory_, directory);
  const std::string receivePath = std::string(UPGRADE_RECEIVE_PATH) + "\\FILES\\" + directory;
  if (ConsoleResult rc = CheckFits(destination, receivePath); rc != RC_OK) return rc;
  MakeDirectoryPath(destination);
  if (ConsoleResult rc = CopyFileWithProgress(source, Joined(destination, name)); rc != RC_OK) return rc;
  return Append(destination, name, receivePath);
}

ConsoleResult TImageContents::Build() {
  const std::string settingsReceivePath = std::string{g_console.consoleDrive, ':'} + UPGRADE_RECEIVE_PATH;
  if (ConsoleResult rc = Append(jobDirectory_, "UPGRD.DAT", settingsReceivePath); rc != RC_OK) return rc;
  dos::MakeDirectory(filesDirectory_);
  if (g_copyDialog != nullptr) SetActiveWindow(g_copyDialog->HWindow);
  if (ConsoleResult rc = CopyFileList(); rc != RC_OK) return rc;

  const std::string fileListPath = Joined(Joined(imageSource_, IMAGE_DIRECTORY), IMAGE_FILE_LIST);
  dos::TDosFile file;
  if (dos::DosResult rc = dos::OpenFile(fileListPath, dos::OPEN_READ | dos::SHARE_DENY_NONE, file); rc != dos::DOS_OK)
    return ShowFailure(window_, RC_OPEN_FAILED, fileListPath, rc);
  if (ConsoleResult rc = ReadHeader(file, fileListPath); rc != RC_OK) return rc;

  std::array<char, IMAGE_CHUNK_SIZE + 1> chunk;
  std::size_t got = IMAGE_CHUNK_SIZE, text = 0;
  while (got == IMAGE_CHUNK_SIZE) {
    if (ReadImageChunk(file, chunk.data(), got, text) != dos::DOS_OK)
      return ShowFailure(window_, RC_READ_FAILED, fileListPath, RC_READ_FAILED);
    // A full chunk without a line end is a line too long to be a row of the list.
    if (got == IMAGE_CHUNK_SIZE && text == 0)
      return ShowFailure(window_, RC_READ_FAILED, fileListPath, RC_READ_FAILED);
    const char* cursor = chunk.data();
    while (*cursor != '\0' && std::strchr(cursor, ',') != nullptr) {
      TImageFields fields{};
      SplitCsvLine(cursor, fields);
      if (ConsoleResult rc = CopyImageFile(fields); rc != RC_OK) return rc;
    }
  }
  return RC_OK;
}

}  // namespace

std::string ResolveImagePath(std::string_view base, std::string_view relativePath) {
  constexpr std::string_view UP = "..\\";
  if (!relativePath.empty() && relativePath.front() == '\\') return std::string(relativePath);
  if (relativePath.find(UP) == std::string_view::npos) return Joined(base, relativePath);
  std::string result(base);
  std::size_t after = 0;
  for (std::size_t at = relativePath.find(UP); at != std::string_view::npos; at = relativePath.find(UP, after)) {
    const std::size_t cut = result.rfind('\\');
    result.erase(cut == std::string::npos ? 0 : cut);
    after = at + UP.size();
  }
  const std::string_view remainder = relativePath.substr(after);
  if (result.empty()) return std::string(remainder);
  if (remainder.empty()) return result;
  return result + "\\" + std::string(remainder);
}

bool StaysInside(std::string_view relativePath) {
  if (!relativePath.empty() && (relativePath.front() == '\\' || relativePath.front() == '/')) return false;
  if (relativePath.find(':') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    std::size_t end = relativePath.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = relativePath.size();
    if (relativePath.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

ConsoleResult BuildUpgradeContents(HWND window, std::string_view jobDirectory, std::string_view jobContentsListName,
                                   std::string_view imageSource) {
  dos::TDosFile list;
  if (CreateContentsList(jobContentsListName, list) != RC_OK)
    return ShowFailure(window, RC_OPEN_FAILED, jobContentsListName, RC_OPEN_FAILED);
  const ConsoleResult rc = TImageContents(window, jobDirectory, jobContentsListName, imageSource, list).Build();
  CloseContentsList(list);
  return rc;
}

}  // namespace console
