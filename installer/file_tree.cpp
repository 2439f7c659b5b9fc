// The server file tree, the copy plan and the server text-file edits: see file_tree.h.
#include "installer/file_tree.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "installer/install_log.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "installer/server_connection.h"
#include "installer/status_window.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"
#include "platform/win/lzexpand.h"
#include "platform/win/win.h"

namespace installer {

// Builds a server's directories and fills them from the file lists. A distribution-server install
// copies twice: from the installer's directory into the image, then from the image into the live
// tree; a staging install does only the second stage, reading the distribution server's image. The
// plan calls the list copy, which calls the single-file copy; a cancel travels back up as
// INSTALL_CANCELLED and ends the run, while a failed file sets the error flag in g_install and the
// next file follows. This flag redirects targets into the image, so it must be off before live
// copies start.
bool g_copyIntoImage = false;
// CopyFileLists sets it back to 1, CopyOneFile raises it when a source is missing, and the
// diskette dialog prints it.
std::uint16_t g_diskNumber = 1;

namespace {

// Both the server name and the line it is compared with are cut to this length, so a longer name
// still matches its own earlier entry.
constexpr std::size_t NAME_LIST_NAME_LIMIT = 8;
// The copy's name in the target's directory until it is whole.
constexpr const char* COPY_TEMP_NAME = "KVCOPY.$$$";

// Any type other than SERVER_TYPE_DIST gives the staging server.
const TServerState& ServerOf(int type) { return type == SERVER_TYPE_DIST ? g_install.dist : g_install.staging; }

// The format must hold exactly one %s, for the path. The text is built in the shared
// g_install.message, so whatever that buffer held before is lost.
void LogAndFlag(const char* format, const char* path) {
  std::snprintf(g_install.message, sizeof g_install.message, format, path);
  WriteInstallLog(g_install.message);
  g_install.errorFlag = 1;
}

enum class TreeRoot { Volume, Sys };
enum class TreeFor { Both, Dist, BothNotVersion4 };
struct TTreeEntry {
  const char* directory;
  TreeRoot root;
  TreeFor for_;
};

// The order matters: DOS makes one directory level at a time, so a parent stands before its
// children, as KELVAN\KVINST does before KELVAN\KVINST\SYSTEM and that before its 40 and 312. A
// new entry must come after its parent.
constexpr TTreeEntry TREE[] = {
    {"KELVAN", TreeRoot::Volume, TreeFor::Both},
    {"SYSTEM\\DR", TreeRoot::Sys, TreeFor::BothNotVersion4},
    {"SYSTEM\\QTB", TreeRoot::Sys, TreeFor::BothNotVersion4},
    {"KELVAN\\JOBS", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\CONTROL", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\KVDB", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\BIN", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\SYSTEM", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\SYSTEM\\40", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\SYSTEM\\312", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\SYSTEM\\QTB", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\SYSTEM\\DR", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\BIN", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\CONTROL", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\CONTROL\\UPGRADE", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\WINUSER", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\KVDB", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\PACKAGES", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\PACKAGES\\DOSUPG", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\CODE", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\DISTRIB", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\USER", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\OS2CODE", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\OS2USER", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\KVINST\\KELVAN\\WINCODE", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\PACKAGES", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\PACKAGES\\DOSUPG", TreeRoot::Volume, TreeFor::Dist},
    {"KELVAN\\CONTROL\\UPGRADE", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\CODE", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\DISTRIB", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\DISTRIB\\RECV", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\DISTRIB\\JOBS", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\SHARED", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\USER", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\UPDATE", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\OS2CODE", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\OS2USER", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\WINCODE", TreeRoot::Volume, TreeFor::Both},
    {"KELVAN\\WINUSER", TreeRoot::Volume, TreeFor::Both},
};

// True for a directory as well as a file; any error while asking counts as not there.
bool Exists(const char* path) {
  std::uint16_t attributes = 0;
  return dos::GetFileAttributes(path, attributes) == dos::DOS_OK;
}

// Clears the read-only attribute of an existing file.
void MakeWritable(const char* path) {
  std::uint16_t attributes = 0;
  if (dos::GetFileAttributes(path, attributes) == dos::DOS_OK && (attributes & dos::ATTR_READONLY) != 0)
    dos::SetFileAttributes(path, attributes & ~dos::ATTR_READONLY);
}

// The lines of a text file without their line ends; false when it cannot be read.
bool ReadLines(const char* path, std::vector<std::string>& lines) {
  // The whole file is read before it is split, so a read error leaves the caller's lines
  // untouched. An empty file is a success with no lines.
  dos::TDosFile file;
  if (dos::OpenFile(path, dos::OPEN_READ, file) != dos::DOS_OK) return false;
  std::string text;
  char block[4096];
  for (;;) {
    std::size_t got = 0;
    if (file.Read(block, sizeof block, got) != dos::DOS_OK) return false;
    if (got == 0) break;
    text.append(block, got);
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // A last line without a line end still counts. "A\r\nB" gives "A" and "B", and a line end at
    // the very end of the file adds no empty line after it.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

// The result points into the caller's characters, which must outlive it.
std::string_view Cut(std::string_view text, std::size_t limit) { return text.substr(0, std::min(text.size(), limit)); }

// Whole-line compare, blanks at the end of a line not counted: "KVDIST2" does not hold "KVDIST".
bool HoldsName(const std::vector<std::string>& lines, std::string_view name) {
  for (std::string_view line : lines) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    // The line is cut as the name was: a line "KVDISTRIBUTE" becomes "KVDISTRI" and matches a
    // server name cut to the same eight characters.
    if (dos::EqualsIgnoreCase(Cut(line, NAME_LIST_NAME_LIMIT), name)) return true;
  }
  return false;
}

// The name after the last non-line-end character, over the trailing line ends; at offset 0 when
// there is none. Nothing is written after the name.
bool AppendName(const char* path, std::string_view name) {
  // An existing file is opened in place to keep its entries; it is created only when that open
  // fails.
  dos::TDosFile file;
  if (dos::OpenFile(path, dos::OPEN_READ_WRITE, file) != dos::DOS_OK &&
      dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE, false, file) != dos::DOS_OK)
    return false;
  std::uint64_t size = 0;
  if (file.GetSize(size) != dos::DOS_OK) return false;
  std::uint64_t end = size;
  // Steps back one byte at a time over CR and LF. For "A\r\n\r\n" end goes from 5 to 1, so the new
  // name follows "A" directly on the next line; a file of nothing but line ends goes down to 0.
  while (end > 0) {
    char c = 0;
    std::size_t got = 0;
    if (file.Seek(static_cast<std::int64_t>(end - 1), 0) != dos::DOS_OK || file.Read(&c, 1, got) != dos::DOS_OK ||
        got != 1)
      return false;
    if (c != '\r' && c != '\n') break;
    --end;
  }
  std::string text = end == 0 ? std::string(name) : "\r\n" + std::string(name);
  std::size_t written = 0;
  // The cut comes before the write because the new text can be shorter than the line ends it
  // replaces, which would otherwise leave stray bytes behind the name.
  if (file.Seek(static_cast<std::int64_t>(end), 0) != dos::DOS_OK || file.Truncate(end) != dos::DOS_OK ||
      file.Write(text.data(), text.size(), written) != dos::DOS_OK || written != text.size())
    return false;
  // The close is checked too, since an error that shows up only then would otherwise pass for
  // success.
  return file.Close() == dos::DOS_OK;
}

int RunNewDiskDialog(owl::TWindowsObject* parent) {
  auto* dialog = new TNewDiskDialog(parent);
  // ExecDialog of the application object destroys the dialog after running it; without an
  // application the dialog is run and deleted here.
  if (owl::TApplication* app = owl::TApplication::Current(); app != nullptr) return app->ExecDialog(dialog);
  const int result = dialog->Execute();
  delete dialog;
  return result;
}

}  // namespace

FileListId VersionFileList() {
  // The 4.x flag is tested first and wins if both flags are set; with neither set the 3.11 list is
  // used.
  if (g_install.version4) return FILE_LIST_OS_MODULES_40;
  if (g_install.version312) return FILE_LIST_OS_MODULES_312;
  return FILE_LIST_OS_MODULES_311;
}

// Walks TREE from top to bottom and reports progress after each directory, so a cancel takes
// effect after the current one is made. Directories made before the cancel stay on the server.
int CreateDirectoryTree(int type, TInstallStatusDialog* status) {
  const TServerState& server = ServerOf(type);
  char line1[MESSAGE_ROOM];
  std::snprintf(line1, sizeof line1, "Server:  %s", server.name);
  for (const TTreeEntry& entry : TREE) {
    if (entry.for_ == TreeFor::Dist && type != SERVER_TYPE_DIST) continue;
    if (entry.for_ == TreeFor::BothNotVersion4 && g_install.version4) continue;
    char path[80];
    std::snprintf(path, sizeof path, "%c:\\%s", entry.root == TreeRoot::Sys ? server.sysDrive : server.volumeDrive,
                  entry.directory);
    // An existing directory is what we want; one that cannot be made would leave the install
    // short without a word, so it counts as a failed step.
    std::uint16_t attributes = 0;
    // DOS also refuses to make a directory that exists, so the attributes decide what the refusal
    // meant. A plain file with the same name fails the directory test and is logged as an error.
    if (dos::MakeDirectory(path) != dos::DOS_OK &&
        (dos::GetFileAttributes(path, attributes) != dos::DOS_OK || (attributes & dos::ATTR_DIRECTORY) == 0))
      LogAndFlag("Could not create directory %s!", path);
    std::snprintf(g_install.message, sizeof g_install.message, "Creating Directory:  %s", path);
    WriteInstallLog(g_install.message);
    if (UpdateInstallStatus(status, line1, g_install.message) == INSTALL_CANCELLED) return INSTALL_CANCELLED;
  }
  return 0;
}

// Runs the lists in a fixed order: the image first for a distribution server, then its own lists,
// then those both server types get. Once a cancel clears going, the && chains start no further
// list.
int CopyFileLists(HWND owner, int type, TInstallStatusDialog* status, owl::TWindowsObject* parent) {
  g_diskNumber = 1;
  const FileListId versionList = VersionFileList();
  g_copyIntoImage = false;
  const TServerState& dist = g_install.dist;
  const TServerState& target = ServerOf(type);
  char imageRoot[32];
  // The image is on the distribution server's volume for both types, so that drive must be mapped
  // during a staging install too.
  std::snprintf(imageRoot, sizeof imageRoot, "%c:KELVAN\\KVINST\\", dist.volumeDrive);

  struct TStep {
    const char* source;
    char drive;
    FileListId list;
  };
  auto run = [&](std::initializer_list<TStep> steps) {
    for (const TStep& step : steps) {
      // A staging server that retains its user files keeps its existing configuration files, so
      // this list is passed over. A distribution server gets it regardless.
      if (step.list == FILE_LIST_SERVER_CONFIG && type == SERVER_TYPE_STAGING && g_install.retainUserFiles) continue;
      if (CopyFileList(owner, step.source, step.drive, step.list, status, parent) == INSTALL_CANCELLED) return false;
    }
    return true;
  };
  bool going = true;
  if (type == SERVER_TYPE_DIST) {
    // From here targets land below the image directory, while sources come from the installer's
    // own directory.
    g_copyIntoImage = true;
    const char* own = g_install.installDir;
    for (FileListId list : ImageCopyOrder()) {
      if (CopyFileList(owner, own, dist.volumeDrive, list, status, parent) == INSTALL_CANCELLED) {
        going = false;
        break;
      }
    }
    // Cleared after a cancel as well as after success. Left on, the copies below would write back
    // into the image they read from.
    g_copyIntoImage = false;
    going = going && run({{imageRoot, dist.volumeDrive, FILE_LIST_ROOT_FILES},
                          {imageRoot, dist.sysDrive, FILE_LIST_DIST_MODULES},
                          {imageRoot, dist.volumeDrive, FILE_LIST_CONSOLE},
                          {imageRoot, dist.volumeDrive, FILE_LIST_PACKAGES}});
  }
  going = going && run({{imageRoot, target.sysDrive, FILE_LIST_STAGING_MODULES},
                        {imageRoot, target.sysDrive, versionList},
                        {imageRoot, target.volumeDrive, FILE_LIST_DOS_CODE},
                        {imageRoot, target.volumeDrive, FILE_LIST_SERVER_CONFIG},
                        {imageRoot, target.volumeDrive, FILE_LIST_OS2_CODE},
                        {imageRoot, target.volumeDrive, FILE_LIST_USER_FILES}});
  if (!going) return INSTALL_CANCELLED;
  // The names are added after the last list, so no copy of this run can overwrite the edited
  // files. The name is the distribution server's, the drive the target server's.
  AddDistServerToUserLists(dist.name, target.volumeDrive);
  return 0;
}

// Only a cancel stops the list. A -1 from CopyOneFile is passed over because that method has
// already logged the failure and set the error flag, so one bad file doesn't hold up the rest.
int CopyFileList(HWND owner, const char* sourceRoot, char targetDrive, FileListId id, TInstallStatusDialog* status,
                 owl::TWindowsObject* parent) {
  std::string targetRoot = std::string(1, targetDrive) + ":\\";
  if (g_copyIntoImage) targetRoot += IMAGE_DIRECTORY;
  // The operating-system modules may already be on the server in a later version, so these lists
  // replace a file only when the source has a later stamp.
  const bool onlyWhenNewer =
      id == FILE_LIST_OS_MODULES_311 || id == FILE_LIST_OS_MODULES_40 || id == FILE_LIST_OS_MODULES_312;
  for (const char* path : FileListPaths(id)) {
    std::string target = targetRoot + path;
    // Outside the image a version's modules land in SYSTEM itself.
    const char* versionDir = id == FILE_LIST_OS_MODULES_40 ? "40" : id == FILE_LIST_OS_MODULES_312 ? "312" : nullptr;
    if (versionDir != nullptr && !g_copyIntoImage) {
      // The erase takes the version directory and the backslash after it: "F:\SYSTEM\40\X" loses
      // three characters and becomes "F:\SYSTEM\X". The source path keeps the directory, because
      // in the image the versions lie side by side.
      if (const std::size_t at = target.find(versionDir); at != std::string::npos)
        target.erase(at, std::strlen(versionDir) + 1);
    }
    const std::string source = std::string(sourceRoot) + path;
    char line1[MESSAGE_ROOM], line2[MESSAGE_ROOM];
    std::snprintf(line1, sizeof line1, "Copying:  %s", source.c_str());
    std::snprintf(line2, sizeof line2, "To:           %s", target.c_str());
    // The status window is asked before the copy, so a cancel leaves this file untouched.
    if (UpdateInstallStatus(status, line1, line2) == INSTALL_CANCELLED) return INSTALL_CANCELLED;
    if (CopyOneFile(owner, source.c_str(), target.c_str(), parent, onlyWhenNewer) == INSTALL_CANCELLED)
      return INSTALL_CANCELLED;
  }
  return 0;
}

int CopyOneFile(HWND owner, const char* source, const char* target, owl::TWindowsObject* parent, bool onlyWhenNewer) {
  // The disk number rises once per missing file, however often the prompt returns. Starting from
  // 1, the first missing source asks for DISK 2, and keeps asking for DISK 2 until the file is
  // found or the user gives up.
  for (bool first = true; !Exists(source); first = false) {
    if (first) ++g_diskNumber;
    const int answer = RunNewDiskDialog(parent);
    if (answer != IDOK) return answer;
  }
  const bool targetExists = Exists(target);
  // An equal or older source is skipped without a log entry. KVBSTART.KCF is the exception and is
  // copied whatever its stamp; the test is case-sensitive and looks at the source path.
  if (onlyWhenNewer && targetExists && IsSourceNewer(source, target) == 0 &&
      std::strstr(source, "KVBSTART.KCF") == nullptr)
    return 0;

  std::snprintf(g_install.message, sizeof g_install.message, "Copying %s to %s.", source, target);
  WriteInstallLog(g_install.message);

  OFSTRUCT in, out;
  const HFILE from = LZOpenFile(source, &in, OF_READ);
  if (from < 0) {
    std::snprintf(g_install.message, sizeof g_install.message, "Could not open source file %s!", source);
    MessageBox(owner, g_install.message, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    g_install.errorFlag = 1;
    WriteInstallLog(g_install.message);
    return -1;
  }
  // The copy is made whole under a temporary name beside the target, then put in its place.
  std::string temp(target);
  // The colon counts as a separator too, so "F:\SYSTEM\X" gives "F:\SYSTEM\KVCOPY.$$$" and "F:X"
  // gives "F:KVCOPY.$$$". Staying in the target's directory lets the last step be a rename instead
  // of a second copy.
  const std::size_t slash = temp.find_last_of("\\:");
  temp = (slash == std::string::npos ? std::string() : temp.substr(0, slash + 1)) + COPY_TEMP_NAME;
  const HFILE to = LZOpenFile(temp.c_str(), &out, OF_CREATE);
  if (to < 0) {
    LZClose(from);
    // The message names the real target, since the temporary name would mean nothing to the user.
    std::snprintf(g_install.message, sizeof g_install.message, "Could not open destination file %s!", target);
    MessageBox(owner, g_install.message, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    WriteInstallLog(g_install.message);
    g_install.errorFlag = 1;
    return -1;
  }
  const LONG copied = CopyLZFile(from, to);
  // Both files are closed before the stamp is set and the rename is tried, as an open handle could
  // block the rename or change the stamp on closing.
  LZClose(from);
  LZClose(to);
  bool placed = false;
  if (copied >= 0) {
    // The copy keeps the source's time stamp, which the newer-only lists compare.
    std::uint16_t date = 0, time = 0;
    if (dos::GetFileDateTime(source, date, time) == dos::DOS_OK) dos::SetFileDateTime(temp, date, time);
    std::uint16_t attributes = 0;
    // The old attributes are noted before MakeWritable clears read-only, so that a failed
    // replacement can give the old file its protection back.
    const bool hadAttributes = targetExists && dos::GetFileAttributes(target, attributes) == dos::DOS_OK;
    MakeWritable(target);
    placed = dos::ReplaceFile(temp, target) == dos::DOS_OK;
    if (!placed && hadAttributes) dos::SetFileAttributes(target, attributes);
  }
  if (!placed) {
    // Reached when either the expansion or the replacement failed; the temporary file goes in both
    // cases, so the next copy into this directory starts without it.
    dos::DeleteFile(temp);
    LogAndFlag("Problem copying file %s!", source);
    return -1;
  }
  return 0;
}

int IsSourceNewer(const char* source, const char* target) {
  std::uint32_t stamps[2] = {};
  const char* paths[2] = {source, target};
  for (int i = 0; i < 2; ++i) {
    dos::TDosFile file;
    std::uint16_t date = 0, time = 0;
    // A stamp that cannot be read counts as newer, so in doubt the file is copied rather than
    // skipped.
    if (dos::OpenFile(paths[i], dos::OPEN_READ, file) != dos::DOS_OK || file.GetDateTime(date, time) != dos::DOS_OK)
      return 1;
    // The DOS date goes in the upper 16 bits and the time in the lower, so one unsigned compare
    // orders both: 0x2021 at 0x0000 gives 0x20210000, later than 0x2020 at 0xBF7D, which gives
    // 0x2020BF7D. Equal stamps count as not newer.
    stamps[i] = static_cast<std::uint32_t>(date) << 16 | time;
  }
  return stamps[0] > stamps[1] ? 1 : 0;
}

void AddDistServerToUserLists(const char* distServer, char volumeDrive) {
  struct TListFile {
    const char* format;
    const char* failure;
  };
  static constexpr TListFile FILES[] = {
      {"%c:\\KELVAN\\CODE\\KVAUTO.USR", "Could not add Distribution server name to KVAUTO.USR!"},
      {"%c:\\KELVAN\\OS2CODE\\KVAPILOT.USR", "Could not append server name to KVAPILOT.USR!"},
  };
  // A null name is treated as an empty one.
  const std::string_view name = Cut(distServer != nullptr ? distServer : "", NAME_LIST_NAME_LIMIT);
  for (const TListFile& list : FILES) {
    char path[64];
    std::snprintf(path, sizeof path, list.format, volumeDrive);
    MakeWritable(path);
    std::vector<std::string> lines;
    // A list that does not exist fails ReadLines and goes on to AppendName, which creates it. A
    // failure in one list is logged and does not keep the other from being tried.
    if (ReadLines(path, lines) && HoldsName(lines, name)) continue;
    if (!AppendName(path, name)) {
      WriteInstallLog(list.failure);
      g_install.errorFlag = 1;
    }
  }
}

int AddRunLineToAutoexec(int type) {
  char path[32];
  std::snprintf(path, sizeof path, "%c:SYSTEM\\AUTOEXEC.KCF", ServerOf(type).sysDrive);
  // Unlike the name lists, a missing AUTOEXEC.KCF is not created. Failures here are neither logged
  // nor flagged; the caller gets only the -1.
  if (!Exists(path)) return -1;
  MakeWritable(path);
  std::vector<std::string> lines;
  if (!ReadLines(path, lines)) return -1;
  // The line counts as present only when it begins with KRSDRUN in capitals at the first column;
  // what follows on the line is ignored. This test keeps a repeated install from adding it twice.
  for (const std::string& line : lines)
    if (line.starts_with("KRSDRUN")) return 0;
  dos::TDosFile file;
  if (dos::OpenFile(path, dos::OPEN_READ_WRITE | dos::OPEN_TEXT, file) != dos::DOS_OK || file.Seek(0, 2) != dos::DOS_OK)
    return -1;
  // The leading line end puts the comment on a line of its own even when the file's last line was
  // not ended.
  const std::string text = "\n;** The following line loads the Software Distribution KLMs. **\nKRSDRUN";
  std::size_t written = 0;
  if (file.Write(text.data(), text.size(), written) != dos::DOS_OK || written != text.size()) return -1;
  return file.Close() == dos::DOS_OK ? 0 : -1;
}

DEFINE_RESPONSE_TABLE(TNewDiskDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

TNewDiskDialog::TNewDiskDialog(owl::TWindowsObject* parent) : owl::TDialog(parent, NEW_DISK_DIALOG) {}

void TNewDiskDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  // The fixed text takes 19 characters and a 16-bit number at most 5, so with the NUL the longest
  // text needs 25 bytes.
  char text[28];
  std::snprintf(text, sizeof text, "Please insert DISK %d", g_diskNumber);
  SetDlgItemText(HWindow, ID_NEW_DISK_TEXT, text);
}

void TNewDiskDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_NEW_DISK); }

// The template must be registered before CopyOneFile can prompt. The static control's text is
// empty here because SetupWindow fills in the disk number each time.
void RegisterFileTreeResources() {
  win::DialogTemplate dialog;
  dialog.resourceName = NEW_DISK_DIALOG;
  dialog.caption = "New Diskette Required";
  dialog.x = 40;
  dialog.y = 40;
  dialog.cx = 160;
  dialog.cy = 62;
  dialog.controls = {
      {ID_NEW_DISK_TEXT, "STATIC", "", SS_CENTER | SS_NOPREFIX, 8, 10, 144, 10},
      {IDOK, "BorBtn", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 8, 38, 44, 16},
      {IDCANCEL, "BorBtn", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 58, 38, 44, 16},
      {ID_HELP, "BorBtn", "&Help", WS_TABSTOP | BS_PUSHBUTTON, 108, 38, 44, 16},
  };
  win::RegisterDialogTemplate(dialog);
}

}  // namespace installer
