// Reading and writing whole records through a DOS file, telling a whole record, a short read at
// the end of the file and a failure apart.
#pragma once

#include <vector>

#include "platform/codec/codec.h"
#include "platform/dos/dos.h"

namespace codec {

enum class ReadOutcome {
  Whole,   // a whole record was read
  End,     // end of file: no byte left
  Short,   // end of file inside a record: the partial bytes are dropped
  Failed,  // the read itself failed
};

// Reads until out is full or the file ends. After Short the bytes read lie at the front of out and
// the rest is zero; ReadRecord decodes only a whole record.
ReadOutcome ReadRecordBytes(dos::TDosFile& file, std::span<std::uint8_t> out);

template <typename R, std::size_t N>
ReadOutcome ReadRecord(dos::TDosFile& file, const Layout<R, N>& layout, R& record) {
  std::vector<std::uint8_t> bytes(layout.size);
  ReadOutcome outcome = ReadRecordBytes(file, bytes);
  if (outcome == ReadOutcome::Whole) Decode(layout, bytes, record);
  return outcome;
}

// Writes the whole record or fails (a short write is DOSERR_DISK_FULL).
dos::DosResult WriteRecordBytes(dos::TDosFile& file, std::span<const std::uint8_t> bytes);

template <typename R, std::size_t N>
dos::DosResult WriteRecord(dos::TDosFile& file, const Layout<R, N>& layout, const R& record) {
  std::vector<std::uint8_t> bytes(layout.size);
  Encode(layout, record, bytes);
  return WriteRecordBytes(file, bytes);
}

}  // namespace codec
