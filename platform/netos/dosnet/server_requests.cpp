// The server side of the DOS face: request packets decoded as a file server decodes them,
// executed on the server core, and their replies encoded as the server sends them.
//
// Function 23 and 22 requests carry their length (most significant byte first) and a
// sub-function; a packet whose length does not match what arrived, or whose fields run past it,
// is refused whole. Object IDs and types travel most significant byte first; queue job records,
// job numbers and file handles little-endian, as the server keeps them. A server before version
// 3.11 does not know the requests of the 270-byte queue job record.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/codec/codec.h"
#include "platform/netos/client/face_results.h"
#include "platform/netos/client/queue_job_forms.h"
#include "platform/netos/dosnet/internal.h"

namespace dosnet::detail {
namespace {

constexpr std::uint8_t FUNCTION_DIRECTORY = 22;
constexpr std::uint8_t FUNCTION_BINDERY_QUEUE = 23;
constexpr std::uint8_t FUNCTION_CLOSE_FILE = 66;

constexpr std::uint8_t SUB_DIRECTORY_PATH = 1;
constexpr std::uint8_t SUB_SERVER_INFO = 17;
constexpr std::uint8_t SUB_LOOKUP_OBJECT_ID = 53;
constexpr std::uint8_t SUB_READ_PROPERTY_SEGMENT = 61;
// These three carry the older job record, and start and abort take a 16-bit job number. The later
// three carry the 270-byte record and a 32-bit job number.
constexpr std::uint8_t SUB_CREATE_JOB_OLD = 104;
constexpr std::uint8_t SUB_START_JOB_OLD = 105;
constexpr std::uint8_t SUB_ABORT_JOB_OLD = 106;
constexpr std::uint8_t SUB_CREATE_JOB = 121;
constexpr std::uint8_t SUB_START_JOB = 127;
constexpr std::uint8_t SUB_ABORT_JOB = 128;

// The same ten bytes precede the record in the long create request, where they are skipped, and in
// its reply, where they are zero.
constexpr std::size_t CREATE_JOB_RESERVED = 10;
// The create replies return only the front of the job record: 10 + 68 = 78 bytes in the long form,
// 54 in the old one.
constexpr std::size_t CREATE_JOB_REPLY_PREFIX = 68;
constexpr std::size_t OLD_CREATE_JOB_REPLY_PREFIX = 54;
constexpr unsigned QUEUE_JOB_RECORD_VERSION = 311;  // major x 100 + minor

// Reads a packet's fields in order; any read past its end marks it bad.
class TPacketReader {
 public:
  // Keeps a view and not a copy, so the packet must outlive the reader and any piece that Bytes
  // returns.
  explicit TPacketReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t Byte() { return Has(1) ? bytes_[at_++] : 0; }
  std::uint16_t BigWord() {
    if (!Has(2)) return 0;
    const auto v = static_cast<std::uint16_t>(bytes_[at_] << 8 | bytes_[at_ + 1]);
    at_ += 2;
    return v;
  }
  std::uint32_t BigLong() {
    // The high half is read in a statement of its own, because C++ does not fix the order of two
    // BigWord calls within one expression.
    const std::uint32_t high = BigWord();
    return high << 16 | BigWord();
  }
  std::uint16_t Word() {
    if (!Has(2)) return 0;
    const std::uint16_t v = codec::GetU16(bytes_.data() + at_);
    at_ += 2;
    return v;
  }
  std::uint32_t Long() {
    if (!Has(4)) return 0;
    const std::uint32_t v = codec::GetU32(bytes_.data() + at_);
    at_ += 4;
    return v;
  }
  // A short packet gives an empty piece, just as a request for zero bytes does; only Whole tells
  // the two apart.
  std::span<const std::uint8_t> Bytes(std::size_t n) {
    if (!Has(n)) return {};
    auto piece = bytes_.subspan(at_, n);
    at_ += n;
    return piece;
  }
  // A length byte, then that many characters. A length of 9 with one byte left gives an empty name
  // and marks the packet bad.
  std::string Name() {
    const std::size_t n = Byte();
    auto piece = Bytes(n);
    return std::string(piece.begin(), piece.end());
  }
  // True when every field was there and nothing is left over.
  bool Whole() const { return !bad_ && at_ == bytes_.size(); }

