// Conversions between the queue job record forms, field by field through both layouts.
#include "workstation/kvfdbk/queue_job_forms.h"

#include <algorithm>

#include "common/feedback_records.h"

namespace kvfdbk {
namespace {

template <std::size_t A, std::size_t B>
void CopyBytes(std::uint8_t (&to)[A], const std::uint8_t (&from)[B]) {
  static_assert(A == B);
  std::copy(from, from + B, to);
}

}  // namespace

void ToOldQueueJobForm(std::span<const std::uint8_t, 270> record, std::span<std::uint8_t, OLD_QUEUE_JOB_SIZE> old) {
  common::QueueJobRecord r;
  codec::Decode(common::QUEUE_JOB_LAYOUT, record, r);
  OldQueueJobRecord o;
  o.clientStation = static_cast<std::uint8_t>(r.clientStation);
  o.clientTask = static_cast<std::uint8_t>(r.clientTask);
  o.clientId = r.clientId;
  o.targetServerId = r.targetServerId;
  CopyBytes(o.targetTime, r.targetTime);
  CopyBytes(o.jobEntryTime, r.jobEntryTime);
  o.jobNumber = static_cast<std::uint16_t>(r.jobNumber);
  o.jobType = r.jobType;
  o.jobPosition = static_cast<std::uint8_t>(r.jobPosition);
  o.jobControlFlags = static_cast<std::uint8_t>(r.jobControlFlags);
  CopyBytes(o.jobFileName, r.jobFileName);
  o.jobFileHandle = r.jobFileHandle;
  o.servicingServerStation = static_cast<std::uint8_t>(r.servicingServerStation);
  o.servicingServerTask = static_cast<std::uint8_t>(r.servicingServerTask);
  o.servicingServerId = r.servicingServerId;
  CopyBytes(o.jobDescription, r.jobDescription);
  codec::CopyText(o.clientRecordArea, codec::TextOf(r.clientRecordArea));
  codec::Encode(OLD_QUEUE_JOB_LAYOUT, o, old);
}

void FromOldQueueJobForm(std::span<const std::uint8_t, OLD_QUEUE_JOB_SIZE> old, std::span<std::uint8_t, 270> record) {
  OldQueueJobRecord o;
  codec::Decode(OLD_QUEUE_JOB_LAYOUT, old, o);
  common::QueueJobRecord r;
  r.clientStation = o.clientStation;
  r.clientTask = o.clientTask;
  r.clientId = o.clientId;
  r.targetServerId = o.targetServerId;
  CopyBytes(r.targetTime, o.targetTime);
  CopyBytes(r.jobEntryTime, o.jobEntryTime);
  r.jobNumber = o.jobNumber;
  r.jobType = o.jobType;
  r.jobPosition = o.jobPosition;
  r.jobControlFlags = o.jobControlFlags;
  CopyBytes(r.jobFileName, o.jobFileName);
  r.jobFileHandle = o.jobFileHandle;
  r.servicingServerStation = o.servicingServerStation;
  r.servicingServerTask = o.servicingServerTask;
  r.servicingServerId = o.servicingServerId;
  CopyBytes(r.jobDescription, o.jobDescription);
  codec::CopyText(r.clientRecordArea, codec::TextOf(o.clientRecordArea));
  codec::Encode(common::QUEUE_JOB_LAYOUT, r, record);
}

std::array<std::uint8_t, 6> LongHandleForm(std::span<const std::uint8_t, 4> handle) {
  const auto prefix = static_cast<std::uint16_t>(codec::GetU16(handle.data()) + 1);
  std::array<std::uint8_t, 6> form{};
  codec::PutU16(form.data(), prefix);
  std::copy(handle.begin(), handle.end(), form.begin() + 2);
  return form;
}

}  // namespace kvfdbk
