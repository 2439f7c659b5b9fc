// kvnet: the admin command for what the network's own utilities did (servers, volumes, users and
// groups, login and drive mapping of this workstation) and a window onto a server's state.
#include <iostream>

#include "platform/netos/kvnet/kvnet.h"

namespace {

// Takes an optional leading --as USER off the arguments, looks the next word up in a fixed table
// of function pointers and returns that subcommand's status as the exit status of the process. The
// acting user has to be stored before the lookup, because a subcommand opens its server session
// while it runs. Help that was asked for goes to standard output with status 0; a call without a
// command gets the same text on standard error with status 2.
constexpr const char* USAGE = R"(usage: kvnet COMMAND ...

Servers (on the network's folders, no login):
  server create NAME [--address HEX24] [--revision TEXT] [--volume NAME ...]
        make a server with volume SYS (0) and the volumes named, numbered from 1;
        the address is 12 bytes: network number (big-endian), node, socket;
        the revision defaults to 3.11; SUPERVISOR's password is read
  server list                      the servers of the network

Administration, as a client of the server (see --as below):
  volume add SERVER NAME           one more volume, the next free number
  user add SERVER NAME             a user in EVERYONE; its password is read
  group add SERVER NAME            a group with GROUP_MEMBERS
  member add SERVER GROUP USER     GROUP_MEMBERS of the group, GROUPS_I'M_IN and
                                   SECURITY_EQUALS of the user
  queue create SERVER NAME [VOL:DIRECTORY]
                                   a job queue, its folder in SYS:SYSTEM by default
  rights SERVER VOL:PATH           the effective rights there and the trustees
  rights SERVER VOL:PATH OBJECT RIGHTS
                                   grants RIGHTS (letters SRWCEMFA, or ALL)

This workstation (KV_WORKSTATION):
  login SERVER USER                attach and log in; the password is read
  logout [SERVER]                  detach from SERVER, or from every server
  map LETTER: SERVER/VOL:[PATH]    map a drive on an attached server
  unmap LETTER:                    remove a drive mapping

Showing:
  show objects SERVER [TYPE]       TYPE: user, group, server, queue or a number
  show properties SERVER OBJECT [TYPE]
  show trustees SERVER             every assignment (supervisor only)
  show queues SERVER
  show jobs SERVER QUEUE
  show connections [SERVER]        this workstation's connections and drives,
                                   or the connection table of SERVER

Administration and showing a server's objects, queues and jobs act as the user
this workstation is logged in as on that server; without such a login, or with
--as USER before the command, kvnet logs in as that user (SUPERVISOR by default)
and reads its password first. The server refuses what that user may not do.

Passwords are never taken from the command line: they are read from the
terminal (without echo) or as one line of standard input, and upper-cased as
the network's utilities always sent them. The network is KV_NETWORK.

Exit status: 0 done, 1 refused by the network (the result code is named),
2 bad usage.
)";

}  // namespace

int main(int argc, char** argv) {
  kvnet::TArguments args(argv + 1, argv + argc);
  // The option is seen only in front of the command; further along, --as stays an ordinary
  // argument. With "--as ANNA user add SRV BOB" the vector shrinks to user, add, SRV, BOB, so the
  // subcommands count their arguments the same with or without it. A lone --as fails the size test
  // and ends as an unknown command.
  if (args.size() >= 2 && args[0] == "--as") {
    kvnet::SetActingUser(args[1]);
    args.erase(args.begin(), args.begin() + 2);
  }
  // Tested after the option is removed, so "--as USER" with nothing behind it also lands here and
  // args[0] below exists.
  if (args.empty()) {
    std::cerr << USAGE;
    return kvnet::EXIT_USAGE;
  }
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << USAGE;
    return kvnet::EXIT_DONE;
  }
  struct TCommand {
    const char* name;
    int (*run)(const kvnet::TArguments&);
  };
  static constexpr TCommand COMMANDS[] = {
      {"server", kvnet::RunServerCommand}, {"volume", kvnet::RunVolumeCommand}, {"user", kvnet::RunUserCommand},
      {"group", kvnet::RunGroupCommand},   {"member", kvnet::RunMemberCommand}, {"login", kvnet::RunLogin},
      {"logout", kvnet::RunLogout},        {"map", kvnet::RunMap},              {"unmap", kvnet::RunUnmap},
      {"show", kvnet::RunShow},            {"queue", kvnet::RunQueueCommand},   {"rights", kvnet::RunRights},
  };
  // The comparison is exact, so case matters. The handler gets the whole vector with its own name
  // still in args[0]: "login SRV ANNA" arrives with size 3 and the server in args[1].
  for (const auto& c : COMMANDS)
    if (command == c.name) return c.run(args);
  return kvnet::BadUsage("unknown command");
}
