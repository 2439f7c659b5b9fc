// Field encoding of the record codec and the DOS date and time words.
//
// Integers are stored little-endian whatever the host; a member wider than its field is cut to the
// field on encode and filled by zero- or sign-extension (by the field's kind) on decode. A text
// field always holds a NUL inside its width with zeros after it; a decoded text member always
// ends in a NUL, even when the stored field had none (its last byte is given up for it).
#include <cstring>

#include "platform/codec/codec.h"

namespace codec {
namespace {

std::uint64_t LoadMember(const unsigned char* member, std::size_t size) {
  switch (size) {
    case 1: return member[0];
    case 2: { std::uint16_t v; std::memcpy(&v, member, 2); return v; }
    case 4: { std::uint32_t v; std::memcpy(&v, member, 4); return v; }
    case 8: { std::uint64_t v; std::memcpy(&v, member, 8); return v; }
    default: return 0;  // refused by LayoutIsSound
  }
}

void StoreMember(unsigned char* member, std::size_t size, std::uint64_t value) {
  switch (size) {
    case 1: member[0] = static_cast<unsigned char>(value); break;
    case 2: { auto v = static_cast<std::uint16_t>(value); std::memcpy(member, &v, 2); break; }
    case 4: { auto v = static_cast<std::uint32_t>(value); std::memcpy(member, &v, 4); break; }
    case 8: std::memcpy(member, &value, 8); break;
    default: break;
  }
}

bool IsSigned(FieldKind kind) { return kind == FieldKind::I16 || kind == FieldKind::I32; }

int Clamp(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

}  // namespace

bool CopyText(std::span<char> field, std::string_view text) {
  if (field.empty()) return false;  // not even the NUL fits
  std::size_t n = text.size() < field.size() - 1 ? text.size() : field.size() - 1;
  if (n > 0) std::memcpy(field.data(), text.data(), n);  // an empty view may hold no pointer
  std::memset(field.data() + n, 0, field.size() - n);
  return n == text.size();
}

void EncodeField(FieldKind kind, std::uint16_t width, const unsigned char* member, std::size_t memberSize,
                 std::uint8_t* out) {
  switch (kind) {
    case FieldKind::U8: case FieldKind::U16: case FieldKind::U32:
    case FieldKind::I16: case FieldKind::I32: {
      std::uint64_t value = LoadMember(member, memberSize);
      for (std::uint16_t i = 0; i < width; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
      break;
    }
    case FieldKind::Text: {
      std::size_t n = 0;
      while (n + 1 < width && member[n] != 0) ++n;
      std::memcpy(out, member, n);
      std::memset(out + n, 0, width - n);
      break;
    }
    case FieldKind::Raw:
      std::memcpy(out, member, width);
      break;
  }
}

void DecodeField(FieldKind kind, std::uint16_t width, const std::uint8_t* in, unsigned char* member,
                 std::size_t memberSize) {
  switch (kind) {
    case FieldKind::U8: case FieldKind::U16: case FieldKind::U32:
    case FieldKind::I16: case FieldKind::I32: {
      std::uint64_t value = 0;
      for (std::uint16_t i = 0; i < width; ++i) value |= static_cast<std::uint64_t>(in[i]) << (8 * i);
      const std::uint64_t signBit = std::uint64_t{1} << (8 * width - 1);
      if (IsSigned(kind) && (value & signBit) != 0) value |= ~((signBit << 1) - 1);
      StoreMember(member, memberSize, value);
      break;
    }
    case FieldKind::Text: {
      std::size_t n = 0;
      while (n < width && in[n] != 0) ++n;
      std::memcpy(member, in, n);
      std::memset(member + n, 0, memberSize - n);
      member[memberSize - 1] = 0;
      break;
    }
    case FieldKind::Raw:
      std::memcpy(member, in, width);
      break;
  }
}

// Out-of-range parts are clamped: a DOS word cannot say more, and a wrapped field would
// silently name another day.
std::uint16_t PackDosDate(const DosDateTime& dt) {
  int year = Clamp(dt.year, 1980, 2107) - 1980;
  return static_cast<std::uint16_t>(year << 9 | Clamp(dt.month, 1, 12) << 5 | Clamp(dt.day, 1, 31));
}

std::uint16_t PackDosTime(const DosDateTime& dt) {
  return static_cast<std::uint16_t>(Clamp(dt.hour, 0, 23) << 11 | Clamp(dt.minute, 0, 59) << 5 |
                                    Clamp(dt.second, 0, 59) / 2);
}

DosDateTime UnpackDosDateTime(std::uint16_t date, std::uint16_t time) {
  DosDateTime dt;
  dt.year = 1980 + (date >> 9);
  dt.month = (date >> 5) & 0x0F;
  dt.day = date & 0x1F;
  dt.hour = time >> 11;
  dt.minute = (time >> 5) & 0x3F;
  dt.second = (time & 0x1F) * 2;
  return dt;
}

}  // namespace codec
