// The feedback queue job both programs submit: the queue found from the staging server's network
// number, the 270-byte job record naming the job control file, and the job's file (the header,
// then the script's log).
//
// The network requests go through TFeedbackNetwork, which each program answers with its own
// client (the DOS program's compiled-in requests, the OS/2 client library); the order and the
// arguments of the requests are the same for both. Every request is made on the connection the
// program found. A job whose file cannot be written whole is aborted, and the run fails: a job is
// started only with its whole file, and a failure never reads as success.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/feedback_records.h"

namespace feedback {

// Object types as the requests take them: their two bytes exchanged.
inline constexpr std::uint16_t OBJECT_TYPE_FILE_SERVER_SWAPPED = 0x0400;
inline constexpr std::uint16_t OBJECT_TYPE_JOB_QUEUE_SWAPPED = 0x0A00;
inline constexpr std::size_t PROPERTY_VALUE_SIZE = 128;
inline constexpr std::size_t LOG_COPY_BLOCK = 2048;
inline constexpr std::size_t JOB_NUMBER_DIGITS = 8;
inline constexpr std::size_t SERVER_NAME_ROOM = 48;

using QueueJobBytes = std::span<std::uint8_t, common::QUEUE_JOB_RECORD_SIZE>;

// The eight client operations of the submission, with the client library's arguments; each
// returns 0 or the failure code.
class TFeedbackNetwork {
 public:
  virtual ~TFeedbackNetwork() = default;
  virtual std::uint16_t ReadPropertySegment(std::uint16_t connection, std::string_view objectName,
                                            std::uint16_t objectType, std::string_view propertyName,
                                            std::uint8_t segment, std::span<std::uint8_t, PROPERTY_VALUE_SIZE> value,
                                            std::uint8_t& moreSegments, std::uint8_t& propertyFlags) = 0;
  virtual std::uint32_t SwapLong(std::uint32_t value) = 0;
  virtual std::uint16_t LookupObjectId(std::uint16_t connection, std::string_view objectName,
                                       std::uint16_t objectType, std::uint32_t& objectId) = 0;
  virtual std::uint16_t CreateQueueJob(std::uint16_t connection, std::uint32_t queueId, QueueJobBytes record,
                                       std::uint16_t& fileHandle) = 0;
  virtual std::uint16_t StartQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                                      std::uint16_t fileHandle) = 0;
  virtual std::uint16_t AbortQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                                      std::uint16_t fileHandle) = 0;
  // Writes all the bytes to the job's file: 0, or the system error number (a short write too).
  virtual int WriteJobFile(std::uint16_t fileHandle, std::span<const std::uint8_t> bytes) = 0;
};

// The server a run found (connection 0 and an empty name when it found none).
struct TServerLocation {
  std::uint16_t connection = 0;
  std::string name;
};

// What a run knows when it submits: the server found, the job's record, the arguments.
struct TFeedbackJob {
  std::uint16_t connection = 0;
  std::string serverName;
  std::uint32_t jobNumber = 0;  // the distribution job
  std::string userId;
  std::uint16_t scriptReturnCode = 0;
  std::uint16_t feedbackCount = 0;  // after this run's increment
  std::string logPath;
};

// The record's job number text read as hexadecimal (at most 8 characters, up to the first
// character that is no hexadecimal digit).
std::uint32_t ParseJobNumber(std::string_view digits);

// "%08lx_SFQ" of the staging server's network number.
std::string FeedbackQueueName(std::uint32_t networkNumber);
// "SYS:KELVAN\JOBS\SD%04lx\SD%04lx.JCF" of the distribution job number.
std::string JobControlFilePath(std::uint32_t jobNumber);

common::QueueJobRecord BuildFeedbackJobRecord(std::uint32_t jobNumber);
common::FeedbackHeader BuildFeedbackHeader(const TFeedbackJob& job, bool logPresent);

// Finds the feedback queue, creates the job, writes its file and starts it (or aborts it when the
// file could not be written). 0, or the code of the first failure.
int SubmitFeedbackJob(TFeedbackNetwork& network, const TFeedbackJob& job);

}  // namespace feedback
