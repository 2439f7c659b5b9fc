// Detection of the network client, the two ways of calling it, and the sending of one request.
//
// The client state is filled once, on the first call that needs it. Connections 1-8 go through
// the shell's INT 21h request call, higher ones through the requester's entry point. A request
// on connection 0 is refused like any connection not in use: the shell would send it to whatever
// server it prefers, which is not the server the program found.
#include <algorithm>
#include <array>

#include "workstation/kvfdbk/net_client.h"

namespace kvfdbk {
namespace {

// Finds out which network client answers and carries requests to servers through it.
// KrInitRequester probes both interfaces and records the result in g_state, which the other calls
// consult before they use either one. KrSendRequest checks client, connection and lengths, joins
// the request pieces, makes the call and splits the reply. KrCallRequester and KrDosCall are the
// two gates beneath it, and turn register results into return codes.
constexpr std::size_t GATHER_BUFFER_SIZE = 546;

KrClientState g_state;

void EnsureDetected() {
  // The result can be dropped because callers test the state themselves. A failed detection also
  // counts as done and is not repeated until the state is reset or KrInitRequester is called.
  if (!g_state.initialised) (void)KrInitRequester();
}

std::size_t TotalLength(std::span<const KrFragment> fragments) {
  std::size_t total = 0;
  for (const KrFragment& f : fragments) total += f.length;
  return total;
}

}  // namespace

const KrClientState& KrState() {
  EnsureDetected();
  return g_state;
}

void KrResetClientState() { g_state = KrClientState{}; }

std::uint16_t KrNeedClient() {
  EnsureDetected();
  // The requester only has to be present here; its startup check need not have succeeded.
  return (g_state.requesterFlags & REQUESTER_PRESENT) || g_state.shellType != SHELL_NONE ? 0 : KR_NO_NETWORK_CLIENT;
}

std::uint16_t KrInitRequester() {
  g_state = KrClientState{};
  // Must be set before the startup check below, since KrCallRequester calls EnsureDetected and
  // would otherwise start detection again without end.
  g_state.initialised = true;

  dosnet::TRegisters presence;
  presence.ax = 0x7A20;
  presence.bx = 0;
  dosnet::DosInt2F(presence);
  // AX went in nonzero, so a zero means that something answered; ES and BX then give the entry
  // point.
  if (presence.ax == 0 && presence.es != nullptr) {
    g_state.requesterEntry = presence.es + presence.bx;
    // Set before the startup check, because KrCallRequester refuses to run without this flag.
    g_state.requesterFlags |= REQUESTER_PRESENT;
    dosnet::TRegisters startup;
    startup.bx = 0;
    if (KrCallRequester(dosnet::REQ_MODULE_WORKSTATION, dosnet::REQ_STARTUP_CHECK, startup) == 0)
      g_state.requesterFlags |= REQUESTER_ACCEPTED;
  }

  dosnet::TRegisters shell;
  shell.ax = 0xDC00;
  shell.cx = 0;
  dosnet::DosInt21(shell);
  // CX went in as zero and stays so if no shell answers. A shell seen beside an accepted requester
  // counts as emulated.
  if (shell.cx != 0) g_state.shellType = (g_state.requesterFlags & REQUESTER_ACCEPTED) ? SHELL_EMULATED : SHELL_OWN_TABLES;

  return (g_state.requesterFlags & REQUESTER_PRESENT) || g_state.shellType != SHELL_NONE ? 0 : KR_NO_NETWORK_CLIENT;
}

std::uint16_t KrCallRequester(std::uint16_t module, std::uint16_t function, dosnet::TRegisters& registers) {
  EnsureDetected();
  if (!(g_state.requesterFlags & REQUESTER_PRESENT)) return KR_NO_NETWORK_CLIENT;
  dosnet::CallRequester(g_state.requesterEntry, registers, 0, module, function);
  return registers.ax;
}

std::uint16_t KrDosCall(dosnet::TRegisters& registers, bool skipCheck) {
  if (!skipCheck) {
    EnsureDetected();
    // Calls that plain DOS can serve, such as closing a file, skip this test.
    if (g_state.shellType == SHELL_NONE) return KR_NO_NETWORK_CLIENT;
  }
  dosnet::DosInt21(registers);
  // The carry flag marks failure; the DOS error itself stays in AX for the caller.
  return (registers.flags & dosnet::FLAG_CARRY) ? 0xFFFF : 0;
}

const std::uint8_t* KrShellTable(std::uint16_t function) {
  dosnet::TRegisters r;
  r.ax = function;
  if (KrDosCall(r, false) != 0 || r.es == nullptr) return nullptr;
  // Points into the shell's own memory, so the caller reads the table in place and does not own
  // it.
  return r.es + r.si;
}

bool KrValidateConnection(std::uint16_t connection) {
  if (connection == 0) return false;
  if (connection <= SHELL_CONNECTIONS) {
    const std::uint8_t* table = KrShellTable(dosnet::SHELL_CONNECTION_TABLE);
    // A zero first byte marks a free entry.
    return table != nullptr && table[(connection - 1) * dosnet::SHELL_CONNECTION_ENTRY_SIZE] != 0;
  }
  dosnet::TRegisters r;
  r.cx = connection;
  return KrCallRequester(dosnet::REQ_MODULE_CONNECTION, dosnet::REQ_TEST_CONNECTION, r) == 0;
}

std::uint16_t KrSendRequest(std::uint16_t connection, std::uint8_t function, std::span<const KrFragment> request,
                            std::span<const KrFragment> reply) {
  if (std::uint16_t rc = KrNeedClient(); rc != 0) return rc;
  if (!KrValidateConnection(connection)) return KR_CONNECTION_NOT_IN_USE;
  const std::size_t requestLength = TotalLength(request);
  const std::size_t replyLength = TotalLength(reply);
  // The 546-byte limit holds only for several pieces, which pass through the local buffers. A
  // single piece is used in place and is limited only by its 16-bit length.
  if ((request.size() > 1 && requestLength > GATHER_BUFFER_SIZE) ||
      (reply.size() > 1 && replyLength > GATHER_BUFFER_SIZE) || requestLength > 0xFFFF || replyLength > 0xFFFF)
    return KR_BAD_ARGUMENT;

  std::array<std::uint8_t, GATHER_BUFFER_SIZE> gathered{};
  std::array<std::uint8_t, GATHER_BUFFER_SIZE> scattered{};
  KrFragment requestPiece{gathered.data(), static_cast<std::uint16_t>(requestLength)};
  if (request.size() == 1) {
    requestPiece = request[0];
  } else {
    std::size_t at = 0;
    for (const KrFragment& f : request) {
      std::copy(f.address, f.address + f.length, gathered.begin() + static_cast<std::ptrdiff_t>(at));
      at += f.length;
    }
  }
  // With no reply pieces this leaves a valid address with length zero.
  KrFragment replyPiece{scattered.data(), static_cast<std::uint16_t>(replyLength)};
  if (reply.size() == 1) replyPiece = reply[0];

  if (connection <= SHELL_CONNECTIONS) {
    // The shell's request call has no field for the connection, so it is selected first.
    dosnet::TRegisters select;
    select.ax = 0xF000;
    select.dx = connection;
    if (std::uint16_t rc = KrDosCall(select, false); rc == KR_NO_NETWORK_CLIENT) return rc;
    dosnet::TRegisters r;
    r.ax = static_cast<std::uint16_t>(0xF200 | function);
    r.ds = requestPiece.address;
    r.si = 0;
    r.cx = requestPiece.length;
    r.es = replyPiece.address;
    r.di = 0;
    r.dx = replyPiece.length;
    if (std::uint16_t rc = KrDosCall(r, false); rc == KR_NO_NETWORK_CLIENT) return rc;
    // The server's answer is in the low byte of AX. Adding KR_SERVER_ERROR makes completion 252
    // return as KR_SERVER_ERROR + 252.
    const std::uint8_t completion = static_cast<std::uint8_t>(r.ax);
    if (completion != 0) return static_cast<std::uint16_t>(KR_SERVER_ERROR + completion);
  } else {
    // The requester gets descriptors instead of data: a list of one in DS with its count in DX,
    // and the reply's descriptor in ES. Both must live until the call returns.
    std::array<KrFragment, 1> single{requestPiece};
    dosnet::TRegisters r;
    r.bx = function;
    r.cx = connection;
    r.dx = 1;
    r.ds = reinterpret_cast<std::uint8_t*>(single.data());
    r.si = 0;
    r.es = reinterpret_cast<std::uint8_t*>(&replyPiece);
    r.di = 0;
    if (std::uint16_t rc = KrCallRequester(dosnet::REQ_MODULE_TRANSPORT, dosnet::REQ_SEND_REQUEST, r); rc != 0) return rc;
  }

  // Several reply pieces are filled only after success, in order: an object ID lookup puts bytes 0
  // to 3 in the ID and 4 to 53 in the discarded part. A single piece was written directly by the
  // call.
  if (reply.size() > 1) {
    std::size_t at = 0;
    for (const KrFragment& f : reply) {
      std::copy(scattered.begin() + static_cast<std::ptrdiff_t>(at),
                scattered.begin() + static_cast<std::ptrdiff_t>(at + f.length), f.address);
      at += f.length;
    }
  }
  return 0;
}

}  // namespace kvfdbk
