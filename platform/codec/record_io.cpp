// Whole-record reads and writes over DOS files.
//
// A read keeps asking until the record is full or the file ends, so a record is never taken for
// whole when only part of it arrived; the bytes a short read leaves unfilled are zero. A write
// either puts every byte of the record or reports why it did not.
#include <cstring>

#include "platform/codec/record_io.h"

namespace codec {

ReadOutcome ReadRecordBytes(dos::TDosFile& file, std::span<std::uint8_t> out) {
  std::size_t have = 0;
  while (have < out.size()) {
    std::size_t got = 0;
    if (file.Read(out.data() + have, out.size() - have, got) != dos::DOS_OK) return ReadOutcome::Failed;
    if (got == 0) break;
    have += got;
  }
  if (have == out.size()) return ReadOutcome::Whole;
  std::memset(out.data() + have, 0, out.size() - have);
  return have == 0 ? ReadOutcome::End : ReadOutcome::Short;
}

dos::DosResult WriteRecordBytes(dos::TDosFile& file, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t written = 0;
    dos::DosResult rc = file.Write(bytes.data() + done, bytes.size() - done, written);
    if (rc != dos::DOS_OK) return rc;
    if (written == 0) return dos::DOSERR_DISK_FULL;
    done += written;
  }
  return dos::DOS_OK;
}

}  // namespace codec
