// INT 21h and INT 2Fh as the DOS program meets them: the DOS services it needs over the DOS
// layer, and the shell's extensions over the workstation's client state.
//
// With no client loaded the shell's functions are not answered (the registers come back as they
// went), as under a DOS without a shell. The shell's tables are rebuilt at every request for one,
// so they show what kvnet or another program changed meanwhile.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/codec/codec.h"
#include "platform/dos/dos.h"
#include "platform/netos/dosnet/dosnet.h"
#include "platform/netos/dosnet/internal.h"

namespace dosnet {
namespace {

using namespace detail;

constexpr std::uint16_t DOSERR_INVALID_FUNCTION = 1;
constexpr std::uint16_t DOSERR_INVALID_HANDLE = 6;
// Letters A to Z. The drive tables have 32 entries, so their last six stay zero.
constexpr std::uint16_t LOGICAL_DRIVES = 26;
constexpr char LAST_DOS_LOCAL_LETTER = 'E';  // A-E are DOS's own letters

struct TShellTables {
  std::array<std::uint8_t, SHELL_DRIVE_ENTRIES> driveFlags{};
  std::array<std::uint8_t, SHELL_DRIVE_ENTRIES> driveConnections{};
  std::array<std::uint8_t, SHELL_CONNECTIONS * SHELL_CONNECTION_ENTRY_SIZE> connections{};
  std::array<std::uint8_t, SHELL_CONNECTIONS * SHELL_SERVER_NAME_SIZE> serverNames{};
};

// Lives as long as the process because ShellTable hands out pointers into it; a refresh rewrites
// the same memory in place.
TShellTables g_tables;
// Zero means no choice was made, and PreferredConnection then takes the primary connection.
std::uint16_t g_preferred = 0;

// The error replaces all of AX. DosInt21 clears the carry before any handler runs, so handlers
// only ever need to set it.
void Fail(TRegisters& r, std::uint16_t error) {
  r.ax = error;
  r.flags |= FLAG_CARRY;
}

// The mapping of a letter on a connection the shell knows (1-8).
bool ShellMapping(char letter, netos::DriveMapping& mapping) {
  return netos::TWorkstationClient::Get().QueryDrive(letter, mapping) == KR_SUCCESS && mapping.connection >= 1 &&
         mapping.connection <= SHELL_CONNECTIONS;
}

// Rebuilds all four tables from the client's present state. The lock is held throughout so that no
// other thread changes a mapping between the drive loop and the connection loop; it is recursive,
// so the client calls inside can take it again.
void RefreshTables() {
  auto lock = netos::TWorkstationClient::Get().Lock();
  // Starting from zeros removes drives and connections that have gone since the last request.
  g_tables = TShellTables{};
  for (std::size_t i = 0; i < LOGICAL_DRIVES; ++i) {
    const char letter = static_cast<char>('A' + i);
    netos::DriveMapping mapping;
    // A mapping on connection 9 or above fails this test and is not a local letter either, so its
    // flags stay 0, as for a letter without a drive.
    if (ShellMapping(letter, mapping)) {
      g_tables.driveFlags[i] = DRIVE_FLAG_PERMANENT;
      g_tables.driveConnections[i] = static_cast<std::uint8_t>(mapping.connection);
    } else if (IsLocalLetter(letter)) {
      g_tables.driveFlags[i] = DRIVE_FLAG_LOCAL;
    }
  }
  for (const netos::ClientConnection& c : netos::TWorkstationClient::Get().ListConnections()) {
    // The tables have slots for IDs 1 to 8 only, and a connection its server no longer knows is
    // shown as unused.
    if (c.id < 1 || c.id > SHELL_CONNECTIONS || !IsLiveConnection(c.id)) continue;
    // Slots count from zero: ID 3 starts at byte 64 here and at byte 96 of the name table.
    std::uint8_t* entry = g_tables.connections.data() + (c.id - 1) * SHELL_CONNECTION_ENTRY_SIZE;
    entry[0] = 0xFF;  // in use
    entry[1] = static_cast<std::uint8_t>(c.id);
    codec::PutU16(entry + 14, c.number);  // the workstation's number on the server
    // At most 47 bytes are copied, so the last byte of the 48-byte slot keeps the zero that ends
    // the name.
    std::copy_n(c.server.begin(), std::min<std::size_t>(c.server.size(), SHELL_SERVER_NAME_SIZE - 1),
                g_tables.serverNames.begin() + (c.id - 1) * SHELL_SERVER_NAME_SIZE);
  }
}

std::uint16_t PreferredConnection() {
  const std::uint16_t chosen = g_preferred != 0 ? g_preferred : netos::TWorkstationClient::Get().PrimaryConnection();
  // A choice above 8 gives 0 and does not fall back to the primary connection: with g_preferred 9
  // the result is 0 even if the primary is 1.
  return chosen <= SHELL_CONNECTIONS ? chosen : 0;
}

// AL carries the function number in and the completion code out, while AH is preserved. Without a
// usable connection or request buffer, nothing is sent and AL reports a bad request.
void ShellRequest(TRegisters& r) {
  const std::uint16_t connection = PreferredConnection();
  if (connection == 0 || !IsLiveConnection(connection) || (r.ds == nullptr && r.cx != 0)) {
    r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | CC_BAD_REQUEST);
    return;
  }
  const ServerReply reply =
      ExecuteServerRequest(connection, static_cast<std::uint8_t>(r.ax), std::span(r.ds + r.si, r.cx));
  // The reply is copied only on completion code 0 and is cut to the DX bytes the caller offers.
  if (reply.completion == 0 && r.es != nullptr)
    std::copy_n(reply.bytes.begin(), std::min<std::size_t>(reply.bytes.size(), r.dx), r.es + r.di);
  r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | reply.completion);
}

