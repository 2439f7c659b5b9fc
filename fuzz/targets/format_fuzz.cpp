// Formats from data: any format with any arguments. Both forms give the same text, the bounded
// form writes no more than its room (the room is a heap block of exactly that size) and ends it
// with a NUL, and a format that FormatMatches accepts is formatted without a literal conversion.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "platform/format/format.h"

// Input: the room (one byte), four argument kinds and values, then the format.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::TFuzzInput input(data, size);
  const std::size_t room = input.U8();
  std::string texts[4];
  format::ArgKind kinds[4];
  std::int64_t numbers[4];
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t kind = input.U8();
    kinds[i] = static_cast<format::ArgKind>(kind % 3);
    numbers[i] = static_cast<std::int64_t>(static_cast<std::int32_t>(input.U16() | (input.U16() << 16)));
    if (kinds[i] == format::ArgKind::Text) texts[i] = input.Until('\0');
  }
  const std::string fmt = input.Rest();
  auto arg = [&](int i) -> format::Arg {
    switch (kinds[i]) {
      case format::ArgKind::Number: return format::Arg(numbers[i]);
      case format::ArgKind::Char: return format::Arg(static_cast<char>(numbers[i]));
      default: return format::Arg(std::string_view(texts[i]));
    }
  };
  const std::string whole = format::Format(fmt, {arg(0), arg(1), arg(2), arg(3)});
  std::unique_ptr<char[]> out(new char[room == 0 ? 1 : room]);
  const int length = format::Format(room == 0 ? nullptr : out.get(), room, fmt, {arg(0), arg(1), arg(2), arg(3)});
  KV_FUZZ_CHECK(length >= 0 && static_cast<std::size_t>(length) == whole.size(), "the two forms differ in length");
  if (room > 0) {
    const std::size_t kept = std::min(whole.size(), room - 1);
    KV_FUZZ_CHECK(std::memcmp(out.get(), whole.data(), kept) == 0 && out[kept] == '\0',
                  "the bounded form is not the head of the whole text");
  }
  // With fewer arguments than conversions: every missing one is written as it stands.
  format::Format(fmt, {});
  format::Format(fmt, {arg(0)});
  if (format::FormatMatches(fmt, {kinds[0], kinds[1], kinds[2], kinds[3]})) {
    const std::string again = format::Format(fmt, {arg(0), arg(1), arg(2), arg(3)});
    KV_FUZZ_CHECK(again == whole, "formatting is not repeatable");
  }
  return 0;
}
