// The job lists and job details on rows of REPORTS.DAT, NODES.DAT and ERRORS.DAT: two jobs made by
// the console's own build and submission (the second cancelled), hand-made reports on both sides
// of the node count, error records of a job with and without a report, and a script log with two
// sections of one node and sections of a node whose name is longer than the row's node field.
#include "console/status/job_query_dialog.h"

#include <gtest/gtest.h>

#include <ctime>

#include "common/database_files.h"
#include "console/job_names.h"
#include "console/jobs/cancel_job.h"
#include "console/jobs/job_builder.h"
#include "console/jobs/submission.h"
#include "console/status/status_resources.h"
#include "console/status/tests/status_world.h"
#include "installer/database.h"

namespace status_test {
namespace {

using console::ID_STATUS_DETAILS;
using console::ID_STATUS_HELP;
using console::ID_STATUS_LIST;
using console::JOB_QUERY_ACTIVE;
using console::JOB_QUERY_COMPLETED;
using console::JOB_QUERY_PROBLEM;

// Numbers well away from 1 and 2, which the console gives to the two jobs it builds. Job folders
// are named with the number in four hexadecimal digits, so 0x200 lies in SD0200.
constexpr std::uint16_t ALPHA = 0x100, BETA = 0x101, ORPHAN = 0x200;

// Rows as the dialogs show them: fields at the columns 0, 18, 41 and 48.
const std::string OWN_ACTIVE_ROW = "12/24/26 18:30    Office Suite           LIST     0       0       4";
// The last three numbers are succeeded, failed and total. Cancelling has raised the failed count
// to 4 of 4, which makes the job a completed one.
const std::string OWN_CANCELLED_ROW = "12/24/26 18:30    Office Suite           LIST     0       4       4";
const std::string ALPHA_ROW = "12/24/26 18:30    Alpha                  LAB      1       1       3";
// The package name is cut to the 20 characters of its field, in the middle of "longer".
const std::string BETA_ROW = "12/25/26 09:05    A package name longe   LAB      2       1       3";
// A job with neither report nor control file is shown from zeroed records: time 0, no package, no
// list. The 14 characters of the time and 34 blanks reach column 48, where the counts start. The
// expected 00:00 holds only when local time has no offset from UTC.
const std::string ORPHAN_ROW = "01/01/70 00:00" + std::string(34, ' ') + "  0       0       0";

// Gives each test the same databases and logs. The tests drive the dialogs with scripted steps,
// and each click on Help adds the dialog's current state to seen_, so the entries of seen_ follow
// the order of the Help clicks.
class JobQueryTest : public TStatusWorld {
 protected:
  void SetUp() override {
    TStatusWorld::SetUp();
    // A fatal assertion in the base SetUp leaves only that function, so its failure has to be
    // checked here before going on.
    if (HasFatalFailure()) return;
    // Two jobs the console builds and submits itself; the second is then cancelled.
    const common::JobControlRecord job = WriteOfficePackage();
    // The numbers are expected to run from 1, which the row constants and the item data below rely
    // on.
    for (std::uint16_t expected : {1, 2}) {
      std::uint16_t number = 0;
      std::tm time{};
      // A tm counts years from 1900 and months from 0, so this is 24 December 2026, 18:30, the
      // time in the expected rows.
      time.tm_year = 126, time.tm_mon = 11, time.tm_mday = 24, time.tm_hour = 18, time.tm_min = 30;
      // The steps answer the windows that appear while the lambda runs. An ASSERT inside it leaves
      // the lambda only, not SetUp.
      Drive({ui::Wait("DLG_COPYFILE"), ui::ExpectMessageBox("*has been submitted*", "Information", IDOK)}, [&] {
        ASSERT_EQ(console::BuildDistributionJob(MainWindow(), "KR0000", job, number), 0);
        ASSERT_EQ(number, expected);
        ASSERT_EQ(console::SubmitDistributionJob(MainWindow(), console::QueueJobFilePath(number), time), KR_SUCCESS);
      });
    }
    console::MarkJobCancelled(MainWindow(), 2);

    // The counts are total, succeeded and failed. Here 1 + 1 of 3 nodes have answered, so the job
    // is active; in the next report 2 + 1 reach 3 and the job is completed.
    InsertReport(Report(ALPHA, DEC_24_1830, 3, 1, 1));  // one node still to answer
    InsertReport(Report(BETA, DEC_25_0905, 3, 2, 1));   // all answered
    WriteJob(ALPHA, "Alpha", "F:\\KELVAN\\PACKAGES\\LAB.sdf");
    WriteJob(BETA, "A package name longer than twenty", "LAB.SDF");
    for (const char* name : {"SRV1", "WS01", "WS02"})
      InsertNode(common::ERRORS_DB_FILE, Node(ALPHA, name, name[0] == 'W' ? "SRV2" : "", DEC_24_1830, SCRIPT_FAILED));
    // This job gets an error record but no report and no control file, so the problem list has to
    // cope with both gaps.
    InsertNode(common::ERRORS_DB_FILE, Node(ORPHAN, "WS09", "SRV9", DEC_24_1830, SCRIPT_FAILED));

    // Alpha's nodes; the rows sort by their text, so by time first.
    InsertNode(common::NODES_DB_FILE, Node(ALPHA, "SRV1", "", DEC_25_0905, SCRIPT_OK));
    // Inserted after SRV1 but with an earlier time, so that the expected order can only come from
    // sorting the rows.
    InsertNode(common::NODES_DB_FILE, Node(ALPHA, "WS01", "SRV2", DEC_24_1830, AWAITING));
    // The name has 18 characters, three more than the row shows, and the extra 60 seconds give
    // 18:31.
    InsertNode(common::NODES_DB_FILE, Node(ALPHA, "LONGNODENAME015XYZ", "SRV2", DEC_24_1830 + 60, SCRIPT_FAILED, 7));
    // WS01 has two sections that differ in status, the second with its name in small letters. The
    // section LONGNODENAME015 carries exactly the cut name and the same status as the full one, so
    // a search by the row's text would find the wrong log. SRV1 has no section at all.
    WriteLog(ALPHA, {"++++", "WS01", "23", "first try failed", "++++", "ws01", "24", "waiting",
                     "++++", "LONGNODENAME015", "23", "not this one",
                     "++++", "LONGNODENAME015XYZ", "23", "long name log", "line two",
                     "++++", "SRV2", "16", "server text"});
    SeeOnHelp();
  }

