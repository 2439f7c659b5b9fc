// The log-access library: the workstation's transfer log, a plain file of 1011-byte LogRecords
// (KVLOG.DAT in the workstation root, TransferLogFilePath), record n at (n - 1) x 1011.
//
// Calls, in the programs' order: KvLogInit, KvLogOpen, then reads, finds, adds and rewrites,
// KvLogClose, KvLogEnd. Each returns RC1 and sets RC2 through its last argument. RC2
// KVLOG_RC_NO_RECORD (1281) with RC1 0 means "no such record" (a read or rewrite of a number that
// is not in the log); a search ends with RC1 DOSERR_NO_MORE_FILES and RC2 1281; every other
// failure has a non-zero RC1. A partial record at the end of the file is no record, and the next
// add replaces it. Each call locks the file for its own duration (shared to read, exclusive to
// change), so programs of several processes may use the log at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/wsacc/access_results.h"
#include "platform/wsacc/log_record.h"
#include "platform/wsacc/pc_config.h"

namespace wsacc {

// KvLogOpen modes.
inline constexpr std::uint16_t KVLOG_MODE_READ = 1;
inline constexpr std::uint16_t KVLOG_MODE_UPDATE = 2;  // created when missing

// RC2 codes.
inline constexpr std::uint16_t KVLOG_RC_NO_RECORD = 0x0501;      // 1281: no such / no matching record
inline constexpr std::uint16_t KVLOG_RC_NOT_STARTED = 0x0502;    // no KvLogInit
inline constexpr std::uint16_t KVLOG_RC_NOT_OPEN = 0x0503;       // no KvLogOpen
inline constexpr std::uint16_t KVLOG_RC_ALREADY_OPEN = 0x0504;
inline constexpr std::uint16_t KVLOG_RC_BAD_MODE = 0x0505;       // unknown mode, or a change while reading
inline constexpr std::uint16_t KVLOG_RC_BAD_LENGTH = 0x0506;     // a length other than the record's
inline constexpr std::uint16_t KVLOG_RC_NO_SEARCH = 0x0507;      // find-next without find-first
inline constexpr std::uint16_t KVLOG_RC_BAD_SELECTOR = 0x0508;   // a read selector other than "*"
inline constexpr std::uint16_t KVLOG_RC_FILE_ERROR = 0x0509;     // RC1 is the system error number
inline constexpr std::uint16_t KVLOG_RC_LOG_FULL = 0x050A;       // record numbers are 16-bit

std::filesystem::path TransferLogFilePath();

// Starts log access for a program ("KVFTLC", "KVLOG", "KVFDBK") with the PC configuration block.
int KvLogInit(const PcConfigBlock& config, std::uint16_t length, std::string_view programName,
              std::uint16_t& rc2);
int KvLogOpen(std::uint16_t mode, std::uint16_t& rc2);
void KvLogClearKey(LogSelectionKey& key, std::uint16_t length);
// The first record, from the key's first record number on, that meets every present criterion:
// terminal, node and reason code equal without regard to case; kinds sharing a bit with the
// record's kind; a time within the from and to times to the second (a record without a time
// meets any time criterion).
int KvLogFindFirst(const LogSelectionKey& key, std::uint16_t keyLength, LogRecord& record,
                   std::uint16_t recordLength, std::uint16_t& rc2);
int KvLogFindNext(LogRecord& record, std::uint16_t recordLength, std::uint16_t& rc2);
// Record n; selector "*" (any record). No such record: RC1 0, RC2 1281, the buffer zeroed.
int KvLogReadRecord(LogRecord& record, std::uint16_t recordLength, std::uint16_t recordNumber,
                    std::string_view selector, std::uint16_t& rc2);
// Adds the record at the end (update mode). A record without a time gets the current local time;
// the caller's buffer receives the time and the record number.
int KvLogAddRecord(LogRecord& record, std::uint16_t recordLength, std::uint16_t& rc2);
// Rewrites record n with the buffer (update mode); n not in the log: RC1 0, RC2 1281.
int KvLogRewriteRecord(const LogRecord& record, std::uint16_t recordLength, std::uint16_t recordNumber,
                       std::uint16_t& rc2);
int KvLogClose(std::uint16_t& rc2);
int KvLogEnd(std::uint16_t& rc2);

}  // namespace wsacc
