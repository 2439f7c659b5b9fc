// The DOS client's operations through the DOS shell and requester face, against a network made
// through the server core: the packets the client builds are what the face decodes and executes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "platform/codec/codec.h"
#include "platform/netos/krcalls/tests/face_network.h"
#include "workstation/kvfdbk/net_client.h"

namespace {

using namespace kvfdbk;

// Calls the client's operations directly and checks them against what the simulated servers hold.
// SetUp makes two servers of different versions, each with a queue, a login and a mapped drive, so
// that a wrong choice of server shows in the result. Load then picks the client under test and
// resets the client state, which makes the next operation detect the client afresh. Most tests
// repeat the same calls for several kinds of client and expect the same answers except where the
// kinds differ.
constexpr std::uint32_t STAGE_NETWORK = 0x0000ABCD;
constexpr std::uint32_t OLD_STAGE_NETWORK = 0x00001234;

class NetClientTest : public kvtest::TFaceNetwork {
 protected:
  void SetUp() override {
    TFaceNetwork::SetUp();
    // The client's state outlives a single test in the process, so what an earlier test detected
    // has to go first.
    KrResetClientState();
    // STAGEOLD is attached first, so a match on the beginning of a name would find it for STAGE.
    MakeServer("STAGEOLD", OLD_STAGE_NETWORK, "3.10");
    MakeServer("STAGE", STAGE_NETWORK, "3.11");
    // The folder must exist before the drives are mapped to it below.
    for (const char* server : {"STAGEOLD", "STAGE"}) MakeServerFolder(server, "SYS", "KELVAN");
    oldQueue_ = MakeQueue("STAGEOLD", "00001234_SFQ");
    queue_ = MakeQueue("STAGE", "0000ABCD_SFQ");
    oldConnection_ = Login("STAGEOLD");
    connection_ = Login("STAGE");
    // Drives are numbered from A as 1, so F is drive 6 and G is drive 7 in the calls below.
    Map(connection_, "SYS:KELVAN", 'F');
    Map(oldConnection_, "SYS:KELVAN", 'G');
  }

  // The reset follows the load, so that nothing remembered from the previous client is used with
  // the new one.
  void Load(std::string_view kind, std::string_view shellVersion = "3.26") {
    LoadDosClient(kind, shellVersion);
    KrResetClientState();
  }

