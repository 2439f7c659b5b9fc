// Printing as the console's query print-outs do it: the printer named in WIN.INI, its
// capabilities and default font, a document of two pages recorded text by text and written as a
// PDF of two pages; no printer, an abort, and the output file of a device on FILE:.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/profile/win_profile.h"
#include "platform/win/drawing.h"
#include "platform/win/pdf/pdf_writer.h"
#include "platform/win/tests/all_controls.h"

namespace {

namespace fs = std::filesystem;
using Texts = std::vector<std::string>;

// Gives each test an empty workstation folder named after the process, a reset window system and
// the real PDF writer. The environment variables and the installed writer are process-wide, so
// TearDown takes them back.
class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("kv_win_print_" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "drives" / "C" / "REPORTS");
    setenv("KV_WORKSTATION", root_.c_str(), 1);
    // A value inherited from the shell would answer for the FILE: port and keep the dialog from
    // opening.
    unsetenv("KV_PRINT_FILE");
    dos::ResetForTests();
    win::ResetWindowSystem();
    win::pdf::InstallPdfWriter();
  }
  void TearDown() override {
    win::ResetWindowSystem();
    win::SetDocumentWriter(nullptr);
    unsetenv("KV_WORKSTATION");
    unsetenv("KV_PRINT_FILE");
    dos::ResetForTests();
    fs::remove_all(root_);
  }

  // The printer of WIN.INI's device line, as the print-outs make it: nullptr when there is none.
  static HDC PrinterFromWinIni() {
    char device[80] = {};
    // When the key is missing the default of three commas splits into empty fields, which CreateDC
    // turns down.
    GetProfileString("windows", "device", ",,,", device, sizeof device);
    std::string line = device;
    std::vector<std::string> parts;
    std::stringstream split(line);
    for (std::string part; std::getline(split, part, ',');) parts.push_back(part);
    // getline gives no field after a trailing comma: a line ending in an empty port yields two
    // parts, an empty line none. The resize fills the gaps with empty strings, so the three
    // indexes below exist.
    parts.resize(3);
    // The line runs device, driver, port, but CreateDC takes the driver first, hence index 1
    // before 0.
    return CreateDC(parts[1].c_str(), parts[0].c_str(), parts[2].c_str(), nullptr);
  }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_;
};

// A title block, column headers and rows, 51 rows a page, as the print-outs lay them out.
void PrintReport(HDC dc, int rows) {
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  int width = GetDeviceCaps(dc, HORZRES);
  int line = tm.tmHeight + tm.tmExternalLeading;
  int y = 0;
  auto centred = [&](const char* text) {
    int length = static_cast<int>(std::strlen(text));
    // Centring relies on the average width: 28 characters of 30 units take 840, so on a 2400 wide
    // page the title starts at (2400 - 840) / 2 = 780.
    TextOut(dc, (width - length * tm.tmAveCharWidth) / 2, y, text, length);
  };
  centred("<<< Kelvaro Vantorim 3.0 >>>");
  y += line;
  centred("Active Jobs");
  // A line and a half: with a line of 50 the rule falls at 50 + 50 + 25 = 125.
  y += line + line / 2;
  MoveTo(dc, 0, y);
  LineTo(dc, width, y);
  y += line;
  TextOut(dc, 0, y, "Distrib Time   ", 15);
  TextOut(dc, 540, y, "Package             ", 20);
  y += line;
  TextOut(dc, 0, y, "------- ----   ", 15);
  y += line;
  int onPage = 0;
  for (int row = 1; row <= rows; ++row) {
    std::string text = "Row " + std::to_string(row);
    TextOut(dc, 0, y, text.c_str(), static_cast<int>(text.size()));
    y += line;
    // The row is counted after it is drawn, so the page breaks behind the 51st row, not the 50th.
    // The next page starts at the top without the title block.
    if (++onPage > 50) {
      onPage = 0;
      EndPage(dc);
      StartPage(dc);
      y = 0;
    }
  }
}

