// KRCALLS against a network made through the server core and a workstation logged in and mapped
// as kvnet leaves it: drives, names, properties, lookups and the queue job cycle with its file.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "platform/codec/codec.h"
#include "platform/netos/krcalls/krcalls.h"
#include "platform/netos/krcalls/tests/face_network.h"

namespace {

using namespace krcalls;

// MakeServer turns this into the address bytes 00 00 AB CD.
constexpr std::uint32_t STAGE_NETWORK = 0x0000ABCD;

// One server with a queue, and a workstation logged in on it with F mapped to SYS:KELVAN, built
// afresh for each test.
class KrcallsTest : public kvtest::TFaceNetwork {
 protected:
  void SetUp() override {
    // The base must run first: it points the environment at a new temporary folder before the
    // server and the mapping are made.
    TFaceNetwork::SetUp();
    MakeServer("STAGE", STAGE_NETWORK);
    MakeServerFolder("STAGE", "SYS", "KELVAN");
    queue_ = MakeQueue("STAGE", "0000ABCD_SFQ");
    connection_ = Login("STAGE");
    Map(connection_, "SYS:KELVAN", 'F');
  }

  // A 270-byte record as a feedback program fills it.
  static std::array<std::uint8_t, QUEUE_JOB_SIZE> Record(std::string_view area) {
    std::array<std::uint8_t, QUEUE_JOB_SIZE> record{};
    codec::PutU32(record.data() + 12, 0xFFFFFFFF);
    std::memset(record.data() + 16, 0xFF, 6);
    // The area starts at offset 118, which leaves room for 152 of the 270 bytes; it must be no
    // longer, and shorter text is followed by zeros.
    std::memcpy(record.data() + 118, area.data(), area.size());
    return record;
  }

  // The ID in server byte order, looked up through the library as a program would do it, so it can
  // go straight into the queue calls. queue_ holds the same ID in host order.
  std::uint32_t QueueId() {
    std::uint32_t id = 0;
    EXPECT_EQ(KrConnLookupObjectId(connection_, "0000abcd_SFQ", 0x0A00, id), 0);
    return id;
  }

  netos::ObjectId queue_ = 0;
  std::uint16_t connection_ = 0;
};

TEST_F(KrcallsTest, DrivesGiveTheirConnection) {
  // With F current, drive 0 and drive 6 must give the same answer.
  ASSERT_EQ(dos::SetCurrentDrive('F'), dos::DOS_OK);
  ASSERT_EQ(dos::MakeDirectory("F:\\JOBS"), dos::DOS_OK);
  ASSERT_EQ(dos::ChangeDirectory("F:\\JOBS"), dos::DOS_OK);
  const struct {
    std::uint16_t drive;
    std::uint16_t result;
    std::uint16_t connection;
    const char* path;
  } cases[] = {
      {6, 0, connection_, "SYS:KELVAN\\JOBS"},  // the drive's current directory below its mapping
      {0, 0, connection_, "SYS:KELVAN\\JOBS"},  // 0: the current drive
      {3, KRCALLS_NOT_THIS_NETWORK_DRIVE, 0, ""},
      {7, KRCALLS_BAD_DRIVE, 0, ""},
      {27, KRCALLS_BAD_DRIVE, 0, ""},
  };
  for (const auto& c : cases) {
    // Preset to a value no case expects, so a zero afterwards shows that the call cleared it on
    // its failure paths too.
    std::uint16_t connection = 0xEEEE;
    std::uint16_t second = 0xEEEE;
    std::uint8_t handle[6] = {};
    std::array<char, SERVER_PATH_SIZE> path{};
    EXPECT_EQ(KrDriveConnection(c.drive, 0, connection, handle, second, path), c.result) << c.drive;
    EXPECT_EQ(connection, c.connection) << c.drive;
    EXPECT_EQ(second, 0);
    EXPECT_STREQ(path.data(), c.path) << c.drive;
  }
}

TEST_F(KrcallsTest, ServerNameAndAddress) {
  std::array<char, SERVER_NAME_SIZE> name{};
  EXPECT_EQ(KrConnQueryServerName(connection_, name), 0);
  EXPECT_STREQ(name.data(), "STAGE");
  // name still holds STAGE here, so the empty result proves that a refused call clears it.
  EXPECT_EQ(KrConnQueryServerName(connection_ + 1, name), KRCALLS_CONNECTION_NOT_IN_USE);
  EXPECT_STREQ(name.data(), "");

  std::array<std::uint8_t, PROPERTY_SEGMENT_SIZE> value{};
  std::uint8_t more = 1;
  std::uint8_t flags = 0;
  ASSERT_EQ(KrConnReadPropertySegment(connection_, "STAGE", 0x0400, "NET_ADDRESS", 1, value, more, flags), 0);
  // The address begins 00 00 AB CD; read with the lowest byte first that is 0xCDAB0000, and the
  // swap gives 0x0000ABCD.
  EXPECT_EQ(KrSwapLong(codec::GetU32(value.data())), STAGE_NETWORK);
  EXPECT_EQ(more, 0);
  // A refusal of the server comes back as 0x8900 plus its code, the value's start cleared.
  value.fill(0x55);
  EXPECT_EQ(KrConnReadPropertySegment(connection_, "STAGE", 0x0400, "NO_SUCH", 1, value, more, flags),
            KRCALLS_SERVER_ERROR + KR_NO_SUCH_PROPERTY);
  EXPECT_EQ(codec::GetU32(value.data()), 0u);
  // The clearing on failure stops after four bytes.
  EXPECT_EQ(value[4], 0x55);
}

TEST_F(KrcallsTest, LookupIgnoresCaseAndGivesTheIdAsSent) {
  EXPECT_EQ(QueueId(), KrSwapLong(queue_));  // most significant byte first in memory
  std::uint32_t id = 7;
  // The name exists, but as a queue; asked for as a file server it is not found, and the preset 7
  // becomes 0.
  EXPECT_EQ(KrConnLookupObjectId(connection_, "0000abcd_SFQ", 0x0400, id), KRCALLS_SERVER_ERROR + KR_NO_SUCH_OBJECT);
  EXPECT_EQ(id, 0u);
}

TEST_F(KrcallsTest, StartedJobCarriesItsFile) {
  auto record = Record("SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");
  std::uint16_t handle = 0;
  ASSERT_EQ(KrConnCreateQueueJob(connection_, QueueId(), record, handle), 0);
  const std::uint32_t job = codec::GetU32(record.data() + 28);
  EXPECT_NE(job, 0u);
  EXPECT_NE(codec::GetU32(record.data() + 52), 0u);  // the server's file handle
  std::uint16_t written = 0;
  // Passing written by reference selects the library's DosWrite and not the control program's,
  // which takes a pointer.
  EXPECT_EQ(DosWrite(handle, "HEADER", 6, written), 0);
  EXPECT_EQ(written, 6);
  ASSERT_EQ(Jobs("STAGE", queue_).size(), 1u);
  EXPECT_FALSE(Jobs("STAGE", queue_)[0].started);  // held while its file is written

  ASSERT_EQ(KrConnStartQueueJob(connection_, QueueId(), job, handle), 0);
  const auto jobs = Jobs("STAGE", queue_);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_TRUE(jobs[0].started);
  // The area went in at offset 118 and sits at 130 in the server's layout, so this also checks the
  // conversion between the two record forms.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(jobs[0].entry.data() + 130)),
            "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");
  EXPECT_EQ(JobFile("STAGE", queue_, job), "HEADER");
  // The handle is closed: neither a write nor a second start finds it.
  EXPECT_EQ(DosWrite(handle, "X", 1, written), dos::DOSERR_INVALID_HANDLE);
  // Refused while looking up the handle, before the server is asked about the job.
  EXPECT_EQ(KrConnStartQueueJob(connection_, QueueId(), job, handle), dos::DOSERR_INVALID_HANDLE);
}

