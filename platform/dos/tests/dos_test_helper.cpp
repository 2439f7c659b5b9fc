// The second process of the DOS layer's tests: opens, maps and resolves on command, so share
// modes and drive mappings are seen across a real process boundary. Prints one line per command.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/dos/clock.h"
#include "platform/dos/dos.h"

// Turns one command line into one call on the DOS layer, or one change on the host, and prints the
// outcome as a line for the parent. The holding commands then block on stdin, which keeps their
// open file or mapping alive until the parent closes the pipe. A failed operation shows in the
// printed line, not in the exit code; exit code 2 means a missing or unknown command.
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string command = argv[1];
  // A missing operand becomes an empty string, so arg(2)[0] below is then a null character and not
  // a read past the end.
  auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
  if (command == "hold" || command == "open") {
    dos::TDosFile file;
    // Base 0 takes the mode as decimal, as hex with 0x, or as octal with a leading 0.
    auto rc = dos::OpenFile(arg(2), static_cast<std::uint16_t>(std::strtoul(arg(3).c_str(), nullptr, 0)), file);
    std::printf("%u\n", rc);
    // Output to a pipe is buffered in full. Without the flush the parent would wait for this line
    // while the helper waits for the parent.
    std::fflush(stdout);
    if (command == "hold" && rc == dos::DOS_OK) {
      char c;
      while (::read(0, &c, 1) > 0) {
      }
    }
    return 0;
  }
  if (command == "map") {
    std::printf("%u\n", dos::MapDrive(arg(2)[0], arg(3), arg(4)));
  } else if (command == "mapfree" || command == "mapfreehold") {
    // mapfree FIRST ROOT TAG run|workstation: prints the result and the letter taken.
    char letter = 0;
    const auto life = arg(5) == "run" ? dos::MapLife::ThisRun : dos::MapLife::Workstation;
    auto rc = dos::MapFreeDrive(arg(2)[0], arg(3), arg(4), life, letter);
    // A dash stands in when no letter was taken, so the line has two fields either way.
    std::printf("%u %c\n", rc, letter == 0 ? '-' : letter);
    std::fflush(stdout);
    if (command == "mapfreehold") {
      char c;
      while (::read(0, &c, 1) > 0) {
      }
    }
  } else if (command == "unmap") {
    std::printf("%u\n", dos::UnmapDrive(arg(2)[0]));
  } else if (command == "query") {
    auto drive = dos::QueryDrive(arg(2)[0]);
    std::printf("%s\n", drive ? drive->root.c_str() : "none");
  } else if (command == "resolve") {
    dos::ResolvedPath resolved;
    auto rc = dos::ResolvePath(arg(2), resolved);
    std::printf("%u %s\n", rc, resolved.dosPath.c_str());
  } else if (command == "hostrename") {
    std::printf("%d\n", ::rename(arg(2).c_str(), arg(3).c_str()) == 0 ? 0 : errno);
  } else if (command == "hostlink") {
    std::printf("%d\n", ::symlink(arg(2).c_str(), arg(3).c_str()) == 0 ? 0 : errno);
  } else if (command == "hostremove") {
    std::error_code ec;
    std::filesystem::remove_all(arg(2), ec);
    std::printf("%d\n", ec.value());
  } else if (command == "hostwrite") {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(arg(2)).parent_path(), ec);
    std::ofstream out(arg(2), std::ios::binary);
    out << arg(3);
    std::printf("%d\n", out ? 0 : 1);
  } else if (command == "now") {
    std::printf("%lld\n", static_cast<long long>(dos::NowSeconds()));
  } else {
    return 2;
  }
  return 0;
}
