// DISTRIB.JAF from any bytes: read, and a job number drawn from it. A number drawn is 1 to 65535
// and one past the counter read (1 after 65535 and after 0), and the file keeps every byte but
// the counter's.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/server_files.h"
#include "console/job_admin.h"
#include "fuzz/support/fuzz_world.h"
#include "fuzz/support/record_checks.h"

// The input is planted whole as the file, so `before` serves both as the starting content and as
// the reference that the file is compared with after the draw.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  world.ClearDrive();
  const std::string before(reinterpret_cast<const char*>(data), size);
  world.Plant(common::JOB_ADMIN_FILE_PATH, before);
  fuzzsupport::CheckRecordCodec(common::JOB_ADMIN_LAYOUT, {data, size});

  common::JobAdminRecord record;
  const console::ConsoleResult read = console::ReadJobAdminFile('F', record);
  KV_FUZZ_CHECK(read == console::RC_OK || read == console::RC_READ_FAILED, "read gave " + std::to_string(read));
  // The equality checks both directions: a file shorter than the layout must fail, and one with
  // extra bytes after the record must still read.
  KV_FUZZ_CHECK((read == console::RC_OK) == (size >= common::JOB_ADMIN_LAYOUT.size), "a short file read whole");

  std::uint16_t jobNumber = 0;
  const console::ConsoleResult drawn = console::AllocateJobNumber('F', record, jobNumber);
  const std::string after = fuzzsupport::ReadHostFile(world.Host(common::JOB_ADMIN_FILE_PATH));
  if (drawn != console::RC_OK) {
    KV_FUZZ_CHECK(after == before, "a failed draw changed the file");
    return 0;
  }
  // Taken from the raw input, so the expected number doesn't depend on the record decoding under
  // test.
  const std::uint32_t counter = codec::GetU32(data + 2);
  // The counter has 32 bits but a job number 16: 41 gives 42, 65534 gives 65535, and 0, 65535 or
  // 70000 give 1.
  const std::uint32_t expected = counter == 0 || counter >= 65535 ? 1 : counter + 1;
  KV_FUZZ_CHECK(jobNumber == expected, "counter " + std::to_string(counter) + " gave job " + std::to_string(jobNumber));
  // Equal sizes also keep `before[i]` in range in the loop below.
  KV_FUZZ_CHECK(after.size() == before.size(), "the file changed its size");
  for (std::size_t i = 0; i < after.size(); ++i)
    if (i < 2 || i >= 6) KV_FUZZ_CHECK(after[i] == before[i], "byte " + std::to_string(i) + " changed");
  // Compares all four counter bytes, so the upper two must be zero.
  KV_FUZZ_CHECK(codec::GetU32(reinterpret_cast<const std::uint8_t*>(after.data()) + 2) == jobNumber,
                "the counter written is not the number drawn");
  return 0;
}
