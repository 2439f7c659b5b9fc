// Parsing of file specifications: header and segment entries through the record codec, then the
// checks that keep every later key extraction inside the record.
#include "platform/recmgr/file_definition.h"

namespace recmgr {

namespace {

// Any bit outside this mask makes ParseFileSpecification refuse the segment instead of ignoring a
// property it does not know.
constexpr std::uint16_t KNOWN_KEY_FLAGS = RCT_KEY_DUPLICATES | RCT_KEY_MODIFIABLE | RCT_KEY_BINARY | RCT_KEY_NULL |
                                          RCT_KEY_SEGMENTED | RCT_KEY_EXTENDED_TYPE;

// Clearing the lowest set bit leaves zero only for a power of two: 2048 & 2047 is 0, while 3000 &
// 2999 is 2992. With a maxPageSize of 2048, a page of 4096 is refused.
bool IsValidPageSize(std::uint16_t size, std::uint16_t maxPageSize) {
  return size >= 512 && size <= 4096 && (size & (size - 1)) == 0 && size <= maxPageSize;
}

// The extended flag decides which field counts: without it extendedType is ignored, with it
// RCT_KEY_BINARY is. On a refusal type is left as it was.
RctStatus SegmentType(const RctKeySpecEntry& entry, TSegmentType& type) {
  if ((entry.flags & RCT_KEY_EXTENDED_TYPE) == 0) {
    type = (entry.flags & RCT_KEY_BINARY) ? TSegmentType::UnsignedBinary : TSegmentType::String;
    return RCT_STATUS_OK;
  }
  switch (entry.extendedType) {
    case RCT_TYPE_STRING: type = TSegmentType::String; return RCT_STATUS_OK;
    case RCT_TYPE_ZSTRING: type = TSegmentType::ZString; return RCT_STATUS_OK;
    case RCT_TYPE_UNSIGNED_BINARY: type = TSegmentType::UnsignedBinary; return RCT_STATUS_OK;
    case RCT_TYPE_INTEGER:
      // Only signed integers are tied to these widths; the other types take any length that passed
      // the caller's checks.
      if (entry.length != 1 && entry.length != 2 && entry.length != 4 && entry.length != 8)
        return RCT_STATUS_INVALID_KEY_DEFINITION;
      type = TSegmentType::Integer;
      return RCT_STATUS_OK;
    default: return RCT_STATUS_INVALID_KEY_DEFINITION;
  }
}

}  // namespace

RctStatus ParseFileSpecification(std::span<const std::uint8_t> bytes, std::uint16_t maxPageSize,
                                 TFileDefinition& out) {
  // Cleared first and filled only after the last check, so a refused specification leaves an empty
  // definition, never a partial one.
  out = TFileDefinition{};
  if (bytes.size() < RCT_FILE_SPEC_SIZE) return RCT_STATUS_INVALID_SPECIFICATION;
  RctFileSpecRecord header;
  codec::Decode(RCT_FILE_SPEC_LAYOUT, bytes.first(RCT_FILE_SPEC_SIZE), header);
  if (header.recordLength == 0) return RCT_STATUS_INVALID_RECORD_LENGTH;
  if (!IsValidPageSize(header.pageSize, maxPageSize)) return RCT_STATUS_INVALID_PAGE_SIZE;
  if (header.keyCount == 0 || header.keyCount > RCT_MAX_KEYS || header.fileFlags != 0)
    return RCT_STATUS_INVALID_SPECIFICATION;

  TFileDefinition definition;
  definition.recordLength = header.recordLength;
  definition.pageSize = header.pageSize;
  std::size_t at = RCT_FILE_SPEC_SIZE;
  for (std::size_t k = 0; k < header.keyCount; ++k) {
    TKeyDefinition key;
    bool more = true;
    // Reads the segments of one key until an entry lacks RCT_KEY_SEGMENTED. The header counts
    // keys, not segments, so the number of entries is known only by walking them.
    while (more) {
      // Each entry must lie whole in the buffer before it is decoded; this also ends a chain of
      // segments whose last one is still flagged as continued.
      if (at + RCT_KEY_SPEC_SIZE > bytes.size()) return RCT_STATUS_INVALID_SPECIFICATION;
      RctKeySpecEntry entry;
      codec::Decode(RCT_KEY_SPEC_LAYOUT, bytes.subspan(at, RCT_KEY_SPEC_SIZE), entry);
      at += RCT_KEY_SPEC_SIZE;
      // The sum is computed in int, so large 16-bit values cannot wrap past the check. In a record
      // of 100 bytes, position 91 with length 10 gives 90 + 10 = 100 and fits; position 92 gives
      // 101 and is refused. Position 0 must be excluded because the offset below is position - 1.
      if ((entry.flags & ~KNOWN_KEY_FLAGS) != 0 || entry.position == 0 || entry.length == 0 ||
          entry.position - 1 + entry.length > header.recordLength)
        return RCT_STATUS_INVALID_KEY_DEFINITION;
      TKeySegment segment;
      segment.offset = static_cast<std::uint16_t>(entry.position - 1);
      segment.length = entry.length;
      segment.nullValue = entry.nullValue;
      if (RctStatus status = SegmentType(entry, segment.type); status != RCT_STATUS_OK) return status;
      // Later segments' copies of these three flags are ignored, whereas nullValue is kept for
      // each segment.
      if (key.segments.empty()) {
        key.duplicates = (entry.flags & RCT_KEY_DUPLICATES) != 0;
        key.modifiable = (entry.flags & RCT_KEY_MODIFIABLE) != 0;
        key.nullable = (entry.flags & RCT_KEY_NULL) != 0;
      }
      key.segments.push_back(segment);
      // Checked after each segment: 200 + 55 bytes just fits, one more byte is refused.
      if (key.ValueLength() > RCT_MAX_KEY_LENGTH) return RCT_STATUS_INVALID_KEY_DEFINITION;
      more = (entry.flags & RCT_KEY_SEGMENTED) != 0;
    }
    definition.keys.push_back(std::move(key));
  }
  // Here at is just past the last entry read, so a header with three segments keeps 16 + 3 * 16 =
  // 64 bytes, whatever follows them in the buffer.
  definition.fileSpecification.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  out = std::move(definition);
  return RCT_STATUS_OK;
}

}  // namespace recmgr
