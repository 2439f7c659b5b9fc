// DOS drives, paths and files over host directories.
//
// A drive letter maps to a host directory: the workstation's local drives are folders of the
// workstation root, network drives are mappings that the network layer records for the whole
// workstation (every process sees them). DOS paths resolve case-insensitively, new names are
// created upper-case, and nothing resolves outside the root its drive is mapped to: ".." above
// the root, or a symbolic link leading out of it, is refused as access denied, and a host path
// such as "/etc/passwd" is read as "\ETC\PASSWD" on the current drive.
//
// The layers' clock (the one "now" of the system) is in clock.h.
//
// Every call returns a DOS error number (DOS_OK = 0), never throws for an expected failure.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dos {

using DosResult = std::uint16_t;

// DOS (and, above 100, OS/2) error numbers.
enum : DosResult {
  DOS_OK = 0,
  DOSERR_INVALID_FUNCTION = 1,
  DOSERR_FILE_NOT_FOUND = 2,
  DOSERR_PATH_NOT_FOUND = 3,
  DOSERR_TOO_MANY_OPEN_FILES = 4,
  DOSERR_ACCESS_DENIED = 5,
  DOSERR_INVALID_HANDLE = 6,
  DOSERR_INVALID_ACCESS = 12,
  DOSERR_INVALID_DRIVE = 15,
  DOSERR_CURRENT_DIRECTORY = 16,  // removing a current directory
  DOSERR_NOT_SAME_DEVICE = 17,    // rename across drives
  DOSERR_NO_MORE_FILES = 18,
  DOSERR_WRITE_FAULT = 29,
  DOSERR_READ_FAULT = 30,
  DOSERR_SHARING_VIOLATION = 32,
  DOSERR_LOCK_VIOLATION = 33,
  DOSERR_FILE_EXISTS = 80,
  DOSERR_DISK_FULL = 112,
  DOSERR_FILENAME_TOO_LONG = 206,
};

// The DOS error for a failed host call (an errno value): the one table of them, for every layer
// that reaches the host itself. `fallback` for errors with no closer DOS meaning.
DosResult DosErrorOf(int error, DosResult fallback = DOSERR_ACCESS_DENIED);

// File attributes.
enum : std::uint16_t {
  ATTR_NORMAL = 0x00,
  ATTR_READONLY = 0x01,
  ATTR_HIDDEN = 0x02,
  ATTR_SYSTEM = 0x04,
  ATTR_VOLUME = 0x08,
  ATTR_DIRECTORY = 0x10,
  ATTR_ARCHIVE = 0x20,
};

// Open modes: access in the low bits, sharing as DOS encodes it, and our text-mode flag.
enum : std::uint16_t {
  OPEN_READ = 0x00,
  OPEN_WRITE = 0x01,
  OPEN_READ_WRITE = 0x02,
  SHARE_COMPAT = 0x00,  // treated as deny none
  SHARE_DENY_ALL = 0x10,
  SHARE_DENY_WRITE = 0x20,
  SHARE_DENY_READ = 0x30,
  SHARE_DENY_NONE = 0x40,
  OPEN_TEXT = 0x1000,  // CR LF written for LF; CR stripped on read
};

// ---- roots of this machine's replaced platform ---------------------------------------------

// KV_WORKSTATION, or "<data home>/kelvan/workstation". Created on first use.
std::filesystem::path WorkstationRoot();
// KV_NETWORK, or "<data home>/kelvan/network". Created on first use.
std::filesystem::path NetworkRoot();

// A watch of a host path for the layers that keep files of their own under these roots (the
// network's databases): while it lasts, nothing along the path was renamed, removed or replaced
// by any process, and telling so walks no path. 0 when none can be had (a path with a link or
// "." or ".." on the way, no inotify): the caller then looks at the path itself.
std::uint64_t WatchHostPath(const std::filesystem::path& path);
bool HostPathUnchanged(std::uint64_t watch);
// Lets go of a watch that will not be asked about again.
void EndHostWatch(std::uint64_t watch);
// Whether a file system of this statfs type is local, so that every change to it on this host
// raises inotify's events (a network file system's remote writers raise none here).
bool IsLocalFileSystemType(unsigned long type);

