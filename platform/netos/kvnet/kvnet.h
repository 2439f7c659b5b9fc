// kvnet: the network's own utilities in one admin command. Shared pieces of its subcommands.
//
// Every subcommand returns the process's exit status: EXIT_DONE, EXIT_REFUSED when the network
// refused an operation (the result code is named on stderr), EXIT_USAGE for bad input.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/netos/results.h"
#include "platform/netos/server/session.h"

namespace kvnet {

inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_REFUSED = 1;
inline constexpr int EXIT_USAGE = 2;

using TArguments = std::vector<std::string>;

// "no such object (252)"
std::string DescribeResult(KrResult rc);
// Prints "kvnet: <what>: <result>" and gives EXIT_REFUSED.
int Refused(std::string_view what, KrResult rc);
// Prints "kvnet: <message>" and a pointer to --help; gives EXIT_USAGE.
int BadUsage(std::string_view message);

// A password from the terminal (not echoed, asked twice when `confirm`) or one line of standard
// input; upper-cased, as the network's utilities always sent passwords. False at end of input.
bool ReadPassword(std::string_view prompt, bool confirm, std::string& password);

// An object name as the network takes one: 1-47 printable ASCII characters without blanks,
// wildcards or separators. The name itself is never printed back.
bool IsObjectName(std::string_view name);

// The user a command acts as (--as USER); empty: the user this workstation is logged in as on
// that server, else SUPERVISOR.
void SetActingUser(std::string user);

// A server reached as a client, as the network's utilities reached it: through this
// workstation's login when it has one there, otherwise through a connection of its own, logged in
// with the acting user's password (read first) and detached at the end. Every call is checked.
class TActingSession {
 public:
  TActingSession() = default;
  ~TActingSession();
  TActingSession(const TActingSession&) = delete;
  TActingSession& operator=(const TActingSession&) = delete;
  // EXIT_DONE, or what the refusal gives.
  int Open(const std::string& server);
  netos::TServerSession* operator->() { return &*session_; }
  netos::TServerSession& operator*() { return *session_; }

 private:
  std::unique_ptr<netos::TServer> server_;
  std::uint16_t ownConnection_ = 0;
  std::optional<netos::TServerSession> session_;
};

int RunServerCommand(const TArguments& args);   // server create | server list
int RunVolumeCommand(const TArguments& args);   // volume add
int RunUserCommand(const TArguments& args);     // user add
int RunGroupCommand(const TArguments& args);    // group add
int RunMemberCommand(const TArguments& args);   // member add
int RunLogin(const TArguments& args);
int RunLogout(const TArguments& args);
int RunMap(const TArguments& args);
int RunUnmap(const TArguments& args);
int RunShow(const TArguments& args);
int RunQueueCommand(const TArguments& args);  // queue create
int RunRights(const TArguments& args);

}  // namespace kvnet
