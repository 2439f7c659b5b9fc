// A distribution server installed for tests by the installer's own steps, the way its NEW install
// does them, minus the file copies (no programs are needed on the server): the product group, the
// console user with its mail directory, the system users, the distribution and staging queues,
// KVSRVCFG.NET, the directory tree, DISTRIB.JAF, a bare KVCOMCFG.KVC (the one copied file the
// later steps need), the product user's rights and the six databases, all on the install volume SYS; then WIN.INI [kelvan] distsrvr as the console install writes it.
//
// The server must exist (`kvnet server create` or netos::TServer::Create) under the network root
// of this process's KV_NETWORK. The installer logs in as SUPERVISOR and logs out again, so the
// workstation keeps no drive or connection of it; the installer's run state is cleared afterwards.
#pragma once

#include <string>

namespace installer::testing {

struct TDistServerInstall {
  std::string server;
  std::string supervisorPassword;
  std::string consoleUser;
  std::string consolePassword;
};

// False with `error` set (the failing step, or the install log's lines) when a step failed.
bool InstallDistServerForTests(const TDistServerInstall& install, std::string& error);

// The staging install's steps, minus the file copies, on the staging server the installer is
// logged in to (g_install.staging, its install volume chosen): KVSRVCFG.NET naming the logged-in
// distribution server, the system users, the directory tree, the staging queues, a bare
// KVCOMCFG.KVC and the product user's rights. The login stays; false with `error` set.
bool InstallStagingServerForTests(std::string& error);

}  // namespace installer::testing
