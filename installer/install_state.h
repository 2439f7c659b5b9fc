// The installer's run state: one process-wide set of values that the install steps share instead
// of passing them, read and written on the one GUI thread.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"

namespace installer {

inline constexpr int INSTALL_CANCELLED = 2;
// The server an install step works on.
inline constexpr int SERVER_TYPE_DISTRIBUTION = 1;
inline constexpr int SERVER_TYPE_STAGING = 2;
inline constexpr std::size_t SERVER_NAME_LIMIT = 48;
inline constexpr std::size_t VOLUME_NAME_LIMIT = 16;
inline constexpr std::size_t MESSAGE_ROOM = 512;

// One server the installer works on: the distribution server or the staging server being installed.
struct TServerState {
  char name[SERVER_NAME_LIMIT + 1] = {};
  std::uint16_t connection = 0;
  std::uint16_t previousConnection = 0;  // distribution server only
  bool alreadyAttached = false;
  char sysDrive = 0;
  char volumeDrive = 0;  // the SYS drive when the install volume is SYS
  bool volumeMapped = false;
  char volumeName[VOLUME_NAME_LIMIT + 1] = "SYS";
};

struct TInstallerState {
  char installDir[256] = "A:\\";
  std::uint16_t errorFlag = 0;
  char message[MESSAGE_ROOM] = {};  // log lines and box texts
  HCURSOR savedCursor = nullptr;
  char consoleDrive = 0;
  TServerState dist;
  TServerState staging;  // its name is StagingServerName
  bool loggedIn = false;
  bool version4 = false;
  bool version312 = false;
  bool modify = false;
  char stagingUserName[SERVER_NAME_LIMIT + 1] = {};  // the per-server user the client install sets
  char chosenVolume[VOLUME_NAME_LIMIT + 1] = {};
  bool retainUserFiles = false;  // RetainUserFiles
  bool markRelayOnly = false;    // MarkRelayOnly
};

extern TInstallerState g_install;

// The hour-glass while a step works; RestoreCursor shows the kept cursor again.
void ShowWaitCursor();
void RestoreCursor();

}  // namespace installer
