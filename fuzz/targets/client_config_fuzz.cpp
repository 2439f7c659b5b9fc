// Client configuration files from any bytes: the file opened and driven by a sequence of reads,
// skips, finds, adds, appends, rewrites and volume rewrites taken from the input. A read never
// fills past the buffer it was given (a guard after it stays untouched), and the file is always
// closed again.
#include <array>
#include <cstdint>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "installer/client_config.h"

namespace {

using fuzzsupport::TFuzzInput;

constexpr const char* PATH = "F:\\KVCOMCFG.KVC";
constexpr std::uint8_t GUARD = 0xA5;

}  // namespace

// Input: the operation count, the file's length and bytes, then the operations.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  world.ClearDrive();
  TFuzzInput input(data, size);
  const unsigned operations = input.U8() % 16;
  world.Plant("KVCOMCFG.KVC", input.Take(input.U16()));

  std::uint16_t status = 0;
  if (installer::OpenClientConfig(PATH, status) == 0 && status == installer::CLIENT_CONFIG_OK) {
    for (unsigned i = 0; i < operations && !input.Empty(); ++i) {
      std::array<std::uint8_t, installer::CLIENT_CONFIG_RECORD_SIZE + 16> buffer;
      buffer.fill(GUARD);
      const std::size_t room = input.U16() % (installer::CLIENT_CONFIG_RECORD_SIZE + 1);
      const std::span<std::uint8_t> given(buffer.data(), room);
      switch (input.U8() % 6) {
        case 0: installer::ReadClientConfigRecord(given, status); break;
        case 1: installer::SkipClientConfigRecords(input.U16() % 64, status); break;
        case 2: installer::FindClientConfigRecord(input.Take(input.U8() % 12), given, status); break;
        case 3: {
          std::string name = input.Take(input.U8() % 12);
          installer::AddClientConfigClient(name, status);
          break;
        }
        case 4: {
          const std::string record = input.Take(input.U16() % 1024);
          installer::AppendClientConfigRecord(
              std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()), status);
          break;
        }
        default: {
          const std::string record = input.Take(input.U16() % 1024);
          installer::RewriteClientConfigRecord(
              std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(record.data()), record.size()), status);
          break;
        }
      }
      for (std::size_t b = room; b < buffer.size(); ++b) KV_FUZZ_CHECK(buffer[b] == GUARD, "a read passed its buffer");
    }
    installer::CloseClientConfig(status);
  }
  // The volume rewrite opens and closes the file itself.
  if (!input.Empty()) installer::SetConfigPathVolume(PATH, input.Take(input.U8() % 40));
  KV_FUZZ_CHECK(installer::OpenClientConfig(PATH, status) != 0 || status != installer::CLIENT_CONFIG_ALREADY_OPEN,
                "the file was left open");
  installer::CloseClientConfig(status);
  return 0;
}
