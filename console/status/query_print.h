// The print-outs of the status queries: a plain text report on the default printer of WIN.INI, with a
// centred banner and title, a rule, column headers underlined with dashes, then one printed line per
// list row cut into its columns, or one per line of a script log.
//
// Invariants: the printer's default font is used throughout; a page holds at most
// QUERY_ROWS_PER_PAGE rows and never a row that would run past its bottom; a page is started only
// for a row that goes on it, so a report never ends with an empty page; rows are cut on copies,
// bounded by the row's own length; a document that cannot be started prints nothing; the device
// context is released by whoever opened it (CloseQueryPrinter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/owl/owl.h"
#include "platform/win/windows.h"

namespace console {

inline constexpr const char* QUERY_DOCUMENT_NAME = "Queries";
inline constexpr const char* QUERY_BANNER = "<<< Kelvaro Vantorim 3.0 >>>";
inline constexpr int QUERY_ROWS_PER_PAGE = 51;
// A script log line prints at most this many characters.
inline constexpr int QUERY_LOG_LINE_WIDTH = 80;

struct QueryPrinter {
  HDC dc = nullptr;  // none when making it failed
  TEXTMETRIC metrics;
  std::int16_t charWidth = 0;
  std::int16_t lineHeight = 0;
  std::int16_t pageWidth = 0;
  std::int16_t pageHeight = 0;
  std::int16_t linePosition = 0;
  std::int16_t rowCounter = 0;
};

// A report's columns: each header's length, trailing blanks included, sets its printed width; the
// starts are where each column begins in a row text, rowEnd where the last one ends.
struct TQueryColumnTable {
  std::span<const std::string_view> headers;
  std::span<const std::size_t> starts;
  std::size_t rowEnd = 0;
};
extern const TQueryColumnTable JOB_LIST_COLUMNS;
extern const TQueryColumnTable JOB_DETAIL_COLUMNS;
extern const TQueryColumnTable NODE_DETAIL_COLUMNS;
inline constexpr std::size_t MAX_QUERY_COLUMNS = 6;

// Makes the printer of WIN.INI's "device" line, starts the document and its first page and prints
// the title block. The failures are reported here (messages 44, 45, 46); printer.dc is then none.
void OpenQueryPrinter(HWND owner, QueryPrinter& printer, std::string_view title);
// Ends the page and the document and releases the device context.
void CloseQueryPrinter(QueryPrinter& printer);
void MeasureQueryPrinter(QueryPrinter& printer);

void PrintTitle(QueryPrinter& printer, std::string_view title);
void SpreadColumns(const QueryPrinter& printer, std::span<const std::string_view> headers, std::span<int> x);
void PrintColumnHeaders(QueryPrinter& printer, std::span<const std::string_view> headers, std::span<const int> x);
// Column i prints the row's characters from its start up to the one before the next start (or
// before the row end), stopping early at the row's end or a NUL.
void PrintRow(QueryPrinter& printer, std::string_view row, const TQueryColumnTable& table, std::span<const int> x);
// Makes room for the next row: a new page when this one holds its rows or the row would not fit,
// and counts the row. False when the printer refused the page; the report then stops.
bool NextQueryRow(QueryPrinter& printer);

// The print commands: the rows of a status list under the table's headers, and the lines of a
// script log. `printingText` is the text of the box shown before the rows go out.
void PrintQueryList(HWND owner, const owl::TListBox& rows, std::string_view title, const TQueryColumnTable& table,
                    const char* printingText);
void PrintScriptLog(HWND owner, const owl::TEdit& log, std::string_view nodeName);
// "No items to print!", caption "Error".
void ShowNothingToPrint(HWND owner);

}  // namespace console
