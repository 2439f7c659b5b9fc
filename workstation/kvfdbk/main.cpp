// kvfdbk: the DOS feedback program. Counts one more feedback in the job's send file list record
// and puts a feedback job on the staging server's feedback queue, reaching the server through
// the drive that KELVANC names and the program's own DOS network client.
//
// The list is opened exclusively for the whole run and closed before the program ends; a record
// is rewritten only after it was read whole, and nothing else of the list changes.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "workstation/feedback/command_line.h"
#include "workstation/feedback/feedback_files.h"
#include "workstation/feedback/feedback_job.h"
#include "workstation/kvfdbk/net_client.h"
#include "workstation/sfl/send_file_list.h"

namespace kvfdbk {
namespace {

// The submission's requests, answered by this program's own client.
class TDosFeedbackNetwork final : public feedback::TFeedbackNetwork {
 public:
  // The interface hands over references, so the two optional pointers of the client call are never
  // null on this path.
  std::uint16_t ReadPropertySegment(std::uint16_t connection, std::string_view objectName, std::uint16_t objectType,
                                    std::string_view propertyName, std::uint8_t segment,
                                    std::span<std::uint8_t, feedback::PROPERTY_VALUE_SIZE> value,
                                    std::uint8_t& moreSegments, std::uint8_t& propertyFlags) override {
    return KrConnReadPropertySegment(connection, objectName, objectType, propertyName, segment, value, &moreSegments,
                                     &propertyFlags);
  }
  std::uint32_t SwapLong(std::uint32_t value) override { return KrSwapLong(value); }
  std::uint16_t LookupObjectId(std::uint16_t connection, std::string_view objectName, std::uint16_t objectType,
                               std::uint32_t& objectId) override {
    return KrConnLookupObjectId(connection, objectName, objectType, objectId);
  }
  std::uint16_t CreateQueueJob(std::uint16_t connection, std::uint32_t queueId, feedback::QueueJobBytes record,
                               std::uint16_t& fileHandle) override {
    return KrConnCreateQueueJob(connection, queueId, record, fileHandle);
  }
  std::uint16_t StartQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                              std::uint16_t fileHandle) override {
    return KrConnStartQueueJob(connection, queueId, jobNumber, fileHandle);
  }
  std::uint16_t AbortQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                              std::uint16_t fileHandle) override {
    return KrConnAbortQueueJob(connection, queueId, jobNumber, fileHandle);
  }
  // The client's 16-bit code is widened unchanged, so 0 still means that all bytes were written.
  int WriteJobFile(std::uint16_t fileHandle, std::span<const std::uint8_t> bytes) override {
    return KrWriteDosHandle(fileHandle, bytes);
  }
};

using feedback::PrintText;
using feedback::TServerLocation;

// The server behind the drive that KELVANC names (else the current drive). Not checked: without
// a connection the first request fails with its own code.
TServerLocation LocateServerByDrive(std::string_view kelvanc) {
  // The connection becomes 0 as soon as KrGetDriveStatus starts and stays so unless a server is
  // found, so a failed lookup travels on as connection 0.
  TServerLocation server;
  std::array<char, SERVER_PATH_SIZE> path{};
  // At most the first byte is filled, and nothing here reads it; the array only gives the call a
  // place to write.
  std::uint8_t directoryHandle[6] = {};
  std::uint16_t second = 0;
  (void)KrDriveConnection(feedback::DriveNumberOfPath(kelvanc), 0, server.connection, directoryHandle, second, path);
  // Zero-filled, so the name reads as an empty string if the query writes nothing.
  std::array<char, SERVER_NAME_SIZE> name{};
  (void)KrConnQueryServerName(server.connection, name);
  server.name = name.data();
  return server;
}

// The two views point into argv, which lives until the program ends. The log path is computed, so
// it needs a string of its own.
struct TFeedbackArguments {
  std::string_view returnCode;
  std::string_view recordNumber;
  std::string logPath;
};

