// What both feedback targets share: the four arguments and KELVAN from the input, the checks and
// file names the programs derive from them, and a network that accepts every request and keeps
// the job file written, so the submission runs whole in process.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_world.h"
#include "workstation/feedback/feedback_job.h"

namespace fuzzsupport {

struct TFeedbackArguments {
  std::string returnCode, recordNumber, logName, listName, kelvan;
  std::string logPath, listPath;  // as the programs locate them
};

// Takes the arguments off the input, checks the programs' derivations on them and plants the
// log file (the input's next bytes, up to a NUL) where they lead when that is on the fuzz drive.
TFeedbackArguments TakeFeedbackArguments(TFuzzInput& input);

class TAcceptingNetwork final : public feedback::TFeedbackNetwork {
 public:
  std::uint16_t ReadPropertySegment(std::uint16_t, std::string_view, std::uint16_t, std::string_view, std::uint8_t,
                                    std::span<std::uint8_t, feedback::PROPERTY_VALUE_SIZE> value,
                                    std::uint8_t& moreSegments, std::uint8_t& propertyFlags) override;
  std::uint32_t SwapLong(std::uint32_t value) override { return __builtin_bswap32(value); }
  std::uint16_t LookupObjectId(std::uint16_t, std::string_view, std::uint16_t, std::uint32_t& objectId) override {
    objectId = 0x01000002;
    return 0;
  }
  std::uint16_t CreateQueueJob(std::uint16_t, std::uint32_t, feedback::QueueJobBytes, std::uint16_t& fileHandle) override {
    fileHandle = 5;
    return 0;
  }
  std::uint16_t StartQueueJob(std::uint16_t, std::uint32_t, std::uint32_t, std::uint16_t) override { return 0; }
  std::uint16_t AbortQueueJob(std::uint16_t, std::uint32_t, std::uint32_t, std::uint16_t) override { return 0; }
  int WriteJobFile(std::uint16_t, std::span<const std::uint8_t> bytes) override {
    written.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 0;
  }

  std::string written;  // the job file
};

// Submits the job and checks that its file is the header followed by the whole log.
void SubmitAndCheck(const feedback::TFeedbackJob& job);

}  // namespace fuzzsupport
