// A server install's file tree and file lists: the directory tree of the distribution server or
// of a staging server, the sixteen built-in file lists, the copy plan of one install (first into
// the installation image under \KELVAN\KVINST, then from there into the live tree), the copy of
// one file with expansion of compressed files and the new-diskette prompt, and the two small edits
// of server text files that belong to the copy (the server-name lists and AUTOEXEC.KCF).
//
// Invariants: a copy is written to a temporary name in the target's directory and renamed into
// place only when it is whole, so a failed copy never leaves a truncated file and an existing
// target stays as it was; every failed file step is logged and sets the run's error flag.
#pragma once

#include <cstdint>
#include <span>

#include "platform/owl/owl.h"
#include "platform/win/windows.h"

namespace installer {

class TInstallStatusDialog;

// The file lists, numbered as the installer knows them.
enum FileListId : std::uint16_t {
  FILE_LIST_ROOT_FILES = 0,
  FILE_LIST_STAGING_MODULES = 1,
  FILE_LIST_EMPTY_2 = 2,
  FILE_LIST_CONSOLE = 3,
  FILE_LIST_INSTALLER = 4,
  FILE_LIST_OS_MODULES_311 = 5,
  FILE_LIST_OS_MODULES_40 = 6,
  FILE_LIST_PACKAGES = 7,
  FILE_LIST_DOS_CODE = 8,
  FILE_LIST_OS2_CODE = 9,
  FILE_LIST_USER_FILES = 10,
  FILE_LIST_CLIENT_LIBRARIES = 11,
  FILE_LIST_SERVER_CONFIG = 12,
  FILE_LIST_OS_MODULES_312 = 13,
  FILE_LIST_EMPTY_14 = 14,
  FILE_LIST_DIST_MODULES = 15,
};
inline constexpr std::uint16_t FILE_LIST_COUNT = 16;

// Server types of the install steps.
inline constexpr int SERVER_TYPE_DIST = 1;
inline constexpr int SERVER_TYPE_STAGING = 2;

// The paths of one list, each relative to a drive root (or to the image root \KELVAN\KVINST\).
std::span<const char* const> FileListPaths(FileListId id);
// The version list of the server logged in last: 6 for 4.x, else 13 for 3.12, else 5.
FileListId VersionFileList();
// The lists the first stage of a distribution-server install copies into the image, in order.
std::span<const FileListId> ImageCopyOrder();

// The image root below a drive root while CopyIntoImage is set.
inline constexpr const char* IMAGE_DIRECTORY = "KELVAN\\KVINST\\";
inline constexpr const char* NEW_DISK_DIALOG = "DLG_NEWDSK";
inline constexpr int ID_NEW_DISK_TEXT = 541;
inline constexpr int HELP_NEW_DISK = 10;

// The copy state of the run (the rest of the run state is in install_state.h).
extern bool g_copyIntoImage;        // CopyIntoImage: every target gets KELVAN\KVINST\ after its root
extern std::uint16_t g_diskNumber;  // DiskNumber: the distribution diskette expected next

// Makes the directory tree of the server of `type`; 0, or INSTALL_CANCELLED.
int CreateDirectoryTree(int type, TInstallStatusDialog* status);

// The copy plan of one server install; 0 or INSTALL_CANCELLED. Failed files set the error flag.
int CopyFileLists(HWND owner, int type, TInstallStatusDialog* status, owl::TWindowsObject* parent);
// Copies every path of one list from sourceRoot + path to the target drive; 0 or INSTALL_CANCELLED.
int CopyFileList(HWND owner, const char* sourceRoot, char targetDrive, FileListId id, TInstallStatusDialog* status,
                 owl::TWindowsObject* parent);
// 0 (copied or skipped), -1 (failed, reported) or INSTALL_CANCELLED (the diskette prompt cancelled).
int CopyOneFile(HWND owner, const char* source, const char* target, owl::TWindowsObject* parent, bool onlyWhenNewer);
// 1 when the source's time stamp is later than the target's, or either cannot be examined; else 0.
int IsSourceNewer(const char* source, const char* target);

// Puts the distribution server's name (its first 8 characters) into KVAUTO.USR and KVAPILOT.USR
// on the install-volume drive, unless a line already holds it.
void AddDistServerToUserLists(const char* distServer, char volumeDrive);
// Adds the KRSDRUN line to SYSTEM\AUTOEXEC.KCF on the SYS drive of the server of `type`:
// 0 (present or added) or -1 (missing or not opened).
int AddRunLineToAutoexec(int type);

// DLG_NEWDSK: asks for the diskette g_diskNumber; 1 (OK) or 2 (Cancel).
class TNewDiskDialog : public owl::TDialog {
 public:
  explicit TNewDiskDialog(owl::TWindowsObject* parent);
  void SetupWindow() override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TNewDiskDialog);
};

// Registers DLG_NEWDSK (RegisterInstallerResources calls it).
void RegisterFileTreeResources();

}  // namespace installer
