// The feedback queue job: its records, its file, and the requests that enter and start it.
//
// A log that does not exist is reported by the header (logPresent 0) and the job goes with the
// header alone; a log that exists but cannot be opened or read fails the job, which is aborted.
#include "workstation/feedback/feedback_job.h"

#include <array>

#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/format/format.h"
#include "workstation/feedback/feedback_files.h"

namespace feedback {
namespace {

// Submits one job in a chain where each request needs the answer of the one before: the server's
// address property gives the network number, that number names the queue, the queue's id creates
// the job, and the creation yields the job number and file handle for the rest. The header is
// written to the job's file first and the log after it. Once the job has been created, each path
// through SubmitFeedbackJob ends in either an abort or a start request.
constexpr std::string_view NET_ADDRESS_PROPERTY = "NET_ADDRESS";
constexpr std::string_view FEEDBACK_QUEUE_SUFFIX = "_SFQ";
constexpr std::string_view JOBS_DIRECTORY = "SYS:KELVAN\\JOBS";

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int WriteFeedbackHeader(TFeedbackNetwork& network, std::uint16_t handle, const TFeedbackJob& job, bool logPresent) {
  std::array<std::uint8_t, common::FEEDBACK_HEADER_SIZE> bytes{};
  codec::Encode(common::FEEDBACK_HEADER_LAYOUT, BuildFeedbackHeader(job, logPresent), bytes);
  return network.WriteJobFile(handle, bytes);
}

int CopyLogToQueueJob(TFeedbackNetwork& network, std::uint16_t handle, std::string_view logPath) {
  dos::TDosFile log;
  // Other programs are denied writing while the log is open, so that it does not change between
  // two blocks of the copy.
  if (dos::DosResult rc = dos::OpenFile(logPath, dos::OPEN_READ | dos::SHARE_DENY_WRITE, log); rc != dos::DOS_OK)
    return rc;
  std::array<std::uint8_t, LOG_COPY_BLOCK> block{};
  for (;;) {
    std::size_t got = 0;
    if (dos::DosResult rc = log.Read(block.data(), block.size(), got); rc != dos::DOS_OK) return rc;
    // A read of zero bytes is the end of the file. The last block is usually short, so just the
    // bytes read are passed on: with full reads, a 5000-byte log goes out as 2048, 2048 and 904
    // bytes.
    if (got == 0) break;
    if (int rc = network.WriteJobFile(handle, std::span(block).first(got)); rc != 0) return rc;
  }
  // A failed close counts as a failed copy, and the caller then aborts the job.
  return log.Close();
}

}  // namespace

std::uint32_t ParseJobNumber(std::string_view digits) {
  std::uint32_t value = 0;
  // Eight digits of four bits fill the 32-bit value exactly, so the shift never pushes a digit out
  // at the top.
  for (std::size_t i = 0; i < digits.size() && i < JOB_NUMBER_DIGITS; ++i) {
    const int digit = HexDigit(digits[i]);
    if (digit < 0) break;
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::string FeedbackQueueName(std::uint32_t networkNumber) {
  return format::Format("%08lx%s", {networkNumber, FEEDBACK_QUEUE_SUFFIX});
}

std::string JobControlFilePath(std::uint32_t jobNumber) {
  return format::Format("%s\\SD%04lx\\SD%04lx.JCF", {JOBS_DIRECTORY, jobNumber, jobNumber});
}

common::QueueJobRecord BuildFeedbackJobRecord(std::uint32_t jobNumber) {
  common::QueueJobRecord record;
  record.targetServerId = common::QUEUE_JOB_ANY_SERVER;
  for (std::uint8_t& b : record.targetTime) b = common::QUEUE_JOB_AT_ONCE;
  codec::CopyText(record.clientRecordArea, JobControlFilePath(jobNumber));
  return record;
}

common::FeedbackHeader BuildFeedbackHeader(const TFeedbackJob& job, bool logPresent) {
  common::FeedbackHeader header;
  // The cast keeps the low 16 bits, so 0x123456 travels as 0x3456, while the path in the job
  // record is built from the whole number.
  header.jobNumber = static_cast<std::uint16_t>(job.jobNumber);
  codec::CopyText(header.userId, job.userId);
  codec::CopyText(header.serverName, job.serverName);
  header.queuedTime = static_cast<std::uint32_t>(dos::NowSeconds());
  header.scriptReturnCode = job.scriptReturnCode;
  header.feedbackCount = job.feedbackCount;
  header.logPresent = logPresent ? 1 : 0;
  return header;
}

int SubmitFeedbackJob(TFeedbackNetwork& network, const TFeedbackJob& job) {
  std::array<std::uint8_t, PROPERTY_VALUE_SIZE> address{};
  std::uint8_t more = 0;
  std::uint8_t flags = 0;
  // Segment 1 is the first 128 bytes of the property, and the network number is taken from its
  // first four bytes, so the flag for further segments is not consulted.
  if (std::uint16_t rc = network.ReadPropertySegment(job.connection, job.serverName, OBJECT_TYPE_FILE_SERVER_SWAPPED,
                                                     NET_ADDRESS_PROPERTY, 1, address, more, flags);
      rc != 0)
    return rc;
  // The network number arrives most significant byte first.
  const std::uint32_t networkNumber = network.SwapLong(codec::GetU32(address.data()));

  std::uint32_t queueId = 0;
  if (std::uint16_t rc = network.LookupObjectId(job.connection, FeedbackQueueName(networkNumber),
                                                OBJECT_TYPE_JOB_QUEUE_SWAPPED, queueId);
      rc != 0)
    return rc;

  std::array<std::uint8_t, common::QUEUE_JOB_RECORD_SIZE> bytes{};
  codec::Encode(common::QUEUE_JOB_LAYOUT, BuildFeedbackJobRecord(job.jobNumber), bytes);
  std::uint16_t handle = 0;
  if (std::uint16_t rc = network.CreateQueueJob(job.connection, queueId, bytes, handle); rc != 0) return rc;
  // CreateQueueJob may change the bytes it is given, so they are decoded again here. The job
  // number in this record identifies the queue entry and is what abort and start need;
  // job.jobNumber is the distribution job.
  common::QueueJobRecord entered;
  codec::Decode(common::QUEUE_JOB_LAYOUT, bytes, entered);

  // Tested once, so the flag in the header and the decision to copy agree. If the log disappears
  // after this test, opening it fails and the job is aborted.
  const bool logPresent = FileExists(job.logPath);
  int written = WriteFeedbackHeader(network, handle, job, logPresent);
  if (written == 0 && logPresent) written = CopyLogToQueueJob(network, handle, job.logPath);
  if (written != 0) {
    // The write failure is what the run reports, whether or not the abort succeeds.
    (void)network.AbortQueueJob(job.connection, queueId, entered.jobNumber, handle);
    return written;
  }
  return network.StartQueueJob(job.connection, queueId, entered.jobNumber, handle);
}

}  // namespace feedback