TEST_F(PrintTest, ATwoPageReportIsRecordedTextByTextAndWrittenAsAPdfOfTwoPages) {
  WriteProfileString("windows", "device", "Generic / Text Only,TTY,LPT1:");
  HDC dc = PrinterFromWinIni();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 2400);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 3150);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 300);
  EXPECT_EQ(GetDeviceCaps(dc, TECHNOLOGY), DT_RASPRINTER);

  ASSERT_GT(Escape(dc, STARTDOC, 7, "Queries", nullptr), 0);
  ASSERT_GT(StartPage(dc), 0);
  // 52 rows end one page inside the report and leave a second one open with a single row, which
  // the EndPage below closes.
  PrintReport(dc, 52);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
  DeleteDC(dc);

  ASSERT_EQ(win::PrintLog().size(), 1u);
  const win::PrintedDocumentEntry& document = win::PrintLog()[0];
  EXPECT_EQ(document.name, "Queries");
  EXPECT_EQ(document.device, "Generic / Text Only");
  EXPECT_EQ(document.state, win::DocumentState::Ended);
  ASSERT_EQ(document.pages.size(), 2u);

  Texts first = win::TextsOf(document.pages[0]);
  // Five texts come before the rows: two titles, two headers and the dashes. The rule is a line
  // entry and is not among the texts.
  ASSERT_EQ(first.size(), 5u + 51u);
  EXPECT_EQ(Texts(first.begin(), first.begin() + 5),
            (Texts{"780,0:<<< Kelvaro Vantorim 3.0 >>>", "1035,50:Active Jobs", "0,175:Distrib Time   ",
                   "540,175:Package             ", "0,225:------- ----   "}));
  EXPECT_EQ(first[5], "0,275:Row 1");
  // Row 1 is at 275, and 50 further lines of 50 units put row 51 at 2775, within the page height
  // of 3150.
  EXPECT_EQ(first.back(), "0,2775:Row 51");
  // The rule is the third thing drawn, after the two titles.
  const win::DrawEntry& rule = document.pages[0].entries[2];
  ASSERT_EQ(rule.kind, win::DrawKind::Line);
  EXPECT_EQ(rule.from.y, 125);
  EXPECT_EQ(rule.to.x, 2400);
  EXPECT_EQ(document.pages[0].entries[0].font.face, "Courier") << "the printer's default font";
  EXPECT_EQ(win::TextsOf(document.pages[1]), (Texts{"0,0:Row 52"})) << "the 52nd row tops the second page";

  fs::path pdf = root_ / "printer" / "LPT1.pdf";
  ASSERT_EQ(document.file, pdf);
  ASSERT_TRUE(fs::exists(pdf));
  std::string bytes = ReadFile(pdf);
  // rfind from position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(bytes.rfind("%PDF-1.", 0), 0u) << "a PDF header";
  EXPECT_NE(bytes.find("%%EOF", bytes.size() - 16), std::string::npos) << "and trailer";
  EXPECT_NE(bytes.find("startxref"), std::string::npos);
  // The last class keeps out "/Pages", the node of the page tree, which would otherwise be counted
  // as a page.
  std::regex page(R"(/Type\s*/Page[^s])");
  EXPECT_EQ(std::distance(std::sregex_iterator(bytes.begin(), bytes.end(), page), std::sregex_iterator()), 2);
  EXPECT_TRUE(std::regex_search(bytes, std::regex(R"(/Count\s+2\b)")));
  // The partial file has been renamed to the final one, so nothing is left beside it.
  EXPECT_FALSE(fs::exists(root_ / "printer" / "LPT1.pdf.part"));
}

