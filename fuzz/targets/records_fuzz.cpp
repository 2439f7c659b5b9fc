// The console's record files from any bytes: a job control file, a distribution list, a client
// list and a contents list, each read whole and scanned record by record, the lists also through
// the paths a job control file names; and every record of the job and list files through the codec.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/job_records.h"
#include "common/list_records.h"
#include "console/record_files.h"
#include "fuzz/support/fuzz_world.h"
#include "fuzz/support/record_checks.h"

namespace {

using fuzzsupport::TFuzzWorld;

// Reads records 0, 1, ... until the first that is not whole (a handful more than a small file holds).
template <typename Entry, typename Read>
void ScanList(dos::TDosFile& list, Read read) {
  Entry entry;
  for (std::int16_t index = 0; index < 64; ++index) {
    const console::ConsoleResult rc = read(list, index, entry);
    KV_FUZZ_CHECK(rc == console::RC_OK || rc == console::RC_END_OF_FILE || rc == console::RC_READ_FAILED,
                  "a list read gave a code of no read: " + std::to_string(rc));
    if (rc != console::RC_OK) break;
  }
  // Past the end and before the start.
  read(list, 0x7FFF, entry);
  read(list, -1, entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TFuzzWorld& world = TFuzzWorld::Get();
  world.ClearDrive();
  const std::span<const std::uint8_t> bytes(data, size);
  fuzzsupport::CheckRecordCodec(common::JOB_CONTROL_LAYOUT, bytes);
  fuzzsupport::CheckRecordCodec(common::SERVER_ENTRY_LAYOUT, bytes);
  fuzzsupport::CheckRecordCodec(common::CLIENT_ENTRY_LAYOUT, bytes);
  fuzzsupport::CheckRecordCodec(common::CONTENTS_ENTRY_LAYOUT, bytes);
  fuzzsupport::CheckRecordCodec(common::SERVER_LIST_RECORD_LAYOUT, bytes);
  fuzzsupport::CheckRecordCodec(common::CLIENT_LIST_RECORD_LAYOUT, bytes);
  fuzzsupport::CheckRecordCodec(common::CLIENT_MAP_RECORD_LAYOUT, bytes);

  // The same bytes as each kind of file; the job control file's paths may name any of them.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const char* name : {"JOB.JCF", "LIST.SDF", "LIST.CDF", "LIST.SCF"}) world.Plant(name, text);

  common::JobControlRecord job;
  const console::ConsoleResult read = console::ReadJobControlFile("F:\\JOB.JCF", job);
  KV_FUZZ_CHECK(read == console::RC_OK || read == console::RC_READ_FAILED,
                "a job control file read gave " + std::to_string(read));
  fuzzsupport::CheckTextsTerminated(common::JOB_CONTROL_LAYOUT, job);

  dos::TDosFile list;
  if (console::OpenDistList("F:\\LIST.SDF", list) == console::RC_OK) {
    ScanList<common::ServerEntry>(list, console::ReadServerEntry);
    console::CloseDistList(list);
  }
  if (console::OpenClientList("F:\\LIST.CDF", list) == console::RC_OK) {
    ScanList<common::ClientEntry>(list, console::ReadClientEntry);
    console::CloseClientList(list);
  }
  if (console::OpenContentsList("F:\\LIST.SCF", list) == console::RC_OK) {
    ScanList<common::ContentsEntry>(list, console::ReadContentsEntry);
    console::CloseContentsList(list);
  }
  if (console::OpenJobDistList("F:\\JOB.JCF", list) == console::RC_OK) {
    ScanList<common::ServerEntry>(list, console::ReadServerEntry);
    console::CloseDistList(list);
  }
  if (console::OpenJobContentsList("F:\\JOB.JCF", list) == console::RC_OK) {
    ScanList<common::ContentsEntry>(list, console::ReadContentsEntry);
    console::CloseContentsList(list);
  }
  return 0;
}
