// The installer's job queues: the distribution server's job and feedback queues and the staging
// manager and staging feedback queues of every staging server (and of the distribution server),
// each re-created with its security and member sets; and the install volume a server's
// KVSRVCFG.NET names. The writers of DISTRIB.JAF, KVSRVCFG.NET and the client configuration
// file's volume are in installer/server_files.h.
//
// Every call goes to the network client library on the connection last chosen with
// KrUseConnection, which the caller chooses. Failures are shown in "Error" boxes, logged and set
// the run's error flag; none stops the install.
#pragma once

#include <cstdint>
#include <string_view>

#include "installer/server_files.h"
#include "platform/win/windows.h"

namespace installer {

inline constexpr const char* DIST_JOB_QUEUE = "KRSD_DIST_JOB_QUEUE";
inline constexpr const char* DIST_FEEDBACK_QUEUE = "KRSD_DIST_FDBK_QUEUE";
inline constexpr const char* QUEUE_DIRECTORY = "SYS:SYSTEM";

// A queue with KRSDSYS in Q_SERVERS, Q_OPERATORS and Q_USERS: the creation's failure code, else
// the result of the Q_USERS addition.
int CreateJobQueue(std::string_view queueName, std::uint8_t objectSecurity, HWND hwnd);
// As CreateJobQueue without Q_USERS: the creation's failure code, else the Q_OPERATORS result.
int CreateFeedbackQueue(std::string_view queueName, std::uint8_t objectSecurity, HWND hwnd);
// Deletes the queue and its object when it exists: the lookup's failure code when it does not,
// else the result of removing the object.
int DestroyJobQueue(std::string_view queueName, HWND hwnd);

// Re-creates KRSD_DIST_JOB_QUEUE (with the console user as operator and user) and
// KRSD_DIST_FDBK_QUEUE on the current connection.
void CreateDistributionQueues(std::string_view consoleUser, HWND hwnd);
// Re-creates the server's "_SMQ" and "_SFQ" queues on the current connection.
void CreateStagingQueues(HWND hwnd, std::string_view serverName);

// Sets the install volume name of the distribution server (serverFlag 0) or of the staging server
// (any other value) from SYSTEM\KVSRVCFG.NET on `sysDrive`, "SYS" when the file is missing: 0, or
// the read's failure code.
int LoadInstallVolume(HWND hwnd, char sysDrive, int serverFlag);

}  // namespace installer
