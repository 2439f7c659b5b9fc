// The workstation setting that says which network client is loaded: DOSNET.INI in the
// workstation root, lines "key=value" (case does not matter, unknown lines are skipped):
//   client=shell | requester | none     (default shell)
//   shell=3.26                          (the shell's version that EA01h reports)
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "platform/netos/dosnet/internal.h"

namespace dosnet::detail {
namespace {

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

ClientSetting ReadClientSetting() {
  ClientSetting setting;
  std::ifstream in(dos::WorkstationRoot() / "DOSNET.INI");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = Lower(Trim(line.substr(0, equals)));
    const std::string value = Lower(Trim(line.substr(equals + 1)));
    if (key == "client") {
      if (value == "shell") setting.kind = ClientKind::Shell;
      if (value == "requester") setting.kind = ClientKind::Requester;
      if (value == "none") setting.kind = ClientKind::None;
    } else if (key == "shell") {
      unsigned major = 0;
      unsigned minor = 0;
      if (std::sscanf(value.c_str(), "%u.%u", &major, &minor) == 2 && major < 256 && minor < 256) {
        setting.shellMajor = static_cast<std::uint8_t>(major);
        setting.shellMinor = static_cast<std::uint8_t>(minor);
      }
    }
  }
  return setting;
}

}  // namespace dosnet::detail