// DL 5 is drive F: mapped, it gives handle 6 and flag 1, so AX is 0106h. A local drive C gives
// 8000h, with no handle.
void DirectoryHandle(TRegisters& r) {
  const char letter = static_cast<char>('A' + (r.dx & 0xFF));
  netos::DriveMapping mapping;
  if (ShellMapping(letter, mapping))
    r.ax = static_cast<std::uint16_t>(DRIVE_FLAG_PERMANENT << 8 | netos::DirectoryHandleOf(letter));
  else if ((r.dx & 0xFF) < LOGICAL_DRIVES && IsLocalLetter(letter))
    r.ax = static_cast<std::uint16_t>(DRIVE_FLAG_LOCAL << 8);
  else
    r.ax = 0;
}

// Here BL counts from 1 for A, unlike DL in E900h. The depth is the number of backslashes:
// \SYS\PUB gives 2, while a lone backslash, BL 0 or a failed lookup gives 0.
void DirectoryDepth(TRegisters& r) {
  std::string current;
  const char letter = static_cast<char>('A' + (r.bx & 0xFF) - 1);
  if ((r.bx & 0xFF) == 0 || dos::GetCurrentDirectory(letter, current) != dos::DOS_OK) current.clear();
  const auto levels = std::count_if(current.begin(), current.end(), [](char c) { return c == '\\'; });
  r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | static_cast<std::uint8_t>(current.size() > 1 ? levels : 0));
}

void ShellTable(TRegisters& r) {
  // Each request refreshes every table, so asking for one also rewrites those handed out earlier.
  RefreshTables();
  r.si = 0;
  switch (r.ax) {
    case SHELL_DRIVE_FLAG_TABLE: r.es = g_tables.driveFlags.data(); break;
    case SHELL_DRIVE_CONNECTION_TABLE: r.es = g_tables.driveConnections.data(); break;
    case SHELL_CONNECTION_TABLE: r.es = g_tables.connections.data(); break;
    case SHELL_SERVER_NAME_TABLE: r.es = g_tables.serverNames.data(); break;
    default: break;
  }
}

