// kvfdbk2's arguments and transfer log from any bytes, in the order the program takes them: the
// return code and record number checked, the log opened for update, the record read, counted and
// rewritten, the job number taken from it and the feedback job submitted with the script's log.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/support/feedback_run.h"
#include "fuzz/support/fuzz_world.h"
#include "platform/codec/codec.h"
#include "platform/wsacc/kvcfgacc.h"
#include "platform/wsacc/kvlogacc.h"
#include "workstation/feedback/command_line.h"

// Input: the four arguments and KELVAN up to NULs, the script's log up to a NUL, then KVLOG.DAT.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  world.ClearDrive();
  fuzzsupport::TFuzzInput input(data, size);
  const fuzzsupport::TFeedbackArguments arguments = fuzzsupport::TakeFeedbackArguments(input);
  fuzzsupport::WriteHostFile(wsacc::TransferLogFilePath(), input.Rest());

  const auto returnCode = feedback::DecimalArgument(arguments.returnCode);
  const auto recordNumber = feedback::DecimalArgument(arguments.recordNumber);
  if (!returnCode || !recordNumber) return 0;
  wsacc::PcConfigBlock config;
  std::uint16_t rc2 = 0;
  KV_FUZZ_CHECK(wsacc::KvLogInit(config, wsacc::PC_CONFIG_LENGTH, "KVFDBK", rc2) == 0 && rc2 == 0, "no log access");
  wsacc::LogRecord record;
  if (wsacc::KvLogOpen(wsacc::KVLOG_MODE_UPDATE, rc2) == 0 && rc2 == 0) {
    if (wsacc::KvLogReadRecord(record, wsacc::LOG_RECORD_LENGTH, *recordNumber, "*", rc2) == 0 && rc2 == 0) {
      record.hasFeedbackCount = 1;
      ++record.feedbackCount;
      if (wsacc::KvLogRewriteRecord(record, wsacc::LOG_RECORD_LENGTH, *recordNumber, rc2) == 0 && rc2 == 0) {
        feedback::TFeedbackJob job;
        job.serverName = "DIST";
        const std::size_t digits = std::min<std::size_t>(record.jobNumberLength, sizeof record.jobNumber);
        job.jobNumber = feedback::ParseJobNumber(std::string_view(record.jobNumber, digits));
        job.userId = codec::TextOf(record.userId);
        job.scriptReturnCode = *returnCode;
        job.feedbackCount = record.feedbackCount;
        job.logPath = arguments.logPath;
        fuzzsupport::SubmitAndCheck(job);
      }
    }
    KV_FUZZ_CHECK(wsacc::KvLogClose(rc2) == 0 && rc2 == 0, "the log did not close");
  }
  KV_FUZZ_CHECK(wsacc::KvLogEnd(rc2) == 0 && rc2 == 0, "log access did not end");
  return 0;
}