 private:
  // The bad mark sticks: after one failed read the later ones fail too, even where they would fit.
  // Handlers can therefore read all their fields in a row and ask Whole once, but must do so
  // before they act on the values.
  bool Has(std::size_t n) {
    if (at_ + n > bytes_.size()) bad_ = true;
    return !bad_;
  }
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool bad_ = false;
};

void PutBig16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}
void PutBig32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutBig16(out, static_cast<std::uint16_t>(v >> 16));
  PutBig16(out, static_cast<std::uint16_t>(v));
}

// A completion code is one byte; a client code of the core has no place in a server's answer.
ServerReply Refuse(KrResult rc) { return {rc <= 0xFF ? static_cast<std::uint8_t>(rc) : CC_BAD_REQUEST, {}}; }
ServerReply Bad() { return {CC_BAD_REQUEST, {}}; }

// The request being served: its connection and checked session, under the workstation client's lock.
struct TServing {
  // Declared first, so the lock is taken before the session is filled in and released only after
  // session and connection are destroyed.
  std::unique_lock<std::recursive_mutex> lock = netos::TWorkstationClient::Get().Lock();
  // The handlers dereference this without a test; ExecuteServerRequest calls them only after
  // SessionOf has succeeded.
  std::optional<netos::TServerSession> session;
  netos::ClientConnection connection;
};

bool KnowsQueueJobRecord(netos::TServerSession& server) {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  ServerVersionOf(server, major, minor);
  // 3.10 counts as 310 and is too old, 3.11 as 311 is just enough, 4.0 as 400. A server whose
  // version can't be read counts as 0 and is refused the long forms.
  return major * 100u + minor >= QUEUE_JOB_RECORD_VERSION;
}

ServerReply ServerInfo(TServing& s) {
  std::uint8_t major = 0;
  std::uint8_t minor = 0;
  ServerVersionOf(*s.session, major, minor);
  // Starting from zeros terminates the name and leaves each field that is not set below at zero.
  std::vector<std::uint8_t> info(128, 0);
  // At most 47 characters, so that byte 47 stays zero before the version at 48.
  std::copy_n(s.session->Name().begin(), std::min<std::size_t>(s.session->Name().size(), 47), info.begin());
  info[48] = major;
  info[49] = minor;
  const auto inUse = static_cast<std::uint16_t>(s.session->ListConnections().size());
  const auto putBig = [&info](std::size_t at, std::uint16_t v) {
    info[at] = static_cast<std::uint8_t>(v >> 8);
    info[at + 1] = static_cast<std::uint8_t>(v);
  };
  putBig(50, netos::MAX_SERVER_CONNECTIONS);
  putBig(52, inUse);
  putBig(54, netos::VOLUME_COUNT);
  info[57] = 2;  // fault tolerance level
  info[58] = 1;  // transactions
  putBig(59, inUse);
  return {0, std::move(info)};
}

ServerReply LookupObjectId(TServing& s, TPacketReader& in) {
  const std::uint16_t type = in.BigWord();
  const std::string name = in.Name();
  if (!in.Whole()) return Bad();
  netos::ObjectEntry object;
  if (KrResult rc = s.session->LookupObject(name, type, object); rc != KR_SUCCESS) return Refuse(rc);
  ServerReply reply;
  PutBig32(reply.bytes, object.id);
  PutBig16(reply.bytes, object.type);
  // Four bytes of ID and two of type come first, then a 48-byte name field, 54 bytes in all. The
  // copy stops at 47 characters, which keeps a NUL at the end.
  reply.bytes.resize(reply.bytes.size() + 48, 0);
  std::copy_n(object.name.begin(), std::min<std::size_t>(object.name.size(), 47), reply.bytes.begin() + 6);
  return reply;
}

