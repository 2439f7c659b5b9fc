// Splitting the raw command line into words and turning the words into extract options.
//
// Values are cut to their fields' widths as they are stored; record numbers must fit their
// 16-bit fields, so a number too large for one is refused rather than wrapped.
#include "workstation/kvextrct/extract_options.h"

#include "platform/dos/ascii.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kvextrct {
namespace {

// Turns a command line into extract options in two steps. TokenizeCommandLine cuts it into
// upper-case words, and ParseExtractArguments takes these in order and stores what they mean in
// the caller's ExtractOptions. A later word therefore overrides an earlier one for the same
// setting. The first word that cannot be accepted ends the work with its exit code, and settings
// stored before it stay in place.
bool IsSeparator(char c) { return c == ' ' || c == ','; }
bool IsQuote(char c) { return c == '\'' || c == '"'; }

// Reads a quoted text starting at the opening quote at line[i]; the same quote doubled is one
// quote, and the closing quote (or the end of the line) ends it.
void ReadQuoted(std::string_view line, std::size_t& i, std::string& word) {
  // Only the quote sign that opened the text can close it, so the other kind is ordinary text
  // inside: "it's" needs no doubling.
  const char quote = line[i++];
  while (i < line.size()) {
    if (line[i] != quote) {
      word += line[i++];
    } else if (i + 1 < line.size() && line[i + 1] == quote) {
      word += quote;
      i += 2;
    } else {
      ++i;
      return;
    }
  }
}

bool AllDigits(std::string_view text) {
  // Empty text does not count as a number, which is what keeps "-5" and "5-" from passing as
  // record ranges.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int NumberOf(std::string_view digits) {
  int value = 0;
  // Capping at one million on each digit keeps the sum within an int however long the text is, and
  // a capped number is still far above 0xFFFF, so StoreRecordRange refuses it.
  for (char c : digits) value = std::min(value * 10 + (c - '0'), 1'000'000);
  return value;
}

// Gives one part more than there are separators, empty ones included: "1//99" yields "1", "" and
// "99". The callers can thus check the count first and leave empty parts to the digit tests.
std::vector<std::string_view> SplitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool InRange(std::string_view digits, std::size_t maxDigits, int low, int high) {
  // The length is limited apart from the value because leading zeros do not change the value:
  // "007" is refused where two digits are allowed.
  if (!AllDigits(digits) || digits.size() > maxDigits) return false;
  const int value = NumberOf(digits);
  return value >= low && value <= high;
}

// A record-type word replaces the whole class selection. False when the word is none.
bool SelectRecordTypes(std::string_view word, ExtractClasses& classes) {
  if (word == "ALL") {
    classes = ExtractClasses{};
    return true;
  }
  // Starts with all the flags off, so the branches below name just the ones they switch on.
  ExtractClasses picked{false, false, false, false, false, false, false, false, false, false, false};
  if (word == "QUE" || word == "QUEUED") {
    picked.queued = picked.queuedHeld = picked.queuedError = true;
  } else if (word == "SENT" || word == "SEND") {
    picked.sent = true;
  } else if (word == "RECV" || word == "RECVD") {
    picked.received = true;
  } else if (word == "SESS") {
    picked.session = true;
  } else if (word == "ERROR") {
    picked.queuedError = picked.receivedError = true;
  } else if (word == "HOLD" || word == "HELD") {
    picked.queuedHeld = true;
  } else if (word == "PROC") {
    picked.sentProcessed = picked.receivedProcessed = true;
  } else {
    return false;
  }
  // Written only after a match. ParseExtractArguments tries words of other kinds here too, and
  // those must leave the selection alone.
  classes = picked;
  return true;
}

enum class RecordNumberWord { None, Single, Range };

RecordNumberWord ClassifyRecordNumberWord(std::string_view word) {
  if (AllDigits(word)) return RecordNumberWord::Single;
  // Splits at the first dash, so "10-20-30" leaves "20-30" as its second half, which is not all
  // digits, and the word is no range.
  std::size_t dash = word.find('-');
  if (dash != std::string_view::npos && AllDigits(word.substr(0, dash)) && AllDigits(word.substr(dash + 1)))
    return RecordNumberWord::Range;
  return RecordNumberWord::None;
}

int StoreRecordRange(std::string_view word, RecordNumberWord kind, ExtractOptions& options) {
  // For a single number the cut lies at the end of the word, so `first` is the whole word and
  // `last` repeats it: "25" selects records 25 to 25.
  std::size_t dash = kind == RecordNumberWord::Range ? word.find('-') : word.size();
  const std::string_view first = word.substr(0, dash);
  const std::string_view last = kind == RecordNumberWord::Range ? word.substr(dash + 1) : first;
  const int firstNumber = NumberOf(first);
  const int lastNumber = NumberOf(last);
  // Checked before the casts to 16 bits, which would turn 70000 into 4464. A range that runs
  // backwards, such as 20-10, is refused as well.
  if (firstNumber > 0xFFFF || lastNumber > 0xFFFF || lastNumber < firstNumber) return EXTRACT_EXIT_BAD_RANGE;
  options.firstRecord = static_cast<std::uint16_t>(firstNumber);
  options.lastRecord = static_cast<std::uint16_t>(lastNumber);
  return 0;
}

enum class Keyword { Term, Node, Lu, User, Rc, Sdate, Stime, Edate, Etime, File };

struct KeywordEntry {
  std::string_view text;
  Keyword keyword;
};
constexpr std::array<KeywordEntry, 10> KEYWORDS{{
    {"TERM=", Keyword::Term}, {"NODE=", Keyword::Node}, {"LU=", Keyword::Lu}, {"USER=", Keyword::User},
    {"RC=", Keyword::Rc}, {"SDATE=", Keyword::Sdate}, {"STIME=", Keyword::Stime}, {"EDATE=", Keyword::Edate},
    {"ETIME=", Keyword::Etime}, {"FILE=", Keyword::File},
}};

int StoreKeyValue(Keyword keyword, std::string_view value, ExtractOptions& options) {
  auto cut = [&](std::size_t width) { return std::string(value.substr(0, width)); };
  switch (keyword) {
    case Keyword::Term: options.terminal = cut(MAX_ID_TEXT); break;
    case Keyword::Node: options.node = cut(MAX_ID_TEXT); break;
    case Keyword::Lu: options.remoteName = cut(MAX_ID_TEXT); break;
    case Keyword::User: options.user = cut(MAX_ID_TEXT); break;
    case Keyword::Rc: options.reasonCode = cut(MAX_REASON_TEXT); break;
    case Keyword::File: options.outputFile = cut(MAX_OUTPUT_NAME); break;
    case Keyword::Sdate: if (!ParseExtractDate(value, options.startDate)) return EXTRACT_EXIT_BAD_DATE; break;
    case Keyword::Edate: if (!ParseExtractDate(value, options.endDate)) return EXTRACT_EXIT_BAD_DATE; break;
    case Keyword::Stime: if (!ParseExtractTime(value, options.startTime)) return EXTRACT_EXIT_BAD_TIME; break;
    case Keyword::Etime: if (!ParseExtractTime(value, options.endTime)) return EXTRACT_EXIT_BAD_TIME; break;
  }
  return 0;
}

}  // namespace