// Both numbers are checked before the list is touched, so a bad argument changes nothing. The
// raised count is written before the job is submitted, and a failed submission does not take it
// back: the list then keeps the new count while the caller gets the submission's result.
int ProcessFeedbackRecord(std::uint16_t handle, const TFeedbackArguments& arguments, const TServerLocation& server) {
  const auto returnCode = feedback::DecimalArgument(arguments.returnCode);
  if (!returnCode) return feedback::FEEDBACK_EXIT_BAD_RETCODE;
  const auto recordNumber = feedback::DecimalArgument(arguments.recordNumber);
  if (!recordNumber) return feedback::FEEDBACK_EXIT_BAD_RECNUM;

  sfl::SendFileListRecord record;
  std::uint16_t rc2 = 0;
  // The list calls report through two codes, the return value and rc2, and either one being
  // nonzero counts as failure. Returning here keeps a record that was not properly read from being
  // written back.
  if (sfl::ReadSflRecord(handle, record, *recordNumber, rc2) != 0 || rc2 != 0)
    return feedback::FEEDBACK_EXIT_READ_FAILED;
  ++record.feedbackCount;
  if (sfl::WriteSflRecord(handle, record, *recordNumber, rc2) != 0 || rc2 != 0)
    return feedback::FEEDBACK_EXIT_WRITE_FAILED;

  feedback::TFeedbackJob job;
  job.connection = server.connection;
  job.serverName = server.name;
  // The job number is stored with its length in the first byte and the digits after it. The length
  // is capped at JOB_NUMBER_DIGITS, so a damaged length byte cannot stretch the view past the
  // digits.
  const std::size_t digits = std::min<std::size_t>(record.jobNumber[0], feedback::JOB_NUMBER_DIGITS);
  job.jobNumber = feedback::ParseJobNumber(
      std::string_view(reinterpret_cast<const char*>(record.jobNumber + 1), digits));
  job.userId = record.userId;
  job.scriptReturnCode = *returnCode;
  // This is the count after the increment: a record that held 4 is stored with 5, and the job
  // carries 5 as well.
  job.feedbackCount = record.feedbackCount;
  job.logPath = arguments.logPath;
  TDosFeedbackNetwork network;
  return feedback::SubmitFeedbackJob(network, job);
}

int RunFeedback(int argc, char** argv) {
  const std::string kelvan = feedback::EnvironmentValue("KELVAN");
  const std::string kelvanc = feedback::EnvironmentValue("KELVANC");
  const std::string programName = feedback::ProgramNameOf(argc > 0 ? argv[0] : "", "kvfdbk");
  // argv[0] counts too, hence the + 1. Past this test argv[1] to argv[4] can be indexed, and a
  // wrong call ends before the network or the list is used.
  if (argc != feedback::FEEDBACK_ARGUMENT_COUNT + 1) {
    PrintText(feedback::UsageText(programName));
    return feedback::FEEDBACK_EXIT_USAGE;
  }
  // Done before the list is opened, so the lookup does not lengthen the time for which other users
  // are locked out.
  const TServerLocation server = LocateServerByDrive(kelvanc);

  TFeedbackArguments arguments{argv[1], argv[2], feedback::LocateFeedbackFile(argv[3], kelvan)};
  // The extension is settled before the search, so the file is looked for under its full name.
  const std::string listPath = feedback::LocateFeedbackFile(feedback::WithDefaultExtension(argv[4], ".SFL"), kelvan);

  std::uint16_t handle = 0;
  std::uint16_t rc2 = 0;
  int rc1 = sfl::AllocateSflHandle(handle, listPath, rc2);
  // No handle was obtained, so there is nothing to release on this way out.
  if (rc1 != 0 || rc2 != 0) {
    PrintText(feedback::InitFailureMessage(rc1, rc2));
    return feedback::FailureResult(rc1, rc2);
  }
  rc1 = sfl::OpenSendFileList(handle, sfl::SFL_MODE_UPDATE, rc2);
  if (rc1 != 0 || rc2 != 0) {
    // The release writes a second code of its own. It goes into a separate variable because rc2
    // still holds the reason for the failed open, which the message and the result need.
    std::uint16_t ignored = 0;
    (void)sfl::ReleaseSflHandle(handle, ignored);
    PrintText(feedback::OpenFailureMessage(listPath, rc1, rc2));
    return feedback::FailureResult(rc1, rc2);
  }

  // The result is held back so that the list is closed and its handle released, in that order,
  // whether or not the record was processed. Codes from those two calls do not alter it.
  const int result = ProcessFeedbackRecord(handle, arguments, server);
  (void)sfl::CloseSendFileList(handle, rc2);
  (void)sfl::ReleaseSflHandle(handle, rc2);
  return result;
}

}  // namespace
}  // namespace kvfdbk

int main(int argc, char** argv) { return feedback::ExitCodeOf(kvfdbk::RunFeedback(argc, argv)); }