  void RunQuery(std::uint16_t mode, std::vector<ui::TStep> steps) { RunDialog(new console::TJobQueryDialog(main_, mode), std::move(steps)); }
  void RunDetails(std::uint16_t job, std::uint16_t mode, std::vector<ui::TStep> steps) {
    RunDialog(new console::TJobDetailDialog(main_, job, mode), std::move(steps));
  }
};

TEST_F(JobQueryTest, ActiveAndCompletedJobsSplitOnTheAnsweredCount) {
  for (std::uint16_t mode : {JOB_QUERY_ACTIVE, JOB_QUERY_COMPLETED})
    RunQuery(mode, {ui::Wait("DLG_QRYJOB"), ui::Click(ID_STATUS_HELP), ui::Click(IDOK)});
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].caption, "Active Jobs");
  // Each row is paired with its job number as item data, which is how a chosen row leads back to
  // its job.
  EXPECT_EQ(seen_[0].rows, (TListItems{{OWN_ACTIVE_ROW, 1}, {ALPHA_ROW, ALPHA}}));
  // The cancelled job's failed count reached its node count.
  EXPECT_EQ(seen_[1].caption, "Completed Jobs");
  EXPECT_EQ(seen_[1].rows, (TListItems{{OWN_CANCELLED_ROW, 2}, {BETA_ROW, BETA}}));
  EXPECT_EQ(HelpContexts(), (std::vector<UINT_PTR>{185, 200}));
}

TEST_F(JobQueryTest, ProblemJobsListAJobOncePerErrorRecordAndOneWithoutReportAfterItsBoxes) {
  // Both boxes belong to the job without a report: first the failed report lookup, then its
  // missing control file. They are expected before the wait for the dialog, as they come up while
  // the list is being filled.
  RunQuery(JOB_QUERY_PROBLEM, {ui::ExpectMessageBox("RCT GetEqual function failed 4", "Error", IDOK),
                               ui::ExpectMessageBox("Open of F:\\KELVAN\\JOBS\\SD0200\\SD0200.JCF failed!", "Error", IDOK),
                               ui::Wait("DLG_QRYJOB"), ui::Click(ID_STATUS_HELP), ui::Click(IDOK)});
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].caption, "Problem Jobs");
  // Alpha stands here three times because it has three error records, for SRV1, WS01 and WS02.
  EXPECT_EQ(seen_[0].rows, (TListItems{{ALPHA_ROW, ALPHA}, {ALPHA_ROW, ALPHA}, {ALPHA_ROW, ALPHA}, {ORPHAN_ROW, ORPHAN}}));
  EXPECT_EQ(HelpContexts(), std::vector<UINT_PTR>{210});
}