TEST_F(PrintTest, WithoutACompletePrinterLineNoPrinterContextIsMade) {
  struct {
    const char* device;  // nullptr: no device key at all
    const char* what;
  } cases[] = {
      {nullptr, "no device key: the default \",,,\""},
      {"", "an empty device line"},
      {"HP LaserJet III,,LPT1:", "no driver"},
      {"HP LaserJet III,HPPCL5A,", "no port"},
      {",HPPCL5A,LPT1:", "no device name"},
  };
  for (const auto& c : cases) {
    // A null value deletes the key, so that case falls back on the default in PrinterFromWinIni.
    WriteProfileString("windows", "device", c.device);
    EXPECT_EQ(PrinterFromWinIni(), nullptr) << c.what;
  }
  EXPECT_EQ(CreateDC(nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_TRUE(win::PrintLog().empty());
}

// An abort procedure is a plain function without user data, so its count lives outside the test,
// which resets it first.
int abortCalls = 0;
// Lets the first page pass and asks to stop at the second.
BOOL CALLBACK StopAtSecondPage(HDC, int) { return ++abortCalls < 2; }

TEST_F(PrintTest, AnAbortEndsTheDocumentWithoutAFile) {
  abortCalls = 0;
  HDC dc = CreateDC("TTY", "Generic", "LPT2:", nullptr);
  // The escape has no parameter for a procedure, so the pointer travels in the text argument.
  ASSERT_EQ(Escape(dc, SETABORTPROC, 0, reinterpret_cast<LPCSTR>(StopAtSecondPage), nullptr), 1);
  ASSERT_GT(Escape(dc, STARTDOC, 3, "Log", nullptr), 0);
  TextOut(dc, 0, 0, "page 1", 6);
  // NEWFRAME ends the page as EndPage does. The test calls no StartPage, since a page can be
  // opened by drawing on it.
  EXPECT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 1);
  TextOut(dc, 0, 0, "page 2", 6);
  EXPECT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), SP_APPABORT) << "the abort procedure said stop";
  // Text drawn with no document open is accepted, but no page receives it.
  EXPECT_EQ(TextOut(dc, 0, 0, "lost", 4), TRUE);
  EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), SP_ERROR) << "the document is gone";
  EXPECT_EQ(win::PrintLog()[0].state, win::DocumentState::Aborted);
  // A page is recorded before the procedure is asked, so the second one is in the log although it
  // led to the abort.
  EXPECT_EQ(win::PrintLog()[0].pages.size(), 2u);

  // The abort cleared the context's document but kept the context, so a new document may start.
  // Without a DOCINFO the port decides the file.
  ASSERT_GT(StartDoc(dc, nullptr), 0) << "the context prints again";
  TextOut(dc, 0, 0, "half", 4);
  EXPECT_EQ(AbortDoc(dc), 1);
  ASSERT_GT(StartDoc(dc, nullptr), 0);
  TextOut(dc, 0, 0, "unfinished", 10);
  EXPECT_TRUE(DeleteDC(dc)) << "deleting the context aborts its document";
  ASSERT_EQ(win::PrintLog().size(), 3u);
  EXPECT_EQ(win::PrintLog()[1].state, win::DocumentState::Aborted);
  EXPECT_EQ(win::PrintLog()[2].state, win::DocumentState::Aborted);
  EXPECT_FALSE(fs::exists(root_ / "printer" / "LPT2.pdf"));
}

TEST_F(PrintTest, TheOutputFileComesFromThePortTheSettingOrThePrintToFileDialog) {
  EXPECT_EQ(win::PrintFileOfPort("COM1:"), root_ / "printer" / "COM1.pdf");
  // Dots and slashes are dropped and the letters run together, leaving "etcpasswd".
  EXPECT_EQ(win::PrintFileOfPort("..\\..\\etc/passwd"), root_ / "printer" / "etcpasswd.pdf")
      << "a port never names a file outside the printer folder";

  HDC dc = CreateDC("TTY", "Generic", "FILE:", nullptr);
  // The setting is a DOS path, which resolves to the REPORTS folder under drives/C made in SetUp.
  setenv("KV_PRINT_FILE", "C:\\REPORTS\\QUERY.PDF", 1);
  ASSERT_GT(StartDoc(dc, nullptr), 0);
  TextOut(dc, 0, 0, "set", 3);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(fs::exists(root_ / "drives" / "C" / "REPORTS" / "QUERY.PDF"));

  unsetenv("KV_PRINT_FILE");
  wintest::TActionPresenter presenter;
  // Plays the person at the dialog: 100 is the edit field's number in the print-to-file dialog,
  // and IDOK presses its button. It has to be queued before StartDoc, which does not return until
  // the dialog closes.
  presenter.actions.push_back([] {
    HWND dialog = GetActiveWindow();
    SetDlgItemText(dialog, 100, "C:\\REPORTS\\ASKED.PDF");
    SendMessage(dialog, WM_COMMAND, IDOK, 0);
  });
  ASSERT_GT(StartDoc(dc, nullptr), 0);
  EXPECT_EQ(win::MessageBoxLog().size(), 0u);
  TextOut(dc, 0, 0, "asked", 5);
  ASSERT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(fs::exists(root_ / "drives" / "C" / "REPORTS" / "ASKED.PDF"));

  presenter.actions.push_back([] { SendMessage(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
  EXPECT_EQ(StartDoc(dc, nullptr), SP_USERABORT) << "Cancel in the dialog";
  // A cancelled start is still logged, as failed.
  EXPECT_EQ(win::PrintLog().back().state, win::DocumentState::Failed);

  // StartDoc looks for a writer before it works out a file, so the result is SP_ERROR even though
  // the setting names a file.
  win::SetDocumentWriter(nullptr);
  setenv("KV_PRINT_FILE", "C:\\REPORTS\\NEVER.PDF", 1);
  EXPECT_EQ(StartDoc(dc, nullptr), SP_ERROR) << "nothing can write the document";
  DeleteDC(dc);
}

}  // namespace
