// kvinst, the installer: the program entry runs InstallerMain under the presenter that KV_UI picks.
#include "installer/installer_app.h"
#include "platform/ui/program.h"

int main(int argc, char** argv) { return win::RunProgram(argc, argv, installer::InstallerMain); }