ExtractOptions SetExtractDefaults() { return ExtractOptions{}; }

std::vector<std::string> TokenizeCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  // Words beyond MAX_COMMAND_WORDS are dropped without an error.
  while (i < line.size() && words.size() < MAX_COMMAND_WORDS) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i == line.size()) break;
    std::string word;
    if (IsQuote(line[i])) {
      ReadQuoted(line, i, word);
    } else {
      while (i < line.size() && !IsSeparator(line[i])) {
        const char c = line[i++];
        word += c;
        // An "=" ties its value to the key: blanks after it are skipped, so FILE= A.FLE becomes
        // the one word FILE=A.FLE.
        if (c != '=') continue;
        while (i < line.size() && line[i] == ' ') ++i;
        if (i < line.size() && IsQuote(line[i])) {
          ReadQuoted(line, i, word);
          // The closing quote ends the word, so USER="A B"C gives "USER=A B" and then "C".
          break;
        }
      }
    }
    // A pair of quotes with nothing between them gives an empty word, which is dropped and does
    // not count towards the limit.
    if (word.empty()) continue;
    // Lets the parser compare with upper-case words alone; values are raised along with their
    // keys.
    words.push_back(dos::ToUpperAscii(word));
  }
  return words;
}

int ParseExtractArguments(const std::vector<std::string>& words, ExtractOptions& options) {
  for (const std::string& word : words) {
    if (word == "HELP" || word == "H") {
      // Parsing goes on after this, so a bad word later in the line still returns its error code.
      options.help = true;
    } else if (SelectRecordTypes(word, options.classes)) {
    } else if (word == "LONG") {
    } else if (std::size_t equals = word.find('='); equals != std::string::npos) {
      // The key runs to its "=" inclusive and is compared on its first 6 characters.
      const std::string_view key = std::string_view(word).substr(0, equals + 1);
      const KeywordEntry* entry = nullptr;
      for (const KeywordEntry& k : KEYWORDS)
        if (key.substr(0, 6) == k.text.substr(0, 6)) entry = &k;
      // A word with "=" is not tried as a file name: A=B.FLE is an error.
      if (entry == nullptr) return EXTRACT_EXIT_BAD_KEYWORD;
      if (int rc = StoreKeyValue(entry->keyword, std::string_view(word).substr(equals + 1), options); rc != 0)
        return rc;
    } else if (RecordNumberWord kind = ClassifyRecordNumberWord(word); kind != RecordNumberWord::None) {
      if (int rc = StoreRecordRange(word, kind, options); rc != 0) return rc;
    } else {
      // What fits nothing above is the output file. A name made of digits alone is taken as a
      // record number before it gets here and has to be given with FILE=.
      options.outputFile = word.substr(0, MAX_OUTPUT_NAME);
    }
  }
  return 0;
}

