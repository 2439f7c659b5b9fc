// The script editor over the shipped libraries and a packages directory on a mapped drive, driven
// as a user would: loading and saving bytes, the save question on every road that can lose
// changes, the target switch, delete, and the commands that insert a line without a dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue_ids.h"
#include "console/console_state.h"
#include "console/file_name_dialog.h"
#include "console/script/command_dispatch.h"
#include "console/script/line_library.h"
#include "console/script/script_editor.h"
#include "console/tests/dos_sandbox.h"
#include "platform/dos/dos.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

using namespace script;
using console::g_console;

// The drive letter must be that of drive_ below, and the directory the one SetUp creates there, or
// the editor and the tests would look at different files.
constexpr const char* PACKAGES = "F:\\KELVAN\\PACKAGES";
constexpr const char* QUESTION = "The script has been modified.  Do you want to save the changes?";
constexpr const char* QUESTION_CAPTION = "Script Editor";
// The chooser's other controls are addressed from this number; its list of scripts is CHOOSER_NAME
// + 2.
constexpr int CHOOSER_NAME = console::TFileNameDialog::ID_NAME;

// Keeps what the editor showed when it closed.
class TWatchedEditor : public TScriptEditorDialog {
 public:
  using TScriptEditorDialog::TScriptEditorDialog;
  // The controls are read before the base call, because that call ends the dialog, while the tests
  // look at these copies only after Run has returned.
  void ShutDownWindow(int result) override {
    text = Text(HWindow, ID_SCRIPT_TEXT);
    label = Text(HWindow, ID_TARGET_LABEL);
    caption = Text(HWindow, 0);
    // This is the edit control's own modified flag, so a test can tell text that was saved or
    // freshly loaded from text with pending changes.
    modified = SendDlgItemMessage(HWindow, ID_SCRIPT_TEXT, EM_GETMODIFY, 0, 0) != 0;
    items.clear();
    const int count = static_cast<int>(SendDlgItemMessage(HWindow, ID_COMMAND_LIST, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      // LB_GETTEXT takes no buffer size, so a list item must stay below 600 characters, counting
      // the ending null.
      char item[600] = {};
      SendDlgItemMessage(HWindow, ID_COMMAND_LIST, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
      items.emplace_back(item);
    }
    TScriptEditorDialog::ShutDownWindow(result);
  }
  // An id of 0 means the dialog itself, whose window text is the caption. Text beyond 39999
  // characters would be cut, so the scripts used here must stay shorter.
  static std::string Text(HWND dialog, int id) {
    std::vector<char> buffer(40000, 0);
    HWND window = id == 0 ? dialog : GetDlgItem(dialog, id);
    GetWindowText(window, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
  }
  // These are empty or false until the editor closes, so they say nothing about a run that is
  // still going on.
  std::string text, label, caption;
  bool modified = false;
  std::vector<std::string> items;
};

// The editor is given path_ itself and writes the script's path back into it. Tests that run
// several editors in a row therefore hand the path left by one to the next, unless they set it
// again.
class ScriptEditorTest : public ::testing::Test {
 protected:
  // The window system is reset first, so that message boxes and help requests logged by an earlier
  // test are not counted. The console state is then built afresh before its two members are
  // filled, since assigning it later would wipe them.
  void SetUp() override {
    win::ResetWindowSystem();
    g_console = console::ConsoleState{};
    std::strcpy(g_console.packagesDir, PACKAGES);
    g_console.catalogueLibrary = LoadLibrary(catalogue::LIBRARY_NAME);
    std::filesystem::create_directories(drive_.Host("KELVAN/PACKAGES"));
  }
  // The console state and the window system are global and outlive the fixture, so they are put
  // back for whatever test runs next.
  void TearDown() override {
    g_console = console::ConsoleState{};
    win::ResetWindowSystem();
  }

  // The driver is attached before Execute because the dialog is modal: the call returns only when
  // a step has closed the editor, so every step list must end with one that does. Finished then
  // catches steps that were never reached, such as an expected question that did not come before
  // the editor closed.
  int Run(TWatchedEditor& editor, std::vector<ui::TStep> steps) {
    steps.insert(steps.begin(), ui::Wait(SCRIPT_EDITOR_DIALOG));
    ui::THeadlessDriver driver(std::move(steps));
    driver.Attach();
    const int result = editor.Execute();
    driver.Detach();
    EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
    EXPECT_EQ(LineLibrary(), nullptr) << "the editor releases its line library";
    return result;
  }
  // There is no length check; path_ holds 128 characters and the ending null.
  void SetPath(const char* path) { std::strcpy(path_, path); }
  // The file's bytes come back unconverted, so comparisons see the exact line ends. The name is
  // relative to the root of the drive.
  std::string Bytes(const char* relative) const {
    const std::vector<std::uint8_t> bytes = drive_.Contents(relative);
    return std::string(bytes.begin(), bytes.end());
  }
  void Plant(const char* relative, const std::string& text) const {
    drive_.Plant(relative, std::vector<std::uint8_t>(text.begin(), text.end()));
  }

  sandbox::TDosSandbox drive_{'F'};
  // Empty means a script without a name, which is how every test starts.
  char path_[129] = {};
};

// Making the text modified without changing it: a character typed and taken back.
std::vector<ui::TStep> Touch() { return {ui::Type(ID_SCRIPT_TEXT, "x"), ui::Key({VK_BACK}, ID_SCRIPT_TEXT)}; }

// The first list is taken by value, so appending to it leaves the caller's steps alone.
std::vector<ui::TStep> Then(std::vector<ui::TStep> a, const std::vector<ui::TStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The text shows the empty line exactly as stored, and only writing drops it: "A", "" and "B"
// become "A\r\nB\r\n" on disk. The last line gains its line end there too, while the edit control
// still holds the old text because saving does not reload it.
TEST_F(ScriptEditorTest, LoadsLinesAsStoredAndSavesThemWithoutEmptyLines) {
  Plant("KELVAN/PACKAGES/S1.KVA", "A\r\n\r\nB");
  SetPath("F:\\KELVAN\\PACKAGES\\S1.KVA");
  TWatchedEditor editor(nullptr, path_);
  // Touch is needed because Save ignores unmodified text. Save from the menu asks the same
  // question as closing does.
  EXPECT_EQ(Run(editor, Then(Touch(), {ui::Menu(CM_SCRIPT_SAVE), ui::ExpectMessageBox(QUESTION, QUESTION_CAPTION, IDYES),
                                       ui::Click(IDCANCEL)})),
            IDCANCEL);
  EXPECT_EQ(editor.text, "A\r\n\r\nB");
  EXPECT_FALSE(editor.modified);
  EXPECT_EQ(Bytes("KELVAN/PACKAGES/S1.KVA"), "A\r\nB\r\n");
  EXPECT_FALSE(std::filesystem::exists(drive_.Host("KELVAN/PACKAGES/S1.TMP"))) << "the twin is gone";
  // The caption shows the path without its extension.
  EXPECT_EQ(editor.caption, "Script Editor - F:\\KELVAN\\PACKAGES\\S1");
  EXPECT_EQ(editor.label, "DOS");
  ASSERT_EQ(win::MessageBoxLog().size(), 1u);
  EXPECT_EQ(win::MessageBoxLog()[0].style, static_cast<UINT>(MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_SYSTEMMODAL));
}

TEST_F(ScriptEditorTest, ANameWithoutExtensionGetsKvaAndAMissingFileLoadsNothing) {
  Plant("KELVAN/PACKAGES/NOEXT.KVA", "REM x\r\n");
  SetPath("F:\\KELVAN\\PACKAGES\\NOEXT");
  TWatchedEditor editor(nullptr, path_);
  Run(editor, {ui::Click(IDOK)});
  EXPECT_EQ(editor.text, "REM x\r\n");

  SetPath("F:\\KELVAN\\PACKAGES\\GONE.KVA");
  TWatchedEditor empty(nullptr, path_);
  // OK on unmodified text closes at once, so no question step is listed.
  EXPECT_EQ(Run(empty, {ui::Click(IDOK)}), IDOK);
  EXPECT_EQ(empty.text, "");
  EXPECT_TRUE(win::MessageBoxLog().empty());
}

// Save must not create an empty NEW.KVA for a path that was only named, so neither a file nor a
// question may appear.
TEST_F(ScriptEditorTest, SaveWithoutChangesDoesNothing) {
  SetPath("F:\\KELVAN\\PACKAGES\\NEW.KVA");
  TWatchedEditor editor(nullptr, path_);
  Run(editor, {ui::Menu(CM_SCRIPT_SAVE), ui::Click(IDOK)});
  EXPECT_FALSE(std::filesystem::exists(drive_.Host("KELVAN/PACKAGES/NEW.KVA")));
  EXPECT_TRUE(win::MessageBoxLog().empty());
}

TEST_F(ScriptEditorTest, ClosingAModifiedUnnamedScriptAsksThenOffersSaveScript) {
  TWatchedEditor editor(nullptr, path_);
  // Both ways of closing, OK and the system close, go through the question and, for want of a
  // path, the chooser. The second pass can work only if the cancelled chooser left the text and
  // its modified state as they were.
  const int result = Run(editor, {ui::Type(ID_SCRIPT_TEXT, "REM one"), ui::Click(IDOK),
                                  ui::ExpectMessageBox(QUESTION, QUESTION_CAPTION, IDYES), ui::Wait("Save Script"),
                                  ui::Click(IDCANCEL),
                                  // Cancelling the chooser keeps the editor open.
                                  ui::Wait(SCRIPT_EDITOR_DIALOG), ui::Close(),
                                  ui::ExpectMessageBox(QUESTION, QUESTION_CAPTION, IDYES), ui::Wait("Save Script"),
                                  ui::Type(CHOOSER_NAME, "first"), ui::Click(IDOK)});
  EXPECT_EQ(result, IDOK);
  // The chooser adds the directory and a lower-case extension to the typed "first". DOS names
  // ignore case, so the file is found as FIRST.KVA below.
  EXPECT_STREQ(path_, "F:\\KELVAN\\PACKAGES\\first.kva");
  EXPECT_EQ(Bytes("KELVAN/PACKAGES/FIRST.KVA"), "REM one\r\n");
}

TEST_F(ScriptEditorTest, CancelAsksNothingAndLosesTheChanges) {
  SetPath("F:\\KELVAN\\PACKAGES\\KEEP.KVA");
  TWatchedEditor editor(nullptr, path_);
  EXPECT_EQ(Run(editor, {ui::Type(ID_SCRIPT_TEXT, "lost"), ui::Click(IDCANCEL)}), IDCANCEL);
  EXPECT_TRUE(win::MessageBoxLog().empty());
  EXPECT_STREQ(path_, "F:\\KELVAN\\PACKAGES\\KEEP.KVA");
  EXPECT_FALSE(std::filesystem::exists(drive_.Host("KELVAN/PACKAGES/KEEP.KVA")));
}

// The four editors cover each answer to the question, with Yes split by what happens in the
// chooser. All of them end with Cancel, which asks nothing and so leaves the state after New to be
// examined.
TEST_F(ScriptEditorTest, NewAsksAndEmptiesOrKeepsTheText) {
  Plant("KELVAN/PACKAGES/OLD.KVA", "A\r\n");
  // No: the text goes, unsaved, and the path with it.
  SetPath("F:\\KELVAN\\PACKAGES\\OLD.KVA");
  TWatchedEditor no(nullptr, path_);
  Run(no, {ui::Type(ID_SCRIPT_TEXT, "B"), ui::Menu(CM_SCRIPT_NEW), ui::ExpectMessageBox(QUESTION, "*", IDNO),
           ui::Click(IDCANCEL)});
  EXPECT_EQ(no.text, "");
  EXPECT_EQ(no.caption, "Script Editor - Untitled");
  EXPECT_STREQ(path_, "");
  EXPECT_EQ(Bytes("KELVAN/PACKAGES/OLD.KVA"), "A\r\n");

  // Cancel in the question: nothing changes.
  SetPath("F:\\KELVAN\\PACKAGES\\OLD.KVA");
  // The path had to be set again because the New before it cleared path_. Typing goes to the end
  // of the loaded text, hence "A\r\nB".
  TWatchedEditor cancel(nullptr, path_);
  Run(cancel, {ui::Type(ID_SCRIPT_TEXT, "B"), ui::Menu(CM_SCRIPT_NEW), ui::ExpectMessageBox(QUESTION, "*", IDCANCEL),
               ui::Click(IDCANCEL)});
  EXPECT_EQ(cancel.text, "A\r\nB");
  EXPECT_TRUE(cancel.modified);

  // Yes on an unnamed script: named through "Save Existing Script" first, then emptied.
  path_[0] = 0;
  // The cancelled New kept its path, so path_ is emptied by hand to get an unnamed script. After
  // this editor it is empty again, and the next one needs no such step.
  TWatchedEditor yes(nullptr, path_);
  Run(yes, {ui::Type(ID_SCRIPT_TEXT, "C"), ui::Menu(CM_SCRIPT_NEW), ui::ExpectMessageBox(QUESTION, "*", IDYES),
            ui::Wait("Save Existing Script"), ui::Type(CHOOSER_NAME, "named"), ui::Click(IDOK),
            ui::Wait(SCRIPT_EDITOR_DIALOG), ui::Click(IDCANCEL)});
  EXPECT_EQ(Bytes("KELVAN/PACKAGES/NAMED.KVA"), "C\r\n");
  EXPECT_EQ(yes.text, "");
  EXPECT_STREQ(path_, "");

  // Yes, and the chooser cancelled: the New is abandoned.
  TWatchedEditor abandoned(nullptr, path_);
  Run(abandoned, {ui::Type(ID_SCRIPT_TEXT, "D"), ui::Menu(CM_SCRIPT_NEW), ui::ExpectMessageBox(QUESTION, "*", IDYES),
                  ui::Wait("Save Existing Script"), ui::Click(IDCANCEL), ui::Wait(SCRIPT_EDITOR_DIALOG),
                  ui::Click(IDCANCEL)});
  EXPECT_EQ(abandoned.text, "D");
  EXPECT_TRUE(abandoned.modified);
}

// FIRST.KVA does not exist yet, so the editor starts empty but named, and Yes saves straight to
// that path without a chooser. Only then is the other script picked.
TEST_F(ScriptEditorTest, OpenAsksThenLoadsTheChosenScript) {
  Plant("KELVAN/PACKAGES/OTHER.KVA", "REM other\r\nLAST");
  SetPath("F:\\KELVAN\\PACKAGES\\FIRST.KVA");
  TWatchedEditor editor(nullptr, path_);
  Run(editor, {ui::Type(ID_SCRIPT_TEXT, "REM first"), ui::Menu(CM_SCRIPT_OPEN),
               ui::ExpectMessageBox(QUESTION, "*", IDYES), ui::Wait("Open Script"), ui::Select(CHOOSER_NAME + 2, "OTHER"),
               ui::Click(IDOK), ui::Wait(SCRIPT_EDITOR_DIALOG), ui::Click(IDOK)});
  EXPECT_EQ(Bytes("KELVAN/PACKAGES/FIRST.KVA"), "REM first\r\n");
  EXPECT_EQ(editor.text, "REM other\r\nLAST");
  // A script picked in the chooser is captioned by its bare name, while one passed in at the start
  // shows its whole path.
  EXPECT_EQ(editor.caption, "Script Editor - OTHER");
  EXPECT_STREQ(path_, "F:\\KELVAN\\PACKAGES\\OTHER.kva");
  // Loading leaves the text unmodified, which is also why the final OK asked nothing.
  EXPECT_FALSE(editor.modified);
}

TEST_F(ScriptEditorTest, SwitchingTargetAsksAndListsTheOtherLanguage) {
  TWatchedEditor editor(nullptr, path_);
  // The text is still modified when the DOS target is chosen again, so the missing second question
  // comes from the target being the same and not from the text being saved.
  Run(editor, {ui::Type(ID_SCRIPT_TEXT, "REM dos"), ui::Menu(CM_TARGET_OS2), ui::ExpectMessageBox(QUESTION, "*", IDCANCEL),
               // The switch is abandoned; the same target again asks nothing.
               ui::Menu(CM_TARGET_DOS), ui::Click(IDCANCEL)});
  EXPECT_EQ(editor.text, "REM dos");
  EXPECT_EQ(editor.label, "DOS");
  // The commands whose dialogs this console has, and the one that needs none.
  EXPECT_EQ(editor.items,
            (std::vector<std::string>{"Add a comment", "Copy file(s)", "Delete file", "Check disk space",
                                      "Any DOS command", "Edit group/icon", "Edit .INI",
                                      "Add/modify environment variable", "Exit script", "Go to", "On error",
                                      "If condition true", "Check for existence of a directory", "If file exists",
                                      "Keystroke playback", "Label", "Locate path of file", "Log message",
                                      "Occurrences of file", "Rename file", "Schedule keystroke playback",
                                      "Schedule a Windows event", "Start keystroke playback", "Set processed",
                                      "Script start date", "Warning window"}));

  // No throws the text away and lets the switch go on, unlike Cancel above. The list is then
  // filled anew, and it is compared item by item and in order.
  TWatchedEditor switched(nullptr, path_);
  Run(switched, {ui::Type(ID_SCRIPT_TEXT, "REM dos"), ui::Menu(CM_TARGET_OS2),
                 ui::ExpectMessageBox(QUESTION, "*", IDNO), ui::Click(IDCANCEL)});
  EXPECT_EQ(switched.text, "");
  EXPECT_EQ(switched.label, "OS/2");
  EXPECT_EQ(switched.items,
            (std::vector<std::string>{"Backup and update a file", "Add a comment", "Check disk space",
                                      "Add/remove icon", "Edit .INI", "Add/modify environment variable",
                                      "Check for existence of a directory", "Keystroke playback",
                                      "Locate path of file", "Locate a file", "Any OS/2 command",
                                      "Move a PM window to the top", "Close a PM application",
                                      "Restart the workstation", "Schedule an event",
                                      "Pause execution of script", "Set script return code", "Set log records",
                                      "Script start date"}));
}

TEST_F(ScriptEditorTest, CommandsWithoutADialogInsertTheirLineAtTheCaret) {
  TWatchedEditor editor(nullptr, path_);
  // The inserted line counts as a change, so switching the target asks. Answering No drops the
  // playback line and the tab, which leaves RESTART as the whole text.
  Run(editor, {ui::DoubleClick(ID_COMMAND_LIST, "Start keystroke playback"), ui::Menu(CM_INSERT_TAB),
               ui::Menu(CM_TARGET_OS2), ui::ExpectMessageBox(QUESTION, "*", IDNO),
               ui::DoubleClick(ID_COMMAND_LIST, "Restart the workstation"), ui::Click(IDCANCEL)});
  EXPECT_EQ(editor.text, "RESTART\r\n");
  EXPECT_TRUE(editor.modified);

  TWatchedEditor dos(nullptr, path_);
  Run(dos, {ui::DoubleClick(ID_COMMAND_LIST, "Start keystroke playback"), ui::Menu(CM_INSERT_TAB),
            ui::Click(IDCANCEL)});
  // The inserted line brings its own line end and leaves the caret after it, so the tab starts the
  // next line.
  EXPECT_EQ(dos.text, "PLAYBACK\r\n\t");
}

// The marker library's fixed line is longer than an OS/2 line: it is cut, and inserted only after
// the warning is closed.
TEST_F(ScriptEditorTest, ALongLineIsCutAndInsertedAfterTheWarning) {
  // The program directory is kept and put back after the run, so that later tests load the shipped
  // libraries again.
  const std::string programDirectory = win::ProgramDirectory();
  win::SetProgramDirectory(KV_MARKER_LIBRARY_DIR);
  TWatchedEditor editor(nullptr, path_);
  // The text is still empty, so this switch asks nothing. N13 is a marker name, found in the list
  // only when the marker library is in use.
  Run(editor, {ui::Menu(CM_TARGET_OS2), ui::DoubleClick(ID_COMMAND_LIST, "N13"),
               ui::ExpectMessageBox("The command is too long.  It will be truncated.", "Warning!", IDOK),
               ui::Click(IDCANCEL)});
  win::SetProgramDirectory(programDirectory);
  // The percent signs must arrive as plain text; treating the line as a format string would change
  // it.
  EXPECT_EQ(editor.text, "FIX 100% as %s stored\r\n");
  EXPECT_EQ(editor.label, "OS2-M");
  EXPECT_EQ(editor.caption, "CAP:NONAME");
}

TEST_F(ScriptEditorTest, ACommandDialogsLineIsInsertedAfterOkOnly) {
  TWatchedEditor editor(nullptr, path_);
  // Each dialog is waited for before its controls are used, since 101 is an edit in both
  // DLG_LOGMSG and DLG_SGEXIT. "Step 1" is cancelled and must leave no trace, not even an empty
  // line.
  Run(editor, {ui::DoubleClick(ID_COMMAND_LIST, "Log message"), ui::Wait("DLG_LOGMSG"), ui::Type(101, "Step 1"),
               ui::Click(IDCANCEL), ui::Wait(SCRIPT_EDITOR_DIALOG), ui::DoubleClick(ID_COMMAND_LIST, "Log message"),
               ui::Wait("DLG_LOGMSG"), ui::Type(101, "Step 2"), ui::Click(IDOK), ui::Wait(SCRIPT_EDITOR_DIALOG),
               ui::DoubleClick(ID_COMMAND_LIST, "Exit script"), ui::Wait("DLG_SGEXIT"), ui::Type(101, "3"),
               ui::Check(102), ui::Click(IDOK), ui::Wait(SCRIPT_EDITOR_DIALOG), ui::Click(IDCANCEL)});
  EXPECT_EQ(editor.text, "LOG Step 2\r\nEXIT /R 3\r\n");
}

TEST_F(ScriptEditorTest, AFailedSaveKeepsTheChangesAndTheEditorOpen) {
  // Outside the packages directory nothing is written.
  std::filesystem::create_directories(drive_.Host("OTHER"));
  Plant("OTHER/X.KVA", "old\r\n");
  SetPath("F:\\OTHER\\X.KVA");
  TWatchedEditor editor(nullptr, path_);
  // After the error the editor is still open, so a further Cancel is needed to end the run.
  Run(editor, {ui::Type(ID_SCRIPT_TEXT, "new"), ui::Click(IDOK), ui::ExpectMessageBox(QUESTION, "*", IDYES),
               ui::ExpectMessageBox("Unable to create script file F:\\OTHER\\X.KVA.", "Error", IDOK),
               ui::Click(IDCANCEL)});
  EXPECT_TRUE(editor.modified);
  EXPECT_EQ(Bytes("OTHER/X.KVA"), "old\r\n");

  // Nor is a file of the packages directory that is not a script.
  Plant("KELVAN/PACKAGES/KR0000.JCF", "record");
  // The directory is right this time, and the extension alone makes the save fail.
  SetPath("F:\\KELVAN\\PACKAGES\\KR0000.JCF");
  TWatchedEditor package(nullptr, path_);
  Run(package, {ui::Type(ID_SCRIPT_TEXT, "x"), ui::Menu(CM_SCRIPT_SAVE), ui::ExpectMessageBox(QUESTION, "*", IDYES),
                ui::ExpectMessageBox("Unable to create script file F:\\KELVAN\\PACKAGES\\KR0000.JCF.", "Error", IDOK),
                ui::Click(IDCANCEL)});
  EXPECT_EQ(Bytes("KELVAN/PACKAGES/KR0000.JCF"), "record");

  // A script that is read-only is not replaced, and its twin does not stay.
  Plant("KELVAN/PACKAGES/RO.KVA", "old\r\n");
  // An ASSERT is used because without the read-only attribute the save would succeed and the steps
  // below would no longer fit.
  ASSERT_EQ(dos::SetFileAttributes("F:\\KELVAN\\PACKAGES\\RO.KVA", dos::ATTR_READONLY), dos::DOS_OK);
  SetPath("F:\\KELVAN\\PACKAGES\\RO.KVA");
  TWatchedEditor readOnly(nullptr, path_);
  Run(readOnly, {ui::Type(ID_SCRIPT_TEXT, "x"), ui::Menu(CM_SCRIPT_SAVE), ui::ExpectMessageBox(QUESTION, "*", IDYES),
                 ui::ExpectMessageBox("Unable to create script file F:\\KELVAN\\PACKAGES\\RO.KVA.", "Error", IDOK),
                 ui::Click(IDCANCEL)});
  EXPECT_TRUE(readOnly.modified);
  EXPECT_EQ(Bytes("KELVAN/PACKAGES/RO.KVA"), "old\r\n");
  EXPECT_FALSE(std::filesystem::exists(drive_.Host("KELVAN/PACKAGES/RO.TMP")));
}

TEST_F(ScriptEditorTest, DeleteAsksRemovesAndReportsAFailure) {
  Plant("KELVAN/PACKAGES/GONE.KVA", "A\r\n");
  SetPath("F:\\KELVAN\\PACKAGES\\GONE.KVA");
  TWatchedEditor editor(nullptr, path_);
  // The question names the script without directory or extension.
  Run(editor, {ui::Menu(CM_SCRIPT_DELETE),
               ui::ExpectMessageBox("Are you sure you want to delete \"GONE\"?", "Information", IDYES),
               ui::Click(IDCANCEL)});
  EXPECT_FALSE(std::filesystem::exists(drive_.Host("KELVAN/PACKAGES/GONE.KVA")));
  // The path is cleared along with the text, so a later save cannot quietly bring the deleted file
  // back under its old name.
  EXPECT_STREQ(path_, "");
  EXPECT_EQ(editor.text, "");
  EXPECT_EQ(editor.caption, "Script Editor - F:\\KELVAN\\PACKAGES\\GONE") << "the caption stays";

  // A file that cannot be deleted is reported and stays the editor's.
  SetPath("F:\\KELVAN\\PACKAGES\\GONE.KVA");
  // The first editor has already deleted GONE.KVA, so this delete fails for want of a file. The
  // path was set again because that delete had cleared it.
  TWatchedEditor failed(nullptr, path_);
  Run(failed, {ui::Menu(CM_SCRIPT_DELETE), ui::ExpectMessageBox("*GONE*", "Information", IDYES),
               ui::ExpectMessageBox("Unable to delete file F:\\KELVAN\\PACKAGES\\GONE.KVA.", "Error", IDOK),
               ui::Click(IDCANCEL)});
  EXPECT_STREQ(path_, "F:\\KELVAN\\PACKAGES\\GONE.KVA");

  // Nor is anything outside the packages directory deleted.
  Plant("OTHER/KEEP.KVA", "A\r\n");
  SetPath("F:\\OTHER\\KEEP.KVA");
  TWatchedEditor outside(nullptr, path_);
  Run(outside, {ui::Menu(CM_SCRIPT_DELETE), ui::ExpectMessageBox("*KEEP*", "Information", IDYES),
                ui::ExpectMessageBox("Unable to delete file F:\\OTHER\\KEEP.KVA.", "Error", IDOK), ui::Click(IDCANCEL)});
  // The file was there to be deleted, so its survival shows a refusal and not merely a missing
  // file.
  EXPECT_TRUE(std::filesystem::exists(drive_.Host("OTHER/KEEP.KVA")));
}

// The dispatchers' answers that need no dialog: the commands without one, types past the list and
// a record that cannot be had.
TEST_F(ScriptEditorTest, DispatchWithoutADialog) {
  // This editor is never executed and has no window, so the calls below must answer without
  // opening a dialog.
  TScriptEditorDialog editor(nullptr, path_);
  struct TCase {
    const char* name;
    bool os2;
    int type;
    int result;
  };
  // The two COUNT values are the first types past each list, which tests the upper bound exactly.
  // IDOK with a null record is the answer for a command that needs no dialog.
  const TCase cases[] = {
      {"DOS playback word", false, DOS_CMD_PLAYBACK_WORD, IDOK}, {"OS/2 fixed line", true, OS2_CMD_FIXED_LINE, IDOK},
      {"DOS past the list", false, DOS_CMD_COUNT, IDCANCEL},    {"OS/2 past the list", true, OS2_CMD_COUNT, IDCANCEL},
      {"a negative type", false, -1, IDCANCEL},
  };
  for (const TCase& c : cases) {
    void* record = nullptr;
    EXPECT_EQ(c.os2 ? RunOs2CommandDialog(editor, c.type, &record) : RunDosCommandDialog(editor, c.type, &record),
              c.result)
        << c.name;
    EXPECT_EQ(record, nullptr) << c.name;
  }
  void* record = nullptr;
  // The first global allocation from here on fails, so the record for the log message cannot be
  // had. The 0 after the call turns the failure off again, before anything else allocates.
  win::FailGlobalAllocAt(1);
  EXPECT_EQ(RunDosCommandDialog(editor, DOS_CMD_LOG_MESSAGE, &record), IDCANCEL);
  win::FailGlobalAllocAt(0);
  EXPECT_EQ(record, nullptr);
  ASSERT_EQ(win::MessageBoxLog().size(), 1u);
  EXPECT_EQ(win::MessageBoxLog()[0].text, "Insufficient memory to complete function.");
  EXPECT_EQ(win::MessageBoxLog()[0].caption, "Error");
  // This warning has neither the three buttons nor the system-modal style of the save question.
  EXPECT_EQ(win::MessageBoxLog()[0].style, static_cast<UINT>(MB_ICONEXCLAMATION));
}

TEST_F(ScriptEditorTest, HelpOpensItsContext) {
  TWatchedEditor editor(nullptr, path_);
  // The help button and the menu item share one id, and each must log its own request, hence two
  // entries.
  Run(editor, {ui::Click(ID_SCRIPT_HELP), ui::Menu(ID_SCRIPT_HELP), ui::Click(IDCANCEL)});
  ASSERT_EQ(win::HelpRequestLog().size(), 2u);
  for (const auto& request : win::HelpRequestLog()) {
    EXPECT_EQ(request.file, "KVCHELP.HLP");
    EXPECT_EQ(request.data, HELP_SCRIPT_EDITOR);
  }
}

}  // namespace