// ---- drives ---------------------------------------------------------------------------------

struct DriveEntry {
  char letter = 0;               // 'A'..'Z'
  std::filesystem::path root;    // host directory the drive's "\" stands for
  bool network = false;          // a mapping made through MapDrive
  std::string tag;               // who made the mapping (the network layer's connection)
};

// Local drives are the folders "<workstation root>/drives/<L>" (one upper-case letter each);
// drives/C is created when missing. Network mappings are kept for the workstation (drives.map)
// and are seen by every process at once; a letter with a local folder cannot be mapped
// (DOSERR_INVALID_DRIVE). Mapping a mapped letter again replaces its mapping, except one that
// another running process made for its run (DOSERR_ACCESS_DENIED). A mapping made for this run
// is let go once its process has ended, when the table is next rewritten or listed.
enum class MapLife {
  Workstation,  // stays until unmapped (a login script's)
  ThisRun,      // belongs to this process
};
DosResult MapDrive(char letter, const std::filesystem::path& hostRoot, std::string_view tag = {},
                   MapLife life = MapLife::Workstation);
// Chooses the first letter from `first` on that is neither mapped nor local and maps it, in one
// step under the workstation's lock, so two processes never get the same letter. No free letter:
// DOSERR_INVALID_DRIVE, letter 0.
DosResult MapFreeDrive(char first, const std::filesystem::path& hostRoot, std::string_view tag, MapLife life,
                       char& letter);
DosResult UnmapDrive(char letter);
std::optional<DriveEntry> QueryDrive(char letter);
std::vector<DriveEntry> ListDrives();  // in letter order

// Resolves "VOL:" paths ("SYS:SYSTEM"): the network layer answers with the host folder of that
// volume on the default server. Without a resolver, or for an unknown volume, a volume path is
// DOSERR_INVALID_DRIVE. The resolver is given the volume name upper-cased ("SYS").
using VolumeResolver = std::function<std::optional<std::filesystem::path>(std::string_view volume)>;
void SetVolumeResolver(VolumeResolver resolver);

// The network's rights on a mapped drive: the network layer installs a hook that answers, for a
// directory of a network drive or volume, the rights the mapping's connection has there. Each
// open, create, delete, rename, directory creation and removal and search on such a drive asks it
// and is DOSERR_ACCESS_DENIED without the right it needs; local drives never ask. A hook that
// answers nothing (a mapping it does not own) lets the operation through. A mapping whose tag
// holds a ':' belongs to such a client: in a process without its hook every operation on it is
// refused, since nothing can tell its rights.
enum : std::uint32_t {
  NET_RIGHT_READ = 0x01,
  NET_RIGHT_WRITE = 0x02,
  NET_RIGHT_CREATE = 0x08,
  NET_RIGHT_ERASE = 0x10,
  NET_RIGHT_FILE_SCAN = 0x40,
  NET_RIGHT_MODIFY = 0x80,
};
struct RightsRequest {
  char drive = 0;                          // 0 for a volume path
  std::string_view tag;                    // the mapping's tag
  std::string_view volume;                 // of a volume path
  const std::filesystem::path& root;       // the drive's host root as mapped
  std::string_view directory;              // below the root, upper case, '\' between names; "" the root
};
using RightsHook = std::function<std::optional<std::uint32_t>(const RightsRequest& request)>;
void SetRightsHook(RightsHook hook);

// Current drive and per-drive current directory are process-wide, as under DOS. A drive whose
// mapping changes starts again at its root; a current drive that is no longer a drive gives way
// to C:. A volume path has no current directory: ChangeDirectory refuses it (DOSERR_INVALID_DRIVE).
char GetCurrentDrive();                                      // 'C' at start
DosResult SetCurrentDrive(char letter);
DosResult GetCurrentDirectory(char letter, std::string& dir);  // "\KELVAN\JOBS", letter 0 = current
DosResult ChangeDirectory(std::string_view path);            // sets that drive's directory only

