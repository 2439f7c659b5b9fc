// The feedback job's records against images built from their offsets.
#include <gtest/gtest.h>

#include <vector>

#include "common/feedback_records.h"
#include "common/tests/fixture_bytes.h"

namespace {

using namespace common;

TEST(FeedbackRecords, HeaderImage) {
  fixture::TBytes image(FEEDBACK_HEADER_SIZE);
  image.U16(0, 1).U16(2, 0x01A3).Text(4, "JSMITH").Text(53, "STAGE1").U32(102, 0x5F5E1000);
  image.U16(106, 23).U16(108, 7).U16(110, 2).U16(241, 1);

  FeedbackHeader header;
  header.jobNumber = 0x01A3;
  codec::CopyText(header.userId, "JSMITH");
  codec::CopyText(header.serverName, "STAGE1");
  header.queuedTime = 0x5F5E1000;
  header.scriptReturnCode = 7;
  header.feedbackCount = 2;
  header.logPresent = 1;
  std::vector<std::uint8_t> bytes(FEEDBACK_HEADER_SIZE);
  codec::Encode(FEEDBACK_HEADER_LAYOUT, header, bytes);
  EXPECT_EQ(bytes, image.Bytes());
}

TEST(FeedbackRecords, QueueJobRecordKeepsTheServersBytes) {
  // What a server hands back: every byte of the first 68 filled, the rest as the program sent it.
  fixture::TBytes image(QUEUE_JOB_RECORD_SIZE);
  for (std::size_t i = 0; i < QUEUE_JOB_REPLY_PREFIX; ++i) image.U8(i, static_cast<std::uint8_t>(i + 1));
  image.Text(118, "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");

  QueueJobRecord record;
  codec::Decode(QUEUE_JOB_LAYOUT, image.Bytes(), record);
  EXPECT_EQ(record.jobNumber, 0x201F1E1Du);  // bytes 29-32 at offset 28
  EXPECT_EQ(record.jobFileHandle, 0x38373635u);
  EXPECT_EQ(codec::TextOf(record.clientRecordArea), "SYS:KELVAN\\JOBS\\SD01a3\\SD01a3.JCF");
  std::vector<std::uint8_t> bytes(QUEUE_JOB_RECORD_SIZE);
  codec::Encode(QUEUE_JOB_LAYOUT, record, bytes);
  EXPECT_EQ(bytes, image.Bytes());
}

}  // namespace
