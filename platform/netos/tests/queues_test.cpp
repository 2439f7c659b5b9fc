// Job queues through the Windows client library: the queue object, the job round trip with its
// 282-byte entry, listing, status and removal.
#include <algorithm>
#include <cstring>

#include "platform/netos/tests/net_fixture.h"

namespace netos::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* QUEUE = "KRSD_DIST_JOB_QUEUE";

// A job entry as the console builds it for job 0x1A2B at 2027-01-15 08:30.
DistQueueJobRecord ConsoleEntry() {
  // The record stays as its constructor leaves it apart from the server, time, type and client
  // area set here, so what a test later finds in the other fields was written by the create call.
  DistQueueJobRecord entry;
  entry.targetServerId = QUEUE_JOB_ANY_SERVER;
  // Six bytes hold year less 1900, month, day, hour, minute and second: 127 is 2027, followed by
  // 1, 15, 8, 30, 0.
  const std::uint8_t when[6] = {127, 1, 15, 8, 30, 0};
  std::memcpy(entry.targetTime, when, 6);
  entry.jobType = QUEUE_JOB_CONSOLE_TYPE;
  codec::CopyText(entry.clientRecordArea, "\\KELVAN\\JOBS\\SD1A2B\\SD1A2B.JCF");
  return entry;
}

// Tests compare entries in this encoded form, so differences count only where they would show in
// the 282 bytes. The buffer starts zeroed, which keeps a byte the layout doesn't write from
// differing between two results.
QueueJobBytes BytesOf(const DistQueueJobRecord& entry) {
  QueueJobBytes bytes{};
  codec::Encode(DIST_QUEUE_JOB_LAYOUT, entry, bytes);
  return bytes;
}

// SetUp logs in as SUPERVISOR and makes one queue under SYS:SYSTEM, and the tests act on it
// through the ID in queue_. They check each result twice where they can: through the client calls,
// and on the host's disk through JobFiles, which goes around the server.
class TQueueTest : public TNetTest {
 protected:
  void SetUp() override {
    TNetTest::SetUp();
    LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
    ASSERT_EQ(KrCreateJobQueue(QUEUE, OT_JOB_QUEUE, 0, "SYS:SYSTEM", queue_), KR_SUCCESS);
  }

