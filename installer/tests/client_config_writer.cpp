// A second process for the client configuration file's crash tests: one write of the file as the
// installer makes it, so a test can end it at each of its writes (KV_CRASH_AT).
//
//   client_config_writer <DOS path> add <client>...   clients added, one open for all
//   client_config_writer <DOS path> volume <VOL:>     every path entry moved to the volume
#include <cstdio>
#include <string>

#include "installer/client_config.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <path> add <client>... | volume <VOL:>\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const std::string what = argv[2];
  if (what == "volume") return installer::SetConfigPathVolume(path, argv[3]);
  if (what != "add") return 2;
  std::uint16_t status = 0;
  if (installer::OpenClientConfig(path, status) != 0 || status != installer::CLIENT_CONFIG_OK) return 1;
  for (int i = 3; i < argc; ++i) {
    std::string name = argv[i];
    if (installer::AddClientConfigClient(name, status) != 0 ||
        (status != installer::CLIENT_CONFIG_OK && status != installer::CLIENT_CONFIG_DUPLICATE_CLIENT))
      return 1;
  }
  return installer::CloseClientConfig(status) == 0 ? 0 : 1;
}
