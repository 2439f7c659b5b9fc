// The job builder end to end, through the headless driver, on a distribution server's volume: the
// job directory it lays down, the job numbers it draws, a Cancel in the middle of a copy, the
// failures that remove the directory again, and the removal that never leaves its directory.
#include "console/jobs/job_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/console_state.h"
#include "console/jobs/copy_file_dialog.h"
#include "console/jobs/job_directory.h"
#include "console/jobs/tests/job_world.h"
#include "console/record_files.h"
#include "platform/dos/dos.h"
#include "platform/win/win.h"

namespace jobs_test {
namespace {

using console::BuildDistributionJob;
using console::ConsoleResult;
using console::g_console;

// Builds real jobs from small packages on the test volume and checks the files, numbers and
// message boxes that come of it. A test writes its package, calls Build, which runs
// BuildDistributionJob inside Drive so that scripted steps can answer its windows, and then reads
// the job directory back as records or bytes. The job counter is shared by the builds within a
// test, and a cancelled or failed build keeps its number, so the expected directory name depends
// on what ran before. This path belongs to the first job after SetUp. Directory removal and path
// shortening are tested by direct calls.
constexpr const char* SD0001 = "\\KELVAN\\JOBS\\SD0001";

class JobBuilderTest : public TJobWorld {
 protected:
  // A package of one distribution list with one server and nothing else.
  common::JobControlRecord WriteBarePackage() {
    const std::string packages(codec::TextOf(g_console.packagesDir));
    WriteRecords(packages + "\\BARE.SDF", common::SERVER_ENTRY_LAYOUT, {Server("SRV1")});
    common::JobControlRecord job;
    job.recordType = common::JOB_RECORD_TYPE_JOB;
    codec::CopyText(job.packageName, "Bare");
    // The extension is in another case than that of the file just written; the list must be found
    // all the same, and its copy in the job is called BARE.SDF.
    codec::CopyText(job.distributionListPath, packages + "\\BARE.sdf");
    return job;
  }

  ConsoleResult Build(const common::JobControlRecord& job, std::vector<ui::TStep> steps, std::uint16_t& number) {
    // Starts at a value that no test expects, so a run in which the builder never returned cannot
    // pass for success.
    ConsoleResult rc = -99;
    Drive(std::move(steps), [&] { rc = BuildDistributionJob(MainWindow(), "KR0000", job, number); });
    return rc;
  }

