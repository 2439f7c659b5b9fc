// kvfdbk's arguments and send file list from any bytes, in the order the program takes them: the
// return code and record number checked, the list opened for update, the record read, counted and
// written back, the job number taken from it and the feedback job submitted with the log.
#include <algorithm>
#include <cstdint>
#include <string>

#include "fuzz/support/feedback_run.h"
#include "fuzz/support/fuzz_world.h"
#include "workstation/feedback/command_line.h"
#include "workstation/sfl/send_file_list.h"

// Input: the four arguments and KELVAN up to NULs, the log up to a NUL, then the list's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  world.ClearDrive();
  fuzzsupport::TFuzzInput input(data, size);
  const fuzzsupport::TFeedbackArguments arguments = fuzzsupport::TakeFeedbackArguments(input);
  world.Plant("KELVAN\\LIST.SFL", input.Rest());

  const auto returnCode = feedback::DecimalArgument(arguments.returnCode);
  const auto recordNumber = feedback::DecimalArgument(arguments.recordNumber);
  if (!returnCode || !recordNumber) return 0;
  std::uint16_t handle = 0, rc2 = 0;
  if (sfl::AllocateSflHandle(handle, arguments.listPath, rc2) != 0 || rc2 != 0) return 0;
  sfl::SendFileListRecord record;
  if (sfl::OpenSendFileList(handle, sfl::SFL_MODE_UPDATE, rc2) == 0 && rc2 == 0 &&
      sfl::ReadSflRecord(handle, record, *recordNumber, rc2) == 0 && rc2 == 0) {
    ++record.feedbackCount;
    if (sfl::WriteSflRecord(handle, record, *recordNumber, rc2) == 0 && rc2 == 0) {
      feedback::TFeedbackJob job;
      job.serverName = "DIST";
      const std::size_t digits = std::min<std::size_t>(record.jobNumber[0], feedback::JOB_NUMBER_DIGITS);
      job.jobNumber =
          feedback::ParseJobNumber(std::string_view(reinterpret_cast<const char*>(record.jobNumber + 1), digits));
      job.userId = record.userId;
      job.scriptReturnCode = *returnCode;
      job.feedbackCount = record.feedbackCount;
      job.logPath = arguments.logPath;
      fuzzsupport::SubmitAndCheck(job);
    }
  }
  KV_FUZZ_CHECK(sfl::ReleaseSflHandle(handle, rc2) == 0 && rc2 == 0, "the handle was not released");
  return 0;
}