  netos::ObjectId queue_ = 0;
  netos::ObjectId oldQueue_ = 0;
  std::uint16_t connection_ = 0;
  std::uint16_t oldConnection_ = 0;
};

TEST_F(NetClientTest, DetectionFollowsTheLoadedClient) {
  const struct {
    const char* kind;
    std::uint16_t result;
    std::uint16_t flags;
    std::uint8_t shell;
  } cases[] = {
      {"shell", 0, 0, SHELL_OWN_TABLES},
      {"requester", 0, REQUESTER_PRESENT | REQUESTER_ACCEPTED, SHELL_EMULATED},
      {"none", KR_NO_NETWORK_CLIENT, 0, SHELL_NONE},
  };
  for (const auto& c : cases) {
    Load(c.kind);
    // KrInitRequester fills the state that the next two lines read, so it has to run first.
    EXPECT_EQ(KrInitRequester(), c.result) << c.kind;
    EXPECT_EQ(KrState().requesterFlags, c.flags) << c.kind;
    EXPECT_EQ(KrState().shellType, c.shell) << c.kind;
  }
}

TEST_F(NetClientTest, WithoutAClientEveryNetworkOperationSaysSo) {
  Load("none");
  std::uint16_t connection = 0;
  std::uint16_t second = 0;
  std::array<char, SERVER_PATH_SIZE> path{};
  std::array<char, SERVER_NAME_SIZE> name{};
  std::array<std::uint8_t, PROPERTY_SEGMENT_SIZE> value{};
  std::array<std::uint8_t, QUEUE_JOB_SIZE> record{};
  std::uint32_t id = 0;
  std::uint16_t handle = 0;
  EXPECT_EQ(KrDriveConnection(6, 0, connection, nullptr, second, path), KR_NO_NETWORK_CLIENT);
  // Drive 3 is local and gives KR_NOT_THIS_NETWORK_DRIVE when a client is loaded; without one, the
  // missing client is reported instead.
  EXPECT_EQ(KrDriveConnection(3, 0, connection, nullptr, second, path), KR_NO_NETWORK_CLIENT);
  EXPECT_EQ(KrConnQueryServerName(connection_, name), KR_NO_NETWORK_CLIENT);
  EXPECT_EQ(KrConnReadPropertySegment(connection_, "STAGE", 0x0400, "NET_ADDRESS", 1, value, nullptr, nullptr),
            KR_NO_NETWORK_CLIENT);
  EXPECT_EQ(KrConnLookupObjectId(connection_, "0000abcd_SFQ", 0x0A00, id), KR_NO_NETWORK_CLIENT);
  EXPECT_EQ(KrConnCreateQueueJob(connection_, id, record, handle), KR_NO_NETWORK_CLIENT);
  EXPECT_EQ(KrConnStartQueueJob(connection_, id, 1, 5), KR_NO_NETWORK_CLIENT);
  EXPECT_EQ(KrConnAbortQueueJob(connection_, id, 1, 5), KR_NO_NETWORK_CLIENT);
}

TEST_F(NetClientTest, DriveConnections) {
  ASSERT_EQ(dos::MakeDirectory("F:\\JOBS"), dos::DOS_OK);
  ASSERT_EQ(dos::ChangeDirectory("F:\\JOBS"), dos::DOS_OK);
  // Makes drive 0, the current drive, mean G. The directory and drive set here stay in force while
  // the loop below changes clients.
  ASSERT_EQ(dos::SetCurrentDrive('G'), dos::DOS_OK);
  const struct {
    std::uint16_t drive;
    std::uint16_t result;
    bool stage;  // else STAGEOLD
    const char* path;
  } cases[] = {
      {6, 0, true, "SYS:KELVAN\\JOBS"},  // the current directory below the mapping
      {7, 0, false, "SYS:KELVAN"},
      {0, 0, false, "SYS:KELVAN"},  // the current drive
      {3, KR_NOT_THIS_NETWORK_DRIVE, false, ""},
      {8, KR_BAD_DRIVE, false, ""},
      {27, KR_BAD_DRIVE, false, ""},  // past the last drive
  };
  for (const char* setting : {"shell 3.26", "shell 2.15", "requester 3.26"}) {
    // A setting holds the client kind and the shell version with a space between: "shell 2.15"
    // loads "shell" with version "2.15".
    const std::string text = setting;
    Load(text.substr(0, text.find(' ')), text.substr(text.find(' ') + 1));
    for (const auto& c : cases) {
      std::uint16_t connection = 0;
      // A value other than 0, so that the check below proves it is cleared, for failing drives
      // too.
      std::uint16_t second = 0xEEEE;
      std::uint8_t handle = 0;
      std::array<char, SERVER_PATH_SIZE> path{};
      EXPECT_EQ(KrDriveConnection(c.drive, 0, connection, &handle, second, path), c.result) << setting << c.drive;
      EXPECT_EQ(second, 0);
      // The other outputs are checked only after success.
      if (c.result != 0) continue;
      EXPECT_EQ(connection, c.stage ? connection_ : oldConnection_) << setting << c.drive;
      EXPECT_STREQ(path.data(), c.path) << setting << c.drive;
      // Only the shell with its own tables has directory handles to give.
      EXPECT_EQ(handle, text.starts_with("shell") ? (c.stage ? 6 : 7) : 0) << setting << c.drive;
    }
  }
}

TEST_F(NetClientTest, ServerNamesPropertiesAndLookups) {
  for (const char* kind : {"shell", "requester"}) {
    Load(kind);
    std::array<char, SERVER_NAME_SIZE> name{};
    EXPECT_EQ(KrConnQueryServerName(connection_, name), 0) << kind;
    EXPECT_STREQ(name.data(), "STAGE");
    // SetUp made two logins, so connection 7 is within the shell's range but unused.
    EXPECT_EQ(KrConnQueryServerName(7, name), KR_CONNECTION_NOT_IN_USE) << kind;

    std::array<std::uint8_t, PROPERTY_SEGMENT_SIZE> value{};
    // Starts at 1, so the 0 expected below must have been written by the call.
    std::uint8_t more = 1;
    ASSERT_EQ(KrConnReadPropertySegment(connection_, "STAGE", 0x0400, "NET_ADDRESS", 1, value, &more, nullptr), 0);
    // The address arrives high byte first. Read as a number it is 0xCDAB0000, and exchanging the
    // bytes gives 0x0000ABCD.
    EXPECT_EQ(KrSwapLong(codec::GetU32(value.data())), STAGE_NETWORK);
    EXPECT_EQ(more, 0);
    // Filled with 0x55 so that the four cleared bytes can be told from bytes left alone.
    value.fill(0x55);
    EXPECT_EQ(KrConnReadPropertySegment(connection_, "STAGE", 0x0400, "NONE", 1, value, nullptr, nullptr),
              KR_SERVER_ERROR + KR_NO_SUCH_PROPERTY);
    EXPECT_EQ(codec::GetU32(value.data()), 0u);  // the first four bytes cleared

    std::uint32_t id = 0;
    // The queue was made as "0000ABCD_SFQ", so this also shows that the lookup ignores case. The
    // id comes back with its bytes exchanged, which the next line undoes.
    ASSERT_EQ(KrConnLookupObjectId(connection_, "0000abcd_SFQ", 0x0A00, id), 0) << kind;
    EXPECT_EQ(KrSwapLong(id), queue_);
    EXPECT_EQ(KrConnLookupObjectId(connection_, "0000abcd_SMQ", 0x0A00, id), KR_SERVER_ERROR + KR_NO_SUCH_OBJECT);
    EXPECT_EQ(KrConnLookupObjectId(0, "0000abcd_SFQ", 0x0A00, id), KR_CONNECTION_NOT_IN_USE);  // no server found
  }
}

// Creates, writes and starts (or aborts) a job, as the feedback program does.
TEST_F(NetClientTest, QueueJobsOnEitherServerVersion) {
  // Eight passes: two clients, two server versions, and start or abort. The servers are shared by
  // the passes, so each has to leave its queue empty for the next one's count of one job.
  for (const char* kind : {"shell", "requester"}) {
    for (bool old : {false, true}) {
      for (bool start : {true, false}) {
        Load(kind);
        const std::uint16_t connection = old ? oldConnection_ : connection_;
        const netos::ObjectId queue = old ? oldQueue_ : queue_;
        const char* server = old ? "STAGEOLD" : "STAGE";
        SCOPED_TRACE(std::string(kind) + (old ? " 3.10" : " 3.11") + (start ? " start" : " abort"));
        std::uint32_t id = 0;
        ASSERT_EQ(KrConnLookupObjectId(connection, old ? "00001234_sfq" : "0000abcd_sfq", 0x0A00, id), 0);

        std::array<std::uint8_t, QUEUE_JOB_SIZE> record{};
        codec::PutU32(record.data() + 12, 0xFFFFFFFF);
        std::memset(record.data() + 16, 0xFF, 6);
        std::strcpy(reinterpret_cast<char*>(record.data() + 118), "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");
        std::uint16_t handle = 0;
        ASSERT_EQ(KrConnCreateQueueJob(connection, id, record, handle), 0);
        // The create call writes the server's answer back into the record; the job number stands
        // at offset 28 and is needed to start or abort the job.
        const std::uint32_t job = codec::GetU32(record.data() + 28);
        ASSERT_NE(job, 0u);
        // The record begins with the number the server gave the connection, which is a different
        // numbering from the workstation's own connection numbers.
        EXPECT_EQ(codec::GetU32(record.data()), OpenServer(server)->ListConnections().front().number);
        // The job file is written through the DOS handle that the create call returned, before the
        // job is started or aborted.
        ASSERT_EQ(KrWriteDosHandle(handle, std::span(reinterpret_cast<const std::uint8_t*>("LOG"), 3)), 0);

        const auto held = Jobs(server, queue);
        ASSERT_EQ(held.size(), 1u);
        EXPECT_FALSE(held[0].started);
        EXPECT_STREQ(reinterpret_cast<const char*>(held[0].entry.data() + 130), "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");
        // The server's stored entry has its own layout: the fields put at offsets 12 and 118 of
        // the client's record are found at 22 and 130.
        EXPECT_EQ(codec::GetU32(held[0].entry.data() + 22), 0xFFFFFFFFu);  // any server

        if (start) {
          ASSERT_EQ(KrConnStartQueueJob(connection, id, job, handle), 0);
          const auto jobs = Jobs(server, queue);
          ASSERT_EQ(jobs.size(), 1u);
          EXPECT_TRUE(jobs[0].started);
          EXPECT_EQ(JobFile(server, queue, job), "LOG");
          // Its DOS handle is closed, and a started job cannot be started again.
          EXPECT_NE(KrWriteDosHandle(handle, std::span(reinterpret_cast<const std::uint8_t*>("X"), 1)), 0);
          EXPECT_EQ(KrConnStartQueueJob(connection, id, job, handle), 6);
          // A started job stays in the queue, so it is removed by hand; an abort takes the job out
          // by itself.
          ASSERT_EQ(OpenServer(server)->RemoveQueueJob(queue, job), KR_SUCCESS);
        } else {
          ASSERT_EQ(KrConnAbortQueueJob(connection, id, job, handle), 0);
          EXPECT_TRUE(Jobs(server, queue).empty());
        }
      }
    }
  }
}

TEST_F(NetClientTest, ConnectionsAboveEightNeedTheRequester) {
  std::uint16_t ninth = 0;
  // SetUp used two connections, so seven more logins end at the ninth, which belongs to EXTRA6.
  // The assertion after the loop confirms this before the number is used.
  for (int i = 0; i < 7; ++i) {
    const std::string name = "EXTRA" + std::to_string(i);
    MakeServer(name, 0x00010000u + static_cast<std::uint32_t>(i));
    ninth = Login(name);
  }
  ASSERT_EQ(ninth, 9);
  MakeServerFolder("EXTRA6", "SYS", "KELVAN");
  Map(ninth, "SYS:KELVAN", 'H');

  Load("requester");
  std::array<char, SERVER_NAME_SIZE> name{};
  EXPECT_EQ(KrConnQueryServerName(ninth, name), 0);
  EXPECT_STREQ(name.data(), "EXTRA6");
  std::uint16_t connection = 0;
  std::uint16_t second = 0;
  std::array<char, SERVER_PATH_SIZE> path{};
  EXPECT_EQ(KrDriveConnection(8, 0, connection, nullptr, second, path), 0);
  EXPECT_EQ(connection, ninth);
  std::uint16_t version = 0;
  EXPECT_EQ(KrServerVersion(ninth, version), 0);
  EXPECT_EQ(version, 3110);
  std::uint32_t id = 0;
  EXPECT_EQ(KrConnLookupObjectId(ninth, "EXTRA6", 0x0400, id), 0);

  // The shell alone knows eight connections: a ninth has no requester to answer for it.
  Load("shell");
  EXPECT_EQ(KrConnQueryServerName(ninth, name), KR_NO_NETWORK_CLIENT);
  EXPECT_EQ(KrConnLookupObjectId(ninth, "EXTRA6", 0x0400, id), KR_CONNECTION_NOT_IN_USE);
  // Each operation fails in its own way: the name query reports no client, the lookup an unused
  // connection, and drive H a bad drive.
  EXPECT_EQ(KrDriveConnection(8, 0, connection, nullptr, second, path), KR_BAD_DRIVE);
}

}  // namespace
