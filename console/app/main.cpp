// kvc, the administration console: the program entry runs the console's WinMain under the
// presenter that KV_UI picks (KV_UI_SCRIPT drives a headless run, KV_UI_TRACE records it).
#include "console/app/console_app.h"
#include "platform/ui/program.h"

int main(int argc, char** argv) { return win::RunProgram(argc, argv, console::WinMain); }