  // Lists files, not directories: an empty job directory would not show here, which is why the
  // tests that need the directory itself gone also ask Exists.
  std::vector<std::string> Jobs() { return FilesBelow("\\KELVAN\\JOBS"); }
};

TEST_F(JobBuilderTest, LaysDownTheWholeJobDirectory) {
  const common::JobControlRecord job = WriteOfficePackage();
  // Gives the build a current directory to preserve; the end of the test checks that it is still
  // this one.
  ASSERT_EQ(dos::ChangeDirectory("\\KELVAN\\PACKAGES"), dos::DOS_OK);
  std::uint16_t number = 0;
  ASSERT_EQ(Build(job, {ui::Wait("DLG_COPYFILE")}, number), 0);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(JobCounter(), 1u);

  // The names come back sorted and are compared as a whole, so one file too many fails the test
  // just as a missing one does.
  EXPECT_EQ(FilesBelow(SD0001),
            (std::vector<std::string>{"CDF0000.CDF", "CDF0001.CDF", "FILES\\00000000", "FILES\\00000001",
                                      "FILES\\00000002", "INSTALL.KVA", "LIST.SDF", "SD0001.JCF", "SD0001.SCF"}));

  auto control = ReadRecords("\\KELVAN\\JOBS\\SD0001\\SD0001.JCF", common::JOB_CONTROL_LAYOUT);
  ASSERT_EQ(control.size(), 1u);
  EXPECT_EQ(control[0].recordType, common::JOB_RECORD_TYPE_JOB);
  EXPECT_EQ(control[0].flags, common::JOB_FLAG_PUSH);
  EXPECT_EQ(codec::TextOf(control[0].packageName), "Office Suite");
  EXPECT_EQ(codec::TextOf(control[0].distributionServer), "DIST");
  // The control record names the job's own copies, without a drive letter and in upper case: the
  // package said "LIST.sdf" and "install.kva".
  EXPECT_EQ(codec::TextOf(control[0].distributionListPath), "\\KELVAN\\JOBS\\SD0001\\LIST.SDF");
  EXPECT_EQ(codec::TextOf(control[0].contentsListPath), "\\KELVAN\\JOBS\\SD0001\\SD0001.SCF");
  EXPECT_EQ(codec::TextOf(control[0].scriptPath), "\\KELVAN\\JOBS\\SD0001\\INSTALL.KVA");

  auto servers = ReadRecords("\\KELVAN\\JOBS\\SD0001\\LIST.SDF", common::SERVER_ENTRY_LAYOUT);
  // Stops the test here on a wrong count, because the loop below indexes three entries.
  ASSERT_EQ(servers.size(), 3u);
  // Client lists are numbered over the servers that have one, not over all servers: SRV1 has none,
  // so SRV2 gets CDF0000 and SRV3 gets CDF0001.
  const char* expected[3][2] = {{"SRV1", ""},
                                {"SRV2", "\\KELVAN\\JOBS\\SD0001\\CDF0000.CDF"},
                                {"SRV3", "\\KELVAN\\JOBS\\SD0001\\CDF0001.CDF"}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(codec::TextOf(servers[i].serverName), expected[i][0]);
    EXPECT_EQ(codec::TextOf(servers[i].clientListFile), expected[i][1]);
  }
  EXPECT_EQ(servers[0].serverFlags, common::SERVER_FLAG_RELAY);  // carried unchanged
  EXPECT_EQ(ReadFile("\\KELVAN\\JOBS\\SD0001\\CDF0000.CDF"), ReadFile("\\KELVAN\\PACKAGES\\CD000000.CDF"));
  EXPECT_EQ(ReadFile("\\KELVAN\\JOBS\\SD0001\\CDF0001.CDF"), ReadFile("\\KELVAN\\PACKAGES\\CD000001.CDF"));
  EXPECT_EQ(ReadFile("\\KELVAN\\JOBS\\SD0001\\INSTALL.KVA"), ReadFile("\\KELVAN\\PACKAGES\\INSTALL.KVA"));

  // The job's contents list points at the copies and keeps where and how each file is received.
  auto contents = ReadRecords("\\KELVAN\\JOBS\\SD0001\\SD0001.SCF", common::CONTENTS_ENTRY_LAYOUT);
  ASSERT_EQ(contents.size(), 3u);
  struct Expected {
    const char* copy;
    const char* target;
    const char* receive;
    std::uint16_t mode;
    const char* source;
  };
  // Copies are numbered in list order, and the original name survives as the target name. APP.EXE
  // and LIB.DLL had an empty target in the package and take their file name for it; README.TXT had
  // only a target. An empty receive path stays empty.
  const Expected files[3] = {
      {"00000000", "APP.EXE", "C:\\OFFICE", common::REPLACE_MODE_REPLACE, "\\KELVAN\\PACKAGES\\KR0000\\DATA\\APP.EXE"},
      {"00000001", "README.TXT", "C:\\OFFICE\\DOC", common::REPLACE_MODE_NOREPLACE, "\\SRC\\README.TXT"},
      {"00000002", "LIB.DLL", "", common::REPLACE_MODE_REPLACE, "\\OTHER\\LIB.DLL"},
  };
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(files[i].copy);
    EXPECT_EQ(codec::TextOf(contents[i].sourceDirectory), "\\KELVAN\\JOBS\\SD0001\\FILES");
    EXPECT_EQ(codec::TextOf(contents[i].fileName), files[i].copy);
    EXPECT_EQ(codec::TextOf(contents[i].targetFileName), files[i].target);
    EXPECT_EQ(codec::TextOf(contents[i].receivePath), files[i].receive);
    EXPECT_EQ(contents[i].replaceMode, files[i].mode);
    EXPECT_EQ(ReadFile(std::string("\\KELVAN\\JOBS\\SD0001\\FILES\\") + files[i].copy), ReadFile(files[i].source));
  }
  std::uint16_t date = 0, time = 0;
  ASSERT_EQ(dos::GetFileDateTime("\\KELVAN\\JOBS\\SD0001\\FILES\\00000000", date, time), dos::DOS_OK);
  // WriteOfficePackage stamped the source with this moment in 1994, so a copy that merely got the
  // time of its creation would fail.
  EXPECT_EQ(date, codec::PackDosDate({1994, 3, 15}));
  EXPECT_EQ(time, codec::PackDosTime({1994, 3, 15, 12, 30, 10}));

