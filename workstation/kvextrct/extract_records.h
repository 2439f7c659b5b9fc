// The extract itself: the search key and the per-record filter built from the options, the
// comma-separated line of one record, and the run that writes every selected record.
#pragma once

#include <string>

#include "platform/wsacc/log_record.h"
#include "workstation/kvextrct/extract_options.h"

namespace kvextrct {

// The part of the selection that the log library searches by.
void FillExtractKey(const ExtractOptions& options, wsacc::LogSelectionKey& key);
// The rest, tested on each record found: the user, the record range and the record's class.
bool MatchExtractFilter(const ExtractOptions& options, const wsacc::LogRecord& record);

// The state word of field 2.
const char* ExtractStateWord(std::uint8_t kind, std::uint8_t qualifier);
// The record's 23 fields, comma-separated, without the line end.
std::string FormatExtractLine(const wsacc::LogRecord& record);

// Writes the selected records into the output file; 0 or an exit code (its message printed).
// The log library must have been started.
int ExtractLogRecords(const ExtractOptions& options);

}  // namespace kvextrct
