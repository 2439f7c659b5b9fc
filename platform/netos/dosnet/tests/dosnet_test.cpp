// The DOS face as a server answers packets that no well-behaved client sends, and the shell's
// presence and tables as a program reads them through INT 21h.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/codec/codec.h"
#include "platform/netos/dosnet/dosnet.h"
#include "platform/netos/krcalls/tests/face_network.h"

namespace {

using namespace dosnet;
using Bytes = std::vector<std::uint8_t>;

// Two servers stand on either side of the 3.11 limit, so the same packet can be sent to one that
// knows the 270-byte record and one that does not. The queue exists on NEW only.
class DosnetTest : public kvtest::TFaceNetwork {
 protected:
  void SetUp() override {
    TFaceNetwork::SetUp();
    MakeServer("OLD", 0x00000010, "3.10");
    MakeServer("NEW", 0x00000020, "3.11");
    oldConnection_ = Login("OLD");
    newConnection_ = Login("NEW");
    queue_ = MakeQueue("NEW", "00000020_SFQ");
  }

  // Sends a request through the shell to a connection; the completion code and the reply.
  std::uint8_t Send(std::uint16_t connection, std::uint8_t function, Bytes request, Bytes& reply) {
    // The request call carries no connection of its own, so the target is selected by a separate
    // call first.
    TRegisters select;
    select.ax = 0xF000;
    select.dx = connection;
    DosInt21(select);
    // Refilled with zeros on each call, so bytes from an earlier reply cannot satisfy a later
    // check.
    reply.assign(600, 0);
    TRegisters r;
    r.ax = static_cast<std::uint16_t>(0xF200 | function);
    r.ds = request.data();
    r.cx = static_cast<std::uint16_t>(request.size());
    r.es = reply.data();
    r.dx = static_cast<std::uint16_t>(reply.size());
    DosInt21(r);
    return static_cast<std::uint8_t>(r.ax);
  }