ServerReply ReadPropertySegment(TServing& s, TPacketReader& in) {
  const std::uint16_t type = in.BigWord();
  const std::string object = in.Name();
  const std::uint8_t segment = in.Byte();
  const std::string property = in.Name();
  if (!in.Whole()) return Bad();
  netos::SegmentValue value{};
  bool more = false;
  std::uint8_t flags = 0;
  if (KrResult rc = s.session->ReadPropertySegment(object, type, property, segment, value, more, flags);
      rc != KR_SUCCESS)
    return Refuse(rc);
  ServerReply reply;
  reply.bytes.assign(value.begin(), value.end());
  // 0xFF tells the client to ask for the next segment, 0x00 that this was the last.
  reply.bytes.push_back(more ? 0xFF : 0x00);
  reply.bytes.push_back(flags);
  return reply;
}

// Enters the job from either record form and keeps its file open for the connection.
ServerReply CreateQueueJob(TServing& s, TPacketReader& in, bool longForm) {
  // The version is tested before any field is read, so an old server answers "unknown request"
  // even to a malformed long packet.
  if (longForm && !KnowsQueueJobRecord(*s.session)) return Refuse(CC_UNKNOWN_REQUEST);
  const std::uint32_t queue = in.BigLong();
  netos::QueueJobBytes entry{};
  if (longForm) {
    (void)in.Bytes(CREATE_JOB_RESERVED);
    // The piece is empty when the packet is too short, so Whole has to be asked before the
    // conversion reads the record.
    const auto form = in.Bytes(netos::CLIENT_QUEUE_JOB_SIZE);
    if (!in.Whole()) return Bad();
    netos::ConvertQueueJobForm(netos::CLIENT_QUEUE_JOB_LAYOUT, form, DIST_QUEUE_JOB_LAYOUT, entry);
  } else {
    const auto form = in.Bytes(netos::OLD_QUEUE_JOB_SIZE);
    if (!in.Whole()) return Bad();
    netos::ConvertQueueJobForm(netos::OLD_QUEUE_JOB_LAYOUT, form, DIST_QUEUE_JOB_LAYOUT, entry);
  }
  std::uint32_t fileHandle = 0;
  // The entry goes in as the client filled it and comes back completed by the server; the job
  // number and the reply below are taken from it, so both must follow this call.
  if (KrResult rc = s.session->CreateQueueJob(queue, entry, fileHandle); rc != KR_SUCCESS)
    return Refuse(rc);
  DistQueueJobRecord entered;
  codec::Decode(DIST_QUEUE_JOB_LAYOUT, entry, entered);
  // The key pairs the connection with the handle, so equal handle numbers on two connections stay
  // separate. CloseFile accepts only handles found in this table.
  ServerFiles()[{s.connection.id, fileHandle}] = ServerFile{queue, entered.jobNumber};

  ServerReply reply;
  if (longForm) {
    // The completed record is converted back to the form that the client used, and only its front
    // part is sent.
    std::array<std::uint8_t, netos::CLIENT_QUEUE_JOB_SIZE> form{};
    netos::ConvertQueueJobForm(DIST_QUEUE_JOB_LAYOUT, entry, netos::CLIENT_QUEUE_JOB_LAYOUT, form);
    reply.bytes.assign(CREATE_JOB_RESERVED, 0);
    reply.bytes.insert(reply.bytes.end(), form.begin(), form.begin() + CREATE_JOB_REPLY_PREFIX);
  } else {
    std::array<std::uint8_t, netos::OLD_QUEUE_JOB_SIZE> form{};
    netos::ConvertQueueJobForm(DIST_QUEUE_JOB_LAYOUT, entry, netos::OLD_QUEUE_JOB_LAYOUT, form);
    reply.bytes.assign(form.begin(), form.begin() + OLD_CREATE_JOB_REPLY_PREFIX);
  }
  return reply;
}

// Erasing a key that is absent does nothing, so a job whose file was already closed by CloseFile
// can still be started or aborted.
void ForgetServerFile(std::uint16_t connection, std::uint32_t fileHandle) {
  ServerFiles().erase({connection, fileHandle});
}

