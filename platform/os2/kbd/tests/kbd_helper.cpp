// The program of the keyboard's terminal tests, run on a pseudo-terminal.
//
//   os2_kbd_helper read     prints "none" when no key waits, then waits for one key and prints
//                           its code, and returns
//   os2_kbd_helper block    prints "raw" once the terminal is raw and waits for a key for ever
#include <cstdio>
#include <cstring>

#include "platform/os2/kbd/kbdcalls.h"

int main(int argc, char** argv) {
  if (argc < 2) return 1;
  KBDKEYINFO key;
  KbdCharIn(&key, IO_NOWAIT, 0);
  std::printf("%s\n", key.fbStatus == 0 ? "none" : "key");
  std::fflush(stdout);
  if (std::strcmp(argv[1], "block") == 0) {
    std::printf("raw\n");
    std::fflush(stdout);
    for (;;) KbdCharIn(&key, IO_WAIT, 0);
  }
  KbdPeek(&key, 0);
  KbdCharIn(&key, IO_WAIT, 0);
  std::printf("%u\n", key.chChar);
  std::fflush(stdout);
  return 0;
}
