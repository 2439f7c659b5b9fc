// INI against real profile files of the workstation: win.ini and files named by /S.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "receiver/tests/receiver_fixture.h"

namespace receiver {
namespace {

class IniTest : public testing::TReceiverTest {
 protected:
  void SetUp() override {
    TReceiverTest::SetUp();
    std::filesystem::create_directories(Host("WINDOWS"));
    std::filesystem::create_directories(Host("APP"));
    Write("WINDOWS/WIN.INI", "[Desktop]\r\nWallpaper=C:\\WINDOWS\\ARCHES.BMP\r\nPattern=(None)\r\n");
  }
  std::filesystem::path Host(const std::string& path) { return dos::WorkstationRoot() / "drives" / "C" / path; }
  // Binary mode keeps each \r\n as written. The temporary stream closes at the end of the
  // statement, so the file is complete before a command runs.
  void Write(const std::string& path, const std::string& text) { std::ofstream(Host(path), std::ios::binary) << text; }
  std::string Read(const std::string& path) {
    std::ifstream in(Host(path), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// The answer repeats the key as typed, so WALLPAPER comes back although the file says Wallpaper. A
// found pair ends in \r\n, the error texts in \n alone.
TEST_F(IniTest, EachFormOfTheCommandAnswersWithItsCodeAndText) {
  struct TCase {
    std::vector<std::string> command;
    int code;
    std::string text;
  } cases[] = {
      {{"INI", "Desktop", "Wallpaper"}, 0, "Wallpaper=C:\\WINDOWS\\ARCHES.BMP\r\n"},
      {{"INI", "/l", "desktop", "WALLPAPER"}, 0, "WALLPAPER=C:\\WINDOWS\\ARCHES.BMP\r\n"},
      {{"INI", "Desktop", "Missing"}, 116, "Keyname not found.\n"},
      {{"INI", "Desktop"}, 115, "You must supply a section name and key name for this function.\n"},
      {{"INI", "/A", "Desktop", "Wallpaper"}, 119,
       "You must supply a section name, key name and value for this function.\n"},
      {{"INI", "/S=X.INI", "/S=Y.INI"}, 106, "Already specified a source filename.\n"},
      {{"INI", "/SX.INI"}, 105, "Invalid Separator.\n"},
      {{"INI", "/A", "/L"}, 114, "More than one function to perform specified.\n"},
      {{"INI", "/Q", "Desktop"}, 104, "Unrecognized Option.\n"},
      {{"INI", "A", "B", "C", "D"}, 101, "Too many parameters specified on the command line.\n"},
      {{"INI", "/S:C:\\APP\\NONE.INI", "Options", "Mode"}, 117, "INI file not found.\n"},
  };
  for (const TCase& c : cases) {
    Run(c.command);
    EXPECT_EQ(Code(), c.code) << c.command.back();
    EXPECT_EQ(Text(), c.text) << c.command.back();
  }
  Run({"INI", "-h"});
  EXPECT_EQ(Code(), 100);
  EXPECT_EQ(Text().substr(0, 56), "Usage:  INI [options] <section> [<key name> [<value>]]\n\n");
}

TEST_F(IniTest, SettingAndClearingKeysChangeTheFilesAsAsked) {
  Run({"INI", "/S:C:\\APP\\APP.INI", "Options", "Mode", "2", "/A"});
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(Text(), "Command successful.\n");
  EXPECT_EQ(Read("APP/APP.INI"), "[Options]\r\nMode=2\r\n");
  // An existing file without the key is "not found" as well.
  Run({"INI", "/S:C:\\APP\\APP.INI", "Options", "Speed"});
  // A key missing from a file named by /S gives 117, while one missing from win.ini gives 116.
  EXPECT_EQ(Code(), 117);

  Run({"INI", "/R", "Desktop", "Wallpaper"});
  EXPECT_EQ(Code(), 0);
  // /R empties the value but leaves the key's line in place. The query that follows treats the
  // empty value as a missing key.
  EXPECT_EQ(Read("WINDOWS/WIN.INI"), "[Desktop]\r\nWallpaper=\r\nPattern=(None)\r\n");
  Run({"INI", "Desktop", "Wallpaper"});
  EXPECT_EQ(Code(), 116);

  Run({"INI", "/A", "Colors", "Menu", "192 220 192"});
  EXPECT_EQ(Code(), 0);
  Run({"INI", "Colors", "Menu"});
  EXPECT_EQ(Text(), "Menu=192 220 192\r\n");
}

TEST_F(IniTest, AQueriedValueIsCutSoTheAnswerFitsTheTextArea) {
  Write("APP/LONG.INI", "[S]\r\nK=" + std::string(700, 'v') + "\r\n");
  Run({"INI", "/S:C:\\APP\\LONG.INI", "S", "K"});
  EXPECT_EQ(Code(), 0);
  // The answer takes 2 + 631 + 2 = 635 characters. The cut from 700 is silent, as the code stays
  // 0.
  EXPECT_EQ(Text(), "K=" + std::string(631, 'v') + "\r\n");
}

}  // namespace
}  // namespace receiver
