// Reading the status databases for the queries: one scan of a file in key 0 order, and the job
// control file of a listed job.
//
// Invariants: a scan decodes every record through its layout before the caller sees it; the
// database is closed by whoever opened it, after the scan; a job control file that cannot be read
// gives a zeroed record, after its box was shown.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/job_records.h"
#include "console/database.h"
#include "platform/codec/codec.h"
#include "platform/win/windows.h"

namespace console {

// Every record of an open file in key 0 order, handed to take. The status of the get-first: not
// RCT_STATUS_OK when there was not even a first record.
template <typename R, std::size_t N, typename F>
RctStatus ScanRecords(void* positionBlock, const codec::Layout<R, N>& layout, F&& take) {
  std::array<std::uint8_t, RCT_MAX_KEY_LENGTH> data{};
  const std::span<std::uint8_t> room = std::span(data).first(layout.size);
  TDbKeyBuffer key{};
  std::uint16_t length = 0;
  const RctStatus first = DbGetFirst(positionBlock, 0, room, length, key);
  for (RctStatus status = first; status == RCT_STATUS_OK; status = DbGetNext(positionBlock, 0, room, length, key)) {
    R record;
    codec::Decode(layout, room, record);
    take(record);
  }
  return first;
}

// Opens a status database ("<console drive>:\KELVAN\KVDB\<file>") for a scan.
RctStatus OpenStatusDb(const char* fileName, void*& positionBlock);

// The job's control file, or a zeroed record after the box "<failedText>" with its path (caption
// "Error", exclamation icon); failedText holds one %s.
common::JobControlRecord ReadListedJob(HWND owner, std::uint16_t jobNumber, const char* failedText);

// A plain box with caption "Error" and the exclamation icon.
void ShowStatusError(HWND owner, std::string_view text);

}  // namespace console
