// The installer's connections to file servers: attach, login and SYS: mapping for the
// distribution server and for one staging server at a time, the supervisor-rights test of the two
// login dialogs, and what the installer learns of a server (version, objects, volumes, network
// number, free space, marker paths).
//
// Invariants: a connection that existed before the installer is never detached, only the
// installer's own mappings on it are removed; after every staging operation the distribution
// server's connection is current again; every connect failure is reported by the connect routine
// itself (box and, mostly, log), so callers only stay where they are.
#pragma once

#include <cstdint>

#include "installer/file_copies.h"
#include "platform/win/windows.h"

namespace installer {

inline constexpr const char* STATUS_CAPTION = "Kvinst Status Message";
inline constexpr std::uint16_t RIGHTS_SUPERVISOR = 0x100;
inline constexpr std::uint64_t DIST_SERVER_SPACE = 16777216;
inline constexpr std::uint64_t STAGING_SERVER_SPACE = 9437184;

// 0, or the failing call's result (255 when the attached server keeps answering with another name).
int ConnectDistServer(HWND window, const char* server, const char* user, const char* password,
                      std::uint16_t& connection, std::uint16_t& previous, bool& alreadyAttached);
void DisconnectDistServer(std::uint16_t connection, std::uint16_t previous, bool alreadyAttached);
int ConnectStagingServer(HWND window, const char* server, const char* user, const char* password,
                         std::uint16_t& connection, bool& alreadyAttached);
void DisconnectStagingServer(std::uint16_t connection, bool alreadyAttached);

// The login dialogs' rights test on "SYS:" of the connection: true when it has supervisor rights,
// or when the rights cannot be had and the administrator chooses to go on. A refusal is logged
// and shown.
bool HasSupervisorRights(HWND window, std::uint16_t connection, bool alreadyAttached, const char* server);

bool IsServerVersion4();
bool IsServerVersion312();
// Sets the shared version flags from the current server (4.x first; 3.12 only when not 4.x).
void SetServerVersionFlags();

// Object type 1 (users) or 4 (file servers): a sorted list of names, or none (free it with FreeNameList).
TNameNode* ListObjectDbObjects(std::uint16_t type);
int GetServerNetworkNumber(const char* server, std::uint8_t (&number)[4]);
// 0 when at least one volume was found, -1 when none, 1 when a node cannot be allocated.
int ListVolumes(TVolumeNode*& first, std::uint16_t connection);

// Server type 0 or 1 the distribution server, 2 the staging server: 1 when its install-volume
// drive has the room an install needs. `freeBytes` is 0 for an invalid drive.
int CheckDiskSpace(std::uint64_t& freeBytes, int serverType);

bool IsServerInstalled();
void IsFormerRelayServer(bool& hasCode, bool& noUpgrade);
void TestStagingTarget(bool& hasCode, bool& noUpgrade);

}  // namespace installer
