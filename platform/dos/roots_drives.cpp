// The roots of the replaced platform, the drive table and the current drive and directories.
//
// Local drives are the one-letter folders "<workstation>/drives/<L>" (C always exists). Network
// mappings live in "<workstation>/drives.map", one "L<TAB>tag<TAB>host root" line per letter,
// with "<TAB>pid.start" after the root for a mapping that lasts only for its process's run. A
// writer takes "drives.map.lock" with flock, writes a new file and renames it into place, so a
// reader always sees one whole version; a free letter is chosen under the same lock, and a
// writer drops the mappings whose process is gone. Each process keeps the descriptor of the version it read:
// while that inode is held open no later version can reuse its number, so "the inode under the
// name differs" is an exact test for "another process changed the mappings".
//
// All process-wide state is behind one mutex; the volume resolver is called outside it.
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dos/internal.h"

namespace fs = std::filesystem;

namespace dos {
namespace {

// A process as the system knows it: the pid and its start time, so a reused pid is not taken
// for the process that made a mapping.
struct TProcessId {
  long pid = 0;
  unsigned long long start = 0;
  bool operator==(const TProcessId&) const = default;
};

struct TMapping {
  std::string tag;
  fs::path root;
  std::optional<TProcessId> owner;  // none: the workstation's, kept until unmapped
  bool operator==(const TMapping&) const = default;
};
using TMappingTable = std::array<std::optional<TMapping>, 26>;

struct TDriveState {
  std::optional<fs::path> workstation;
  std::optional<fs::path> network;
  char currentDrive = 'C';
  std::array<std::string, 26> currentDirs;  // empty stands for "\"
  VolumeResolver resolver;
  int mapFd = -1;  // the version of drives.map that `mapped` was read from
  dev_t mapDev = 0;  // and its identity, so the change test is one stat of the name
  ino_t mapIno = 0;
  std::optional<bool> mapWatchable;  // the workstation's path is its real path
  std::uint64_t mapWatch = 0;  // while it lasts, drives.map is as `mapped` was read from it
  TMappingTable mapped;
};

std::mutex g_mutex;
TDriveState g_state;

// The rights hook lives apart from the drive state, made on first use, so the network client may
// install it from a static initialiser of its own.
std::mutex& RightsHookMutex() {
  static std::mutex mutex;
  return mutex;
}
RightsHook& RightsHookSlot() {
  static RightsHook hook;
  return hook;
}

bool IsDriveLetter(char c) { return c >= 'A' && c <= 'Z'; }
std::size_t Index(char letter) { return static_cast<std::size_t>(letter - 'A'); }

fs::path DataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == 0) {
    const passwd* pw = getpwuid(getuid());
    home = pw != nullptr ? pw->pw_dir : "/tmp";
  }
  return fs::path(home) / ".local" / "share";
}

fs::path RootFromEnvironment(const char* variable, const char* leaf) {
  const char* value = std::getenv(variable);
  fs::path root = (value != nullptr && *value != 0) ? fs::path(value) : DataHome() / "kelvan" / leaf;
  std::error_code ec;
  root = fs::absolute(root, ec);
  fs::create_directories(root, ec);
  return root;
}

const fs::path& WorkstationLocked() {
  if (!g_state.workstation) {
    g_state.workstation = RootFromEnvironment("KV_WORKSTATION", "workstation");
    std::error_code ec;
    fs::create_directories(*g_state.workstation / "drives" / "C", ec);
  }
  return *g_state.workstation;
}

fs::path MapFileLocked() { return WorkstationLocked() / "drives.map"; }

bool ReadAll(int fd, std::string& text) {
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}


// Field 22 of /proc/<pid>/stat, after the command name in parentheses (which may hold anything).
std::optional<unsigned long long> ProcessStart(long pid) {
  std::string path = "/proc/" + std::to_string(pid) + "/stat";
  detail::TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::string text;
  if (fd.Get() < 0 || !ReadAll(fd.Get(), text)) return std::nullopt;
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::size_t at = close + 1;
  for (int field = 3; field <= 22; ++field) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (field == 22) break;
    while (at < text.size() && text[at] != ' ') ++at;
  }
  if (at >= text.size()) return std::nullopt;
  return std::strtoull(text.c_str() + at, nullptr, 10);
}

const TProcessId& ThisProcess() {
  static const TProcessId self{static_cast<long>(::getpid()), ProcessStart(::getpid()).value_or(0)};
  return self;
}

