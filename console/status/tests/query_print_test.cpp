// The print-outs of the status queries, read back from the pages the printer recorded: the title
// block, the columns spread by the printer's text metrics, rows cut into their columns, 51 rows a
// page and no page more, the PDF, and the printer or document that cannot be had.
#include "console/status/query_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "common/database_files.h"
#include "console/status/job_query_dialog.h"
#include "console/status/node_status_dialog.h"
#include "console/status/script_log_dialog.h"
#include "console/status/status_resources.h"
#include "console/status/tests/status_world.h"
#include "platform/dos/dos.h"
#include "platform/profile/win_profile.h"
#include "platform/win/drawing.h"
#include "platform/win/pdf/pdf_writer.h"

namespace status_test {
namespace {

namespace fs = std::filesystem;
using console::ID_STATUS_PRINT;
using console::JOB_QUERY_ACTIVE;
using Texts = std::vector<std::string>;

constexpr std::uint16_t ALPHA = 0x100, BETA = 0x101, EMPTY = 0x102, BIG = 0x300;
constexpr const char* PRINTER = "Generic / Text Only,TTY,LPT1:";

// The printer's default font, Courier 12 at 300 dots an inch: 30 dots a character, 50 a line, on a
// page 2400 dots wide. The title block: banner at 0, title at 50, rule at 125, headers at 175.
constexpr int ROWS_TOP = 275;

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

class QueryPrintTest : public TStatusWorld {
 protected:
  void SetUp() override {
    TStatusWorld::SetUp();
    if (HasFatalFailure()) return;
    win::pdf::InstallPdfWriter();
    WriteProfileString("windows", "device", PRINTER);
    InsertReport(Report(ALPHA, DEC_24_1830, 3, 1, 1));
    InsertReport(Report(BETA, DEC_25_0905, 5, 0, 2));
    // A package name of the full 20 characters; a list name longer than its printed column.
    WriteJob(ALPHA, "Twenty character pkg", "F:\\KELVAN\\PACKAGES\\LABORATO.SDF");
    WriteJob(BETA, "Beta", "LAB.SDF");
    WriteJob(BIG, "Big", "LAB.SDF");
    InsertNode(common::NODES_DB_FILE, Node(ALPHA, "WS01", "SRV2", DEC_24_1830, SCRIPT_FAILED, 7));
  }
  void TearDown() override {
    win::SetDocumentWriter(nullptr);
    TStatusWorld::TearDown();
  }

  void PrintFrom(owl::TDialog* dialog, const char* resource, std::vector<ui::TStep> boxes) {
    std::vector<ui::TStep> steps = {ui::Wait(resource), ui::Click(ID_STATUS_PRINT)};
    steps.insert(steps.end(), boxes.begin(), boxes.end());
    steps.push_back(ui::Wait(resource));
    steps.push_back(ui::Click(IDOK));
    RunDialog(dialog, std::move(steps));
  }
  static ui::TStep Printing(const char* text = "Printing...") {
    return ui::ExpectMessageBox(text, "Printer Message", IDOK);
  }

  // The print log so far is behind us.
  void Mark() { marked_ = win::PrintLog().size(); }
  // The documents started since the mark.
  std::vector<win::PrintedDocumentEntry> Started() const {
    const auto& log = win::PrintLog();
    return {log.begin() + static_cast<std::ptrdiff_t>(std::min(marked_, log.size())), log.end()};
  }
  // The one document printed since the mark, ended and written.
  const win::PrintedDocumentEntry& Printed() const {
    const auto& log = win::PrintLog();
    EXPECT_EQ(log.size(), marked_ + 1);
    static const win::PrintedDocumentEntry none;
    if (log.size() <= marked_) return none;
    EXPECT_EQ(log.back().name, "Queries");
    EXPECT_EQ(log.back().state, win::DocumentState::Ended) << log.back().error;
    return log.back();
  }
  Texts PageTexts(std::size_t page) const {
    const auto& pages = Printed().pages;
    return page < pages.size() ? win::TextsOf(pages[page]) : Texts{};
  }
  // Texts from the first row's line on.
  static Texts RowTexts(const Texts& page) {
    Texts rows;
    for (const std::string& text : page) {
      const int y = std::stoi(text.substr(text.find(',') + 1));
      if (y >= ROWS_TOP) rows.push_back(text);
    }
    return rows;
  }

