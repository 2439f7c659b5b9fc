// The DOS requester's entry point: connection services, request transport, the workstation's
// drive paths and the DOS handles of job files, each module and function with the registers that
// dosnet.h gives. Every call answers in AX: 0, a client code (0x88xx), or 0x8900 plus a server's
// completion code.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/ascii.h"
#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/netos/client/face_results.h"
#include "platform/netos/dosnet/dosnet.h"
#include "platform/netos/dosnet/internal.h"

namespace dosnet {
namespace {

using namespace detail;

// SendRequest refuses a request whose fragments add up to more bytes than this; a total of exactly
// 546 still goes through.
constexpr std::size_t GATHER_LIMIT = 546;
// Room that DrivePath assumes at each of its two destinations, terminator included, so the longest
// path it can return has 255 characters.
constexpr std::size_t PATH_ROOM = 256;

// The address is what counts, not the four bytes: RequesterEntry hands it out and CallRequester
// accepts calls only through it.
std::array<std::uint8_t, 4> g_entry{};

// A NUL-terminated text of the caller's, read within its room.
std::string TextAt(const std::uint8_t* at, std::size_t room) {
  if (at == nullptr) return {};
  // Without a NUL in the room, find returns the end of the room and the whole room becomes the
  // text, so nothing past it is read.
  const auto* end = std::find(at, at + room, std::uint8_t{0});
  return std::string(at, end);
}

void PutText(std::uint8_t* at, std::size_t room, std::string_view text) {
  if (at == nullptr) return;
  codec::CopyText(std::span(reinterpret_cast<char*>(at), room), text);
}

std::string WithSlashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

// CX comes in as the connection and goes out as its type. The lock is held from the session lookup
// until the version has been read from that session.
std::uint16_t ConnectionInfo(TRegisters& r) {
  auto lock = netos::TWorkstationClient::Get().Lock();
  std::optional<netos::TServerSession> session;
  if (netos::TWorkstationClient::Get().SessionOf(r.cx, session) != KR_SUCCESS) return KR_INVALID_CONNECTION;
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  ServerVersionOf(*session, major, minor);
  // Major version in the high byte, minor in the low: 3.11 gives 0x030B.
  r.bx = static_cast<std::uint16_t>(major << 8 | minor);
  r.cx = major >= 4 ? CONNECTION_TYPE_DIRECTORY : CONNECTION_TYPE_BINDERY;
  return 0;
}

std::uint16_t ServerName(TRegisters& r) {
  // ServerNameOf returns an empty name for connection 0 or one without a session, so emptiness
  // serves as the liveness test here.
  const std::string name = ServerNameOf(r.cx);
  if (name.empty()) return KR_INVALID_CONNECTION;
  PutText(r.es + r.di, SHELL_SERVER_NAME_SIZE, name);
  return 0;
}

std::uint16_t ConnectionByName(TRegisters& r) {
  std::uint16_t id = 0;
  const std::string name = TextAt(r.ds + r.si, SHELL_SERVER_NAME_SIZE);
  // The whole name: a server whose name only begins with it is another server.
  if (netos::TWorkstationClient::Get().FindConnection(name, id) != KR_SUCCESS || !IsLiveConnection(id))
    return KR_INVALID_CONNECTION;
  r.cx = id;
  return 0;
}

// CX is the connection, BL the function, DS:SI a list of DX request fragments and ES:DI one reply
// fragment. The request is gathered into one packet first, because ExecuteServerRequest decodes
// contiguous bytes.
std::uint16_t SendRequest(TRegisters& r) {
  if (!IsLiveConnection(r.cx)) return KR_INVALID_CONNECTION;
  // A null DS is allowed only with a count of zero, which sends an empty request.
  if ((r.ds == nullptr && r.dx != 0) || r.es == nullptr) return KR_INVALID_PARAMETER;
  std::vector<std::uint8_t> request;
  for (std::uint16_t i = 0; i < r.dx; ++i) {
    TFragment fragment;
    // Copied out instead of cast, since the caller's list need not be aligned for TFragment.
    std::memcpy(&fragment, r.ds + r.si + i * sizeof(TFragment), sizeof fragment);
    // Tested before the bytes are appended, so the packet never outgrows the limit: with 500 bytes
    // gathered, a fragment of 46 fits and one of 47 is refused. A null address passes only with
    // length 0.
    if (request.size() + fragment.length > GATHER_LIMIT || (fragment.address == nullptr && fragment.length != 0))
      return KR_INVALID_PARAMETER;
    request.insert(request.end(), fragment.address, fragment.address + fragment.length);
  }
  TFragment reply;
  std::memcpy(&reply, r.es + r.di, sizeof reply);
  const ServerReply answer = ExecuteServerRequest(r.cx, static_cast<std::uint8_t>(r.bx), request);
  // On a refusal the caller's reply buffer stays untouched.
  if (answer.completion != 0) return static_cast<std::uint16_t>(netos::FACE_SERVER_ERROR + answer.completion);
  // A longer answer is cut to the caller's length and a shorter one leaves the rest of the buffer
  // as it was; a null address discards the answer.
  if (reply.address != nullptr)
    std::copy_n(answer.bytes.begin(), std::min<std::size_t>(answer.bytes.size(), reply.length), reply.address);
  return 0;
}

std::uint16_t UseConnection(TRegisters& r) {
  // These are the only values accepted in BX and DL; DH is ignored. Past this test the call
  // changes nothing and only reports whether the connection is live.
  if (r.bx != 5 || (r.dx & 0xFF) != 8) return KR_INVALID_PARAMETER;
  return IsLiveConnection(r.cx) ? 0 : KR_INVALID_CONNECTION;
}

std::uint16_t DosHandle(TRegisters& r) {
  if (r.ds == nullptr) return KR_INVALID_PARAMETER;
  std::array<std::uint8_t, 6> handle{};
  std::copy_n(r.ds + r.si, handle.size(), handle.begin());
  std::uint16_t dosHandle = 0;
  // BX is an input here and receives the DOS handle only after success, so a failed call leaves it
  // as the caller set it.
  if (std::uint16_t rc = OpenDosHandle(r.cx, handle, r.bx, dosHandle); rc != 0) return rc;
  r.bx = dosHandle;
  return 0;
}

// "//SERVER/VOLUME/MAPPED/PATH" of the drive's mapping and its current directory below it.
std::uint16_t DrivePath(TRegisters& r) {
  // Three bytes hold "F:" and its NUL. For "F:\" the room fills up without a NUL, the size becomes
  // 3 and the drive is refused.
  const std::string drive = TextAt(r.ds + r.si, 3);
  if (drive.size() != 2 || drive[1] != ':') return KR_INVALID_DRIVE;
  const char letter = dos::ToUpperAscii(drive[0]);
  // One lock spans the lookups of mapping, session and volume, so the three belong to the same
  // state of the client.
  auto lock = netos::TWorkstationClient::Get().Lock();
  netos::DriveMapping mapping;
  if (KrResult rc = netos::TWorkstationClient::Get().QueryDrive(letter, mapping); rc != KR_SUCCESS)
    return rc == KR_NOT_NETWORK_DRIVE ? KR_NOT_NETWORK_DRIVE : KR_INVALID_DRIVE;
  std::optional<netos::TServerSession> session;
  netos::ClientConnection connection;
  netos::VolumeEntry volume;
  if (netos::TWorkstationClient::Get().SessionOf(mapping.connection, session, &connection) != KR_SUCCESS ||
      session->GetVolume(mapping.volume, volume) != KR_SUCCESS)
    return KR_INVALID_DRIVE;
  // Server NEW, volume SYS and mapping PUBLIC give "//NEW/SYS/PUBLIC"; an empty mapping path ends
  // at the volume, without a trailing slash.
  std::string serverPath = "//" + connection.server + "/" + volume.name;
  if (!mapping.path.empty()) serverPath += "/" + WithSlashes(mapping.path);
  std::string current;
  (void)dos::GetCurrentDirectory(letter, current);
  while (!current.empty() && current.front() == '\\') current.erase(0, 1);
  // Both lengths are checked before either text is written, so a path that is too long leaves both
  // destinations unchanged.
  if (serverPath.size() >= PATH_ROOM || current.size() >= PATH_ROOM) return KR_INVALID_PATH;
  PutText(r.es + r.di, PATH_ROOM, serverPath);
  PutText(r.ds + r.dx, PATH_ROOM, WithSlashes(current));
  return 0;
}

// Returns the first letter that is not local, as a character code: with A to E local, BX is 'F'
// (0x46). Whether that letter is mapped is not looked at.
std::uint16_t FirstNetworkDrive(TRegisters& r) {
  char letter = 'A';
  while (letter <= 'Z' && IsLocalLetter(letter)) ++letter;
  r.bx = static_cast<std::uint16_t>(letter);
  return 0;
}

// Module and function are packed into one value, module in the high byte, so that a single switch
// selects the handler. A pair without a case is answered as an invalid parameter.
std::uint16_t Answer(std::uint16_t module, std::uint16_t function, TRegisters& r) {
  switch (module << 8 | function) {
    case REQ_MODULE_CONNECTION << 8 | REQ_TEST_CONNECTION: return IsLiveConnection(r.cx) ? 0 : KR_INVALID_CONNECTION;
    case REQ_MODULE_CONNECTION << 8 | REQ_CONNECTION_INFO: return ConnectionInfo(r);
    case REQ_MODULE_CONNECTION << 8 | REQ_SERVER_NAME: return ServerName(r);
    case REQ_MODULE_CONNECTION << 8 | REQ_CONNECTION_BY_NAME: return ConnectionByName(r);
    case REQ_MODULE_TRANSPORT << 8 | REQ_SEND_REQUEST: return SendRequest(r);
    case REQ_MODULE_SESSION << 8 | REQ_USE_CONNECTION: return UseConnection(r);
    case REQ_MODULE_WORKSTATION << 8 | REQ_STARTUP_CHECK: return r.bx == 0 ? 0 : KR_INVALID_PARAMETER;
    case REQ_MODULE_WORKSTATION << 8 | REQ_DOS_HANDLE: return DosHandle(r);
    case REQ_MODULE_WORKSTATION << 8 | REQ_DRIVE_PATH: return DrivePath(r);
    case REQ_MODULE_DRIVES << 8 | REQ_FIRST_NETWORK_DRIVE: return FirstNetworkDrive(r);
    default: return KR_INVALID_PARAMETER;
  }
}

}  // namespace

namespace detail {
std::uint8_t* RequesterEntry() { return g_entry.data(); }
}  // namespace detail

void CallRequester(const std::uint8_t* entry, TRegisters& registers, std::uint16_t /*reserved*/, std::uint16_t module,
                   std::uint16_t function) {
  // Carry is cleared before the entry check, so a refusal also returns with it clear and shows in
  // AX alone.
  registers.flags &= static_cast<std::uint16_t>(~FLAG_CARRY);
  // The client setting is read again on each call, so an entry address obtained earlier stops
  // working once another client kind is set.
  if (entry != g_entry.data() || ReadClientSetting().kind != ClientKind::Requester) {
    registers.ax = 0x88FF;  // no requester behind that address
    return;
  }
  registers.ax = Answer(module, function, registers);
}

}  // namespace dosnet
