// The other process of the control program's tests.
//
//   os2_cp_helper hold NAME          maps the named segment, takes the semaphore at its start,
//                                    writes "child" at offset 40, prints "held <pid>", waits
//   os2_cp_helper alloc NAME         allocates the named segment, prints "made", waits
//   os2_cp_helper serve PIPE COUNT   makes the pipe, prints "ready"; for each of COUNT clients
//                                    reads a line from stdin first, then answers "ECHO:" + request
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os2/cp/doscalls.h"

namespace {

void WaitForStdin() {
  char c;
  while (::read(0, &c, 1) > 0 && c != '\n') {
  }
}

int Hold(const char* name) {
  SEL sel = 0;
  if (DosGetShrSeg(name, &sel) != NO_ERROR) return 2;
  auto* sem = static_cast<PDOSFSRSEM>(MAKEP(sel, 0));
  if (DosFSRamSemRequest(sem, SEM_INDEFINITE_WAIT) != NO_ERROR) return 3;
  std::strcpy(static_cast<char*>(MAKEP(sel, 40)), "child");
  PIDINFO info;
  DosGetPID(&info);
  std::printf("held %u\n", info.pid);
  std::fflush(stdout);
  WaitForStdin();
  return 0;
}

int Alloc(const char* name) {
  SEL sel = 0;
  if (DosAllocShrSeg(64, name, &sel) != NO_ERROR) return 2;
  std::printf("made\n");
  std::fflush(stdout);
  WaitForStdin();
  return 0;
}

int Serve(const char* name, int count) {
  HPIPE pipe = 0;
  if (USHORT rc = DosMakeNmPipe(name, &pipe, NP_ACCESS_DUPLEX, NP_WAIT | NP_TYPE_MESSAGE | NP_READMODE_MESSAGE | 1,
                                512, 512, 1000);
      rc != NO_ERROR) {
    std::printf("make %u\n", rc);
    return 2;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (int i = 0; i < count; ++i) {
    WaitForStdin();
    if (DosConnectNmPipe(pipe) != NO_ERROR) return 3;
    char request[512];
    USHORT got = 0;
    if (DosRead(pipe, request, sizeof request, &got) != NO_ERROR) return 4;
    const std::string reply = "ECHO:" + std::string(request, got);
    USHORT written = 0;
    if (DosWrite(pipe, reply.data(), static_cast<USHORT>(reply.size()), &written) != NO_ERROR) return 5;
    DosDisConnectNmPipe(pipe);
  }
  DosClose(pipe);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2]);
  if (argc >= 3 && std::strcmp(argv[1], "alloc") == 0) return Alloc(argv[2]);
  if (argc >= 4 && std::strcmp(argv[1], "serve") == 0) return Serve(argv[2], std::atoi(argv[3]));
  return 1;
}
