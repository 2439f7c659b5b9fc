// What the files of the DOS layer share among themselves; nothing here is for other layers.
//
// A TResolvedEntry keeps, beside the public ResolvedPath, the real (symlink-free) root of its drive
// and the real components below it. Operations never reopen a resolved host path as a string:
// they walk those components from the root again without following links, so a directory swapped
// for a link after the path was resolved cannot lead outside the drive.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace dos::detail {

// ---- names ----------------------------------------------------------------------------------

using dos::EqualsIgnoreCase;
using dos::LessIgnoreCase;
using dos::ToLowerAscii;
using dos::ToUpperAscii;
// A character DOS never allows in a name (control characters, wildcards, separators).
bool IsForbiddenNameChar(unsigned char c);
// A name DOS could have shown: 1-8 characters, optionally a dot and 1-3 more, no forbidden ones.
bool IsShortName(std::string_view name);

// The name DOS made of a name for a new entry: upper case, base cut to 8 characters and
// extension to 3, a trailing dot dropped. DOSERR_PATH_NOT_FOUND for a name DOS refused: a blank,
// '+', '=', ';', ',', '[', ']', '"' or any other forbidden character, a second dot, nothing before
// the dot.
DosResult DosNameOf(std::string_view name, std::string& dosName);

// The DOS devices, named with or without an extension in any directory.
enum class TDevice { NONE, NUL, OTHER };
TDevice DeviceOf(std::string_view name);

// ---- host errors ----------------------------------------------------------------------------

inline DosResult FromErrno(int error, DosResult fallback = DOSERR_ACCESS_DENIED) {
  return DosErrorOf(error, fallback);
}

struct TDirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

// An owned descriptor.
class TFd {
 public:
  TFd() = default;
  explicit TFd(int fd) : fd_(fd) {}
  ~TFd();
  TFd(TFd&& other) noexcept : fd_(other.Release()) {}
  TFd& operator=(TFd&& other) noexcept;
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return fd_; }
  int Release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// The first name in byte order among the entries of the directory `dirFd` that equal `wanted`
// ignoring case; empty when there is none. Answered from a per-process cache kept true by watching
// the directory.
std::string FindNameIgnoringCase(int dirFd, std::string_view wanted);

// ---- path watches ---------------------------------------------------------------------------

// Sets a watch on a plain absolute host path (no links, "." or ".." on the way): 0 when none can
// be had. `content` also ends it when the entry is written or made.
std::uint64_t WatchPath(const std::string& path, bool content);
// True while nothing along the watched path was renamed, removed or replaced since the watch was
// set (by any process); false for watch 0. Costs no walk of the path.
bool PathUnchanged(std::uint64_t watch);
// Lets go of a watch its holder no longer asks about (one already over included; 0 is none).
void EndWatch(std::uint64_t watch);
// The names watched in all, for tests: a watch let go of keeps none.
std::size_t WatchedNameCount();
// While one lives on a thread (one DOS call), the watches' queue is read once: each look in the
// call then sees the paths as they were when the call first looked, as if it ran at that moment.
class TWatchLook {
 public:
  TWatchLook();
  ~TWatchLook();
  TWatchLook(const TWatchLook&) = delete;
  TWatchLook& operator=(const TWatchLook&) = delete;
};
// True when realpath gives `path` back as it is: the only paths worth a watch.
bool IsRealPath(const std::string& path);

// ---- drives and resolution ------------------------------------------------------------------

// The host root of a drive letter (upper-case), or false when the letter is no drive. `tag`, when
// given, gets the tag of a network mapping (empty for a local drive).
bool DriveRoot(char letter, std::filesystem::path& root, std::string* tag = nullptr);
// The current drive and its host root in one look at the mappings; false when it is no drive.
bool CurrentDriveRoot(char& letter, std::filesystem::path& root, std::string* tag = nullptr);
// Moves on whenever the drive table may have changed (read anew, or the layer reset); read after
// the table was looked at, so two equal readings saw the same table. `current` gets the current
// drive as it was then.
std::uint64_t DriveTableGeneration(char& current);
// The stored current directory of a drive ("\" or "\A\B").
std::string CurrentDirectoryOf(char letter);
// Every drive's current directory, for the rmdir check.
std::vector<std::pair<char, std::string>> CurrentDirectories();
// Calls the volume resolver, or false when none is set or it knows no such volume.
bool ResolveVolume(std::string_view volume, std::filesystem::path& root);

