// The feedback targets' shared part: see feedback_run.h.
#include "fuzz/support/feedback_run.h"

#include <algorithm>

#include "common/feedback_records.h"
#include "platform/dos/dos.h"
#include "workstation/feedback/command_line.h"
#include "workstation/feedback/feedback_files.h"

namespace fuzzsupport {

// Gives the same answer to every request: bytes 0x0A, 0, 0, 0x01, then zeros. With moreSegments at
// 0, a caller that reads on while it is set stops after one segment.
std::uint16_t TAcceptingNetwork::ReadPropertySegment(std::uint16_t, std::string_view, std::uint16_t, std::string_view,
                                                     std::uint8_t, std::span<std::uint8_t, feedback::PROPERTY_VALUE_SIZE> value,
                                                     std::uint8_t& moreSegments, std::uint8_t& propertyFlags) {
  std::fill(value.begin(), value.end(), 0);
  value[0] = 0x0A;
  value[3] = 0x01;
  moreSegments = 0;
  propertyFlags = 0;
  return 0;
}

// The order of the Until() calls is the input's layout, so changing it gives existing inputs
// another meaning. An input that runs out early leaves the remaining strings empty.
TFeedbackArguments TakeFeedbackArguments(TFuzzInput& input) {
  TFeedbackArguments a;
  a.returnCode = input.Until('\0');
  a.recordNumber = input.Until('\0');
  a.logName = input.Until('\0');
  a.listName = input.Until('\0');
  a.kelvan = input.Until('\0');
  const std::string log = input.Until('\0');
  TFuzzWorld::Get().Plant("KELVAN\\SCRIPT.LOG", log);

  for (const std::string* text : {&a.returnCode, &a.recordNumber}) {
    const auto value = feedback::DecimalArgument(*text);
    const bool digits = std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; });
    // Checked one way only: "12x" must give no value, while digits that are refused pass. Empty
    // text counts as digits here, since all_of holds on an empty range.
    if (value) KV_FUZZ_CHECK(digits, "a number taken from \"" + *text + "\"");
  }
  // These two results are dropped; the calls only run the functions on arbitrary text.
  feedback::ProgramNameOf(a.logName, "kvfdbk");
  feedback::UsageText(a.listName);
  a.logPath = feedback::LocateFeedbackFile(a.logName, a.kelvan);
  a.listPath = feedback::LocateFeedbackFile(feedback::WithDefaultExtension(a.listName, ".SFL"), a.kelvan);
  const std::uint16_t drive = feedback::DriveNumberOfPath(a.listPath);
  KV_FUZZ_CHECK(drive == feedback::CURRENT_DRIVE || drive == feedback::NO_SUCH_DRIVE || (drive >= 1 && drive <= 26),
                "a drive number beyond the letters: " + std::to_string(drive));
  return a;
}

void SubmitAndCheck(const feedback::TFeedbackJob& job) {
  TAcceptingNetwork network;
  const int rc = feedback::SubmitFeedbackJob(network, job);
  // A refused job is an accepted outcome, with nothing further to compare.
  if (rc != 0) return;
  // Comes before the substr() below, which throws when its start lies past the end.
  KV_FUZZ_CHECK(network.written.size() >= common::FEEDBACK_HEADER_SIZE, "a job file without its header");
  if (!feedback::FileExists(job.logPath)) return;
  dos::ResolvedPath resolved;
  KV_FUZZ_CHECK(dos::ResolvePath(job.logPath, resolved) == dos::DOS_OK, "the log does not resolve");
  const std::string log = ReadHostFile(resolved.hostPath);
  KV_FUZZ_CHECK(network.written.substr(common::FEEDBACK_HEADER_SIZE) == log, "the job file does not hold the whole log");
}

}  // namespace fuzzsupport
