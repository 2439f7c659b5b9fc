// The send file list record: its memory form, which callers fill and read, and its 256-byte stored
// form, in which every text is a count byte followed by its characters (no terminator).
//
// Packing keeps each count within its field's width, whatever the memory form holds; unpacking
// clamps a stored count to the width, so a damaged record can never copy past a field. Bytes that
// no caller names (the three after `status`, the carried words) travel through unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/codec/codec.h"

namespace sfl {

inline constexpr std::size_t SFL_RECORD_LENGTH = 256;
inline constexpr std::uint16_t SFL_DATA_LENGTH = 254;  // the record less its length word

// SendFileListRecord::status. SFL_STATUS_TAKEN combines with any value.
inline constexpr std::uint8_t SFL_STATUS_QUEUED = 0;
inline constexpr std::uint8_t SFL_STATUS_QUEUED_ERROR = 1;
inline constexpr std::uint8_t SFL_STATUS_SENT = 5;
inline constexpr std::uint8_t SFL_STATUS_SENT_PROCESSED = 8;
inline constexpr std::uint8_t SFL_STATUS_QUEUED_PROCESSED = 13;
inline constexpr std::uint8_t SFL_STATUS_RECEIVED = 16;
inline constexpr std::uint8_t SFL_STATUS_RECEIVED_ERROR = 17;
inline constexpr std::uint8_t SFL_STATUS_RECEIVED_PROCESSED = 24;
inline constexpr std::uint8_t SFL_STATUS_SESSION_START = 32;
inline constexpr std::uint8_t SFL_STATUS_SESSION_END = 33;
inline constexpr std::uint8_t SFL_STATUS_ACKNOWLEDGE = 49;
inline constexpr std::uint8_t SFL_STATUS_ACK_PROCESSED = 57;
inline constexpr std::uint8_t SFL_STATUS_NONE = 96;
inline constexpr std::uint8_t SFL_STATUS_TAKEN = 0x40;

// Year (full), month, day, hour, minute, second, hundredths; compared in that order.
struct SflTime {
  std::uint16_t year = 0;
  std::uint8_t month = 0;
  std::uint8_t day = 0;
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
};

// Memory form: texts NUL-terminated in room for their stored width plus the NUL; `jobNumber`
// stays as stored (count byte, then the characters).
struct SendFileListRecord {
  std::uint16_t dataLength = 0;
  std::uint8_t status = 0;
  std::uint8_t unused3[3] = {};
  char reasonCode[4] = {};  // four characters, no terminator
  SflTime sflTime;
  char fileName[65] = {};
  char ackUserId[11] = {};
  char ackNodeId[9] = {};
  std::uint8_t fileType = 0;
  std::uint8_t afterSendAction = 0;
  char renameExtension[4] = {};
  std::uint8_t jobNumber[9] = {};  // [0] count, [1..8] hexadecimal digits
  char remoteName[65] = {};        // a leading '0'-'3' is the name kind
  char userId[11] = {};
  char nodeId[9] = {};
  std::uint8_t origin = 0;
  std::uint8_t replaceOption = 0;
  char recordLength[6] = {};
  std::uint8_t recordFormat = 0;
  char terminalId[9] = {};
  std::uint8_t spareFlag = 0;
  std::uint16_t carried222 = 0;
  char spareText[9] = {};
  std::uint16_t carried233 = 0;
  std::uint16_t carried235 = 0;
  std::uint8_t carried237 = 0;
  std::uint16_t carried238 = 0;
  std::uint16_t carried240 = 0;
  std::uint16_t feedbackCount = 0;  // feedback queue jobs made for this record
  std::uint16_t carried244[3] = {};
  std::uint16_t recordNumber = 0;  // 1-based; filled by read, find and append
};

// Stored form, one member per stored byte group; counted texts are a count and raw characters.
struct SflStoredRecord {
  std::uint16_t dataLength = 0;
  std::uint8_t status = 0;
  std::uint8_t unused3[3] = {};
  std::uint8_t reasonCode[4] = {};
  std::uint16_t year = 0;
  std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0, hundredths = 0;
  std::uint8_t fileNameCount = 0;
  std::uint8_t fileName[64] = {};
  std::uint8_t ackUserIdCount = 0;
  std::uint8_t ackUserId[10] = {};
  std::uint8_t ackNodeIdCount = 0;
  std::uint8_t ackNodeId[8] = {};
  std::uint8_t fileType = 0;
  std::uint8_t afterSendAction = 0;
  std::uint8_t renameExtensionCount = 0;
  std::uint8_t renameExtension[3] = {};
  std::uint8_t jobNumberCount = 0;
  std::uint8_t jobNumber[8] = {};
  std::uint8_t remoteNameCount = 0;
  std::uint8_t remoteName[64] = {};
  std::uint8_t userIdCount = 0;
  std::uint8_t userId[10] = {};
  std::uint8_t nodeIdCount = 0;
  std::uint8_t nodeId[8] = {};
  std::uint8_t origin = 0;
  std::uint8_t replaceOption = 0;
  std::uint8_t recordLengthCount = 0;
  std::uint8_t recordLength[5] = {};
  std::uint8_t recordFormat = 0;
  std::uint8_t terminalIdCount = 0;
  std::uint8_t terminalId[8] = {};
  std::uint8_t spareFlag = 0;
  std::uint16_t carried222 = 0;
  std::uint8_t spareTextCount = 0;
  std::uint8_t spareText[8] = {};
  std::uint16_t carried233 = 0;
  std::uint16_t carried235 = 0;
  std::uint8_t carried237 = 0;
  std::uint16_t carried238 = 0;
  std::uint16_t carried240 = 0;
  std::uint16_t feedbackCount = 0;
  std::uint16_t carried244 = 0;
  std::uint16_t carried246 = 0;
  std::uint16_t carried248 = 0;
};

inline constexpr codec::Layout<SflStoredRecord, 49> SFL_STORED_LAYOUT{
    SFL_RECORD_LENGTH,
    {{
        KV_U16(SflStoredRecord, dataLength, 0),
        KV_U8(SflStoredRecord, status, 2),
        KV_RAW(SflStoredRecord, unused3, 3, 3),
        KV_RAW(SflStoredRecord, reasonCode, 6, 4),
        KV_U16(SflStoredRecord, year, 10),
        KV_U8(SflStoredRecord, month, 12),
        KV_U8(SflStoredRecord, day, 13),
        KV_U8(SflStoredRecord, hour, 14),
        KV_U8(SflStoredRecord, minute, 15),
        KV_U8(SflStoredRecord, second, 16),
        KV_U8(SflStoredRecord, hundredths, 17),
        KV_U8(SflStoredRecord, fileNameCount, 18),
        KV_RAW(SflStoredRecord, fileName, 19, 64),
        KV_U8(SflStoredRecord, ackUserIdCount, 83),
        KV_RAW(SflStoredRecord, ackUserId, 84, 10),
        KV_U8(SflStoredRecord, ackNodeIdCount, 94),
        KV_RAW(SflStoredRecord, ackNodeId, 95, 8),
        KV_U8(SflStoredRecord, fileType, 103),
        KV_U8(SflStoredRecord, afterSendAction, 104),
        KV_U8(SflStoredRecord, renameExtensionCount, 105),
        KV_RAW(SflStoredRecord, renameExtension, 106, 3),
        KV_U8(SflStoredRecord, jobNumberCount, 109),
        KV_RAW(SflStoredRecord, jobNumber, 110, 8),
        KV_U8(SflStoredRecord, remoteNameCount, 118),
        KV_RAW(SflStoredRecord, remoteName, 119, 64),
        KV_U8(SflStoredRecord, userIdCount, 183),
        KV_RAW(SflStoredRecord, userId, 184, 10),
        KV_U8(SflStoredRecord, nodeIdCount, 194),
        KV_RAW(SflStoredRecord, nodeId, 195, 8),
        KV_U8(SflStoredRecord, origin, 203),
        KV_U8(SflStoredRecord, replaceOption, 204),
        KV_U8(SflStoredRecord, recordLengthCount, 205),
        KV_RAW(SflStoredRecord, recordLength, 206, 5),
        KV_U8(SflStoredRecord, recordFormat, 211),
        KV_U8(SflStoredRecord, terminalIdCount, 212),
        KV_RAW(SflStoredRecord, terminalId, 213, 8),
        KV_U8(SflStoredRecord, spareFlag, 221),
        KV_U16(SflStoredRecord, carried222, 222),
        KV_U8(SflStoredRecord, spareTextCount, 224),
        KV_RAW(SflStoredRecord, spareText, 225, 8),
        KV_U16(SflStoredRecord, carried233, 233),
        KV_U16(SflStoredRecord, carried235, 235),
        KV_U8(SflStoredRecord, carried237, 237),
        KV_U16(SflStoredRecord, carried238, 238),
        KV_U16(SflStoredRecord, carried240, 240),
        KV_U16(SflStoredRecord, feedbackCount, 242),
        KV_U16(SflStoredRecord, carried244, 244),
        KV_U16(SflStoredRecord, carried246, 246),
        KV_U16(SflStoredRecord, carried248, 248),
        // 250-255 stay zero
    }}};
KV_CHECK_LAYOUT(SFL_STORED_LAYOUT, SFL_RECORD_LENGTH);

// Memory form to stored form and back. Unpacking starts from a zeroed memory form.
SflStoredRecord PackSflRecord(const SendFileListRecord& record);
SendFileListRecord UnpackSflRecord(const SflStoredRecord& stored);

// The 256 stored bytes of a record, and a record from them (as the module writes and reads them).
void EncodeSflRecord(const SendFileListRecord& record, std::span<std::uint8_t, SFL_RECORD_LENGTH> out);
SendFileListRecord DecodeSflRecord(std::span<const std::uint8_t, SFL_RECORD_LENGTH> in);

// Negative, zero or positive as `a` is earlier than, equal to or later than `b`, field by field
// from the year down to the hundredths.
int CompareSflDateTime(const SflTime& a, const SflTime& b);

}  // namespace sfl