  // The console is as it was: its directory, its main window; the copy window goes at the next pump.
  std::string current;
  dos::GetCurrentDirectory(0, current);
  EXPECT_EQ(current, "\\KELVAN\\PACKAGES");
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
  EXPECT_EQ(console::g_copyDialog, nullptr);
  PumpMessages();
  EXPECT_EQ(FindWindow(nullptr, "Copy File Status"), nullptr);
}

// A contents list longer than the reads it is taken in, ending in a cut-off entry: every whole
// entry is copied in order, and the cut-off one ends the list as the end of the file would.
TEST_F(JobBuilderTest, ALongContentsListIsCopiedWholeUpToACutOffEntry) {
  common::JobControlRecord job = WriteBarePackage();
  const std::string packages(codec::TextOf(g_console.packagesDir));
  constexpr std::size_t COUNT = 300;
  std::vector<std::string> names;
  std::vector<common::ContentsEntry> entries;
  dos::MakeDirectory(packages + "\\KR0000");
  dos::MakeDirectory(packages + "\\KR0000\\DATA");
  for (std::size_t i = 0; i < COUNT; ++i) {
    // Adding to 10000 keeps every name equally long, from F10000.DAT to F10299.DAT, and within the
    // eight characters DOS allows before the dot.
    names.push_back("F" + std::to_string(10000 + i) + ".DAT");
    // Each file contains its own name, so a copy that ended up under the wrong number is
    // recognised when it is read back.
    WriteFile(packages + "\\KR0000\\DATA\\" + names.back(), Bytes(names.back()));
    common::ContentsEntry entry;
    codec::CopyText(entry.sourceDirectory, "DATA");
    codec::CopyText(entry.fileName, names.back());
    entries.push_back(entry);
  }
  WriteRecords(packages + "\\LONG.SCF", common::CONTENTS_ENTRY_LAYOUT, entries);
  TBytes list = ReadFile(packages + "\\LONG.SCF");
  // The file now holds 300 entries and a half. The filler is not zero, so the tail cannot pass for
  // empty padding.
  list.resize(list.size() + common::CONTENTS_ENTRY_LAYOUT.size / 2, 'A');
  WriteFile(packages + "\\LONG.SCF", list);
  codec::CopyText(job.contentsListPath, "LONG.SCF");

  std::uint16_t number = 0;
  ASSERT_EQ(Build(job, {ui::Wait("DLG_COPYFILE")}, number), 0);
  auto contents = ReadRecords("\\KELVAN\\JOBS\\SD0001\\SD0001.SCF", common::CONTENTS_ENTRY_LAYOUT);
  ASSERT_EQ(contents.size(), COUNT);
  for (std::size_t i = 0; i < COUNT; ++i) {
    SCOPED_TRACE(names[i]);
    // The entries were written without a target name, so the file name has to turn up here.
    EXPECT_EQ(codec::TextOf(contents[i].targetFileName), names[i]);
    // Eight digits and the closing zero; the index stays below 300, so the names run from 00000000
    // to 00000299.
    char copy[9];
    std::snprintf(copy, sizeof copy, "%08zu", i);
    EXPECT_EQ(Text(ReadFile(std::string(SD0001) + "\\FILES\\" + copy)), names[i]);
  }
}

TEST_F(JobBuilderTest, JobNumbersRunFromOneTo65535AndABarePackageGetsItsListAlone) {
  const common::JobControlRecord job = WriteBarePackage();
  struct Case {
    std::uint32_t counter;
    std::uint16_t number;
    const char* name;
  };
  // The number is the counter plus one, and the directory name shows it as four hexadecimal
  // digits: 41 gives 42, which is 2A, hence SD002A. After 65535 the numbers start again at 1,
  // leaving out 0.
  for (const Case& c : {Case{0, 1, "SD0001"}, Case{41, 42, "SD002A"}, Case{65535, 1, "SD0001"}}) {
    SCOPED_TRACE(c.counter);
    // The first and the last case both draw number 1, and the builder refuses a directory that
    // already exists.
    std::filesystem::remove_all(HostPath("\\KELVAN\\JOBS\\SD0001"));
    SetJobCounter(c.counter);
    std::uint16_t number = 0;
    ASSERT_EQ(Build(job, {ui::Wait("DLG_COPYFILE")}, number), 0);
    EXPECT_EQ(number, c.number);
    EXPECT_EQ(JobCounter(), c.number);
    const std::string dir = std::string("\\KELVAN\\JOBS\\") + c.name;
    EXPECT_EQ(FilesBelow(dir), (std::vector<std::string>{"BARE.SDF", std::string(c.name) + ".JCF"}));
    auto control = ReadRecords(dir + "\\" + c.name + ".JCF", common::JOB_CONTROL_LAYOUT);
    ASSERT_EQ(control.size(), 1u);
    // Paths the package left empty stay empty; they must not point to files the job does not have.
    EXPECT_EQ(codec::TextOf(control[0].contentsListPath), "");
    EXPECT_EQ(codec::TextOf(control[0].scriptPath), "");
  }
}

// The copy window's numbers as the build showed them, last value per control.
class TCopyTexts {
 public:
  TCopyTexts() {
    // The spy keeps a pointer to this object, so the object must stay where it is until the
    // destructor has taken the spy out.
    win::SetMessageSpy([this](const win::MessageEvent& e) {
      // For WM_SETTEXT, lParam is the address of the new text. It is copied into a string below
      // because the sender's buffer need not outlast the message.
      if (e.message != WM_SETTEXT || e.lParam == 0) return;
      const int id = GetDlgCtrlID(e.window);
      // Both ends are included and last_ has three places, so these control ids must be three
      // consecutive numbers.
      if (id >= console::TCopyFileDialog::ID_FILE_SIZE && id <= console::TCopyFileDialog::ID_TOTAL_COPIED)
        last_[id - console::TCopyFileDialog::ID_FILE_SIZE] = reinterpret_cast<const char*>(e.lParam);
    });
  }
  ~TCopyTexts() { win::SetMessageSpy(nullptr); }
  // Gives an empty string for a control whose text was never set; the id must lie in the same
  // range as above.
  std::string Last(int id) const { return last_[id - console::TCopyFileDialog::ID_FILE_SIZE]; }