bool IsRunning(const TProcessId& process) {
  if (process == ThisProcess()) return true;
  if (process.pid <= 0) return false;
  std::optional<unsigned long long> start = ProcessStart(process.pid);
  return start && *start == process.start;
}

std::optional<TProcessId> ParseOwner(std::string_view text) {
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 >= text.size()) return std::nullopt;
  std::string pid(text.substr(0, dot)), start(text.substr(dot + 1));
  if (pid.find_first_not_of("0123456789") != std::string::npos ||
      start.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return TProcessId{std::strtol(pid.c_str(), nullptr, 10), std::strtoull(start.c_str(), nullptr, 10)};
}

// Mappings whose process ended go, as the desktop reaps a dead program's windows.
bool DropEndedRuns(TMappingTable& table) {
  bool dropped = false;
  for (auto& m : table)
    if (m && m->owner && !IsRunning(*m->owner)) {
      m.reset();
      dropped = true;
    }
  return dropped;
}

TMappingTable ParseMappings(const std::string& text) {
  TMappingTable table;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    start = end + 1;
    std::size_t tab1 = line.find('\t');
    std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
    if (tab1 != 1 || tab2 == std::string_view::npos || !IsDriveLetter(line[0])) continue;
    std::string_view root = line.substr(tab2 + 1);
    std::optional<TProcessId> owner;
    if (std::size_t tab3 = root.find('\t'); tab3 != std::string_view::npos) {
      owner = ParseOwner(root.substr(tab3 + 1));
      if (!owner) continue;  // not a line this layer wrote
      root = root.substr(0, tab3);
    }
    table[Index(line[0])] = TMapping{std::string(line.substr(2, tab2 - 2)), fs::path(root), owner};
  }
  return table;
}

std::string FormatMappings(const TMappingTable& table) {
  std::string text;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (!table[i]) continue;
    text += static_cast<char>('A' + i);
    text += '\t' + table[i]->tag + '\t' + table[i]->root.string();
    if (const auto& owner = table[i]->owner)
      text += '\t' + std::to_string(owner->pid) + '.' + std::to_string(owner->start);
    text += '\n';
  }
  return text;
}

