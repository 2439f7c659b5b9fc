// The extract run over the transfer log: the key, the filter and the line of each record.
//
// Every text of a record is taken within its field's width. A search step that finds no match
// (RC2 1281 with RC1 0) does not end the run; the first non-zero RC1, or any other RC2, does.
#include "workstation/kvextrct/extract_records.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/wsacc/kvlogacc.h"
#include "workstation/kvextrct/extract_output.h"

namespace kvextrct {
namespace {

using wsacc::LogRecord;

// Bounded copy into a key's fixed text, NUL-padded.
template <std::size_t W>
void CopyKeyText(char (&field)[W], std::string_view text) {
  // The zeroing comes first, as the copy writes only the text's own bytes; a text of W bytes or
  // more fills the field and leaves no NUL at its end.
  std::memset(field, 0, W);
  std::memcpy(field, text.data(), std::min(text.size(), W));
}

// The codes are digit characters, so a zero byte is not '0': a type that was not set falls to the
// default and reads BINARY, where the word functions below give an empty word for an unknown code.
const char* FileTypeWord(std::uint8_t type) {
  switch (type) {
    case '0': return "TEXT";
    case '2': return "DIF";
    case '3': return "PRINT";
    case '5': return "UNDEFINED";
    case '6': return "VLB";
    default: return "BINARY";
  }
}

const char* ActionWord(std::uint8_t action) {
  switch (action) {
    case '0': return "NOACTION";
    case '1': return "BACKUP";
    case '2': return "RENAME";
    case '3': return "DELETE";
    default: return "";
  }
}

const char* OriginWord(std::uint8_t origin) {
  switch (origin) {
    case '1': return "HOST";
    case '2': return "PC";
    case '3': return "ARCHIVE";
    default: return "";
  }
}

const char* ReplaceWord(std::uint8_t option) {
  switch (option) {
    case '0': return "NOREP";
    case '1': return "REPLACE";
    case '2': return "APPEND";
    default: return "";
  }
}

const char* RecordFormatWord(std::uint8_t format) {
  switch (format) {
    case 'F': return "FIXED";
    case 'S': return "VBS";
    case 'U': return "UNDEF";
    case 'V': return "VARIABLE";
    default: return "";
  }
}

// A key's time group (hundredths stay 0).
void FillKeyTime(const ExtractDate& date, const ExtractTime& time, std::uint8_t& hour, std::uint8_t& minute,
                 std::uint8_t& second, std::uint8_t& day, std::uint8_t& month, std::uint16_t& year) {
  // Five of the outputs are byte references, in the order hour, minute, second, day, month, so the
  // compiler would not catch two of them swapped by a caller.
  hour = static_cast<std::uint8_t>(time.hour);
  minute = static_cast<std::uint8_t>(time.minute);
  second = static_cast<std::uint8_t>(time.second);
  day = static_cast<std::uint8_t>(date.day);
  month = static_cast<std::uint8_t>(date.month);
  year = static_cast<std::uint16_t>(date.year);
}

// The comma is added with the field, so a quoted field cannot be the last one of a line. An empty
// text still gives its pair of quotes, which keeps the field count.
void AddQuoted(std::string& line, std::string_view text) {
  line += '"';
  line += text;
  line += "\",";
}

// A decimal number of at least `digits` digits, zero-padded, then `after` unless it is 0.
void AddNumber(std::string& line, unsigned long value, int digits, char after) {
  // An unsigned long has at most 20 decimal digits, so the conversion cannot run out of room. The
  // width is a minimum: with two digits asked for, 3 becomes 03 and 1993 stays as it is.
  char buffer[24];
  char* end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  for (auto n = end - buffer; n < digits; ++n) line += '0';
  line.append(buffer, static_cast<std::size_t>(end - buffer));
  if (after != 0) line += after;
}

}  // namespace

void FillExtractKey(const ExtractOptions& options, wsacc::LogSelectionKey& key) {
  wsacc::KvLogClearKey(key, wsacc::LOG_KEY_LENGTH);
  const ExtractClasses& c = options.classes;
  // Every record is wanted with ALL (purged and kind-less ones too), so no kind criterion then.
  if (!c.all) {
    // Kinds are coarser than classes: with only queuedHeld on, the key asks for the queued kind as
    // a whole, and MatchExtractFilter then drops the queued records that are not held.
    std::uint16_t kinds = 0;
    if (c.queued || c.queuedHeld || c.queuedError) kinds |= wsacc::LOG_KIND_QUEUED;
    if (c.sent || c.sentProcessed) kinds |= wsacc::LOG_KIND_SENT;
    if (c.received || c.receivedProcessed || c.receivedError) kinds |= wsacc::LOG_KIND_RECEIVED;
    if (c.session) kinds |= wsacc::LOG_KIND_SESSION;
    if (c.acknowledge) kinds |= wsacc::LOG_KIND_ACKNOWLEDGE;
    key.hasKinds = kinds != 0;
    key.kinds = kinds;
  }
  // Only the start of the range goes into the key; lastRecord is tested in MatchExtractFilter.
  // Zero stands for no limit.
  if (options.firstRecord != 0) {
    key.hasFirstRecord = 1;
    key.firstRecord = options.firstRecord;
  }
  if (!options.terminal.empty()) {
    key.hasTerminal = 1;
    CopyKeyText(key.terminal, options.terminal);
  }
  // Two options share the key's one node field, and remoteName wins: NODE=N1 with LU=L1 searches
  // for L1 alone.
  const std::string& node = !options.remoteName.empty() ? options.remoteName : options.node;
  if (!node.empty()) {
    key.hasNode = 1;
    CopyKeyText(key.node, node);
  }
  if (!options.reasonCode.empty()) {
    key.hasReasonCode = 1;
    codec::CopyText(key.reasonCode, options.reasonCode);
  }
  // Both time limits are set on every run, since the options hold a start and an end even when no
  // date or time word was given.
  key.hasFromTime = 1;
  FillKeyTime(options.startDate, options.startTime, key.fromHour, key.fromMinute, key.fromSecond, key.fromDay,
              key.fromMonth, key.fromYear);
  key.hasToTime = 1;
  FillKeyTime(options.endDate, options.endTime, key.toHour, key.toMinute, key.toSecond, key.toDay, key.toMonth,
              key.toYear);
}

bool MatchExtractFilter(const ExtractOptions& options, const LogRecord& record) {
  // Whole texts are compared, so USER1 does not select a record of USER10.
  if (!options.user.empty() && options.user != codec::TextOf(record.userId)) return false;
  // The range counts only when both ends are set, and both ends belong to it.
  if (options.firstRecord != 0 && options.lastRecord != 0 &&
      (record.recordNumber < options.firstRecord || record.recordNumber > options.lastRecord))
    return false;

  const ExtractClasses& c = options.classes;
  const std::uint8_t kind = record.kind;
  const std::uint8_t qualifier = record.qualifier;
  const bool error = qualifier & wsacc::LOG_QUALIFIER_ERROR;
  const bool processed = qualifier & wsacc::LOG_QUALIFIER_PROCESSED;
  // Each later class overrides the earlier ones.
  bool selected = true;
  // A record with none of the five kind bits meets no test below and stays selected. Among queued
  // records, error beats held.
  if (kind & wsacc::LOG_KIND_QUEUED) {
    selected = c.queued;
    if (qualifier & wsacc::LOG_QUALIFIER_HELD) selected = c.queuedHeld;
    if (error) selected = c.queuedError;
  }
  // A record both queued and sent is judged as sent, though ExtractStateWord calls it QUEUED: a
  // run for queued records leaves it out, and a run for sent ones writes it.
  if (kind & wsacc::LOG_KIND_SENT) selected = processed ? c.sentProcessed : c.sent;
  if (kind & wsacc::LOG_KIND_RECEIVED) {
    selected = c.received;
    if (processed) selected = c.receivedProcessed;
    if (error) selected = c.receivedError;
  }
  if (kind & wsacc::LOG_KIND_SESSION) selected = c.session;
  if (kind & wsacc::LOG_KIND_ACKNOWLEDGE) selected = c.acknowledge;
  return selected;
}

// The last matching kind gives the word, in the order session, received, sent, queued,
// acknowledge. The filter has another order, so a change to one does not carry over to the other.
const char* ExtractStateWord(std::uint8_t kind, std::uint8_t qualifier) {
  const bool error = qualifier & wsacc::LOG_QUALIFIER_ERROR;
  const bool processed = qualifier & wsacc::LOG_QUALIFIER_PROCESSED;
  const char* word = "PURGED";
  if (kind & wsacc::LOG_KIND_SESSION)
    word = (qualifier & wsacc::LOG_QUALIFIER_END) ? (error ? "END SESSION ERROR" : "END SESSION") : "START SESSION";
  if (kind & wsacc::LOG_KIND_RECEIVED) word = processed ? "RECEIVED PROCESSED" : error ? "RECEIVED ERROR" : "RECEIVED";
  if (kind & wsacc::LOG_KIND_SENT) word = processed ? "SENT PROCESSED" : "SENT";
  if (kind & wsacc::LOG_KIND_QUEUED)
    word = error ? "ERROR REQUEUED" : (qualifier & wsacc::LOG_QUALIFIER_HELD) ? "QUEUED HELD" : "QUEUED";
  if (kind & wsacc::LOG_KIND_ACKNOWLEDGE) word = processed ? "ACK PROCESSED" : "ACKNOWLEDGE";
  return word;
}

std::string FormatExtractLine(const LogRecord& r) {
  std::string line;
  line.reserve(256);
  AddNumber(line, r.recordNumber, 1, ',');
  AddQuoted(line, ExtractStateWord(r.kind, r.qualifier));
  // The year has a minimum of two digits as well, so 1993 is written in full while a record
  // without a time gives 00/00/00.
  AddNumber(line, r.logMonth, 2, '/');
  AddNumber(line, r.logDay, 2, '/');
  AddNumber(line, r.logYear, 2, ',');
  AddNumber(line, r.logHour, 2, ':');
  AddNumber(line, r.logMinute, 2, ':');
  AddNumber(line, r.logSecond, 2, ',');
  const std::string_view reason = codec::TextOf(r.reasonCode);
  AddQuoted(line, reason.empty() ? "0000" : reason);
  AddNumber(line, r.feedbackCount, 1, ',');
  AddQuoted(line, codec::TextOf(r.fileName));
  AddQuoted(line, FileTypeWord(r.fileType));
  AddQuoted(line, codec::TextOf(r.ackUserId));
  AddQuoted(line, codec::TextOf(r.ackNodeId));
  AddQuoted(line, ActionWord(r.action));
  AddQuoted(line, codec::TextOf(r.renameExtension));
  // The job number is counted, not ended by a NUL; the smaller of its length and the array's size
  // keeps a too large length from reading past the field.
  AddQuoted(line, std::string_view(r.jobNumber, std::min<std::size_t>(r.jobNumberLength, sizeof r.jobNumber)));
  AddQuoted(line, codec::TextOf(r.remoteName));
  AddQuoted(line, codec::TextOf(r.userId));
  AddQuoted(line, codec::TextOf(r.nodeId));
  AddQuoted(line, OriginWord(r.origin));
  AddQuoted(line, ReplaceWord(r.replaceOption));
  AddQuoted(line, RecordFormatWord(r.recordFormat));
  // This text goes out without quotes: 00080 keeps its leading zeros, and an empty one leaves two
  // commas side by side.
  line += codec::TextOf(r.recordLength);
  line += ',';
  AddQuoted(line, codec::TextOf(r.terminalId));
  AddNumber(line, r.extraCount1, 1, ',');
  // The 0 leaves out the comma after the last field; WriteLine adds the line end.
  AddNumber(line, r.extraCount2, 1, 0);
  return line;
}

int ExtractLogRecords(const ExtractOptions& options) {
  TExtractOutput output;
  // The previous output is not touched here, as the lines go elsewhere until Commit. The early
  // returns below rely on the destructor of output to drop what was begun.
  if (!output.Create(options.outputFile)) {
    std::fputs("Error opening output file\n", stdout);
    return EXTRACT_EXIT_OPEN_OUTPUT;
  }
  std::uint16_t rc2 = 0;
  if (wsacc::KvLogOpen(wsacc::KVLOG_MODE_READ, rc2) != 0 || rc2 != 0) {
    std::fputs("Error on opening for input\n", stdout);
    return EXTRACT_EXIT_OPEN_LOG;
  }

  bool written = true;
  auto take = [&](const LogRecord& record) {
    // WriteLine stands before written in the condition, so it is called for each selected record,
    // and one failure keeps written false to the end.
    if (MatchExtractFilter(options, record)) written = output.WriteLine(FormatExtractLine(record)) && written;
  };
  wsacc::LogSelectionKey key;
  FillExtractKey(options, key);
  LogRecord record;
  int rc1 = wsacc::KvLogFindFirst(key, wsacc::LOG_KEY_LENGTH, record, wsacc::LOG_RECORD_LENGTH, rc2);
  // A first search without a match is no failure, as the steps of the loop may still find records.
  // Any other failure must close the log here, since it is already open.
  if (rc1 != 0 && rc2 != wsacc::KVLOG_RC_NO_RECORD) {
    std::fputs("\n", stdout);
    wsacc::KvLogClose(rc2);
    return EXTRACT_EXIT_NO_RECORD;
  }
  if (rc1 == 0 && rc2 == 0) take(record);
  for (;;) {
    rc1 = wsacc::KvLogFindNext(record, wsacc::LOG_RECORD_LENGTH, rc2);
    if (rc1 != 0 || (rc2 != 0 && rc2 != wsacc::KVLOG_RC_NO_RECORD)) break;
    // The record is taken only when RC2 is 0; after a step without a match it holds nothing to
    // write.
    if (rc2 == 0) take(record);
  }
  std::uint16_t closeRc2 = 0;
  wsacc::KvLogClose(closeRc2);
  // A failed write would make a short extract look complete; the previous output stays instead.
  if (!written || !output.Commit()) {
    std::fputs("Error opening output file\n", stdout);
    return EXTRACT_EXIT_OPEN_OUTPUT;
  }
  return 0;
}

}  // namespace kvextrct
