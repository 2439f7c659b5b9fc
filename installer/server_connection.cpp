// The installer's connections to file servers: see server_connection.h.
#include "installer/server_connection.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installer/install_log.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"

namespace installer {
namespace {

// Connects the installer to the distribution server and to one staging server at a time, and
// answers questions about them. A connect routine attaches through AttachServer, makes the
// connection current, logs in when the attachment is new, maps SYS: and keeps the drive letter in
// g_install. The matching disconnect routine must get back the same connection and alreadyAttached
// value, because these decide between detaching and merely removing mappings. The disk-space and
// marker tests use the stored letters, so they need a connect first; the version tests ask
// whichever connection is current.
constexpr std::uint16_t USER_TYPE = 1;
constexpr std::uint16_t FILE_SERVER_TYPE = 4;
// Limits the attempts that end in a wrong or unreadable server name; an attach call that itself
// fails is reported at once and not repeated.
constexpr int ATTACH_TRIES = 5;
constexpr const char* SYS_PATH = "SYS:";

enum class TTo { BoxOnly, LogOnly, LogAndBox };

// Formats into the shared message buffer, then logs and/or shows it; the box's answer.
__attribute__((format(printf, 5, 6))) int Tell(HWND window, TTo to, const char* caption, UINT style,
                                               const char* format, ...) {
  // vsnprintf cuts a text that is longer than g_install.message. Each call overwrites the text of
  // the one before, so no argument may point into that buffer.
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(g_install.message, sizeof g_install.message, format, args);
  va_end(args);
  if (to != TTo::BoxOnly) WriteInstallLog(g_install.message);
  return to == TTo::LogOnly ? 0 : MessageBox(window, g_install.message, caption, style);
}

// wasThere marks an attachment older than the installer's; it must survive a failed connect, since
// other programs may be using it.
void DetachUnlessThere(std::uint16_t connection, bool wasThere) {
  if (!wasThere) KrDetachServer(connection);
}

// Attaches until the connection answers with the server's own name. 0 or 248 with the connection,
// else the failure's result after its box; `reason` tells the caller which failure it was.
enum class TAttachFailure { None, Attach, NoAnswer };
// The caller has to keep KR_SUCCESS and KR_ALREADY_ATTACHED apart, because the difference decides
// whether to log in now and whether to detach later.
KrResult AttachServer(HWND window, const char* server, bool logged, std::uint16_t& connection,
                      TAttachFailure& failure) {
  failure = TAttachFailure::None;
  for (int attempt = 1;; ++attempt) {
    const KrResult rc = KrAttachServer(server, connection);
    if (rc != KR_SUCCESS && rc != KR_ALREADY_ATTACHED) {
      Tell(window, logged ? TTo::LogAndBox : TTo::BoxOnly, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION,
           "Could not attach to server %s. Error = %d", server, rc);
      failure = TAttachFailure::Attach;
      return rc;
    }
    char answered[60] = {};
    // A successful attach does not show which server answers, so the name is read back over the
    // connection and compared case-sensitively. A query that fails counts as a mismatch.
    if (KrQueryServerName(static_cast<std::uint8_t>(connection), answered) == KR_SUCCESS &&
        std::strcmp(answered, server) == 0)
      return rc;
    // A new attachment that gave the wrong name is dropped before the next attempt, otherwise each
    // attempt could leave another one behind.
    DetachUnlessThere(connection, rc == KR_ALREADY_ATTACHED);
    // Counting starts at 1, so the box appears after the fifth mismatch, when that connection has
    // already been released. The 255 is this routine's own result, not one returned by a call.
    if (attempt == ATTACH_TRIES) {
      Tell(window, TTo::BoxOnly, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION,
           "Could not attach to server %s. Error = 255(no response from server)", server);
      failure = TAttachFailure::NoAnswer;
      return 255;
    }
  }
}

// 0 means that no connection was recorded, so there is nothing to switch back to.
void RestoreConnection(std::uint16_t connection) {
  if (connection != 0) KrUseConnection(connection);
}

int LoginFailed(HWND window, const char* server, const char* user, KrResult rc) {
  return Tell(window, TTo::LogAndBox, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION,
              "Could not login to server %s as user %s. Error = %d", server, user, rc);
}

// The letter is passed by reference, so it is cleared first to keep an older drive letter from
// going into the call.
KrResult MapSys(std::uint16_t connection, char& letter) {
  letter = 0;
  return KrMapDrive(connection, 0, SYS_PATH, KR_MAP_DRIVE, 0, letter);
}

// Removes the installer's own mappings from a connection that stays attached.
void RemoveMappings(const TServerState& server) {
  // The mapping call wants a variable it can write to, so the letter is copied out of the const
  // state. A letter of 0 means there is no SYS: mapping to remove.
  char letter = server.sysDrive;
  if (letter != 0) KrMapDrive(server.connection, 0, SYS_PATH, KR_REMOVE_DRIVE, 0, letter);
  // When the install volume shares the SYS: drive, volumeMapped is false and this removal is
  // skipped; the letter has already been given up above.
  if (server.volumeMapped && server.volumeDrive != 0) {
    // Room for the longest volume name, the colon and the terminating zero.
    char path[VOLUME_NAME_LIMIT + 2];
    std::snprintf(path, sizeof path, "%s:", server.volumeName);
    letter = server.volumeDrive;
    KrMapDrive(server.connection, 0, path, KR_REMOVE_DRIVE, 0, letter);
  }
}

// A connection the installer made is detached, which drops its mappings; one that was there
// before keeps its attachment and loses only the installer's mappings.
void DropConnection(TServerState server, std::uint16_t connection, bool alreadyAttached) {
  if (!alreadyAttached) {
    KrDetachServer(connection);
    return;
  }
  // server is a copy, so g_install is not changed here; the assignment only makes RemoveMappings
  // work on the connection the caller passed.
  server.connection = connection;
  RemoveMappings(server);
}

bool Exists(const char* path) {
  std::uint16_t attributes = 0;
  return dos::GetFileAttributes(path, attributes) == dos::DOS_OK;
}

// Three outcomes are possible: no CODE gives false and false, CODE with CONTROL\UPGRADE gives true
// and false, CODE without it gives true and true. noUpgrade is thus never true unless hasCode is.
void MarkerTest(char drive, bool& hasCode, bool& noUpgrade) {
  char code[32], upgrade[40];
  std::snprintf(code, sizeof code, "%c:\\KELVAN\\CODE", drive);
  std::snprintf(upgrade, sizeof upgrade, "%c:\\KELVAN\\CONTROL\\UPGRADE", drive);
  hasCode = Exists(code);
  noUpgrade = hasCode && !Exists(upgrade);
}

// Reads one 128-byte segment of the property. Its bytes 0 to 3 are the network number and bytes 4
// to 9 the node address, which the callers pick out.
bool ReadNetAddress(const char* server, std::uint8_t (&value)[128]) {
  std::uint8_t more = 0, flags = 0;
  return KrReadPropertySegment(server, FILE_SERVER_TYPE, "NET_ADDRESS", 1, value, more, flags) == KR_SUCCESS;
}

// The query fills four texts in one call, so the three that are not wanted still need buffers. It
// takes no connection, so the right one must be current.
bool RevisionText(char (&revision)[82]) {
  char company[82], date[26], copyright[82];
  return KrQueryServerDescription(company, revision, date, copyright) == KR_SUCCESS;
}

}  // namespace

// On success the new connection stays current and previous holds the one to give to
// DisconnectDistServer. loggedIn is cleared first and set only at the very end, so every failure
// leaves it false.
int ConnectDistServer(HWND window, const char* server, const char* user, const char* password,
                      std::uint16_t& connection, std::uint16_t& previous, bool& alreadyAttached) {
  ShowWaitCursor();
  g_install.loggedIn = false;
  previous = KrCurrentConnection();
  const std::uint16_t primary = KrPrimaryConnection();
  if (primary != 0) KrUseConnection(primary);
  auto fail = [&](int rc) {
    RestoreConnection(previous);
    RestoreCursor();
    return rc;
  };

  TAttachFailure failure;
  const KrResult attached = AttachServer(window, server, true, connection, failure);
  // Without a primary connection nothing has been switched yet, so only the cursor needs
  // restoring.
  if (failure == TAttachFailure::Attach) {
    if (primary != 0) RestoreConnection(previous);
    RestoreCursor();
    return attached;
  }
  if (failure == TAttachFailure::NoAnswer) return fail(attached);
  alreadyAttached = attached == KR_ALREADY_ATTACHED;
  if (alreadyAttached) {
    // For an existing attachment the connection is looked up by server name, and the result
    // replaces the one from AttachServer.
    if (KrResult rc = KrFindServerConnection(server, connection); rc != KR_SUCCESS) {
      Tell(window, TTo::LogAndBox, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION,
           "Could not get connection ID from existing connection on server %s. Error = %d", server, rc);
      return fail(rc);
    }
  }
  KrUseConnection(connection);
  if (connection == 0) Tell(window, TTo::LogOnly, nullptr, 0, "connID = 0");
  // An existing attachment is used with the login it already has; user and password are not tried
  // on it at this point.
  if (!alreadyAttached) {
    if (KrResult rc = KrLoginServer(user, USER_TYPE, password); rc != KR_SUCCESS) {
      LoginFailed(window, server, user, rc);
      KrDetachServer(connection);
      return fail(rc);
    }
  }
  char letter = 0;
  KrResult rc = MapSys(connection, letter);
  if (rc != KR_SUCCESS) {
    Tell(window, TTo::LogOnly, nullptr, 0, "First attempt at MapDrive did not work!");
    Tell(window, TTo::LogOnly, nullptr, 0, "ccode = %d, allAtt = %d", rc, alreadyAttached ? 1 : 0);
    // A second login is tried only when there was no primary connection at the start. Afterwards
    // rc holds the final outcome: the login's error, the second mapping's error, or success.
    if (primary == 0) {
      Tell(window, TTo::LogOnly, nullptr, 0, "We have default connection!");
      if (KrResult login = KrLoginServer(user, USER_TYPE, password); login != KR_SUCCESS) {
        LoginFailed(window, server, user, login);
        rc = login;
      } else if (rc = MapSys(connection, letter); rc != KR_SUCCESS) {
        Tell(window, TTo::LogOnly, nullptr, 0, "Second MapDrive failed! Ccode = %d!", rc);
      }
    }
  }
  if (rc != KR_SUCCESS) {
    Tell(window, TTo::LogAndBox, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION, "Could not map drive on server %s to %s.",
         server, SYS_PATH);
    DetachUnlessThere(connection, alreadyAttached);
    return fail(rc);
  }
  g_install.dist.sysDrive = letter;
  // Until the install volume has a drive of its own, the SYS: letter is also the install-volume
  // drive; a volume that is already mapped keeps its letter.
  if (!g_install.dist.volumeMapped) g_install.dist.volumeDrive = letter;
  g_install.loggedIn = true;
  RestoreCursor();
  return 0;
}

// previous has to be the value that ConnectDistServer filled in; with 0 no connection is made
// current here.
void DisconnectDistServer(std::uint16_t connection, std::uint16_t previous, bool alreadyAttached) {
  ShowWaitCursor();
  DropConnection(g_install.dist, connection, alreadyAttached);
  g_install.loggedIn = false;
  RestoreConnection(previous);
  RestoreCursor();
}

// Unlike ConnectDistServer, this makes no second login attempt after a failed mapping. On success
// the staging connection stays current until DisconnectStagingServer hands back to the
// distribution server.
int ConnectStagingServer(HWND window, const char* server, const char* user, const char* password,
                         std::uint16_t& connection, bool& alreadyAttached) {
  ShowWaitCursor();
  auto back = [&](int rc) {
    RestoreConnection(g_install.dist.connection);
    RestoreCursor();
    return rc;
  };
  Tell(window, TTo::LogOnly, nullptr, 0, "We are about to point at server %s using user %s.  connID = %d ", server, user,
       connection);
  Tell(window, TTo::LogOnly, nullptr, 0, "PrimaryConnID = %d", KrPrimaryConnection());
  TAttachFailure failure;
  const KrResult attached = AttachServer(window, server, true, connection, failure);
  if (failure == TAttachFailure::Attach) {
    RestoreCursor();
    return attached;
  }
  if (failure == TAttachFailure::NoAnswer) return back(attached);
  alreadyAttached = attached == KR_ALREADY_ATTACHED;
  if (alreadyAttached) {
    Tell(window, TTo::LogOnly, nullptr, 0, "We were already attached. ConnID = %d", connection);
    if (KrResult rc = KrFindServerConnection(server, connection); rc != KR_SUCCESS) {
      Tell(window, TTo::BoxOnly, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION,
           "Could not get connection ID from existing connection on server %s. Error = %d", server, rc);
      // This routine has not yet called KrUseConnection, so there is no switch to undo.
      RestoreCursor();
      return rc;
    }
    Tell(window, TTo::LogOnly, nullptr, 0, "%d %s", connection, server);
  }
  KrUseConnection(connection);
  Tell(window, TTo::LogOnly, nullptr, 0, "We just set preferredConnID to %d, server = %s", connection, server);
  if (!alreadyAttached) {
    Tell(window, TTo::LogOnly, nullptr, 0, "We are not already attached. Logging in to %s, using user %s. ", server,
         user);
    if (KrResult rc = KrLoginServer(user, USER_TYPE, password); rc != KR_SUCCESS) {
      LoginFailed(window, server, user, rc);
      KrDetachServer(connection);
      return back(rc);
    }
    Tell(window, TTo::LogOnly, nullptr, 0, "Login was successful to server %s", server);
  }
  Tell(window, TTo::LogOnly, nullptr, 0, "We are mapping a drive on server %s, path=%s", server, SYS_PATH);
  char letter = 0;
  if (KrResult rc = MapSys(connection, letter); rc != KR_SUCCESS) {
    Tell(window, TTo::LogOnly, nullptr, 0, "Map drive was not successful. CCODE=%d", rc);
    // The result code is already in the log from the line above, so this text goes to the box
    // only.
    Tell(window, TTo::BoxOnly, STATUS_CAPTION, MB_OK | MB_ICONEXCLAMATION, "Could not map drive on server %s to %s.",
         server, SYS_PATH);
    DetachUnlessThere(connection, alreadyAttached);
    return back(rc);
  }
  g_install.staging.sysDrive = letter;
  if (!g_install.staging.volumeMapped) g_install.staging.volumeDrive = letter;
  Tell(window, TTo::LogOnly, nullptr, 0, "We have set preferred connection (%d) on server %s Drive letter = %c",
       connection, server, letter);
  RestoreCursor();
  return 0;
}

void DisconnectStagingServer(std::uint16_t connection, bool alreadyAttached) {
  ShowWaitCursor();
  DropConnection(g_install.staging, connection, alreadyAttached);
  RestoreConnection(g_install.dist.connection);
  RestoreCursor();
}

bool HasSupervisorRights(HWND window, std::uint16_t connection, bool alreadyAttached, const char* server) {
  std::uint16_t rights = 0;
  if (KrQueryEffectiveRights(connection, 0, SYS_PATH, rights) != KR_SUCCESS) {
    // No user is taken for a supervisor by name alone: without the rights only the administrator's
    // own choice goes on.
    return Tell(window, TTo::LogAndBox, "ERROR", MB_YESNOCANCEL | MB_ICONEXCLAMATION,
                "The program is unable to get rights for the current connection.  SUPERVISOR rights are  required "
                "for installation.  Do you wish to continue anyway?") == IDYES;
  }
  // One bit decides: with RIGHTS_SUPERVISOR at 0x100, rights of 0x1FF pass and rights of 0x0FF do
  // not.
  if ((rights & RIGHTS_SUPERVISOR) != 0) return true;
  if (alreadyAttached)
    Tell(window, TTo::LogAndBox, "ERROR", MB_OK | MB_ICONEXCLAMATION,
         "You already have an existing connection to server %s.  This connection does not have SUPERVISOR rights. "
         "Supervisor rights are required for installation.",
         server);
  else
    Tell(window, TTo::LogAndBox, "ERROR", MB_OK | MB_ICONEXCLAMATION,
         "You have logged in with a user that does not have SUPERVISOR rights. Supervisor rights are required for "
         "installation.");
  return false;
}

// A revision text without "3." counts as 4.x, so "4.11" gives true and "3.12" false. A description
// that cannot be read gives false as well.
bool IsServerVersion4() {
  char revision[82] = {};
  return RevisionText(revision) && std::strstr(revision, "3.") == nullptr;
}

bool IsServerVersion312() {
  char revision[82] = {};
  return RevisionText(revision) && std::strstr(revision, "3.12") != nullptr;
}

// When the description cannot be read, both flags end up false, the same as for a 3.11 server.
void SetServerVersionFlags() {
  g_install.version4 = IsServerVersion4();
  g_install.version312 = !g_install.version4 && IsServerVersion312();
}

TNameNode* ListObjectDbObjects(std::uint16_t type) {
  TNameNode* first = nullptr;
  // The scan writes the id it found back into this variable and continues from it on the next
  // call, so it must live outside the loop.
  std::uint32_t id = 0xFFFFFFFF;
  for (;;) {
    char name[SERVER_NAME_LIMIT + 1] = {};
    std::uint16_t foundType = 0;
    std::uint8_t hasProperties = 0, flags = 0, security = 0;
    if (KrScanObjects("*", type, id, name, foundType, hasProperties, flags, security) != KR_SUCCESS) break;
    if (type == FILE_SERVER_TYPE) {
      static constexpr std::uint8_t NODE_ONE[6] = {0, 0, 0, 0, 0, 1};
      std::uint8_t address[128] = {};
      // A file server is listed only when its node address is 00 00 00 00 00 01; one whose address
      // cannot be read is left out.
      if (!ReadNetAddress(name, address) || std::memcmp(address + 4, NODE_ONE, sizeof NODE_ONE) != 0) continue;
    }
    if (type == USER_TYPE && (std::strcmp(name, "KRSDSYS") == 0 || std::strcmp(name, "KELVAN") == 0 ||
                              std::strcmp(name, g_install.stagingUserName) == 0))
      continue;
    auto* node = static_cast<TNameNode*>(std::calloc(1, sizeof(TNameNode)));
    if (node == nullptr) continue;
    // calloc zeroed the node and the copy stops short of the last byte, so the name is always
    // terminated.
    std::memcpy(node->name, name, sizeof node->name - 1);
    // at points to the link to be changed, not to a node, so an empty list, the front and the end
    // need no special case. Names found as B, A, C are returned as A, B, C.
    TNameNode** at = &first;
    while (*at != nullptr && std::strcmp((*at)->name, node->name) < 0) at = &(*at)->next;
    node->next = *at;
    *at = node;
  }
  return first;
}

// A failure clears only number[0], so the caller must check for 0 before using the four bytes.
int GetServerNetworkNumber(const char* server, std::uint8_t (&number)[4]) {
  number[0] = 0;
  std::uint32_t id = 0xFFFFFFFF;
  char name[SERVER_NAME_LIMIT + 1] = {};
  std::uint16_t foundType = 0;
  std::uint8_t hasProperties = 0, flags = 0, security = 0;
  if (KrScanObjects(server, FILE_SERVER_TYPE, id, name, foundType, hasProperties, flags, security) != KR_SUCCESS)
    return -1;
  std::uint8_t address[128] = {};
  if (!ReadNetAddress(name, address)) return -1;
  std::memcpy(number, address, sizeof number);
  return 0;
}

int ListVolumes(TVolumeNode*& first, std::uint16_t connection) {
  first = nullptr;
  TVolumeNode** end = &first;
  for (std::uint16_t volume = 0; volume < 32; ++volume) {
    KrUseConnection(connection);
    char name[VOLUME_NAME_LIMIT + 1] = {};
    if (KrQueryVolumeName(volume, name) != KR_SUCCESS) break;
    // An empty name is an unused slot, not the end: SYS, an empty name and VOL1 give nodes
    // numbered 0 and 2.
    if (name[0] == 0) continue;
    auto* node = static_cast<TVolumeNode*>(std::calloc(1, sizeof(TVolumeNode)));
    // The nodes linked so far remain in first, and the caller still has to free them.
    if (node == nullptr) return 1;
    std::memcpy(node->name, name, sizeof node->name - 1);
    node->number = static_cast<std::uint8_t>(volume);
    *end = node;
    end = &node->next;
  }
  return first != nullptr ? 0 : -1;
}

int CheckDiskSpace(std::uint64_t& freeBytes, int serverType) {
  freeBytes = 0;
  const bool staging = serverType == 2;
  const char drive = staging ? g_install.staging.volumeDrive : g_install.dist.volumeDrive;
  std::uint64_t total = 0, available = 0;
  if (drive == 0 || dos::GetDiskFree(drive, available, total) != dos::DOS_OK) return 0;
  freeBytes = available;
  // The limit itself is enough: a staging server with exactly 9437184 bytes (9 MB) free gets 1,
  // with one byte less 0. A distribution server needs 16777216 bytes (16 MB).
  return freeBytes >= (staging ? STAGING_SERVER_SPACE : DIST_SERVER_SPACE) ? 1 : 0;
}

bool IsServerInstalled() {
  char path[40];
  std::snprintf(path, sizeof path, "%c:%s", g_install.dist.volumeDrive, "\\KELVAN\\KVDB\\SDKRSRVR.DAT");
  return Exists(path);
}

void IsFormerRelayServer(bool& hasCode, bool& noUpgrade) { MarkerTest(g_install.dist.volumeDrive, hasCode, noUpgrade); }

// Both flags are cleared so that an answer given for one server does not carry over to the next.
// The staging volumeDrive must already be set, as the markers are looked up there.
void TestStagingTarget(bool& hasCode, bool& noUpgrade) {
  g_install.retainUserFiles = false;
  g_install.markRelayOnly = false;
  MarkerTest(g_install.staging.volumeDrive, hasCode, noUpgrade);
}

}  // namespace installer
