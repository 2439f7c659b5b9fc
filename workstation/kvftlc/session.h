// One LAN copy transfer session: the command line and settings, the router send file list and
// the transfer log opened, the start record, the receive and send phases, the acknowledgements,
// the end record. Every message goes through ShowTransferMessage; the program ends through
// EndTransfer with the session's exit code.
#pragma once

#include <string>
#include <vector>

#include "platform/wsacc/log_record.h"
#include "workstation/kvftlc/comm_config.h"
#include "workstation/kvftlc/transfer_file.h"

namespace kvftlc {

inline constexpr int TRANSFER_EXIT_OK = 0;
inline constexpr int TRANSFER_EXIT_FAILED = -1;
inline constexpr int TRANSFER_EXIT_ROUTER_OPEN = 1;
inline constexpr std::size_t SESSION_USER_ID_LENGTH = 10;

struct TransferSettings {
  ConnectionRecord connection;
  bool skipReceive = false;  // /T
  bool skipSend = false;     // /R
  bool parentMode = false;   // /P
  TransferContext context;
};

// 0, or the exit code of a refusal (its message shown). arguments exclude the program name.
int ReadTransferSettings(std::vector<std::string> arguments, TransferSettings& settings);
int OpenSendFileLists(TransferSettings& settings);
void CloseSendFileLists(TransferSettings& settings);
// 0, or -1 when the phase was ended by a stop or a failure.
int RunTransferPhase(TransferSettings& settings, TransferDirection direction);
// mode 0 for the phases, 1 for acknowledgements.
bool IsRecordEligible(const TransferSettings& settings, const wsacc::LogRecord& record, TransferDirection direction,
                      int mode);
int RunAcknowledgePhase(TransferSettings& settings);
// The whole session; its exit code.
int RunTransferSession(std::vector<std::string> arguments);

}  // namespace kvftlc