bool ParseExtractDate(std::string_view text, ExtractDate& date) {
  const std::vector<std::string_view> parts = SplitAt(text, '/');
  if (parts.size() != 3) return false;
  if (!InRange(parts[0], 2, 1, 12) || !AllDigits(parts[1]) || parts[1].size() > 2) return false;
  if (!AllDigits(parts[2]) || parts[2].size() > 4) return false;
  static constexpr int MONTH_LENGTH[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int month = NumberOf(parts[0]);
  const int day = NumberOf(parts[1]);
  int year = NumberOf(parts[2]);
  // The month was checked to be 1 to 12 above, which keeps the index inside the table. 4/31/1999
  // fails here.
  if (day < 1 || day > MONTH_LENGTH[month - 1]) return false;
  // Two-digit years from 80 to 99 belong to the 1900s, so 95 becomes 1995. A year such as 05 stays
  // 5 and is refused by the next check.
  if (year >= 80 && year <= 99) year += 1900;
  if (year < 1980 || year > 2099) return false;
  // The caller's date is written only once everything has passed, so a refused text leaves it
  // unchanged.
  date = ExtractDate{month, day, year};
  return true;
}

bool ParseExtractTime(std::string_view text, ExtractTime& time) {
  const std::vector<std::string_view> parts = SplitAt(text, ':');
  if (parts.size() != 2 && parts.size() != 3) return false;
  // The hour: 1-9 in one digit or 01-23 in two; never 0.
  const std::string_view hour = parts[0];
  if (!(hour.size() == 1 ? InRange(hour, 1, 1, 9) : InRange(hour, 2, 1, 23))) return false;
  const std::string_view minute = parts[1];
  int second = 0;
  if (parts.size() == 3) {
    if (!(minute.size() == 1 ? InRange(minute, 1, 1, 9) : InRange(minute, 2, 0, 59))) return false;
    if (!InRange(parts[2], 2, 0, 59)) return false;
    second = NumberOf(parts[2]);
  } else if (!InRange(minute, 2, 0, 59)) {
    return false;
  }
  // Without a third part the seconds stay 0: 9:30 is stored as 9, 30, 0.
  time = ExtractTime{NumberOf(hour), NumberOf(minute), second};
  return true;
}

}  // namespace kvextrct
