// Fixed-size little-endian records, described once as field tables.
//
// A record is a plain C++ struct whose members are listed in a Layout with their byte offset and
// width in the stored form. Encode writes exactly the stored bytes (gaps and the bytes after a text
// field's NUL are zero); Decode reads them back; every text copy is bounded by the field's width.
// A layout is checked at compile time: fields lie inside the record, do not overlap, and each
// member is wide enough for its field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace codec {

enum class FieldKind : std::uint8_t { U8, U16, U32, I16, I32, Text, Raw };

// Copies text into a fixed field of the record struct, NUL-terminated, rest zero.
// Returns false (and stores the text cut to width - 1) when it did not fit.
template <std::size_t W>
bool CopyText(char (&field)[W], std::string_view text) {
  static_assert(W > 0);
  std::size_t n = text.size() < W - 1 ? text.size() : W - 1;
  for (std::size_t i = 0; i < n; ++i) field[i] = text[i];
  for (std::size_t i = n; i < W; ++i) field[i] = 0;
  return n == text.size();
}
// Same for a text held in a byte span (a caller's buffer of a known room).
bool CopyText(std::span<char> field, std::string_view text);

// The text of a field up to its NUL (or its whole width when there is none).
template <std::size_t W>
std::string_view TextOf(const char (&field)[W]) {
  std::size_t n = 0;
  while (n < W && field[n] != 0) ++n;
  return std::string_view(field, n);
}

// Little-endian access to raw bytes.
inline std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t GetU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void PutU16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// One field: where it lies in the stored record and which member of R holds it.
template <typename R>
struct Field {
  const char* name;
  std::uint16_t offset;
  std::uint16_t width;
  FieldKind kind;
  std::size_t memberOffset;  // offsetof the member in R
  std::size_t memberSize;    // sizeof the member
};

// A layout: the stored size and its fields. Build it with the helpers below and check it with
// KV_CHECK_LAYOUT at namespace scope.
template <typename R, std::size_t N>
struct Layout {
  std::size_t size;
  std::array<Field<R>, N> fields;
};

// Field makers. Members: unsigned or signed integers of at least the width, char[W] for text,
// std::uint8_t[W] for raw bytes.
#define KV_U8(R, m, off) ::codec::Field<R>{#m, off, 1, ::codec::FieldKind::U8, offsetof(R, m), sizeof(R::m)}
#define KV_U16(R, m, off) ::codec::Field<R>{#m, off, 2, ::codec::FieldKind::U16, offsetof(R, m), sizeof(R::m)}
#define KV_U32(R, m, off) ::codec::Field<R>{#m, off, 4, ::codec::FieldKind::U32, offsetof(R, m), sizeof(R::m)}
#define KV_I16(R, m, off) ::codec::Field<R>{#m, off, 2, ::codec::FieldKind::I16, offsetof(R, m), sizeof(R::m)}
#define KV_I32(R, m, off) ::codec::Field<R>{#m, off, 4, ::codec::FieldKind::I32, offsetof(R, m), sizeof(R::m)}
#define KV_TEXT(R, m, off, w) ::codec::Field<R>{#m, off, w, ::codec::FieldKind::Text, offsetof(R, m), sizeof(R::m)}
#define KV_RAW(R, m, off, w) ::codec::Field<R>{#m, off, w, ::codec::FieldKind::Raw, offsetof(R, m), sizeof(R::m)}

// Compile-time check of a layout: inside the record, no overlaps, members wide enough (integer
// members of 1, 2, 4 or 8 bytes; text and raw members exactly the field's width).
constexpr bool IsIntegerMemberSize(std::size_t size) { return size == 1 || size == 2 || size == 4 || size == 8; }
constexpr std::uint16_t IntegerFieldWidth(FieldKind kind) {
  return kind == FieldKind::U8 ? 1 : (kind == FieldKind::U32 || kind == FieldKind::I32) ? 4 : 2;
}

template <typename R, std::size_t N>
constexpr bool LayoutIsSound(const Layout<R, N>& layout) {
  for (std::size_t i = 0; i < N; ++i) {
    const auto& f = layout.fields[i];
    if (f.width == 0 || f.offset + f.width > layout.size) return false;
    switch (f.kind) {
      case FieldKind::U8: case FieldKind::U16: case FieldKind::I16: case FieldKind::U32: case FieldKind::I32:
        if (f.width != IntegerFieldWidth(f.kind)) return false;
        if (f.memberSize < f.width || !IsIntegerMemberSize(f.memberSize)) return false;
        break;
      case FieldKind::Text: case FieldKind::Raw: if (f.memberSize != f.width) return false; break;
    }
    for (std::size_t j = i + 1; j < N; ++j) {
      const auto& g = layout.fields[j];
      if (f.offset < g.offset + g.width && g.offset < f.offset + f.width) return false;
    }
  }
  return true;
}
#define KV_CHECK_LAYOUT(layout, bytes)                                                  \
  static_assert((layout).size == (bytes), "record size differs from its stored size"); \
  static_assert(::codec::LayoutIsSound(layout), "record layout is not sound")

// Encodes a record into exactly layout.size bytes (out.size() must equal it).
template <typename R, std::size_t N>
void Encode(const Layout<R, N>& layout, const R& record, std::span<std::uint8_t> out);
// Decodes layout.size bytes into a record. Text members always end up NUL-terminated.
template <typename R, std::size_t N>
void Decode(const Layout<R, N>& layout, std::span<const std::uint8_t> in, R& record);

// ---- implementation -------------------------------------------------------------------------

void EncodeField(FieldKind kind, std::uint16_t width, const unsigned char* member, std::size_t memberSize,
                 std::uint8_t* out);
void DecodeField(FieldKind kind, std::uint16_t width, const std::uint8_t* in, unsigned char* member,
                 std::size_t memberSize);

template <typename R, std::size_t N>
void Encode(const Layout<R, N>& layout, const R& record, std::span<std::uint8_t> out) {
  static_assert(std::is_standard_layout_v<R>);
  for (auto& b : out) b = 0;
  if (out.size() != layout.size) return;
  const auto* base = reinterpret_cast<const unsigned char*>(&record);
  for (const auto& f : layout.fields)
    EncodeField(f.kind, f.width, base + f.memberOffset, f.memberSize, out.data() + f.offset);
}

template <typename R, std::size_t N>
void Decode(const Layout<R, N>& layout, std::span<const std::uint8_t> in, R& record) {
  static_assert(std::is_standard_layout_v<R>);
  record = R{};
  if (in.size() != layout.size) return;
  auto* base = reinterpret_cast<unsigned char*>(&record);
  for (const auto& f : layout.fields)
    DecodeField(f.kind, f.width, in.data() + f.offset, base + f.memberOffset, f.memberSize);
}

// ---- DOS date and time words ----------------------------------------------------------------

struct DosDateTime {
  int year = 1980, month = 1, day = 1;  // 1980..2107
  int hour = 0, minute = 0, second = 0; // second is stored in 2-second steps
};
std::uint16_t PackDosDate(const DosDateTime& dt);
std::uint16_t PackDosTime(const DosDateTime& dt);
DosDateTime UnpackDosDateTime(std::uint16_t date, std::uint16_t time);

}  // namespace codec
