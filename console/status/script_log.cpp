// Reading a job's script log: see script_log.h.
#include "console/status/script_log.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "console/console_state.h"
#include "console/job_names.h"
#include "console/memory_blocks.h"
#include "console/status/status_rows.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace console {
namespace {

constexpr std::string_view SECTION_MARK = "++++";
constexpr std::size_t MATCHED_LINE_LENGTH = 79;

// Lines of a file read through the DOS layer, each with its line end as the file has it.
class TLogLines {
 public:
  explicit TLogLines(dos::TDosFile& file) : file_(file) {}

  bool Next(std::string& line) {
    line.clear();
    for (;;) {
      if (next_ == got_ && !Fill()) return !line.empty();
      const char* start = buffer_ + next_;
      const char* end = buffer_ + got_;
      const char* newline = std::find(start, end, '\n');
      const bool complete = newline != end;
      line.append(start, complete ? newline + 1 : end);
      next_ = static_cast<std::size_t>((complete ? newline + 1 : end) - buffer_);
      if (complete) return true;
    }
  }

 private:
  bool Fill() {
    next_ = got_ = 0;
    return file_.Read(buffer_, sizeof buffer_, got_) == dos::DOS_OK && got_ > 0;
  }

  dos::TDosFile& file_;
  char buffer_[4096];
  std::size_t next_ = 0;
  std::size_t got_ = 0;
};

// The status line's code as a scan of "%x" reads it: leading blanks, then hex digits.
bool ParseStatusCode(std::string_view line, std::uint32_t& code) {
  std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos) return false;
  std::size_t digits = 0;
  code = 0;
  for (; at < line.size() && std::isxdigit(static_cast<unsigned char>(line[at])); ++at, ++digits)
    code = code * 16 + static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(line[at]))
                                                      ? line[at] - '0'
                                                      : dos::ToUpperAscii(line[at]) - 'A' + 10);
  return digits > 0;
}

bool StatusLineMatches(std::string_view line, std::string_view statusText) {
  std::uint32_t code = 0;
  if (!ParseStatusCode(line.substr(0, line.find('\r')), code)) return false;
  std::string text;
  (void)LoadNodeStatusText(code, text);  // a code without a text shows blank, as its row does
  text.resize(STATUS_TEXT_WIDTH, ' ');
  return dos::EqualsIgnoreCase(text, statusText);
}

// Reads up to the line after the section's status line; false at the end of the file.
bool FindIlfSection(TLogLines& lines, std::string_view nodeName, std::string_view statusText) {
  std::string line;
  bool haveLine = lines.Next(line);
  while (haveLine) {
    if (!MatchIlfLine(line, SECTION_MARK)) {
      haveLine = lines.Next(line);
      continue;
    }
    // A "++++" line where a name or status was expected begins the next try.
    if (!(haveLine = lines.Next(line)) || !MatchIlfLine(line, nodeName)) continue;
    if (!(haveLine = lines.Next(line)) || !StatusLineMatches(line, statusText)) continue;
    return true;
  }
  return false;
}

}  // namespace

std::string ScriptLogPath(char consoleDrive, std::uint16_t jobNumber) {
  const std::string name = JobName(jobNumber);
  return std::string{consoleDrive, ':'} + JOBS_DIRECTORY + "\\" + name + "\\" + name + ".ILF";
}

bool MatchIlfLine(std::string_view line, std::string_view text) {
  line = line.substr(0, std::min(line.find_first_of("\r\n"), MATCHED_LINE_LENGTH));
  return dos::EqualsIgnoreCase(line, text);
}

ConsoleResult ReadIlfSection(std::uint16_t jobNumber, std::string_view nodeName, std::string_view statusText,
                             char*& logText) {
  dos::TDosFile file;
  if (dos::OpenFile(ScriptLogPath(g_console.consoleDrive, jobNumber), dos::OPEN_READ | dos::SHARE_DENY_NONE, file) !=
      dos::DOS_OK)
    return RC_OPEN_FAILED;
  TLogLines lines(file);
  if (!FindIlfSection(lines, nodeName, statusText)) return RC_END_OF_FILE;
  char* block = static_cast<char*>(AllocBlock(LOG_BLOCK_SIZE));
  if (block == nullptr) return RC_NO_MEMORY;
  FreeBlock(logText);
  logText = block;
  std::size_t length = 0;
  std::string line;
  while (length < LOG_TEXT_LIMIT && lines.Next(line) && line.compare(0, SECTION_MARK.size(), SECTION_MARK) != 0) {
    const std::size_t count = std::min(line.size(), LOG_TEXT_LIMIT - length);
    std::memcpy(block + length, line.data(), count);
    length += count;
  }
  return RC_OK;
}

}  // namespace console