  std::uint16_t oldConnection_ = 0;
  std::uint16_t newConnection_ = 0;
  netos::ObjectId queue_ = 0;
};

// The length 0x011D is 285: one byte of sub-function, four of queue ID, ten reserved and 270 of
// record. The record itself is all zeros.
Bytes CreateRequest(std::uint32_t queue) {
  Bytes request = {0x01, 0x1D, 121};
  for (int i = 0; i < 4; ++i) request.push_back(static_cast<std::uint8_t>(queue >> (24 - 8 * i)));
  request.resize(request.size() + 10 + 270, 0);
  return request;
}

TEST_F(DosnetTest, MalformedAndUnknownRequestsAreRefused) {
  Bytes reply;
  // The first two cases break only the length word. In the third the length is right, but the name
  // claims nine characters and one follows. The close case has a matching prefix, 2 for handle 1,
  // so it is refused for the missing table entry alone.
  const struct {
    const char* name;
    std::uint16_t connection;
    std::uint8_t function;
    Bytes request;
    std::uint8_t completion;
  } cases[] = {
      {"length longer than the packet", newConnection_, 23, {0x00, 0x05, 17}, 0xFF},
      {"length shorter than the packet", newConnection_, 23, {0x00, 0x01, 17, 0}, 0xFF},
      {"name running past the end", newConnection_, 23, {0x00, 0x05, 53, 0x00, 0x0A, 9, 'A'}, 0xFF},
      {"unknown sub-function", newConnection_, 23, {0x00, 0x01, 200}, 0xFB},
      {"unknown function", newConnection_, 99, {0x00, 0x01, 17}, 0xFB},
      {"270-byte record on a 3.10 server", oldConnection_, 23, CreateRequest(1), 0xFB},
      {"no such queue", newConnection_, 23, CreateRequest(queue_ + 99), KR_NO_SUCH_QUEUE},
      {"close of a file never opened", newConnection_, 66, {0, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00}, 136},
      {"server information", newConnection_, 23, {0x00, 0x01, 17}, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Send(c.connection, c.function, c.request, reply), c.completion) << c.name;
  // The refused create requests must not have left a job behind.
  EXPECT_TRUE(Jobs("NEW", queue_).empty());
}

// Length 9 covers the sub-function, the queue ID and a four-byte job number. The queue goes out
// most significant byte first and the job least significant first, hence the opposite shifts.
Bytes FinishRequest(std::uint8_t sub, std::uint32_t queue, std::uint32_t job) {
  Bytes request = {0x00, 0x09, sub};
  for (int i = 0; i < 4; ++i) request.push_back(static_cast<std::uint8_t>(queue >> (24 - 8 * i)));
  for (int i = 0; i < 4; ++i) request.push_back(static_cast<std::uint8_t>(job >> (8 * i)));
  return request;
}

TEST_F(DosnetTest, OnlyTheCreatingStationFinishesAJob) {
  // A job that another workstation's connection entered.
  auto server = OpenServer("NEW");
  // Attached on the server directly and not through the workstation client, so the job belongs to
  // a station that Send can't act for.
  std::uint16_t other = 0;
  ASSERT_EQ(server->AttachConnection("/elsewhere", other), KR_SUCCESS);
  netos::QueueJobBytes entry{};
  std::uint32_t handle = 0;
  ASSERT_EQ(server->CreateQueueJob(queue_, other, entry, handle), KR_SUCCESS);
  // Readable only after the creation, which writes the job number into the entry.
  const std::uint32_t theirs = codec::GetU32(entry.data() + QUEUE_JOB_NUMBER_OFFSET);

  Bytes reply;
  EXPECT_EQ(Send(newConnection_, 23, FinishRequest(127, queue_, theirs), reply), 0xD6);
  EXPECT_EQ(Send(newConnection_, 23, FinishRequest(128, queue_, theirs), reply), 0xD6);

  ASSERT_EQ(Send(newConnection_, 23, CreateRequest(queue_), reply), 0);
  // Ten reserved bytes come before the record in the reply, and the job number lies at offset 28
  // of the record.
  const std::uint32_t mine = codec::GetU32(reply.data() + 10 + 28);
  // The queue does not exist on OLD, but the version is tested before the queue is looked up, so
  // the answer is 0xFB.
  EXPECT_EQ(Send(oldConnection_, 23, FinishRequest(127, queue_, mine), reply), 0xFB);  // a 3.10 server
  EXPECT_EQ(Send(newConnection_, 23, FinishRequest(127, queue_, mine), reply), 0);
  EXPECT_EQ(Send(newConnection_, 23, FinishRequest(127, queue_, mine), reply), 136);  // started already
  // The other station's job survived both attempts, and a started job stays in the queue.
  EXPECT_EQ(Jobs("NEW", queue_).size(), 2u);
}

TEST_F(DosnetTest, ShellTablesShowTheWorkstation) {
  Map(newConnection_, "SYS:PUBLIC", 'F');
  TRegisters names;
  names.ax = SHELL_SERVER_NAME_TABLE;
  DosInt21(names);
  ASSERT_NE(names.es, nullptr);
  // The table has one fixed-size slot per connection, and IDs start at 1, so the slot is the ID
  // minus one.
  EXPECT_STREQ(reinterpret_cast<const char*>(names.es + names.si + (oldConnection_ - 1) * SHELL_SERVER_NAME_SIZE), "OLD");
  EXPECT_STREQ(reinterpret_cast<const char*>(names.es + names.si + (newConnection_ - 1) * SHELL_SERVER_NAME_SIZE), "NEW");

  TRegisters flags;
  flags.ax = SHELL_DRIVE_FLAG_TABLE;
  DosInt21(flags);
  // One byte per drive letter with A at index 0, so F is at index 5; G is neither local nor mapped
  // and reads 0.
  const std::uint8_t* f = flags.es + flags.si;
  EXPECT_EQ(Bytes(f, f + 7), Bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0x00}));  // A-E local, F mapped

  TRegisters connections;
  connections.ax = SHELL_DRIVE_CONNECTION_TABLE;
  DosInt21(connections);
  EXPECT_EQ(connections.es[connections.si + 5], newConnection_);

  // With no client loaded, the shell's functions go unanswered.
  LoadDosClient("none");
  TRegisters station;
  // An unanswered call leaves the registers as they were, so CX keeps its zero here and AX keeps
  // 0x7A20 below.
  station.ax = 0xDC00;
  DosInt21(station);
  EXPECT_EQ(station.cx, 0);
  TRegisters presence;
  presence.ax = 0x7A20;
  DosInt2F(presence);
  EXPECT_EQ(presence.ax, 0x7A20);
}

}  // namespace
