// Cancelling jobs end to end: two jobs built and submitted (numbers 8000 and 8001 hex, whose rows
// sort by the signed job number) are listed in the Cancel Job dialog while the queue's status is 4;
// cancelling one marks only its rows and removes only its FILES tree, and only after its queue job
// is gone; the queue entry's path is trusted only when it is a job's path.
#include "console/jobs/cancel_job.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "console/job_names.h"
#include "console/jobs/job_builder.h"
#include "console/jobs/submission.h"
#include "console/jobs/tests/job_world.h"
#include "platform/dos/dos.h"
#include "platform/win/win.h"

namespace jobs_test {
namespace {

using console::TCancelJobDialog;

constexpr const char* CONFIRM = "Do you want to cancel the selected distribution jobs?";

// Each test starts from two real jobs that went through the builder and the submission, so the
// rows, files and queue entries it checks are the ones those paths write. A test then scripts the
// dialog with RunDialog or calls CancelQueueJob directly, and compares node rows, report rows,
// queue and disk afterwards.
class CancelJobTest : public TJobWorld {
 protected:
  void SetUp() override {
    TJobWorld::SetUp();
    // The next job number is the counter plus one: 7FFF hex gives 8000, then 8001. As signed
    // 16-bit values these are -32768 and -32767, so 8000 still sorts first.
    SetJobCounter(0x7FFF);
    const common::JobControlRecord job = WriteOfficePackage();
    for (std::uint16_t expected : {0x8000, 0x8001}) {
      std::uint16_t number = 0;
      std::tm time{};
      // tm counts years from 1900 and months from 0, so this is 24 December 2026, 18:30.
      // MakeQueueJobRecord stores it as 126, 12, 24, 18, 30, 0, which the list rows show as "Thu
      // Dec 24 18:30".
      time.tm_year = 126, time.tm_mon = 11, time.tm_mday = 24, time.tm_hour = 18, time.tm_min = 30;
      const std::string path = console::QueueJobFilePath(expected);
      Drive({ui::Wait("DLG_COPYFILE"), ui::ExpectMessageBox("*has been submitted*", "Information", IDOK)}, [&] {
        // An ASSERT inside the lambda leaves only the lambda, not SetUp.
        ASSERT_EQ(console::BuildDistributionJob(MainWindow(), "KR0000", job, number), 0);
        ASSERT_EQ(number, expected);
        ASSERT_EQ(console::SubmitDistributionJob(MainWindow(), path, time), KR_SUCCESS);
      });
    }
    // The queue gives out its own job numbers, so they are looked up by the path in the client
    // record area. The key must have exactly the form that QueueJobFilePath returns.
    for (const auto& queued : QueueJobs()) {
      DistQueueJobRecord entry;
      codec::Decode(DIST_QUEUE_JOB_LAYOUT, queued.entry, entry);
      queueJobOf_[std::string(codec::TextOf(entry.clientRecordArea))] = queued.number;
    }
    // Two entries with the same path would fall together in the map, so a size of 2 also proves
    // that the paths differ.
    ASSERT_EQ(queueJobOf_.size(), 2u);
  }

  int RunDialog(std::vector<ui::TStep> steps) {
    int result = 0;
    Drive(std::move(steps), [&] { result = application_->ExecDialog(new TCancelJobDialog(main_)); });
    return result;
  }

  // Status of each job's node rows, failed count of each job's report.
  std::map<std::uint16_t, std::vector<std::uint16_t>> NodeStatuses() {
    // Rows are grouped by job number. A job without rows yields an empty vector from operator[],
    // which fails a comparison with six statuses.
    std::map<std::uint16_t, std::vector<std::uint16_t>> statuses;
    for (const auto& row : NodeRows()) statuses[row.jobNumber].push_back(row.status);
    return statuses;
  }
  std::map<std::uint16_t, std::uint16_t> FailedCounts() {
    std::map<std::uint16_t, std::uint16_t> failed;
    for (const auto& row : ReportRows()) failed[row.jobNumber] = row.failedCount;
    return failed;
  }
  std::vector<std::string> QueuedPaths() {
    std::vector<std::string> paths;
    for (const auto& job : QueueJobs()) {
      DistQueueJobRecord entry;
      codec::Decode(DIST_QUEUE_JOB_LAYOUT, job.entry, entry);
      paths.emplace_back(codec::TextOf(entry.clientRecordArea));
    }
    return paths;
  }