  std::size_t marked_ = 0;
};

TEST_F(QueryPrintTest, AJobListPrintsItsTitleBlockHeadersAndRowsCutIntoColumnsSpreadOverThePage) {
  PrintFrom(new console::TJobQueryDialog(main_, JOB_QUERY_ACTIVE), "DLG_QRYJOB", {Printing("Printing ...")});
  const win::PrintedDocumentEntry& document = Printed();
  EXPECT_EQ(document.device, "Generic / Text Only");
  EXPECT_EQ(document.driver, "TTY");
  EXPECT_EQ(document.port, "LPT1:");
  ASSERT_EQ(document.pages.size(), 1u);
  const win::DrawingRecord& page = document.pages[0];
  ASSERT_FALSE(page.entries.empty());
  EXPECT_EQ(page.entries[0].font.face, "Courier") << "the printer's default font";
  ASSERT_EQ(page.entries[0].font.aveWidth, 30);
  ASSERT_EQ(page.entries[0].font.height + page.entries[0].font.externalLeading, 50);

  // Widths 15, 20, 12, 7, 6 and 5 characters; the gap (2400 - 65 x 30) / 5 = 90 dots; the last
  // column ends at the right edge. Trailing blanks of a header are not underlined.
  EXPECT_EQ(win::TextsOf(page),
            (Texts{"780,0:<<< Kelvaro Vantorim 3.0 >>>", "1035,50:Active Jobs",
                   "0,175:Distrib Time   ", "540,175:Package             ", "1230,175:Distrib List",
                   "1680,175:Success", "1980,175:Failed", "2250,175:Total",
                   "0,225:------- ----   ", "540,225:-------             ", "1230,225:------- ----",
                   "1680,225:-------", "1980,225:------", "2250,225:-----",
                   // The package prints whole, the list name only 6 of the 7 characters the row holds.
                   "0,275:12/24/26 18:30   ", "540,275:Twenty character pkg  ", "1230,275:LABORA",
                   "1680,275:  1    ", "1980,275:  1    ", "2250,275:  3",
                   "0,325:12/25/26 09:05   ", "540,325:" + Padded("Beta", 22), "1230,325:LAB   ",
                   "1680,325:  0    ", "1980,325:  2    ", "2250,325:  5"}));
  const auto rule = std::ranges::find(page.entries, win::DrawKind::Line, &win::DrawEntry::kind);
  ASSERT_NE(rule, page.entries.end());
  EXPECT_EQ((std::array{rule->from.x, rule->from.y, rule->to.x, rule->to.y}), (std::array{0, 125, 2400, 125}));
}

TEST_F(QueryPrintTest, DetailsPrintUnderTheirTitlesWithFourColumns) {
  InsertNode(common::NODES_DB_FILE, Node(BETA, "WS01", "SRV2", DEC_25_0905, SCRIPT_OK, 12));
  WriteJob(BETA, "FifteenCharPkgX", "LAB.SDF");
  const std::string failed = Padded("Script execution failed", 40);
  struct Case {
    owl::TDialog* dialog;
    const char* resource;
    Texts expected;
  };
  // Job details: widths 15, 15, 40, 6, gap 40; node details: 15, 14, 40, 6, gap 50.
  const Case cases[] = {
      {new console::TJobDetailDialog(main_, ALPHA, JOB_QUERY_ACTIVE), "DLG_QRYJOBDTL",
       {"585,50:Active Job Details - Twenty character pkg", "0,175:Distrib Time   ", "490,175:Node           ",
        "980,175:" + Padded("Feedback Message", 40), "2220,175:Status", "0,225:------- ----   ",
        "490,225:----           ", "980,225:" + Padded("-------- -------", 40), "2220,225:------",
        "0,275:12/24/26 18:30 ", "490,275:WS01           ", "980,275:" + failed, "2220,275:   7"}},
      // The package column prints 14 of the 15 characters the row holds; the status column 39.
      {new console::TNodeDetailDialog(main_, "SRV2", "WS01"), "DLG_QRYNODEDTL",
       {"705,50:Node Status Details - SRV2 : WS01", "0,175:Distrib Time   ", "500,175:Package       ",
        "970,175:" + Padded("Action", 40), "2220,175:Status", "0,225:------- ----   ", "500,225:-------       ",
        "970,225:" + Padded("------", 40), "2220,225:------", "0,275:12/24/26 18:30 ", "500,275:Twenty charact",
        "970,275:" + Padded("Script execution failed", 39), "2220,275:   7", "0,325:12/25/26 09:05 ",
        "500,325:FifteenCharPkg", "970,325:" + Padded("Script execution successful", 39), "2220,325:  12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.resource);
    Mark();
    PrintFrom(c.dialog, c.resource, {Printing()});
    Texts texts = PageTexts(0);
    ASSERT_GE(texts.size(), 1u);
    EXPECT_EQ(texts[0], "780,0:<<< Kelvaro Vantorim 3.0 >>>");
    EXPECT_EQ(Texts(texts.begin() + 1, texts.end()), c.expected);
  }
}

TEST_F(QueryPrintTest, PagesHoldFiftyOneRowsAndNoEmptyPageFollowsAFullOne) {
  // Job BIG has 51 nodes, job BIG + 1 the same 51 and one more; the rows sort by node name.
  WriteJob(BIG + 1, "Bigger", "LAB.SDF");
  for (int node = 0; node < 52; ++node) {
    char name[8];
    std::snprintf(name, sizeof name, "N%02d", node);
    if (node < 51) InsertNode(common::NODES_DB_FILE, Node(BIG, name, "SRV2", DEC_24_1830, AWAITING));
    InsertNode(common::NODES_DB_FILE, Node(BIG + 1, name, "SRV2", DEC_24_1830, AWAITING));
  }
  struct Case {
    std::uint16_t job;
    std::vector<std::size_t> rowsPerPage;
    std::string lastRowAt;  // where the last row's node name prints
  };
  const Case cases[] = {{BIG, {51}, "490,2775:N50            "}, {BIG + 1, {51, 1}, "490,0:N51            "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    Mark();
    fs::remove(dos::WorkstationRoot() / "printer" / "LPT1.pdf");
    PrintFrom(new console::TJobDetailDialog(main_, c.job, JOB_QUERY_ACTIVE), "DLG_QRYJOBDTL", {Printing()});
    const win::PrintedDocumentEntry& document = Printed();
    ASSERT_EQ(document.pages.size(), c.rowsPerPage.size());
    for (std::size_t page = 0; page < c.rowsPerPage.size(); ++page) {
      // Later pages carry no title block: their rows start at the top.
      const Texts texts = PageTexts(page);
      EXPECT_EQ(page == 0 ? RowTexts(texts).size() : texts.size(), 4 * c.rowsPerPage[page]) << page;
    }
    EXPECT_EQ(PageTexts(c.rowsPerPage.size() - 1).rbegin()[2], c.lastRowAt);

    // The PDF has as many pages as were recorded.
    ASSERT_EQ(document.file, dos::WorkstationRoot() / "printer" / "LPT1.pdf");
    std::ifstream in(document.file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string pdf = bytes.str();
    const std::regex pageObject(R"(/Type\s*/Page[^s])");
    EXPECT_EQ(std::distance(std::sregex_iterator(pdf.begin(), pdf.end(), pageObject), std::sregex_iterator()),
              static_cast<long>(c.rowsPerPage.size()));
  }
}

TEST_F(QueryPrintTest, AScriptLogPrintsItsLinesCutTo80CharactersAndAnEmptyLogOneEmptyLine) {
  const std::string longLine = std::string(80, 'a') + "bcdefghij";
  struct Case {
    std::string log;
    Texts lines;
  };
  const Case cases[] = {
      {"first\r\n" + longLine + "\r\nlast", {"0,175:first", "0,225:" + std::string(80, 'a'), "0,275:last"}},
      {"", {"0,175:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    Mark();
    PrintFrom(new console::TScriptLogDialog(main_, "WS01", c.log.c_str()), "DLG_QRYILF", {Printing()});
    Texts expected = {"780,0:<<< Kelvaro Vantorim 3.0 >>>", "945,50:Script Log - WS01"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(PageTexts(0), expected);
    EXPECT_EQ(Printed().pages.size(), 1u);
  }
}

TEST_F(QueryPrintTest, WithoutAPrinterOrADocumentNothingIsPrinted) {
  struct Case {
    const char* device;  // nullptr: no device line
    bool blockPrinterFolder;
    const char* box;
    std::size_t documents;  // started, and failed
  };
  const Case cases[] = {
      {nullptr, false, "No Printer Installed", 0},
      {" , , ", false, "No Printer Installed", 0},
      {"HP LaserJet III,,LPT1:", false, "Cannot create printer display context", 0},
      // The document's file cannot be made: the layer refuses the start with a negative code.
      {PRINTER, true, "Cannot create report document", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    Mark();
    WriteProfileString("windows", "device", c.device);
    const fs::path folder = dos::WorkstationRoot() / "printer";
    fs::remove_all(folder);
    if (c.blockPrinterFolder) std::ofstream(folder) << "not a folder";
    // Any "Printing ..." box or page after the failure fails the run.
    PrintFrom(new console::TJobQueryDialog(main_, JOB_QUERY_ACTIVE), "DLG_QRYJOB",
              {ui::ExpectMessageBox(c.box, "Error", IDOK)});
    ASSERT_EQ(Started().size(), c.documents);
    for (const auto& document : Started()) {
      EXPECT_EQ(document.state, win::DocumentState::Failed);
      EXPECT_TRUE(document.pages.empty());
    }
    fs::remove_all(folder);
  }
}

TEST_F(QueryPrintTest, AnEmptyListIsNotPrinted) {
  // No nodes and no control file: the details' own box at opening, then only the print's.
  RunDialog(new console::TJobDetailDialog(main_, EMPTY, JOB_QUERY_ACTIVE),
            {ui::ExpectMessageBox("Open of F:\\KELVAN\\JOBS\\SD0102\\SD0102.JCF failed!", "Error", IDOK),
             ui::Wait("DLG_QRYJOBDTL"), ui::Click(ID_STATUS_PRINT),
             ui::ExpectMessageBox("No items to print!", "Error", IDOK), ui::Wait("DLG_QRYJOBDTL"), ui::Click(IDOK)});
  EXPECT_TRUE(Started().empty());
}

// The printing module on a printer of its own, with a page shortened to show where rows go.
class QueryPrinterTest : public QueryPrintTest {
 protected:
  void Open() {
    console::OpenQueryPrinter(nullptr, printer_, "Rows");
    ASSERT_NE(printer_.dc, nullptr);
  }
  console::QueryPrinter printer_;
  int x_[console::MAX_QUERY_COLUMNS] = {0, 540, 1230, 1680, 1980, 2250};
};

TEST_F(QueryPrinterTest, RowsThatDoNotFitThePageGoOnTheNext) {
  Open();
  EXPECT_EQ(printer_.linePosition, 175);
  printer_.pageHeight = 175 + 2 * 50 + 49;  // room for two rows below the title block
  for (const char* row : {"one", "two", "three", "four"}) {
    ASSERT_TRUE(console::NextQueryRow(printer_));
    console::PrintRow(printer_, row, console::JOB_LIST_COLUMNS, x_);
  }
  console::CloseQueryPrinter(printer_);
  ASSERT_EQ(Printed().pages.size(), 2u);
  const Texts first = PageTexts(0);
  ASSERT_GE(first.size(), 2u);
  EXPECT_EQ(Texts(first.end() - 2, first.end()), (Texts{"0,175:one", "0,225:two"}));
  EXPECT_EQ(PageTexts(1), (Texts{"0,0:three", "0,50:four"}));
}

TEST_F(QueryPrinterTest, ARowPrintsOnlyTheColumnsItReaches) {
  Open();
  const std::string row = "12/24/26 18:30    Alpha";
  const char withNul[] = "12/24/26 18:30    Al\0pha";
  for (std::string_view text : {std::string_view(row), std::string_view("short"), std::string_view(),
                                std::string_view(withNul, sizeof withNul - 1)})
    console::PrintRow(printer_, text, console::JOB_LIST_COLUMNS, x_);
  console::CloseQueryPrinter(printer_);
  const Texts texts = PageTexts(0);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(Texts(texts.begin() + 2, texts.end()),
            (Texts{"0,175:12/24/26 18:30   ", "540,175:Alpha", "0,225:short", "0,325:12/24/26 18:30   ",
                   "540,325:Al"}));
}

}  // namespace
}  // namespace status_test