struct TResolvedEntry {
  ResolvedPath pub;                 // hostPath left empty: hostText says it
  std::string hostText;             // the host path, made into a path object only where asked for
  std::string volume;               // of a volume path
  std::string tag;                  // of a network drive's mapping; empty for a local drive
  bool network = false;             // a mapped drive or a volume: the network's rights decide
  // The root as mapped (before links are resolved); shared with the resolution's cache.
  std::shared_ptr<const std::filesystem::path> driveRoot;
  TDevice device = TDevice::NONE;   // the name is a device's: nothing on disk is touched
  std::string rootReal;             // realpath of the drive or volume root
  std::vector<std::string> real;    // real components below rootReal, last one the entry itself
  struct stat st {};                // valid when pub.exists
  // The directory holding the entry as the resolution reached it without links, when it did
  // (TakeParent hands it on instead of walking again); shared with the resolution's cache.
  std::shared_ptr<const TFd> heldParent;
  bool unprobed = false;  // see Resolve
};

// `probeLeaf` false lets a create leave a new name of one spelling only (no letters, a name DOS
// would make as it is) unlooked-at in a folder reached directly: the entry then says `unprobed`,
// and only an exclusive create can tell whether the name is there.
DosResult Resolve(std::string_view path, ResolveFor mode, TResolvedEntry& out, bool probeLeaf = true);

// Opens the directory holding the entry by walking `real` from the root without following links
// (one openat2 refusing links where the kernel has it). The entry must not be the root itself
// (DOSERR_ACCESS_DENIED).
DosResult OpenParent(const TResolvedEntry& entry, TFd& parent, std::string& leaf);

// The directory the resolution held (`parentFd`, kept by the entry); else OpenParent into
// `opened`. An open made right after its resolution reaches the very directory the resolution
// looked in, wherever it was moved since.
DosResult TakeParent(const TResolvedEntry& entry, TFd& opened, int& parentFd, std::string& leaf);

// Stats `name` in a real directory below `rootReal`; a link is followed only when it stays inside.
// Returns false for a missing entry or a link that leaves the root.
bool StatEntryInside(const std::filesystem::path& rootReal, const std::filesystem::path& dirReal,
                     const std::string& name, struct stat& st);

bool IsReadOnly(const struct stat& st);

// Hidden, system and archive, kept as an extended attribute of the host file; 0 where none was
// stored (or the file system keeps none).
inline constexpr std::uint16_t KEPT_ATTRIBUTES = ATTR_HIDDEN | ATTR_SYSTEM | ATTR_ARCHIVE;
std::uint16_t KeptAttributes(const std::string& hostPath);
// Stores them on an open descriptor of the file; DOS_OK where the file system keeps none.
DosResult KeepAttributes(int fd, std::uint16_t attributes);

// ---- network rights -------------------------------------------------------------------------

enum class RightsOn {
  Parent,  // the directory that holds the entry
  Entry,   // the entry itself, a directory
};

// DOS_OK on a local drive, or where the rights hook gives the connection `needed` in that
// directory; DOSERR_ACCESS_DENIED otherwise.
// KV_CRASH_AT=N ends the process at the Nth file write or rename, as a kill there would (no
// exit handlers, nothing flushed): the crash tests go through every such point of a rewrite.
void CrashPoint();
DosResult CheckRights(const TResolvedEntry& entry, RightsOn on, std::uint32_t needed);

// ---- share modes ----------------------------------------------------------------------------

struct TShareRequest {
  bool read = false;
  bool write = false;
  bool denyRead = false;
  bool denyWrite = false;
};

// Takes the share locks of an open on `fd`, or DOSERR_SHARING_VIOLATION when another open
// description of the file conflicts. The locks go with the descriptor's last close.
DosResult AcquireShare(int fd, const TShareRequest& request);

// Runs `action` while no open of the file can start, after checking that none is under way:
// DOSERR_SHARING_VIOLATION when the file is open elsewhere. `fd` is a descriptor of the file's own
// that is closed after: its claim goes with it.
template <typename F>
DosResult WhileNotOpen(int fd, F&& action);
DosResult LockShareGuard(int fd);
void UnlockShareGuard(int fd);
// Takes both deny bytes on `fd`, or DOSERR_SHARING_VIOLATION when another description has the
// file open (and takes nothing).
DosResult ClaimNotOpen(int fd);

template <typename F>
DosResult WhileNotOpen(int fd, F&& action) {
  if (DosResult rc = ClaimNotOpen(fd); rc != DOS_OK) return rc;
  return action();
}

// ---- DOS date and time ----------------------------------------------------------------------

// Local time (the process's TZ) packed as DOS packs it; times outside 1980-2107 are clamped.
void PackDosDateTime(std::time_t when, std::uint16_t& date, std::uint16_t& time);
// False for a date or time word no DOS clock could hold.
bool UnpackDosDateTime(std::uint16_t date, std::uint16_t time, std::time_t& when);

}  // namespace dos::detail