 private:
  std::string last_[3];
};

TEST_F(JobBuilderTest, CancelInTheMiddleOfAFileRemovesTheJobSilently) {
  common::JobControlRecord job = WriteBarePackage();
  const std::string packages(codec::TextOf(g_console.packagesDir));
  // 25 blocks of 4096 bytes make 102400, enough for the copy to be still under way when the Cancel
  // comes after the idle steps.
  WriteFile(packages + "\\BIG.BIN", Pattern(25 * 4096, 7));
  common::ContentsEntry entry;
  codec::CopyText(entry.sourceDirectory, packages);
  codec::CopyText(entry.fileName, "BIG.BIN");
  WriteRecords(packages + "\\BIG.SCF", common::CONTENTS_ENTRY_LAYOUT, {entry});
  codec::CopyText(job.contentsListPath, "BIG.SCF");

  // Has to exist before the build starts, or the file size, which is shown early, would be missed.
  TCopyTexts texts;
  std::uint16_t number = 0;
  // Any message box would stop the run: the cancel shows none.
  EXPECT_EQ(Build(job, {ui::Wait("DLG_COPYFILE"), ui::Idle(5), ui::Click(IDCANCEL)}, number), console::RC_COPY_CANCELLED);
  EXPECT_EQ(texts.Last(console::TCopyFileDialog::ID_FILE_SIZE), "102400");
  // The last progress shown. Strictly between 0 and the full size means that the Cancel fell
  // inside the file, not before or after it.
  const int copied = std::stoi(texts.Last(console::TCopyFileDialog::ID_FILE_COPIED));
  EXPECT_GT(copied, 0);
  EXPECT_LT(copied, 102400);

  EXPECT_EQ(Jobs(), std::vector<std::string>{});
  EXPECT_FALSE(Exists(SD0001));
  EXPECT_EQ(JobCounter(), 1u);
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
  // Building the same package again must succeed, which shows that the Cancel does not carry over
  // into the next copy.
  ASSERT_EQ(Build(job, {ui::Wait("DLG_COPYFILE")}, number), 0);
  EXPECT_EQ(number, 2);  // the cancelled job's number stays used
}

TEST_F(JobBuilderTest, AFailedStepIsShownAndTheJobDirectoryRemoved) {
  // The process's own memory, read from its start, fails to read: a read error, not an end.
  ASSERT_EQ(dos::MapDrive('P', "/proc/self"), dos::DOS_OK);
  const std::string packages(codec::TextOf(g_console.packagesDir));
  // This test writes no CD000000.CDF, so SRV2's client list is the missing file of the first case.
  WriteRecords(packages + "\\TWO.SDF", common::SERVER_ENTRY_LAYOUT, {Server("SRV1"), Server("SRV2", "CD000000.CDF")});
  // The server is written in lower case here, while the console's own is "DIST"; the check must
  // match them regardless of case.
  WriteRecords(packages + "\\DIST.SDF", common::SERVER_ENTRY_LAYOUT, {Server("SRV1"), Server("dist")});
  auto contents = [&](const char* list, const char* dir, const char* name) {
    common::ContentsEntry entry;
    codec::CopyText(entry.sourceDirectory, dir);
    codec::CopyText(entry.fileName, name);
    WriteRecords(packages + "\\" + list, common::CONTENTS_ENTRY_LAYOUT, {entry});
  };
  contents("GONE.SCF", "DATA", "GONE.EXE");
  contents("MEM.SCF", "P:\\", "MEM");

  struct Case {
    const char* what;
    std::uint16_t flags;
    const char* list;
    const char* contentsList;
    ConsoleResult rc;
    const char* box;
  };
  // The two open failures differ in their DOS code: the packages directory exists and only the
  // file is missing, which is 2, whereas KR0000\DATA was never made here, so the path is missing,
  // which is 3. The third case opens its file and fails on reading. The first upgrade case uses
  // the same TWO list, with its client list still missing, yet reports 561, so the upgrade check
  // comes before client lists are opened.
  const Case cases[] = {
      {"a missing client list", 0, "TWO", "", console::RC_OPEN_FAILED,
       "Unable to open file F:\\KELVAN\\PACKAGES\\CD000000.CDF.\n rc = 2"},
      {"a missing package file", 0, "BARE", "GONE.SCF", console::RC_OPEN_FAILED,
       "Unable to open file \\KELVAN\\PACKAGES\\KR0000\\DATA\\GONE.EXE.\n rc = 3"},
      {"a read error", 0, "BARE", "MEM.SCF", console::RC_COPY_FAILED, "Error reading from file P:\\MEM."},
      {"an upgrade to a server with clients", common::JOB_FLAG_OS_UPGRADE | common::JOB_FLAG_PUSH, "TWO", "", 561,
       "A client list is included in the list of servers to be upgraded."},
      {"an upgrade of the distribution server", common::JOB_FLAG_OS_UPGRADE, "DIST", "", 562,
       "The Distribution Server \"DIST\" is in the distribution list and cannot be upgraded from the console."},
  };
  common::JobControlRecord job = WriteBarePackage();
  std::uint32_t counter = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    job.flags = c.flags;
    codec::CopyText(job.distributionListPath, packages + "\\" + c.list + ".SDF");
    codec::CopyText(job.contentsListPath, c.contentsList);
    std::uint16_t number = 0;
    EXPECT_EQ(Build(job, {ui::Wait("DLG_COPYFILE"), ui::ExpectMessageBox(c.box, "Error", IDOK)}, number), c.rc);
    // Runs from 1 to 5 over the cases, because a failed build uses up its number too.
    EXPECT_EQ(number, ++counter);
    EXPECT_EQ(JobCounter(), counter);
    EXPECT_EQ(Jobs(), std::vector<std::string>{});
    EXPECT_TRUE(IsWindowEnabled(MainWindow()));
  }
}

