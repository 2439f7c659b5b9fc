// kvfdbk2: the OS/2 feedback program. Counts one more feedback in the job's transfer-log record
// and puts a feedback job on the staging server's feedback queue, reaching the server through the
// drive that holds KVSERVER.EXE on PATH and the network's OS/2 client library.
//
// A record that the log does not hold is a failed read: no job is submitted with what a read
// that found nothing left in the buffer. The log is closed and log access ended on every path.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"
#include "platform/format/format.h"
#include "platform/netos/krcalls/krcalls.h"
#include "platform/wsacc/kvcfgacc.h"
#include "platform/wsacc/kvlogacc.h"
#include "workstation/feedback/command_line.h"
#include "workstation/feedback/feedback_files.h"
#include "workstation/feedback/feedback_job.h"

namespace kvfdbk2 {
namespace {

using feedback::PrintText;
using feedback::TServerLocation;

constexpr std::string_view SERVER_PROGRAM = "KVSERVER.EXE";

// The submission's requests, answered by the OS/2 client library.
class TOs2FeedbackNetwork final : public feedback::TFeedbackNetwork {
 public:
  std::uint16_t ReadPropertySegment(std::uint16_t connection, std::string_view objectName, std::uint16_t objectType,
                                    std::string_view propertyName, std::uint8_t segment,
                                    std::span<std::uint8_t, feedback::PROPERTY_VALUE_SIZE> value,
                                    std::uint8_t& moreSegments, std::uint8_t& propertyFlags) override {
    return krcalls::KrConnReadPropertySegment(connection, objectName, objectType, propertyName, segment, value,
                                              moreSegments, propertyFlags);
  }
  std::uint32_t SwapLong(std::uint32_t value) override { return krcalls::KrSwapLong(value); }
  std::uint16_t LookupObjectId(std::uint16_t connection, std::string_view objectName, std::uint16_t objectType,
                               std::uint32_t& objectId) override {
    return krcalls::KrConnLookupObjectId(connection, objectName, objectType, objectId);
  }
  std::uint16_t CreateQueueJob(std::uint16_t connection, std::uint32_t queueId, feedback::QueueJobBytes record,
                               std::uint16_t& fileHandle) override {
    return krcalls::KrConnCreateQueueJob(connection, queueId, record, fileHandle);
  }
  std::uint16_t StartQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                              std::uint16_t fileHandle) override {
    return krcalls::KrConnStartQueueJob(connection, queueId, jobNumber, fileHandle);
  }
  std::uint16_t AbortQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                              std::uint16_t fileHandle) override {
    return krcalls::KrConnAbortQueueJob(connection, queueId, jobNumber, fileHandle);
  }
  int WriteJobFile(std::uint16_t fileHandle, std::span<const std::uint8_t> bytes) override {
    std::uint16_t written = 0;
    if (bytes.size() > 0xFFFF) return dos::DOSERR_INVALID_ACCESS;
    if (std::uint16_t rc = krcalls::DosWrite(fileHandle, bytes.data(), static_cast<std::uint16_t>(bytes.size()), written);
        rc != 0)
      return rc;
    return written == bytes.size() ? 0 : dos::DOSERR_DISK_FULL;
  }
};

// The full path of the server program in the current directory or a directory of PATH; empty
// when it is in none of them.
std::string SearchServerProgram(std::string_view pathVariable) {
  std::string candidates = ".;" + std::string(pathVariable);
  std::size_t start = 0;
  while (start <= candidates.size()) {
    std::size_t end = candidates.find(';', start);
    if (end == std::string::npos) end = candidates.size();
    std::string directory = candidates.substr(start, end - start);
    start = end + 1;
    if (directory.empty()) continue;
    if (directory.back() != '\\' && directory.back() != ':') directory.push_back('\\');
    dos::ResolvedPath found;
    if (dos::ResolvePath(directory + std::string(SERVER_PROGRAM), found) == dos::DOS_OK && found.exists &&
        !found.isDirectory)
      return found.dosPath;
  }
  return {};
}

// The server behind the drive of KVSERVER.EXE (else the current drive). Not checked: without a
// connection the first request fails with its own code.
TServerLocation LocateServerByPath(std::string_view pathVariable) {
  std::string found = SearchServerProgram(pathVariable);
  found = dos::ToUpperAscii(found);
  TServerLocation server;
  std::array<char, krcalls::SERVER_PATH_SIZE> path{};
  std::uint8_t directoryHandle[6] = {};
  std::uint16_t second = 0;
  (void)krcalls::KrDriveConnection(feedback::DriveNumberOfPath(found), 0, server.connection, directoryHandle, second,
                                   path);
  std::array<char, krcalls::SERVER_NAME_SIZE> name{};
  (void)krcalls::KrConnQueryServerName(server.connection, name);
  server.name = name.data();
  return server;
}

