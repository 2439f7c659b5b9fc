// The SCHED parser: keyword and value tables, dates, times and days, each faulty token answered
// at once in the mailbox; the function runs only while no error has been written.
//
// A successful DATE, TIME, LIMIT or INTERVAL writes its 0 only while nothing else stands, so an
// earlier error is never written over by a later good token.
#include <algorithm>
#include <cctype>
#include <cstring>

#include <type_traits>

#include "platform/dos/ascii.h"
#include "receiver/receiver.h"
#include "receiver/result_tables.h"
#include "receiver/sched.h"

namespace receiver {

namespace {

// These ids share one switch with the SCHED_FUNCTION values, which start at 100, so they must stay
// below that and must not be 0, the keyword table's "not found".
enum : std::int16_t {
  KEY_COMMAND = 1, KEY_DATE = 2, KEY_DAYS = 3, KEY_DESCRIPTION = 4, KEY_INTERVAL = 5, KEY_LIMIT = 6,
  KEY_PARAMETERS = 7, KEY_TIME = 8, KEY_TYPE = 9, KEY_NAME = 10, KEY_STATE = 11, KEY_APPLIC = 12,
  KEY_WINDOW = 13, KEY_CMD = 14, KEY_REDIRECT = 15,
};

// The minimum is the shortest prefix accepted. Three letters are what it takes to tell DATE from
// DAYS and STATE from STOP; with less, the earlier row would win.
const SchedKeywordRecord SchedKeywordTable[] = {
    {"APPLIC", 3, KEY_APPLIC}, {"COMMAND", 3, KEY_COMMAND}, {"CMD", 3, KEY_CMD},
    {"DATE", 3, KEY_DATE}, {"DAYS", 3, KEY_DAYS}, {"DESCRIPTION", 3, KEY_DESCRIPTION},
    {"INTERVAL", 3, KEY_INTERVAL}, {"LIMIT", 3, KEY_LIMIT}, {"NAME", 3, KEY_NAME},
    {"PARAMETERS", 3, KEY_PARAMETERS}, {"REDIRECT", 3, KEY_REDIRECT}, {"STATE", 3, KEY_STATE},
    {"TIME", 3, KEY_TIME}, {"TYPE", 3, KEY_TYPE}, {"WINDOW", 3, KEY_WINDOW},
    {"ADD", 3, SCHED_FUNCTION_ADD}, {"DISPLAY", 4, 101}, {"HELP", 1, SCHED_FUNCTION_HELP},
    {"MODIFY", 3, SCHED_FUNCTION_MODIFY}, {"REMOVE", 3, SCHED_FUNCTION_REMOVE}, {"EXECUTE", 3, 105},
    {"STOP", 3, 106}, {nullptr, 0, 0},
};
// The closing id is -1 because 0 is a real value here, ONCE.
const SchedKeywordRecord SchedTypeTable[] = {
    {"ONCE", 1, 0}, {"TIMED", 1, 1}, {"DAILY", 1, 2}, {"WEEKLY", 1, 3}, {"MONTHLY", 1, 4}, {nullptr, 0, -1}};
// One bit for each day, so that several days can be joined with OR in a single field.
const SchedKeywordRecord SchedDayTable[] = {
    {"SUNDAY", 3, 1}, {"MONDAY", 3, 2}, {"TUESDAY", 3, 4}, {"WEDNESDAY", 3, 8},
    {"THURSDAY", 3, 16}, {"FRIDAY", 3, 32}, {"SATURDAY", 3, 64}, {nullptr, 0, -1}};
const SchedKeywordRecord SchedStateTable[] = {{"INACTIVE", 1, 1}, {"ACTIVE", 1, 2}, {nullptr, 0, -1}};
// Two letters are needed because ON and OFF share the first one.
const SchedKeywordRecord SchedRedirectTable[] = {{"OFF", 2, 0}, {"ON", 2, 1}, {nullptr, 0, -1}};
// The closing id 255 is the same value ResetCommand puts into the field as its "not given" mark.
const SchedKeywordRecord SchedApplicTable[] = {
    {"DOS", 1, 0}, {"EXE", 1, 1}, {"PIF", 1, 2}, {"WINDOWS", 1, 3}, {nullptr, 0, 255}};
const SchedKeywordRecord SchedWindowTable[] = {
    {"MAXIMIZED", 2, 0}, {"NORMAL", 1, 1}, {"MINIMIZED", 2, 2}, {"INVISIBLE", 1, 3}, {nullptr, 0, 255}};

constexpr const char* SEPARATORS = "/\\:,.-_";
constexpr std::size_t WORK_BUFFER = 128;

// Set by ParseSchedCommand and kept after it returns, so the mailbox must outlive later calls of
// WriteSchedResult.
TMailbox* g_mailbox = nullptr;
// The last code as the caller gave it, before 1 to 99 are turned into 116. Anything but 0 keeps
// the command from running.
int g_lastCode = 0;

// strchr also finds the closing zero of its string, so a zero character has to be ruled out first.
bool IsSeparator(char c) { return c != 0 && std::strchr(SEPARATORS, c) != nullptr; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// Digits from at, bounded so a long run cannot overflow; at moves past them.
int ReadNumber(std::string_view text, std::size_t& at) {
  int value = 0;
  while (at < text.size() && IsDigit(text[at])) {
    // Growth stops at six digits while the rest are still consumed: "1234567" gives 123456, which
    // fails the callers' range checks instead of overflowing. With no digit at all the result is
    // 0.
    if (value < 100000) value = value * 10 + (text[at] - '0');
    ++at;
  }
  return value;
}

// The rest of the field is zeroed, but a text of N or more characters fills it without a closing
// zero, so readers must bound it by N.
template <std::size_t N>
void CopyField(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(N, text.size()));
}

bool Empty(const char* field) { return field[0] == 0; }

// DATE, TIME, LIMIT, INTERVAL: the error at once, the 0 only while nothing else stands.
void WriteTimeResult(int code, std::string_view token) {
  // After TYPE=FOO has written 106, a good TIME=10:00 brings a 0 that is dropped here, and 106
  // stands.
  if (code != 0 || g_lastCode == 0) WriteSchedResult(code, token);
}

// The marks are values that no keyword can store, so a field left out can be told from one given
// as 0, such as TYPE=ONCE or APPLIC=DOS.
void ResetCommand(TSchedCommand& command) {
  command = TSchedCommand{};
  command.record.type = 0xFFFF;
  command.record.limit = 0xFFFF;
  command.record.interval = 0xFFFF;
  command.record.applicationType = 0xFF;
  command.record.initialWindow = 0xFF;
}

// Turns hh:mm into minutes: "01:30" gives 90, and the largest, "99:59", gives 5999, well within 16
// bits. On an error the field keeps its former value.
void ParseMinutes(std::string_view value, std::string_view token, std::uint16_t& field) {
  ParsedEventTime own{0, 0, 0, 0, 0, 0};
  int code = ParseTime(value, own, false);
  if (code == 0) field = static_cast<std::uint16_t>(own.hour * 60 + own.minute);
  WriteTimeResult(code, token);
}

void ParseToken(TSchedCommand& command, std::string_view raw) {
  if (!raw.empty() && (raw[0] == '/' || raw[0] == '-')) raw.remove_prefix(1);
  std::string token(raw.substr(0, WORK_BUFFER - 1));
  std::string value = SplitKeywordValue(token);
  common::WindowsEventRecord& r = command.record;
  std::int16_t id = LookupKeyword(SchedKeywordTable, token);
  // Not found is recognised by the id of the table's closing row, so the same code serves tables
  // that end in -1 and in 255. The field is written only on a match.
  auto lookup = [&](const SchedKeywordRecord* table, int error, auto& field) {
    std::int16_t found = LookupKeyword(table, value);
    const SchedKeywordRecord* end = table;
    while (end->word != nullptr) ++end;
    if (found == end->id) WriteSchedResult(error, token);
    else field = static_cast<std::remove_reference_t<decltype(field)>>(found);
  };
  switch (id) {
    case KEY_COMMAND: CopyField(r.command, value); return;
    case KEY_DESCRIPTION: CopyField(r.description, value); return;
    case KEY_PARAMETERS: CopyField(r.parameters, value); return;
    case KEY_NAME: CopyField(r.name, value); return;
    case KEY_DATE: WriteTimeResult(ParseDate(value, command.time), token); return;
    case KEY_TIME: WriteTimeResult(ParseTime(value, command.time, true), token); return;
    case KEY_LIMIT: ParseMinutes(value, token, r.limit); return;
    case KEY_INTERVAL: ParseMinutes(value, token, r.interval); return;
    // The returned code is not needed, as ParseDays writes its own 111 for each bad day.
    case KEY_DAYS: ParseDays(value, r.days); return;
    case KEY_TYPE: lookup(SchedTypeTable, 106, r.type); return;
    case KEY_STATE: lookup(SchedStateTable, 108, r.state); return;
    case KEY_APPLIC: lookup(SchedApplicTable, 113, r.applicationType); return;
    case KEY_WINDOW: lookup(SchedWindowTable, 114, r.initialWindow); return;
    // Two masks rather than one flag, so that ON, OFF and "not given" stay three different cases.
    case KEY_REDIRECT: {
      std::int16_t found = LookupKeyword(SchedRedirectTable, value);
      if (found == 1) command.setMask |= common::EVENT_OPT_REDIRECT;
      else if (found == 0) command.clearMask |= common::EVENT_OPT_REDIRECT;
      return;
    }
    case SCHED_FUNCTION_ADD: case SCHED_FUNCTION_REMOVE: case SCHED_FUNCTION_MODIFY:
      // The later function word replaces the earlier one, but the 112 just written keeps either
      // from running.
      if (command.function != SCHED_FUNCTION_NONE) WriteSchedResult(112, token);
      command.function = id;
      return;
    case SCHED_FUNCTION_HELP: command.function = id; return;
    default:
      // Words without a keyword are taken by position: in "SCHED ADD PAYROLL Wages", PAYROLL
      // becomes the name and Wages the description. One more such word gives 101.
      if (Empty(r.name)) CopyField(r.name, token);
      else if (Empty(r.description)) CopyField(r.description, token);
      else WriteSchedResult(101, token);
      return;
  }
}

}  // namespace

// Matches a prefix of the table's word, ignoring case: "DAT=1/2/95" is cut to "DAT" and finds
// DATE, "DA" is too short and "DATES" too long. The first matching row wins.
std::int16_t LookupKeyword(const SchedKeywordRecord* table, std::string_view token) {
  std::string_view key = token.substr(0, token.find_first_of(":="));
  const SchedKeywordRecord* row = table;
  for (; row->word != nullptr; ++row) {
    if (row->minimum > key.size() || key.size() > std::strlen(row->word)) continue;
    if (dos::EqualsIgnoreCase(std::string_view(row->word).substr(0, key.size()), key)) return row->id;
  }
  return row->id;
}

// Splits at the first '=' so that a value may hold others: "PARAM=A=B" gives "A=B". Without '='
// the value is empty, as for "PARAM=".
std::string SplitKeywordValue(std::string_view token) {
  std::size_t at = token.find('=');
  return at == std::string_view::npos ? std::string() : std::string(token.substr(at + 1));
}

// Returns 0 or 105, and touches time only once every part has passed.
int ParseDate(std::string_view text, ParsedEventTime& time) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size() || !IsDigit(text[at])) return 105;
  int month = ReadNumber(text, at);
  if (month < 1 || month > 12 || at + 1 >= text.size() || !IsSeparator(text[at]) || !IsDigit(text[at + 1])) return 105;
  ++at;
  int day = ReadNumber(text, at);
  if (day < 1 || day > 31 || at + 1 >= text.size() || !IsSeparator(text[at]) || !IsDigit(text[at + 1])) return 105;
  ++at;
  int year = ReadNumber(text, at);
  // Years count from 1900: 95 stays 95, while 5 becomes 105, that is 2005. The accepted range is
  // thus 1980 to 2080, and a year written as 1995 is refused.
  if (year < 80) year += 100;
  if (year > 180) return 105;
  time.month = month - 1;
  time.day = day;
  time.year = year;
  return 0;
}

