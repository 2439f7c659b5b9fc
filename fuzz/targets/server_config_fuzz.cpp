// KVSRVCFG.NET from any bytes, read by the console on a real server: a file that is read leaves
// the drive on a volume whose name fits the install volume's room; a refused one leaves no drive.
// Either way no mapping is left behind by the run.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/server_files.h"
#include "console/server_config.h"
#include "fuzz/support/fuzz_world.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"
#include "platform/netos/server/server.h"

namespace {

constexpr const char* PASSWORD = "SECRET";

struct TServerWorld {
  std::uint16_t connection = 0;
  std::filesystem::path sysVolume;
  std::size_t drivesBefore = 0;
  std::string mappingsBefore;
};

// What the DOS layer keeps of the drives: its mapping file and its local drives' folders. While
// they are as they were, the drives are; only otherwise are they all asked for.
std::string Mappings() {
  static const std::filesystem::path workstation = fuzzsupport::TFuzzWorld::Get().Folder() / "workstation";
  static const std::string file = (workstation / "drives.map").string();
  std::string out;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
  }
  out += '\0';
  const int drives = fuzzsupport::OpenDirectoryAt(AT_FDCWD, (workstation / "drives").c_str());
  if (drives >= 0) {
    fuzzsupport::ForEachEntry(drives, [&](const char* name, unsigned char) { out.append(name).push_back('/'); });
    ::close(drives);
  }
  return out;
}

const TServerWorld& Server() {
  static const TServerWorld world = [] {
    fuzzsupport::TFuzzWorld::Get();
    dos::SetClock(1797847200);
    TServerWorld w;
    netos::ServerSettings settings;
    settings.name = "DIST";
    settings.extraVolumes = {"VOL1", "APPS"};
    KV_FUZZ_CHECK(netos::TServer::Create(settings, PASSWORD) == KR_SUCCESS, "server not created");
    const KrResult attached = KrAttachServer("DIST", w.connection);
    KV_FUZZ_CHECK(attached == KR_SUCCESS || attached == KR_ALREADY_ATTACHED, "not attached");
    KV_FUZZ_CHECK(KrUseConnection(w.connection) == KR_SUCCESS, "connection not used");
    KV_FUZZ_CHECK(KrLoginServer("SUPERVISOR", 1, PASSWORD) == KR_SUCCESS, "not logged in");
    w.sysVolume = netos::ServerDirectory("DIST") / "volumes" / "SYS";
    std::filesystem::create_directories(w.sysVolume / "SYSTEM");
    w.drivesBefore = dos::ListDrives().size();
    w.mappingsBefore = Mappings();
    return w;
  }();
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TServerWorld& server = Server();
  {
    std::FILE* file = std::fopen((server.sysVolume / "SYSTEM" / "KVSRVCFG.NET").c_str(), "wb");
    KV_FUZZ_CHECK(file != nullptr, "cannot plant the file");
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  char letter = '?';
  char volume[console::INSTALL_VOLUME_ROOM] = "stale";
  const console::ConsoleResult rc = console::ReadServerConfig(server.connection, letter, volume);
  bool terminated = false;
  for (char c : volume) terminated = terminated || c == 0;
  KV_FUZZ_CHECK(terminated, "the install volume is not terminated");
  if (rc == console::RC_READ_FAILED) KV_FUZZ_CHECK(letter == 0, "a refused file left a drive");
  if (letter != 0) {
    KV_FUZZ_CHECK(dos::QueryDrive(letter).has_value(), "the drive given is not mapped");
    KrMapDrive(server.connection, 255, "", KR_REMOVE_DRIVE, 0, letter);
  }
  KV_FUZZ_CHECK(Mappings() == server.mappingsBefore || dos::ListDrives().size() == server.drivesBefore,
                "a mapping was left behind");
  return 0;
}
