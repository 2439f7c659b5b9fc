// The help pages, printed line by line. Between them the program waits for one key, not echoed
// (the keyboard layer: a terminal in raw mode; no key to wait for when there is no terminal).
#include "workstation/kvextrct/extract_help.h"

#include <cstdio>

#include "platform/os2/kbd/kbdcalls.h"

namespace kvextrct {
namespace {

// Holds the help text as two constant arrays of lines and prints them in a fixed order: first
// page, key press, second page. The empty strings are padding that brings both pages to 23 lines,
// so the second pushes the first up by its full height; a line added to a page should replace an
// empty one.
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

// Taking the array by reference lets the compiler work out its length, so a page needs no count
// and no end marker.
template <std::size_t N>
void PrintPage(const char* const (&lines)[N]) {
  for (const char* line : lines) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
  }
  // The prompt has to leave the output buffer before WaitForKey blocks, or the user would face a
  // wait with no text explaining it.
  std::fflush(stdout);
}

void WaitForKey() {
  KBDKEYINFO key;
  // The call needs somewhere to store the key, but its value is not looked at. IO_WAIT makes it
  // block until one arrives.
  KbdCharIn(&key, IO_WAIT, 0);
}

}  // namespace

void ShowExtractHelp() {
  PrintPage(PAGE_ONE);
  WaitForKey();
  PrintPage(PAGE_TWO);
}

}  // namespace kvextrct
