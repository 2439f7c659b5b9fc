// The Windows client library's face over the workstation client and the server core: argument
// forms, buffers and result codes of each call, nothing of the state itself.
//
// Every call holds the workstation client's lock for its whole length, so the server it reached
// stays open and current until it returns. It reaches the server only through the connection's
// session, whose calls make the network's checks.
#include "platform/netos/krnetapi/krnetapi.h"

#include <algorithm>
#include <optional>

#include "platform/dos/clock.h"
#include "platform/netos/client/workstation_client.h"

using netos::ClientConnection;
using netos::ObjectId;
using netos::TServer;
using netos::TWorkstationClient;

namespace {

// The session of `connection` (0: the current connection) on its server.
struct TCall {
  // Declared first, so it is released last, after the session is gone.
  std::unique_lock<std::recursive_mutex> lock;
  TWorkstationClient& client;
  std::optional<netos::TServerSession> session;
  ClientConnection connection;

  TCall() : lock(TWorkstationClient::Get().Lock()), client(TWorkstationClient::Get()) {}

  // Fills session and connection; session may be used only after KR_SUCCESS. ID 0 means the
  // current connection, and when there is none the call ends with KR_INVALID_CONNECTION without
  // asking a server.
  KrResult Reach(std::uint16_t id = 0) {
    if (id == 0) id = client.CurrentConnection();
    if (id == 0) return KR_INVALID_CONNECTION;
    return client.SessionOf(id, session, &connection);
  }

  // The connection's session and a path on its server (see TWorkstationClient::ResolveNetworkPath).
  KrResult ReachPath(std::uint16_t id, std::uint8_t directoryHandle, std::string_view path, netos::ServerPath& out) {
    if (KrResult rc = Reach(id); rc != KR_SUCCESS) return rc;
    TServer* resolvedOn = nullptr;
    // connection.id and not id, because id may still be the 0 that Reach replaced by the current
    // connection.
    return client.ResolveNetworkPath(connection.id, directoryHandle, path, true, resolvedOn, out);
  }
};

// Also used before a server is reached, to reset text outputs, so that a failure does not leave
// the caller's old text behind.
void CopyOut(std::span<char> out, std::string_view text) { codec::CopyText(out, text); }

}  // namespace

// ---- object database --------------------------------------------------------------------------

KrResult KrAddObjectToSet(std::string_view object, std::uint16_t type, std::string_view setProperty,
                          std::string_view member, std::uint16_t memberType) {
  // The pattern of the object calls: TCall takes the lock, Reach makes the session, and the
  // session does the work. Having no connection parameter, they go to the client's current
  // connection. Types and IDs pass unchanged in host order, where the OS/2 face exchanges their
  // bytes.
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  return call.session->AddObjectToSet(object, type, setProperty, member, memberType);
}

KrResult KrSetObjectSecurity(std::string_view object, std::uint16_t type, std::uint8_t security) {
  TCall call;
  // The result goes back as it is; unlike the OS/2 face, nothing here adds 0x8900 to a server's
  // refusal.
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  return call.session->SetObjectSecurity(object, type, security);
}

KrResult KrCreateObject(std::string_view object, std::uint16_t type, std::uint8_t flags, std::uint8_t security) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  return call.session->CreateObject(object, type, flags, security);
}

KrResult KrDefineProperty(std::string_view object, std::uint16_t type, std::string_view property, std::uint8_t flags,
                          std::uint8_t security) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  return call.session->DefineProperty(object, type, property, flags, security);
}

KrResult KrRemoveObject(std::string_view object, std::uint16_t type) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  return call.session->RemoveObject(object, type);
}

KrResult KrRemoveObjectFromSet(std::string_view object, std::uint16_t type, std::string_view setProperty,
                               std::string_view member, std::uint16_t memberType) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  return call.session->RemoveObjectFromSet(object, type, setProperty, member, memberType);
}

