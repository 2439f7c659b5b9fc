// The server text files an install edits, from any bytes: the start-up command file
// SYSTEM\AUTOEXEC.KCF, the workstations' server-name lists KVAUTO.USR and KVAPILOT.USR, and a
// client's login scripts built from the LOGIN.DOS and LOGIN.OS2 templates over the scripts the
// user had. Each edit done a second time changes nothing: the run line, the name and the
// client's block are found again instead of added twice.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_world.h"
#include "installer/client_install.h"
#include "installer/file_tree.h"
#include "installer/install_state.h"

namespace {

constexpr std::uint32_t USER_ID = 0x1000002;

void PlaceServers(char letter) {
  using installer::g_install;
  g_install.dist.sysDrive = g_install.dist.volumeDrive = letter;
  g_install.staging.sysDrive = g_install.staging.volumeDrive = letter;
  std::snprintf(g_install.dist.name, sizeof g_install.dist.name, "DIST");
  std::snprintf(g_install.staging.name, sizeof g_install.staging.name, "STAGE1");
}

}  // namespace

// Input: which edits run, then the files' bytes and the names, each up to a NUL.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  // The folders the edits reach stay from one input to the next, emptied; one an input removed
  // is made again, so that every input starts with all of them.
  static constexpr std::string_view FOLDERS[] = {"SYSTEM", "KELVAN\\CODE", "KELVAN\\OS2CODE", "MAIL\\1000002"};
  world.ClearDriveKeeping(FOLDERS);
  for (std::string_view folder : FOLDERS) std::filesystem::create_directories(world.Host(folder));
  PlaceServers(world.Letter());
  fuzzsupport::TFuzzInput input(data, size);
  const std::uint8_t edits = input.U8();

  if (edits & 1) {
    world.Plant("SYSTEM\\AUTOEXEC.KCF", input.Until('\0'));
    const int first = installer::AddRunLineToAutoexec(installer::SERVER_TYPE_DISTRIBUTION);
    const std::string after = fuzzsupport::ReadHostFile(world.Host("SYSTEM\\AUTOEXEC.KCF"));
    if (first == 0) {
      KV_FUZZ_CHECK(installer::AddRunLineToAutoexec(installer::SERVER_TYPE_DISTRIBUTION) == 0, "a second edit failed");
      KV_FUZZ_CHECK(fuzzsupport::ReadHostFile(world.Host("SYSTEM\\AUTOEXEC.KCF")) == after, "the run line was added twice");
    }
  }
  if (edits & 2) {
    world.Plant("KELVAN\\CODE\\KVAUTO.USR", input.Until('\0'));
    world.Plant("KELVAN\\OS2CODE\\KVAPILOT.USR", input.Until('\0'));
    // A server's name as the network gives it: printable, no blanks or line breaks.
    std::string name;
    for (char c : input.Until('\0'))
      if (c > ' ' && c < 0x7F) name.push_back(c);
    installer::g_install.errorFlag = 0;
    installer::AddDistServerToUserLists(name.c_str(), world.Letter());
    const std::string dos = fuzzsupport::ReadHostFile(world.Host("KELVAN\\CODE\\KVAUTO.USR"));
    const std::string os2 = fuzzsupport::ReadHostFile(world.Host("KELVAN\\OS2CODE\\KVAPILOT.USR"));
    if (installer::g_install.errorFlag == 0) {
      installer::AddDistServerToUserLists(name.c_str(), world.Letter());
      KV_FUZZ_CHECK(fuzzsupport::ReadHostFile(world.Host("KELVAN\\CODE\\KVAUTO.USR")) == dos, "the name was added twice to KVAUTO.USR");
      KV_FUZZ_CHECK(fuzzsupport::ReadHostFile(world.Host("KELVAN\\OS2CODE\\KVAPILOT.USR")) == os2, "the name was added twice to KVAPILOT.USR");
    }
  }
  if (edits & 4) {
    world.Plant("KELVAN\\LOGIN.DOS", input.Until('\0'));
    world.Plant("KELVAN\\LOGIN.OS2", input.Until('\0'));
    const std::string mail = "MAIL\\1000002\\";
    if (edits & 8) world.Plant(mail + "LOGIN", input.Until('\0'));
    if (edits & 16) world.Plant(mail + "LOGIN.OS2", input.Until('\0'));
    std::filesystem::create_directories(world.Host(mail));
    const std::string user = input.Until('\0');
    installer::WriteClientLoginScripts(user.c_str(), USER_ID);
  }
  return 0;
}
