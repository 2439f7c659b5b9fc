// OS-upgrade jobs through the headless driver: the settings dialog (its defaults, its checks in
// order, the controls it greys), the UPGRD.DAT it writes, and the job the builder lays down from
// a small installation image, whose file list has a selected row across the first chunk's end.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "console/console_state.h"
#include "console/jobs/job_builder.h"
#include "console/jobs/tests/job_world.h"
#include "console/jobs/upgrade.h"
#include "console/jobs/upgrade_contents.h"
#include "console/jobs/upgrade_dialog.h"
#include "platform/dos/dos.h"
#include "platform/win/win.h"

namespace jobs_test {
namespace {

using console::ConsoleResult;
using console::g_console;
using console::TUpgradeDialog;
using D = TUpgradeDialog;

// The tests work on three levels: the settings dialog alone, the dialog together with the settings
// file it leads to, and a whole build in which the dialog opens while the copy window is up.
// Scripted steps fill in the dialog, and the result code, the written bytes and the files left on
// the drive are then compared. Required supplies the least input that OK accepts, and each case
// adds its own steps after it. Row and WriteImageFile make up the installation image, which must
// be in place before a build starts.
constexpr const char* SD0001 = "\\KELVAN\\JOBS\\SD0001";
constexpr const char* IMAGE_LIST = "\\IMAGE\\KELVARO.40\\ENGLISH\\________\\FILES.DAT";
// The odd capitals in VeRsIoN= matter: a header that spells it VERSION= is refused as a bad image.
constexpr const char* HEADER = "MASTER DATA FILE  VeRsIoN=4.01 (c)\r\n";

// The fields every accepted dialog needs, typed as the administrator would.
std::vector<ui::TStep> Required(std::string source = "\\IMAGE\\") {
  // The address is among the required fields because the dialog opens with the secondary role
  // chosen, and that role needs it.
  return {ui::Type(D::ID_SOURCE_PATH, std::move(source)), ui::Type(D::ID_TREE_NAME, "KV_TREE"),
          ui::Type(D::ID_ORGANIZATION, "ACME"), ui::Type(D::ID_ADDRESS, "0A1B2C3D")};
}

std::vector<ui::TStep> Concat(std::initializer_list<std::vector<ui::TStep>> parts) {
  std::vector<ui::TStep> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// One row of the file list: fields 0, 2, 3, 4 and 6 as given, the rest empty, each ending in a comma.
std::string Row(std::string name, std::string fileClass, std::string directory, std::string newName = "",
                std::string selected = "", std::string field7 = "") {
  // Eight values are given and the language leaves the other eleven empty, so a row has 19 commas.
  // Field 7 serves to stretch a row to a wanted length.
  const std::string fields[19] = {name, "", fileClass, directory, newName, "", selected, field7};
  std::string row;
  for (const std::string& field : fields) row += field + ",";
  return row + "\r\n";
}

class UpgradeTest : public TJobWorld {
 protected:
  void SetUp() override {
    TJobWorld::SetUp();
    // With this mask an ordinary new file would be readable by group and others, so the owner-only
    // permissions tested below must come from the code that creates the file. The mask belongs to
    // the whole process, hence the restore in TearDown.
    previousMask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(previousMask_);
    TJobWorld::TearDown();
  }

  // A given `shown` fills the controls when the dialog opens, and `info` receives the settings on
  // OK. The result starts at 0, neither IDOK nor IDCANCEL, so a run that stops early matches no
  // expectation.
  int RunDialog(std::vector<ui::TStep> steps, console::UpgradeInfo& info, const console::UpgradeInfo* shown = nullptr) {
    int result = 0;
    Drive(std::move(steps), [&] { result = application_->ExecDialog(new TUpgradeDialog(main_, info, shown)); });
    return result;
  }

  // GetUpgradeInformation for a directory of its own; the UPGRD.DAT it wrote, as text.
  std::string WriteThroughDialog(std::vector<ui::TStep> steps, int expected = IDOK) {
    // The result is ignored because a test that loops over cases finds the directory there from
    // the second case on. The old file is deleted so that a run which writes nothing cannot pass
    // on the previous case's text.
    dos::MakeDirectory("\\KELVAN\\JOBS\\T");
    dos::DeleteFile("\\KELVAN\\JOBS\\T\\UPGRD.DAT");
    char source[console::UPGRADE_SOURCE_ROOM] = {};
    int result = 0;
    Drive(std::move(steps), [&] { result = console::GetUpgradeInformation(MainWindow(), "\\KELVAN\\JOBS\\T", source); });
    EXPECT_EQ(result, expected);
    // Kept aside because the source path comes back through the buffer, separately from the text
    // of the file.
    source_ = source;
    return Exists("\\KELVAN\\JOBS\\T\\UPGRD.DAT") ? Text(ReadFile("\\KELVAN\\JOBS\\T\\UPGRD.DAT")) : "";
  }

  // An upgrade package of one server, Push chosen.
  common::JobControlRecord WriteUpgradePackage() {
    const std::string packages(codec::TextOf(g_console.packagesDir));
    WriteRecords(packages + "\\UPG.SDF", common::SERVER_ENTRY_LAYOUT, {Server("SRV1")});
    common::JobControlRecord job;
    job.recordType = common::JOB_RECORD_TYPE_JOB;
    // Push is set on purpose, so that a test can see the build drop it.
    job.flags = common::JOB_FLAG_OS_UPGRADE | common::JOB_FLAG_PUSH;
    codec::CopyText(job.packageName, "Upgrade 4.01");
    // The list was written as UPG.SDF; the lower-case ending relies on DOS names ignoring case.
    codec::CopyText(job.distributionListPath, packages + "\\UPG.sdf");
    return job;
  }

  // The build with the dialog filled and accepted, then the copy window, then `more`.
  ConsoleResult BuildUpgrade(std::vector<ui::TStep> more = {}) {
    std::uint16_t number = 0;
    ConsoleResult rc = -99;
    // The copy window comes up first and the settings dialog opens during the build, so the two
    // waits must stand in this order. Message boxes that a case expects follow the click on OK.
    auto steps = Concat({{ui::Wait("DLG_COPYFILE"), ui::Wait("DLG_KRUPGD")}, Required(), {ui::Click(IDOK)}, more});
    Drive(std::move(steps), [&] { rc = console::BuildDistributionJob(MainWindow(), "KR0000", WriteUpgradePackage(), number); });
    return rc;
  }

  // A file of the image, its directories made as needed.
  void WriteImageFile(std::string_view path, const TBytes& bytes) {
    // The search starts at 1 to skip the leading backslash: \IMAGE\TOP\X makes \IMAGE and then
    // \IMAGE\TOP. Directories that exist already are no obstacle, since the result is not looked
    // at.
    for (std::size_t cut = path.find('\\', 1); cut != std::string_view::npos; cut = path.find('\\', cut + 1))
      dos::MakeDirectory(path.substr(0, cut));
    WriteFile(path, bytes);
  }

  mode_t previousMask_ = 0;
  std::string source_;
};

TEST_F(UpgradeTest, DefaultsRefuseOkWithTheirErrorsInOrderUntilTheRequiredFieldsAreGiven) {
  console::UpgradeInfo info;
  // One click on OK brings all three messages, so the checks do not stop at the first failure. The
  // dialog stays open and accepts the same click once the fields are filled.
  const int result = RunDialog(
      Concat({{ui::Wait("DLG_KRUPGD"), ui::Click(IDOK),
               ui::ExpectMessageBox("Secondary servers require the Single Reference Server Address.", "Error", IDOK),
               ui::ExpectMessageBox("The Kelvaro Source Path is required.", "Error", IDOK),
               ui::ExpectMessageBox("The Company Name and Directory Tree Name are required.", "Error", IDOK)},
              Required("F:\\IMAGE\\"), {ui::Click(IDOK)}}),
      info);
  ASSERT_EQ(result, IDOK);
  EXPECT_STREQ(info.sourcePath, "F:\\IMAGE");  // its trailing backslash taken off
  // Entry 4 of the zone list goes with MST and offset 7, which the settings file shows as MST7MDT.
  EXPECT_EQ(info.timeZone, 4);
  EXPECT_STREQ(info.standardAbbreviation, "MST");
  EXPECT_STREQ(info.offset, "7");
  EXPECT_EQ(info.secondary, 1);
  EXPECT_EQ(info.serverRole, 0);
  EXPECT_EQ(info.daylightOn, 1);
  EXPECT_EQ(info.daylightOff, 0);
  // Index 0 in each list means JANUARY, SUNDAY and 1:00, the values that stand in the file when
  // nobody touches these controls.
  for (const console::UpgradeTimeEntry* time : {&info.start, &info.end}) {
    EXPECT_EQ(time->month, 0);
    EXPECT_EQ(time->day, 0);
    EXPECT_EQ(time->hour, 0);
    EXPECT_EQ(time->first, 1);
    EXPECT_EQ(time->last, 0);
  }
}

TEST_F(UpgradeTest, EachRefusedSettingShowsItsMessageAndKeepsTheDialogOpen) {
  // Two names of 121 characters make exactly the limit of 242; one more letter goes over it.
  const std::string name121(121, 'A');
  console::UpgradeInfo mixed;  // a record whose lists are partly unselected
  // The secondary role keeps the address control enabled, which the required steps type into.
  mixed.secondary = 1;
  mixed.timeZone = 2;
  // The values run month, day, first, last, hour. The end time therefore has a month and a day but
  // no hour, the single gap in this record.
  mixed.start = {0, 0, 1, 0, 0};
  mixed.end = {9, 0, 1, 0, -1};
  // The end hour is filled in here so that the missing start month is the one thing wrong; noZone
  // does the same for the time zone.
  console::UpgradeInfo noMonth = mixed;
  noMonth.start.month = -1;
  noMonth.end.hour = 0;
  console::UpgradeInfo noZone = mixed;
  noZone.end.hour = 0;
  noZone.timeZone = -1;
  struct Case {
    const char* what;
    std::vector<ui::TStep> steps;
    const console::UpgradeInfo* shown;
    const char* box;  // empty: accepted
  };
  // SetText puts a text in whole, as a paste does, so for the pasted values it is the check at OK
  // that must find the bad character.
  const Case cases[] = {
      {"242 characters of names", {ui::SetText(D::ID_ORGANIZATION, name121), ui::Type(D::ID_SUB_ORGANIZATION_1, name121)},
       nullptr, ""},
      {"243 characters of names",
       {ui::SetText(D::ID_ORGANIZATION, name121), ui::Type(D::ID_SUB_ORGANIZATION_1, name121 + "B")}, nullptr,
       "The Company and Sub-Organization names combined has exceeded max length of 242!"},
      {"sub-organizations 1 and 3", {ui::Type(D::ID_SUB_ORGANIZATION_1, "S1"), ui::Type(D::ID_SUB_ORGANIZATION_3, "S3")},
       nullptr, "The second Sub-Organization must be filled in before the third"},
      {"sub-organization 2 alone", {ui::Type(D::ID_SUB_ORGANIZATION_2, "S2")}, nullptr,
       "The first Sub-Organization must be filled in before the second!"},
      {"a start month without an end hour", {}, &mixed,
       "Either pick all or none of the Daylight Savings time components!"},
      {"the other lists without a start month", {}, &noMonth,
       "Either pick all or none of the Daylight Savings time components!"},
      {"no time zone", {}, &noZone, "You need to pick a Time Zone!"},
      {"a pasted tree name", {ui::SetText(D::ID_TREE_NAME, "KV TREE")}, nullptr,
       "The Directory Tree Name holds a character that is not allowed."},
      {"a pasted address", {ui::SetText(D::ID_ADDRESS, "0X12")}, nullptr,
       "The Single Reference Server Address holds a character that is not allowed."},
      {"a pasted source path", {ui::SetText(D::ID_SOURCE_PATH, "F:\\IMAGE/X")}, nullptr,
       "The Kelvaro Source Path holds a character that is not allowed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::UpgradeInfo info;
    // The case's steps come after the required ones, so they can replace a valid value with a bad
    // one.
    std::vector<ui::TStep> steps = Concat({{ui::Wait("DLG_KRUPGD")}, Required(), c.steps, {ui::Click(IDOK)}});
    if (*c.box != '\0') {
      steps.push_back(ui::ExpectMessageBox(c.box, "Error", IDOK));
      // Cancel still finding the dialog, and giving the result, proves that the refused OK did not
      // close it.
      steps.push_back(ui::Click(IDCANCEL));
    }
    EXPECT_EQ(RunDialog(steps, info, c.shown), *c.box != '\0' ? IDCANCEL : IDOK);
  }
}

TEST_F(UpgradeTest, TheRadiosGreyTheAddressAndTheDaylightControls) {
  std::vector<std::vector<int>> disabled;  // at each Help click
  onHelp_ = [&] {
    HWND dialog = FindWindow(nullptr, "Kelvaro Upgrade Information");
    std::vector<int> ids;
    // The last two, 2122 and 2133, must stay enabled in every state. The ids are collected in this
    // order, which the expected lists have to follow.
    for (int id : {1000, 1001, 1004, 1008, 2132, 2134, 2136, 2143, 2122, 2133})
      if (!IsWindowEnabled(GetDlgItem(dialog, id))) ids.push_back(id);
    disabled.push_back(ids);
  };
  console::UpgradeInfo shown;  // opened as single reference server without daylight saving
  shown.timeZone = 11;
  shown.daylightOff = 1;
  console::UpgradeInfo info;
  // Four Help clicks take four snapshots: as opened, after Secondary, after daylight saving is
  // turned on, and after both are turned back.
  EXPECT_EQ(RunDialog({ui::Wait("DLG_KRUPGD"), ui::Click(D::ID_HELP), ui::Check(D::ID_SECONDARY), ui::Click(D::ID_HELP),
                       ui::Check(D::ID_DAYLIGHT_YES), ui::Click(D::ID_HELP), ui::Check(D::ID_SINGLE_REFERENCE),
                       ui::Check(D::ID_DAYLIGHT_NO), ui::Click(D::ID_HELP), ui::Click(IDCANCEL)},
                      info, &shown),
            IDCANCEL);
  const std::vector<int> all = {1000, 1001, 1004, 1008, 2132, 2134, 2136, 2143};
  // Controls 1000 and 2132 follow the server role and the other six follow daylight saving, so
  // choosing Secondary alone frees two of the eight.
  const std::vector<int> daylight = {1001, 1004, 1008, 2134, 2136, 2143};
  EXPECT_EQ(disabled, (std::vector<std::vector<int>>{all, daylight, {}, all}));
}

TEST_F(UpgradeTest, AFilledDialogWritesTheseExactBytesForItsOwnerOnly) {
  const std::string text = WriteThroughDialog(Concat(
      {{ui::Wait("DLG_KRUPGD")}, Required("\\IMAGE\\"),
       {ui::Type(D::ID_SUB_ORGANIZATION_1, "SALES"), ui::Type(D::ID_PASSWORD, "pa55 word!"),
        ui::Select(D::ID_TIME_ZONE, "GMT - Europe, Greenwich Mean Time"), ui::Select(D::ID_START_MONTH, "MARCH"),
        ui::Select(D::ID_START_DAY, "SUNDAY"), ui::Check(D::ID_START_LAST), ui::Select(D::ID_START_HOUR, "2:00"),
        ui::Select(D::ID_END_MONTH, "OCTOBER"), ui::Select(D::ID_END_DAY, "31"), ui::Select(D::ID_END_HOUR, "24:00"),
        ui::Click(IDOK)}}));
  // No step chooses first or last for the end time, so it keeps FIRST, even beside a day of the
  // month. The hour texts gain :00, turning 2:00 into 2:00:00. The sub-organization appears in DN
  // but not in TADMIN.
  EXPECT_EQ(text,
            "TNAME KV_TREE 0\r\n"
            "TZONE GMT0BST\r\n"
            "DTOFFSET 3600\r\n"
            "DSTAT ON\r\n"
            "TTYPE SECONDARY\r\n"
            "TADDR 0A1B2C3D\r\n"
            "TPASS pa55 word!\r\n"
            "DSTART '(MARCH SUNDAY LAST 2:00:00)'\r\n"
            "DEND '(OCTOBER 31 FIRST 24:00:00)'\r\n"
            "TADMIN CN=ADMIN.O=ACME\r\n"
            "DN OU=SALES.O=ACME\r\n");
  EXPECT_EQ(source_, "\\IMAGE");
  const auto permissions = std::filesystem::status(HostPath("\\KELVAN\\JOBS\\T\\UPGRD.DAT")).permissions();
  // The file holds the password as plain text, so nobody but its owner may read it.
  EXPECT_EQ(permissions, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(UpgradeTest, ZonesRolesDaylightAndContextsWriteTheirLines) {
  struct Case {
    const char* what;
    std::vector<ui::TStep> steps;
    std::vector<std::string> lines;  // each must be in the file
  };
  // The single reference server writes an empty TADDR although an address was typed. With daylight
  // saving off, both date lines and the MDT of the zone are still written. Sub-organizations come
  // out innermost first: S1, S2, S3 become OU=S3.OU=S2.OU=S1.
  const Case cases[] = {
      {"zone 9", {ui::Select(D::ID_TIME_ZONE, "MET - Europe, Mid European Time")},
       {"TZONE MET-1MEST\r\n", "DTOFFSET 01:00:00 AHEAD\r\n"}},
      {"zone 10", {ui::Select(D::ID_TIME_ZONE, "IST - Indian Time")}, {"TZONE IST-5:30\r\n", "DTOFFSET 0\r\n"}},
      {"zone 11", {ui::Select(D::ID_TIME_ZONE, "JST - Japan Time")}, {"TZONE JST-9\r\n", "DTOFFSET 0\r\n"}},
      {"zone 12", {ui::Select(D::ID_TIME_ZONE, "EST - Australian Eastern Time")}, {"TZONE EST-10ESuT\r\n"}},
      {"a single reference server",
       {ui::Check(D::ID_SINGLE_REFERENCE)},
       {"TNAME KV_TREE 1\r\n", "TTYPE SINGLE\r\n", "TADDR \r\n"}},
      {"daylight saving off",
       {ui::Check(D::ID_DAYLIGHT_NO)},
       {"DSTAT OFF\r\n", "DSTART '(JANUARY SUNDAY FIRST 1:00:00)'\r\n", "DEND '(JANUARY SUNDAY FIRST 1:00:00)'\r\n",
        "TZONE MST7MDT\r\n"}},
      {"no sub-organization", {}, {"TADMIN CN=ADMIN.O=ACME\r\nDN O=ACME\r\n"}},
      {"three sub-organizations",
       {ui::Type(D::ID_SUB_ORGANIZATION_1, "S1"), ui::Type(D::ID_SUB_ORGANIZATION_2, "S2"),
        ui::Type(D::ID_SUB_ORGANIZATION_3, "S3")},
       {"DN OU=S3.OU=S2.OU=S1.O=ACME\r\n"}},
      {"two sub-organizations",
       {ui::Type(D::ID_SUB_ORGANIZATION_1, "S1"), ui::Type(D::ID_SUB_ORGANIZATION_2, "S2")},
       {"DN OU=S2.OU=S1.O=ACME\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = WriteThroughDialog(Concat({{ui::Wait("DLG_KRUPGD")}, Required(), c.steps, {ui::Click(IDOK)}}));
    for (const std::string& line : c.lines) EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
  }
}

TEST_F(UpgradeTest, ListsWithoutASelectionWriteEmptyTextsAndReadNothingOutsideTheirTables) {
  console::UpgradeInfo info;  // all six lists unselected, as "none" leaves them
  info.end = {12, 38, 0, 1, 24};  // one past each table's end
  ASSERT_EQ(dos::MakeDirectory("\\KELVAN\\JOBS\\T"), dos::DOS_OK);
  // Starts at -1 so that the 0 expected below shows the call has set it.
  int dosError = -1;
  ASSERT_EQ(console::WriteUpgradeFile(info, "\\KELVAN\\JOBS\\T", dosError), console::RC_OK);
  EXPECT_EQ(dosError, 0);
  const std::string text = Text(ReadFile("\\KELVAN\\JOBS\\T\\UPGRD.DAT"));
  // An unselected index and one past the end both give an empty text, so the separators, LAST and
  // the :00 that follows the hour are all that remains.
  EXPECT_NE(text.find("\r\nDSTART '(  LAST :00)'\r\nDEND '(  LAST :00)'\r\n"), std::string::npos) << text;
}

TEST_F(UpgradeTest, ASettingsFileThatCannotBeCreatedFailsWithItsMessage) {
  char source[console::UPGRADE_SOURCE_ROOM] = {};
  int result = 0;
  // The directory NONE is not made, so DOS answers 3, path not found. The box comes after the
  // dialog was accepted, and the open failure, not IDOK, is the result.
  Drive(Concat({{ui::Wait("DLG_KRUPGD")}, Required(), {ui::Click(IDOK)},
                {ui::ExpectMessageBox("Unable to open file \\KELVAN\\JOBS\\NONE\\UPGRD.DAT.\n rc = 3", "Error", IDOK)}}),
        [&] { result = console::GetUpgradeInformation(MainWindow(), "\\KELVAN\\JOBS\\NONE", source); });
  EXPECT_EQ(result, console::RC_OPEN_FAILED);
}

TEST_F(UpgradeTest, ResolveImagePathTable) {
  const char* base = console::IMAGE_DIRECTORY;
  struct Case {
    const char* path;
    const char* resolved;
    bool inside;
  };
  const Case cases[] = {
      {"..\\SYSTEM", "KELVARO.40\\ENGLISH\\SYSTEM", true},
      {"..\\..\\X", "KELVARO.40\\X", true},
      {"\\ABS", "\\ABS", false},
      {"SUB", "KELVARO.40\\ENGLISH\\________\\SUB", true},
      {"..\\..\\..\\X", "X", true},
      {"..\\..\\..\\..\\..\\X", "X", true},
      {"..\\..\\..\\", "", true},
      {"..\\..", "KELVARO.40\\ENGLISH\\..", false},
      {"../../../..", "KELVARO.40\\ENGLISH\\________\\../../../..", false},
      {"C:\\X", "KELVARO.40\\ENGLISH\\________\\C:\\X", false},
      {"..\\/ETC", "KELVARO.40\\ENGLISH\\/ETC", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string resolved = console::ResolveImagePath(base, c.path);
    EXPECT_EQ(resolved, c.resolved);
    // The check is made on the resolved path, so steps up that were used up within the image do
    // not count against it.
    EXPECT_EQ(console::StaysInside(resolved), c.inside);
  }
  EXPECT_FALSE(console::StaysInside("/ETC"));
}

TEST_F(UpgradeTest, AnUpgradeJobListsTheSettingsTheFileListAndTheSelectedFilesInOrder) {
  // Rows before the one that crosses byte 16384: unselected ones, then empty lines to fit exactly.
  std::string rows = Row("FIRST.NLM", "ser", "..\\SYSTEM") + Row("\"DOSCLNT.EXE\"", "WS", "..\\CLIENT\\DOS") +
                     Row("SKIPPED.EXE", "WS", "..\\client") + Row("INSTALL.BAT", "", "", "", "Y") +
                     Row("OLD.NAM", "SER", "SUB", "NEW.NAM");
  // A pad row is 123 bytes: 102 of text, 19 commas and the line end. Its class WS leaves it
  // unselected, so no such file is needed.
  const std::string pad = Row("PAD.TXT", "WS", "SUB", "", "", std::string(90, 'p'));
  // The row starts before byte 16384 of the file and ends after the first chunk, which starts
  // after the header line.
  const std::size_t straddleAt = console::IMAGE_CHUNK_SIZE - 10;
  // The header is 36 bytes, so the first chunk ends at 16420 of the file. The straddling row
  // starts at 16374 and is 78 bytes long, ending at 16452.
  const std::string header(HEADER);
  while (header.size() + rows.size() + pad.size() <= straddleAt) rows += pad;
  // Empty lines fill two bytes each, so an odd gap first needs a line of three. Here 131 pad rows
  // leave 17 bytes: 3 for this line and 14 for seven empty ones.
  if ((straddleAt - header.size() - rows.size()) % 2 != 0) rows += ",\r\n";
  while (header.size() + rows.size() < straddleAt) rows += "\r\n";
  ASSERT_EQ(header.size() + rows.size(), straddleAt);
  rows += Row("STRADDLE.DAT", "SER", "..\\..\\..\\TOP", "", "", std::string(30, 's'));
  ASSERT_GT(header.size() + rows.size(), header.size() + console::IMAGE_CHUNK_SIZE);
  while (header.size() + rows.size() < 20000) rows += pad;
  // At 20000 bytes the first chunk is well past, so LAST.NLM proves that reading goes on. The
  // final row has no line end and is not taken, though its class would select it.
  rows += Row("LAST.NLM", "Ser", "..\\SYSTEM") + "NOLINEEND.NLM,,SER,,";
  WriteImageFile(IMAGE_LIST, Bytes(header + rows));

  const std::string image = "\\IMAGE\\KELVARO.40\\ENGLISH\\";
  // INSTALL.BAT has no directory and so lies at the image's root, selected by its Y instead of a
  // class. OLD.NAM is looked for under its new name. Rows that must be skipped have no file here,
  // so taking one would make the build fail.
  const std::vector<std::pair<std::string, TBytes>> files = {
      {image + "SYSTEM\\FIRST.NLM", Pattern(5000, 1)},  {image + "CLIENT\\DOS\\DOSCLNT.EXE", Pattern(300, 2)},
      {"\\IMAGE\\INSTALL.BAT", Bytes("@echo off\r\n")}, {image + "________\\SUB\\NEW.NAM", Pattern(10, 3)},
      {"\\IMAGE\\TOP\\STRADDLE.DAT", Pattern(77, 4)},   {image + "SYSTEM\\LAST.NLM", Pattern(9000, 5)},
  };
  for (const auto& [path, bytes] : files) WriteImageFile(path, bytes);

  ASSERT_EQ(BuildUpgrade(), 0);
  const std::string job(SD0001);
  const std::string filesDir = job + "\\FILES";
  auto control = ReadRecords(job + "\\SD0001.JCF", common::JOB_CONTROL_LAYOUT);
  ASSERT_EQ(control.size(), 1u);
  EXPECT_EQ(control[0].flags, common::JOB_FLAG_OS_UPGRADE);  // Push dropped
  EXPECT_EQ(codec::TextOf(control[0].contentsListPath), job + "\\SD0001.SCF");
  EXPECT_TRUE(Exists(job + "\\UPGRD.DAT"));

  struct Expected {
    std::string directory;
    const char* name;
    std::string receive;
  };
  const std::string receive = "\\KELVAN\\CONTROL\\UPGRADE";
  // The first two entries come from the build itself and the others follow the file list. Only the
  // settings file's receive path has a drive letter. INSTALL.BAT's path ends in a backslash
  // because its directory is empty.
  const std::vector<Expected> expected = {
      {job, "UPGRD.DAT", std::string{drive_, ':'} + receive},
      {filesDir + "\\KELVARO.40\\ENGLISH\\________", "FILES.DAT", receive},
      {filesDir + "\\KELVARO.40\\ENGLISH\\SYSTEM", "FIRST.NLM", receive + "\\FILES\\KELVARO.40\\ENGLISH\\SYSTEM"},
      {filesDir + "\\KELVARO.40\\ENGLISH\\CLIENT\\DOS", "DOSCLNT.EXE",
       receive + "\\FILES\\KELVARO.40\\ENGLISH\\CLIENT\\DOS"},
      {filesDir, "INSTALL.BAT", receive + "\\FILES\\"},
      {filesDir + "\\KELVARO.40\\ENGLISH\\________\\SUB", "NEW.NAM",
       receive + "\\FILES\\KELVARO.40\\ENGLISH\\________\\SUB"},
      {filesDir + "\\TOP", "STRADDLE.DAT", receive + "\\FILES\\TOP"},
      {filesDir + "\\KELVARO.40\\ENGLISH\\SYSTEM", "LAST.NLM", receive + "\\FILES\\KELVARO.40\\ENGLISH\\SYSTEM"},
  };
  auto contents = ReadRecords(job + "\\SD0001.SCF", common::CONTENTS_ENTRY_LAYOUT);
  ASSERT_EQ(contents.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(codec::TextOf(contents[i].sourceDirectory), expected[i].directory);
    EXPECT_EQ(codec::TextOf(contents[i].fileName), expected[i].name);
    EXPECT_EQ(codec::TextOf(contents[i].targetFileName), expected[i].name);
    EXPECT_EQ(codec::TextOf(contents[i].receivePath), expected[i].receive);
    EXPECT_EQ(contents[i].replaceMode, 0);
  }
  EXPECT_EQ(ReadFile(filesDir + "\\KELVARO.40\\ENGLISH\\________\\FILES.DAT"), ReadFile(IMAGE_LIST));
  // The offset of 2 passes over the settings file and the file list, which `files` does not hold.
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(ReadFile(expected[i + 2].directory + "\\" + expected[i + 2].name), files[i].second) << files[i].first;
  // The one extra file is the image's list; UPGRD.DAT lies beside FILES, not below it.
  EXPECT_EQ(FilesBelow(filesDir).size(), files.size() + 1);
}

TEST_F(UpgradeTest, ABadImageOrAFileListNamingAPlaceOutsideFailsAndRemovesTheJob) {
  WriteImageFile("\\IMAGE\\KELVARO.40\\ENGLISH\\SYSTEM\\A.NLM", Bytes("a"));
  // This file and the next stand where steps up would lead: two up from the job's FILES directory
  // is \KELVAN\JOBS, and one up from \IMAGE is the root. Their presence means that a refusal
  // cannot be put down to a missing source.
  WriteFile("\\KELVAN\\JOBS\\O.NLM", Bytes("another job's"));
  WriteFile("\\O.NLM", Bytes("outside the image"));
  struct Case {
    const char* what;
    std::string list;  // the whole FILES.DAT
    ConsoleResult rc;
    std::vector<ui::TStep> boxes;
  };
  const std::string outside = "The installation image's file list names a file outside the image: ";
  // The two header cases end without a box and are told apart by their code alone. A line longer
  // than a chunk counts as a read error, because no line end turns up within the chunk.
  const Case cases[] = {
      {"no version in the header", "MASTER DATA FILE VERSION=4.01\r\n" + Row("A.NLM", "SER", "..\\SYSTEM"),
       console::RC_BAD_IMAGE, {}},
      {"a header without a line end", std::string("MASTER DATA FILE VeRsIoN=4.01") + std::string(200, ' '),
       console::RC_BAD_IMAGE, {}},
      {"an absolute directory", HEADER + Row("A.NLM", "SER", "\\KELVAN\\JOBS"), console::RC_READ_FAILED,
       {ui::ExpectMessageBox(outside + "\\KELVAN\\JOBS\\A.NLM.", "Error", IDOK)}},
      {"a directory ending in a step up", HEADER + Row("O.NLM", "SER", "..\\..\\..\\..\\.."),
       console::RC_READ_FAILED, {ui::ExpectMessageBox(outside + "..\\..\\..\\..\\..\\O.NLM.", "Error", IDOK)}},
      {"a drive", HEADER + Row("A.NLM", "", "C:SYSTEM", "", "Y"), console::RC_READ_FAILED,
       {ui::ExpectMessageBox(outside + "C:SYSTEM\\A.NLM.", "Error", IDOK)}},
      {"a name with a path", HEADER + Row("..\\..\\O.NLM", "SER", ""), console::RC_READ_FAILED,
       {ui::ExpectMessageBox(outside + "..\\..\\O.NLM.", "Error", IDOK)}},
      {"a path too long for its field", HEADER + Row("A.NLM", "SER", std::string(100, 'D')), console::RC_OPEN_FAILED,
       {ui::ExpectMessageBox("Unable to open file \\KELVAN\\JOBS\\SD000*.\n rc = 33", "Error", IDOK)}},
      {"a line longer than a chunk", HEADER + std::string(console::IMAGE_CHUNK_SIZE + 10, 'x') + "\r\n",
       console::RC_READ_FAILED, {ui::ExpectMessageBox("Error reading from file \\IMAGE\\*FILES.DAT.", "Error", IDOK)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one world, and each overwrites the list of the one before.
    WriteImageFile(IMAGE_LIST, Bytes(c.list));
    EXPECT_EQ(BuildUpgrade(c.boxes), c.rc);
    // Only the planted file is left, so the failed job's own files are gone, however far the build
    // had come.
    EXPECT_EQ(FilesBelow("\\KELVAN\\JOBS"), std::vector<std::string>{"O.NLM"});
    EXPECT_EQ(Text(ReadFile("\\KELVAN\\JOBS\\O.NLM")), "another job's");
    // The main window must accept input again after a failure, or the console could not be used
    // further.
    EXPECT_TRUE(IsWindowEnabled(MainWindow()));
  }
}

TEST_F(UpgradeTest, CancellingTheDialogRemovesTheJobSilently) {
  std::uint16_t number = 0;
  ConsoleResult rc = -99;
  // No message box is among the steps, since cancelling is a choice and not an error.
  Drive({ui::Wait("DLG_COPYFILE"), ui::Wait("DLG_KRUPGD"), ui::Click(IDCANCEL)},
        [&] { rc = console::BuildDistributionJob(MainWindow(), "KR0000", WriteUpgradePackage(), number); });
  EXPECT_EQ(rc, IDCANCEL);
  // The job number is handed out before the dialog opens, so the caller receives it even though
  // the job is removed.
  EXPECT_EQ(number, 1);
  EXPECT_EQ(FilesBelow("\\KELVAN\\JOBS"), std::vector<std::string>{});
}

}  // namespace
}  // namespace jobs_test