// Starts or aborts a held job of this station; its server file is closed either way.
ServerReply FinishQueueJob(TServing& s, TPacketReader& in, bool longForm, bool start) {
  if (longForm && !KnowsQueueJobRecord(*s.session)) return Refuse(CC_UNKNOWN_REQUEST);
  const std::uint32_t queue = in.BigLong();
  // The width of the job number follows the form, four bytes or two; reading the wrong one would
  // make Whole fail.
  const std::uint32_t job = longForm ? in.Long() : in.Word();
  if (!in.Whole()) return Bad();
  netos::QueueJobEntry held;
  if (KrResult rc = s.session->ReadQueueJob(queue, job, held); rc != KR_SUCCESS) return Refuse(rc);
  // The job holds the station's number on the server, so it is compared with the connection's
  // number and not with its ID, which is the workstation's own key.
  if (codec::GetU32(held.entry.data() + QUEUE_JOB_CLIENT_STATION_OFFSET) != s.connection.number)
    return Refuse(CC_NO_JOB_RIGHTS);
  const std::uint32_t fileHandle = codec::GetU32(held.entry.data() + QUEUE_JOB_FILE_HANDLE_OFFSET);
  // A started job can be neither started again nor aborted through these requests.
  if (held.started) return Refuse(KR_INVALID_FILE_HANDLE);
  // Done before the outcome of the next call is known, so the handle is gone even if starting or
  // removing the job fails.
  ForgetServerFile(s.connection.id, fileHandle);
  const KrResult rc = start ? s.session->StartQueueJob(queue, job, fileHandle) : s.session->RemoveQueueJob(queue, job);
  return rc == KR_SUCCESS ? ServerReply{} : Refuse(rc);
}

ServerReply DirectoryPath(TServing& s, TPacketReader& in) {
  const std::uint8_t handle = in.Byte();
  if (!in.Whole()) return Bad();
  // Handles 1 to 26 stand for drives A to Z: handle 6 is F.
  if (handle < 1 || handle > 26) return Refuse(KR_INVALID_PATH);
  const char letter = static_cast<char>('A' + handle - 1);
  netos::DriveMapping mapping;
  // A drive mapped through another connection is refused, since its path would lie on a different
  // server from the one asked.
  if (netos::TWorkstationClient::Get().QueryDrive(letter, mapping) != KR_SUCCESS ||
      mapping.connection != s.connection.id)
    return Refuse(KR_INVALID_PATH);
  netos::VolumeEntry volume;
  if (KrResult rc = s.session->GetVolume(mapping.volume, volume); rc != KR_SUCCESS) return Refuse(rc);
  // The handle stands at the drive's current directory, below the mapping.
  std::string path = volume.name + ":" + mapping.path;
  std::string current;
  (void)dos::GetCurrentDirectory(letter, current);
  while (!current.empty() && current.front() == '\\') current.erase(0, 1);
  // SYS:PUBLIC with current directory WIN becomes "SYS:PUBLIC\WIN". With an empty mapping path no
  // backslash is added after the colon, giving "SYS:WIN".
  if (!current.empty()) path += (mapping.path.empty() ? "" : "\\") + current;
  // The reply announces the path's length in one byte, so 255 is the most it can state.
  if (path.size() > 255) return Refuse(KR_INVALID_PATH);
  ServerReply reply;
  reply.bytes.push_back(static_cast<std::uint8_t>(path.size()));
  reply.bytes.insert(reply.bytes.end(), path.begin(), path.end());
  return reply;
}

// This request has neither length word nor sub-function, so it is read from its first byte: one
// byte skipped, a 16-bit prefix and the 32-bit handle, seven bytes in all.
ServerReply CloseFile(TServing& s, std::span<const std::uint8_t> request) {
  TPacketReader in(request);
  (void)in.Byte();
  const std::uint16_t prefix = in.Word();
  const std::uint32_t fileHandle = in.Long();
  if (!in.Whole()) return Bad();
  auto& files = ServerFiles();
  // The prefix must be the handle's low 16 bits plus one, wrapping at 16 bits: handle 1 needs 2,
  // and a low half of 0xFFFF needs 0.
  if (prefix != static_cast<std::uint16_t>((fileHandle & 0xFFFF) + 1) || files.count({s.connection.id, fileHandle}) == 0)
    return Refuse(KR_INVALID_FILE_HANDLE);
  // Closing only drops the table entry; the job itself stays in the queue until it is started or
  // aborted.
  ForgetServerFile(s.connection.id, fileHandle);
  return {};
}

}  // namespace

