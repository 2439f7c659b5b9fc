// One file of a transfer session: its source and target names, the copy with its progress line,
// the reason code of a failure, and the outcome recorded in the transfer log and the router send
// file list; and the two conversions between a send file list record and a transfer-log record.
//
// Error numbers are the run-time library's (17 a target that exists, 30 a stop by the user).
// A received file lands only inside the receive directory. A failed copy takes back only what
// this run did to its target: a target it created (or emptied to replace) is deleted, one it
// appended to goes back to its old length, one that was not to be replaced stays as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/wsacc/log_record.h"
#include "platform/wsacc/pc_config.h"
#include "workstation/sfl/sfl_record.h"

namespace kvftlc {

// Run-time library error numbers the transfer meets.
inline constexpr int RTL_ENOENT = 2;
inline constexpr int RTL_EBADF = 9;
inline constexpr int RTL_ENOMEM = 12;
inline constexpr int RTL_EACCES = 13;
inline constexpr int RTL_EEXIST = 17;
inline constexpr int RTL_EINVAL = 22;
inline constexpr int RTL_EMFILE = 24;
inline constexpr int RTL_ENOSPC = 28;
inline constexpr int RTL_USER_STOP = 30;
// The reason of an error number beyond the table.
inline constexpr std::string_view DEFAULT_REASON_CODE = "2899";

enum class TransferDirection { Receive, Send };

// What the phases and the file steps share: the session's settings.
struct TransferContext {
  std::string remotePath;        // the router directory, ending with '\'
  std::string receiveDirectory;  // where received files go
  std::string sessionUserId;
  wsacc::PcConfigBlock config;
  std::uint16_t routerHandle = 0;
};

// What a copy did to its target, so that a failure can be taken back.
enum class TargetChange { None, Created, Appended };
struct TransferTarget {
  std::string path;
  TargetChange change = TargetChange::None;
  std::uint64_t oldLength = 0;  // an appended target's length before the copy
};
// Deletes a created target, cuts an appended one back; nothing else.
void UndoTransferTarget(const TransferTarget& target);

// The run-time library's error number for a system error number.
int RuntimeErrorOf(int systemError);
// Copies the 4-character reason code of an error number to out; returns its abort flag.
int ReasonCodeForError(int error, char* out);

void StampLogDateTime(wsacc::LogRecord& record);

// Path routines on DOS names.
std::size_t FindFileExtension(std::string_view name);  // index of the extension's '.', or the size
std::string_view PathBaseName(std::string_view path);
void AddTrailingBackslash(std::string& path);
// A new empty file in directory named from the time; its path.
int CreateUniqueRemoteName(std::string_view directory, std::string& path);
std::string MakeRemoteSourceName(const TransferContext& context, std::string_view fileName);

// Source and target; false (and RTL_EACCES in error) for a received name that would leave the
// receive directory.
bool BuildTransferNames(const TransferContext& context, const wsacc::LogRecord& record, TransferDirection direction,
                        std::string& source, TransferTarget& target, int& error);
// 0 or an error number; the target's change is filled in.
int CopyTransferFile(std::string_view source, TransferTarget& target, std::uint8_t replaceOption,
                     TransferDirection direction);

// Record the outcome; 1 when a recording step failed. abort is set from the reason table.
int CompleteReceivedFile(const TransferContext& context, int copyResult, sfl::SendFileListRecord& routerRecord,
                         std::string_view target, bool& abort);
int CompleteSentFile(const TransferContext& context, int copyResult, wsacc::LogRecord& logRecord,
                     std::string_view target, bool& abort);

// The sent source's new name: its extension from the '.' replaced by the text.
std::string RenamedSourceName(std::string_view source, std::string_view extension);

void ConvertLogToSfl(sfl::SendFileListRecord& out, const wsacc::LogRecord& in);
// Takes the taken bit out of in.status as it converts.
void ConvertSflToLog(wsacc::LogRecord& out, sfl::SendFileListRecord& in);

}  // namespace kvftlc
