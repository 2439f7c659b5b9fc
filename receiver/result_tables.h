// The receiver's result writer and its three tables of codes and texts (ICON, INI, SCHED).
//
// A table ends with the row whose code is -1 and whose text is "\n"; a code missing from a table
// is written with that text. A text takes at most one string insert ("%s").
#pragma once

#include <cstdint>
#include <string_view>

#include "receiver/mailbox.h"

namespace receiver {

struct ResultTextRecord {
  std::int16_t code;
  const char* text;
};

extern const ResultTextRecord IconMessageTable[];
extern const ResultTextRecord IniMessageTable[];
extern const ResultTextRecord SchedMessageTable[];

// Formats the code's text with the insert into the text area, stores the code, returns it.
std::int16_t WriteResult(const ResultTextRecord* table, TMailbox& mailbox, int code, std::string_view insert = {});

}  // namespace receiver
