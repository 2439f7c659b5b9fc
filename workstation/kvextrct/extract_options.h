// The log extract's options and its command line: the words of the raw line, and the options
// they set. Every word is upper-cased before it is looked at; the first failing word ends the
// parse with its exit code, before any file or library is touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvextrct {

// Exit codes.
inline constexpr int EXTRACT_EXIT_BAD_KEYWORD = 100;
inline constexpr int EXTRACT_EXIT_BAD_DATE = 101;
inline constexpr int EXTRACT_EXIT_BAD_TIME = 102;
inline constexpr int EXTRACT_EXIT_BAD_RANGE = 103;
inline constexpr int EXTRACT_EXIT_NO_CONFIG = 104;
inline constexpr int EXTRACT_EXIT_INIT_FAILED = 105;
inline constexpr int EXTRACT_EXIT_TERM_FAILED = 106;
inline constexpr int EXTRACT_EXIT_OPEN_LOG = 107;
inline constexpr int EXTRACT_EXIT_NO_RECORD = 109;
inline constexpr int EXTRACT_EXIT_OPEN_OUTPUT = 110;

inline constexpr std::size_t MAX_COMMAND_WORDS = 256;
inline constexpr std::size_t MAX_OUTPUT_NAME = 254;
inline constexpr std::size_t MAX_ID_TEXT = 8;  // TERM=, NODE=, LU=, USER=
inline constexpr std::size_t MAX_REASON_TEXT = 4;

// Which records of each class are extracted. A record-type word replaces the whole set.
struct ExtractClasses {
  bool all = true;  // ALL, or no record-type word: acknowledgements too, and no kind criterion
  bool queued = true;
  bool queuedHeld = true;
  bool queuedError = true;
  bool sent = true;
  bool sentProcessed = true;
  bool received = true;
  bool receivedProcessed = true;
  bool receivedError = true;
  bool session = true;
  bool acknowledge = true;
};

struct ExtractDate {
  int month = 1, day = 1, year = 1980;
};
struct ExtractTime {
  int hour = 0, minute = 0, second = 0;
};

struct ExtractOptions {
  bool help = false;
  ExtractClasses classes;
  std::string outputFile = "extract.fle";
  std::uint16_t firstRecord = 0;
  std::uint16_t lastRecord = 0;
  std::string terminal, node, remoteName, user, reasonCode;
  ExtractDate startDate;
  ExtractTime startTime;
  ExtractDate endDate{12, 31, 2099};
  ExtractTime endTime{24, 60, 60};
};

ExtractOptions SetExtractDefaults();

// The words of a raw command line: separated by blanks and commas; a word may begin with a quote
// (' or "), inside which blanks and commas belong to it and a doubled quote is one; after an "="
// blanks are skipped and a quote opens a quoted value. Empty words are dropped, letters a-z
// upper-cased, at most MAX_COMMAND_WORDS taken.
std::vector<std::string> TokenizeCommandLine(std::string_view text);

// 0, or the exit code of the first word that fails.
int ParseExtractArguments(const std::vector<std::string>& words, ExtractOptions& options);

bool ParseExtractDate(std::string_view text, ExtractDate& date);
bool ParseExtractTime(std::string_view text, ExtractTime& time);

}  // namespace kvextrct