void StationNumber(TRegisters& r) {
  const std::uint16_t connection = PreferredConnection();
  netos::ClientConnection entry;
  (void)netos::TWorkstationClient::Get().GetConnection(connection, entry);
  // The last two decimal digits of the server's connection number become ASCII characters: 7 gives
  // CX 3037h and 123 gives 3233h. CX is therefore at least 3030h, which keeps it non-zero as
  // callers expect of a loaded shell, even for station 0.
  const unsigned station = entry.number % 100;
  r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | connection);
  r.cx = static_cast<std::uint16_t>(('0' + station / 10) << 8 | ('0' + station % 10));
}

// B400h: a DOS handle for a server file of a queue job.
void NetHandleToDosHandle(TRegisters& r) {
  if (r.ds == nullptr) return Fail(r, DOSERR_INVALID_HANDLE);
  // Byte 0 is the connection, byte 1 the access mode, and bytes 2 to 7 the server file handle.
  const std::uint8_t* block = r.ds + r.si;
  std::uint16_t handle = 0;
  std::array<std::uint8_t, 6> serverHandle{};
  std::copy_n(block + 2, serverHandle.size(), serverHandle.begin());
  if (std::uint16_t rc = OpenDosHandle(block[0], serverHandle, block[1], handle); rc != 0) return Fail(r, rc);
  r.ax = handle;
}

// Returns false for a function that is not the shell's, with the registers untouched, so that
// DosInt21 can go on to the DOS services. DCh and F2h are matched on AH alone, since for F2h the
// low byte is the request's function; the others need the whole of AX.
bool AnswerShell(TRegisters& r) {
  const std::uint8_t ah = static_cast<std::uint8_t>(r.ax >> 8);
  if (ah == 0xDC) {
    StationNumber(r);
  } else if (ah == 0xF2) {
    ShellRequest(r);
  } else if (r.ax == 0xE900) {
    DirectoryHandle(r);
  } else if (r.ax == 0xE907) {
    DirectoryDepth(r);
  } else if (r.ax == 0xEA01) {
    const ClientSetting setting = ReadClientSetting();
    r.bx = static_cast<std::uint16_t>(setting.shellMajor << 8 | setting.shellMinor);
  } else if (r.ax >= SHELL_DRIVE_FLAG_TABLE && r.ax <= SHELL_SERVER_NAME_TABLE) {
    ShellTable(r);
  } else if (r.ax == 0xF000) {
    // The number is stored as it comes; PreferredConnection applies the limit of 8 when it is
    // used. Zero returns to the primary connection.
    g_preferred = r.dx & 0xFF;
  } else if (r.ax == 0xB400) {
    NetHandleToDosHandle(r);
  } else {
    return false;
  }
  return true;
}

void AnswerDos(TRegisters& r) {
  const std::uint8_t ah = static_cast<std::uint8_t>(r.ax >> 8);
  switch (ah) {
    case 0x19:
      r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | (dos::GetCurrentDrive() - 'A'));
      return;
    case 0x0E:
      // A drive number above 25 is ignored, and AL reports 26 drives either way.
      if ((r.dx & 0xFF) < LOGICAL_DRIVES) (void)dos::SetCurrentDrive(static_cast<char>('A' + (r.dx & 0xFF)));
      r.ax = static_cast<std::uint16_t>((r.ax & 0xFF00) | LOGICAL_DRIVES);
      return;
    case 0x3E:
      if (DosHandles().Close(r.bx) != dos::DOS_OK) Fail(r, DOSERR_INVALID_HANDLE);
      return;
    case 0x40: {
      if (r.ds == nullptr && r.cx != 0) return Fail(r, dos::DOSERR_INVALID_ACCESS);
      std::size_t written = 0;
      if (dos::DosResult rc = DosHandles().Write(r.bx, std::span(r.ds + r.dx, r.cx), written); rc != dos::DOS_OK)
        return Fail(r, rc);
      r.ax = static_cast<std::uint16_t>(written);
      return;
    }
    default:
      break;
  }
  // Compared on the whole of AX because the other subfunctions of 44h are not answered and end in
  // the invalid function error below.
  if (r.ax == 0x4409) {
    const std::uint8_t drive = static_cast<std::uint8_t>(r.bx);
    const char letter = drive == 0 ? dos::GetCurrentDrive() : static_cast<char>('A' + drive - 1);
    // BL 0 stands for the current drive and 6 for F. A number above 26 is no letter and is not
    // looked up, so it ends as an invalid drive.
    auto entry = drive <= LOGICAL_DRIVES ? dos::QueryDrive(letter) : std::nullopt;
    if (!entry) return Fail(r, dos::DOSERR_INVALID_DRIVE);
    r.dx = entry->network ? 0x1000 : 0x0000;
    return;
  }
  Fail(r, DOSERR_INVALID_FUNCTION);
}

}  // namespace