// Gives the ID in host order, while KrConnLookupObjectId of the OS/2 library gives it swapped; an
// ID from one must not go to the other unswapped. A failure leaves 0.
KrResult KrLookupObjectId(std::string_view object, std::uint16_t type, std::uint32_t& id) {
  id = 0;
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  netos::ObjectEntry entry;
  if (KrResult rc = call.session->LookupObject(object, type, entry); rc != KR_SUCCESS) return rc;
  id = entry.id;
  return KR_SUCCESS;
}

KrResult KrIsMemberOfSet(std::string_view object, std::uint16_t type, std::string_view setProperty,
                         std::string_view member, std::uint16_t memberType) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  return call.session->IsMemberOfSet(object, type, setProperty, member, memberType);
}

KrResult KrReadPropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                               std::uint8_t segment, std::uint8_t (&value)[128], std::uint8_t& more,
                               std::uint8_t& flags) {
  // All 128 bytes are cleared up front, where the OS/2 face clears four and only on failure. The
  // segment is then read into a local copy, so value stays zero unless the read succeeds.
  std::fill(std::begin(value), std::end(value), 0);
  more = 0;
  flags = 0;
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  netos::SegmentValue read{};
  bool hasMore = false;
  KrResult rc = call.session->ReadPropertySegment(object, type, property, segment, read, hasMore, flags);
  if (rc != KR_SUCCESS) return rc;
  std::copy(read.begin(), read.end(), value);
  more = hasMore ? 0xFF : 0;
  return KR_SUCCESS;
}

KrResult KrScanObjects(std::string_view pattern, std::uint16_t type, std::uint32_t& id, std::span<char> name,
                       std::uint16_t& foundType, std::uint8_t& hasProperties, std::uint8_t& flags,
                       std::uint8_t& security) {
  CopyOut(name, "");
  foundType = 0;
  hasProperties = flags = security = 0;
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  netos::ObjectEntry entry;
  // id is the scan's cursor: the caller passes back the ID found last. The session gets a copy, so
  // when the scan ends or fails id still holds the last object found, while name and the other
  // outputs are already reset.
  ObjectId last = id;
  if (KrResult rc = call.session->ScanObjects(pattern, type, last, entry); rc != KR_SUCCESS) return rc;
  id = entry.id;
  CopyOut(name, entry.name);
  foundType = entry.type;
  hasProperties = entry.hasProperties ? 0xFF : 0;
  flags = entry.flags;
  security = entry.security;
  return KR_SUCCESS;
}

KrResult KrScanProperties(std::string_view object, std::uint16_t type, std::string_view pattern,
                          std::uint32_t& sequence, std::span<char> name, std::uint8_t& flags, std::uint8_t& security,
                          std::uint8_t& hasValue, std::uint8_t& moreProperties) {
  CopyOut(name, "");
  flags = security = hasValue = moreProperties = 0;
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  netos::PropertyEntry entry;
  // Unlike in KrScanObjects, the caller's own sequence goes to the session; this function neither
  // advances it nor restores it on failure.
  if (KrResult rc = call.session->ScanProperties(object, type, pattern, sequence, entry); rc != KR_SUCCESS) return rc;
  CopyOut(name, entry.name);
  flags = entry.flags;
  security = entry.security;
  hasValue = entry.hasValue ? 0xFF : 0;
  moreProperties = entry.moreProperties ? 0xFF : 0;
  return KR_SUCCESS;
}

KrResult KrWritePropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                                std::uint8_t segment, const std::uint8_t (&value)[128], std::uint8_t more) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  netos::SegmentValue bytes{};
  std::copy(std::begin(value), std::end(value), bytes.begin());
  // Any nonzero more counts as yes, so the 0xFF that KrReadPropertySegment returns can be passed
  // straight back.
  return call.session->WritePropertySegment(object, type, property, segment, bytes, more != 0);
}

// ---- connections and login --------------------------------------------------------------------

KrResult KrAttachServer(std::string_view server, std::uint16_t& connection) {
  TCall call;
  // No Reach here: attaching must work when there is no current connection yet.
  return call.client.Attach(server, connection);
}

