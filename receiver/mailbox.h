// The receiver's view of the agent's command mailbox: its state word, result code and text area,
// read and written in place in the agent's memory.
//
// The command strings are copied out before a command writes anything, so a result text never
// reads from the area it overwrites; every text written stays inside the 636 bytes with its NUL.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/receiver_records.h"

namespace receiver {

class TMailbox {
 public:
  TMailbox() = default;
  explicit TMailbox(std::span<std::uint8_t> bytes) : bytes_(bytes) {}

  bool Valid() const { return bytes_.size() == common::MAILBOX_BYTES; }
  std::uint16_t State() const;
  void SetState(std::uint16_t state);
  std::int16_t Code() const;
  void SetCode(std::int16_t code);
  // The strings of the text area up to the first empty one (the command word first).
  std::vector<std::string> Strings() const;
  // The text from offset 4, cut so that it and its NUL fit the area.
  void WriteText(std::string_view text);
  std::string Text() const;

 private:
  std::span<std::uint8_t> bytes_;
};

}  // namespace receiver
