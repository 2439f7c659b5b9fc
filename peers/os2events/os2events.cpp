// kvos2events: the stand-in OS/2 Event Processor. Serves the request pipe, keeps the schedule in
// memory and the event log in a file, and prints one line per request:
//   <operation> <index> <result> [<the 256 data bytes in hex, for records and purges>]
// On the workstation's desktop it also answers DDE for application "EVENTS" and posts a change
// notice to every window that asked for advice ("--no-dde": the pipe alone).
// Usage: kvos2events [--pipe NAME] [--capacity N] [--log FILE] [--no-dde]
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "peers/os2events/event_store.h"
#include "peers/os2events/notices.h"
#include "platform/os2/cp/doscalls.h"
#include "platform/win/win.h"

namespace {

bool CarriesData(std::uint16_t operation) {
  using namespace planr;
  return operation == EP_OP_ADD || operation == EP_OP_MODIFY || operation == EP_OP_TEST ||
         operation == EP_OP_PURGE_LOG;
}

void Report(const planr::EventPipeRecord& request, const std::uint8_t* sent) {
  std::printf("%u %d %d", request.operation, request.index, request.result);
  if (CarriesData(request.operation)) {
    std::printf(" ");
    for (std::size_t i = 0; i < planr::EVENT_RECORD_SIZE; ++i) std::printf("%02x", sent[i]);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string pipeName = "\\PIPE\\ESPIPE";
  std::string logPath;
  int capacity = 50;
  bool dde = true;
  const auto usage = [] {
    std::fprintf(stderr, "usage: kvos2events [--pipe NAME] [--capacity N] [--log FILE] [--no-dde]\n");
    return 1;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--no-dde") {
      dde = false;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (option == "--pipe") pipeName = value;
    else if (option == "--capacity") capacity = std::atoi(value);
    else if (option == "--log") logPath = value;
    else return usage();
  }
  if (dde && win::JoinDesktop()) os2events::StartNotices();
  if (capacity < 0 || capacity > 32767) capacity = 50;
  HPIPE pipe = 0;
  if (USHORT rc = DosMakeNmPipe(pipeName.c_str(), &pipe, NP_ACCESS_DUPLEX,
                                NP_NOWAIT | NP_TYPE_MESSAGE | NP_READMODE_MESSAGE | 1, 512, 512, 2000);
      rc != NO_ERROR) {
    std::fprintf(stderr, "kvos2events: cannot serve %s (%u)\n", pipeName.c_str(), rc);
    return 2;
  }
  os2events::TEventStore store(capacity, logPath);
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    os2events::PumpNotices();
    win::TellPostsHandled();
    const USHORT connected = DosConnectNmPipe(pipe);
    if (connected == ERROR_PIPE_NOT_CONNECTED) {
      // Nobody at the pipe: look again shortly, serving DDE meanwhile.
      const timespec pause{0, 1000000};
      nanosleep(&pause, nullptr);
      continue;
    }
    if (connected != NO_ERROR) return 3;
    std::uint8_t bytes[planr::EVENT_PIPE_RECORD_SIZE] = {};
    USHORT got = 0;
    if (DosRead(pipe, bytes, sizeof bytes, &got) == NO_ERROR && got == sizeof bytes) {
      planr::EventPipeRecord request;
      codec::Decode(planr::kEventPipeRecordLayout, bytes, request);
      std::uint8_t sent[planr::EVENT_RECORD_SIZE];
      std::memcpy(sent, request.data, sizeof sent);
      store.Answer(request);
      codec::Encode(planr::kEventPipeRecordLayout, request, bytes);
      USHORT written = 0;
      DosWrite(pipe, bytes, sizeof bytes, &written);
      Report(request, sent);
      if (const int changed = store.LastChange(); changed != -2) {
        planr::EventBytes record{};
        std::memcpy(record.data(), request.data, record.size());
        if (changed >= 0) {
          planr::EventPipeRecord read{planr::EP_OP_GET, static_cast<std::int16_t>(changed), {}, -2};
          store.Answer(read);
          std::memcpy(record.data(), read.data, record.size());
        }
        os2events::Announce(changed, changed >= 0 ? &record : nullptr);
      }
    }
    DosDisConnectNmPipe(pipe);
  }
}