namespace detail {

// An existing drive decides by its own kind, so a network mapping on D makes D non-local. Only
// without a drive does the letter count: D is then local, G is not.
bool IsLocalLetter(char letter) {
  auto drive = dos::QueryDrive(letter);
  return drive ? !drive->network : letter <= LAST_DOS_LOCAL_LETTER;
}

// One table for the whole process, created on first use; closing and writing in AnswerDos go
// through the same one.
netos::TOpenJobFiles& DosHandles() {
  static netos::TOpenJobFiles handles{5};  // after the five standard handles
  return handles;
}

std::uint16_t OpenDosHandle(std::uint16_t connection, std::span<const std::uint8_t, 6> handle, std::uint16_t mode,
                            std::uint16_t& dosHandle) {
  dosHandle = 0;
  const std::uint32_t serverHandle = codec::GetU32(handle.data() + 2);
  // The first word of the 6-byte handle must be the low word of the server handle plus 1, wrapping
  // at 16 bits: 12h needs 13h, and 1FFFFh needs 0. A handle that was not built this way is refused
  // before any lookup.
  if (codec::GetU16(handle.data()) != static_cast<std::uint16_t>((serverHandle & 0xFFFF) + 1))
    return DOSERR_INVALID_HANDLE;
  // Held until the DOS handle is open, because the session works on a server that is only sure to
  // stay valid under this lock.
  auto lock = netos::TWorkstationClient::Get().Lock();
  // The connection is part of the key, so a server handle opened on one connection is not found
  // through another.
  auto it = ServerFiles().find({connection, serverHandle});
  std::optional<netos::TServerSession> session;
  netos::ClientConnection entry;
  if (it == ServerFiles().end() || netos::TWorkstationClient::Get().SessionOf(connection, session, &entry) != KR_SUCCESS)
    return DOSERR_INVALID_HANDLE;
  std::filesystem::path hostPath;
  if (session->GetJobFilePath(it->second.queue, it->second.job, hostPath) != KR_SUCCESS) return DOSERR_INVALID_HANDLE;
  // Only the low two bits of the mode are the access; the sharing bits above them are ignored.
  return DosHandles().Open(hostPath, (mode & 3) == dos::OPEN_READ_WRITE,
                           {entry.server, connection, it->second.queue, it->second.job, serverHandle, -1}, dosHandle);
}

}  // namespace detail

void DosInt21(TRegisters& registers) {
  registers.flags &= static_cast<std::uint16_t>(~FLAG_CARRY);
  // The setting is read again at each interrupt, so an edited DOSNET.INI takes effect at the next
  // call. The shell is asked first and DOS gets what it declines; a loaded requester answers the
  // shell's functions too.
  if (ReadClientSetting().kind != ClientKind::None && AnswerShell(registers)) return;
  const std::uint8_t ah = static_cast<std::uint8_t>(registers.ax >> 8);
  if (ah >= 0xB4) return;  // a shell function without a shell: nothing answers
  AnswerDos(registers);
}

void DosInt2F(TRegisters& registers) {
  // Otherwise the registers return unchanged, which tells the program that no requester is
  // present.
  if (registers.ax != 0x7A20 || ReadClientSetting().kind != ClientKind::Requester) return;
  registers.ax = 0;
  registers.es = RequesterEntry();
  registers.bx = 0;
}

}  // namespace dosnet
