// Submission end to end: a job built by the job builder is recorded in NODES.DAT and REPORTS.DAT
// and put on KRSD_DIST_JOB_QUEUE, held and then started, as the server and kvnet see it; the
// queue's failures keep the rows; a row that could not be inserted is not counted.
#include "console/jobs/submission.h"

#include <gtest/gtest.h>

#include "console/jobs/job_builder.h"
#include "console/jobs/tests/job_world.h"
#include "platform/win/win.h"

namespace jobs_test {
namespace {

using console::g_console;

// Each test builds job 1 with the job builder, submits it under scripted dialog steps, and reads
// back the node rows, the report rows and the queue. The build has to come first, because
// submission is handed a fixed path that names the first job of a fresh world. The expected row
// times and the queue's target time both come from one scheduled moment, set against the fixture's
// fixed clock.
constexpr const char* JOB_FILE = "\\KELVAN\\JOBS\\SD0001\\SD0001.JCF";
constexpr const char* SUBMITTED = "\"\\KELVAN\\JOBS\\SD0001\\SD0001.JCF\" has been submitted for distribution.";

class SubmissionTest : public TJobWorld {
 protected:
  // 2026-12-24 18:30, three days and a half after the clock's now.
  static std::tm ScheduledTime() {
    std::tm time{};
    // A tm counts years from 1900 and months from 0, so 126 and 11 give December 2026.
    time.tm_year = 126;
    time.tm_mon = 11;
    time.tm_mday = 24;
    time.tm_hour = 18;
    time.tm_min = 30;
    time.tm_sec = 17;  // the queue gets second 0
    return time;
  }
  // The clock stands at 2026-12-21 10:00:00; three days lead to the 24th at 10:00 and 8 h 30 min
  // more to 18:30. The 17 seconds stay in, because the database rows keep them although the queue
  // entry does not.
  static constexpr std::uint32_t SCHEDULED_SECONDS = netos::testing::TEST_CLOCK + 3 * 86400 + 8 * 3600 + 30 * 60 + 17;

  // The ASSERT returns from the lambda alone, so after a failed build the failure is recorded and
  // the calling test still goes on.
  void BuildJob(const common::JobControlRecord& job) {
    std::uint16_t number = 0;
    Drive({ui::Wait("DLG_COPYFILE")}, [&] {
      ASSERT_EQ(console::BuildDistributionJob(MainWindow(), "KR0000", job, number), 0);
    });
    PumpMessages();
  }

  KrResult Submit(std::vector<ui::TStep> steps) {
    // Drive catches exceptions, so a run that stops early leaves this value, which matches no
    // result the tests expect.
    KrResult rc = 0xFFFF;
    Drive(std::move(steps), [&] { rc = console::SubmitDistributionJob(MainWindow(), JOB_FILE, ScheduledTime()); });
    return rc;
  }

  // An empty parent marks a server's own row; a client's row carries the server whose list named
  // it.
  struct TNode {
    std::string name, parent;
    bool operator==(const TNode&) const = default;
  };
  // Checks the columns that are the same in every row and returns the rest, so a test compares
  // names, parents and row order in one step.
  std::vector<TNode> Nodes(std::uint16_t expectedStatus) {
    std::vector<TNode> nodes;
    for (const auto& row : NodeRows()) {
      EXPECT_EQ(row.jobNumber, 1);
      EXPECT_EQ(row.status, expectedStatus);
      EXPECT_EQ(row.statusTime, SCHEDULED_SECONDS);
      EXPECT_EQ(row.detailCode, 0);
      nodes.push_back({std::string(codec::TextOf(row.nodeName)), std::string(codec::TextOf(row.parentServer))});
    }
    return nodes;
  }

  // Six rows, though the report counts four nodes: SRV2 and SRV3 have client lists and so are
  // recorded without being counted.
  const std::vector<TNode> officeNodes_ = {{"SRV1", ""},     {"SRV2", ""},     {"SRV3", ""},
                                           {"WS01", "SRV2"}, {"WS02", "SRV2"}, {"WS03", "SRV3"}};
};

TEST_F(SubmissionTest, RecordsTheNodesAndTheReportAndStartsTheQueueJob) {
  BuildJob(WriteOfficePackage());
  EXPECT_EQ(Submit({ui::ExpectMessageBox(SUBMITTED, "Information", IDOK)}), KR_SUCCESS);

  EXPECT_EQ(Nodes(common::NODE_STATUS_AWAITING), officeNodes_);
  auto reports = ReportRows();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].jobNumber, 1);
  EXPECT_EQ(codec::TextOf(reports[0].packageName), "Office Suite");
  EXPECT_EQ(reports[0].nodeCount, 4);  // three clients and the server without a list
  EXPECT_EQ(reports[0].scheduledTime, SCHEDULED_SECONDS);
  EXPECT_EQ(reports[0].submitTime, netos::testing::TEST_CLOCK);
  EXPECT_EQ(reports[0].succeededCount, 0);
  EXPECT_EQ(reports[0].failedCount, 0);

