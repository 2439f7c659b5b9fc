// The help pages, printed line by line. Between them the program waits for one key, not echoed:
// from a terminal in raw mode, otherwise one byte of standard input (or its end).
#include "workstation/kvextrct/extract_help.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace kvextrct {
namespace {

constexpr const char* PAGE_ONE[] = {
    "********************************KVEXTRCT HELP(Ver0.1)***************************",
    "KVEXTRCT [optional parameters] [optional extract file name]",
    "optional parameters",
    "    record type selection word",
    "        ALL           -  all record types",
    "        QUE or QUEUED -  file queue records",
    "        SEND or SENT  -  files successfully sent",
    "        RECV or RECVD -  files successfully received",
    "        SESS          -  start/end session records",
    "        ERROR         -  all records with error flag set",
    "        HELD or HOLD  -  all records with the hold flag set",
    "        PROC          -  all records with the processed flag set",
    "        nnnn          -  numeric record number",
    "        nnnn-nnnn     -  numeric record number range",
    "", "", "", "", "", "", "", "",
    "  Hit any key to continue help...",
};

constexpr const char* PAGE_TWO[] = {
    "",
    "    key words                   ",
    "        TERM=         -  specifies the terminal id",
    "        NODE=         -  specifies the node     id",
    "        LU=           -  specifies the remote name",
    "        USER=         -  specifies the user       ",
    "        RC=           -  specifies the reason code",
    "        SDATE=        -  specifies the start date ",
    "        STIME=        -  specifies the start time ",
    "        EDATE=        -  specifies the end date   ",
    "        ETIME=        -  specifies the end time   ",
    "        FILE=         -  specifies the output file [path &] name",
    "                            defaults to EXTRACT.FLE",
    "", "", "", "", "", "", "", "", "", "",
};

template <std::size_t N>
void PrintPage(const char* const (&lines)[N]) {
  for (const char* line : lines) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
  }
  std::fflush(stdout);
}

void WaitForKey() {
  termios saved{};
  const bool terminal = ::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  char key = 0;
  (void)!::read(STDIN_FILENO, &key, 1);
  if (terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

void ShowExtractHelp() {
  PrintPage(PAGE_ONE);
  WaitForKey();
  PrintPage(PAGE_TWO);
}

}  // namespace kvextrct