bool IsLiveConnection(std::uint16_t connection) {
  std::optional<netos::TServerSession> session;
  return connection != 0 && netos::TWorkstationClient::Get().SessionOf(connection, session) == KR_SUCCESS;
}

std::string ServerNameOf(std::uint16_t connection) {
  std::optional<netos::TServerSession> session;
  netos::ClientConnection entry;
  if (connection == 0 || netos::TWorkstationClient::Get().SessionOf(connection, session, &entry) != KR_SUCCESS) return {};
  return entry.server;
}

// One map for the whole process, built on first use. The function takes no lock itself; the
// request handlers reach the map under the lock that TServing holds.
std::map<ServerFileKey, ServerFile>& ServerFiles() {
  static std::map<ServerFileKey, ServerFile> files;
  return files;
}

void ServerVersionOf(netos::TServerSession& server, std::uint8_t& major, std::uint8_t& minor) {
  // Cleared first, so a server without a description or with an unreadable revision reports 0.0.
  major = 0;
  minor = 0;
  netos::ServerDescription description;
  if (server.GetDescription(description) != KR_SUCCESS) return;
  unsigned a = 0;
  unsigned b = 0;
  // One number is enough: "4" gives 4.0. The minor part is read as a whole number, so "3.10" gives
  // 10 and "3.1" gives 1.
  if (std::sscanf(description.revision.c_str(), "%u.%u", &a, &b) >= 1) {
    major = static_cast<std::uint8_t>(a);
    minor = static_cast<std::uint8_t>(b);
  }
}

ServerReply ExecuteServerRequest(std::uint16_t connection, std::uint8_t function,
                                 std::span<const std::uint8_t> request) {
  // Holds the client's lock until this function returns, so the lookup and the handler run as one
  // step.
  TServing s;
  if (netos::TWorkstationClient::Get().SessionOf(connection, s.session, &s.connection) != KR_SUCCESS)
    return Refuse(CC_BAD_REQUEST);
  // Close is taken out before the framing check because its packet does not begin with a length.
  if (function == FUNCTION_CLOSE_FILE) return CloseFile(s, request);
  if (function != FUNCTION_BINDERY_QUEUE && function != FUNCTION_DIRECTORY) return Refuse(CC_UNKNOWN_REQUEST);

  TPacketReader frame(request);
  const std::uint16_t length = frame.BigWord();
  // The length counts everything after itself, sub-function included: 00 01 11 (hex) has length 1
  // and size 3. The size test comes first because the subtraction and the reads below need at
  // least three bytes.
  if (request.size() < 3 || length != request.size() - 2) return Bad();
  TPacketReader in(request.subspan(3));
  const std::uint8_t sub = request[2];
  if (function == FUNCTION_DIRECTORY) return sub == SUB_DIRECTORY_PATH ? DirectoryPath(s, in) : Refuse(CC_UNKNOWN_REQUEST);
  switch (sub) {
    case SUB_SERVER_INFO:
      // This request has no fields, so any byte after the sub-function makes it malformed.
      return in.Whole() ? ServerInfo(s) : Bad();
    case SUB_LOOKUP_OBJECT_ID:
      return LookupObjectId(s, in);
    case SUB_READ_PROPERTY_SEGMENT:
      return ReadPropertySegment(s, in);
    case SUB_CREATE_JOB_OLD:
      return CreateQueueJob(s, in, false);
    case SUB_CREATE_JOB:
      return CreateQueueJob(s, in, true);
    case SUB_START_JOB_OLD:
    case SUB_ABORT_JOB_OLD:
      return FinishQueueJob(s, in, false, sub == SUB_START_JOB_OLD);
    case SUB_START_JOB:
    case SUB_ABORT_JOB:
      return FinishQueueJob(s, in, true, sub == SUB_START_JOB);
    default:
      return Refuse(CC_UNKNOWN_REQUEST);
  }
}

}  // namespace dosnet::detail
