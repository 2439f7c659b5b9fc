// Pieces shared by the files of the DOS face: the workstation setting, the execution of one
// server request, the server files opened by queue job creates, the DOS handles of those files,
// and server versions. Internal to platform/netos/dosnet.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/netos/client/open_job_files.h"
#include "platform/netos/client/workstation_client.h"

namespace dosnet::detail {

enum class ClientKind { None, Shell, Requester };

struct ClientSetting {
  ClientKind kind = ClientKind::Shell;
  std::uint8_t shellMajor = 3;
  std::uint8_t shellMinor = 26;
};

// DOSNET.INI of the workstation root, read at every call that depends on it.
ClientSetting ReadClientSetting();

// Completion codes of this face's own refusals.
inline constexpr std::uint8_t CC_UNKNOWN_REQUEST = 0xFB;  // a request this server does not know
inline constexpr std::uint8_t CC_BAD_REQUEST = 0xFF;      // a packet whose lengths do not add up
inline constexpr std::uint8_t CC_NO_JOB_RIGHTS = 0xD6;    // a job another station created

struct ServerReply {
  std::uint8_t completion = 0;
  std::vector<std::uint8_t> bytes;
};

// Executes one request packet of `function` on the server of the workstation's connection.
ServerReply ExecuteServerRequest(std::uint16_t connection, std::uint8_t function, std::span<const std::uint8_t> request);

// True for a connection of the workstation whose server still knows it.
bool IsLiveConnection(std::uint16_t connection);

// A queue job's file as the server holds it open for the connection that created the job.
struct ServerFile {
  std::uint32_t queue = 0;
  std::uint32_t job = 0;
};
using ServerFileKey = std::pair<std::uint16_t, std::uint32_t>;  // connection, server file handle
std::map<ServerFileKey, ServerFile>& ServerFiles();

// The DOS handles of job files (B400h and the requester's handle call open them).
netos::TOpenJobFiles& DosHandles();
// Opens a DOS handle on a server file of the connection; DOS error numbers.
std::uint16_t OpenDosHandle(std::uint16_t connection, std::span<const std::uint8_t, 6> handle, std::uint16_t mode,
                            std::uint16_t& dosHandle);

// A letter of the workstation's own: a local drive folder, or one of DOS's letters A-E that no
// mapping took.
bool IsLocalLetter(char letter);

// The requester's entry point (what INT 2Fh hands out while the requester is loaded).
std::uint8_t* RequesterEntry();

// Major and minor version of a server from its revision text ("3.11" gives 3 and 11).
void ServerVersionOf(netos::TServerSession& server, std::uint8_t& major, std::uint8_t& minor);

// The server name of a connection, empty when there is none.
std::string ServerNameOf(std::uint16_t connection);

}  // namespace dosnet::detail