int ProcessFeedbackRecord(std::string_view returnCodeText, std::string_view recordNumberText,
                          const std::string& logPath, const TServerLocation& server) {
  const auto returnCode = feedback::DecimalArgument(returnCodeText);
  if (!returnCode) return feedback::FEEDBACK_EXIT_BAD_RETCODE;
  const auto recordNumber = feedback::DecimalArgument(recordNumberText);
  if (!recordNumber) return feedback::FEEDBACK_EXIT_BAD_RECNUM;

  wsacc::LogRecord record;
  std::uint16_t rc2 = 0;
  if (wsacc::KvLogReadRecord(record, wsacc::LOG_RECORD_LENGTH, *recordNumber, "*", rc2) != 0 || rc2 != 0)
    return feedback::FEEDBACK_EXIT_READ_FAILED;
  record.hasFeedbackCount = 1;
  ++record.feedbackCount;
  if (wsacc::KvLogRewriteRecord(record, wsacc::LOG_RECORD_LENGTH, *recordNumber, rc2) != 0 || rc2 != 0)
    return feedback::FEEDBACK_EXIT_WRITE_FAILED;

  feedback::TFeedbackJob job;
  job.connection = server.connection;
  job.serverName = server.name;
  const std::size_t digits = std::min<std::size_t>(record.jobNumberLength, sizeof record.jobNumber);
  job.jobNumber = feedback::ParseJobNumber(std::string_view(record.jobNumber, digits));
  job.userId = codec::TextOf(record.userId);
  job.scriptReturnCode = *returnCode;
  job.feedbackCount = record.feedbackCount;
  job.logPath = logPath;
  TOs2FeedbackNetwork network;
  return feedback::SubmitFeedbackJob(network, job);
}

int RunFeedback(int argc, char** argv) {
  const std::string kelvan = feedback::EnvironmentValue("KELVAN");
  const TServerLocation server = LocateServerByPath(feedback::EnvironmentValue("PATH"));
  const std::string programName = feedback::ProgramNameOf(argc > 0 ? argv[0] : "", "kvfdbk2");
  if (argc != feedback::FEEDBACK_ARGUMENT_COUNT + 1) {
    PrintText(feedback::UsageText(programName));
    return feedback::FEEDBACK_EXIT_USAGE;
  }
  const std::string logPath = feedback::LocateFeedbackFile(argv[3], kelvan);
  // Only named in a message: the library finds the transfer log from the configuration.
  const std::string listPath = feedback::LocateFeedbackFile(feedback::WithDefaultExtension(argv[4], ".SFL"), kelvan);

  wsacc::PcConfigBlock config;
  std::uint16_t rc2 = 0;
  int rc1 = wsacc::KvCfgReadPcConfig(config, wsacc::PC_CONFIG_LENGTH, rc2);
  if (rc1 != 0 || rc2 != 0) {
    PrintText(format::Format("Error getting local PC configuration.  OS2 rc=%d  DLL rc=%d\n", {rc1, rc2}));
    return feedback::FailureResult(rc1, rc2);
  }
  rc1 = wsacc::KvLogInit(config, wsacc::PC_CONFIG_LENGTH, "KVFDBK", rc2);
  if (rc1 != 0 || rc2 != 0) {
    PrintText(feedback::InitFailureMessage(rc1, rc2));
    return feedback::FailureResult(rc1, rc2);
  }
  rc1 = wsacc::KvLogOpen(wsacc::KVLOG_MODE_UPDATE, rc2);
  if (rc1 != 0 || rc2 != 0) {
    std::uint16_t ignored = 0;
    (void)wsacc::KvLogEnd(ignored);
    PrintText(feedback::OpenFailureMessage(listPath, rc1, rc2));
    return feedback::FailureResult(rc1, rc2);
  }

  const int result = ProcessFeedbackRecord(argv[1], argv[2], logPath, server);
  (void)wsacc::KvLogClose(rc2);
  (void)wsacc::KvLogEnd(rc2);
  return result;
}

}  // namespace
}  // namespace kvfdbk2

int main(int argc, char** argv) { return feedback::ExitCodeOf(kvfdbk2::RunFeedback(argc, argv)); }