TEST_F(KrcallsTest, AbortedJobLeavesNothing) {
  auto record = Record("X");
  std::uint16_t handle = 0;
  ASSERT_EQ(KrConnCreateQueueJob(connection_, QueueId(), record, handle), 0);
  // The job is still held and its handle matches, the two conditions abort checks before it
  // removes a job.
  EXPECT_EQ(KrConnAbortQueueJob(connection_, QueueId(), codec::GetU32(record.data() + 28), handle), 0);
  EXPECT_TRUE(Jobs("STAGE", queue_).empty());
}

TEST_F(KrcallsTest, JobCallsRefuseWhatTheyCannotReach) {
  auto record = Record("X");
  std::uint16_t handle = 0;
  // The unknown ID is passed in server byte order like a real one, so it reaches the server as
  // queue_ + 1000 and the refusal comes from there.
  EXPECT_EQ(KrConnCreateQueueJob(connection_, KrSwapLong(queue_ + 1000), record, handle),
            KRCALLS_SERVER_ERROR + KR_NO_SUCH_QUEUE);
  EXPECT_EQ(KrConnCreateQueueJob(0, QueueId(), record, handle), KRCALLS_CONNECTION_NOT_IN_USE);
  EXPECT_EQ(handle, 0);
  EXPECT_TRUE(Jobs("STAGE", queue_).empty());
}

}  // namespace

namespace {

TEST_F(KrcallsTest, ConnectionInformationNamesTheUserLoggedIn) {
  std::uint16_t primary = 0;
  EXPECT_EQ(KrGetPrimaryConnectionID(primary), 0);
  EXPECT_EQ(primary, connection_);

  std::array<char, OBJECT_NAME_SIZE> name{};
  std::uint16_t type = 0;
  std::uint32_t id = 0;
  ASSERT_EQ(KrGetConnectionInformation(connection_, name, type, id), 0);
  EXPECT_STREQ(name.data(), "SUPERVISOR");
  EXPECT_EQ(type, 0x0100);
  std::uint32_t looked = 0;
  // Both calls must hand out the ID in the same byte order, or a program could not compare them.
  ASSERT_EQ(KrConnLookupObjectId(connection_, "SUPERVISOR", 0x0100, looked), 0);
  EXPECT_EQ(id, looked);

  name.fill('x');
  EXPECT_EQ(KrGetConnectionInformation(connection_ + 1, name, type, id), KRCALLS_CONNECTION_NOT_IN_USE);
  EXPECT_STREQ(name.data(), "");
  EXPECT_EQ(id, 0u);
}

TEST_F(KrcallsTest, AttachedButNotLoggedInNamesNobody) {
  MakeServer("OTHER", 0x0000BEEF);
  std::uint16_t other = 0;
  // Attached without a login, so the connection has no user; the call must still succeed and
  // overwrite the presets.
  ASSERT_EQ(netos::TWorkstationClient::Get().Attach("OTHER", other), KR_SUCCESS);
  std::array<char, OBJECT_NAME_SIZE> name{};
  name.fill('x');
  std::uint16_t type = 7;
  std::uint32_t id = 7;
  EXPECT_EQ(KrGetConnectionInformation(other, name, type, id), 0);
  EXPECT_STREQ(name.data(), "");
  EXPECT_EQ(type, 0);
  EXPECT_EQ(id, 0u);
}

}  // namespace