TEST_F(JobQueryTest, DetailsNeedARowChosenByTheUserAndOpenOnItsJob) {
  // Details is first clicked with no row chosen, which must give the box although the list has
  // rows. Then both ways into the details are tried: a selection with the button, and a
  // double-click.
  RunQuery(JOB_QUERY_ACTIVE,
           {ui::Wait("DLG_QRYJOB"), ui::Click(ID_STATUS_DETAILS), ui::ExpectMessageBox("No item selected", "Error", IDOK),
            ui::Select(ID_STATUS_LIST, ALPHA_ROW), ui::Click(ID_STATUS_DETAILS), ui::Wait("DLG_QRYJOBDTL"),
            ui::Click(ID_STATUS_HELP), ui::Click(IDOK), ui::Wait("DLG_QRYJOB"), ui::DoubleClick(ID_STATUS_LIST, OWN_ACTIVE_ROW),
            ui::Wait("DLG_QRYJOBDTL"), ui::Click(ID_STATUS_HELP), ui::Click(IDOK), ui::Wait("DLG_QRYJOB"), ui::Click(IDOK)});
  ASSERT_EQ(seen_.size(), 2u);
  EXPECT_EQ(seen_[0].caption, "Active Job Details - Alpha");
  EXPECT_EQ(seen_[0].rows.size(), 3u);
  EXPECT_EQ(seen_[1].caption, "Active Job Details - Office Suite");
  // The submission's rows: six nodes awaiting their time.
  ASSERT_EQ(seen_[1].rows.size(), 6u);
  // This status text is 39 characters long and fills its field from 32 to 70 exactly; two blanks
  // follow, then the detail code, right-aligned in four places from 73.
  EXPECT_EQ(seen_[1].rows[0].first, "12/24/26 18:30  SRV1            Awaiting scheduled distribution time...     0");
}

TEST_F(JobQueryTest, JobDetailsShowEachNodesOwnSectionOfTheScriptLog) {
  const std::string WS01_ROW = "12/24/26 18:30  WS01            Awaiting scheduled distribution time...     0";
  const std::string LONG_ROW = "12/24/26 18:31  LONGNODENAME015 Script execution failed                     7";
  const std::string SRV1_ROW = "12/25/26 09:05  SRV1            Script execution successful                 0";
  // Four Help clicks give four entries: the details with the first row current, the log of WS01,
  // the details with SRV1 selected, and the log of the long-named node.
  RunDetails(ALPHA, JOB_QUERY_ACTIVE,
             {ui::Wait("DLG_QRYJOBDTL"), ui::Click(ID_STATUS_HELP), ui::Click(ID_STATUS_DETAILS), ui::Wait("DLG_QRYILF"),
              ui::Click(ID_STATUS_HELP), ui::Click(IDOK), ui::Wait("DLG_QRYJOBDTL"), ui::Select(ID_STATUS_LIST, SRV1_ROW),
              ui::Click(ID_STATUS_HELP), ui::DoubleClick(ID_STATUS_LIST, LONG_ROW), ui::Wait("DLG_QRYILF"),
              ui::Click(ID_STATUS_HELP), ui::Click(IDOK), ui::Wait("DLG_QRYJOBDTL"), ui::Click(IDOK)});
  ASSERT_EQ(seen_.size(), 4u);
  // Row 0 is usable at once; its node's second section is the one with its status.
  EXPECT_EQ(seen_[0].caption, "Active Job Details - Alpha");
  EXPECT_EQ(ListTextsOf(seen_[0].rows), (std::vector<std::string>{WS01_ROW, LONG_ROW, SRV1_ROW}));
  EXPECT_TRUE(seen_[0].detailsEnabled);
  EXPECT_EQ(seen_[1].caption, "Script Log Details - WS01");
  // The text of the section "24", not of the earlier "23" one, and it stops before the next "++++"
  // line.
  EXPECT_EQ(seen_[1].log, "waiting\r\n");
  // No section for SRV1; a name longer than the row's node field finds its own, and only its own lines.
  EXPECT_FALSE(seen_[2].detailsEnabled);
  // The caption has the full name although the row shows only 15 characters, so the dialog must
  // get it from somewhere other than the row's text.
  EXPECT_EQ(seen_[3].caption, "Script Log Details - LONGNODENAME015XYZ");
  EXPECT_EQ(seen_[3].log, "long name log\r\nline two\r\n");
  EXPECT_EQ(HelpContexts(), (std::vector<UINT_PTR>{190, 195, 190, 195}));
}

