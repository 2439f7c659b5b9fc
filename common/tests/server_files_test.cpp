// DISTRIB.JAF and KVSRVCFG.NET against their stored images.
#include <gtest/gtest.h>

#include <vector>

#include "common/server_files.h"
#include "common/tests/fixture_bytes.h"

namespace {

using namespace common;

// Checks the stored form of two server files byte for byte: the 16-byte job administration record,
// and the server configuration file with its header of 1316 bytes and one entry of 308. The
// expected images are literal bytes or come from TBytes, which places values by offset and does
// not use the layouts. Encoding must give the image, and decoding must give the field values back.
// Members that a test leaves unset go in with the record's default values.
TEST(ServerFiles, JobAdminRecordAsTheInstallerWritesIt) {
  // Completed and active timeouts of 7 days, 10 retries, counter 0.
  const std::vector<std::uint8_t> expected = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3A,
                                              0x09, 0x00, 0x80, 0x3A, 0x09, 0x00, 0x0A, 0x00};
  JobAdminRecord record;
  // 7 * 86400 = 604800 = 0x00093A80, stored low byte first as 80 3A 09 00 at offsets 6 and 10.
  record.completedJobTimeout = 7 * 86400;
  record.activeJobTimeout = 7 * 86400;
  record.maxRetryCount = 10;
  std::vector<std::uint8_t> bytes(16);
  codec::Encode(JOB_ADMIN_LAYOUT, record, bytes);
  EXPECT_EQ(bytes, expected);
}

TEST(ServerFiles, JobAdminRecordKeepsEveryByteItRead) {
  // The counter lies at an odd-looking offset 2; the bytes around it must come back unchanged.
  fixture::TBytes image(16);
  // The five fields fill the record without a gap: 2 + 4 + 4 + 4 + 2 = 16. The counter 0x0001FFFF
  // needs more than 16 bits, so one read as a 16-bit word would come back as 0xFFFF.
  image.U16(0, 0xBEEF).U32(2, 0x0001FFFF).U32(6, 0x11223344).U32(10, 0x55667788).U16(14, 0x99AA);
  JobAdminRecord record;
  codec::Decode(JOB_ADMIN_LAYOUT, image.Bytes(), record);
  EXPECT_EQ(record.jobCounter, 0x0001FFFFu);
  EXPECT_EQ(record.completedJobTimeout, 0x11223344u);
  EXPECT_EQ(record.maxRetryCount, 0x99AA);
  std::vector<std::uint8_t> bytes(16);
  codec::Encode(JOB_ADMIN_LAYOUT, record, bytes);
  EXPECT_EQ(bytes, image.Bytes());
}

TEST(ServerFiles, ServerConfigFileImage) {
  fixture::TBytes header(1316);
  header.U32(0, 1).U32(4, 1316).Text(8, "VOL1").U32(1308, 308).U32(1312, 1);
  fixture::TBytes entry(308);
  entry.U32(0, 0x01020304).Text(4, "DISTSRV");
  fixture::TBytes file = header;
  file.Append(entry);
  ASSERT_EQ(file.Size(), SERVER_CONFIG_FILE_SIZE);

  ServerConfigHeader h;  // version, sizes and count as the installer writes them
  codec::CopyText(h.installVolume, "VOL1");
  DistServerEntry d;
  d.networkNumber = 0x01020304;
  codec::CopyText(d.serverName, "DISTSRV");
  std::vector<std::uint8_t> bytes(SERVER_CONFIG_FILE_SIZE);
  // The two spans split the buffer at 1316, which leaves exactly the entry's 308 bytes of 1624 for
  // the second.
  codec::Encode(SERVER_CONFIG_HEADER_LAYOUT, h, std::span(bytes).first(SERVER_CONFIG_HEADER_SIZE));
  codec::Encode(DIST_SERVER_ENTRY_LAYOUT, d, std::span(bytes).subspan(SERVER_CONFIG_HEADER_SIZE));
  EXPECT_EQ(bytes, file.Bytes());

  ServerConfigHeader read;
  DistServerEntry readEntry;
  codec::Decode(SERVER_CONFIG_HEADER_LAYOUT, std::span(file.Bytes()).first(SERVER_CONFIG_HEADER_SIZE), read);
  codec::Decode(DIST_SERVER_ENTRY_LAYOUT, std::span(file.Bytes()).subspan(SERVER_CONFIG_HEADER_SIZE), readEntry);
  EXPECT_EQ(read.version, 1u);
  EXPECT_EQ(read.headerSize, 1316u);
  EXPECT_STREQ(read.installVolume, "VOL1");
  EXPECT_EQ(read.entrySize, 308u);
  EXPECT_EQ(read.entryCount, 1u);
  EXPECT_EQ(readEntry.networkNumber, 0x01020304u);
  EXPECT_STREQ(readEntry.serverName, "DISTSRV");
}

}  // namespace
