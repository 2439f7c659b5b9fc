// The installer's writers of the two small server files that the console and the server-side job
// processing read: the job administration file DISTRIB.JAF on the distribution server's install
// volume and the server configuration file SYSTEM\KVSRVCFG.NET on the SYS volume of every installed
// server. Both are written whole, through their codec layouts, after their read-only attribute is
// cleared; a failed write is never reported as success.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/server_files.h"
#include "platform/win/windows.h"

namespace installer {

// Results of the server configuration file's writer and reader.
inline constexpr int SERVER_CONFIG_MISSING_ARGUMENT = 26;
inline constexpr int SERVER_CONFIG_NOT_OPENED = 27;

inline constexpr std::uint32_t SECONDS_PER_DAY = 86400;

// Writes DISTRIB.JAF with counter 0 on the drive mapped to the distribution server's install
// volume; its failures are shown in boxes owned by `owner`. 0, or the DOS error of the failure.
int WriteJobAdminFile(HWND owner, char installDrive, std::uint32_t completedJobDays, std::uint32_t activeJobDays,
                      std::uint16_t maxRetryCount);
// The same on the distribution server's install-volume drive of the run state.
int WriteJobAdminFile(HWND owner, std::uint32_t completedJobDays, std::uint32_t activeJobDays,
                      std::uint16_t maxRetryCount);

// Builds KVSRVCFG.NET naming the install volume and the distribution server (with its network
// number, 0 when it cannot be read on the current connection) and writes it into SYSTEM of the
// drive mapped to SYS.
int GenerateServerConfig(std::string_view installVolume, std::string_view distServer, char sysDrive);

// directory ends with "\": "F:\SYSTEM\". 0, 26, 27, or the DOS error of a failed write or read.
int WriteServerConfigFile(const common::ServerConfigHeader* header, const common::DistServerEntry* entry,
                          const char* directory);
int ReadServerConfigFile(common::ServerConfigHeader* header, common::DistServerEntry* entry, const char* directory);

// Points every path entry of KVCOMCFG.KVC on the drive mapped to the install volume at that volume:
// the results of SetConfigPathVolume (0, 10-13).
int SetClientConfigVolume(std::string_view installVolume, char installDrive);

}  // namespace installer
