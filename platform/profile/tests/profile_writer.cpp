// A second process for the profile tests: writes one key of a profile file again and again, each
// time a value of another length, and names each write on standard output once it returned, so a
// parent can kill it at any moment and know which values the file may hold.
//
//   profile_writer <DOS path> <first> <count>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/profile/tests/profile_values.h"
#include "platform/profile/win_profile.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <path> <first> <count>\n", argv[0]);
    return 2;
  }
  const long first = std::atol(argv[2]);
  const long count = std::atol(argv[3]);
  for (long i = first; i < first + count; ++i) {
    const std::string value = profile::testing::WrittenValue(i);
    if (WritePrivateProfileString("kelvan", "distsrvr", value.c_str(), argv[1]) == 0) return 1;
    std::printf("%ld\n", i);
    std::fflush(stdout);
  }
  return 0;
}
