// The checked operations of one connection: who is asking, what level he reaches on an object,
// and the refusals the network answered when he does not reach it.
#include "platform/netos/server/session.h"

#include "platform/netos/server/internal.h"

namespace netos {

namespace {

constexpr std::string_view SECURITY_EQUALS = "SECURITY_EQUALS";

bool IsSecurityEquals(std::string_view property) { return UpperName(property) == SECURITY_EQUALS; }

}  // namespace

TServerSession::TServerSession(TServer& server, std::uint16_t connection) : server_(server), connection_(connection) {
  ConnectionEntry entry;
  if (connection != 0 && server_.GetConnection(connection, entry) == KR_SUCCESS) user_ = entry.userId;
  supervisor_ = server_.HasSupervisorRights(user_);
}

std::uint8_t TServerSession::LevelOn(ObjectId object) const {
  if (user_ == 0) return LEVEL_ANYONE;
  if (supervisor_) return LEVEL_SUPERVISOR;
  return user_ == object ? LEVEL_OBJECT : LEVEL_LOGGED_IN;
}

KrResult TServerSession::Visible(std::string_view name, std::uint16_t type, ObjectEntry& object) {
  if (KrResult rc = server_.LookupObject(name, type, object); rc != KR_SUCCESS) return rc;
  if (!Reaches(ReadLevel(object.security), object.id)) {
    object = {};
    return KR_NO_SUCH_OBJECT;
  }
  return KR_SUCCESS;
}

KrResult TServerSession::PropertyOf(std::string_view object, std::uint16_t type, std::string_view property,
                                    ObjectEntry& entry, std::uint8_t& security) {
  if (KrResult rc = Visible(object, type, entry); rc != KR_SUCCESS) return rc;
  return server_.PropertySecurity(entry.name, entry.type, property, security);
}

KrResult TServerSession::MayReadProperty(std::string_view object, std::uint16_t type, std::string_view property) {
  ObjectEntry entry;
  std::uint8_t security = 0;
  if (KrResult rc = PropertyOf(object, type, property, entry, security); rc != KR_SUCCESS) return rc;
  return Reaches(ReadLevel(security), entry.id) ? KR_SUCCESS : KR_NO_PROPERTY_READ_PRIVILEGE;
}

KrResult TServerSession::MayWriteProperty(std::string_view object, std::uint16_t type, std::string_view property) {
  ObjectEntry entry;
  std::uint8_t security = 0;
  if (KrResult rc = PropertyOf(object, type, property, entry, security); rc != KR_SUCCESS) return rc;
  if (IsSecurityEquals(property) && !supervisor_) return KR_NO_PROPERTY_WRITE_PRIVILEGE;
  return Reaches(WriteLevel(security), entry.id) ? KR_SUCCESS : KR_NO_PROPERTY_WRITE_PRIVILEGE;
}

// ---- objects ------------------------------------------------------------------------------------

KrResult TServerSession::CreateObject(std::string_view name, std::uint16_t type, std::uint8_t flags,
                                      std::uint8_t security, ObjectId* id) {
  if (!supervisor_) return KR_NO_CREATE_PRIVILEGE;
  if (ReadLevel(security) > LEVEL_SUPERVISOR || WriteLevel(security) > LEVEL_SUPERVISOR) return KR_INVALID_SECURITY;
  return server_.CreateObject(name, type, flags, security, id);
}

KrResult TServerSession::RemoveObject(std::string_view name, std::uint16_t type) {
  ObjectEntry object;
  if (KrResult rc = Visible(name, type, object); rc != KR_SUCCESS) return rc;
  if (!supervisor_) return KR_NO_DELETE_PRIVILEGE;
  return server_.RemoveObject(object.name, object.type);
}

KrResult TServerSession::LookupObject(std::string_view name, std::uint16_t type, ObjectEntry& object) {
  return Visible(name, type, object);
}

KrResult TServerSession::GetObject(ObjectId id, ObjectEntry& object) {
  if (KrResult rc = server_.GetObject(id, object); rc != KR_SUCCESS) return rc;
  if (Reaches(ReadLevel(object.security), object.id)) return KR_SUCCESS;
  object = {};
  return KR_NO_SUCH_OBJECT;
}

KrResult TServerSession::ScanObjects(std::string_view pattern, std::uint16_t type, ObjectId& lastId,
                                     ObjectEntry& object) {
  for (;;) {
    if (KrResult rc = server_.ScanObjects(pattern, type, lastId, object); rc != KR_SUCCESS) return rc;
    if (Reaches(ReadLevel(object.security), object.id)) return KR_SUCCESS;
  }
}

KrResult TServerSession::SetObjectSecurity(std::string_view name, std::uint16_t type, std::uint8_t security) {
  ObjectEntry object;
  if (KrResult rc = Visible(name, type, object); rc != KR_SUCCESS) return rc;
  if (!supervisor_ || ReadLevel(security) > LEVEL_SUPERVISOR || WriteLevel(security) > LEVEL_SUPERVISOR ||
      ReadLevel(object.security) > LEVEL_SUPERVISOR || WriteLevel(object.security) > LEVEL_SUPERVISOR)
    return KR_INVALID_SECURITY;
  return server_.SetObjectSecurity(object.name, object.type, security);
}

// ---- properties ---------------------------------------------------------------------------------

KrResult TServerSession::DefineProperty(std::string_view object, std::uint16_t type, std::string_view property,
                                        std::uint8_t flags, std::uint8_t security) {
  ObjectEntry entry;
  if (KrResult rc = Visible(object, type, entry); rc != KR_SUCCESS) return rc;
  if (!Reaches(WriteLevel(entry.security), entry.id) || (IsSecurityEquals(property) && !supervisor_))
    return KR_NO_PROPERTY_CREATE_PRIVILEGE;
  if (!Reaches(ReadLevel(security), entry.id) || !Reaches(WriteLevel(security), entry.id)) return KR_INVALID_SECURITY;
  return server_.DefineProperty(entry.name, entry.type, property, flags, security);
}

KrResult TServerSession::ScanProperties(std::string_view object, std::uint16_t type, std::string_view pattern,
                                        std::uint32_t& sequence, PropertyEntry& property) {
  ObjectEntry entry;
  if (KrResult rc = Visible(object, type, entry); rc != KR_SUCCESS) return rc;
  // A property the caller may not read is skipped, and does not count as one more.
  PropertyEntry found;
  bool have = false;
  for (;;) {
    std::uint32_t at = sequence;
    PropertyEntry next;
    KrResult rc = server_.ScanProperties(entry.name, entry.type, pattern, at, next);
    if (rc == KR_NO_SUCH_PROPERTY) break;
    if (rc != KR_SUCCESS) return rc;
    sequence = at;
    if (!Reaches(ReadLevel(next.security), entry.id)) continue;
    if (have) {
      found.moreProperties = true;
      sequence = found.sequence;
      break;
    }
    found = next;
    found.moreProperties = false;
    have = true;
    if (!next.moreProperties) break;
  }
  if (!have) return KR_NO_SUCH_PROPERTY;
  property = found;
  sequence = found.sequence;
  return KR_SUCCESS;
}

KrResult TServerSession::ReadPropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                                             int segment, SegmentValue& value, bool& more, std::uint8_t& flags) {
  value.fill(0);
  more = false;
  flags = 0;
  if (KrResult rc = MayReadProperty(object, type, property); rc != KR_SUCCESS) return rc;
  return server_.ReadPropertySegment(object, type, property, segment, value, more, flags);
}

