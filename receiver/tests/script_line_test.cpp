// Lines the script editor's line builders make for the ICON, INI, SCHED and WARN commands,
// with the shipped DOS line library, cut into tokens by the agent and run as they stand.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "console/script/line_builders.h"
#include "console/script/line_library.h"
#include "platform/dos/dos.h"
#include "platform/profile/win_profile.h"
#include "platform/ui/driver.h"
#include "receiver/tests/receiver_fixture.h"

namespace receiver {
namespace {

// Takes the script editor's records through the whole chain: a record is filled in, the line
// library turns it into a line of text, kvagent cuts and posts that line, and the next polling
// tick carries it out. This shows that the words the builders write are words the receiver's
// parsers accept. The library is loaded before each test and must stay loaded while lines are
// built.
class ScriptLineTest : public testing::TReceiverTest {
 protected:
  void SetUp() override {
    TReceiverTest::SetUp();
    script::SetLineLibrary(script::LoadScriptLibrary("libdoslines.so"));
    ASSERT_NE(script::LineLibrary(), nullptr);
  }
  void TearDown() override {
    // The library is freed through the stored handle, so this has to come before the handle is
    // cleared.
    FreeLibrary(script::LineLibrary());
    script::SetLineLibrary(nullptr);
    TReceiverTest::TearDown();
  }

  std::string Line(int type, const void* record) {
    // Zeroed, so the string made from it ends where the builder stopped writing.
    char buffer[script::SCRIPT_LINE_BUFFER_BYTES] = {};
    script::BuildDosScriptLine(type, record, buffer);
    std::string line(buffer);
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    // The line end belongs to the script file, so it is checked and then removed before the agent
    // gets the line.
    return line.substr(0, line.size() - 2);
  }

  // The agent posts the line as a workstation script hands it over; the next tick runs it.
  void RunLine(const std::string& line) {
    ASSERT_EQ(Agent({"line", line}), 0) << line;
    // One full polling period, so the tick that runs the command is certain to fall within it.
    win::AdvanceClock(5000);
    ASSERT_EQ(Stage(), common::MAILBOX_DONE) << line;
  }
};

TEST_F(ScriptLineTest, TheEditorsLinesAreCarriedOut) {
  // ICON and SCHED are carried out by these partners, which must be ready before the first line is
  // run. INI and WARN need none.
  StartPartner("kvprogman");
  StartPartner("kvwinevents");
  std::filesystem::create_directories(dos::WorkstationRoot() / "drives" / "C" / "APP");

  // Zeroed like the other records below: options that are not set stay off, and unused text fields
  // are empty strings.
  script::IconCommandRecord icon{};
  std::strcpy(icon.groupName, "Tools");
  std::strcpy(icon.iconName, "Editor");
  std::strcpy(icon.programPath, "C:\\ED.EXE");
  std::strcpy(icon.parameters, "NOTES.TXT");
  std::strcpy(icon.workingDirectory, "C:\\WORK");
  icon.addIcon = 1;
  RunLine(Line(script::DOS_CMD_WIN_ICON, &icon));
  EXPECT_EQ(Code(), 0) << Text();

  script::IniCommandRecord ini{};
  std::strcpy(ini.section, "Options");
  std::strcpy(ini.keyName, "Mode");
  std::strcpy(ini.value, "2");
  std::strcpy(ini.inputFile, "C:\\APP\\APP.INI");
  ini.addPair = 1;
  RunLine(Line(script::DOS_CMD_WIN_INI, &ini));
  EXPECT_EQ(Code(), 0) << Text();
  // Without a file the command works on win.ini.
  std::memset(ini.inputFile, 0, sizeof ini.inputFile);
  // A value other than the 2 in APP.INI, so the listing further down proves which file was read.
  std::strcpy(ini.value, "3");
  RunLine(Line(script::DOS_CMD_WIN_INI, &ini));
  EXPECT_EQ(Code(), 0) << Text();
  // The add must be switched off first, since INI refuses more than one function in a command with
  // 114.
  ini.addPair = 0;
  ini.listPairs = 1;
  RunLine(Line(script::DOS_CMD_WIN_INI, &ini));
  EXPECT_EQ(Text(), "Mode=3\r\n");
  char value[16] = {};
  // Reads win.ini without the INI command, as a second witness that the value arrived there. The
  // empty default cannot pass for a 3.
  GetProfileString("Options", "Mode", "", value, sizeof value);
  EXPECT_STREQ(value, "3");

  script::ScheduleCommandRecord sched{};
  sched.addEvent = 1;
  std::strcpy(sched.eventName, "BACKUP");
  std::strcpy(sched.command, "C:\\BACKUP.EXE");
  std::strcpy(sched.parameters, "/ALL");
  std::strcpy(sched.description, "Nightly");
  sched.weekly = 1;
  sched.weekdays[1] = 1;
  sched.weekdays[5] = 1;
  std::strcpy(sched.time, "22:30");
  // The date has a two-digit year and the times are hh:mm, the only forms SCHED's parser takes.
  std::strcpy(sched.date, "12/28/26");
  std::strcpy(sched.retryLimit, "01:00");
  sched.eventState = 1;
  sched.redirectOutput = 1;
  sched.applicationType = 1;
  sched.windowType = 1;
  const std::string schedLine = Line(script::DOS_CMD_WIN_SCHEDULE, &sched);
  RunLine(schedLine);
  EXPECT_EQ(Code(), 0) << schedLine << ": " << Text();

  script::TextCommandRecord warn{};
  std::strcpy(warn.text, "Save your work");
  warn.option = 2;
  // The option of 2 should appear as two minutes in the text. Clicking 104, Cancel, is what makes
  // the code 1.
  ui::THeadlessDriver driver({ui::Wait("WarnDlg"), ui::Show(101), ui::Click(104)});
  // Attached before the line is run, because the warning is modal: RunLine does not return until
  // the driver's steps have closed it.
  driver.Attach();
  const std::string warnLine = Line(script::DOS_CMD_WARNING, &warn);
  RunLine(warnLine);
  EXPECT_EQ(Code(), 1);
  EXPECT_TRUE(driver.Finished());
  ASSERT_FALSE(driver.Transcript().empty());
  // The transcript writes the line break as visible \r\n escapes, hence the doubled backslashes.
  EXPECT_EQ(driver.Transcript().back(), "show 101 \"Save your work\\r\\nWill continue in 2 minute(s).\"") << warnLine;
  driver.Detach();
}

}  // namespace
}  // namespace receiver
