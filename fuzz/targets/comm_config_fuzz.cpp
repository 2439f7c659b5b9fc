// Communications configuration files from any bytes: the input is the plain text, enciphered with
// the program's key and read back connection by connection. Every text field of every record read
// ends within its room, and the reader always reaches the end or an error.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support/fuzz_world.h"
#include "workstation/kvftlc/comm_config.h"

namespace {

template <std::size_t W>
bool Terminated(const char (&field)[W]) {
  return std::memchr(field, 0, W) != nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  world.ClearDrive();
  const kvftlc::CipherKey key = kvftlc::CommConfigKey();
  KV_FUZZ_CHECK(kvftlc::CipherRequest(kvftlc::CIPHER_SET_UP, key.size(), 0, key.data(), nullptr) == 0, "no cipher");
  std::string file(reinterpret_cast<const char*>(data), size);
  KV_FUZZ_CHECK(file.empty() || kvftlc::CipherRequest(kvftlc::CIPHER_ENCIPHER, file.size(), 0,
                                      reinterpret_cast<const std::uint8_t*>(file.data()),
                                      reinterpret_cast<std::uint8_t*>(file.data())) == 0,
                "enciphering failed");
  world.Plant("KVCOMCFG.DAT", file);

  if (kvftlc::OpenCommConfig("F:\\KVCOMCFG.DAT", key) != 0) return 0;
  for (std::size_t records = 0; records <= size; ++records) {
    kvftlc::ConnectionRecord record;
    const int rc = kvftlc::ReadCommConfigRecord(record);
    if (rc != 0) break;
    KV_FUZZ_CHECK(Terminated(record.name) && Terminated(record.connectionType) && Terminated(record.receivePath) &&
                      Terminated(record.userId) && Terminated(record.password) && Terminated(record.partnerLuAlias) &&
                      Terminated(record.localLuAlias) && Terminated(record.modeName) &&
                      Terminated(record.remotePath) && Terminated(record.remoteName),
                  "a field without its NUL");
    KV_FUZZ_CHECK(records < size, "more connections than the file has bytes");
  }
  kvftlc::CloseCommConfig();
  return 0;
}
