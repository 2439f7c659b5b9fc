// kvftlc: the LAN copy program. One transfer session between this workstation and the router
// directory of a connection of the communications configuration file.
#include <string>
#include <vector>

#include "workstation/kvftlc/parent_mailbox.h"
#include "workstation/kvftlc/session.h"

namespace {
// The version stamp every build carries in its data.
[[maybe_unused]] volatile const char VERSION_STAMP[] = "VeRsIoN=3.00.05\0NaMe=KVFTLC";
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  kvftlc::EndTransfer(kvftlc::RunTransferSession(std::move(arguments)));
}