TEST_F(JobBuilderTest, ACopyWindowThatCannotBeMadeFailsTheBuild) {
  // The copy window is the first one the build makes, so the first creation is the one to fail.
  // The steps have no Wait, since that dialog never appears.
  win::FailWindowCreationAt(1);
  std::uint16_t number = 0;
  EXPECT_EQ(Build(WriteBarePackage(), {ui::ExpectMessageBox("Insufficient memory to complete function.", "Error", IDOK)},
                  number),
            console::RC_NO_MEMORY);
  win::FailWindowCreationAt(0);
  EXPECT_EQ(Jobs(), std::vector<std::string>{});
  EXPECT_FALSE(Exists(SD0001));
  EXPECT_TRUE(IsWindowEnabled(MainWindow()));
}

TEST_F(JobBuilderTest, ADirectoryThatIsThereAlreadyIsNeitherUsedNorRemoved) {
  // SetUp left the counter at 0, so the next build draws number 1 and runs into this directory.
  ASSERT_EQ(dos::MakeDirectory(SD0001), dos::DOS_OK);
  WriteFile("\\KELVAN\\JOBS\\SD0001\\OLD.JCF", Bytes("old"));
  std::uint16_t number = 0;
  EXPECT_EQ(Build(WriteBarePackage(), {ui::ExpectMessageBox("Unable to create directory \\KELVAN\\JOBS\\SD0001.", "Error", IDOK)},
                  number),
            console::RC_DIR_NOT_CREATED);
  // The number is drawn before the directory is made, so the caller gets it even though the build
  // fails.
  EXPECT_EQ(number, 1);
  // Cleaning up after a failure must be limited to a directory the build made itself; otherwise
  // OLD.JCF would be gone.
  EXPECT_EQ(FilesBelow(SD0001), std::vector<std::string>{"OLD.JCF"});
}

