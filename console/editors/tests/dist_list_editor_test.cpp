// The distribution list editor, run from the main window through the headless driver, on the
// server and client databases the installer fills: the bytes of the saved list and its client
// lists, the client lists made, rewritten and deleted as the list changes, copies saved under
// another name, failed saves, the save question, names read from a list file, and the searches.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/job_records.h"
#include "console/app/console_resources.h"
#include "console/editors/dist_list_dialog.h"
#include "console/editors/tests/editor_world.h"
#include "console/file_name_dialog.h"

namespace console::testing {
namespace {

namespace fs = std::filesystem;
using D = TDistListDialog;

// One server of a saved list, as the tests compare it. An empty clientList means that the server
// has no client list file of its own, as with STAGE2 in LAB.
struct TServerRow {
  std::string name;
  std::string clientList;
  std::uint16_t flags;
  bool operator==(const TServerRow&) const = default;
};

// Lets gtest print a row as text when a comparison fails. The flags come out in decimal, so 0x0100
// reads as 256.
std::ostream& operator<<(std::ostream& out, const TServerRow& row) {
  return out << "{" << row.name << ", " << row.clientList << ", " << row.flags << "}";
}

class DistListEditorTest : public TEditorWorld {
 protected:
  // Keeps the file's order, so the comparisons check how the list was sorted as well as what is in
  // it.
  std::vector<TServerRow> ServerRows(std::string_view list) const {
    std::vector<TServerRow> rows;
    for (const common::ServerEntry& entry : Records(list, common::SERVER_ENTRY_LAYOUT))
      rows.push_back({std::string(codec::TextOf(entry.serverName)), std::string(codec::TextOf(entry.clientListFile)),
                      entry.serverFlags});
    return rows;
  }
  // The names in a client list file, in file order. An empty file gives an empty vector, the same
  // as a list without clients.
  std::vector<std::string> Clients(std::string_view list) const {
    std::vector<std::string> names;
    for (const common::ClientEntry& entry : Records(list, common::CLIENT_ENTRY_LAYOUT))
      names.emplace_back(codec::TextOf(entry.clientName));
    return names;
  }
  // LAB: RELAY1 with WS10, STAGE1 with WORKSTAT and WS01, STAGE2 without clients; CD000000.CDF is
  // taken already, so the client lists become CD000001 and CD000002.
  void MakeLab() {
    // An empty file is enough to take the name: the number is chosen by which files exist, not by
    // what is in them.
    PutBytes("CD000000.CDF", {});
    // The servers are added as STAGE1, RELAY1, STAGE2, out of name order on purpose. Numbers are
    // given in the order of saving, so RELAY1, added second, gets CD000001. STAGE2 is added with
    // no client selected and gets no file.
    Command(CM_DIST_LISTS,
            {ui::Wait(D::RESOURCE_NAME), ui::Select(D::ID_AVAILABLE_SERVERS, "STAGE1"),
             ui::Select(D::ID_AVAILABLE_CLIENTS, "WS01"), ui::Select(D::ID_AVAILABLE_CLIENTS, "WORKSTAT", true),
             ui::Click(D::ID_ADD), ui::Select(D::ID_AVAILABLE_SERVERS, "RELAY1"),
             ui::Select(D::ID_AVAILABLE_CLIENTS, "WS10"), ui::Click(D::ID_ADD),
             ui::Select(D::ID_AVAILABLE_SERVERS, "STAGE2"), ui::Click(D::ID_ADD), ui::Click(IDOK),
             ui::Wait(TFileNameDialog::RESOURCE_NAME), ui::Type(TFileNameDialog::ID_NAME, "LAB"), ui::Click(IDOK)});
  }
  // The editor on LAB, chosen in the main window's list and double-clicked.
  std::vector<std::string> EditLab(std::vector<ui::TStep> steps) {
    // The steps of a test can start inside the editor, since the wait for it is put in front here.
    // The editor is therefore entry 0 of the returned log, and the first Show of a test is usually
    // entry 1.
    steps.insert(steps.begin(), ui::Wait(D::RESOURCE_NAME));
    return Drive(std::move(steps), [&] {
      const HWND list = GetDlgItem(window_->HWindow, ID_DIST_LIST);
      // The -1 starts the search at the first item. The exact form is needed because a search by
      // prefix could also stop at a longer name that begins with LAB.
      const LRESULT lab = SendMessage(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("LAB"));
      // ASSERT returns from the function it is in and so needs one that returns void. That holds
      // for this lambda but not for EditLab itself. Without LAB in the list no click is sent.
      ASSERT_GE(lab, 0);
      SendMessage(list, WM_SETFOCUS, 0, 0);
      SendMessage(list, WM_KV_CLICK, static_cast<WPARAM>(lab), KV_CLICK_DOUBLE);
    });
  }
};

TEST_F(DistListEditorTest, ASavedListHoldsItsServersInNameOrderWithTheirFlagsAndNewClientLists) {
  // A first run that only looks and leaves by Cancel. It shows that choosing a server in 107
  // refills 108 with the clients of that server.
  const std::vector<std::string> shown = Command(
      CM_DIST_LISTS, {ui::Wait(D::RESOURCE_NAME), ui::Show(D::ID_AVAILABLE_SERVERS), ui::Show(D::ID_AVAILABLE_CLIENTS),
                      ui::Select(D::ID_AVAILABLE_SERVERS, "STAGE1"), ui::Show(D::ID_AVAILABLE_CLIENTS), ui::Click(IDCANCEL)});
  const std::vector<std::string> expected = {
      "dialog DLG_EDTDLST \"Distribution List Editor - Untitled\"",
      "show 107 \"RELAY1\" \"STAGE1\" \"STAGE2\"",
      "show 108 \"WS10\"",  // the clients of the first server, chosen at the start
      "show 108 \"WORKSTAT\" \"WS01\" \"WS02\"",  // cut to 8 characters
  };
  EXPECT_EQ(shown, expected);

  // From here on the test is about files. The run above saved nothing, so the numbers in the
  // client list names depend on MakeLab alone.
  MakeLab();
  EXPECT_EQ(ServerRows("LAB.SDF"), (std::vector<TServerRow>{{"RELAY1", "CD000001.CDF", common::SERVER_FLAG_RELAY},
                                                            {"STAGE1", "CD000002.CDF", 0},
                                                            {"STAGE2", "", 0x0100}}));
  // Checks the format without the layout table that ServerRows reads through.
  const TBytes bytes = Bytes("LAB.SDF");
  // Three records and no header, 690 bytes.
  ASSERT_EQ(bytes.size(), 3u * 230);
  // STAGE2 is the third record and starts at 2 * 230 = 460, so its flags are at 687 and 688. The
  // value 0x0100 is stored as 00 01; with the bytes swapped it would read as 1.
  EXPECT_EQ(bytes[2 * 230 + 227], 0x00);
  EXPECT_EQ(bytes[2 * 230 + 228], 0x01) << "the flags word at 227, little-endian";
  EXPECT_EQ(bytes[2 * 230 + 229], 0x00);
  EXPECT_EQ(Clients("CD000001.CDF"), (std::vector<std::string>{"WS10"}));
  // WORKSTAT comes first although WS01 was selected first: the clients keep the order of the list,
  // not of the selection.
  EXPECT_EQ(Clients("CD000002.CDF"), (std::vector<std::string>{"WORKSTAT", "WS01"}));
  EXPECT_TRUE(Bytes("CD000000.CDF").empty()) << "a taken name is left alone";
  EXPECT_EQ(Items(window_->HWindow, ID_DIST_LIST), (std::vector<std::string>{"LAB"})) << "refilled after the editor";
}

// A client list file lives and dies with its server's clients at the moment of saving. STAGE1 is
// emptied and filled again before OK, so its file is rewritten under the same name. Only the
// second run, which saves it empty, deletes the file.
TEST_F(DistListEditorTest, ReopenedListsRewriteTheirClientListsAndDeleteOnesLeftEmpty) {
  ASSERT_NO_FATAL_FAILURE(MakeLab());
  // The editor opens with RELAY1, the first server, selected, so the first answer for the selected
  // clients is WS10. WS02 is added with STAGE1 chosen among the available servers, so it goes to
  // STAGE1.
  const std::vector<std::string> shown = EditLab(
      {ui::Show(D::ID_SELECTED_SERVERS), ui::Show(D::ID_SELECTED_CLIENTS),
       // STAGE1 loses both clients and stays; RELAY1 leaves the list; STAGE2 gets WS02.
       ui::Select(D::ID_SELECTED_SERVERS, "STAGE1"), ui::Select(D::ID_SELECTED_CLIENTS, "WS01"),
       ui::Select(D::ID_SELECTED_CLIENTS, "WORKSTAT", true), ui::Click(D::ID_REMOVE),
       ui::Select(D::ID_SELECTED_SERVERS, "RELAY1"), ui::Click(D::ID_REMOVE), ui::Show(D::ID_SELECTED_SERVERS),
       ui::Show(D::ID_SERVER_COUNT), ui::Select(D::ID_AVAILABLE_SERVERS, "STAGE1"),
       ui::Select(D::ID_AVAILABLE_CLIENTS, "WS02"), ui::Click(D::ID_ADD), ui::Click(IDOK)});
  const std::vector<std::string> expected = {
      "dialog DLG_EDTDLST \"Distribution List Editor - LAB\"",
      "show 102 \"RELAY1\" \"STAGE1\" \"STAGE2\"",
      "show 103 \"WS10\"",
      "show 102 \"STAGE1\" \"STAGE2\"",
      "show 110 \"2\"",
  };
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(ServerRows("LAB.SDF"),
            (std::vector<TServerRow>{{"STAGE1", "CD000002.CDF", 0}, {"STAGE2", "", 0x0100}}))
      << "STAGE1 took WS02 back into its own client list";
  // WORKSTAT and WS01 are gone, so the file was written anew and not added to.
  EXPECT_EQ(Clients("CD000002.CDF"), (std::vector<std::string>{"WS02"}));
  EXPECT_TRUE(fs::exists(Packages("CD000001.CDF"))) << "a server taken out leaves its client list";

  // Takes away the last client of STAGE1. The server stays in the list, but its file name in the
  // record becomes empty as the file is deleted, so the record never names a file that is gone.
  EditLab({ui::Select(D::ID_SELECTED_SERVERS, "STAGE1"), ui::Select(D::ID_SELECTED_CLIENTS, "WS02"),
           ui::Click(D::ID_REMOVE), ui::Click(IDOK)});
  EXPECT_EQ(ServerRows("LAB.SDF"), (std::vector<TServerRow>{{"STAGE1", "", 0}, {"STAGE2", "", 0x0100}}));
  EXPECT_FALSE(fs::exists(Packages("CD000002.CDF"))) << "the client list of a server left without clients";
}

// If the copy kept the client list names of LAB, editing one list would change the clients of the
// other. Saving under another name therefore gives new names; 0 to 2 are taken, so the copy gets
// CD000003 and CD000004.
TEST_F(DistListEditorTest, ACopySavedUnderAnotherNameHasClientListsOfItsOwn) {
  ASSERT_NO_FATAL_FAILURE(MakeLab());
  // WS01 is removed after the copy is made, then saved with plain Save. This shows which files the
  // editor works on after Save As.
  EditLab({ui::MenuPath("File>Save As"), ui::Wait(TFileNameDialog::RESOURCE_NAME),
           ui::Type(TFileNameDialog::ID_NAME, "COPY"), ui::Click(IDOK), ui::Select(D::ID_SELECTED_SERVERS, "STAGE1"),
           ui::Select(D::ID_SELECTED_CLIENTS, "WS01"), ui::Click(D::ID_REMOVE), ui::MenuPath("File>Save"),
           ui::Click(IDCANCEL)});
  EXPECT_EQ(ServerRows("COPY.SDF"), (std::vector<TServerRow>{{"RELAY1", "CD000003.CDF", common::SERVER_FLAG_RELAY},
                                                             {"STAGE1", "CD000004.CDF", 0},
                                                             {"STAGE2", "", 0x0100}}));
  EXPECT_EQ(Clients("CD000004.CDF"), (std::vector<std::string>{"WORKSTAT"})) << "the copy's Save went to its own file";
  EXPECT_EQ(Clients("CD000002.CDF"), (std::vector<std::string>{"WORKSTAT", "WS01"})) << "LAB's client list untouched";
  EXPECT_EQ(ServerRows("LAB.SDF")[1], (TServerRow{"STAGE1", "CD000002.CDF", 0}));
}

// Two passes, one where the list itself can't be written and one where a client list can't. In
// both, neither file may change, since a new client list beside an old server list would leave the
// pair out of step.
TEST_F(DistListEditorTest, ASaveThatFailsKeepsTheEditorItsListAndTheFilesAsTheyWere) {
  ASSERT_NO_FATAL_FAILURE(MakeLab());
  // Taken once, before the loop. Both passes have to leave these bytes as they are, so the second
  // starts from the same state as the first.
  const TBytes list = Bytes("LAB.SDF"), clients = Bytes("CD000002.CDF");
  // A directory where the twin of a file would go makes its write fail.
  for (const char* blocker : {"LAB.$DF", "CD000002.$DF"}) {
    SCOPED_TRACE(blocker);
    fs::create_directory(Packages(blocker));
    // The name in the message is that of the real file, not of its twin. The list's extension
    // appears in small letters, while the client list's name appears as stored in the record.
    const std::string failed = std::string(blocker) == "LAB.$DF" ? "LAB.sdf" : "CD000002.CDF";
    // Adding WS02 to STAGE1 changes the client list, so the save has both files to write. The
    // question at New shows that the list still counts as modified after the failure.
    EditLab({ui::Select(D::ID_AVAILABLE_SERVERS, "STAGE1"), ui::Select(D::ID_AVAILABLE_CLIENTS, "WS02"),
             ui::Click(D::ID_ADD), ui::Click(IDOK),
             ui::ExpectMessageBox("Unable to open file F:\\KELVAN\\PACKAGES\\" + failed + ".\n rc = 0", "Error", IDOK),
             ui::Show(D::ID_SELECTED_CLIENTS), ui::MenuPath("File>New"),
             ui::ExpectMessageBox("\"LAB\" has been modified.  Do you want to save the changes?", "Information",
                                  IDCANCEL),
             ui::Click(IDCANCEL)});
    EXPECT_EQ(Bytes("LAB.SDF"), list);
    EXPECT_EQ(Bytes("CD000002.CDF"), clients);
    // The first blocker has to go before the second pass, or the list's own write would fail again
    // and the case of the client list would not be tested alone.
    fs::remove(Packages(blocker));
  }
}

TEST_F(DistListEditorTest, TheSaveQuestionOfNewAndOpen) {
  // RELAY1 is chosen when the editor opens, so a bare click on Add is enough to make the list
  // modified. No client is selected, so the server comes without clients.
  const std::vector<std::string> shown = Command(
      CM_DIST_LISTS,
      {ui::Wait(D::RESOURCE_NAME), ui::Click(D::ID_ADD), ui::MenuPath("File>New"),
       ui::ExpectMessageBox("\"Untitled\" has been modified.  Do you want to save the changes?", "Information", IDCANCEL),
       ui::Show(D::ID_SELECTED_SERVERS),
       // Yes on an untitled list asks for a name; without one the command stops.
       ui::MenuPath("File>New"),
       ui::ExpectMessageBox("\"Untitled\" has been modified.  Do you want to save the changes?", "Information", IDYES),
       ui::Wait(TFileNameDialog::RESOURCE_NAME), ui::Click(IDCANCEL), ui::Show(D::ID_SELECTED_SERVERS),
       ui::MenuPath("File>New"),
       ui::ExpectMessageBox("\"Untitled\" has been modified.  Do you want to save the changes?", "Information", IDYES),
       ui::Wait(TFileNameDialog::RESOURCE_NAME), ui::Type(TFileNameDialog::ID_NAME, "FIRST"), ui::Click(IDOK),
       ui::Show(D::ID_SELECTED_SERVERS), ui::Click(D::ID_ADD), ui::MenuPath("File>New"),
       ui::ExpectMessageBox("\"Untitled\" has been modified.  Do you want to save the changes?", "Information", IDNO),
       ui::Show(D::ID_SELECTED_SERVERS), ui::Click(IDCANCEL)});
  // A list box with nothing in it is logged as its number alone, so show 102 means that New went
  // through. RELAY1 is still there after Cancel, and after Yes when the name dialog was cancelled.
  // The question after FIRST was saved says Untitled again: New dropped the name along with the
  // servers.
  const std::vector<std::string> expected = {
      "dialog DLG_EDTDLST \"Distribution List Editor - Untitled\"",
      "msgbox \"\\\"Untitled\\\" has been modified.  Do you want to save the changes?\" \"Information\" [Yes/No/Cancel] -> Cancel",
      "show 102 \"RELAY1\"",
      "msgbox \"\\\"Untitled\\\" has been modified.  Do you want to save the changes?\" \"Information\" [Yes/No/Cancel] -> Yes",
      "dialog DLG_FILE \"Save Existing Distribution List\"",
      "show 102 \"RELAY1\"",
      "msgbox \"\\\"Untitled\\\" has been modified.  Do you want to save the changes?\" \"Information\" [Yes/No/Cancel] -> Yes",
      "dialog DLG_FILE \"Save Existing Distribution List\"",
      "show 102",
      "msgbox \"\\\"Untitled\\\" has been modified.  Do you want to save the changes?\" \"Information\" [Yes/No/Cancel] -> No",
      "show 102",
  };
  EXPECT_EQ(shown, expected);
  // Only one RELAY1: the one added after the save was thrown away with No. Its client list name is
  // empty, as no file is made for a server without clients.
  EXPECT_EQ(ServerRows("FIRST.SDF"), (std::vector<TServerRow>{{"RELAY1", "", common::SERVER_FLAG_RELAY}}));
}

// The names in a list file come from outside the editor, and the editor reads, rewrites and
// deletes the files they name. A name that leads out of the packages directory must lead to none
// of these.
TEST_F(DistListEditorTest, ClientListNamesReadFromAListAreUsedOnlyWhenTheyAreClientListNames) {
  PutRecords("CD00001A.CDF", common::CLIENT_ENTRY_LAYOUT, {common::ClientEntry{"WS99"}});
  // Their flags are left at the initial value, 0. RELAY1 would get SERVER_FLAG_RELAY if it were
  // added from the database, so the 0 after the save shows that the flags came from the file.
  common::ServerEntry bad, good;
  codec::CopyText(bad.serverName, "RELAY1");
  codec::CopyText(bad.clientListFile, "..\\CONTROL\\DISTRIB.JAF");
  codec::CopyText(good.serverName, "STAGE1");
  // In small letters, while the file was written in capitals: the check of the name and the
  // opening of the file both ignore case.
  codec::CopyText(good.clientListFile, "cd00001a.cdf");
  PutRecords("LAB.SDF", common::SERVER_ENTRY_LAYOUT, {bad, good});
  // Kept to show at the end that neither the save nor the delete has touched the file that the bad
  // name points at.
  const TBytes control = Bytes("../CONTROL/DISTRIB.JAF");
  // LAB.SDF was written directly to the disk, and EditLab looks for LAB in the window's list,
  // which does not have it until it is filled again.
  window_->FillDistributionLists();

  const std::vector<std::string> shown =
      EditLab({ui::Show(D::ID_SELECTED_CLIENTS), ui::Select(D::ID_SELECTED_SERVERS, "STAGE1"),
               ui::Show(D::ID_SELECTED_CLIENTS), ui::Select(D::ID_AVAILABLE_SERVERS, "RELAY1"),
               ui::Select(D::ID_AVAILABLE_CLIENTS, "WS10"), ui::Click(D::ID_ADD), ui::Click(IDOK)});
  EXPECT_EQ(shown[1], "show 103") << "no clients read through a name that is no client list's";
  EXPECT_EQ(shown[2], "show 103 \"WS99\"");
  // MakeLab did not run here, so CD000000 is free and becomes the new name for RELAY1. The good
  // name is written back as it was read, in small letters.
  EXPECT_EQ(ServerRows("LAB.SDF"), (std::vector<TServerRow>{{"RELAY1", "CD000000.CDF", 0}, {"STAGE1", "cd00001a.cdf", 0}}))
      << "a new client list instead, and the flags as the list file had them";
  EXPECT_EQ(Clients("CD00001A.CDF"), (std::vector<std::string>{"WS99"}));

  // Delete takes the list's client lists, and nothing a name outside them points at.
  PutRecords("LAB.SDF", common::SERVER_ENTRY_LAYOUT, {bad, good});
  // The bad name is back in the list, since the save above had replaced it. This time it is Delete
  // that meets it, and Delete removes files where the save only writes them.
  EditLab({ui::MenuPath("File>Delete"),
           ui::ExpectMessageBox("Are you sure you want to delete \"LAB\"?", "Information", IDYES), ui::Click(IDCANCEL)});
  EXPECT_FALSE(fs::exists(Packages("LAB.SDF")));
  EXPECT_FALSE(fs::exists(Packages("CD00001A.CDF")));
  EXPECT_TRUE(fs::exists(Packages("CD000000.CDF"))) << "not named by the list deleted";
  EXPECT_EQ(Bytes("../CONTROL/DISTRIB.JAF"), control);
}

// A search selects the entry it finds as a click would, so the lists that depend on the selection
// follow it. Add All Servers brings the servers in without clients, which leaves the client added
// later as the only one.
TEST_F(DistListEditorTest, TheFourSearchesShareOneTextAndFindTheFirstEntryByPrefix) {
  const std::vector<std::string> shown = Command(
      CM_DIST_LISTS,
      {ui::Wait(D::RESOURCE_NAME), ui::MenuPath("Add>All Servers"), ui::Show(D::ID_SELECTED_SERVERS),
       ui::MenuPath("Search>Available Servers Database"), ui::Wait(owl::TInputDialog::RESOURCE_NAME),
       ui::Type(owl::TInputDialog::ID_INPUT, "stage"), ui::Click(IDOK), ui::Show(D::ID_AVAILABLE_CLIENTS),
       ui::MenuPath("Search>Selected Servers List"), ui::Wait(owl::TInputDialog::RESOURCE_NAME),
       ui::Show(owl::TInputDialog::ID_INPUT), ui::Type(owl::TInputDialog::ID_INPUT, "stage2"), ui::Click(IDOK),
       ui::MenuPath("Search>Available Clients Database"), ui::Wait(owl::TInputDialog::RESOURCE_NAME),
       ui::Type(owl::TInputDialog::ID_INPUT, "ws0"), ui::Click(IDOK), ui::Click(D::ID_ADD),
       ui::MenuPath("Search>Selected Clients List"), ui::Wait(owl::TInputDialog::RESOURCE_NAME),
       ui::Type(owl::TInputDialog::ID_INPUT, "xyz"), ui::Click(IDOK),
       ui::ExpectMessageBox("\"xyz\" was not found in the Selected Clients List.", "Warning", IDOK),
       ui::Show(D::ID_SELECTED_SERVERS), ui::Show(D::ID_SELECTED_CLIENTS), ui::Click(IDCANCEL)});
  // Capitals and small letters count as equal: ws0 passes over WORKSTAT and stops at WS01. The
  // search for stage2 had selected STAGE2 in the list, yet WS01 goes to STAGE1, because Add takes
  // the server chosen among the available ones. The search for xyz finds nothing and leaves the
  // selection alone. Cancel then closes the changed list without a question.
  const std::vector<std::string> expected = {
      "dialog DLG_EDTDLST \"Distribution List Editor - Untitled\"",
      "show 102 \"RELAY1\" \"STAGE1\" \"STAGE2\"",
      "dialog SD_INPUTDIALOG \"Search Available Servers List\"",
      "show 108 \"WORKSTAT\" \"WS01\" \"WS02\"",  // STAGE1, the first that begins with it
      "dialog SD_INPUTDIALOG \"Search Selected Servers List\"",
      "show 4092 \"stage\"",  // the previous search's text
      "dialog SD_INPUTDIALOG \"Search Available Clients List\"",
      "dialog SD_INPUTDIALOG \"Search Selected Clients List\"",
      "msgbox \"\\\"xyz\\\" was not found in the Selected Clients List.\" \"Warning\" [OK] -> OK",
      "show 102 \"RELAY1\" \"STAGE1\" \"STAGE2\"",
      "show 103 \"WS01\"",  // added to STAGE1, the available server found: the first "ws0"
  };
  EXPECT_EQ(shown, expected);
}

}  // namespace
}  // namespace console::testing
