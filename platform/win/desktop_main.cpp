// kvdesktop: the desktop server of one workstation, started by the first program that joins it
// ("kvdesktop <workstation folder>"); it ends when its last program has gone.
#include <cstdio>

#include "platform/win/desktop_protocol.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kvdesktop <workstation folder>\n");
    return 2;
  }
  return win::desktop::RunDesktopServer(argv[1]);
}