KrResult KrSetObjectPassword(std::string_view object, std::uint16_t type, std::string_view oldPassword,
                             std::string_view newPassword) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  return call.session->SetObjectPassword(object, type, oldPassword, newPassword);
}

// Works on the ID as given. Since Reach is not used, 0 is not turned into the current connection.
KrResult KrDetachServer(std::uint16_t connection) {
  TCall call;
  return call.client.Detach(connection);
}

KrResult KrGetConnectionUser(std::uint32_t connectionNumber, std::span<char> name, std::uint16_t& type,
                             std::uint32_t& id, std::uint8_t (&loginTime)[8]) {
  CopyOut(name, "");
  type = 0;
  id = 0;
  std::fill(std::begin(loginTime), std::end(loginTime), 0);
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  // Checked before the cast to 16 bits: 65537 would otherwise become 1 and report the wrong
  // station.
  if (connectionNumber == 0 || connectionNumber > netos::MAX_SERVER_CONNECTIONS) return KR_BAD_STATION_NUMBER;
  netos::ConnectionEntry entry;
  if (KrResult rc = call.session->GetConnection(static_cast<std::uint16_t>(connectionNumber), entry); rc != KR_SUCCESS)
    return rc;
  netos::ObjectEntry user;
  // A station without a user, or one whose user object cannot be read, is a success with the
  // outputs still cleared. Callers must look at id to tell whether somebody is logged in.
  if (entry.userId == 0 || call.session->GetObject(entry.userId, user) != KR_SUCCESS) return KR_SUCCESS;
  CopyOut(name, user.name);
  type = user.type;
  id = user.id;
  netos::PutNetworkTime(loginTime, entry.loginTime);
  // Byte 6 is the day of the week counted from Sunday as 0, so a Monday login gives 1. It is set
  // after PutNetworkTime, so this value is the one that stays.
  loginTime[6] = static_cast<std::uint8_t>(dos::LocalTime(entry.loginTime).tm_wday);
  return KR_SUCCESS;
}

// Returns the connection's number, not the ID that other calls here take; the two must not be
// mixed. 0 means no server was reached, and KrGetConnectionUser refuses it as a station.
std::uint16_t KrOwnConnectionNumber() {
  TCall call;
  return call.Reach() == KR_SUCCESS ? call.connection.number : 0;
}

KrResult KrLoginServer(std::string_view user, std::uint16_t type, std::string_view password) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  // Goes through the client and not the session, with the ID that Reach resolved, so the current
  // connection is the one logged in.
  return call.client.Login(call.connection.id, user, type, password);
}

