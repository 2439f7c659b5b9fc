// The demo program as a process, for runs driven by KV_UI_SCRIPT.
#include "platform/ui/program.h"
#include "platform/ui/tests/demo_program.h"

int main(int argc, char** argv) { return win::RunProgram(argc, argv, demo::DemoMain); }
