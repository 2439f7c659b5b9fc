// planr-pm: the Event Scheduler, the PM front end of the OS/2 Event Processor.
#include "platform/ui/program.h"
#include "scheduler/scheduler.h"

namespace {

const char kVersionStamp[] = "VeRsIoN=3.00.01 NaMe=PLANR-PM ** KVVERLEV --> 03.00.01";

int WINAPI SchedulerEntry(HINSTANCE, HINSTANCE, LPSTR, int) { return planr::SchedulerMain(); }

}  // namespace

int main(int argc, char** argv) {
  (void)kVersionStamp;
  return win::RunProgram(argc, argv, SchedulerEntry);
}
