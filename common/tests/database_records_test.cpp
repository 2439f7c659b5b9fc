// The distribution databases' records against images built from their offset tables: what a
// program writes, and that a row read and written back keeps every byte, the unnamed ones included.
#include <gtest/gtest.h>

#include <vector>

#include "common/list_records.h"
#include "common/status_records.h"
#include "common/tests/fixture_bytes.h"

namespace {

using namespace common;

// The buffer takes its length from the layout, so comparing it with an image checks the record's
// size as well as its bytes.
template <typename R, std::size_t N>
std::vector<std::uint8_t> EncodeRecord(const codec::Layout<R, N>& layout, const R& record) {
  std::vector<std::uint8_t> bytes(layout.size);
  codec::Encode(layout, record, bytes);
  return bytes;
}

// Encodes into a new buffer, not over the image, so a byte survives only if some member of the
// record carried it.
template <typename R, std::size_t N>
std::vector<std::uint8_t> RoundTrip(const codec::Layout<R, N>& layout, const std::vector<std::uint8_t>& image) {
  R record;
  codec::Decode(layout, image, record);
  return EncodeRecord(layout, record);
}

TEST(DatabaseRecords, NodeRecord) {
  // reserved106 and detailCode keep their defaults, so the first image expects zeros at 106 and
  // 110.
  NodeRecord node;
  node.jobNumber = 0x002A;
  codec::CopyText(node.nodeName, "WS01");
  codec::CopyText(node.parentServer, "STAGE1");
  node.statusTime = 0x11223344;
  node.status = NODE_STATUS_AWAITING;
  fixture::TBytes image(112);
  // Offsets are written out as numbers rather than taken from the layout, so a field moved in the
  // layout fails here.
  image.U16(0, 0x002A).Text(2, "WS01").Text(52, "STAGE1").U32(102, 0x11223344).U16(108, 36);
  EXPECT_EQ(EncodeRecord(NODE_RECORD_LAYOUT, node), image.Bytes());

  // The server side's word at 106 and its detail code survive a cancellation's rewrite.
  image.U16(106, 0xBEEF).U16(110, 0x0102);
  // The image still holds the fields set above, so this covers named and reserved fields together.
  EXPECT_EQ(RoundTrip(NODE_RECORD_LAYOUT, image.Bytes()), image.Bytes());
}

TEST(DatabaseRecords, ReportRecord) {
  ReportRecord report;
  report.jobNumber = 7;
  // Every byte of the two times differs, which exposes a wrong byte order or swapped fields; the
  // three counts differ for the same reason.
  report.scheduledTime = 0x01020304;
  report.submitTime = 0x05060708;
  codec::CopyText(report.packageName, "WORD 6.0");
  report.nodeCount = 3;
  report.succeededCount = 1;
  report.failedCount = 2;
  fixture::TBytes image(96);
  // The 80-byte name starts at 10, which puts the first count at 90.
  image.U16(0, 7).U32(2, 0x01020304).U32(6, 0x05060708).Text(10, "WORD 6.0").U16(90, 3).U16(92, 1).U16(94, 2);
  EXPECT_EQ(EncodeRecord(REPORT_RECORD_LAYOUT, report), image.Bytes());
}

TEST(DatabaseRecords, ListRecordsKeepTheirTrailingBytes) {
  ServerListRecord server;
  codec::CopyText(server.serverName, "RELAY");
  codec::CopyText(server.adjacentServer, "STAGE1");
  server.flags = SERVER_LIST_FLAG_RELAY;
  fixture::TBytes serverImage(103);
  // Two 49-byte names put the flags at 98; the three reserved bytes after them stay zero.
  serverImage.Text(0, "RELAY").Text(49, "STAGE1").U16(98, 1);
  EXPECT_EQ(EncodeRecord(SERVER_LIST_RECORD_LAYOUT, server), serverImage.Bytes());

  ClientListRecord client;
  codec::CopyText(client.clientName, "WS01");
  codec::CopyText(client.serverName, "RELAY");
  // 0x1111 is the relay client bit 0x0001 together with the takeover mask 0x1110.
  client.flags = 0x1111;
  fixture::TBytes clientImage(103);
  clientImage.Text(0, "WS01").Text(49, "RELAY").U16(98, 0x1111);
  EXPECT_EQ(EncodeRecord(CLIENT_LIST_RECORD_LAYOUT, client), clientImage.Bytes());
  // Marks the first and last of the three reserved bytes with different values, so a shortened or
  // shifted field shows.
  clientImage.U8(100, 0xA1).U8(102, 0xA3);
  EXPECT_EQ(RoundTrip(CLIENT_LIST_RECORD_LAYOUT, clientImage.Bytes()), clientImage.Bytes());

  ClientMapRecord map;
  codec::CopyText(map.clientName, "WS01");
  codec::CopyText(map.userName, "JONES");
  fixture::TBytes mapImage(103);
  mapImage.Text(0, "WS01").Text(49, "JONES");
  EXPECT_EQ(EncodeRecord(CLIENT_MAP_RECORD_LAYOUT, map), mapImage.Bytes());
  // This record has no flags word: its reserved bytes run from 98 to 102, and both ends are
  // marked.
  mapImage.U8(98, 0x01).U8(102, 0x05);
  EXPECT_EQ(RoundTrip(CLIENT_MAP_RECORD_LAYOUT, mapImage.Bytes()), mapImage.Bytes());
}

}  // namespace