TEST_F(JobBuilderTest, RemovalStaysInsideItsDirectoryAndReportsWhatIsLeft) {
  const std::string job = "\\KELVAN\\JOBS\\SD0009";
  // The empty suffix makes the job directory itself, and each parent comes before what lies inside
  // it.
  for (const char* dir : {"", "\\FILES", "\\SUB", "\\SUB\\DEEP"}) ASSERT_EQ(dos::MakeDirectory(job + dir), dos::DOS_OK);
  WriteFile(job + "\\SD0009.JCF", Bytes("jcf"));
  WriteFile(job + "\\FILES\\00000000", Bytes("data"));
  WriteFile(job + "\\SUB\\DEEP\\X", Bytes("x"));
  // A read-only file must not hold up the removal: neither it nor its directories may appear among
  // what is left.
  ASSERT_EQ(dos::SetFileAttributes(job + "\\SUB\\DEEP\\X", dos::ATTR_READONLY), dos::DOS_OK);
  // The witness: all the links below lead to this file or its directory, so it would vanish if the
  // removal followed one of them.
  WriteFile("\\KELVAN\\PACKAGES\\KEEP.TXT", Bytes("keep"));
  std::filesystem::create_directory_symlink(HostPath("\\KELVAN\\PACKAGES"), HostPath(job + "\\LINKDIR"));
  std::filesystem::create_symlink(HostPath("\\KELVAN\\PACKAGES\\KEEP.TXT"), HostPath(job + "\\LINKFILE"));
  std::filesystem::create_directory_symlink(HostPath("\\KELVAN\\PACKAGES"), HostPath("\\KELVAN\\JOBS\\SD000A"));

  std::vector<std::string> left;
  EXPECT_NE(console::RemoveJobDirectory(job, &left), 0);
  const std::string full = std::string{drive_, ':'} + job;
  // The links stay, and therefore so does the directory that holds them, which is reported last.
  // The paths carry the drive letter although the caller gave none.
  EXPECT_EQ(left, (std::vector<std::string>{full + "\\LINKDIR", full + "\\LINKFILE", full}));
  EXPECT_EQ(FilesBelow(job), (std::vector<std::string>{"LINKDIR", "LINKFILE"}));
  EXPECT_EQ(Text(ReadFile("\\KELVAN\\PACKAGES\\KEEP.TXT")), "keep");

  // A job directory that is itself a link is not emptied through it.
  left.clear();
  EXPECT_NE(console::RemoveJobDirectory("\\KELVAN\\JOBS\\SD000A", &left), 0);
  // Only the link is reported, and nothing from behind it.
  EXPECT_EQ(left, (std::vector<std::string>{std::string{drive_, ':'} + "\\KELVAN\\JOBS\\SD000A"}));
  EXPECT_TRUE(Exists("\\KELVAN\\PACKAGES\\KEEP.TXT"));

  // The list of leftovers may be omitted. A directory that does not exist counts as a failure, not
  // as already removed.
  EXPECT_NE(console::RemoveJobDirectory("\\KELVAN\\JOBS\\SD00FF"), 0);  // not there
}