  auto jobs = QueueJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].started);
  DistQueueJobRecord entry;
  codec::Decode(DIST_QUEUE_JOB_LAYOUT, jobs[0].entry, entry);
  EXPECT_EQ(entry.targetServerId, -1);
  // Here the month counts from 1, unlike tm_mon, and the last byte is 0 although the scheduled
  // time had 17 seconds.
  const std::uint8_t target[6] = {126, 12, 24, 18, 30, 0};
  EXPECT_TRUE(std::equal(std::begin(target), std::end(target), entry.targetTime));
  EXPECT_EQ(entry.jobType, 256);
  EXPECT_EQ(codec::TextOf(entry.clientRecordArea), JOB_FILE);
  EXPECT_EQ(entry.jobNumber, jobs[0].number);

  // As the network's own utility shows it from another process.
  netos::testing::TProcessResult shown = netos::testing::RunKvnet({"show", "jobs", "DIST", "KRSD_DIST_JOB_QUEUE"});
  EXPECT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_NE(shown.out.find("000001  ready    2026-12-24 18:30:00  2026-12-21 10:00:00  \\KELVAN\\JOBS\\SD0001\\SD0001.JCF"),
            std::string::npos)
      << shown.out;
}

TEST_F(SubmissionTest, AQueueThatFailsKeepsTheRowsAndPutsNoJob) {
  struct Case {
    const char* what;
    bool objectWithoutQueue;
    const char* box;
    KrResult rc;
  };
  // Without the object the queue cannot even be accessed (252). With a bare object of the queue
  // type the access succeeds and the failure comes later, when the job is submitted (209), with
  // another message.
  const Case cases[] = {
      {"no queue", false, "Error accessing queue: KRSD_DIST_JOB_QUEUE.\n rc = 252", KR_NO_SUCH_OBJECT},
      {"a queue object that is no queue", true,
       "Error submitting job \"\\KELVAN\\JOBS\\SD0001\\SD0001.JCF\" for distribution.\n rc = 209", KR_NO_SUCH_QUEUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case brings back the queue to delete and job number 1, which JOB_FILE
    // depends on. The pairs balance with the framework's own SetUp before the test and TearDown
    // after it.
    TearDown();
    SetUp();
    ASSERT_EQ(KrDeleteJobQueue(queueId_), KR_SUCCESS);
    if (c.objectWithoutQueue) {
      ASSERT_EQ(KrCreateObject("KRSD_DIST_JOB_QUEUE", netos::OT_JOB_QUEUE, 0, 0x31), KR_SUCCESS);
    }
    BuildJob(WriteOfficePackage());
    EXPECT_EQ(Submit({ui::ExpectMessageBox(c.box, "Error", IDOK)}), c.rc);
    EXPECT_EQ(Nodes(common::NODE_STATUS_AWAITING), officeNodes_);
    auto reports = ReportRows();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].nodeCount, 4);
    EXPECT_TRUE(Exists(JOB_FILE));  // submission never removes the job it could not queue
  }
}

TEST_F(SubmissionTest, OnlyRowsThatWereInsertedAreCounted) {
  // A server named twice, and a client named twice in its list: the second row of each is refused.
  const std::string packages(codec::TextOf(g_console.packagesDir));
  common::ClientEntry ws01;
  codec::CopyText(ws01.clientName, "WS01");
  WriteRecords(packages + "\\CD000000.CDF", common::CLIENT_ENTRY_LAYOUT, {ws01, ws01});
  WriteRecords(packages + "\\TWICE.SDF", common::SERVER_ENTRY_LAYOUT,
               {Server("SRV1"), Server("SRV1"), Server("SRV2", "CD000000.CDF")});
  common::JobControlRecord job;
  job.recordType = common::JOB_RECORD_TYPE_JOB;
  codec::CopyText(job.packageName, "Twice");
  codec::CopyText(job.distributionListPath, packages + "\\TWICE.SDF");
  BuildJob(job);

  // One refusal is for the second SRV1 and one for the second WS01; neither stops the submission,
  // which still ends in success.
  EXPECT_EQ(Submit({ui::ExpectMessageBox("Insert record in NDB failed 5", "Error", IDOK),
                    ui::ExpectMessageBox("Insert record in NDB failed 5", "Error", IDOK),
                    ui::ExpectMessageBox(SUBMITTED, "Information", IDOK)}),
            KR_SUCCESS);
  EXPECT_EQ(Nodes(common::NODE_STATUS_AWAITING), (std::vector<TNode>{{"SRV1", ""}, {"SRV2", ""}, {"WS01", "SRV2"}}));
  auto reports = ReportRows();
  ASSERT_EQ(reports.size(), 1u);
  // SRV1 and WS01 count once each; SRV2 has a client list and is not counted.
  EXPECT_EQ(reports[0].nodeCount, 2);
}

TEST_F(SubmissionTest, WithoutTheNodeDatabaseNoNodeIsCountedAndTheReportIsStillWritten) {
  BuildJob(WriteOfficePackage());
  // Removed between build and submission, so that it is the submission that meets the missing
  // file.
  std::filesystem::remove(HostPath("\\KELVAN\\KVDB\\NODES.DAT"));
  // One box for each row tried: three servers and three clients.
  std::vector<ui::TStep> steps(6, ui::ExpectMessageBox("Unable to open NDB 12", "Error", IDOK));
  steps.push_back(ui::ExpectMessageBox(SUBMITTED, "Information", IDOK));
  EXPECT_EQ(Submit(steps), KR_SUCCESS);
  auto reports = ReportRows();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].nodeCount, 0);
}

}  // namespace
}  // namespace jobs_test