TEST_F(JobQueryTest, ADoubleClickOnTheDialogItselfClosesTheDetails) {
  int result = 0;
  // Help sends a double-click to the active window, which is the dialog itself. No step clicks OK,
  // so only this message can end the dialog, with the same result as OK.
  onHelp_ = [] { SendMessage(GetActiveWindow(), WM_LBUTTONDBLCLK, 0, 0); };
  Drive({ui::Wait("DLG_QRYJOBDTL"), ui::Click(ID_STATUS_HELP)},
        [&] { result = application_->ExecDialog(new console::TJobDetailDialog(main_, ALPHA, JOB_QUERY_ACTIVE)); });
  EXPECT_EQ(result, IDOK);
}

TEST_F(JobQueryTest, ADatabaseThatCannotBeReadIsNamedAndLeavesTheListEmpty) {
  // One database is deleted or emptied per case. A deleted file is reported with status 12, while
  // an empty one opens and fails at its first record with 8.
  struct Case {
    bool details;
    std::uint16_t mode;
    const char* file;
    bool recreate;  // made anew, empty, instead of deleted
    const char* box;
  };
  const Case cases[] = {
      {false, JOB_QUERY_ACTIVE, common::REPORTS_DB_FILE, false, "Unable to open Reports DB 12"},
      {false, JOB_QUERY_PROBLEM, common::ERRORS_DB_FILE, false, "Unable to open Error DB 12"},
      {false, JOB_QUERY_PROBLEM, common::REPORTS_DB_FILE, false, "Unable to open Reports DB 12"},
      {true, JOB_QUERY_COMPLETED, common::NODES_DB_FILE, false, "Unable to open Nodes DB. rc=12!"},
      {true, JOB_QUERY_PROBLEM, common::ERRORS_DB_FILE, false, "Unable to open Error DB. rc=12!"},
      {true, JOB_QUERY_PROBLEM, common::ERRORS_DB_FILE, true, "No entries found in Node DB. rc=8!"},
  };
  // The name is held as a string_view so that == compares the characters rather than the
  // addresses.
  auto create = [&](const char* file) {
    const std::string_view name = file;
    return name == common::REPORTS_DB_FILE ? installer::CreateReportsDb(drive_)
           : name == common::NODES_DB_FILE ? installer::CreateNodesDb(drive_)
                                            : installer::CreateErrorsDb(drive_);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    // Cleared for each case, as the check for exactly one entry below counts this case's Help
    // click alone.
    seen_.clear();
    if (c.recreate) {
      ASSERT_EQ(create(c.file), RCT_STATUS_OK);
    } else {
      DeleteDatabase(c.file);
    }
    std::vector<ui::TStep> steps = {ui::ExpectMessageBox(c.box, "Error", IDOK),
                                    ui::Wait(c.details ? "DLG_QRYJOBDTL" : "DLG_QRYJOB"), ui::Click(ID_STATUS_HELP),
                                    ui::Click(IDOK)};
    if (c.details) {
      RunDetails(ALPHA, c.mode, steps);
    } else {
      RunQuery(c.mode, steps);
    }
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_TRUE(seen_[0].rows.empty());
    // The file comes back empty, without its earlier records, and later cases run on that. When
    // the Reports file is missing in the third case, the Errors file is already empty, so the box
    // shows that Reports is opened even when there are no error records.
    ASSERT_EQ(create(c.file), RCT_STATUS_OK);
  }
}

}  // namespace
}  // namespace status_test