// Moves each byte to its mirrored place: for 0x0000ABCD the CD goes to the top and the AB below
// it, giving 0xCDAB0000. Swapping twice gives the value back.
std::uint32_t KrSwapLong(std::uint32_t value) {
  return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

// ---- drives and rights ------------------------------------------------------------------------

KrResult KrQueryDrive(std::uint16_t drive, std::uint16_t& connection, std::uint8_t& directoryHandle) {
  connection = 0;
  directoryHandle = 0;
  // 0 is A and 25 is Z here, so F is 5; the OS/2 call counts from 1 and has F as 6. Larger values
  // are refused before a letter is made from them.
  if (drive > 25) return KR_INVALID_DRIVE;
  TCall call;
  netos::DriveMapping mapping;
  char letter = static_cast<char>('A' + drive);
  if (KrResult rc = call.client.QueryDrive(letter, mapping); rc != KR_SUCCESS) return rc;
  connection = mapping.connection;
  directoryHandle = netos::DirectoryHandleOf(letter);
  return KR_SUCCESS;
}

KrResult KrQueryEffectiveRights(std::uint16_t connection, std::uint8_t directoryHandle, std::string_view path,
                                std::uint16_t& rights) {
  rights = 0;
  TCall call;
  netos::ServerPath target;
  // Path and rights are handled under one lock and for one connection, so no other call can change
  // the connection in between.
  if (KrResult rc = call.ReachPath(connection, directoryHandle, path, target); rc != KR_SUCCESS) return rc;
  std::uint32_t effective = 0;
  if (KrResult rc = call.session->EffectiveRights(target, effective); rc != KR_SUCCESS)
    return rc;
  rights = static_cast<std::uint16_t>(effective);
  return KR_SUCCESS;
}

KrResult KrQueryVolumeName(std::uint16_t volume, std::span<char> name) {
  CopyOut(name, "");
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  // A number out of range is an error, but one in range whose volume cannot be read is a success
  // with the reset name. A caller can thus walk the numbers up to VOLUME_COUNT - 1 without
  // stopping at gaps.
  if (volume >= netos::VOLUME_COUNT) return KR_NO_SUCH_VOLUME;
  netos::VolumeEntry entry;
  if (call.session->GetVolume(volume, entry) == KR_SUCCESS) CopyOut(name, entry.name);
  return KR_SUCCESS;
}

KrResult KrMapDrive(std::uint16_t connection, std::uint8_t /*baseHandle*/, std::string_view path, std::uint16_t mode,
                    std::uint16_t /*reserved*/, char& letter) {
  TCall call;
  // Removal is handled before Reach because it needs no connection: this function does not ask for
  // the drive's server to be reachable. The drive must be named, so letter 0 is refused.
  if (mode == KR_REMOVE_DRIVE) {
    if (letter == 0) return KR_INVALID_DRIVE;
    return call.client.UnmapDrive(letter);
  }
  if (mode != KR_MAP_DRIVE) return KR_INVALID_PARAMETER;
  if (KrResult rc = call.Reach(connection); rc != KR_SUCCESS) return rc;
  return call.client.MapDrive(call.connection.id, path, letter);
}

KrResult KrGrantTrustee(std::uint16_t connection, std::uint8_t directoryHandle, std::string_view path,
                        std::uint32_t objectId, std::uint32_t rights) {
  TCall call;
  netos::ServerPath target;
  if (KrResult rc = call.ReachPath(connection, directoryHandle, path, target); rc != KR_SUCCESS) return rc;
  return call.session->GrantTrustee(target, objectId, rights);
}

// ---- job queues -------------------------------------------------------------------------------

KrResult KrStartQueueJob(std::uint32_t queueId, std::uint32_t jobNumber, std::uint32_t fileHandle) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  // fileHandle is the server's own handle from KrCreateQueueJob, not a handle of a file opened
  // here as in the OS/2 library, so nothing is closed on the way.
  return call.session->StartQueueJob(queueId, jobNumber, fileHandle);
}

KrResult KrCreateJobQueue(std::string_view name, std::uint16_t type, std::uint8_t directoryHandle,
                          std::string_view directory, std::uint32_t& queueId) {
  queueId = 0;
  TCall call;
  netos::ServerPath folder;
  // The folder is resolved first, so no queue is created when the directory is wrong; queueId then
  // stays 0.
  if (KrResult rc = call.ReachPath(0, directoryHandle, directory, folder); rc != KR_SUCCESS) return rc;
  return call.session->CreateQueue(name, type, folder, queueId);
}

KrResult KrCreateQueueJob(std::uint32_t queueId, DistQueueJobRecord& entry, std::uint32_t& fileHandle) {
  fileHandle = 0;
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  netos::QueueJobBytes bytes{};
  codec::Encode(DIST_QUEUE_JOB_LAYOUT, entry, bytes);
  // bytes goes to the session in the server's layout and comes back completed, the job number
  // included. entry is decoded from it only on success, so a refused job leaves the caller's
  // record as it was.
  if (KrResult rc = call.session->CreateQueueJob(queueId, bytes, fileHandle); rc != KR_SUCCESS)
    return rc;
  codec::Decode(DIST_QUEUE_JOB_LAYOUT, bytes, entry);
  return KR_SUCCESS;
}

KrResult KrDeleteJobQueue(std::uint32_t queueId) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  return call.session->DeleteQueue(queueId);
}

