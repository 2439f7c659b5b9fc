// Cancelling distribution jobs: the Cancel Job dialog over the queue KRSD_DIST_JOB_QUEUE, and the
// cancellation of one queue job.
//
// Invariants: while the dialog exists the queue's status is 4, and its destructor sets it back to
// 0; a job's rows are marked cancelled and its FILES tree removed only after its queue job was
// removed; a job number is taken from a queue entry only when its client record area holds a
// well-formed "\KELVAN\JOBS\SDxxxx\SDxxxx.JCF" within its 152 bytes, and otherwise no row or file
// is touched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/netos/krnetapi.h"
#include "platform/owl/owl.h"

namespace console {

inline constexpr std::uint32_t QUEUE_STATUS_CANCELLING = 4;
inline constexpr std::uint16_t MAX_LISTED_JOBS = 1024;

class TCancelJobDialog : public owl::TDialog {
 public:
  static constexpr const char* RESOURCE_NAME = "DLG_CANCEL";
  enum : int { ID_JOBS = 102, ID_HELP = 998 };
  static constexpr UINT HELP_CONTEXT_ID = 17;

  explicit TCancelJobDialog(owl::TWindowsObject* parent);
  ~TCancelJobDialog() override;

  void FillJobQueueList(owl::TMessage& msg);
  void CancelSelectedJobs(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TCancelJobDialog);

 private:
  owl::TListBox* jobs_;
};

// The job number named by a queue entry's client record area; false unless the area holds, NUL
// within its 152 bytes, "\KELVAN\JOBS\SDxxxx\SDxxxx.JCF" with the same four hex digits twice.
[[nodiscard]] bool JobNumberOfQueueEntry(const DistQueueJobRecord& entry, std::uint16_t& jobNumber);

// "Www Mmm dd hh:mm" of a queue entry's target time.
std::string ScheduledTimeText(const std::uint8_t (&targetTime)[6]);

// Removes the queue job; when that worked, marks the job's rows cancelled and removes its FILES
// tree. Failures are shown (97 for the queue). 0 or the failing network result.
KrResult CancelQueueJob(HWND window, std::uint32_t queueId, std::uint32_t queueJobNumber);

// The job's report row gets failed = total, and its node rows status 40.
void MarkJobCancelled(HWND window, std::uint16_t jobNumber);

// Removes "<console drive>:\KELVAN\JOBS\SDxxxx\FILES" with everything in it; the rest of the job
// directory stays. 0 (also when there is no FILES directory) or RemoveJobDirectory's failure.
int DeleteJobFiles(std::uint16_t jobNumber);

}  // namespace console
