// kvftlc's command line from any bytes (its arguments, then the communications configuration
// file's text), read into the session's settings as the program reads them: a command line that
// is taken names an OS2LAN connection of the file, a user id of at most the session's length and
// a router directory that ends in a backslash; the file is closed on every road, taken or refused.
// "/P" arguments are left out: they make the parent mailbox, whose texts wait for a parent.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/support/arguments.h"
#include "fuzz/support/fuzz_world.h"
#include "fuzz/support/quiet_stdout.h"
#include "platform/codec/codec.h"
#include "platform/wsacc/kvcfgacc.h"
#include "platform/wsacc/pc_config.h"
#include "workstation/kvftlc/comm_config.h"
#include "workstation/kvftlc/session.h"

namespace {

void WritePcConfig() {
  static const bool written = [] {
    wsacc::PcConfigBlock config;
    codec::CopyText(config.commConfigPath, "F:\\KVCOMCFG.DAT");
    codec::CopyText(config.defaultConnection, "lan1");
    codec::CopyText(config.receiveDirectory, "C:\\RECV");
    std::vector<std::uint8_t> bytes(wsacc::PC_CONFIG_LENGTH);
    codec::Encode(wsacc::PC_CONFIG_LAYOUT, config, bytes);
    std::filesystem::create_directories(wsacc::PcConfigFilePath().parent_path());
    std::ofstream(wsacc::PcConfigFilePath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return true;
  }();
  (void)written;
}

bool IsParentArgument(const std::string& argument) {
  return argument.size() >= 2 && argument[0] == '/' && (argument[1] == 'P' || argument[1] == 'p');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::SilenceStdout();
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  world.ClearDrive();
  WritePcConfig();
  fuzzsupport::TFuzzInput input(data, size);
  std::vector<std::string> arguments = fuzzsupport::TakeArguments(input, 5);
  std::erase_if(arguments, IsParentArgument);
  std::string file = input.Rest();
  const kvftlc::CipherKey key = kvftlc::CommConfigKey();
  KV_FUZZ_CHECK(kvftlc::CipherRequest(kvftlc::CIPHER_SET_UP, key.size(), 0, key.data(), nullptr) == 0, "no cipher");
  KV_FUZZ_CHECK(file.empty() || kvftlc::CipherRequest(kvftlc::CIPHER_ENCIPHER, file.size(), 0,
                                                      reinterpret_cast<const std::uint8_t*>(file.data()),
                                                      reinterpret_cast<std::uint8_t*>(file.data())) == 0,
                "enciphering failed");
  world.Plant("KVCOMCFG.DAT", file);

  kvftlc::TransferSettings settings;
  const int rc = kvftlc::ReadTransferSettings(arguments, settings);
  KV_FUZZ_CHECK(rc == 0 || rc == kvftlc::TRANSFER_EXIT_FAILED, "an exit code of its own: " + std::to_string(rc));
  KV_FUZZ_CHECK(kvftlc::CloseCommConfig() == -1, "the file was left open");
  if (rc != 0) return 0;
  KV_FUZZ_CHECK(std::string_view(settings.connection.connectionType) == "OS2LAN", "a session on another connection type");
  const std::string& user = settings.context.sessionUserId;
  KV_FUZZ_CHECK(!user.empty() && user.size() <= kvftlc::SESSION_USER_ID_LENGTH, "a user id the session cannot hold");
  KV_FUZZ_CHECK(!settings.context.remotePath.empty() && settings.context.remotePath.back() == '\\',
                "a router directory without its backslash");
  return 0;
}