KrResult TServerSession::WritePropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                                              int segment, const SegmentValue& value, bool more) {
  if (KrResult rc = MayWriteProperty(object, type, property); rc != KR_SUCCESS) return rc;
  return server_.WritePropertySegment(object, type, property, segment, value, more);
}

KrResult TServerSession::AddObjectToSet(std::string_view object, std::uint16_t type, std::string_view property,
                                        std::string_view member, std::uint16_t memberType) {
  if (KrResult rc = MayWriteProperty(object, type, property); rc != KR_SUCCESS) return rc;
  ObjectEntry added;
  if (KrResult rc = Visible(member, memberType, added); rc != KR_SUCCESS) return rc;
  return server_.AddObjectToSet(object, type, property, member, memberType);
}

KrResult TServerSession::RemoveObjectFromSet(std::string_view object, std::uint16_t type, std::string_view property,
                                             std::string_view member, std::uint16_t memberType) {
  if (KrResult rc = MayWriteProperty(object, type, property); rc != KR_SUCCESS) return rc;
  return server_.RemoveObjectFromSet(object, type, property, member, memberType);
}

KrResult TServerSession::IsMemberOfSet(std::string_view object, std::uint16_t type, std::string_view property,
                                       std::string_view member, std::uint16_t memberType) {
  if (KrResult rc = MayReadProperty(object, type, property); rc != KR_SUCCESS) return rc;
  return server_.IsMemberOfSet(object, type, property, member, memberType);
}