// ---- paths ----------------------------------------------------------------------------------

// A name that stands for a device (see CreateFile).
enum : std::uint8_t { DEVICE_NONE = 0, DEVICE_NUL = 1, DEVICE_OTHER = 2 };

struct ResolvedPath {
  char drive = 0;                // 0 for a volume path
  std::string dosPath;           // canonical "C:\KELVAN\JOBS\SD0001", names as found on disk
  std::filesystem::path hostPath;
  bool exists = false;
  bool isDirectory = false;
  std::uint8_t device = DEVICE_NONE;  // a device name: nothing on disk stands for it
};

enum class ResolveFor {
  Existing,  // every component must exist
  Create,    // the last component may be absent; if so it gets its upper-case name
};

// Accepts "X:\A\B", "\A\B", "A\B", "X:A", ".", "..", doubled backslashes and "VOL:DIR".
// Forward slashes count as backslashes.
DosResult ResolvePath(std::string_view path, ResolvedPath& out, ResolveFor mode = ResolveFor::Existing);

// ---- files ----------------------------------------------------------------------------------

class TDosFile {
 public:
  TDosFile() = default;
  ~TDosFile();
  TDosFile(TDosFile&& other) noexcept;
  TDosFile& operator=(TDosFile&& other) noexcept;
  TDosFile(const TDosFile&) = delete;
  TDosFile& operator=(const TDosFile&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Fills the buffer unless the file ends first (got < count only at the end).
  DosResult Read(void* buffer, std::size_t count, std::size_t& got);
  // Writing 0 bytes writes nothing (DOS truncated there; use Truncate). In text mode `written`
  // counts the caller's bytes.
  DosResult Write(const void* buffer, std::size_t count, std::size_t& written);
  // Copies up to `count` bytes from this handle's position to `destination`'s, advancing both, as
  // a Read and a Write of them would (fewer only at this file's end). The kernel moves the bytes
  // itself where it can (copy_file_range); in text mode on either side, or where the kernel
  // refuses, they go through a buffer with Read and Write. This handle needs read access and the
  // destination write access (DOSERR_ACCESS_DENIED). On an error `copied` says how many bytes
  // reached the destination before it.
  DosResult CopyRangeTo(TDosFile& destination, std::size_t count, std::size_t& copied);
  // whence: 0 from start, 1 from current, 2 from end.
  DosResult Seek(std::int64_t offset, int whence, std::uint64_t* newPosition = nullptr);
  DosResult GetSize(std::uint64_t& size);
  // The size the open found (0 for a device or a file made or emptied by the create), without
  // asking again: what a caller shows or sizes a buffer by, never what it trusts as current.
  std::uint64_t SizeWhenOpened() const { return sizeWhenOpened_; }
  // The date and time the file had when opened, as GetDateTime would have said then.
  void DateTimeWhenOpened(std::uint16_t& date, std::uint16_t& time) const;
  DosResult Truncate(std::uint64_t size);
  DosResult GetDateTime(std::uint16_t& date, std::uint16_t& time);
  DosResult SetDateTime(std::uint16_t date, std::uint16_t time);
  DosResult Close();
  std::filesystem::path HostPath() const { return std::filesystem::path(hostPath_); }

 private:
  friend DosResult OpenFile(std::string_view, std::uint16_t, TDosFile&);
  friend DosResult CreateFile(std::string_view, std::uint16_t, std::uint16_t, bool, TDosFile&);
  int fd_ = -1;
  std::uint16_t mode_ = 0;
  bool pendingCr_ = false;  // text mode: a CR held back at the end of a read
  bool dirty_ = false;      // written since opened or since SetDateTime: Close stamps the time
  bool device_ = false;     // NUL: reads nothing, swallows writes, never stamped
  bool kernelCopied_ = false;  // copy_file_range has moved bytes from this handle: its 0 is the end
  std::uint64_t sizeWhenOpened_ = 0;
  std::time_t modifiedWhenOpened_ = 0;
  std::string hostPath_;  // as text: a path object splits itself into names when made
};

// Names are DOS names: a new entry gets the name DOS made of it (upper case, cut to 8 and 3
// characters, a trailing dot dropped), a name DOS refused (a blank, "+", "=", ";", ",", "[", "]"
// and the other forbidden characters, a second dot) is DOSERR_PATH_NOT_FOUND. The device names
// CON, NUL, AUX, PRN, LPT1-LPT3, COM1-COM4 and CLOCK$, with or without an extension, name devices
// in every directory: NUL opens and creates as an empty file that swallows what is written, the
// others, and every other operation on a device name, are DOSERR_ACCESS_DENIED.
//
// Opens an existing file; a directory or a read-only file opened for writing is
// DOSERR_ACCESS_DENIED, a share-mode conflict DOSERR_SHARING_VIOLATION.
DosResult OpenFile(std::string_view path, std::uint16_t mode, TDosFile& file);
// Creates (or truncates) a file; exclusive refuses an existing one with DOSERR_FILE_EXISTS.
// The handle always has write access (OPEN_READ in mode means read and write, as DOS's create);
// ATTR_READONLY makes the file read-only once created, the returned handle still writes.
DosResult CreateFile(std::string_view path, std::uint16_t attributes, std::uint16_t mode, bool exclusive,
                     TDosFile& file);

DosResult DeleteFile(std::string_view path);
DosResult RenameFile(std::string_view from, std::string_view to);  // never replaces: DOSERR_ACCESS_DENIED
// Puts `from` in the place of `to` in one step (a rename that replaces), as a delete of `to` and a
// rename would: DOSERR_SHARING_VIOLATION while any handle has either open (a program holding the
// file deny-write keeps it), DOSERR_ACCESS_DENIED for a read-only `to`; a missing `to` is a plain
// rename. On a mapped drive it needs the erase right where `to` is and the modify right where
// `from` is (and the create right there when the directories differ).
DosResult ReplaceFile(std::string_view from, std::string_view to);
DosResult MakeDirectory(std::string_view path);
DosResult RemoveDirectory(std::string_view path);
DosResult GetFileAttributes(std::string_view path, std::uint16_t& attributes);
DosResult SetFileAttributes(std::string_view path, std::uint16_t attributes);
DosResult GetFileDateTime(std::string_view path, std::uint16_t& date, std::uint16_t& time);
DosResult SetFileDateTime(std::string_view path, std::uint16_t date, std::uint16_t time);
DosResult GetDiskFree(char letter, std::uint64_t& freeBytes, std::uint64_t& totalBytes);

// ---- directory search -----------------------------------------------------------------------

struct TFindData {
  std::uint16_t attributes = 0;
  std::uint16_t date = 0;
  std::uint16_t time = 0;
  std::uint32_t size = 0;
  char name[13] = {};  // "NAME.EXT" as on disk, NUL-terminated

  // search state
  std::vector<std::string> pending;
  std::filesystem::path directory;
  std::filesystem::path root;  // entries whose links leave it are never returned
  std::uint16_t mask = 0;
};

// Normal files always match; hidden, system and directory entries only when in the mask (the
// hidden and system attributes as SetFileAttributes or CreateFile kept them).
// Order is stable: names sorted case-insensitively. "*.JCF", "KR????.JCF", "*.*".
// Names that are no 8.3 names are not seen, nor are "." and "..". Nothing found is
// DOSERR_FILE_NOT_FOUND from FindFirst; the end of the entries DOSERR_NO_MORE_FILES from FindNext.
DosResult FindFirst(std::string_view pattern, std::uint16_t attributeMask, TFindData& find);
DosResult FindNext(TFindData& find);

// DOS wildcard match of an 8.3 name, ignoring case.
bool MatchesWildcard(std::string_view pattern, std::string_view name);

// ---- tests ----------------------------------------------------------------------------------

// Forgets the current drive and directories and the cached roots and mappings, so a test can
// point KV_WORKSTATION or KV_NETWORK elsewhere with setenv. The volume resolver is kept.
void ResetForTests();

}  // namespace dos