bool HasLocalFolderLocked(char letter) {
  struct stat st {};
  fs::path folder = WorkstationLocked() / "drives" / std::string(1, letter);
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (letter != 'C') return false;
  std::error_code ec;
  fs::create_directories(folder, ec);
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::atomic<std::uint64_t> g_driveGeneration{1};

// A mapping that changed under a letter takes that drive's current directory back to its root;
// a current drive that is gone gives way to C:, as DOS never has a current drive that is no drive.
void ApplyMappingsLocked(TMappingTable fresh) {
  ++g_driveGeneration;
  for (std::size_t i = 0; i < fresh.size(); ++i)
    if (!(fresh[i] == g_state.mapped[i])) g_state.currentDirs[i].clear();
  g_state.mapped = std::move(fresh);
  char current = g_state.currentDrive;
  if (!g_state.mapped[Index(current)] && !HasLocalFolderLocked(current)) g_state.currentDrive = 'C';
}

// A watch of drives.map (set before the file is looked at) saves the stat while nothing renamed,
// wrote or removed it.
void RefreshMappingsLocked() {
  if (g_state.mapWatch != 0 && detail::PathUnchanged(g_state.mapWatch)) return;
  fs::path file = MapFileLocked();
  if (!g_state.mapWatchable) g_state.mapWatchable = detail::IsRealPath(WorkstationLocked().native());
  detail::EndWatch(g_state.mapWatch);
  const std::uint64_t watch = *g_state.mapWatchable ? detail::WatchPath(file.native(), true) : 0;
  g_state.mapWatch = 0;
  struct stat named {};
  if (::stat(file.c_str(), &named) != 0) {
    if (g_state.mapFd >= 0) {
      ::close(g_state.mapFd);
      g_state.mapFd = -1;
    }
    ApplyMappingsLocked({});
    g_state.mapWatch = watch;
    return;
  }
  if (g_state.mapFd >= 0 && g_state.mapIno == named.st_ino && g_state.mapDev == named.st_dev) {
    g_state.mapWatch = watch;
    return;
  }
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  std::string text;
  struct stat held {};
  if (fd < 0 || ::fstat(fd, &held) != 0 || !ReadAll(fd, text)) {
    if (fd >= 0) ::close(fd);
    detail::EndWatch(watch);
    return;  // keep what we knew; the next call tries again
  }
  if (g_state.mapFd >= 0) ::close(g_state.mapFd);
  g_state.mapFd = fd;
  g_state.mapDev = held.st_dev;
  g_state.mapIno = held.st_ino;
  ApplyMappingsLocked(ParseMappings(text));
  g_state.mapWatch = watch;
}

std::optional<DriveEntry> QueryDriveLocked(char letter) {
  letter = detail::ToUpperAscii(letter);
  if (!IsDriveLetter(letter)) return std::nullopt;
  RefreshMappingsLocked();
  if (const auto& m = g_state.mapped[Index(letter)]) return DriveEntry{letter, m->root, true, m->tag};
  if (HasLocalFolderLocked(letter))
    return DriveEntry{letter, WorkstationLocked() / "drives" / std::string(1, letter), false, {}};
  return std::nullopt;
}

// Rewrites drives.map under its lock with `change` applied to the freshly read table.
template <typename F>
DosResult UpdateMappingsLocked(F&& change) {
  fs::path file = MapFileLocked();
  fs::path lockPath = WorkstationLocked() / "drives.map.lock";
  detail::TFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
  if (lock.Get() < 0) return detail::FromErrno(errno);
  while (::flock(lock.Get(), LOCK_EX) != 0)
    if (errno != EINTR) return detail::FromErrno(errno);

  TMappingTable table;
  if (detail::TFd current(::open(file.c_str(), O_RDONLY | O_CLOEXEC)); current.Get() >= 0) {
    std::string text;
    if (!ReadAll(current.Get(), text)) return DOSERR_READ_FAULT;
    table = ParseMappings(text);
  } else if (errno != ENOENT) {
    return detail::FromErrno(errno);
  }
  const bool reaped = DropEndedRuns(table);
  const DosResult changed = change(table);
  if (changed != DOS_OK && !reaped) return changed;

  fs::path temp = file;
  temp += ".new";
  std::string text = FormatMappings(table);
  {
    detail::TFd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.Get() < 0) return detail::FromErrno(errno);
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(out.Get(), text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return detail::FromErrno(errno, DOSERR_WRITE_FAULT);
      done += static_cast<std::size_t>(n);
    }
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) return detail::FromErrno(errno, DOSERR_WRITE_FAULT);
  RefreshMappingsLocked();
  return changed;
}

DosResult CheckMapTarget(const fs::path& hostRoot, std::string_view tag, fs::path& root) {
  // Tabs and line ends are the file's separators.
  if (tag.find_first_of("\t\n") != std::string_view::npos || hostRoot.string().find_first_of("\t\n") != std::string::npos)
    return DOSERR_INVALID_FUNCTION;
  std::error_code ec;
  root = fs::absolute(hostRoot, ec);
  if (ec || !fs::is_directory(root, ec)) return DOSERR_PATH_NOT_FOUND;
  return DOS_OK;
}

TMapping MappingOf(std::string_view tag, const fs::path& root, MapLife life) {
  TMapping m{std::string(tag), root, std::nullopt};
  if (life == MapLife::ThisRun) m.owner = ThisProcess();
  return m;
}

// Another running process's mapping for its run is never taken from it.
bool HeldByOtherRun(const std::optional<TMapping>& m) { return m && m->owner && !(*m->owner == ThisProcess()); }

}  // namespace

fs::path WorkstationRoot() {
  std::lock_guard lock(g_mutex);
  return WorkstationLocked();
}

fs::path NetworkRoot() {
  std::lock_guard lock(g_mutex);
  if (!g_state.network) g_state.network = RootFromEnvironment("KV_NETWORK", "network");
  return *g_state.network;
}

DosResult MapDrive(char letter, const fs::path& hostRoot, std::string_view tag, MapLife life) {
  letter = detail::ToUpperAscii(letter);
  if (!IsDriveLetter(letter)) return DOSERR_INVALID_DRIVE;
  fs::path root;
  if (DosResult rc = CheckMapTarget(hostRoot, tag, root); rc != DOS_OK) return rc;

  std::lock_guard lock(g_mutex);
  // A letter with a local folder is a local drive; network drives are the other letters.
  if (HasLocalFolderLocked(letter)) return DOSERR_INVALID_DRIVE;
  return UpdateMappingsLocked([&](TMappingTable& table) -> DosResult {
    if (HeldByOtherRun(table[Index(letter)])) return DOSERR_ACCESS_DENIED;
    table[Index(letter)] = MappingOf(tag, root, life);
    return DOS_OK;
  });
}

