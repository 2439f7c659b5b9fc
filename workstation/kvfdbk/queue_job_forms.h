// The two forms of a queue job record that the DOS client sends: the 270-byte record of servers
// from version 3110 on (the program's own form) and the 256-byte record that older servers take,
// converted through the network's record layouts; and the file handle forms.
//
// Converting to the 256-byte form keeps the low byte or low word of each narrower field;
// converting back widens with zeros.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kvfdbk {

inline constexpr std::size_t OLD_QUEUE_JOB_SIZE = 256;
inline constexpr std::size_t OLD_QUEUE_JOB_REPLY_PREFIX = 54;  // what an older server fills on create
inline constexpr std::size_t QUEUE_JOB_HANDLE_OFFSET = 52;      // the 4-byte server file handle

void ToOldQueueJobForm(std::span<const std::uint8_t, 270> record, std::span<std::uint8_t, OLD_QUEUE_JOB_SIZE> old);
void FromOldQueueJobForm(std::span<const std::uint8_t, OLD_QUEUE_JOB_SIZE> old, std::span<std::uint8_t, 270> record);

// The 6-byte form of a 4-byte server file handle: a word equal to the handle's low word plus 1,
// then the four bytes.
std::array<std::uint8_t, 6> LongHandleForm(std::span<const std::uint8_t, 4> handle);
// The 6-byte form of a handle given in its 4- or 6-byte form; false for any other form.
bool LongHandleFormOf(std::span<const std::uint8_t> handle, std::array<std::uint8_t, 6>& longForm);

}  // namespace kvfdbk
