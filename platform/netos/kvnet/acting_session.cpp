// kvnet's way onto a server: as the workstation's logged-in user, or logged in as the acting user
// (SUPERVISOR by default) on a connection of its own.
#include <unistd.h>

#include <iostream>

#include "platform/dos/dos.h"
#include "platform/netos/client/workstation_client.h"
#include "platform/netos/kvnet/kvnet.h"

namespace kvnet {

namespace {

// Holds one name for the whole process, built on first use. It stays empty until SetActingUser
// runs, and Open reads empty as a wish to try the workstation's login first, so the name must be
// set before Open.
std::string& ActingUser() {
  static std::string user;
  return user;
}

}  // namespace

void SetActingUser(std::string user) { ActingUser() = std::move(user); }

bool IsObjectName(std::string_view name) {
  if (name.empty() || name.size() > netos::OBJECT_NAME_MAX) return false;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    // Passes 0x21 to 0x7E only, so blanks, control bytes and every non-ASCII byte fail, then
    // refuses wildcards and separators: ANN.B passes, ANN* does not.
    if (u <= 0x20 || u >= 0x7F || std::string_view("*?/\\:,;").find(c) != std::string_view::npos) return false;
  }
  return true;
}

int TActingSession::Open(const std::string& name) {
  const std::string& acting = ActingUser();
  if (acting.empty()) {
    auto& client = netos::TWorkstationClient::Get();
    std::uint16_t id = 0;
    // The three tests run in order, and a connection on which no user is logged in falls through
    // to the password login. In that case session_ may already be filled, so it is cleared below.
    if (client.FindConnection(name, id) == KR_SUCCESS && client.SessionOf(id, session_) == KR_SUCCESS &&
        session_->User() != 0)
      return EXIT_DONE;
    session_.reset();
  }
  const std::string user = acting.empty() ? "SUPERVISOR" : acting;
  if (!IsObjectName(user)) return BadUsage("--as takes a user name");
  if (KrResult rc = netos::TServer::Open(name, server_); rc != KR_SUCCESS) return Refused("server", rc);
  std::string password;
  if (!ReadPassword("Password for " + netos::UpperName(user) + ": ", false, password))
    return BadUsage("no password read");
  // The process ID keeps this connection's workstation name apart from those of other kvnet runs
  // going on at the same time.
  const std::string workstation = dos::WorkstationRoot().string() + " (kvnet " + std::to_string(::getpid()) + ")";
  if (KrResult rc = server_->AttachConnection(workstation, ownConnection_); rc != KR_SUCCESS) return Refused("attach", rc);
  // A refused login returns with ownConnection_ already set, so the destructor still gives the
  // connection back.
  if (KrResult rc = server_->LoginConnection(ownConnection_, user, netos::OT_USER, password); rc != KR_SUCCESS)
    return Refused("login " + netos::UpperName(user), rc);
  session_.emplace(*server_, ownConnection_);
  return EXIT_DONE;
}

TActingSession::~TActingSession() {
  // The session was built on this server and connection, so it ends before the connection is
  // detached. When Open took the workstation's session, server_ was never opened and that login is
  // left alone.
  session_.reset();
  if (server_ && ownConnection_ != 0) server_->DetachConnection(ownConnection_);
}

}  // namespace kvnet
