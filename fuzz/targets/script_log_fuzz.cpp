// A job's script log (.ILF) from any bytes, searched for the node and status text the input
// names first: a section found gives a NUL-ended text of at most LOG_TEXT_LIMIT characters made
// of that section's own lines only (no "++++" line, every line one of the file's); a section not
// found leaves the caller's block as it was.
#include <cstdint>
#include <cstring>
#include <string>

#include "console/console_state.h"
#include "console/memory_blocks.h"
#include "console/status/script_log.h"
#include "fuzz/support/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  world.ClearDrive();
  console::g_console.consoleDrive = world.Letter();
  fuzzsupport::TFuzzInput input(data, size);
  const std::string node = input.Until('\n');
  // The rows' status texts are 39 characters; without the catalogue every code shows blank.
  std::string status = input.Until('\n');
  if (input.Bool()) status.assign(39, ' ');
  const std::string log = input.Rest();
  world.Plant("KELVAN\\JOBS\\SD0001\\SD0001.ILF", log);

  char* const previous = static_cast<char*>(console::AllocBlock(1));
  char* text = previous;
  const console::ConsoleResult rc = console::ReadIlfSection(1, node, status, text);
  KV_FUZZ_CHECK(rc == console::RC_OK || rc == console::RC_END_OF_FILE, "the log was not read: " + std::to_string(rc));
  if (rc != console::RC_OK) {
    KV_FUZZ_CHECK(text == previous, "the block changed without a section");
    console::FreeBlock(text);
    return 0;
  }
  KV_FUZZ_CHECK(text != nullptr && text != previous, "a section without its new block");
  KV_FUZZ_CHECK(text[console::LOG_TEXT_LIMIT] == '\0', "the block's last byte is not a NUL");
  const std::string found(text, strnlen(text, console::LOG_BLOCK_SIZE));
  KV_FUZZ_CHECK(found.size() <= console::LOG_TEXT_LIMIT, "more text than the limit");
  // Up to a NUL inside the log, the text is one piece of it that starts at a line.
  bool piece = found.empty();
  for (std::size_t at = 0; !piece && at < log.size(); at = log.find('\n', at) + 1) {
    piece = log.compare(at, found.size(), found) == 0;
    if (log.find('\n', at) == std::string::npos) break;
  }
  KV_FUZZ_CHECK(piece, "a text that is not the log's lines");
  KV_FUZZ_CHECK(found.rfind("++++", 0) != 0 && found.find("\n++++") == std::string::npos,
                "the text runs into the next section");
  console::FreeBlock(text);
  return 0;
}