  // Host files in the queue's folder.
  std::vector<std::string> JobFiles() const {
    // Gathers the file names from each folder directly under SYSTEM whose extension is exactly
    // .QDR, so a second queue there would mix its files in. directory_iterator gives no fixed
    // order, hence the sort before callers compare.
    std::vector<std::string> names;
    for (const auto& folder : fs::directory_iterator(VolumeFolder("DIST", "SYS") / "SYSTEM"))
      if (folder.path().extension() == ".QDR")
        for (const auto& file : fs::directory_iterator(folder.path())) names.push_back(file.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::uint32_t queue_ = 0;
};

TEST_F(TQueueTest, AQueueIsAnObjectWithItsSetsAsTheInstallerFillsThem) {
  std::uint32_t id = 0;
  ASSERT_EQ(KrLookupObjectId(QUEUE, OT_JOB_QUEUE, id), KR_SUCCESS);
  EXPECT_EQ(id, queue_);
  EXPECT_EQ(KrCreateJobQueue(QUEUE, OT_JOB_QUEUE, 0, "SYS:SYSTEM", id), KR_OBJECT_EXISTS);
  // The directory has to exist beforehand; creating a queue does not make it.
  EXPECT_EQ(KrCreateJobQueue("OTHER_Q", OT_JOB_QUEUE, 0, "SYS:NOTHERE", id), KR_INVALID_PATH);

  MakeUser("DIST", "KRSDSYS", "SYSPW");
  // No set is defined here first, so these additions succeed only if creating the queue made all
  // three.
  for (const char* set : {"Q_SERVERS", "Q_OPERATORS", "Q_USERS"})
    EXPECT_EQ(KrAddObjectToSet(QUEUE, OT_JOB_QUEUE, set, "KRSDSYS", OT_USER), KR_SUCCESS) << set;
  EXPECT_EQ(KrIsMemberOfSet(QUEUE, OT_JOB_QUEUE, "Q_USERS", "KRSDSYS", OT_USER), KR_SUCCESS);
  // Making the queue does not put its maker into Q_USERS.
  EXPECT_EQ(KrIsMemberOfSet(QUEUE, OT_JOB_QUEUE, "Q_USERS", "SUPERVISOR", OT_USER), KR_NO_SUCH_MEMBER);

  std::uint8_t value[128], more, flags;
  ASSERT_EQ(KrReadPropertySegment(QUEUE, OT_JOB_QUEUE, "Q_DIRECTORY", 1, value, more, flags), KR_SUCCESS);
  // rfind with position 0 tests for a prefix. Only the prefix is fixed, since the server picks the
  // folder name after it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(value)).rfind("SYS:SYSTEM\\", 0), 0u);
}

TEST_F(TQueueTest, AJobRoundTripKeepsThe282ByteEntry) {
  DistQueueJobRecord entry = ConsoleEntry();
  // Taken before the call, because KrCreateQueueJob writes the server's fields into the same
  // record.
  QueueJobBytes given = BytesOf(entry);
  std::uint32_t handle = 0;
  ASSERT_EQ(KrCreateQueueJob(queue_, entry, handle), KR_SUCCESS);
  EXPECT_EQ(entry.jobNumber, 1u);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(entry.jobFileHandle, handle);
  EXPECT_EQ(entry.clientStation, KrOwnConnectionNumber());
  EXPECT_EQ(entry.clientId, 1u) << "SUPERVISOR is logged in";
  // Stands for 2026-12-21 10:00:00. The match is exact to the second, so it relies on the server's
  // clock standing at that time.
  const std::uint8_t entered[6] = {126, 12, 21, 10, 0, 0};
  EXPECT_EQ(std::memcmp(entry.jobEntryTime, entered, 6), 0);
  EXPECT_EQ(JobFiles(), (std::vector<std::string>{std::string(codec::TextOf(entry.jobFileName))}));

  // Only the server's fields changed; the caller's bytes (target, type, client area) are kept.
  QueueJobBytes created = BytesOf(entry);
  // Pairs of offset and width: {10, 12} covers bytes 10 to 21. A field the server fills outside
  // these ranges makes the comparison below fail.
  const std::pair<std::size_t, std::size_t> serverFields[] = {
      {10, 12}, {QUEUE_JOB_ENTRY_TIME_OFFSET, 6}, {QUEUE_JOB_NUMBER_OFFSET, 4}, {QUEUE_JOB_POSITION_OFFSET, 2},
      {QUEUE_JOB_FILE_NAME_OFFSET, 14 + 4}};
  QueueJobBytes masked = created;
  // Puts the caller's original bytes back over the server's ranges, so any difference left is in a
  // byte the server had to leave alone.
  for (auto [offset, width] : serverFields) std::memcpy(masked.data() + offset, given.data() + offset, width);
  EXPECT_EQ(masked, given);

  std::uint32_t jobs[4] = {};
  std::uint16_t count = 0;
  ASSERT_EQ(KrListQueueJobs(queue_, count, jobs, 4), KR_SUCCESS);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(jobs[0], entry.jobNumber);

  DistQueueJobRecord read;
  ASSERT_EQ(KrReadQueueJob(queue_, entry.jobNumber, read), KR_SUCCESS);
  EXPECT_EQ(BytesOf(read), created);
  // The wrong handle comes first: the refusal must leave the job startable, as the next call
  // shows.
  EXPECT_EQ(KrStartQueueJob(queue_, entry.jobNumber, handle + 1), KR_INVALID_FILE_HANDLE);
  ASSERT_EQ(KrStartQueueJob(queue_, entry.jobNumber, handle), KR_SUCCESS);
  EXPECT_EQ(KrStartQueueJob(queue_, entry.jobNumber, handle), KR_INVALID_FILE_HANDLE) << "started once";
  ASSERT_EQ(KrReadQueueJob(queue_, entry.jobNumber, read), KR_SUCCESS);
  EXPECT_EQ(BytesOf(read), created) << "starting changes nothing in the entry";
  EXPECT_STREQ(read.clientRecordArea, "\\KELVAN\\JOBS\\SD1A2B\\SD1A2B.JCF");

  ASSERT_EQ(KrRemoveQueueJob(queue_, entry.jobNumber), KR_SUCCESS);
  EXPECT_TRUE(JobFiles().empty());
  EXPECT_EQ(KrReadQueueJob(queue_, entry.jobNumber, read), KR_NO_SUCH_JOB);
  EXPECT_EQ(KrRemoveQueueJob(queue_, entry.jobNumber), KR_NO_SUCH_JOB);
  // The spent handle gave KR_INVALID_FILE_HANDLE while the job existed. Now the missing job is
  // reported instead, so the job is looked up before its handle is judged.
  EXPECT_EQ(KrStartQueueJob(queue_, entry.jobNumber, handle), KR_NO_SUCH_JOB);
  ASSERT_EQ(KrListQueueJobs(queue_, count, jobs, 4), KR_SUCCESS);
  EXPECT_EQ(count, 0);
}

TEST_F(TQueueTest, JobNumbersMoveOnAndListingStopsAtTheCapacity) {
  std::vector<std::uint32_t> numbers;
  for (int i = 0; i < 5; ++i) {
    DistQueueJobRecord entry = ConsoleEntry();
    std::uint32_t handle = 0;
    ASSERT_EQ(KrCreateQueueJob(queue_, entry, handle), KR_SUCCESS);
    // Positions count from 1, so the first job, with i at 0, gets 1.
    EXPECT_EQ(entry.jobPosition, i + 1);
    numbers.push_back(entry.jobNumber);
  }
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
  // Removing both the highest number and one in the middle rules out two ways of reuse: highest
  // plus one would give 5 again, and the first gap would give 2.
  ASSERT_EQ(KrRemoveQueueJob(queue_, 5), KR_SUCCESS);
  ASSERT_EQ(KrRemoveQueueJob(queue_, 2), KR_SUCCESS);
  DistQueueJobRecord entry = ConsoleEntry();
  std::uint32_t handle = 0;
  ASSERT_EQ(KrCreateQueueJob(queue_, entry, handle), KR_SUCCESS);
  EXPECT_EQ(entry.jobNumber, 6u) << "a removed job's number is not given again at once";

  std::uint32_t jobs[8];
  // The filler shows how far the call writes. With four jobs left and room for three, jobs[3] must
  // still hold 0xDEADBEEF, and count is the 3 returned, not the 4 present.
  std::fill(std::begin(jobs), std::end(jobs), 0xDEADBEEF);
  std::uint16_t count = 0;
  ASSERT_EQ(KrListQueueJobs(queue_, count, jobs, 3), KR_SUCCESS);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::vector<std::uint32_t>(jobs, jobs + 4), (std::vector<std::uint32_t>{1, 3, 4, 0xDEADBEEF}));
  ASSERT_EQ(KrListQueueJobs(queue_, count, jobs, 8), KR_SUCCESS);
  EXPECT_EQ(std::vector<std::uint32_t>(jobs, jobs + count), (std::vector<std::uint32_t>{1, 3, 4, 6}));
}

TEST_F(TQueueTest, StatusIsKeptAndAMissingQueueIsRefusedByEveryCall) {
  ASSERT_EQ(KrSetQueueStatus(queue_, 4), KR_SUCCESS);
  // Status is read back from the server's own record, as this test uses no client call that
  // returns it.
  std::unique_ptr<TServer> server;
  ASSERT_EQ(TServer::Open("DIST", server), KR_SUCCESS);
  QueueEntry q;
  ASSERT_EQ(server->GetQueue(queue_, q), KR_SUCCESS);
  EXPECT_EQ(q.status, 4u);
  EXPECT_EQ(q.name, QUEUE);

  // ID 1 belongs to an existing object, SUPERVISOR, so the refusals come from its not being a
  // queue rather than from an unknown ID.
  std::uint32_t supervisor = 1, handle = 0;
  DistQueueJobRecord entry = ConsoleEntry();
  std::uint32_t jobs[4];
  std::uint16_t count = 0;
  struct TCase {
    const char* call;
    KrResult got;
  };
  // The calls run while the table is being filled, in the order written; the loop below only
  // compares their results. Deletion stands last.
  const TCase cases[] = {
      {"create job", KrCreateQueueJob(supervisor, entry, handle)},
      {"start", KrStartQueueJob(supervisor, 1, 1)},
      {"read", KrReadQueueJob(supervisor, 1, entry)},
      {"remove", KrRemoveQueueJob(supervisor, 1)},
      {"list", KrListQueueJobs(supervisor, count, jobs, 4)},
      {"status", KrSetQueueStatus(supervisor, 0)},
      {"delete", KrDeleteJobQueue(supervisor)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, KR_NO_SUCH_QUEUE) << c.call << " on a user's ID";
}

TEST_F(TQueueTest, DeletingAQueueTakesItsJobsFilesAndObject) {
  DistQueueJobRecord entry = ConsoleEntry();
  std::uint32_t handle = 0;
  ASSERT_EQ(KrCreateQueueJob(queue_, entry, handle), KR_SUCCESS);
  ASSERT_EQ(JobFiles().size(), 1u);
  ASSERT_EQ(KrDeleteJobQueue(queue_), KR_SUCCESS);
  EXPECT_TRUE(JobFiles().empty());
  std::uint32_t id = 0;
  EXPECT_EQ(KrLookupObjectId(QUEUE, OT_JOB_QUEUE, id), KR_NO_SUCH_OBJECT);
  // The old ID stops naming a queue, so the answer is about the queue and not about the job.
  EXPECT_EQ(KrReadQueueJob(queue_, entry.jobNumber, entry), KR_NO_SUCH_QUEUE);
  // Re-made, as an install over an earlier one does: a new ID, and no jobs.
  ASSERT_EQ(KrCreateJobQueue(QUEUE, OT_JOB_QUEUE, 0, "SYS:SYSTEM", id), KR_SUCCESS);
  EXPECT_NE(id, queue_);
  std::uint32_t jobs[4];
  // Starts at 9 so that the 0 expected below must have been written by the call.
  std::uint16_t count = 9;
  ASSERT_EQ(KrListQueueJobs(id, count, jobs, 4), KR_SUCCESS);
  EXPECT_EQ(count, 0);
}

}  // namespace
}  // namespace netos::testing
