// What the DOS client knows of a drive: whether DOS redirects it, whether it is a drive of this
// network, its connection and its server path.
//
// A server is found by its whole name: a server whose name merely begins with the name of the
// drive's server is another server.
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "platform/dos/ascii.h"
#include "platform/codec/codec.h"
#include "workstation/kvfdbk/net_client.h"
#include "workstation/kvfdbk/request_packets.h"
#include "workstation/kvfdbk/server_paths.h"

namespace kvfdbk {
namespace {

// The one DOS error that KrGetDriveStatus singles out: with it the redirection of the drive stays
// unknown, while another error simply leaves the drive without status bits.
constexpr std::uint16_t DOSERR_INVALID_FUNCTION = 1;

// INT 21h AH=19h answers a zero-based drive in AL, so one is added to match the 1 = A numbering
// used here: AL = 2 gives 3, drive C.
std::uint16_t CurrentDrive() {
  dosnet::TRegisters r;
  r.ax = 0x1900;
  (void)KrDosCall(r, true);
  return static_cast<std::uint16_t>((r.ax & 0xFF) + 1);
}

// DOS reports the number of logical drives only as the answer to selecting a drive (AH=0Eh).
// Selecting the drive that is already current gets the count without moving the user, so the
// argument must be the real current drive, 1 or higher.
std::uint16_t LogicalDriveCount(std::uint16_t currentDrive) {
  dosnet::TRegisters r;
  r.ax = 0x0E00;
  r.dx = static_cast<std::uint16_t>(currentDrive - 1);
  (void)KrDosCall(r, true);
  return r.ax & 0xFF;
}

// The lowest drive number that counts as a network letter. The requester answers a letter in BL,
// so 'F' becomes 6. The shell has no such call, so the leading entries flagged local are counted:
// five of them, A to E, also give 6. If every entry is local, the result lies one past the table.
std::uint16_t FirstNetworkDrive(std::uint16_t& drive) {
  const KrClientState& state = KrState();
  if (state.requesterFlags & REQUESTER_ACCEPTED) {
    dosnet::TRegisters r;
    if (std::uint16_t rc = KrCallRequester(dosnet::REQ_MODULE_DRIVES, dosnet::REQ_FIRST_NETWORK_DRIVE, r); rc != 0)
      return rc;
    drive = static_cast<std::uint16_t>((r.bx & 0xFF) - 'A' + 1);
    return 0;
  }
  const std::uint8_t* flags = KrShellTable(dosnet::SHELL_DRIVE_FLAG_TABLE);
  if (flags == nullptr) return KR_NO_NETWORK_CLIENT;
  std::size_t leading = 0;
  while (leading < dosnet::SHELL_DRIVE_ENTRIES && (flags[leading] & dosnet::DRIVE_FLAG_LOCAL)) ++leading;
  drive = static_cast<std::uint16_t>(leading + 1);
  return 0;
}

// A NUL-terminated text of a fixed room.
std::string TextOfRoom(const std::uint8_t* bytes, std::size_t room) {
  const auto* end = std::find(bytes, bytes + room, std::uint8_t{0});
  return std::string(bytes, end);
}

// Letter case is ignored but the length counts, so SRV matches srv and not SRV2.
bool SameName(std::string_view a, std::string_view b) {
  return dos::EqualsIgnoreCase(a, b);
}

void CopyToRoom(std::span<char, SERVER_PATH_SIZE> room, std::string_view text) { codec::CopyText(room, text); }

// The shell's own tables: the drive's handle, connection and server give "\\SRV\SYS:DIR", from
// which the relative part is split as the shell's version allows.
std::uint16_t ShellServerPath(std::uint16_t drive, bool& ours, std::string& serverPath, std::string& relative) {
  ours = false;
  dosnet::TRegisters handle;
  handle.ax = 0xE900;
  handle.dx = static_cast<std::uint16_t>(drive - 1);
  // Only a missing client ends the call here. Any other failure falls through to the AH test
  // below, where zero means that the shell holds no handle for this drive.
  if (std::uint16_t rc = KrDosCall(handle, false); rc == KR_NO_NETWORK_CLIENT) return rc;
  if ((handle.ax >> 8) == 0) return 0;
  const std::uint8_t* connections = KrShellTable(dosnet::SHELL_DRIVE_CONNECTION_TABLE);
  const std::uint8_t* names = KrShellTable(dosnet::SHELL_SERVER_NAME_TABLE);
  if (connections == nullptr || names == nullptr) return KR_NO_NETWORK_CLIENT;
  // The connection table is indexed by the zero-based drive, but the connections it holds are
  // numbered from 1.
  const std::uint16_t connection = connections[drive - 1];
  // Zero would index before the start of the name table and a number above SHELL_CONNECTIONS
  // beyond its end, so both leave the drive as not ours.
  if (connection == 0 || connection > SHELL_CONNECTIONS) return 0;
  const std::string server = TextOfRoom(names + (connection - 1) * dosnet::SHELL_SERVER_NAME_SIZE,
                                        dosnet::SHELL_SERVER_NAME_SIZE);

  std::array<char, SERVER_PATH_SIZE> directory{};
  if (std::uint16_t rc = KrGetDirectoryPath(connection, static_cast<std::uint8_t>(handle.ax), directory); rc != 0)
    return rc;
  const std::string full = "\\\\" + server + "\\" + std::string(directory.data());

  // The shell version decides how the path is split. From major version 3 on, BH here, the shell
  // is asked for a depth; the default of -1 stands for older ones.
  dosnet::TRegisters version;
  version.ax = 0xEA01;
  (void)KrDosCall(version, false);
  int levels = -1;  // an older shell: everything after the volume's ':'
  if ((version.bx >> 8) >= 3) {
    dosnet::TRegisters depth;
    depth.ax = 0xE907;
    depth.bx = drive;
    (void)KrDosCall(depth, false);
    levels = depth.ax & 0xFF;
  }
  SplitRelativePart(full, levels, serverPath, relative);
  ours = true;
  return 0;
}

// The requester answers the server path and the relative part itself, with '/' separators.
void RequesterServerPath(std::uint16_t drive, bool& ours, std::string& serverPath, std::string& relative) {
  // Both texts sit in one struct because the requester gets a single segment, DS, with two offsets
  // into it: SI = 0 for the drive text and DX = 3 for the relative part. The members are all char,
  // so no padding shifts that offset.
  struct {
    char drive[3];
    char relative[SERVER_PATH_SIZE];
  } in{};
  std::array<char, SERVER_PATH_SIZE> path{};
  in.drive[0] = static_cast<char>('A' + drive - 1);
  in.drive[1] = ':';
  dosnet::TRegisters r;
  r.ds = reinterpret_cast<std::uint8_t*>(&in);
  r.si = 0;
  r.dx = static_cast<std::uint16_t>(offsetof(decltype(in), relative));
  r.es = reinterpret_cast<std::uint8_t*>(path.data());
  r.di = 0;
  ours = KrCallRequester(dosnet::REQ_MODULE_WORKSTATION, dosnet::REQ_DRIVE_PATH, r) == 0;
  // Both buffers are ended by force before they are read as C strings, whatever the requester
  // wrote or left out.
  in.relative[SERVER_PATH_SIZE - 1] = 0;
  path.back() = 0;
  serverPath = path.data();
  relative = in.relative;
  std::replace(serverPath.begin(), serverPath.end(), '/', '\\');
  std::replace(relative.begin(), relative.end(), '/', '\\');
}

}  // namespace

std::uint16_t KrGetDirectoryPath(std::uint16_t connection, std::uint8_t directoryHandle,
                                 std::span<char, SERVER_PATH_SIZE> path) {
  // Cleared first, so that a failed request or a path that cannot be normalised leaves an empty
  // text.
  path[0] = 0;
  KrPacket request = BuildDirectoryPathRequest(directoryHandle);
  std::uint8_t length = 0;
  std::array<std::uint8_t, 255> characters{};
  const KrFragment requestPieces[] = {{request.data(), static_cast<std::uint16_t>(request.size())}};
  const KrFragment replyPieces[] = {{&length, 1}, {characters.data(), static_cast<std::uint16_t>(characters.size())}};
  if (std::uint16_t rc = KrSendRequest(connection, FUNCTION_DIRECTORY, requestPieces, replyPieces); rc != 0) return rc;
  // The text ends at the reported length or at an earlier NUL. At most 255 characters arrive,
  // which leaves room for the terminator in a 256-byte path.
  std::string text = TextOfRoom(characters.data(), length);
  if (std::uint16_t rc = KrNormalisePath(text); rc != 0) return rc;
  CopyToRoom(path, text);
  return 0;
}

std::uint16_t KrGetConnectionIdByName(std::string_view serverName, std::uint16_t& connection) {
  connection = 0;
  if (KrState().requesterFlags & REQUESTER_ACCEPTED) {
    std::array<char, dosnet::SHELL_SERVER_NAME_SIZE> name{};
    codec::CopyText(name, serverName);
    dosnet::TRegisters r;
    r.ds = reinterpret_cast<std::uint8_t*>(name.data());
    r.si = 0;
    std::uint16_t rc = KrCallRequester(dosnet::REQ_MODULE_CONNECTION, dosnet::REQ_CONNECTION_BY_NAME, r);
    if (rc == KR_CONNECTION_NOT_IN_USE) return KR_NO_SERVER_CONNECTION;
    if (rc != 0) return rc;
    // Kept apart from the output until the second requester call has succeeded, so a failure there
    // still returns connection 0.
    const std::uint16_t found = r.cx;
    dosnet::TRegisters use;
    use.bx = 5;
    use.cx = found;
    use.dx = 8;
    if (rc = KrCallRequester(dosnet::REQ_MODULE_SESSION, dosnet::REQ_USE_CONNECTION, use); rc != 0) return rc;
    connection = found;
    return 0;
  }
  const std::uint8_t* table = KrShellTable(dosnet::SHELL_CONNECTION_TABLE);
  const std::uint8_t* names = KrShellTable(dosnet::SHELL_SERVER_NAME_TABLE);
  if (table == nullptr || names == nullptr) return KR_NO_NETWORK_CLIENT;
  for (std::uint16_t c = 1; c <= SHELL_CONNECTIONS; ++c) {
    // A slot whose first byte is zero is passed over before its name is looked at, so text left in
    // an unused slot cannot match.
    if (table[(c - 1) * dosnet::SHELL_CONNECTION_ENTRY_SIZE] == 0) continue;
    if (SameName(TextOfRoom(names + (c - 1) * dosnet::SHELL_SERVER_NAME_SIZE, dosnet::SHELL_SERVER_NAME_SIZE),
                 serverName)) {
      connection = c;
      return 0;
    }
  }
  return KR_NO_SERVER_CONNECTION;
}

// Status bits are gathered in stages, and a return of 0 may still mean no usable drive: callers
// must test the bits too. With F as first network drive, an unredirected C ends at 0x1800 and an
// unredirected F at 0. A redirected C goes on with 0x3000 and a redirected F with 0x2000, which
// becomes 0xA000 once the server path parses.
std::uint16_t KrGetDriveStatus(std::uint16_t drive, std::uint16_t& status, std::uint16_t& connection,
                               std::span<char, SERVER_PATH_SIZE> path) {
  status = 0;
  connection = 0;
  path[0] = 0;
  const std::uint16_t current = CurrentDrive();
  if (drive == 0) drive = current;
  if (drive > LogicalDriveCount(current)) return KR_BAD_DRIVE;

  dosnet::TRegisters redirection;
  redirection.ax = 0x4409;
  redirection.bx = drive;
  if (KrDosCall(redirection, true) != 0) return redirection.ax == DOSERR_INVALID_FUNCTION ? KR_REDIRECTION_UNKNOWN : 0;
  // Bit 12 of the DX answer to INT 21h AX=4409h marks a drive that DOS treats as remote.
  const bool redirected = (redirection.dx & 0x1000) != 0;
  if (redirected) status |= DRIVE_REDIRECTED;
  std::uint16_t firstNetwork = 0;
  if (std::uint16_t rc = FirstNetworkDrive(firstNetwork); rc != 0) return rc;
  if (drive < firstNetwork) status |= redirected ? DRIVE_LOCAL_LETTER : DRIVE_LOCAL_LETTER | DRIVE_LOCAL_UNREDIRECTED;
  if (status == 0 || (status & DRIVE_LOCAL_UNREDIRECTED)) return 0;

  bool ours = false;
  std::string serverPath;
  std::string relative;
  if (KrState().shellType == SHELL_OWN_TABLES) {
    if (std::uint16_t rc = ShellServerPath(drive, ours, serverPath, relative); rc != 0) return rc;
    // A drive unknown to the shell loses even its redirected bit, and KrDriveConnection turns the
    // zero status into KR_BAD_DRIVE. On the requester branch the same case ends as
    // DRIVE_LOCAL_LETTER, which becomes KR_NOT_THIS_NETWORK_DRIVE.
    if (!ours) {
      status = 0;
      return 0;
    }
  } else {
    RequesterServerPath(drive, ours, serverPath, relative);
  }
  std::string server;
  std::string volumePath;
  if (!ours || !KrParseServerPath(serverPath, server, volumePath)) {
    status = DRIVE_LOCAL_LETTER;  // redirected by something else
    return 0;
  }
  status |= DRIVE_THIS_NETWORK;

  // On failure the status already carries DRIVE_THIS_NETWORK while the path is still empty, so the
  // return code has to be looked at first.
  if (std::uint16_t rc = KrGetConnectionIdByName(server, connection); rc != 0) return rc;
  if (KrState().requesterFlags & REQUESTER_ACCEPTED) {
    dosnet::TRegisters info;
    info.cx = connection;
    // The connection type is extra information: if this call fails, the bit stays clear and the
    // drive is still reported.
    if (KrCallRequester(dosnet::REQ_MODULE_CONNECTION, dosnet::REQ_CONNECTION_INFO, info) == 0 &&
        (info.cx & 0xFF) == dosnet::CONNECTION_TYPE_DIRECTORY)
      status |= DRIVE_REQUESTER_TYPE_33;
  }
  CopyToRoom(path, JoinServerPath(volumePath, relative));
  return 0;
}

std::uint16_t KrDriveConnection(std::uint16_t drive, std::uint16_t /*reserved*/, std::uint16_t& connection,
                                std::uint8_t* directoryHandle, std::uint16_t& secondOutput,
                                std::span<char, SERVER_PATH_SIZE> path) {
  secondOutput = 0;
  std::uint16_t status = 0;
  if (std::uint16_t rc = KrGetDriveStatus(drive, status, connection, path); rc != 0) return rc;
  if (status == 0) return KR_BAD_DRIVE;
  if (!(status & DRIVE_THIS_NETWORK)) return KR_NOT_THIS_NETWORK_DRIVE;
  // With a requester or an emulated shell the caller's handle is left untouched, so it has to be
  // initialised by the caller.
  if (KrState().shellType == SHELL_OWN_TABLES && directoryHandle != nullptr) {
    dosnet::TRegisters r;
    r.ax = 0xE900;
    // KrGetDriveStatus resolved drive 0 only in its own copy, so the current drive is looked up
    // again before the zero-based number is formed.
    r.dx = static_cast<std::uint16_t>((drive == 0 ? CurrentDrive() : drive) - 1);
    if (std::uint16_t rc = KrDosCall(r, false); rc == KR_NO_NETWORK_CLIENT) return rc;
    const std::uint8_t flags = static_cast<std::uint8_t>(r.ax >> 8);
    if (flags == 0) return KR_BAD_DRIVE;
    if ((flags & 3) == 0) return KR_NOT_THIS_NETWORK_DRIVE;
    *directoryHandle = static_cast<std::uint8_t>(r.ax);
  }
  return 0;
}

}  // namespace kvfdbk
