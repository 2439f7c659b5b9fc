// Scripts of the workstation-setting and schedule commands made through the editor as a user
// would, over the shipped libraries, saved, and their bytes read back: each dialog's line goes
// into the script as the editor inserts it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue_ids.h"
#include "console/console_state.h"
#include "console/file_name_dialog.h"
#include "console/script/script_editor.h"
#include "console/tests/dos_sandbox.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

using namespace script;
using console::g_console;
using ui::Check;
using ui::Click;
using ui::DoubleClick;
using ui::Type;
using ui::Wait;

// Runs the script editor headlessly over a sandboxed F: drive and compares the saved script, byte
// for byte, with the text expected. A test lists its commands; Command turns one into the steps of
// its dialog, Join strings the parts together, and Made adds the opening wait and the saving and
// closing steps. The driver takes the whole list before the editor executes, so a test cannot
// react to what the editor shows midway. Fields that a test leaves alone appear in the expected
// lines with their defaults.
constexpr const char* QUESTION = "The script has been modified.  Do you want to save the changes?";

class WorkstationScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    g_console = console::ConsoleState{};
    std::strcpy(g_console.packagesDir, "F:\\KELVAN\\PACKAGES");
    // Loaded after g_console is reset, as the reset would wipe the handle.
    g_console.catalogueLibrary = LoadLibrary(catalogue::LIBRARY_NAME);
    // The host side of packagesDir: the editor saves there and Made reads WS.KVA back from the
    // same place.
    std::filesystem::create_directories(drive_.Host("KELVAN/PACKAGES"));
  }
  void TearDown() override {
    g_console = console::ConsoleState{};
    win::ResetWindowSystem();
  }

  // The script made by the steps in a new editor, saved as WS.KVA; its bytes.
  std::string Made(const std::vector<ui::TStep>& steps) {
    char path[129] = {};
    std::vector<ui::TStep> all = {Wait(SCRIPT_EDITOR_DIALOG)};
    all.insert(all.end(), steps.begin(), steps.end());
    // Saving asks the question first and the name afterwards; "ws" typed there ends up as WS.KVA.
    // The last Cancel closes the editor, and the steps expect no second question, the changes
    // being saved by then.
    all.insert(all.end(), {ui::Menu(CM_SCRIPT_SAVE), ui::ExpectMessageBox(QUESTION, "*", IDYES), Wait("Save Script"),
                           Type(console::TFileNameDialog::ID_NAME, "ws"), Click(IDOK), Wait(SCRIPT_EDITOR_DIALOG),
                           Click(IDCANCEL)});
    ui::THeadlessDriver driver(std::move(all));
    driver.Attach();
    TScriptEditorDialog editor(nullptr, path);
    editor.Execute();
    driver.Detach();
    // A step left over means that the editor closed before the list was through; the text of that
    // step tells where the run stopped.
    EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
    const std::vector<std::uint8_t> bytes = drive_.Contents("KELVAN/PACKAGES/WS.KVA");
    return std::string(bytes.begin(), bytes.end());
  }

  // A command's dialog opened from the list, filled, confirmed, and the editor awaited again.
  static std::vector<ui::TStep> Command(const char* name, const char* resource, std::vector<ui::TStep> fill) {
    // The steps begin and end in the editor, which is what lets the results of several calls be
    // joined in a row.
    std::vector<ui::TStep> steps = {DoubleClick(ID_COMMAND_LIST, name), Wait(resource)};
    steps.insert(steps.end(), fill.begin(), fill.end());
    steps.insert(steps.end(), {Click(IDOK), Wait(SCRIPT_EDITOR_DIALOG)});
    return steps;
  }

  sandbox::TDosSandbox drive_{'F'};
};

// Keeps the order of the parts. A single step goes in as a list of its own, as the target menu
// does in the OS/2 test.
std::vector<ui::TStep> Join(std::initializer_list<std::vector<ui::TStep>> parts) {
  std::vector<ui::TStep> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(WorkstationScriptTest, EveryDosSettingAndScheduleCommand) {
  // Only edit 102 is filled in the first dialog, so PATH and C:\AUTOEXEC.BAT in its line are
  // defaults.
  const std::string script = Made(Join({
      Command("Add/modify environment variable", "DLG_ENV", {Type(102, "C:\\APP")}),
      Command("Edit group/icon", "DLG_WINICON", {Type(101, "c:\\app\\app.exe"), Type(104, "App"), Type(105, "Tools")}),
      Command("Edit .INI", "DLG_WININI", {Type(101, "Desktop"), Type(102, "Wallpaper"), Type(103, "cars.bmp")}),
      Command("Schedule keystroke playback", "DLG_SCHEDSET", {Type(103, "keys"), Click(109), Check(114)}),
      Command("Schedule a Windows event", "DLG_SCHEDWIN", {Type(101, "backup"), Type(106, "BK.EXE"), Click(110)}),
  }));
  // Blanks before a line's end count in the comparison. The case does too: c:\app\app.exe comes
  // out in capitals, while cars.bmp stays as typed.
  EXPECT_EQ(script,
            "KVEPATH /A C:\\APP PATH C:\\AUTOEXEC.BAT \r\n"
            "ICON /A \"Tools\" \"App\" C:\\APP\\APP.EXE \r\n"
            "INI /A Desktop Wallpaper \"cars.bmp\" /S:WIN.INI\r\n"
            "SCHEDULE S K=KEYS N=1 R=DNNYNNNN\r\n"
            "SCHED ADD NAME=BACKUP COMMAND=BK.EXE     TYPE=DAILY TIME=00:00    APPLIC=WINDOWS  \r\n");
}

TEST_F(WorkstationScriptTest, EveryOs2SettingAndScheduleCommand) {
  // The target is switched before the first command, since the names and dialogs that follow are
  // those of the OS/2 list. SetText gives edit 101 the name LIBPATH; the DOS test leaves that edit
  // alone and gets PATH.
  const std::string script = Made(Join({
      {ui::Menu(CM_TARGET_OS2)},
      Command("Add/modify environment variable", "DLG_ENV", {ui::SetText(101, "LIBPATH"), Type(102, "C:\\APP")}),
      Command("Add/remove icon", "DLG_KVICON",
              {Type(101, "c:\\app\\app.exe"), Type(103, "c:\\app"), Type(106, "App"), Type(107, "Tools")}),
      Command("Edit .INI", "DLG_KVINI", {Type(101, "PM_Fonts"), Type(102, "Helv"), Type(103, "helv.fon")}),
      Command("Close a PM application", "DLG_PMSTOP", {Type(101, "App"), Check(103)}),
      Command("Schedule an event", "DLG_SCHEDULE", {Type(101, "backup"), Type(106, "bk.cmd"), Click(135)}),
  }));
  // The job name is raised to BACKUP but the command stays bk.cmd.
  EXPECT_EQ(script,
            "KVEPATH /A C:\\APP LIBPATH C:\\CONFIG.SYS C:\\CONFIG.SYS\r\n"
            "ICON /A/P/F/Q \"Tools\" \"App\" C:\\APP\\APP.EXE C:\\APP\r\n"
            "INI /A /S:C:\\OS2\\OS2.INI /O:C:\\OS2\\OS2.INI PM_Fonts Helv \"helv.fon\"\r\n"
            "PMCLOSE /K \"App\"\r\n"
            "SCHED ADD NAME=BACKUP COMMAND=bk.cmd   STATE=INACTIVE          \r\n");
}

}  // namespace
