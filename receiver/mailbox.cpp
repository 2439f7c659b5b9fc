/*
 * Gives typed access to the state word, the result code and the text area of one mailbox, working
 * directly on the bytes the view spans. Each method checks Valid() first, so a view of the wrong
 * size reads as 0 or empty and drops writes. Strings() and Text() return copies, which stay intact
 * when WriteText() later overwrites the area.
 */
#include "receiver/mailbox.h"

#include <algorithm>
#include <cstring>

namespace receiver {

using namespace common;

std::uint16_t TMailbox::State() const { return Valid() ? codec::GetU16(bytes_.data() + MAILBOX_STATE_OFFSET) : 0; }

void TMailbox::SetState(std::uint16_t state) {
  if (Valid()) codec::PutU16(bytes_.data() + MAILBOX_STATE_OFFSET, state);
}

std::int16_t TMailbox::Code() const {
  return Valid() ? static_cast<std::int16_t>(codec::GetU16(bytes_.data() + MAILBOX_CODE_OFFSET)) : 0;
}

void TMailbox::SetCode(std::int16_t code) {
  if (Valid()) codec::PutU16(bytes_.data() + MAILBOX_CODE_OFFSET, static_cast<std::uint16_t>(code));
}

std::vector<std::string> TMailbox::Strings() const {
  std::vector<std::string> strings;
  if (!Valid()) return strings;
  const char* text = reinterpret_cast<const char*>(bytes_.data() + MAILBOX_TEXT_OFFSET);
  std::size_t at = 0;
  while (at < MAILBOX_TEXT_BYTES) {
    std::size_t length = strnlen(text + at, MAILBOX_TEXT_BYTES - at);
    if (length == 0) break;
    strings.emplace_back(text + at, length);
    // Steps over the string and its NUL: with "ICON", "/A" and an empty string, at goes 0, 5, 8
    // and the loop stops there.
    at += length + 1;
  }
  return strings;
}

void TMailbox::WriteText(std::string_view text) {
  if (!Valid()) return;
  std::size_t length = std::min(text.size(), MAILBOX_TEXT_BYTES - 1);
  std::uint8_t* area = bytes_.data() + MAILBOX_TEXT_OFFSET;
  std::memmove(area, text.data(), length);
  area[length] = 0;
}

std::string TMailbox::Text() const {
  if (!Valid()) return {};
  const char* text = reinterpret_cast<const char*>(bytes_.data() + MAILBOX_TEXT_OFFSET);
  return std::string(text, strnlen(text, MAILBOX_TEXT_BYTES));
}

}  // namespace receiver