  // Looks at job 8001, the one the tests select, and expects both queue entries to be there still.
  // It reads the queue, so it needs one that exists.
  void ExpectNothingCancelled() {
    EXPECT_EQ(QueuedPaths().size(), 2u);
    EXPECT_EQ(NodeStatuses()[0x8001], std::vector<std::uint16_t>(6, common::NODE_STATUS_AWAITING));
    EXPECT_EQ(FailedCounts()[0x8001], 0);
    EXPECT_TRUE(Exists("\\KELVAN\\JOBS\\SD8001\\FILES\\00000000"));
  }

  // The trailing blanks belong to the row: the texts read from the list box are compared for
  // equality with these.
  static constexpr const char* ROW_8000 = "Thu Dec 24 18:30   008000     Office Suite               LIST          ";
  static constexpr const char* ROW_8001 = "Thu Dec 24 18:30   008001     Office Suite               LIST          ";
  std::map<std::string, std::uint32_t> queueJobOf_;
};

TEST_F(CancelJobTest, CancellingAJobMarksItsRowsAndRemovesOnlyItsFiles) {
  std::uint32_t statusWhileOpen = 0;
  std::vector<std::string> rows;
  // The Help click serves as a probe: it runs this hook while the dialog is still open, the only
  // time the cancelling status and the filled list can be seen.
  onHelp_ = [&] {
    statusWhileOpen = QueueStatus();
    HWND dialog = GetActiveWindow();
    const int count = static_cast<int>(SendDlgItemMessage(dialog, TCancelJobDialog::ID_JOBS, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[128] = {};
      SendDlgItemMessage(dialog, TCancelJobDialog::ID_JOBS, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      rows.emplace_back(text);
    }
  };
  RunDialog({ui::Wait("DLG_CANCEL"), ui::Click(TCancelJobDialog::ID_HELP), ui::Select(TCancelJobDialog::ID_JOBS, ROW_8001),
             ui::Click(IDOK), ui::ExpectMessageBox(CONFIRM, "Confirm", IDYES)});

  EXPECT_EQ(statusWhileOpen, console::QUEUE_STATUS_CANCELLING);
  EXPECT_EQ(rows, (std::vector<std::string>{ROW_8000, ROW_8001}));
  EXPECT_EQ(QueueStatus(), 0u);
  EXPECT_EQ(QueuedPaths(), std::vector<std::string>{console::QueueJobFilePath(0x8000)});

  auto statuses = NodeStatuses();
  EXPECT_EQ(statuses[0x8000], std::vector<std::uint16_t>(6, common::NODE_STATUS_AWAITING));
  EXPECT_EQ(statuses[0x8001], std::vector<std::uint16_t>(6, common::NODE_STATUS_CANCELED));
  auto failed = FailedCounts();
  EXPECT_EQ(failed[0x8000], 0);
  // The report counts 4 nodes although the job has 6 node rows: RecordServerNodes writes a row for
  // a server with a client list but counts only its clients, and two servers here have such lists.
  EXPECT_EQ(failed[0x8001], 4);  // the whole report

  EXPECT_EQ(FilesBelow("\\KELVAN\\JOBS\\SD8001"), (std::vector<std::string>{"CDF0000.CDF", "CDF0001.CDF", "INSTALL.KVA",
                                                                           "LIST.SDF", "SD8001.JCF", "SD8001.SCF"}));
  // The same six files the cancelled job keeps, and three more in the FILES tree that must
  // survive.
  EXPECT_EQ(FilesBelow("\\KELVAN\\JOBS\\SD8000").size(), 9u);
}

TEST_F(CancelJobTest, NoClosesWithoutCancellingAndCancelKeepsTheDialogOpen) {
  RunDialog({ui::Wait("DLG_CANCEL"), ui::Select(TCancelJobDialog::ID_JOBS, ROW_8001), ui::Click(IDOK),
             ui::ExpectMessageBox(CONFIRM, "Confirm", IDNO)});
  ExpectNothingCancelled();
  // After the Cancel answer the dialog is still open, so the script needs a further click to close
  // it; the No answer above needs none.
  RunDialog({ui::Wait("DLG_CANCEL"), ui::Select(TCancelJobDialog::ID_JOBS, ROW_8001), ui::Click(IDOK),
             ui::ExpectMessageBox(CONFIRM, "Confirm", IDCANCEL), ui::Click(IDCANCEL)});
  ExpectNothingCancelled();
  EXPECT_EQ(QueueStatus(), 0u);
}

TEST_F(CancelJobTest, WithoutTheQueueTheDialogShowsTheErrorAndCancelsNothing) {
  std::uint32_t queue = queueId_;
  ASSERT_EQ(KrDeleteJobQueue(queue), KR_SUCCESS);
  const char* box = "Error accessing queue: KRSD_DIST_JOB_QUEUE.\n rc = 252";
  // The first box comes while the dialog opens, before it can be waited for; the second comes from
  // OK, which tries the queue again.
  RunDialog({ui::ExpectMessageBox(box, "Error", IDOK), ui::Wait("DLG_CANCEL"), ui::Click(IDOK),
             ui::ExpectMessageBox(box, "Error", IDOK)});
  // ExpectNothingCancelled cannot be used here, because it counts queue entries and the queue has
  // been deleted.
  EXPECT_EQ(NodeStatuses()[0x8001], std::vector<std::uint16_t>(6, common::NODE_STATUS_AWAITING));
  EXPECT_TRUE(Exists("\\KELVAN\\JOBS\\SD8001\\FILES\\00000000"));
}

TEST_F(CancelJobTest, AJobTheQueueNoLongerHoldsIsNotMarked) {
  // The server side takes the job while the console reports its missing job control file.
  ASSERT_EQ(dos::DeleteFile("\\KELVAN\\JOBS\\SD8001\\SD8001.JCF"), dos::DOS_OK);
  const std::uint32_t queueJob = queueJobOf_[console::QueueJobFilePath(0x8001)];
  // The box for the missing control file holds CancelQueueJob between reading the entry and
  // removing it. Taking the job in that gap makes the removal fail with 213, and the rows and
  // files must then stay as they were.
  onMessageBox_ = [&](const win::MessageBoxEntry& box) {
    // rfind from position 0 tests for a prefix. The queue error box that follows must not trigger
    // a second removal.
    if (box.text.rfind("Unable to open file", 0) != 0) return;
    std::unique_ptr<netos::TServer> server;
    ASSERT_EQ(netos::TServer::Open("DIST", server), KR_SUCCESS);
    ASSERT_EQ(server->RemoveQueueJob(queueId_, queueJob), KR_SUCCESS);
  };
  KrResult rc = 0;
  Drive({ui::ExpectMessageBox("Unable to open file F:\\KELVAN\\JOBS\\SD8001\\SD8001.JCF.\n rc = 33", "Error", IDOK),
         ui::ExpectMessageBox("Error accessing queue: KRSD_DIST_JOB_QUEUE.\n rc = 213", "Error", IDOK)},
        [&] { rc = console::CancelQueueJob(MainWindow(), queueId_, queueJob); });
  EXPECT_EQ(rc, KR_NO_SUCH_JOB);
  EXPECT_EQ(NodeStatuses()[0x8001], std::vector<std::uint16_t>(6, common::NODE_STATUS_AWAITING));
  EXPECT_EQ(FailedCounts()[0x8001], 0);
  EXPECT_TRUE(Exists("\\KELVAN\\JOBS\\SD8001\\FILES\\00000000"));
}

TEST_F(CancelJobTest, FilesThatCannotBeRemovedAreReportedAndNothingOutsideIsTouched) {
  // If the removal followed this link, it would delete the packages directory, which OFFICE.SCF
  // below stands for.
  std::filesystem::create_directory_symlink(HostPath("\\KELVAN\\PACKAGES"), HostPath("\\KELVAN\\JOBS\\SD8001\\FILES\\LINK"));
  // Starts as a value other than KR_SUCCESS, so that the success checked below can only come from
  // the call.
  KrResult rc = 0xFFFF;
  Drive({ui::ExpectMessageBox("The console was unable to cleanup the directory: \\KELVAN\\JOBS\\SD8001\\FILES.", "Error", IDOK)},
        [&] { rc = console::CancelQueueJob(MainWindow(), queueId_, queueJobOf_[console::QueueJobFilePath(0x8001)]); });
  // Leftover files do not fail the cancellation: the queue job is gone and the rows are marked,
  // and the box alone reports the directory.
  EXPECT_EQ(rc, KR_SUCCESS);
  EXPECT_EQ(FilesBelow("\\KELVAN\\JOBS\\SD8001\\FILES"), std::vector<std::string>{"LINK"});
  EXPECT_TRUE(Exists("\\KELVAN\\PACKAGES\\OFFICE.SCF"));
  EXPECT_EQ(NodeStatuses()[0x8001], std::vector<std::uint16_t>(6, common::NODE_STATUS_CANCELED));
}

TEST(QueueEntryPath, OnlyAJobsOwnPathGivesItsNumber) {
  struct Case {
    const char* area;
    bool valid;
    std::uint16_t number;
  };
  // Letter case is ignored, but both parts must carry the same four hex digits, with nothing added
  // before, between or after them. A refused path leaves the number at 0.
  const Case cases[] = {
      {"\\KELVAN\\JOBS\\SD002A\\SD002A.JCF", true, 0x2A},
      {"\\kelvan\\jobs\\sdffff\\SDFFFF.jcf", true, 0xFFFF},
      {"\\KELVAN\\JOBS\\SD002A\\SD002B.JCF", false, 0},   // two numbers
      {"\\KELVAN\\JOBS\\SD02A\\SD02A.JCF", false, 0},     // three digits
      {"\\KELVAN\\JOBS\\SDXYZW\\SDXYZW.JCF", false, 0},   // not hex
      {"\\KELVAN\\JOBS\\SD002A\\..\\SD002A.JCF", false, 0},
      {"\\KELVAN\\PACKAGES\\SD002A\\SD002A.JCF", false, 0},
      {"\\KELVAN\\JOBS\\SD002A\\SD002A.JCF.OLD", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    DistQueueJobRecord entry;
    codec::CopyText(entry.clientRecordArea, c.area);
    std::uint16_t number = 0;
    EXPECT_EQ(console::JobNumberOfQueueEntry(entry, number), c.valid) << c.area;
    EXPECT_EQ(number, c.number) << c.area;
  }
  // A path that fills the whole area has no end inside it.
  DistQueueJobRecord full;
  std::memset(full.clientRecordArea, 'A', sizeof full.clientRecordArea);
  // The path is exactly 30 characters, so its terminating zero is not copied and the filler A's
  // follow it directly. Copying 31 bytes would make this a valid entry.
  std::memcpy(full.clientRecordArea, "\\KELVAN\\JOBS\\SD002A\\SD002A.JCF", 30);
  std::uint16_t number = 0;
  EXPECT_FALSE(console::JobNumberOfQueueEntry(full, number));
}

TEST(ScheduledTimeText, ShowsTheWeekdayOfTheTargetDate) {
  struct Case {
    std::uint8_t time[6];
    const char* text;
  };
  // The bytes are year since 1900, month from 1, day, hour, minute and second. They hold no
  // weekday, so it is worked out from the date: 100, 2, 29 is 29 February 2000, a Tuesday. With
  // every byte 255 the names become question marks while the numbers are printed as they are.
  const Case cases[] = {
      {{126, 12, 24, 18, 30, 0}, "Thu Dec 24 18:30"},
      {{100, 2, 29, 0, 5, 0}, "Tue Feb 29 00:05"},
      {{127, 1, 1, 23, 59, 0}, "Fri Jan 01 23:59"},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "??? ??? 255 255:255"},  // no time given
  };
  for (const Case& c : cases) EXPECT_EQ(console::ScheduledTimeText(c.time), c.text);
}

}  // namespace
}  // namespace jobs_test