// relativeAllowed also tells a clock time from a duration: with it hours end at 23, without it at
// 99. Like ParseDate, it stores nothing on an error.
int ParseTime(std::string_view text, ParsedEventTime& time, bool relativeAllowed) {
  std::size_t at = 0;
  bool relative = false;
  if (!text.empty() && text[0] == '+') {
    if (!relativeAllowed) return 104;
    relative = true;
    ++at;
  }
  while (at < text.size() && text[at] == ' ') ++at;
  if (at >= text.size() || (!IsDigit(text[at]) && text[at] != ':')) return 104;
  // "+1:30" is stored as hour 101 and minute 130; the added 100 lies above any clock value and so
  // marks the part as relative.
  int plus = relative ? 100 : 0;
  int hour = ReadNumber(text, at);
  if (hour > (relativeAllowed ? 23 : 99) || at >= text.size() || text[at] != ':') return 104;
  ++at;
  int minute = ReadNumber(text, at);
  if (minute > 59) return 104;
  int second = -1;
  if (at < text.size()) {
    if (text[at] != ':') return 104;
    ++at;
    second = ReadNumber(text, at);
    if (second > 59) return 104;
  }
  time.hour = hour + plus;
  time.minute = minute + plus;
  if (second >= 0) time.second = second + plus;
  return 0;
}

