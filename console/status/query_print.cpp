// The print-outs of the status queries: see query_print.h.
#include "console/status/query_print.h"

#include <algorithm>
#include <array>
#include <string>

#include "catalogue/catalogue_ids.h"
#include "console/messages.h"
#include "console/status/status_rows.h"
#include "platform/format/format.h"
#include "platform/profile/win_profile.h"
#include "platform/win/wingdi.h"

namespace console {
namespace {

// A header is kept in a 64-byte slot.
constexpr bool FitsSlot(std::string_view header) { return header.size() <= 63; }

// The trailing blanks matter: SpreadColumns reserves paper by header length, so they widen a
// column whose data is longer than its title.
constexpr std::string_view JOB_LIST_HEADERS[] = {"Distrib Time   ", "Package             ", "Distrib List",
                                                 "Success",         "Failed",               "Total"};
constexpr std::size_t JOB_LIST_STARTS[] = {0, JOB_ROW_PACKAGE, JOB_ROW_LIST, 48, 56, 64};
constexpr std::string_view JOB_DETAIL_HEADERS[] = {"Distrib Time   ", "Node           ",
                                                   "Feedback Message                        ", "Status"};
constexpr std::size_t JOB_DETAIL_STARTS[] = {0, JOB_DETAIL_NODE, JOB_DETAIL_STATUS, JOB_DETAIL_CODE};
constexpr std::string_view NODE_DETAIL_HEADERS[] = {"Distrib Time   ", "Package       ",
                                                    "Action                                  ", "Status"};
constexpr std::size_t NODE_DETAIL_STARTS[] = {0, NODE_DETAIL_PACKAGE, NODE_DETAIL_STATUS, NODE_DETAIL_CODE};
// PrintRow leaves out the character before this position, so "Total", starting at 64, prints the
// 14 characters 64 to 77.
constexpr std::size_t QUERY_ROW_END = 79;

static_assert(std::ranges::all_of(JOB_LIST_HEADERS, FitsSlot) && std::ranges::all_of(JOB_DETAIL_HEADERS, FitsSlot) &&
              std::ranges::all_of(NODE_DETAIL_HEADERS, FitsSlot));
// Headers and starts are paired by index. PrintRow takes the smaller count, so a mismatch would
// silently drop columns. Only the job list is held against MAX_QUERY_COLUMNS because it has the
// most columns, six against four.
static_assert(std::size(JOB_LIST_HEADERS) == std::size(JOB_LIST_STARTS) &&
              std::size(JOB_DETAIL_HEADERS) == std::size(JOB_DETAIL_STARTS) &&
              std::size(NODE_DETAIL_HEADERS) == std::size(NODE_DETAIL_STARTS) &&
              std::size(JOB_LIST_HEADERS) <= MAX_QUERY_COLUMNS);

// Room for WIN.INI's device line: at most 79 characters.
constexpr int DEVICE_LINE_ROOM = 80;

// The length is passed explicitly, so the text needs no terminating NUL and may be a slice of a
// row.
void PrintText(const QueryPrinter& printer, int x, std::string_view text) {
  TextOut(printer.dc, x, printer.linePosition, text.data(), static_cast<int>(text.size()));
}

// The width is estimated from the average character, so centring is exact only in a fixed-pitch
// font. Twenty characters of width 10 on a page 800 wide start at (800 - 200) / 2 = 300.
void PrintCentred(const QueryPrinter& printer, std::string_view text) {
  PrintText(printer, (printer.pageWidth - static_cast<int>(text.size()) * printer.charWidth) / 2, text);
}

void MoveDown(QueryPrinter& printer, int distance) {
  printer.linePosition = static_cast<std::int16_t>(printer.linePosition + distance);
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // An all-blank text has no first character to cut from and gives an empty view. Otherwise the
  // result points into the caller's text.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The printer of "device,driver,port"; none when the line names nothing at all.
struct TPrinterLine {
  std::string device, driver, port;
  bool named = false;
};
// "Laser, DRV, LPT1:" gives device "Laser", driver "DRV" and port "LPT1:". Missing pieces stay
// empty, and text after a third comma is ignored.
TPrinterLine SplitPrinterLine(std::string_view line) {
  TPrinterLine printer;
  printer.named = line.find_first_not_of(", ") != std::string_view::npos;
  std::string* pieces[] = {&printer.device, &printer.driver, &printer.port};
  for (std::string* piece : pieces) {
    const std::size_t comma = line.find(',');
    *piece = Trimmed(line.substr(0, comma));
    line = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
  }
  return printer;
}

void ShowPrinterMessage(HWND owner, UINT id) {
  ShowStringMessage(owner, id, catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION);
}

// The null handle is the mark of a closed printer that BeginReport and CloseQueryPrinter test, so
// it must follow the deletion.
void ReleaseQueryPrinter(QueryPrinter& printer) {
  DeleteDC(printer.dc);
  printer.dc = nullptr;
}

// The title block, then the box that tells the printing goes on; false when nothing can be printed.
bool BeginReport(HWND owner, QueryPrinter& printer, std::string_view title, const char* printingText) {
  OpenQueryPrinter(owner, printer, title);
  if (printer.dc == nullptr) return false;
  // The box is modal, so the rows are sent only after the user closes it; the title block has
  // already been printed by then.
  MessageBox(owner, printingText, "Printer Message", MB_OK);
  return true;
}

}  // namespace

const TQueryColumnTable JOB_LIST_COLUMNS{JOB_LIST_HEADERS, JOB_LIST_STARTS, QUERY_ROW_END};
const TQueryColumnTable JOB_DETAIL_COLUMNS{JOB_DETAIL_HEADERS, JOB_DETAIL_STARTS, QUERY_ROW_END};
const TQueryColumnTable NODE_DETAIL_COLUMNS{NODE_DETAIL_HEADERS, NODE_DETAIL_STARTS, QUERY_ROW_END};

void OpenQueryPrinter(HWND owner, QueryPrinter& printer, std::string_view title) {
  printer = QueryPrinter{};
  char line[DEVICE_LINE_ROOM] = {};
  // Without a device entry the default ",,," is returned. It names nothing and so leads to the
  // message for no printer.
  GetProfileString("windows", "device", ",,,", line, sizeof line);
  const TPrinterLine named = SplitPrinterLine(line);
  if (!named.named) {
    ShowPrinterMessage(owner, catalogue::MSG_NO_PRINTER);
    return;
  }
  // CreateDC wants the driver first, whereas the profile line begins with the device.
  printer.dc = CreateDC(named.driver.c_str(), named.device.c_str(), named.port.c_str(), nullptr);
  if (printer.dc == nullptr) {
    ShowPrinterMessage(owner, catalogue::MSG_PRINTER_DC_FAILED);
    return;
  }
  // Measuring must come before PrintTitle, which needs the page width, character width and line
  // height.
  MeasureQueryPrinter(printer);
  // A refused start is a negative code: nothing could be sent, so nothing is.
  const std::string_view name = QUERY_DOCUMENT_NAME;
  if (Escape(printer.dc, STARTDOC, static_cast<int>(name.size()), name.data(), nullptr) <= 0 ||
      StartPage(printer.dc) <= 0) {
    ShowPrinterMessage(owner, catalogue::MSG_REPORT_DOC_FAILED);
    // Releasing here leaves dc null, which is how the caller learns that no document was started.
    ReleaseQueryPrinter(printer);
    return;
  }
  PrintTitle(printer, title);
}

// Closing a printer that was never opened does nothing. The device context goes last because both
// the page end and the document end are sent through it.
void CloseQueryPrinter(QueryPrinter& printer) {
  if (printer.dc == nullptr) return;
  EndPage(printer.dc);
  Escape(printer.dc, ENDDOC, 0, nullptr, nullptr);
  ReleaseQueryPrinter(printer);
}

void MeasureQueryPrinter(QueryPrinter& printer) {
  printer.pageWidth = static_cast<std::int16_t>(GetDeviceCaps(printer.dc, HORZRES));
  printer.pageHeight = static_cast<std::int16_t>(GetDeviceCaps(printer.dc, VERTRES));
  GetTextMetrics(printer.dc, &printer.metrics);
  printer.charWidth = static_cast<std::int16_t>(printer.metrics.tmAveCharWidth);
  // A line includes the leading the font asks for between rows: height 30 and leading 4 give 34.
  printer.lineHeight = static_cast<std::int16_t>(printer.metrics.tmHeight + printer.metrics.tmExternalLeading);
  printer.rowCounter = 0;
}

// Runs only when the document opens, so later pages carry no title. With a line height of 34 the
// banner is at 0, the title at 34, the rule at 85 and the next text at 119.
void PrintTitle(QueryPrinter& printer, std::string_view title) {
  printer.linePosition = 0;
  PrintCentred(printer, QUERY_BANNER);
  MoveDown(printer, printer.lineHeight);
  PrintCentred(printer, title);
  MoveDown(printer, printer.lineHeight + printer.lineHeight / 2);
  MoveTo(printer.dc, 0, printer.linePosition);
  LineTo(printer.dc, printer.pageWidth, printer.linePosition);
  MoveDown(printer, printer.lineHeight);
}

// Shares the width left over by the headers equally between the columns, so the last one ends at
// the right edge. Headers of 15, 20 and 10 characters of width 10 on a page 800 wide leave 350, so
// the gap is 175 and the columns start at 0, 325 and 700.
void SpreadColumns(const QueryPrinter& printer, std::span<const std::string_view> headers, std::span<int> x) {
  const std::size_t count = std::min(headers.size(), x.size());
  if (count == 0) return;
  int widths = 0;
  for (std::size_t i = 0; i < count; ++i) widths += static_cast<int>(headers[i].size()) * printer.charWidth;
  // A single column has no gap, and the test avoids a division by zero.
  const int gap = count > 1 ? (printer.pageWidth - widths) / static_cast<int>(count - 1) : 0;
  x[0] = 0;
  for (std::size_t i = 1; i < count; ++i)
    x[i] = x[i - 1] + static_cast<int>(headers[i - 1].size()) * printer.charWidth + gap;
}

void PrintColumnHeaders(QueryPrinter& printer, std::span<const std::string_view> headers, std::span<const int> x) {
  const std::size_t count = std::min(headers.size(), x.size());
  for (std::size_t i = 0; i < count; ++i) PrintText(printer, x[i], headers[i]);
  MoveDown(printer, printer.lineHeight);
  for (std::size_t i = 0; i < count; ++i) {
    std::string underline(headers[i]);
    // Blanks stay blank, so "Distrib List" is underlined as "------- ----" and padding gets no
    // dashes.
    std::ranges::replace_if(underline, [](char c) { return c != ' '; }, '-');
    PrintText(printer, x[i], underline);
  }
  MoveDown(printer, printer.lineHeight);
}

void PrintRow(QueryPrinter& printer, std::string_view row, const TQueryColumnTable& table, std::span<const int> x) {
  row = row.substr(0, row.find('\0'));
  const std::size_t count = std::min({table.headers.size(), table.starts.size(), x.size()});
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t start = table.starts[i];
    const std::size_t next = i + 1 < count ? table.starts[i + 1] : table.rowEnd;
    // The starts ascend, so once one lies past the row's end the later ones do too.
    if (start >= row.size()) break;
    // The last character before the next start separates the columns and is left out: starts 48
    // and 56 print the 7 characters 48 to 54. The test also keeps the unsigned subtraction from
    // wrapping.
    if (next > start + 1) PrintText(printer, x[i], row.substr(start, next - start - 1));
  }
  MoveDown(printer, printer.lineHeight);
}

bool NextQueryRow(QueryPrinter& printer) {
  // Only list rows or log lines count towards the limit, not the title or headers; the 52nd row
  // opens a new page. A row ending exactly at the page height still fits. The test for a position
  // above 0 keeps a line taller than the page from ejecting a page with nothing on it.
  const bool pageFull = printer.rowCounter >= QUERY_ROWS_PER_PAGE ||
                        (printer.linePosition > 0 && printer.linePosition + printer.lineHeight > printer.pageHeight);
  if (pageFull) {
    if (EndPage(printer.dc) <= 0 || StartPage(printer.dc) <= 0) return false;
    printer.rowCounter = 0;
    printer.linePosition = 0;
  }
  ++printer.rowCounter;
  return true;
}

void PrintQueryList(HWND owner, const owl::TListBox& rows, std::string_view title, const TQueryColumnTable& table,
                    const char* printingText) {
  const int count = rows.GetCount();
  // Tested before the printer is opened, so an empty list starts no document.
  if (count <= 0) {
    ShowNothingToPrint(owner);
    return;
  }
  QueryPrinter printer;
  if (!BeginReport(owner, printer, title, printingText)) return;
  std::array<int, MAX_QUERY_COLUMNS> x{};
  const std::span<int> columns = std::span(x).first(std::min(table.headers.size(), x.size()));
  // The positions are computed once and serve headers and rows alike, which keeps them aligned on
  // every page.
  SpreadColumns(printer, table.headers, columns);
  PrintColumnHeaders(printer, table.headers, columns);
  for (int i = 0; i < count; ++i) {
    char text[STATUS_ROW_WIDTH + 1] = {};
    // A row that cannot be read prints as an empty line, and the report goes on.
    if (rows.GetString(text, sizeof text, i) < 0) text[0] = 0;
    // Must come before the row is printed, since it may move to a new page. Leaving the loop still
    // closes the document below.
    if (!NextQueryRow(printer)) break;
    PrintRow(printer, text, table, columns);
  }
  CloseQueryPrinter(printer);
}

void PrintScriptLog(HWND owner, const owl::TEdit& log, std::string_view nodeName) {
  QueryPrinter printer;
  if (!BeginReport(owner, printer, format::Format("Script Log - %s", {nodeName}), "Printing...")) return;
  // At least one line is printed, so even an empty log puts something under its title.
  const int lines = std::max(log.GetNumLines(), 1);
  for (int i = 0; i < lines; ++i) {
    char line[QUERY_LOG_LINE_WIDTH + 1] = {};
    log.GetLine(line, sizeof line, i);
    if (!NextQueryRow(printer)) break;
    PrintText(printer, 0, line);
    MoveDown(printer, printer.lineHeight);
  }
  CloseQueryPrinter(printer);
}

void ShowNothingToPrint(HWND owner) { MessageBox(owner, "No items to print!", "Error", MB_OK); }

}  // namespace console
