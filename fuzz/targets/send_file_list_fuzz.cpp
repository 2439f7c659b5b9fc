// Send file lists from any bytes: a list file opened in each mode and driven by a sequence of
// reads, rewrites, appends and searches taken from the input. Every call answers with its codes,
// a record read back carries a record number inside the file, and the handle always goes back.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "workstation/sfl/send_file_list.h"

namespace {

using fuzzsupport::TFuzzInput;

// The length byte is taken modulo W, so at most W - 1 bytes are copied and the field's last byte
// is never touched: for a 13-byte field, a length byte of 27 asks for 1 byte. Bytes after the
// copied ones keep their earlier values.
template <std::size_t W>
void FillText(TFuzzInput& input, char (&field)[W]) {
  const std::string text = input.Take(input.U8() % W);
  std::memcpy(field, text.data(), text.size());
}

// Each value is read even when its presence bit is clear, so flipping a bit changes the search
// without shifting the input that follows. For example, present = 0x0021 sets bits 0 and 5: a
// start record and a file name.
sfl::SflSelection SelectionOf(TFuzzInput& input) {
  sfl::SflSelection s;
  const std::uint16_t present = input.U16();
  s.hasStartRecord = present & 1;
  s.startRecord = input.U16();
  s.hasStatus = (present >> 1) & 1;
  s.status = input.U8();
  s.hasFileType = (present >> 2) & 1;
  s.fileType = input.U8();
  s.hasOrigin = (present >> 3) & 1;
  s.origin = input.U8();
  s.hasJobNumber = (present >> 4) & 1;
  FillText(input, s.jobNumber);
  s.hasFileName = (present >> 5) & 1;
  FillText(input, s.fileName);
  s.hasRemoteName = (present >> 6) & 1;
  FillText(input, s.remoteName);
  s.hasUserId = (present >> 7) & 1;
  FillText(input, s.userId);
  s.hasNodeId = (present >> 8) & 1;
  FillText(input, s.nodeId);
  s.hasTerminalId = (present >> 9) & 1;
  FillText(input, s.terminalId);
  s.hasReasonCode = (present >> 10) & 1;
  FillText(input, s.reasonCode);
  s.hasFromTime = (present >> 11) & 1;
  // Dates are not brought into range, so a month of 0 or 200 reaches the search too.
  s.fromTime.year = input.U16();
  s.fromTime.month = input.U8();
  s.hasToTime = (present >> 12) & 1;
  s.toTime.year = input.U16();
  s.toTime.day = input.U8();
  return s;
}

}  // namespace

// Input: the mode, the operation count, the list's length, the list's bytes, then the operations.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  world.ClearDrive();
  TFuzzInput input(data, size);
  // One of the single-bit modes 1, 2 or 4.
  const std::uint16_t mode = static_cast<std::uint16_t>(1u << (input.U8() % 3));
  const unsigned operations = input.U8() % 16;
  const std::string list = input.Take(input.U16());
  world.Plant("LISTS\\FUZZ.SFL", list);
  // Whole records only; a partial one at the end is not counted.
  const std::size_t records = list.size() / sfl::SFL_RECORD_LENGTH;

  std::uint16_t handle = 0, rc2 = 0;
  KV_FUZZ_CHECK(sfl::AllocateSflHandle(handle, "F:\\LISTS\\FUZZ.SFL", rc2) == 0 && rc2 == 0, "no handle");
  if (sfl::OpenSendFileList(handle, mode, rc2) == 0 && rc2 == 0) {
    for (unsigned i = 0; i < operations && !input.Empty(); ++i) {
      sfl::SendFileListRecord record;
      int rc1 = 0;
      switch (input.U8() % 5) {
        case 0: rc1 = sfl::ReadSflRecord(handle, record, input.U16() % 8, rc2); break;
        case 1: {
          const std::uint16_t n = input.U16() % 8;
          // Number 0 reads record 1 but is still passed to the write as 0, so the rewrite meets
          // that number with a filled record.
          if (sfl::ReadSflRecord(handle, record, n == 0 ? 1 : n, rc2) == 0 && rc2 == 0) {
            FillText(input, record.fileName);
            rc1 = sfl::WriteSflRecord(handle, record, n, rc2);
          }
          break;
        }
        case 2:
          FillText(input, record.remoteName);
          record.jobNumber[0] = input.U8();
          rc1 = sfl::AppendSflRecord(handle, record, rc2);
          break;
        case 3: rc1 = sfl::FindFirstSflRecord(handle, SelectionOf(input), record, rc2); break;
        // The input picks the order, so this can run with no find-first before it.
        default: rc1 = sfl::FindNextSflRecord(handle, record, rc2); break;
      }
      // An append adds at most one record, so the operation count bounds the growth: 3 records and
      // 5 operations allow numbers 1 to 8.
      if (rc1 == 0 && rc2 == 0)
        KV_FUZZ_CHECK(record.recordNumber >= 1 && record.recordNumber <= records + operations,
                      "a record number outside the list: " + std::to_string(record.recordNumber));
    }
  }
  // Reached after a refused open as well, since the handle was allocated before it.
  KV_FUZZ_CHECK(sfl::ReleaseSflHandle(handle, rc2) == 0 && rc2 == 0, "the handle was not released");
  return 0;
}
