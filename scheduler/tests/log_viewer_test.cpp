// The event log viewer: the file in the control's CR LF form with its byte counts, and the dialog
// over the stand-in Event Processor's log (the stand-in purges the file it writes).
#include <filesystem>
#include <fstream>
#include <iterator>

// The fixture (with the Windows face's names) before the PM face's headers.
#include "scheduler/tests/main_window_fixture.h"

#include "platform/dos/dos.h"
#include "scheduler/log_viewer.h"

namespace os2pm {
namespace {

namespace fs = std::filesystem;
using namespace planr;
using planrtest::kTitle;
using planrtest::Meanwhile;
using planrtest::Named;

// The file as the viewer loads it, in its 512-byte blocks.
std::string Converted(const std::string& file, TLogLines& lines) {
  TLogTextConverter converter(lines);
  std::string text;
  for (std::size_t at = 0; at < file.size(); at += 512) text += converter.Convert(file.data() + at, std::min<std::size_t>(512, file.size() - at));
  lines.controlLength = text.size();
  return text;
}

TEST(LogTextTest, ThePurgeCountsTheFilesBytesThroughTheCursorsLine) {
  struct TCase {
    const char* what;
    std::string file;
    std::size_t cursor;  // in the control
    std::string shown;
    std::uint32_t bytes;
    std::size_t selectedTo;
  };
  const std::string longLine(511, 'x');  // its CR LF falls across the first block's end
  const TCase cases[] = {
      {"CR LF, third line", "one\r\ntwo\r\nthree\r\nfour\r\n", 12, "one\r\ntwo\r\nthree\r\nfour\r\n", 17, 17},
      {"CR LF, first character", "one\r\ntwo\r\n", 0, "one\r\ntwo\r\n", 5, 5},
      {"LF alone", "one\ntwo\nthree\n", 6, "one\r\ntwo\r\nthree\r\n", 8, 10},
      {"last line without an end", "a\r\nb\nlast", 7, "a\r\nb\r\nlast", 9, 10},
      {"the empty line after the last end", "a\nb\n", 6, "a\r\nb\r\n", 4, 6},
      {"a NUL shows as a blank", std::string("a\0b\r\nc\r\n", 8), 1, "a b\r\nc\r\n", 5, 5},
      {"CR LF across two blocks", longLine + "\r\nnext\r\n", 515, longLine + "\r\nnext\r\n", 519, 519},
      {"LF first in the second block", longLine + "y\nnext\n", 2, longLine + "y\r\nnext\r\n", 513, 514},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TLogLines lines;
    EXPECT_EQ(Converted(c.file, lines), c.shown);
    std::size_t end = 0;
    EXPECT_EQ(lines.BytesThroughLineOf(c.cursor, end), c.bytes);
    EXPECT_EQ(end, c.selectedTo);
  }
}

class LogViewerTest : public planrtest::TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    log_ = dos::WorkstationRoot() / "drives" / "C" / "EVENT" / "EVENT.LOG";
    fs::create_directories(log_.parent_path());
    fs::remove(log_);
    ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "EVENTS", "LOGNAME", nullptr));
  }
  void WriteLog(const std::string& text) { std::ofstream(log_, std::ios::binary | std::ios::trunc) << text; }
  std::string Log() const {
    std::ifstream in(log_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The stand-in keeping the log in the viewer's file.
  planrtest::TStandIn& ServeLog(const std::vector<EventRecord>& events = {}) {
    return Serve(events, -1, {"--log", log_.string()});
  }
  // The purge requests the stand-in got, as "first count".
  std::vector<std::string> Purges() {
    EpQueryCount();
    std::vector<std::string> purges;
    for (std::string line = standIn_->NextRequest(); line.rfind("1 -1 ", 0) != 0 && !line.empty();
         line = standIn_->NextRequest())
      if (line.rfind("7 ", 0) == 0) {
        const std::string data = line.substr(line.rfind(' ') + 1);
        const auto word = [&](std::size_t at) {
          std::uint32_t value = 0;
          for (int i = 3; i >= 0; --i) value = value * 256 + static_cast<std::uint32_t>(std::stoul(data.substr(at + 2 * i, 2), nullptr, 16));
          return value;
        };
        purges.push_back(std::to_string(word(0)) + " " + std::to_string(word(8)));
      }
    return purges;
  }
  // Steps that put the cursor at this character of the log.
  static std::vector<ui::TStep> CursorAt(int position) {
    std::vector<ui::TStep> steps{ui::Focus(ID_LOG_TEXT), ui::Key({::VK_CONTROL, ::VK_HOME})};
    for (int i = 0; i < position; ++i) steps.push_back(ui::Key({::VK_RIGHT}));
    return steps;
  }
  static std::vector<ui::TStep> Joined(std::vector<std::vector<ui::TStep>> parts) {
    std::vector<ui::TStep> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  fs::path log_;
};

const char* const kPurgeQuestion = "All log entries before the current cursor location will be purged.";

TEST_F(LogViewerTest, TheViewerShowsTheEventProcessorsLogReadOnly) {
  ServeLog();
  ASSERT_GE(EpAddEvent(Named("BACKUP")), 0);
  ASSERT_GE(EpTestEvent(Named("CHECK", "CHKDSK.EXE")), 0);
  // The viewer writes nothing: a read-only log is shown as well.
  ASSERT_EQ(dos::SetFileAttributes("C:\\EVENT\\EVENT.LOG", dos::ATTR_READONLY), dos::DOS_OK);
  using namespace ui;
  EXPECT_EQ(Run(CMD_LOG_DISPLAY, {Wait("#106"), Show(1003), Show(1058), Click(2)}), "");
  EXPECT_EQ(Transcript(), (std::vector<std::string>{"dialog #106 \"Event Log\"", "show 1003 \"C:\\\\EVENT\\\\EVENT.LOG\"",
                                                    "show 1058 \"Added BACKUP\\r\\nTest CHECK: CHKDSK.EXE\\r\\n\""}));
  dos::SetFileAttributes("C:\\EVENT\\EVENT.LOG", dos::ATTR_NORMAL);
}

TEST_F(LogViewerTest, TheProfileEntryNamesTheLog) {
  fs::create_directories(dos::WorkstationRoot() / "drives" / "C" / "LOGS");
  std::ofstream(dos::WorkstationRoot() / "drives" / "C" / "LOGS" / "OTHER.LOG", std::ios::binary) << "elsewhere\r\n";
  ASSERT_TRUE(PrfWriteProfileString(HINI_PROFILE, "EVENTS", "LOGNAME", "C:\\LOGS\\OTHER.LOG"));
  ServeLog();
  using namespace ui;
  EXPECT_EQ(Run(CMD_LOG_DISPLAY, {Wait("#106"), Show(1003), Show(1058), Click(2)}), "");
  EXPECT_EQ(Transcript()[2], "show 1058 \"elsewhere\\r\\n\"");
}

// With the cursor in the third line, OK purges the first three lines (their CR LF counted);
// Cancel purges nothing.
TEST_F(LogViewerTest, PurgeRemovesTheLinesThroughTheCursorsLineAfterOk) {
  WriteLog("one\r\ntwo\r\nthree\r\nfour\r\n");
  ServeLog();
  using namespace ui;
  EXPECT_EQ(Run(CMD_LOG_DISPLAY, Joined({{Wait("#106")}, CursorAt(12),
                                         {Click(1006), ExpectMessageBox(kPurgeQuestion, kTitle, IDCANCEL),
                                          Wait("#106"), Click(1006), ExpectMessageBox(kPurgeQuestion, kTitle, IDOK),
                                          Wait("#106"), Show(1058), Click(2)}})),
            "");
  EXPECT_EQ(Purges(), (std::vector<std::string>{"0 17"}));
  EXPECT_EQ(Log(), "four\r\n");
  EXPECT_EQ(Transcript().back(), "show 1058 \"four\\r\\n\"");
}

// A log written with LF alone: the count is the file's bytes, not the control's CR LF form.
TEST_F(LogViewerTest, PurgeCountsTheFilesOwnLineEnds) {
  WriteLog("one\ntwo\nthree\n");
  ServeLog();
  using namespace ui;
  EXPECT_EQ(Run(CMD_LOG_DISPLAY, Joined({{Wait("#106"), Show(1058)}, CursorAt(6),
                                         {Click(1006), ExpectMessageBox(kPurgeQuestion, kTitle, IDOK), Wait("#106"),
                                          Click(2)}})),
            "");
  EXPECT_EQ(Transcript()[1], "show 1058 \"one\\r\\ntwo\\r\\nthree\\r\\n\"");
  EXPECT_EQ(Purges(), (std::vector<std::string>{"0 8"}));
  EXPECT_EQ(Log(), "three\n");
}

TEST_F(LogViewerTest, APurgeThatEmptiesTheLogClosesTheViewer) {
  WriteLog("only\r\n");
  ServeLog();
  using namespace ui;
  EXPECT_EQ(Run(CMD_LOG_DISPLAY, {Wait("#106"), Click(1006), ExpectMessageBox(kPurgeQuestion, kTitle, IDOK)}), "");
  EXPECT_EQ(Purges(), (std::vector<std::string>{"0 6"}));
  EXPECT_EQ(Log(), "");
  EXPECT_EQ(Scheduler().logDialog, nullptr);
}

TEST_F(LogViewerTest, AFailedPurgeIsReportedAndTheLogShownAsItIs) {
  WriteLog("one\r\ntwo\r\n");
  ServeLog();
  Meanwhile() = [this] { standIn_.reset(); };  // the Event Processor ends
  Arm();
  using namespace ui;
  EXPECT_EQ(Run(CMD_LOG_DISPLAY, {Wait("#106"), AdvanceClock(1000), Click(1006),
                                  ExpectMessageBox(kPurgeQuestion, kTitle, IDOK),
                                  ExpectMessageBox("Error occurred while trying to purge the log.", kTitle, IDOK),
                                  Wait("#106"), Show(1058), Click(2)}),
            "");
  EXPECT_EQ(Transcript().back(), "show 1058 \"one\\r\\ntwo\\r\\n\"");
}

// A missing or empty log: Cancel closes the viewer, OK shows it empty.
TEST_F(LogViewerTest, AnEmptyLogIsAskedAboutAndCancelClosesTheViewer) {
  ServeLog();
  using namespace ui;
  EXPECT_EQ(Run(CMD_LOG_DISPLAY, {ExpectMessageBox("Log File is currently empty.", kTitle, IDCANCEL)}), "");
  WriteLog("");
  EXPECT_EQ(Run(CMD_LOG_DISPLAY,
                {ExpectMessageBox("Log File is currently empty.", kTitle, IDOK), Wait("#106"), Show(1058), Click(2)}),
            "");
  EXPECT_EQ(Transcript().back(), "show 1058 \"\"");
}

// A change notice while the viewer is open enables Update at the next tick; Update reloads.
TEST_F(LogViewerTest, UpdateFollowsTheChangeNoticesAndReloads) {
  WriteLog("one\r\n");
  ServeLog();
  WinStartTimer(0, client_, ID_TIMER, 1000);  // the main window's ticks reach the viewer
  Meanwhile() = [] {
    ASSERT_GE(EpAddEvent(Named("LATE")), 0);
    RefreshEventList(-1, nullptr);  // the notice of the change
  };
  Arm();
  using namespace ui;
  EXPECT_EQ(Run(CMD_LOG_DISPLAY, {Wait("#106"), AdvanceClock(1000), Click(1007), Show(1058), Click(2)}), "");
  EXPECT_EQ(Transcript().back(), "show 1058 \"one\\r\\nAdded LATE\\r\\n\"");
  EXPECT_FALSE(Scheduler().logChanged);
  EXPECT_EQ(Scheduler().logDialog, nullptr);
}

TEST_F(LogViewerTest, UpdateStaysDisabledWhileNothingChanged) {
  WriteLog("one\r\n");
  ServeLog();
  WinStartTimer(0, client_, ID_TIMER, 1000);
  using namespace ui;
  EXPECT_NE(Run(CMD_LOG_DISPLAY, {Wait("#106"), AdvanceClock(3000), Click(1007)}).find("disabled"), std::string::npos);
}

TEST_F(LogViewerTest, TheLogIsShownInTheEightByTwelveFixedFont) {
  WriteLog("x\r\n");
  HWND dialog = WinLoadDlg(HWND_DESKTOP, client_, WinDefDlgProc, 0, DLG_LOG, nullptr);
  ASSERT_NE(dialog, nullptr);
  const HWND control = WinWindowFromID(dialog, ID_LOG_TEXT);
  ASSERT_TRUE(SetLogFont(client_, control));
  FATTRS font;
  ASSERT_TRUE(WinSendMsg(control, MLM_QUERYFONT, MPFROMP(&font), nullptr) != nullptr);
  EXPECT_STREQ(font.szFacename, "System Monospaced");
  EXPECT_EQ(font.lMaxBaselineExt, 12);
  EXPECT_EQ(font.lAveCharWidth, 8);
  WinDestroyWindow(dialog);
}

}  // namespace
}  // namespace os2pm
