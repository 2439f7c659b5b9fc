// Conversions between the queue job record forms and the file handle forms.
#include "workstation/kvfdbk/queue_job_forms.h"

#include <algorithm>

#include "platform/codec/codec.h"
#include "platform/netos/client/queue_job_forms.h"

namespace kvfdbk {

// Fits job records and file handles to the form a given server or call takes. Both record
// conversions use one routine with the two layouts exchanged, so its buffer size must agree with
// the one here.
static_assert(OLD_QUEUE_JOB_SIZE == netos::OLD_QUEUE_JOB_SIZE);

void ToOldQueueJobForm(std::span<const std::uint8_t, 270> record, std::span<std::uint8_t, OLD_QUEUE_JOB_SIZE> old) {
  netos::ConvertQueueJobForm(netos::CLIENT_QUEUE_JOB_LAYOUT, record, netos::OLD_QUEUE_JOB_LAYOUT, old);
}

void FromOldQueueJobForm(std::span<const std::uint8_t, OLD_QUEUE_JOB_SIZE> old, std::span<std::uint8_t, 270> record) {
  netos::ConvertQueueJobForm(netos::OLD_QUEUE_JOB_LAYOUT, old, netos::CLIENT_QUEUE_JOB_LAYOUT, record);
}

std::array<std::uint8_t, 6> LongHandleForm(std::span<const std::uint8_t, 4> handle) {
  // The sum is cut to 16 bits: 0x1234 gives 0x1235, and 0xFFFF wraps to 0.
  const auto prefix = static_cast<std::uint16_t>(codec::GetU16(handle.data()) + 1);
  std::array<std::uint8_t, 6> form{};
  codec::PutU16(form.data(), prefix);
  std::copy(handle.begin(), handle.end(), form.begin() + 2);
  return form;
}

bool LongHandleFormOf(std::span<const std::uint8_t> handle, std::array<std::uint8_t, 6>& longForm) {
  if (handle.size() == 4) {
    longForm = LongHandleForm(handle.first<4>());
    return true;
  }
  // On false the output is left untouched. A 6-byte handle is copied as given, without comparing
  // its first word to the rest.
  if (handle.size() != 6) return false;
  std::copy(handle.begin(), handle.end(), longForm.begin());
  return true;
}

}  // namespace kvfdbk