KrResult KrListQueueJobs(std::uint32_t queueId, std::uint16_t& count, std::uint32_t* jobs, std::uint16_t capacity) {
  count = 0;
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  std::vector<std::uint32_t> all;
  if (KrResult rc = call.session->ListQueueJobs(queueId, all); rc != KR_SUCCESS) return rc;
  // A null jobs counts as room for none, so count comes back 0 and not the number of jobs in the
  // queue.
  if (jobs == nullptr) capacity = 0;
  // With 10 jobs and room for 4, the first 4 are copied, count is 4 and the result is still
  // success. A count equal to capacity can therefore mean that more jobs exist.
  std::size_t n = std::min<std::size_t>(all.size(), capacity);
  std::copy_n(all.begin(), n, jobs == nullptr ? all.data() : jobs);
  // n is at most the 16-bit capacity, so the cast loses nothing.
  count = static_cast<std::uint16_t>(n);
  return KR_SUCCESS;
}

KrResult KrReadQueueJob(std::uint32_t queueId, std::uint32_t jobNumber, DistQueueJobRecord& entry) {
  entry = {};
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  netos::QueueJobEntry job;
  if (KrResult rc = call.session->ReadQueueJob(queueId, jobNumber, job); rc != KR_SUCCESS) return rc;
  codec::Decode(DIST_QUEUE_JOB_LAYOUT, job.entry, entry);
  return KR_SUCCESS;
}

KrResult KrRemoveQueueJob(std::uint32_t queueId, std::uint32_t jobNumber) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  // Removes by number alone. The checks that the OS/2 abort makes first, job still held and file
  // handle matching, are not made in this call.
  return call.session->RemoveQueueJob(queueId, jobNumber);
}

KrResult KrSetQueueStatus(std::uint32_t queueId, std::uint32_t status) {
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  return call.session->SetQueueStatus(queueId, status);
}

// ---- servers ----------------------------------------------------------------------------------

KrResult KrQueryServerDescription(std::span<char> company, std::span<char> revision, std::span<char> revisionDate,
                                  std::span<char> copyright) {
  // The spans are copied into the list but still point at the caller's buffers, so all four are
  // reset before anything can fail.
  for (auto buffer : {company, revision, revisionDate, copyright}) CopyOut(buffer, "");
  TCall call;
  if (KrResult rc = call.Reach(); rc != KR_SUCCESS) return rc;
  netos::ServerDescription description;
  if (KrResult rc = call.session->GetDescription(description); rc != KR_SUCCESS) return rc;
  CopyOut(company, description.company);
  CopyOut(revision, description.revision);
  CopyOut(revisionDate, description.revisionDate);
  CopyOut(copyright, description.copyright);
  return KR_SUCCESS;
}

KrResult KrQueryServerName(std::uint8_t connection, std::span<char> name) {
  CopyOut(name, "");
  TCall call;
  if (KrResult rc = call.Reach(connection); rc != KR_SUCCESS) return rc;
  CopyOut(name, call.session->Name());
  return KR_SUCCESS;
}

KrResult KrFindServerConnection(std::string_view server, std::uint16_t& connection) {
  connection = 0;
  TCall call;
  std::uint16_t id = 0;
  if (KrResult rc = call.client.FindConnection(server, id); rc != KR_SUCCESS) return rc;
  // Being known to the client is not enough: the connection must also yield a session. Whatever
  // the reason it does not, the caller is told KR_NOT_ATTACHED and connection stays 0.
  if (call.Reach(id) != KR_SUCCESS) return KR_NOT_ATTACHED;
  connection = id;
  return KR_SUCCESS;
}

// Gives the client's current ID without checking that its server can be reached; 0 means there is
// none, which is how Reach reads it too.
std::uint16_t KrCurrentConnection() {
  TCall call;
  return call.client.CurrentConnection();
}

std::uint16_t KrPrimaryConnection() {
  TCall call;
  return call.client.PrimaryConnection();
}

KrResult KrUseConnection(std::uint16_t connection) {
  TCall call;
  return call.client.UseConnection(connection);
}
