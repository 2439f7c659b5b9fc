// The transfer log's records: the 1011-byte LogRecord, of which KVLOG.DAT in the workstation root
// is a plain array (record n at (n - 1) x 1011), and the 389-byte LogSelectionKey of a search.
//
// Nearly every field has a presence byte (non-zero: the field holds a value); a record is built
// zero-filled and each filled field's presence byte set. Bytes no program names are kept as
// reserved fields, so a record read and rewritten keeps them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/codec/codec.h"

namespace wsacc {

inline constexpr std::uint16_t LOG_RECORD_LENGTH = 1011;
inline constexpr std::uint16_t LOG_KEY_LENGTH = 389;

// LogRecord::kind
inline constexpr std::uint8_t LOG_KIND_QUEUED = 0x01;
inline constexpr std::uint8_t LOG_KIND_SENT = 0x02;
inline constexpr std::uint8_t LOG_KIND_PURGED = 0x04;
inline constexpr std::uint8_t LOG_KIND_RECEIVED = 0x08;
inline constexpr std::uint8_t LOG_KIND_ACKNOWLEDGE = 0x10;
inline constexpr std::uint8_t LOG_KIND_SESSION = 0x80;
// LogRecord::qualifier
inline constexpr std::uint8_t LOG_QUALIFIER_ERROR = 0x01;
inline constexpr std::uint8_t LOG_QUALIFIER_HELD = 0x02;
inline constexpr std::uint8_t LOG_QUALIFIER_PROCESSED = 0x04;
inline constexpr std::uint8_t LOG_QUALIFIER_END = 0x40;
inline constexpr std::uint8_t LOG_QUALIFIER_TAKEN = 0x80;

struct LogRecord {
  std::uint8_t reserved0[302] = {};
  std::uint16_t recordNumber = 0;  // filled by the library on reads, finds and adds
  std::uint8_t hasKind = 0;        // covers kind and qualifier
  std::uint8_t kind = 0;
  std::uint8_t qualifier = 0;
  std::uint8_t hasReasonCode = 0;
  char reasonCode[5] = {};
  std::uint8_t hasFeedbackCount = 0;
  std::uint16_t feedbackCount = 0;
  std::uint8_t reserved316[9] = {};
  std::uint8_t hasLogTime = 0;
  std::uint8_t logHour = 0;
  std::uint8_t logMinute = 0;
  std::uint8_t logSecond = 0;
  std::uint8_t logHundredths = 0;
  std::uint8_t logDay = 0;
  std::uint8_t logMonth = 0;
  std::uint16_t logYear = 0;  // full year
  std::uint8_t hasTerminalId = 0;
  char terminalId[9] = {};
  std::uint8_t hasNodeId = 0;
  char nodeId[9] = {};
  std::uint8_t hasUserId = 0;
  char userId[17] = {};
  std::uint8_t hasOrigin = 0;
  std::uint8_t origin = 0;  // '1' HOST, '2' PC, '3' ARCHIVE
  std::uint8_t hasReplaceOption = 0;
  std::uint8_t replaceOption = 0;  // '0' NOREP, '1' REPLACE, '2' APPEND
  std::uint8_t hasAckNodeId = 0;
  char ackNodeId[9] = {};
  std::uint8_t hasAckUserId = 0;
  char ackUserId[17] = {};
  std::uint8_t hasAction = 0;
  std::uint8_t action = 0;  // '0' NOACTION, '1' BACKUP, '2' RENAME, '3' DELETE
  std::uint8_t hasRenameExtension = 0;
  char renameExtension[9] = {};
  std::uint8_t hasFileName = 0;
  char fileName[256] = {};
  std::uint8_t hasFileType = 0;
  std::uint8_t fileType = 0;  // '0' TEXT, '1' BINARY, '2' DIF, '3' PRINT, '5' UNDEFINED, '6' VLB
  std::uint8_t hasRemoteName = 0;
  char remoteName[256] = {};
  std::uint8_t hasRecordFormat = 0;
  std::uint8_t recordFormat = 0;  // 'F' FIXED, 'S' VBS, 'U' UNDEF, 'V' VARIABLE
  std::uint8_t hasRecordLength = 0;
  char recordLength[6] = {};
  std::uint8_t hasSpareText = 0;
  char spareText[35] = {};  // its room ends where the two counts begin
  std::uint32_t extraCount1 = 0;
  std::uint32_t extraCount2 = 0;
  std::uint8_t reserved985[13] = {};
  std::uint8_t hasSpareFlag = 0;
  std::uint8_t spareFlag = 0;
  std::uint8_t jobNumberLength = 0;  // 0: none
  char jobNumber[8] = {};            // hexadecimal digits, not terminated
  std::uint8_t hasNameKind = 0;
  std::uint8_t nameKind = 0;  // '0'-'3'
};

inline constexpr codec::Layout<LogRecord, 57> LOG_RECORD_LAYOUT{
    LOG_RECORD_LENGTH,
    {{
        KV_RAW(LogRecord, reserved0, 0, 302),
        KV_U16(LogRecord, recordNumber, 302),
        KV_U8(LogRecord, hasKind, 304),
        KV_U8(LogRecord, kind, 305),
        KV_U8(LogRecord, qualifier, 306),
        KV_U8(LogRecord, hasReasonCode, 307),
        KV_TEXT(LogRecord, reasonCode, 308, 5),
        KV_U8(LogRecord, hasFeedbackCount, 313),
        KV_U16(LogRecord, feedbackCount, 314),
        KV_RAW(LogRecord, reserved316, 316, 9),
        KV_U8(LogRecord, hasLogTime, 325),
        KV_U8(LogRecord, logHour, 326),
        KV_U8(LogRecord, logMinute, 327),
        KV_U8(LogRecord, logSecond, 328),
        KV_U8(LogRecord, logHundredths, 329),
        KV_U8(LogRecord, logDay, 330),
        KV_U8(LogRecord, logMonth, 331),
        KV_U16(LogRecord, logYear, 332),
        KV_U8(LogRecord, hasTerminalId, 334),
        KV_TEXT(LogRecord, terminalId, 335, 9),
        KV_U8(LogRecord, hasNodeId, 344),
        KV_TEXT(LogRecord, nodeId, 345, 9),
        KV_U8(LogRecord, hasUserId, 354),
        KV_TEXT(LogRecord, userId, 355, 17),
        KV_U8(LogRecord, hasOrigin, 372),
        KV_U8(LogRecord, origin, 373),
        KV_U8(LogRecord, hasReplaceOption, 374),
        KV_U8(LogRecord, replaceOption, 375),
        KV_U8(LogRecord, hasAckNodeId, 376),
        KV_TEXT(LogRecord, ackNodeId, 377, 9),
        KV_U8(LogRecord, hasAckUserId, 386),
        KV_TEXT(LogRecord, ackUserId, 387, 17),
        KV_U8(LogRecord, hasAction, 404),
        KV_U8(LogRecord, action, 405),
        KV_U8(LogRecord, hasRenameExtension, 406),
        KV_TEXT(LogRecord, renameExtension, 407, 9),
        KV_U8(LogRecord, hasFileName, 416),
        KV_TEXT(LogRecord, fileName, 417, 256),
        KV_U8(LogRecord, hasFileType, 673),
        KV_U8(LogRecord, fileType, 674),
        KV_U8(LogRecord, hasRemoteName, 675),
        KV_TEXT(LogRecord, remoteName, 676, 256),
        KV_U8(LogRecord, hasRecordFormat, 932),
        KV_U8(LogRecord, recordFormat, 933),
        KV_U8(LogRecord, hasRecordLength, 934),
        KV_TEXT(LogRecord, recordLength, 935, 6),
        KV_U8(LogRecord, hasSpareText, 941),
        KV_TEXT(LogRecord, spareText, 942, 35),
        KV_U32(LogRecord, extraCount1, 977),
        KV_U32(LogRecord, extraCount2, 981),
        KV_RAW(LogRecord, reserved985, 985, 13),
        KV_U8(LogRecord, hasSpareFlag, 998),
        KV_U8(LogRecord, spareFlag, 999),
        KV_U8(LogRecord, jobNumberLength, 1000),
        KV_RAW(LogRecord, jobNumber, 1001, 8),
        KV_U8(LogRecord, hasNameKind, 1009),
        KV_U8(LogRecord, nameKind, 1010),
    }}};
KV_CHECK_LAYOUT(LOG_RECORD_LAYOUT, LOG_RECORD_LENGTH);

// Search criteria, each a presence byte and its value; a record must meet every present one.
struct LogSelectionKey {
  std::uint8_t hasTerminal = 0;
  char terminal[8] = {};  // up to 8 characters, NUL-terminated when shorter
  std::uint8_t hasFirstRecord = 0;
  std::uint16_t firstRecord = 0;
  std::uint8_t hasKinds = 0;
  std::uint16_t kinds = 0;  // kind bits in the low byte: a record with any of them
  std::uint8_t hasReasonCode = 0;
  char reasonCode[5] = {};
  std::uint8_t hasFromTime = 0;
  std::uint8_t fromHour = 0, fromMinute = 0, fromSecond = 0, fromHundredths = 0, fromDay = 0, fromMonth = 0;
  std::uint16_t fromYear = 0;
  std::uint8_t hasToTime = 0;
  std::uint8_t toHour = 0, toMinute = 0, toSecond = 0, toHundredths = 0, toDay = 0, toMonth = 0;
  std::uint16_t toYear = 0;
  std::uint8_t hasNode = 0;
  char node[8] = {};  // up to 8 characters, NUL-terminated when shorter
};

inline constexpr codec::Layout<LogSelectionKey, 26> LOG_KEY_LAYOUT{
    LOG_KEY_LENGTH,
    {{
        KV_U8(LogSelectionKey, hasTerminal, 0),
        KV_RAW(LogSelectionKey, terminal, 1, 8),
        KV_U8(LogSelectionKey, hasFirstRecord, 9),
        KV_U16(LogSelectionKey, firstRecord, 10),
        KV_U8(LogSelectionKey, hasKinds, 12),
        KV_U16(LogSelectionKey, kinds, 13),
        KV_U8(LogSelectionKey, hasReasonCode, 15),
        KV_TEXT(LogSelectionKey, reasonCode, 16, 5),
        KV_U8(LogSelectionKey, hasFromTime, 21),
        KV_U8(LogSelectionKey, fromHour, 22),
        KV_U8(LogSelectionKey, fromMinute, 23),
        KV_U8(LogSelectionKey, fromSecond, 24),
        KV_U8(LogSelectionKey, fromHundredths, 25),
        KV_U8(LogSelectionKey, fromDay, 26),
        KV_U8(LogSelectionKey, fromMonth, 27),
        KV_U16(LogSelectionKey, fromYear, 28),
        KV_U8(LogSelectionKey, hasToTime, 30),
        KV_U8(LogSelectionKey, toHour, 31),
        KV_U8(LogSelectionKey, toMinute, 32),
        KV_U8(LogSelectionKey, toSecond, 33),
        KV_U8(LogSelectionKey, toHundredths, 34),
        KV_U8(LogSelectionKey, toDay, 35),
        KV_U8(LogSelectionKey, toMonth, 36),
        KV_U16(LogSelectionKey, toYear, 37),
        KV_U8(LogSelectionKey, hasNode, 39),
        KV_RAW(LogSelectionKey, node, 40, 8),
    }}};
KV_CHECK_LAYOUT(LOG_KEY_LAYOUT, LOG_KEY_LENGTH);

}  // namespace wsacc
