// The rows of the status lists: see status_rows.h.
#include "console/status/status_rows.h"

#include <algorithm>

#include "catalogue/catalogue_ids.h"
#include "console/console_state.h"
#include "console/path_helpers.h"
#include "platform/codec/codec.h"
#include "platform/dos/clock.h"
#include "platform/format/format.h"
#include "platform/win/win.h"

namespace console {

// A column at or past 80 is ignored. The check also keeps the subtraction below from wrapping
// around, as both values are unsigned.
void TStatusRow::Put(std::size_t column, std::string_view text, std::size_t width) {
  if (column >= chars_.size()) return;
  // The smallest of text, field and remaining row wins: ten characters put at column 73 are cut to
  // seven.
  const std::size_t count = std::min({text.size(), width, chars_.size() - column});
  std::copy_n(text.begin(), count, chars_.begin() + static_cast<std::ptrdiff_t>(column));
  // The end only moves forward, so fields may be put in any order. Even an empty text moves it up
  // to its column.
  end_ = std::max(end_, column + count);
}

std::string StatusTimeText(std::uint32_t seconds) {
  return dos::FormatLocalTime(seconds, "%m/%d/%y %H:%M");
}

bool LoadNodeStatusText(std::uint32_t status, std::string& text) {
  char loaded[STATUS_TEXT_WIDTH + 1] = {};
  const HINSTANCE catalogueLibrary = g_console.catalogueLibrary;
  const std::uint32_t id = catalogue::NODE_STATUS_TEXT_BASE + status;
  // The null test matters because LoadString with a null instance would search the program's own
  // resources instead of failing. LoadString cuts the text to the buffer, 39 characters and the
  // NUL, and returns 0 when the id has no string.
  if (catalogueLibrary == nullptr || LoadString(catalogueLibrary, static_cast<UINT>(id), loaded, sizeof loaded) <= 0) {
    text.clear();
    return false;
  }
  text = loaded;
  return true;
}

std::string JobRowText(const common::ReportRecord& report, const common::JobControlRecord& job) {
  TStatusRow row;
  row.Put(0, StatusTimeText(report.scheduledTime));
  row.Put(JOB_ROW_PACKAGE, codec::TextOf(job.packageName), 20);
  // The list name has columns 41 to 47, so at most seven characters show;
  // "F:\KELVAN\PACKAGES\LAB.sdf" becomes "LAB".
  row.Put(JOB_ROW_LIST, BaseNameNoExt(codec::TextOf(job.distributionListPath)), JOB_ROW_COUNTS - JOB_ROW_LIST);
  row.Put(JOB_ROW_COUNTS, format::Format("%3d     %3d     %3d", {report.succeededCount, report.failedCount, report.nodeCount}));
  return row.Text();
}

std::string JobDetailRowText(const common::NodeRecord& node, std::string_view statusText) {
  TStatusRow row;
  row.Put(0, StatusTimeText(node.statusTime));
  // Only 15 characters of the node name fit, leaving one blank before the status at 32. Two longer
  // names can therefore look the same in a row, and the row text alone doesn't identify a node.
  row.Put(JOB_DETAIL_NODE, codec::TextOf(node.nodeName), 15);
  row.Put(JOB_DETAIL_STATUS, statusText, STATUS_TEXT_WIDTH);
  row.Put(JOB_DETAIL_CODE, format::Format("%4d", {node.detailCode}));
  return row.Text();
}

std::string NodeDetailRowText(const common::NodeRecord& node, const common::JobControlRecord& job,
                              std::string_view statusText) {
  TStatusRow row;
  row.Put(0, StatusTimeText(node.statusTime));
  row.Put(NODE_DETAIL_PACKAGE, codec::TextOf(job.packageName), 15);
  row.Put(NODE_DETAIL_STATUS, statusText, STATUS_TEXT_WIDTH);
  row.Put(NODE_DETAIL_CODE, format::Format("%4d", {node.detailCode}));
  return row.Text();
}

std::string RowField(std::string_view row, std::size_t column, std::size_t width) {
  // The blanks go in first, so a row that ends inside the field leaves the rest padded. The column
  // check is needed because substr throws when its start lies past the end.
  std::string field(width, ' ');
  if (column < row.size()) {
    const std::string_view part = row.substr(column, width);
    std::copy(part.begin(), part.end(), field.begin());
  }
  return field;
}

// Without a blank, find gives npos and the whole text is returned; a leading blank gives an empty
// text.
std::string_view UpToBlank(std::string_view text) { return text.substr(0, text.find(' ')); }

}  // namespace console