DosResult MapFreeDrive(char first, const fs::path& hostRoot, std::string_view tag, MapLife life, char& letter) {
  letter = 0;
  first = detail::ToUpperAscii(first);
  if (!IsDriveLetter(first)) return DOSERR_INVALID_DRIVE;
  fs::path root;
  if (DosResult rc = CheckMapTarget(hostRoot, tag, root); rc != DOS_OK) return rc;

  std::lock_guard lock(g_mutex);
  char chosen = 0;
  DosResult rc = UpdateMappingsLocked([&](TMappingTable& table) -> DosResult {
    for (char c = first; c <= 'Z'; ++c)
      if (!table[Index(c)] && !HasLocalFolderLocked(c)) {
        table[Index(c)] = MappingOf(tag, root, life);
        chosen = c;
        return DOS_OK;
      }
    return DOSERR_INVALID_DRIVE;
  });
  if (rc == DOS_OK) letter = chosen;
  return rc;
}

DosResult UnmapDrive(char letter) {
  letter = detail::ToUpperAscii(letter);
  if (!IsDriveLetter(letter)) return DOSERR_INVALID_DRIVE;
  std::lock_guard lock(g_mutex);
  return UpdateMappingsLocked([&](TMappingTable& table) -> DosResult {
    if (!table[Index(letter)]) return DOSERR_INVALID_DRIVE;
    table[Index(letter)].reset();
    return DOS_OK;
  });
}

std::optional<DriveEntry> QueryDrive(char letter) {
  std::lock_guard lock(g_mutex);
  return QueryDriveLocked(letter);
}

std::vector<DriveEntry> ListDrives() {
  std::lock_guard lock(g_mutex);
  // A full look at the drives is where the mappings of ended runs are let go.
  RefreshMappingsLocked();
  TMappingTable seen = g_state.mapped;
  if (DropEndedRuns(seen)) UpdateMappingsLocked([](TMappingTable&) -> DosResult { return DOS_OK; });
  std::vector<DriveEntry> drives;
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (auto drive = QueryDriveLocked(letter)) drives.push_back(std::move(*drive));
  return drives;
}

void SetVolumeResolver(VolumeResolver resolver) {
  std::lock_guard lock(g_mutex);
  g_state.resolver = std::move(resolver);
}

void SetRightsHook(RightsHook hook) {
  std::lock_guard lock(RightsHookMutex());
  RightsHookSlot() = std::move(hook);
}

char GetCurrentDrive() {
  std::lock_guard lock(g_mutex);
  RefreshMappingsLocked();
  return g_state.currentDrive;
}

DosResult SetCurrentDrive(char letter) {
  std::lock_guard lock(g_mutex);
  auto drive = QueryDriveLocked(letter);
  if (!drive) return DOSERR_INVALID_DRIVE;
  g_state.currentDrive = drive->letter;
  return DOS_OK;
}

DosResult GetCurrentDirectory(char letter, std::string& dir) {
  std::lock_guard lock(g_mutex);
  if (letter == 0) {
    RefreshMappingsLocked();
    letter = g_state.currentDrive;
  }
  auto drive = QueryDriveLocked(letter);
  if (!drive) return DOSERR_INVALID_DRIVE;
  const std::string& stored = g_state.currentDirs[Index(drive->letter)];
  dir = stored.empty() ? "\\" : stored;
  return DOS_OK;
}

DosResult ChangeDirectory(std::string_view path) {
  detail::TResolvedEntry entry;
  DosResult rc = detail::Resolve(path, ResolveFor::Existing, entry);
  if (rc == DOSERR_FILE_NOT_FOUND) return DOSERR_PATH_NOT_FOUND;
  if (rc != DOS_OK) return rc;
  if (!entry.pub.isDirectory) return DOSERR_PATH_NOT_FOUND;
  if (entry.pub.drive == 0) return DOSERR_INVALID_DRIVE;  // a volume has no current directory
  std::lock_guard lock(g_mutex);
  std::string dir = entry.pub.dosPath.substr(2);
  g_state.currentDirs[Index(entry.pub.drive)] = dir == "\\" ? std::string() : dir;
  return DOS_OK;
}

