// For targets whose code prints messages to standard output: sends it to /dev/null once, so a
// long run's log holds the engine's lines only.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace fuzzsupport {

inline void SilenceStdout() {
  static const bool done = [] {
    std::fflush(stdout);
    const int fd = ::open("/dev/null", O_WRONLY);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::close(fd);
    }
    return true;
  }();
  (void)done;
}

}  // namespace fuzzsupport