int ParseDays(std::string_view text, std::uint16_t& days) {
  int result = 0;
  std::size_t at = 0;
  // The "<=" lets an empty text run once, so DAYS= is answered with 111. "MON/WED" gives 2 | 8 =
  // 10; a '-' merely separates, so "MON-FRI" means those two days and not a range.
  while (at <= text.size()) {
    std::size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    std::string piece(text.substr(at, end - at));
    std::int16_t bit = LookupKeyword(SchedDayTable, piece);
    if (bit < 0) {
      WriteSchedResult(111, piece);
      result = 111;
    } else {
      days = static_cast<std::uint16_t>(days | bit);
    }
    at = end + 1;
  }
  return result;
}

void WriteSchedResult(int code, std::string_view text) {
  // Recorded before the mailbox test, so LastSchedCode is right even without a mailbox.
  g_lastCode = code;
  if (g_mailbox == nullptr) return;
  if (code >= 1 && code <= 99) WriteResult(SchedMessageTable, *g_mailbox, 116);
  else WriteResult(SchedMessageTable, *g_mailbox, code, text);
}

int LastSchedCode() { return g_lastCode; }

void ParseSchedCommand(TMailbox& mailbox) {
  g_mailbox = &mailbox;
  g_lastCode = 0;
  TSchedCommand command;
  ResetCommand(command);
  // The tokens must be copies: an error found in one of them is written into the same text area
  // while the later ones are still to be parsed.
  std::vector<std::string> strings = mailbox.Strings();
  for (std::size_t i = 1; i < strings.size(); ++i) ParseToken(command, strings[i]);

  if (command.function != SCHED_FUNCTION_HELP) {
    // The count itself is not used; the request only shows whether an event processor answers.
    // HELP skips it and so works without one.
    if (!SendEventRequest(common::EP_OP_COUNT, common::REQUEST_NO_INDEX, nullptr)) {
      ReportProcessorGone();
      return;
    }
    if (RequestResult() == common::EP_NOT_AVAILABLE) WriteSchedResult(115);
  }
  if (g_lastCode != 0) return;
  const common::WindowsEventRecord& r = command.record;
  switch (command.function) {
    case SCHED_FUNCTION_ADD:
      // With both missing, 103 is written first and then replaced by 102.
      if (Empty(r.name)) WriteSchedResult(103);
      if (Empty(r.command)) WriteSchedResult(102);
      if (!Empty(r.name) && !Empty(r.command)) AddEvent(command);
      return;
    case SCHED_FUNCTION_REMOVE:
    case SCHED_FUNCTION_MODIFY:
      if (Empty(r.name)) WriteSchedResult(103);
      else if (command.function == SCHED_FUNCTION_REMOVE) RemoveEvent(command);
      else ModifyEvent(command);
      return;
    default: WriteSchedResult(100); return;
  }
}

}  // namespace receiver
