// The rows of the status lists: 80-character texts with their fields at fixed character positions,
// space-filled between the fields and ending after the last one, and the texts they are made of.
//
// Invariants: every field is copied bounded by its width and by the row's 80 characters, so no
// record content can move a later field or run past the row; a row is built from decoded records
// only, never from raw bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/job_records.h"
#include "common/status_records.h"

namespace console {

inline constexpr std::size_t STATUS_ROW_WIDTH = 80;
// A node status text, as the rows and the script log sections carry it.
inline constexpr std::size_t STATUS_TEXT_WIDTH = 39;

// Where the fields lie.
enum : std::size_t {
  JOB_ROW_PACKAGE = 18,
  JOB_ROW_LIST = 41,
  JOB_ROW_COUNTS = 48,
  JOB_DETAIL_NODE = 16,
  JOB_DETAIL_STATUS = 32,
  JOB_DETAIL_CODE = 73,
  NODE_DETAIL_PACKAGE = 16,
  NODE_DETAIL_STATUS = 31,
  NODE_DETAIL_CODE = 71,
};

class TStatusRow {
 public:
  TStatusRow() { chars_.fill(' '); }
  // Writes at most `width` characters of the text from the column on.
  void Put(std::size_t column, std::string_view text, std::size_t width = STATUS_ROW_WIDTH);
  // The row up to the end of its last field.
  std::string Text() const { return std::string(chars_.data(), end_); }

 private:
  std::array<char, STATUS_ROW_WIDTH> chars_{};
  std::size_t end_ = 0;
};

// "%m/%d/%y %H:%M" of seconds since 1970, in local time.
std::string StatusTimeText(std::uint32_t seconds);

// Catalogue text 4096 + status, at most 39 characters. False (and the text empty) when the
// catalogue has none.
[[nodiscard]] bool LoadNodeStatusText(std::uint32_t status, std::string& text);

// A row of the job lists: scheduled time, package, distribution list, succeeded, failed and total.
std::string JobRowText(const common::ReportRecord& report, const common::JobControlRecord& job);
// A row of the job details: status time, node, status text, detail code.
std::string JobDetailRowText(const common::NodeRecord& node, std::string_view statusText);
// A row of the node details: status time, package, status text, detail code.
std::string NodeDetailRowText(const common::NodeRecord& node, const common::JobControlRecord& job,
                              std::string_view statusText);

// The characters [column, column + width) of a row, blanks where the row is shorter.
std::string RowField(std::string_view row, std::size_t column, std::size_t width);
// The text up to its first blank.
std::string_view UpToBlank(std::string_view text);

}  // namespace console