TEST(ShortPathText, LongPathsKeepTheirEndsCutAtBackslashes) {
  struct Case {
    const char* path;
    const char* shown;
  };
  // A text of 50 characters is shown whole; one of 52 keeps 21 at each end around the 7 of " . . .
  // ". An end that contains a backslash is shortened to it: in the second case the first 21
  // characters, "F:\KELVAN\PACKAGES\KR", lose "KR", and the last 21, "BDIRECTORY\MORE\X.EXE",
  // shrink to "\MORE\X.EXE". The last two texts have no backslash and show the plain cut and the
  // limit.
  const Case cases[] = {
      {"F:\\KELVAN\\PACKAGES\\KR0000\\DATA\\APP.EXE", "F:\\KELVAN\\PACKAGES\\KR0000\\DATA\\APP.EXE"},
      {"F:\\KELVAN\\PACKAGES\\KR0000\\DATA\\SUBDIRECTORY\\MORE\\X.EXE", "F:\\KELVAN\\PACKAGES\\ . . . \\MORE\\X.EXE"},
      {"F:\\KELVAN\\JOBS\\SD0001\\FILES\\DEEPER\\AND\\DEEPER\\STILL\\00000000",
       "F:\\KELVAN\\JOBS\\ . . . \\STILL\\00000000"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ", "ABCDEFGHIJKLMNOPQRSTU . . . FGHIJKLMNOPQRSTUVWXYZ"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWX"},
  };
  for (const Case& c : cases) EXPECT_EQ(console::ShortPathText(c.path), c.shown) << c.path;
}

}  // namespace
}  // namespace jobs_test
