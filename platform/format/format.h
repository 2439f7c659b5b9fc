// A bounded formatter with the 16-bit run-time library's printf semantics.
//
// Conversions: %d %i %u %x %X %o (16-bit: the argument is cut to 16 bits, so 0x8000 prints
// -32768 with %d), the same with l (%ld %lu %lx %lX: 32 bits), %c, %s and %%. Flags - 0 + space #,
// a width and a precision, either of which may be * (taken from the arguments, which must be a
// number there). A precision on an integer is its minimum digit count, and then the 0 flag is
// ignored as in C; a precision of 0 prints nothing for the value 0. On %s and %c the 0 flag pads
// on the left with '0' ("%02s" of "7" is "07"), as that library did.
//
// Formats may come from data, so a format never decides what is read: every conversion takes the
// argument at its own position (a * takes one position of its own before it). A conversion whose
// argument is missing or of the other class is written out literally as it stands in the format
// ("%s", "%-10.10s"). An unknown conversion, a width or precision above 4095 and a lone "%" at
// the end are written literally too, and take no argument. Classes: %s takes text; every other
// conversion takes a number, and %c also a char (a char passed to %d is its number, as in C).
// Arguments beyond the last conversion are ignored. FormatMatches tells in advance whether a
// format would take its arguments without any such literal.
//
// Output is bounded: Format into a room writes at most room - 1 characters and a NUL (nothing at
// all when room is 0) and returns the length the whole result has, like snprintf.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace format {

enum class ArgKind : std::uint8_t { Number, Char, Text };

// One argument. Integers keep their value; the conversion decides how many bits of it count.
// A null const char* is the text "(null)", as that library printed it.
struct Arg {
  template <std::integral T>
    requires(!std::same_as<T, char>)
  constexpr Arg(T value) : kind(ArgKind::Number), number(static_cast<std::int64_t>(value)) {}
  template <typename T>
    requires std::is_enum_v<T>
  constexpr Arg(T value) : kind(ArgKind::Number), number(static_cast<std::int64_t>(value)) {}
  constexpr Arg(char c) : kind(ArgKind::Char), number(static_cast<unsigned char>(c)) {}
  constexpr Arg(const char* s) : kind(ArgKind::Text), text(s != nullptr ? s : "(null)") {}
  constexpr Arg(std::string_view s) : kind(ArgKind::Text), text(s) {}
  Arg(const std::string& s) : kind(ArgKind::Text), text(s) {}

  ArgKind kind;
  std::int64_t number = 0;
  std::string_view text;
};

// Formats into out[0..room), always NUL-terminated when room > 0. Returns the full length.
int Format(char* out, std::size_t room, std::string_view fmt, std::initializer_list<Arg> args);

// Formats into a string of whatever length the result has.
std::string Format(std::string_view fmt, std::initializer_list<Arg> args);

// True when every conversion of fmt is well formed and finds an argument of its class at its
// position in kinds, so that Format would write no conversion literally.
bool FormatMatches(std::string_view fmt, std::initializer_list<ArgKind> kinds);

}  // namespace format
