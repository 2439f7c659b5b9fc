// The two conversions between a router send file list record and a transfer-log record.
#include <cstring>
#include <string_view>

#include "platform/codec/codec.h"
#include "workstation/kvftlc/transfer_file.h"

namespace kvftlc {
namespace {

using wsacc::LogRecord;
using sfl::SendFileListRecord;

// Translates one transfer record between the log's form, where a has-field beside a value tells
// whether it is present, and the send file list's form, where an empty text or a zero byte stands
// for absent. Both converters clear their output first and then move the fields through small
// helpers that write only what is present. The status is not mapped one to one: a table splits a
// list status into kind and qualifier bits, and LogToSflStatus joins them again by tests in a
// fixed order.
struct TStatusRow {
  std::uint8_t status;
  std::uint8_t kind;
  std::uint8_t qualifier;
};
// Two pairs share one log form, so a round trip does not restore them: 7 becomes kind 0x02 with
// qualifier 0 and comes back as 5, and 18 comes back as 17.
constexpr TStatusRow SFL_TO_LOG_STATUS[] = {
    {1, 0x01, 0x01},  {5, 0x02, 0},    {7, 0x02, 0},  {6, 0x04, 0},    {8, 0x02, 0x04},
    {13, 0x01, 0x04}, {16, 0x08, 0},   {17, 0x08, 0x01}, {18, 0x08, 0x01}, {24, 0x08, 0x04},
    {32, 0x80, 0},    {33, 0x80, 0x40}, {49, 0x10, 0}, {57, 0x10, 0x04},
};

std::uint8_t LogToSflStatus(const LogRecord& in) {
  if (in.hasKind == 0) return sfl::SFL_STATUS_NONE;
  const std::uint8_t q = in.qualifier;
  std::uint8_t status = sfl::SFL_STATUS_NONE;
  // The first matching kind bit decides, so a record with both 0x10 and 0x01 set is treated as
  // 0x10.
  if (in.kind & 0x10)
    status = (q & 0x04) ? 57 : 49;
  else if (in.kind & 0x01)
    status = (q & 0x04) ? 13 : (q & 0x01) ? 1 : 0;
  else if (in.kind & 0x02)
    status = (q & 0x04) ? 8 : 5;
  else if (in.kind & 0x04)
    status = 6;
  else if (in.kind & 0x08)
    status = (q & 0x04) ? 24 : (q & 0x01) ? 17 : 16;
  else if (in.kind & 0x80)
    status = (q & 0x40) ? 33 : 32;
  // The numbers chosen above are below 64, so the addition works as setting bit 0x40: 49 becomes
  // 113.
  if (q & 0x80) status = static_cast<std::uint8_t>(status + 0x40);
  return status;
}

template <std::size_t W, std::size_t V>
void TextToSfl(char (&out)[W], std::uint8_t present, const char (&in)[V]) {
  if (present != 0) codec::CopyText(out, codec::TextOf(in));
}
template <std::size_t W, std::size_t V>
void TextToLog(std::uint8_t& present, char (&out)[W], const char (&in)[V]) {
  if (in[0] != 0) {
    present = 1;
    codec::CopyText(out, codec::TextOf(in));
  }
}
void ByteToSfl(std::uint8_t& out, std::uint8_t present, std::uint8_t in) {
  if (present != 0) out = in;
}
void ByteToLog(std::uint8_t& present, std::uint8_t& out, std::uint8_t in) {
  if (in != 0) {
    present = 1;
    out = in;
  }
}

}  // namespace

void ConvertLogToSfl(SendFileListRecord& out, const LogRecord& in) {
  out = SendFileListRecord{};
  out.status = LogToSflStatus(in);
  if (in.hasReasonCode != 0) std::memcpy(out.reasonCode, in.reasonCode, 4);
  if (in.hasFeedbackCount != 0) out.feedbackCount = in.feedbackCount;
  if (in.hasLogTime != 0) {
    out.sflTime = {in.logYear, in.logMonth, in.logDay, in.logHour, in.logMinute, in.logSecond, in.logHundredths};
  }
  TextToSfl(out.terminalId, in.hasTerminalId, in.terminalId);
  TextToSfl(out.nodeId, in.hasNodeId, in.nodeId);
  TextToSfl(out.userId, in.hasUserId, in.userId);
  TextToSfl(out.ackNodeId, in.hasAckNodeId, in.ackNodeId);
  TextToSfl(out.ackUserId, in.hasAckUserId, in.ackUserId);
  ByteToSfl(out.origin, in.hasOrigin, in.origin);
  ByteToSfl(out.replaceOption, in.hasReplaceOption, in.replaceOption);
  TextToSfl(out.fileName, in.hasFileName, in.fileName);
  ByteToSfl(out.fileType, in.hasFileType, in.fileType);
  ByteToSfl(out.recordFormat, in.hasRecordFormat, in.recordFormat);
  TextToSfl(out.spareText, in.hasSpareText, in.spareText);
  ByteToSfl(out.spareFlag, in.hasSpareFlag, in.spareFlag);

  out.afterSendAction = '0';
  // The list expresses a rename by the extension alone, so afterSendAction stays '0' here. SNT
  // holds until an extension of the log's own replaces it below.
  if (in.hasAction != 0 && in.action == '2')
    codec::CopyText(out.renameExtension, "SNT");
  else if (in.hasAction != 0 && in.action == '3')
    out.afterSendAction = '1';
  TextToSfl(out.renameExtension, in.hasRenameExtension, in.renameExtension);

  std::string remote;
  // The kind digit leads the name in one text: kind '1' and DATA.BIN become 1DATA.BIN.
  if (in.hasNameKind != 0) remote.push_back(static_cast<char>(in.nameKind));
  if (in.hasRemoteName != 0) remote += codec::TextOf(in.remoteName);
  codec::CopyText(out.remoteName, remote);

  if (in.hasRecordLength != 0) std::memcpy(out.recordLength, in.recordLength, 5);
  if (in.jobNumberLength != 0) {
    // The list keeps a counted field, the length in byte 0 and the characters after it. The limit
    // of 8 keeps a larger count from running past them.
    const std::uint8_t count = in.jobNumberLength < 8 ? in.jobNumberLength : 8;
    out.jobNumber[0] = count;
    std::memcpy(out.jobNumber + 1, in.jobNumber, count);
  }
}

void ConvertSflToLog(LogRecord& out, SendFileListRecord& in) {
  // The phases reuse one log record for a whole loop. Without this reset, a field absent from the
  // present list record would keep the value of the one before.
  out = LogRecord{};
  const bool taken = (in.status & sfl::SFL_STATUS_TAKEN) != 0;
  // The table holds statuses without this bit. It is cleared in the caller's record too, so a
  // caller that writes the record back has to set the status again.
  in.status = static_cast<std::uint8_t>(in.status & ~sfl::SFL_STATUS_TAKEN);
  out.hasKind = 1;
  // Stays in force when no row matches; with qualifier 0, LogToSflStatus turns it back into status
  // 0.
  out.kind = 0x01;
  for (const TStatusRow& row : SFL_TO_LOG_STATUS)
    if (row.status == in.status) {
      out.kind = row.kind;
      out.qualifier = row.qualifier;
    }
  if (taken) out.qualifier = static_cast<std::uint8_t>(out.qualifier | wsacc::LOG_QUALIFIER_TAKEN);

  out.hasReasonCode = 1;
  std::memcpy(out.reasonCode, in.reasonCode, 4);
  out.hasFeedbackCount = 1;
  out.feedbackCount = in.feedbackCount;
  if (in.sflTime.year != 0) {
    out.hasLogTime = 1;
    out.logYear = in.sflTime.year;
    out.logMonth = in.sflTime.month;
    out.logDay = in.sflTime.day;
    out.logHour = in.sflTime.hour;
    out.logMinute = in.sflTime.minute;
    out.logSecond = in.sflTime.second;
    out.logHundredths = in.sflTime.hundredths;
  }
  TextToLog(out.hasTerminalId, out.terminalId, in.terminalId);
  TextToLog(out.hasNodeId, out.nodeId, in.nodeId);
  TextToLog(out.hasUserId, out.userId, in.userId);
  TextToLog(out.hasAckNodeId, out.ackNodeId, in.ackNodeId);
  TextToLog(out.hasAckUserId, out.ackUserId, in.ackUserId);
  ByteToLog(out.hasOrigin, out.origin, in.origin);
  ByteToLog(out.hasReplaceOption, out.replaceOption, in.replaceOption);
  TextToLog(out.hasFileName, out.fileName, in.fileName);
  ByteToLog(out.hasFileType, out.fileType, in.fileType);
  ByteToLog(out.hasRecordFormat, out.recordFormat, in.recordFormat);
  TextToLog(out.hasSpareText, out.spareText, in.spareText);
  ByteToLog(out.hasSpareFlag, out.spareFlag, in.spareFlag);

  if (in.afterSendAction != 0) {
    out.hasAction = 1;
    out.action = (in.afterSendAction == '1' || in.afterSendAction == '2') ? '3' : '0';
  }
  // Comes after the delete test, so an extension overrides it. SNT is not stored, because
  // ConvertLogToSfl supplies it for action '2'.
  if (in.renameExtension[0] != 0) {
    out.hasAction = 1;
    out.action = '2';
    if (std::string_view(in.renameExtension) != "SNT") TextToLog(out.hasRenameExtension, out.renameExtension, in.renameExtension);
  }

  const std::string_view remote(in.remoteName);
  if (!remote.empty()) {
    std::string_view name = remote;
    // 1report.txt gives kind '1' and the name report.txt. With another first character the kind
    // stays unset and the whole text is the name.
    if (remote[0] >= '0' && remote[0] <= '3') {
      out.hasNameKind = 1;
      out.nameKind = static_cast<std::uint8_t>(remote[0]);
      name.remove_prefix(1);
    }
    out.hasRemoteName = 1;
    codec::CopyText(out.remoteName, name);
  }

  // The field has no has-flag in the list, so one nonzero byte among the five makes it present and
  // all five are copied.
  for (char c : in.recordLength)
    if (c != 0) {
      out.hasRecordLength = 1;
      std::memcpy(out.recordLength, in.recordLength, 5);
      break;
    }
  if (in.jobNumber[0] != 0) {
    const std::uint8_t count = in.jobNumber[0] < 8 ? in.jobNumber[0] : 8;
    out.jobNumberLength = count;
    std::memcpy(out.jobNumber, in.jobNumber + 1, count);
  }
}

}  // namespace kvftlc
