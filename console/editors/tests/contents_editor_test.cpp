// The contents list editor and the package dialog, run from the main window through the headless
// driver: browsing, the display lines and the bytes of the saved list, the duplicate rule, the
// modified mark and its questions, failed saves, help mode, and a new package made with both
// editors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/job_records.h"
#include "console/app/console_resources.h"
#include "console/editors/contents_list_dialog.h"
#include "console/editors/package_dialog.h"
#include "console/editors/tests/editor_world.h"
#include "console/file_name_dialog.h"
#include "console/record_files.h"
#include "console/script/script_editor.h"

namespace console::testing {
namespace {

namespace fs = std::filesystem;
using C = TContentsListDialog;
using P = TPackageDialog;

// The fields of a contents entry that the tests compare, as plain strings and a number.
// targetFileName has no member here because ContentsRows checks it on its own. The braces in the
// tests depend on the member order: source, file, receive, mode.
struct TContentsRow {
  std::string source, file, receive;
  // The editor's lines show 1 as NOREPLACE and 2 as REPLACE.
  std::uint16_t mode;
  bool operator==(const TContentsRow&) const = default;
};

// gtest finds this by argument-dependent lookup when a comparison of rows fails, so it has to stay
// in the namespace of the type. Without it a failure would print the bytes of the struct.
std::ostream& operator<<(std::ostream& out, const TContentsRow& row) {
  return out << "{" << row.source << ", " << row.file << ", " << row.receive << ", " << row.mode << "}";
}

// Turns a row into a record for the lists that the tests write themselves. Fields not set here
// keep what a new ContentsEntry holds. targetFileName is one of them and has to be empty, or
// ContentsRows reports it when the list is read again.
common::ContentsEntry Entry(const TContentsRow& row) {
  common::ContentsEntry entry;
  codec::CopyText(entry.sourceDirectory, row.source);
  codec::CopyText(entry.fileName, row.file);
  codec::CopyText(entry.receivePath, row.receive);
  entry.replaceMode = row.mode;
  return entry;
}

class ContentsEditorTest : public TEditorWorld {
 protected:
  void SetUp() override {
    TEditorWorld::SetUp();
    // The directory must exist before the files are written: ofstream makes no directories, and a
    // failed open would pass silently here and show up only as missing names in the tests. The
    // dialogs see these files as F:\SRC\A.TXT, F:\SRC\B.TXT and F:\ROOT.TXT.
    fs::create_directories(SysFile("SRC"));
    for (const char* name : {"SRC/A.TXT", "SRC/B.TXT", "ROOT.TXT"}) std::ofstream(SysFile(name)) << name;
  }
  // Reads a saved list back in file order, so comparing its result checks the order of the records
  // as well as their text.
  std::vector<TContentsRow> ContentsRows(std::string_view list) const {
    std::vector<TContentsRow> rows;
    for (const common::ContentsEntry& entry : Records(list, common::CONTENTS_ENTRY_LAYOUT)) {
      // Checked in the helper so that a test reading a list also covers the one text field that a
      // row leaves out. EXPECT does not end the function, so the remaining records are still
      // collected.
      EXPECT_EQ(codec::TextOf(entry.targetFileName), "");
      rows.push_back({std::string(codec::TextOf(entry.sourceDirectory)), std::string(codec::TextOf(entry.fileName)),
                      std::string(codec::TextOf(entry.receivePath)), entry.replaceMode});
    }
    return rows;
  }
  // FILES.SCF of three entries, for the tests that open a list.
  void PutFiles() {
    PutRecords("FILES.SCF", common::CONTENTS_ENTRY_LAYOUT,
               {Entry({"F:\\SRC", "A.TXT", "C:\\APPS", 2}), Entry({"F:\\SRC", "B.TXT", "C:\\APPS", 2}),
                Entry({"SRC", "A.TXT", "", 1})});
  }
  // The opening steps from a fresh, untitled editor, where nothing is modified and so no question
  // comes before the file dialog. They leave two entries in the driver's log, one for the editor
  // and one for the file dialog, so what a test adds to them starts at shown[2].
  std::vector<ui::TStep> OpenFiles() {
    return {ui::Wait(C::RESOURCE_NAME), ui::MenuPath("File>Open"), ui::Wait(TFileNameDialog::RESOURCE_NAME),
            ui::Type(TFileNameDialog::ID_NAME, "FILES"), ui::Click(IDOK)};
  }
};

// The count grows to 2 with A and B, stays 2 when B is added again, and becomes 3 with the target
// C:\APP. The entries without a drive, SRC\A.TXT, sub\c.txt and ROOT.TXT, bring it to 6. SetUp
// makes no SUB directory, so a typed name is added without being picked from the file list.
TEST_F(ContentsEditorTest, AddedFilesAreShownAsLinesAndSavedInTheirSortedOrder) {
  const std::vector<std::string> shown = Command(
      CM_CONTENTS_LISTS,
      {ui::Wait(C::RESOURCE_NAME),
       // Enter in the file name field goes there instead of closing.
       ui::Type(C::ID_FILE_NAME, "f:\\src\\*.*\n"), ui::Show(C::ID_CURRENT_DIR), ui::Show(C::ID_SOURCE_FILES),
       ui::Show(C::ID_FILE_NAME),
       // Enter in the target field does nothing.
       ui::Type(C::ID_TARGET, "c:\\apps\n"), ui::Select(C::ID_SOURCE_FILES, "b.txt"),
       ui::Select(C::ID_SOURCE_FILES, "a.txt", true), ui::Click(C::ID_ADD),
       // The same file again changes nothing; a target that the first one begins with is another entry.
       ui::Select(C::ID_SOURCE_FILES, "b.txt"), ui::Click(C::ID_ADD), ui::SetText(C::ID_TARGET, "C:\\APP"),
       ui::Select(C::ID_SOURCE_FILES, "b.txt"), ui::Click(C::ID_ADD),
       // Without the drive letter, not replacing, without a target; typed names keep their case.
       ui::Check(C::ID_NO_REPLACE), ui::Uncheck(C::ID_INCLUDE_DRIVE), ui::SetText(C::ID_TARGET, ""),
       ui::Select(C::ID_SOURCE_FILES, "a.txt"), ui::Click(C::ID_ADD), ui::SetText(C::ID_FILE_NAME, "f:\\sub\\c.txt"),
       ui::Click(C::ID_ADD), ui::Type(C::ID_FILE_NAME, "F:\\\n"), ui::Show(C::ID_CURRENT_DIR),
       ui::Select(C::ID_SOURCE_FILES, "root.txt"), ui::Click(C::ID_ADD), ui::Show(C::ID_LINES), ui::Show(C::ID_COUNT),
       ui::Click(IDOK), ui::Wait(TFileNameDialog::RESOURCE_NAME), ui::Type(TFileNameDialog::ID_NAME, "FILES"),
       ui::Click(IDOK)});
  // The log holds dialogs, message boxes and the answers to Show; typing, selecting and clicking
  // leave nothing in it. It escapes backslashes and quotes, so one backslash in a control is two
  // in the log and four in these literals. The lines are in character order: N before R, then SRC,
  // SUB and \ROOT.TXT, as the backslash comes after the capital letters. C:\APP comes before
  // C:\APPS because it is the shorter of two equal beginnings.
  const std::vector<std::string> expected = {
      "dialog DLG_EDTSCF \"Contents List Editor - Untitled\"",
      "show 130 \"F:\\\\SRC\"",
      "show 112 \"a.txt\" \"b.txt\"",
      "show 103 \"*.*\"",
      "show 130 \"F:\\\\\"",
      "show 124 \"NOREPLACE: SRC\\\\A.TXT -> <RECEIVE PATH>\" \"NOREPLACE: SUB\\\\C.TXT -> <RECEIVE PATH>\" "
      "\"NOREPLACE: \\\\ROOT.TXT -> <RECEIVE PATH>\" \"REPLACE:   F:\\\\SRC\\\\A.TXT -> C:\\\\APPS\" "
      "\"REPLACE:   F:\\\\SRC\\\\B.TXT -> C:\\\\APP\" \"REPLACE:   F:\\\\SRC\\\\B.TXT -> C:\\\\APPS\"",
      "show 120 \"6\"",
      "dialog DLG_FILE \"Save Contents List\"",
  };
  EXPECT_EQ(shown, expected);
  // The records follow the order of the lines above, not the order of adding. The line shows
  // SUB\C.TXT in capitals while the record keeps sub and c.txt as typed; the target typed as
  // c:\apps is saved in capitals.
  EXPECT_EQ(ContentsRows("FILES.SCF"), (std::vector<TContentsRow>{{"SRC", "A.TXT", "", 1},
                                                                  {"sub", "c.txt", "", 1},
                                                                  {"", "ROOT.TXT", "", 1},
                                                                  {"F:\\SRC", "A.TXT", "C:\\APPS", 2},
                                                                  {"F:\\SRC", "B.TXT", "C:\\APP", 2},
                                                                  {"F:\\SRC", "B.TXT", "C:\\APPS", 2}}));
  // ContentsRows reads through the same layout table that the tests write with, so a wrong offset
  // there could cancel itself out. The raw bytes pin the file format independently of it.
  const TBytes bytes = Bytes("FILES.SCF");
  // The file is the records and nothing else, 6 * 443 = 2658 bytes. ASSERT, because the indexes
  // below need that length.
  ASSERT_EQ(bytes.size(), 6u * 443);
  // The low byte comes first: the mode 1 of the first record is 1 at 437 and 0 at 438.
  EXPECT_EQ(bytes[437], 1);
  EXPECT_EQ(bytes[438], 0);
  // The sixth record starts at 5 * 443 = 2215, so its mode is at byte 2652.
  EXPECT_EQ(bytes[5 * 443 + 437], 2) << "replaceMode at 437";
  // ROOT.TXT is the third record, which starts at 886; a zero at 886 + 129 = 1015 ends the
  // directory text before its first character.
  EXPECT_EQ(bytes[2 * 443 + 129], 0) << "a root without its drive is an empty source directory";
}

// The duplicate rule is for adding only. If loading applied it too, the first two records, equal
// in every field set here, would become one, and opening and saving a list would lose data.
TEST_F(ContentsEditorTest, ALoadedListKeepsEveryRecordEvenWhenTwoShowTheSameLine) {
  PutRecords("TWICE.SCF", common::CONTENTS_ENTRY_LAYOUT,
             {Entry({"SRC", "A.TXT", "", 1}), Entry({"SRC", "A.TXT", "", 1}), Entry({"SRC", "B.TXT", "", 2})});
  const std::vector<std::string> shown =
      Command(CM_CONTENTS_LISTS,
              {ui::Wait(C::RESOURCE_NAME), ui::MenuPath("File>Open"), ui::Wait(TFileNameDialog::RESOURCE_NAME),
               ui::Type(TFileNameDialog::ID_NAME, "TWICE"), ui::Click(IDOK), ui::Show(C::ID_COUNT),
               ui::MenuPath("File>Save As"), ui::Wait(TFileNameDialog::RESOURCE_NAME),
               ui::Type(TFileNameDialog::ID_NAME, "COPY"), ui::Click(IDOK), ui::Click(IDCANCEL)});
  // The editor and the file dialog are entries 0 and 1 of the log, so the first Show is entry 2.
  EXPECT_EQ(shown[2], "show 120 \"3\"");
  // Comparing the two files also checks the order. TWICE.SCF is written in line order already, so
  // sorting at the save moves nothing.
  EXPECT_EQ(ContentsRows("COPY.SCF"), ContentsRows("TWICE.SCF"));
}

// Takes the editor through the ways a change can be lost: New, closing and Open. The deletion
// thrown away at New must not reach FILES.SCF, which the last part of the test opens again and
// expects to find whole.
TEST_F(ContentsEditorTest, TheModifiedMarkAsksBeforeItIsLost) {
  PutFiles();
  std::vector<ui::TStep> steps = OpenFiles();
  // Closing asks with this fixed text under the caption Warning. New and Open ask with the name of
  // the list under the caption Information, so the two kinds can be told apart in the log.
  const std::string closeQuestion = "The contents list has been modified.\n  Do you want to save the changes?";
  const std::vector<ui::TStep> rest = {
      // New: No throws the change away.
      ui::Select(C::ID_LINES, "REPLACE:   F:\\SRC\\A.TXT -> C:\\APPS"), ui::Key({VK_DELETE}, C::ID_LINES),
      ui::Show(C::ID_COUNT), ui::MenuPath("File>New"),
      ui::ExpectMessageBox("\"FILES\" has been modified.  Do you want to save the changes?", "Information", IDNO),
      ui::Show(C::ID_COUNT),
      // OK on an untitled list asks for a name; without one the editor stays, untitled.
      ui::Type(C::ID_FILE_NAME, "F:\\SRC\\*.*\n"), ui::Select(C::ID_SOURCE_FILES, "a.txt"), ui::Click(C::ID_ADD),
      ui::Click(IDOK), ui::Wait(TFileNameDialog::RESOURCE_NAME), ui::Click(IDCANCEL), ui::Close(),
      ui::ExpectMessageBox(closeQuestion, "Warning", IDCANCEL), ui::Show(C::ID_COUNT),
      // Closing: Yes saves, even from the file name field, whose Enter would only apply it.
      ui::MenuPath("File>Open"),
      ui::ExpectMessageBox("\"Untitled\" has been modified.  Do you want to save the changes?", "Information", IDNO),
      ui::Wait(TFileNameDialog::RESOURCE_NAME), ui::Type(TFileNameDialog::ID_NAME, "FILES"), ui::Click(IDOK),
      ui::Select(C::ID_LINES, "NOREPLACE: SRC\\A.TXT -> <RECEIVE PATH>"), ui::Click(C::ID_REMOVE),
      ui::Focus(C::ID_FILE_NAME), ui::Close(), ui::ExpectMessageBox(closeQuestion, "Warning", IDYES)};
  steps.insert(steps.end(), rest.begin(), rest.end());
  const std::vector<std::string> shown = Command(CM_CONTENTS_LISTS, steps);
  // The counts follow the steps: 3 entries less the deleted one are 2, New leaves 0, and the one
  // file added makes 1. That 1 is still there after the name dialog and the closing question are
  // both cancelled.
  const std::vector<std::string> expected = {
      "dialog DLG_EDTSCF \"Contents List Editor - Untitled\"",
      "dialog DLG_FILE \"Open Contents List\"",
      "show 120 \"2\"",
      "msgbox \"\\\"FILES\\\" has been modified.  Do you want to save the changes?\" \"Information\" [Yes/No/Cancel] -> No",
      "show 120 \"0\"",
      "dialog DLG_FILE \"Save Contents List\"",
      "msgbox \"The contents list has been modified.\\n  Do you want to save the changes?\" \"Warning\" [Yes/No/Cancel] "
      "-> Cancel",
      "show 120 \"1\"",
      "msgbox \"\\\"Untitled\\\" has been modified.  Do you want to save the changes?\" \"Information\" [Yes/No/Cancel] -> No",
      "dialog DLG_FILE \"Open Contents List\"",
      "msgbox \"The contents list has been modified.\\n  Do you want to save the changes?\" \"Warning\" [Yes/No/Cancel] "
      "-> Yes",
  };
  EXPECT_EQ(shown, expected);
  // Only the entry removed after the second Open is gone. Had New saved the first deletion in
  // spite of No, F:\SRC\A.TXT would be missing here too.
  EXPECT_EQ(ContentsRows("FILES.SCF"), (std::vector<TContentsRow>{{"F:\\SRC", "A.TXT", "C:\\APPS", 2},
                                                                  {"F:\\SRC", "B.TXT", "C:\\APPS", 2}}));
}

TEST_F(ContentsEditorTest, ASaveThatFailsKeepsTheEntriesTheMarkAndTheFile) {
  PutFiles();
  const TBytes before = Bytes("FILES.SCF");
  // A save first writes a twin whose extension begins with $, here FILES.$CF. A directory of that
  // name can't be opened as a file, so the save fails before FILES.SCF is touched.
  fs::create_directory(Packages("FILES.$CF"));
  std::vector<ui::TStep> steps = OpenFiles();
  const std::vector<ui::TStep> rest = {
      ui::Select(C::ID_LINES, "NOREPLACE: SRC\\A.TXT -> <RECEIVE PATH>"), ui::Click(C::ID_REMOVE),
      ui::MenuPath("File>Save"),
      ui::ExpectMessageBox("Unable to open file F:\\KELVAN\\PACKAGES\\FILES.SCF.\n rc = 0", "Error", IDOK),
      ui::Show(C::ID_COUNT), ui::Click(IDOK),
      ui::ExpectMessageBox("Unable to open file F:\\KELVAN\\PACKAGES\\FILES.SCF.\n rc = 0", "Error", IDOK),
      ui::Show(C::ID_COUNT), ui::Click(IDCANCEL)};
  steps.insert(steps.end(), rest.begin(), rest.end());
  const std::vector<std::string> shown = Command(CM_CONTENTS_LISTS, steps);
  // Two dialogs, two message boxes and two counts. A seventh entry would mean that Cancel had
  // asked about the unsaved change; the Cancel button drops it without a question, unlike Close in
  // the test above.
  ASSERT_EQ(shown.size(), 6u);
  // Three entries less the removed one. Reading the list back after the failed save would bring
  // the third one back.
  EXPECT_EQ(shown[3], "show 120 \"2\"") << "not read back from the file";
  EXPECT_EQ(shown[5], "show 120 \"2\"") << "OK stayed open";
  EXPECT_EQ(Bytes("FILES.SCF"), before);
}

TEST_F(ContentsEditorTest, ADoubleClickedDirectoryIsBrowsedAndASavedListIsShownAsReadBack) {
  PutFiles();
  std::vector<ui::TStep> steps = OpenFiles();
  // The filter typed first is *.TXT, so the *.* shown after the double click proves that changing
  // the directory resets it. At the root only root.txt is a file; SRC is in the list of
  // directories, in brackets.
  const std::vector<ui::TStep> rest = {
      ui::Type(C::ID_FILE_NAME, "F:\\SRC\\*.TXT\n"), ui::DoubleClick(C::ID_SOURCE_DIRS, "[..]"),
      ui::Show(C::ID_CURRENT_DIR), ui::Show(C::ID_FILE_NAME), ui::Show(C::ID_SOURCE_FILES),
      ui::DoubleClick(C::ID_SOURCE_DIRS, "[src]"), ui::Show(C::ID_CURRENT_DIR),
      ui::Select(C::ID_LINES, "NOREPLACE: SRC\\A.TXT -> <RECEIVE PATH>"), ui::Click(C::ID_REMOVE),
      ui::MenuPath("File>Save"), ui::Show(C::ID_LINES),
      ui::Close()};  // nothing left unsaved: no question
  steps.insert(steps.end(), rest.begin(), rest.end());
  const std::vector<std::string> shown = Command(CM_CONTENTS_LISTS, steps);
  const std::vector<std::string> expected = {
      "dialog DLG_EDTSCF \"Contents List Editor - Untitled\"",
      "dialog DLG_FILE \"Open Contents List\"",
      "show 130 \"F:\\\\\"",
      "show 103 \"*.*\"",
      "show 112 \"root.txt\"",
      "show 130 \"F:\\\\SRC\"",
      "show 124 \"REPLACE:   F:\\\\SRC\\\\A.TXT -> C:\\\\APPS\" \"REPLACE:   F:\\\\SRC\\\\B.TXT -> C:\\\\APPS\"",
  };
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(ContentsRows("FILES.SCF").size(), 2u);
}

// What the main window passes for the selected package's contents list.
TEST_F(ContentsEditorTest, TheContentsListsCommandOpensTheSelectedPackagesList) {
  // Written once, before the loop: the passes only open the list and leave by Cancel, so none of
  // them changes it.
  PutFiles();
  const struct {
    const char* contents;
    const char* caption;
    const char* count;
  } cases[] = {
      {"FILES.scf", "FILES", "3"},  // a bare name is in the packages directory
      {"F:\\KELVAN\\PACKAGES\\FILES.SCF", "FILES", "3"},  // a path is used as it stands
      {"", "Untitled", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contents);
    // Takes away the package of the pass before, so that a single P 1 is in the list to be
    // selected. In the first pass there is no such file, which fs::remove reports by returning
    // false and not by throwing.
    fs::remove(Packages("KR0000.JCF"));
    common::JobControlRecord package;
    codec::CopyText(package.packageName, "P");
    codec::CopyText(package.version, "1");
    codec::CopyText(package.contentsListPath, c.contents);
    std::string path;
    ASSERT_EQ(CreatePackageFile(package, g_console.packagesDir, path), RC_OK);
    // The package file was made without the window's knowledge, so the list has to be filled again
    // before P 1, the name and version with a space between them, can be selected in it.
    window_->ReloadPackageList();
    window_->SelectPackageByText("P 1");
    const std::vector<std::string> shown =
        Command(CM_CONTENTS_LISTS, {ui::Wait(C::RESOURCE_NAME), ui::Show(C::ID_COUNT), ui::Click(IDCANCEL)});
    // The caption is the file name without directory and extension, so both spellings of the path
    // give FILES. An empty path opens no list and leaves the editor untitled.
    EXPECT_EQ(shown, (std::vector<std::string>{"dialog DLG_EDTSCF \"Contents List Editor - " + std::string(c.caption) +
                                                   "\"",
                                               "show 120 \"" + std::string(c.count) + "\""}));
  }
}

TEST_F(ContentsEditorTest, HeldF1TurnsOpenIntoHelp) {
  // The true makes the menu step run with F1 held. No file dialog follows in the log, so help came
  // in place of the command and not in addition to it. The Help menu command and the Help button
  // make the same request.
  const std::vector<std::string> shown = Command(
      CM_CONTENTS_LISTS, {ui::Wait(C::RESOURCE_NAME), ui::MenuPath("File>Open", true), ui::Menu(C::ID_HELP),
                          ui::Click(C::ID_HELP), ui::Click(IDCANCEL)});
  EXPECT_EQ(shown, (std::vector<std::string>{"dialog DLG_EDTSCF \"Contents List Editor - Untitled\"",
                                             "help KVCHELP.HLP 1 25", "help KVCHELP.HLP 1 20",
                                             "help KVCHELP.HLP 1 20"}));
}

// The contents list is named in the package dialog, so OK in the contents editor saves under that
// name without asking for one, although no such file exists yet. The typed off\ice becomes OFFICE:
// the backslash is dropped and the rest put in capitals.
TEST_F(ContentsEditorTest, ANewPackageGetsItsContentsListFromTheEditorAndIsListed) {
  const std::vector<std::string> shown = Command(
      CM_NEW_PACKAGE,
      {ui::Wait(P::RESOURCE_NAME), ui::Type(P::ID_NAME, "Office Suite"), ui::Type(P::ID_VERSION, "1.0"),
       ui::Type(P::ID_CONTENTS_NAME, "off\\ice"), ui::Type(P::ID_SCRIPT_NAME, "setup"), ui::Click(P::ID_EDIT_CONTENTS),
       ui::Wait(C::RESOURCE_NAME), ui::Type(C::ID_FILE_NAME, "F:\\SRC\\*.*\n"),
       ui::Select(C::ID_SOURCE_FILES, "a.txt"), ui::Click(C::ID_ADD), ui::Click(IDOK), ui::Wait(P::RESOURCE_NAME),
       ui::Show(P::ID_CONTENTS_NAME), ui::Show(P::ID_CONTENTS_LISTS), ui::Click(IDOK)});
  // Coming back to the package dialog adds no second dialog entry; the two Show answers follow the
  // contents editor directly. The new list is already among the choices in 111.
  const std::vector<std::string> expected = {
      "dialog DLG_EDTPKG \"Package Information\"",
      "dialog DLG_EDTSCF \"Contents List Editor - OFFICE\"",
      "show 105 \"OFFICE\"",
      "show 111 \"OFFICE\"",
  };
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(ContentsRows("OFFICE.SCF"), (std::vector<TContentsRow>{{"F:\\SRC", "A.TXT", "", 2}}));
  common::JobControlRecord package;
  ASSERT_EQ(ReadJobControlFile("F:\\KELVAN\\PACKAGES\\KR0000.JCF", package), RC_OK);
  EXPECT_EQ(codec::TextOf(package.packageName), "Office Suite");
  EXPECT_EQ(codec::TextOf(package.version), "1.0");
  // A bare name with the extension is stored, without a directory. The script name stays as typed,
  // in small letters, because the script editor was not opened for it; the next test opens it and
  // gets SETUP.kva.
  EXPECT_EQ(codec::TextOf(package.contentsListPath), "OFFICE.scf");
  EXPECT_EQ(codec::TextOf(package.scriptPath), "setup.kva");
  EXPECT_EQ(Items(window_->HWindow, ID_PACKAGE_LIST), (std::vector<std::string>{"Office Suite 1.0"}));
  // The new package is the selected one, so commands that work on the selection apply to it at
  // once.
  EXPECT_EQ(SendDlgItemMessage(window_->HWindow, ID_PACKAGE_LIST, LB_GETCURSEL, 0, 0), 0);

  // A double click opens it; the contents list is chosen from the list, the version changed.
  PutFiles();
  // FILES can be chosen because PutFiles ran before the dialog was opened. Drive takes the steps
  // and then the action that opens the dialog.
  Drive({ui::Wait(P::RESOURCE_NAME), ui::Show(P::ID_NAME), ui::Select(P::ID_CONTENTS_LISTS, "FILES"),
         ui::SetText(P::ID_VERSION, "2.0"), ui::Click(IDOK)},
        [&] {
          // Stands in for the mouse: the list gets the focus and then the program's own click
          // message, with the index of the item in wParam, here 0 for the only package.
          const HWND list = GetDlgItem(window_->HWindow, ID_PACKAGE_LIST);
          SendMessage(list, WM_SETFOCUS, 0, 0);
          SendMessage(list, WM_KV_CLICK, 0, KV_CLICK_DOUBLE);
        });
  // The same file as before, so the edit rewrote the package and did not make a second one. The
  // single item checked last shows the same in the window.
  ASSERT_EQ(ReadJobControlFile("F:\\KELVAN\\PACKAGES\\KR0000.JCF", package), RC_OK);
  EXPECT_EQ(codec::TextOf(package.contentsListPath), "FILES.scf");
  EXPECT_EQ(codec::TextOf(package.version), "2.0");
  EXPECT_EQ(Items(window_->HWindow, ID_PACKAGE_LIST), (std::vector<std::string>{"Office Suite 2.0"}));
}

// The version is left empty, which the package dialog accepts. OK in the script editor saves only
// after the question is answered with Yes, and then returns to the package dialog.
TEST_F(ContentsEditorTest, ThePackagesScriptIsWrittenInTheScriptEditorAndListed) {
  const std::vector<std::string> shown = Command(
      CM_NEW_PACKAGE,
      {ui::Wait(P::RESOURCE_NAME), ui::Type(P::ID_NAME, "Tools"), ui::Type(P::ID_SCRIPT_NAME, "setup"),
       ui::Click(P::ID_EDIT_SCRIPT), ui::Wait(script::SCRIPT_EDITOR_DIALOG), ui::Type(script::ID_SCRIPT_TEXT, "REM go"),
       ui::Click(IDOK),
       ui::ExpectMessageBox("The script has been modified.  Do you want to save the changes?", "Script Editor", IDYES),
       ui::Wait(P::RESOURCE_NAME), ui::Show(P::ID_SCRIPT_NAME), ui::Show(P::ID_SCRIPTS), ui::Click(IDOK)});
  EXPECT_EQ(shown, (std::vector<std::string>{"dialog DLG_EDTPKG \"Package Information\"",
                                             "dialog DLG_SCRIPTGEN \"Script Editor - F:\\\\KELVAN\\\\PACKAGES\\\\SETUP\"",
                                             "msgbox \"The script has been modified.  Do you want to save the changes?\" "
                                             "\"Script Editor\" [Yes/No/Cancel] -> Yes",
                                             "show 108 \"SETUP\"",
                                             "show 112 \"SETUP\""}));
  // The text was typed without Enter, yet the file ends its last line with a carriage return and
  // line feed: 6 characters and 2 more make 8 bytes.
  EXPECT_EQ(Bytes("SETUP.KVA"), TBytes({'R', 'E', 'M', ' ', 'g', 'o', '\r', '\n'}));
  common::JobControlRecord package;
  ASSERT_EQ(ReadJobControlFile("F:\\KELVAN\\PACKAGES\\KR0000.JCF", package), RC_OK);
  EXPECT_EQ(codec::TextOf(package.scriptPath), "SETUP.kva");
}

}  // namespace
}  // namespace console::testing
