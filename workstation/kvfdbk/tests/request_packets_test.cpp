// The DOS client's request packets, byte for byte, and the record forms they carry.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "common/tests/fixture_bytes.h"
#include "workstation/kvfdbk/queue_job_forms.h"
#include "workstation/kvfdbk/request_packets.h"

namespace {

using namespace kvfdbk;
using Bytes = std::vector<std::uint8_t>;

// Compares the request builders and record conversions with bytes written out by hand, without a
// network. Cat and Text assemble the expected packets from their parts. FilledRecord supplies one
// record with easily told fields, which the create test sends in both forms and the conversion
// test narrows and widens again. The create test takes its old form from ToOldQueueJobForm, whose
// layout is checked separately in the last test.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}
// Gives the characters alone, with no length byte or terminator, so the expected packets spell out
// each length in front of the text.
Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(RequestPackets, SmallRequests) {
  // Apart from the close request, a filled packet begins with the length of what follows, high
  // byte first. The lookup has 0x0010: one function byte, two type bytes, one length byte and 12
  // characters make 16. The start and abort rows show the version choice: 3110 and 4000 carry a
  // four-byte job number, 3100 and 2150 a two-byte one. A name of 256 characters does not fit its
  // length byte and gives an empty packet.
  const struct {
    const char* name;
    KrPacket packet;
    Bytes expected;
  } cases[] = {
      {"server information", BuildServerInfoRequest(), {0x00, 0x01, 17}},
      // The name as given, lower case kept; the type's bytes as the caller exchanged them.
      {"lookup", BuildLookupObjectIdRequest("0000abcd_SFQ", 0x0A00),
       Cat({{0x00, 0x10, 53, 0x00, 0x0A, 12}, Text("0000abcd_SFQ")})},
      {"read property", BuildReadPropertyRequest("STAGE", 0x0400, 1, "NET_ADDRESS"),
       Cat({{0x00, 0x16, 61, 0x00, 0x04, 5}, Text("STAGE"), {1, 11}, Text("NET_ADDRESS")})},
      {"start", BuildFinishQueueJobRequest(true, 3110, 0x44332211, 0x00010203),
       {0x00, 0x09, 127, 0x11, 0x22, 0x33, 0x44, 0x03, 0x02, 0x01, 0x00}},
      {"abort", BuildFinishQueueJobRequest(false, 4000, 0x44332211, 7),
       {0x00, 0x09, 128, 0x11, 0x22, 0x33, 0x44, 7, 0, 0, 0}},
      {"old start", BuildFinishQueueJobRequest(true, 3100, 0x44332211, 0x00010203),
       {0x00, 0x07, 105, 0x11, 0x22, 0x33, 0x44, 0x03, 0x02}},  // the job number's low word
      {"old abort", BuildFinishQueueJobRequest(false, 2150, 0x44332211, 7), {0x00, 0x07, 106, 0x11, 0x22, 0x33, 0x44, 7, 0}},
      {"directory path", BuildDirectoryPathRequest(6), {0x00, 0x02, 1, 6}},
      {"close file", BuildCloseFileRequest(std::array<std::uint8_t, 6>{0x10, 0x00, 0x0F, 0x00, 0x00, 0x00}),
       {0x00, 0x10, 0x00, 0x0F, 0x00, 0x00, 0x00}},
      {"a name longer than its length byte", BuildLookupObjectIdRequest(std::string(256, 'A'), 0x0A00), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.packet, c.expected) << c.name;
}

// A record as the server returned it, every field distinct.
fixture::TBytes FilledRecord() {
  // The numbers wider than a byte mostly have different bytes, so a field that is moved, swapped
  // or cut at the wrong end does not compare equal.
  fixture::TBytes r(270);
  r.U32(0, 0x0A0B0C0D).U32(4, 0x01020304).U32(8, 0x11121314).U32(12, 0xFFFFFFFF);
  for (std::size_t i = 16; i < 22; ++i) r.U8(i, 0xFF);
  // Each of these six bytes holds its own offset, which makes a shift visible.
  for (std::size_t i = 22; i < 28; ++i) r.U8(i, static_cast<std::uint8_t>(i));
  r.U32(28, 0x00020005).U16(32, 0x0102).U16(34, 0x0304).U16(36, 0x0506).Text(38, "00000005.QJF");
  r.U32(52, 0x33221100).U32(56, 0x41424344).U32(60, 0x51525354).U32(64, 0x61626364).Text(68, "JOB");
  r.Text(118, "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");
  return r;
}

TEST(RequestPackets, CreateChoosesTheRecordFormByServerVersion) {
  const auto record = FilledRecord();
  const std::span<const std::uint8_t, 270> bytes(record.Bytes().data(), 270);
  const KrPacket current = BuildCreateQueueJobRequest(3110, 0x44332211, bytes);
  // 285 is one function byte, four queue id bytes, ten zeros and the 270-byte record; the 2 is the
  // length word, 0x011D.
  ASSERT_EQ(current.size(), 2u + 285);
  EXPECT_EQ(Bytes(current.begin(), current.begin() + 17),
            Bytes({0x01, 0x1D, 121, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(current.begin() + 17, current.end()), record.Bytes());

  const KrPacket old = BuildCreateQueueJobRequest(3100, 0x44332211, bytes);
  // 261 is one function byte, four queue id bytes and the 256-byte old record, so the length word
  // is 0x0105. There are no zeros in between.
  ASSERT_EQ(old.size(), 2u + 261);
  EXPECT_EQ(Bytes(old.begin(), old.begin() + 7), Bytes({0x01, 0x05, 104, 0x11, 0x22, 0x33, 0x44}));
  std::array<std::uint8_t, OLD_QUEUE_JOB_SIZE> form{};
  ToOldQueueJobForm(bytes, form);
  EXPECT_EQ(Bytes(old.begin() + 7, old.end()), Bytes(form.begin(), form.end()));
}

TEST(QueueJobForms, NarrowedToTheLowBytesAndWidenedWithZeros) {
  const auto record = FilledRecord();
  fixture::TBytes old(256);
  // The first two fields shrink from four bytes to one and keep the low byte: 0x0A0B0C0D becomes
  // 0x0D and 0x01020304 becomes 0x04.
  old.U8(0, 0x0D).U8(1, 0x04).U32(2, 0x11121314).U32(6, 0xFFFFFFFF);
  for (std::size_t i = 10; i < 16; ++i) old.U8(i, 0xFF);
  // Those two fields save three bytes each, so what stood at offset 22 now stands at 16; hence i +
  // 6.
  for (std::size_t i = 16; i < 22; ++i) old.U8(i, static_cast<std::uint8_t>(i + 6));
  // The job number keeps its low word, 0x00020005 becoming 0x0005, and the words 0x0304 and 0x0506
  // keep 0x04 and 0x06.
  old.U16(22, 0x0005).U16(24, 0x0102).U8(26, 0x04).U8(27, 0x06).Text(28, "00000005.QJF");
  old.U32(44, 0x33221100).U8(48, 0x44).U8(49, 0x54).U32(50, 0x61626364).Text(54, "JOB");
  old.Text(104, "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");

  std::array<std::uint8_t, OLD_QUEUE_JOB_SIZE> form{};
  ToOldQueueJobForm(std::span<const std::uint8_t, 270>(record.Bytes().data(), 270), form);
  EXPECT_EQ(Bytes(form.begin(), form.end()), old.Bytes());

  // Going back does not restore the first record: the bytes dropped on the way are zero, so the
  // first field is 0x0000000D and the job number 0x00000005.
  fixture::TBytes widened(270);
  widened.U32(0, 0x0D).U32(4, 0x04).U32(8, 0x11121314).U32(12, 0xFFFFFFFF);
  for (std::size_t i = 16; i < 22; ++i) widened.U8(i, 0xFF);
  for (std::size_t i = 22; i < 28; ++i) widened.U8(i, static_cast<std::uint8_t>(i));
  widened.U32(28, 0x0005).U16(32, 0x0102).U16(34, 0x04).U16(36, 0x06).Text(38, "00000005.QJF");
  widened.U32(52, 0x33221100).U32(56, 0x44).U32(60, 0x54).U32(64, 0x61626364).Text(68, "JOB");
  widened.Text(118, "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");
  std::array<std::uint8_t, 270> back{};
  FromOldQueueJobForm(form, back);
  EXPECT_EQ(Bytes(back.begin(), back.end()), widened.Bytes());

  const std::array<std::uint8_t, 4> handle{0x0F, 0x00, 0x02, 0x00};
  // The four bytes are kept and a word goes in front that is one more than the first of them:
  // 0x000F gives 0x0010.
  EXPECT_EQ(LongHandleForm(handle), (std::array<std::uint8_t, 6>{0x10, 0x00, 0x0F, 0x00, 0x02, 0x00}));
}

}  // namespace
