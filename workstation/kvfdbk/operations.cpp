// The eight client operations of the DOS program and the server requests behind them: server
// version, server information, queue jobs and their file handles.
#include <array>
#include <cstring>

#include "common/feedback_records.h"
#include "platform/codec/codec.h"
#include "workstation/kvfdbk/net_client.h"
#include "workstation/kvfdbk/queue_job_forms.h"
#include "workstation/kvfdbk/request_packets.h"

namespace kvfdbk {
namespace {

// Asks file servers for versions, names, properties, object IDs and queue jobs, and converts,
// writes and closes file handles. A server request takes one path: a builder lays out the packet,
// Piece wraps the buffers as fragments, and KrSendRequest returns zero or an error code. A job has
// a fixed order: create it, write through the DOS handle that comes back, then start or abort it,
// which closes that handle first. Create and finish both ask for the server version again, because
// it selects the packet form.
constexpr std::uint16_t DOSERR_DISK_FULL = 112;
constexpr std::size_t SERVER_INFO_VERSION_OFFSET = 48;
// Offset 59 is odd, so these words do not all lie on even addresses.
constexpr std::size_t SERVER_INFO_TURNED_WORDS[] = {50, 52, 54, 59};

// The fragment only borrows the packet's storage, so the packet must stay alive and unchanged
// until the send returns.
KrFragment Piece(KrPacket& packet) { return {packet.data(), static_cast<std::uint16_t>(packet.size())}; }

template <typename T>
KrFragment Piece(T* data, std::size_t length) {
  // The length must fit in 16 bits; the callers here pass sizes fixed at compile time.
  return {reinterpret_cast<std::uint8_t*>(data), static_cast<std::uint16_t>(length)};
}

// Connection 0 also gives false, so a false result alone does not prove a usable requester
// connection.
bool IsShellConnection(std::uint16_t connection) { return connection >= 1 && connection <= SHELL_CONNECTIONS; }

// Closes the job's DOS handle, then starts or aborts the job.
std::uint16_t FinishQueueJob(bool start, std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                             std::uint16_t dosHandle) {
  // With no client the DOS handle is left open, since this check comes before the close.
  if (std::uint16_t rc = KrNeedClient(); rc != 0) return rc;
  // Closing first lets DOS flush the job's data before the server is told to start. If the close
  // fails, no start or abort is sent.
  if (std::uint16_t rc = KrCloseDosHandle(dosHandle); rc != 0) return rc;
  // Only a start on a requester connection needs this call. If it fails, the DOS handle is already
  // closed and must not be closed again.
  if (start && connection > SHELL_CONNECTIONS) {
    dosnet::TRegisters use;
    use.bx = 5;
    use.cx = connection;
    use.dx = 8;
    if (std::uint16_t rc = KrCallRequester(dosnet::REQ_MODULE_SESSION, dosnet::REQ_USE_CONNECTION, use); rc != 0)
      return rc;
  }
  std::uint16_t version = 0;
  if (std::uint16_t rc = KrServerVersion(connection, version); rc != 0) return rc;
  KrPacket request = BuildFinishQueueJobRequest(start, version, queueId, jobNumber);
  const KrFragment requestPieces[] = {Piece(request)};
  // No reply data is expected, so the return code is the whole result.
  return KrSendRequest(connection, FUNCTION_BINDERY_QUEUE, requestPieces, {});
}

}  // namespace

std::uint32_t KrSwapLong(std::uint32_t value) {
  // Each byte is masked into its mirrored place: 0x11223344 gives 0x11, 0x2200, 0x330000 and
  // 0x44000000, which join to 0x44332211.
  return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

// The shift works on a wider integer, so the cast has to drop the old high byte: 0x1234 becomes
// 0x3412.
std::uint16_t KrSwapWord(std::uint16_t value) { return static_cast<std::uint16_t>((value >> 8) | (value << 8)); }

std::uint16_t KrGetServerInfo(std::uint16_t connection, std::span<std::uint8_t, 128> info) {
  KrPacket request = BuildServerInfoRequest();
  const KrFragment requestPieces[] = {Piece(request)};
  const KrFragment replyPieces[] = {Piece(info.data(), info.size())};
  if (std::uint16_t rc = KrSendRequest(connection, FUNCTION_BINDERY_QUEUE, requestPieces, replyPieces); rc != 0) {
    // Clearing everything keeps a caller from reading a partly filled reply after an error.
    std::memset(info.data(), 0, info.size());
    return rc;
  }
  // The words are swapped in place after a good reply; everything else, including the version
  // bytes at 48 and 49, stays as the server sent it.
  for (std::size_t offset : SERVER_INFO_TURNED_WORDS)
    codec::PutU16(info.data() + offset, KrSwapWord(codec::GetU16(info.data() + offset)));
  return 0;
}

std::uint16_t KrServerVersion(std::uint16_t connection, std::uint16_t& version) {
  // Set before any call, so an error return leaves the version at zero.
  version = 0;
  unsigned major = 0;
  unsigned minor = 0;
  if (IsShellConnection(connection)) {
    std::array<std::uint8_t, SERVER_INFO_SIZE> info{};
    if (std::uint16_t rc = KrGetServerInfo(connection, info); rc != 0) return rc;
    major = info[SERVER_INFO_VERSION_OFFSET];
    minor = info[SERVER_INFO_VERSION_OFFSET + 1];
  } else {
    dosnet::TRegisters r;
    r.cx = connection;
    if (std::uint16_t rc = KrCallRequester(dosnet::REQ_MODULE_CONNECTION, dosnet::REQ_CONNECTION_INFO, r); rc != 0)
      return rc;
    // The requester packs both numbers into BX, major in the high byte and minor in the low byte.
    major = r.bx >> 8;
    minor = r.bx & 0xFF;
  }
  // Major 3 and minor 11 give (300 + 11) * 10 = 3110, the scale on which QUEUE_JOB_RECORD_VERSION
  // is compared.
  version = static_cast<std::uint16_t>((major * 100 + minor) * 10);
  return 0;
}

std::uint16_t KrConnQueryServerName(std::uint16_t connection, std::span<char, SERVER_NAME_SIZE> name) {
  // Cleared first, so the early error returns leave an empty string.
  std::memset(name.data(), 0, name.size());
  if (std::uint16_t rc = KrNeedClient(); rc != 0) return rc;
  if (connection == 0) return KR_CONNECTION_NOT_IN_USE;
  if (IsShellConnection(connection)) {
    if (KrState().shellType == SHELL_NONE) return KR_CONNECTION_NOT_IN_USE;
    // For shell connections the name comes from the shell's table in memory, without a request to
    // the server.
    const std::uint8_t* table = KrShellTable(dosnet::SHELL_SERVER_NAME_TABLE);
    if (table == nullptr) return KR_CONNECTION_NOT_IN_USE;
    // Connections count from 1 and entries from 0, so connection 3 reads the entry at twice the
    // entry size.
    const std::uint8_t* entry = table + (connection - 1) * dosnet::SHELL_SERVER_NAME_SIZE;
    if (entry[0] == 0) return KR_CONNECTION_NOT_IN_USE;
    static_assert(SERVER_NAME_SIZE <= dosnet::SHELL_SERVER_NAME_SIZE, "a name is copied from one table entry");
    std::memcpy(name.data(), entry, name.size());
    // A name that fills the whole entry loses its last character to the terminator.
    name.back() = 0;
    return 0;
  }
  dosnet::TRegisters r;
  r.cx = connection;
  // The ES field holds a full pointer here, so the offset in DI is zero.
  r.es = reinterpret_cast<std::uint8_t*>(name.data());
  r.di = 0;
  const std::uint16_t rc = KrCallRequester(dosnet::REQ_MODULE_CONNECTION, dosnet::REQ_SERVER_NAME, r);
  // Terminated even on failure, as the requester may have written into the buffer.
  name.back() = 0;
  return rc;
}

std::uint16_t KrConnReadPropertySegment(std::uint16_t connection, std::string_view objectName,
                                        std::uint16_t objectType, std::string_view propertyName,
                                        std::uint8_t segment, std::span<std::uint8_t, PROPERTY_SEGMENT_SIZE> value,
                                        std::uint8_t* moreSegments, std::uint8_t* propertyFlags) {
  std::uint8_t scratchMore = 0;
  std::uint8_t scratchFlags = 0;
  // Both flag bytes are part of the reply layout, so an output the caller does not want still
  // needs a place to land.
  if (moreSegments == nullptr) moreSegments = &scratchMore;
  if (propertyFlags == nullptr) propertyFlags = &scratchFlags;
  KrPacket request = BuildReadPropertyRequest(objectName, objectType, segment, propertyName);
  // This code stands when the builder returns an empty packet, which it does for a name over 255
  // bytes.
  std::uint16_t rc = KR_BAD_ARGUMENT;
  if (!request.empty()) {
    const KrFragment requestPieces[] = {Piece(request)};
    const KrFragment replyPieces[] = {Piece(value.data(), value.size()), Piece(moreSegments, 1),
                                      Piece(propertyFlags, 1)};
    rc = KrSendRequest(connection, FUNCTION_BINDERY_QUEUE, requestPieces, replyPieces);
  }
  // Only the first four bytes are cleared on failure, so callers must check the return code before
  // using the rest of the segment.
  if (rc != 0) std::memset(value.data(), 0, 4);
  return rc;
}

std::uint16_t KrConnLookupObjectId(std::uint16_t connection, std::string_view objectName, std::uint16_t objectType,
                                   std::uint32_t& objectId) {
  objectId = 0;
  KrPacket request = BuildLookupObjectIdRequest(objectName, objectType);
  if (request.empty()) return KR_BAD_ARGUMENT;
  std::array<std::uint8_t, 4> id{};
  // The reply goes on after the ID; these bytes are given room and then dropped.
  std::array<std::uint8_t, LOOKUP_REPLY_DISCARDED> discarded{};
  const KrFragment requestPieces[] = {Piece(request)};
  const KrFragment replyPieces[] = {Piece(id.data(), id.size()), Piece(discarded.data(), discarded.size())};
  if (std::uint16_t rc = KrSendRequest(connection, FUNCTION_BINDERY_QUEUE, requestPieces, replyPieces); rc != 0)
    return rc;
  // The ID is read in the same byte order in which the packet builder's Long writes it, so it can
  // go back to the server unchanged.
  objectId = codec::GetU32(id.data());
  return 0;
}

std::uint16_t KrNetHandleToDosHandle(std::uint16_t connection, std::span<const std::uint8_t> handle,
                                     std::uint16_t accessMode, std::uint32_t fileSize, std::uint16_t& dosHandle) {
  dosHandle = 0;
  std::array<std::uint8_t, 6> longForm{};
  // Only 4- and 6-byte handles pass, and they are checked before any call is made.
  if (!LongHandleFormOf(handle, longForm)) return KR_UNSUPPORTED_HANDLE;

  if (IsShellConnection(connection)) {
    std::array<std::uint8_t, 12> block{};
    block[0] = static_cast<std::uint8_t>(connection);
    // A mode with both low bits clear gets 0x13 added: 0 is sent as 0x13, while 2 stays 2. The
    // requester path below passes the mode unchanged.
    block[1] = static_cast<std::uint8_t>((accessMode & 3) != 0 ? accessMode : accessMode | 0x13);
    std::memcpy(block.data() + 2, longForm.data(), longForm.size());
    // The size fills bytes 8 to 11, after the connection, the mode and the six handle bytes at 2
    // to 7.
    codec::PutU32(block.data() + 8, fileSize);
    dosnet::TRegisters r;
    r.ax = 0xB400;
    r.ds = block.data();
    r.si = 0;
    // After a DOS failure the error is in AX, so it replaces the general 0xFFFF unless it is zero,
    // which would read as success.
    if (std::uint16_t rc = KrDosCall(r, false); rc != 0) return rc == 0xFFFF && r.ax != 0 ? r.ax : rc;
    dosHandle = r.ax;
    return 0;
  }
  dosnet::TRegisters r;
  r.ds = longForm.data();
  r.si = 0;
  r.bx = accessMode;
  r.cx = connection;
  // The size is split over two registers: 0x00012345 goes as 1 in DX and 0x2345 in BP.
  r.dx = static_cast<std::uint16_t>(fileSize >> 16);
  r.bp = static_cast<std::uint16_t>(fileSize);
  if (std::uint16_t rc = KrCallRequester(dosnet::REQ_MODULE_WORKSTATION, dosnet::REQ_DOS_HANDLE, r); rc != 0)
    return rc;
  // AX carries the requester's return code, so the handle comes back in BX.
  dosHandle = r.bx;
  return 0;
}

std::uint16_t KrCloseNetFileHandle(std::uint16_t connection, std::span<const std::uint8_t> handle) {
  // A DOS handle is closed locally and must be sorted out first, because LongHandleFormOf takes
  // only the server forms.
  if (handle.size() == HANDLE_FORM_DOS) return KrCloseDosHandle(codec::GetU16(handle.data()));
  std::array<std::uint8_t, 6> longForm{};
  if (!LongHandleFormOf(handle, longForm)) return KR_UNSUPPORTED_HANDLE;
  KrPacket request = BuildCloseFileRequest(longForm);
  const KrFragment requestPieces[] = {Piece(request)};
  return KrSendRequest(connection, FUNCTION_CLOSE_FILE, requestPieces, {});
}

std::uint16_t KrCloseDosHandle(std::uint16_t dosHandle) {
  dosnet::TRegisters r;
  r.ax = 0x3E00;
  r.bx = dosHandle;
  // Closing is a plain DOS call, so the client check is skipped. The fallback 0xFFFF keeps a
  // failure with AX at zero from looking like success.
  if (KrDosCall(r, true) != 0) return r.ax != 0 ? r.ax : 0xFFFF;
  return 0;
}

std::uint16_t KrWriteDosHandle(std::uint16_t dosHandle, std::span<const std::uint8_t> bytes) {
  // The count travels in the 16-bit CX, so larger data must be split by the caller. With an empty
  // span the call is still made, and DOS then sets the file's length to the current position.
  if (bytes.size() > 0xFFFF) return KR_BAD_ARGUMENT;
  dosnet::TRegisters r;
  r.ax = 0x4000;
  r.bx = dosHandle;
  r.cx = static_cast<std::uint16_t>(bytes.size());
  r.ds = const_cast<std::uint8_t*>(bytes.data());
  r.dx = 0;
  if (KrDosCall(r, true) != 0) return r.ax != 0 ? r.ax : 0xFFFF;
  // DOS reports a full disk as a successful short write: 300 bytes written out of 512 returns 112.
  return r.ax == bytes.size() ? 0 : DOSERR_DISK_FULL;
}

std::uint16_t KrConnCreateQueueJob(std::uint16_t connection, std::uint32_t queueId,
                                   std::span<std::uint8_t, QUEUE_JOB_SIZE> record, std::uint16_t& dosHandle) {
  dosHandle = 0;
  std::uint16_t version = 0;
  if (std::uint16_t rc = KrServerVersion(connection, version); rc != 0) return rc;
  KrPacket request = BuildCreateQueueJobRequest(version, queueId, record);
  const KrFragment requestPieces[] = {Piece(request)};
  // This test must match the one in BuildCreateQueueJobRequest, or the reply would be read in the
  // wrong form.
  if (version >= QUEUE_JOB_RECORD_VERSION) {
    std::array<std::uint8_t, CREATE_JOB_RESERVED> discarded{};
    // The reply repeats the reserved bytes ahead of the record. Only the record's prefix is
    // overwritten; the rest keeps the caller's values.
    const KrFragment replyPieces[] = {Piece(discarded.data(), discarded.size()),
                                      Piece(record.data(), common::QUEUE_JOB_REPLY_PREFIX)};
    if (std::uint16_t rc = KrSendRequest(connection, FUNCTION_BINDERY_QUEUE, requestPieces, replyPieces); rc != 0)
      return rc;
  } else {
    std::array<std::uint8_t, OLD_QUEUE_JOB_SIZE> old{};
    // Filled from the caller's record first, because the server returns just the first 54 bytes
    // and the conversion back would otherwise write zeros over the remaining fields.
    ToOldQueueJobForm(record, old);
    const KrFragment replyPieces[] = {Piece(old.data(), OLD_QUEUE_JOB_REPLY_PREFIX)};
    if (std::uint16_t rc = KrSendRequest(connection, FUNCTION_BINDERY_QUEUE, requestPieces, replyPieces); rc != 0)
      return rc;
    FromOldQueueJobForm(old, record);
  }
  // The offset belongs to the 270-byte form, so an old reply must be converted back before this.
  const auto serverHandle = std::span<const std::uint8_t>(record).subspan(QUEUE_JOB_HANDLE_OFFSET, 4);
  // If no DOS handle can be made, the server's file handle is closed so that it does not stay
  // open. The first error is returned and the result of that close is ignored.
  if (std::uint16_t rc = KrNetHandleToDosHandle(connection, serverHandle, QUEUE_JOB_FILE_ACCESS, 0, dosHandle);
      rc != 0) {
    (void)KrCloseNetFileHandle(connection, serverHandle);
    return rc;
  }
  return 0;
}

// Takes over the DOS handle: once the close has succeeded the caller must not use it, even if a
// later step returns an error.
std::uint16_t KrConnStartQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                                  std::uint16_t dosHandle) {
  return FinishQueueJob(true, connection, queueId, jobNumber, dosHandle);
}

std::uint16_t KrConnAbortQueueJob(std::uint16_t connection, std::uint32_t queueId, std::uint32_t jobNumber,
                                  std::uint16_t dosHandle) {
  return FinishQueueJob(false, connection, queueId, jobNumber, dosHandle);
}

}  // namespace kvfdbk