KrResult TServerSession::ListSetMembers(std::string_view object, std::uint16_t type, std::string_view property,
                                        std::vector<ObjectId>& members) {
  members.clear();
  if (KrResult rc = MayReadProperty(object, type, property); rc != KR_SUCCESS) return rc;
  return server_.ListSetMembers(object, type, property, members);
}

KrResult TServerSession::SetObjectPassword(std::string_view object, std::uint16_t type, std::string_view oldPassword,
                                           std::string_view newPassword) {
  ObjectEntry entry;
  if (KrResult rc = Visible(object, type, entry); rc != KR_SUCCESS) return rc;
  return server_.SetObjectPassword(user_, entry.name, entry.type, oldPassword, newPassword);
}

// ---- rights -------------------------------------------------------------------------------------

KrResult TServerSession::EffectiveRights(const ServerPath& path, std::uint32_t& rights) {
  return server_.GetEffectiveRights(user_, path, rights);
}

KrResult TServerSession::GrantTrustee(const ServerPath& path, ObjectId objectId, std::uint32_t rights) {
  std::uint32_t own = 0;
  if (KrResult rc = EffectiveRights(path, own); rc != KR_SUCCESS) return rc;
  if ((own & RIGHT_ACCESS_CONTROL) == 0 || ((rights & RIGHT_SUPERVISOR) != 0 && (own & RIGHT_SUPERVISOR) == 0))
    return KR_NO_SET_PRIVILEGE;
  ObjectEntry trustee;
  if (KrResult rc = GetObject(objectId, trustee); rc != KR_SUCCESS) return rc;
  return server_.GrantTrustee(path, objectId, rights);
}

KrResult TServerSession::ListTrustees(const ServerPath& path, std::vector<TrusteeEntry>& trustees) {
  trustees.clear();
  std::uint32_t own = 0;
  if (KrResult rc = EffectiveRights(path, own); rc != KR_SUCCESS) return rc;
  if ((own & RIGHT_ACCESS_CONTROL) == 0) return KR_NO_SET_PRIVILEGE;
  trustees = server_.ListTrustees(path.volume, path.path);
  return KR_SUCCESS;
}

// ---- queues -------------------------------------------------------------------------------------

KrResult TServerSession::CreateQueue(std::string_view name, std::uint16_t type, const ServerPath& directory,
                                     ObjectId& id) {
  id = 0;
  if (!supervisor_) return KR_NO_CREATE_PRIVILEGE;
  return server_.CreateQueue(name, type, directory, id);
}

KrResult TServerSession::DeleteQueue(ObjectId id) {
  ObjectEntry queue;
  if (KrResult rc = GetObject(id, queue); rc != KR_SUCCESS) return KR_NO_SUCH_QUEUE;
  if (!supervisor_) return KR_NO_DELETE_PRIVILEGE;
  return server_.DeleteQueue(id);
}

// Queue jobs are not checked against the queue's sets here: the programs that enter them are
// the queue's users by the installer's grants, and the server they stand in for served them so.
KrResult TServerSession::SetQueueStatus(ObjectId id, std::uint32_t status) { return server_.SetQueueStatus(id, status); }
KrResult TServerSession::CreateQueueJob(ObjectId queue, QueueJobBytes& entry, std::uint32_t& fileHandle) {
  return server_.CreateQueueJob(queue, connection_, entry, fileHandle);
}
KrResult TServerSession::StartQueueJob(ObjectId queue, std::uint32_t job, std::uint32_t fileHandle) {
  return server_.StartQueueJob(queue, job, fileHandle);
}
KrResult TServerSession::ReadQueueJob(ObjectId queue, std::uint32_t job, QueueJobEntry& out) {
  return server_.ReadQueueJob(queue, job, out);
}
KrResult TServerSession::RemoveQueueJob(ObjectId queue, std::uint32_t job) { return server_.RemoveQueueJob(queue, job); }
KrResult TServerSession::ListQueueJobs(ObjectId queue, std::vector<std::uint32_t>& jobs) {
  return server_.ListQueueJobs(queue, jobs);
}
KrResult TServerSession::GetJobFilePath(ObjectId queue, std::uint32_t job, std::filesystem::path& path) {
  return server_.GetJobFilePath(queue, job, path);
}

std::vector<QueueEntry> TServerSession::ListQueues() {
  std::vector<QueueEntry> visible;
  for (auto& queue : server_.ListQueues()) {
    ObjectEntry object;
    if (GetObject(queue.id, object) == KR_SUCCESS) visible.push_back(std::move(queue));
  }
  return visible;
}

}  // namespace netos