void ResetForTests() {
  std::lock_guard lock(g_mutex);
  if (g_state.mapFd >= 0) ::close(g_state.mapFd);
  VolumeResolver resolver = std::move(g_state.resolver);
  g_state = TDriveState{};
  g_state.resolver = std::move(resolver);
  ++g_driveGeneration;
}

namespace detail {

void CrashPoint() {
  static const long at = [] {
    const char* value = std::getenv("KV_CRASH_AT");
    return value != nullptr ? std::strtol(value, nullptr, 10) : 0L;
  }();
  if (at <= 0) return;
  static std::atomic<long> seen{0};
  if (++seen == at) ::_exit(137);
}

namespace {

// The root of a drive letter in the mappings as read last (the caller refreshed them), copied
// once straight from the table: a path copies its list of names too.
bool RootOfLocked(char letter, fs::path& root, std::string* tag) {
  if (tag != nullptr) tag->clear();
  if (const auto& m = g_state.mapped[Index(letter)]) {
    root = m->root;
    if (tag != nullptr) *tag = m->tag;
    return true;
  }
  if (!HasLocalFolderLocked(letter)) return false;
  root = WorkstationLocked() / "drives" / std::string(1, letter);
  return true;
}

}  // namespace

bool DriveRoot(char letter, fs::path& root, std::string* tag) {
  std::lock_guard lock(g_mutex);
  letter = ToUpperAscii(letter);
  if (!IsDriveLetter(letter)) return false;
  RefreshMappingsLocked();
  return RootOfLocked(letter, root, tag);
}

std::uint64_t DriveTableGeneration(char& current) {
  std::lock_guard lock(g_mutex);
  RefreshMappingsLocked();
  current = g_state.currentDrive;
  return g_driveGeneration.load();
}

bool CurrentDriveRoot(char& letter, fs::path& root, std::string* tag) {
  std::lock_guard lock(g_mutex);
  RefreshMappingsLocked();
  letter = g_state.currentDrive;
  return RootOfLocked(letter, root, tag);
}

std::string CurrentDirectoryOf(char letter) {
  std::lock_guard lock(g_mutex);
  letter = ToUpperAscii(letter);
  if (!IsDriveLetter(letter)) return {};
  return g_state.currentDirs[Index(letter)];
}

std::vector<std::pair<char, std::string>> CurrentDirectories() {
  std::lock_guard lock(g_mutex);
  std::vector<std::pair<char, std::string>> dirs;
  for (std::size_t i = 0; i < g_state.currentDirs.size(); ++i)
    if (!g_state.currentDirs[i].empty()) dirs.emplace_back(static_cast<char>('A' + i), g_state.currentDirs[i]);
  return dirs;
}

bool ResolveVolume(std::string_view volume, fs::path& root) {
  VolumeResolver resolver;
  {
    std::lock_guard lock(g_mutex);
    resolver = g_state.resolver;
  }
  if (!resolver) return false;
  auto found = resolver(volume);
  if (!found) return false;
  root = *found;
  return true;
}

DosResult CheckRights(const TResolvedEntry& entry, RightsOn on, std::uint32_t needed) {
  if (!entry.network) return DOS_OK;
  RightsHook hook;
  {
    std::lock_guard lock(RightsHookMutex());
    hook = RightsHookSlot();
  }
  // A network client's mapping ("client:connection") in a process without that client: nothing
  // can tell its rights, so nothing passes.
  if (!hook) return entry.tag.find(':') != std::string::npos ? DosResult{DOSERR_ACCESS_DENIED} : DosResult{DOS_OK};
  std::string directory;
  std::size_t count = entry.real.size() - (on == RightsOn::Parent && !entry.real.empty() ? 1 : 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) directory += '\\';
    for (char c : entry.real[i]) directory += ToUpperAscii(c);
  }
  static const fs::path NO_ROOT;
  RightsRequest request{entry.pub.drive, entry.tag, entry.volume, entry.driveRoot ? *entry.driveRoot : NO_ROOT,
                        directory};
  std::optional<std::uint32_t> rights = hook(request);
  if (!rights) return DOS_OK;  // a mapping the network layer does not own
  return (*rights & needed) == needed ? DosResult{DOS_OK} : DosResult{DOSERR_ACCESS_DENIED};
}

}  // namespace detail
}  // namespace dos
