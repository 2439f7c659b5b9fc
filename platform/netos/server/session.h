// The server as one connection sees it: every operation a client face may ask for, checked
// against the security of the objects and properties it touches and the trustee rights of the
// connection's user, as the network refused them.
//
// A session is made for one call from the connection number; it reads who is logged in there
// from the server's connection table, so a face can name a connection but never claim a user.
// Invariants kept here:
// - an object or property the caller may not read is not there for him (no such object,
//   skipped by scans); writing one he may not write is refused with the network's code;
// - objects and queues are created and removed, and object security changed, only by a
//   supervisor-equivalent caller (the user SUPERVISOR, or SUPERVISOR in SECURITY_EQUALS);
// - SECURITY_EQUALS is changed only by a supervisor-equivalent caller, whatever its security;
// - security given to a new object or property never exceeds what the caller reaches;
// - trustees are granted or listed only with access control rights on the path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/netos/server/server.h"

namespace netos {

class TServerSession {
 public:
  // `connection` 0 stands for a caller not attached at all (anyone's level).
  TServerSession(TServer& server, std::uint16_t connection);

  const std::string& Name() const { return server_.Name(); }
  std::uint16_t Connection() const { return connection_; }
  ObjectId User() const { return user_; }
  bool IsSupervisor() const { return supervisor_; }

  // ---- objects and properties (checked) -----------------------------------------------------
  KrResult CreateObject(std::string_view name, std::uint16_t type, std::uint8_t flags, std::uint8_t security,
                        ObjectId* id = nullptr);
  KrResult RemoveObject(std::string_view name, std::uint16_t type);
  KrResult LookupObject(std::string_view name, std::uint16_t type, ObjectEntry& object);
  KrResult GetObject(ObjectId id, ObjectEntry& object);
  KrResult ScanObjects(std::string_view pattern, std::uint16_t type, ObjectId& lastId, ObjectEntry& object);
  KrResult SetObjectSecurity(std::string_view name, std::uint16_t type, std::uint8_t security);
  KrResult DefineProperty(std::string_view object, std::uint16_t type, std::string_view property,
                          std::uint8_t flags, std::uint8_t security);
  KrResult ScanProperties(std::string_view object, std::uint16_t type, std::string_view pattern,
                          std::uint32_t& sequence, PropertyEntry& property);
  KrResult ReadPropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                               int segment, SegmentValue& value, bool& more, std::uint8_t& flags);
  KrResult WritePropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                                int segment, const SegmentValue& value, bool more);
  KrResult AddObjectToSet(std::string_view object, std::uint16_t type, std::string_view property,
                          std::string_view member, std::uint16_t memberType);
  KrResult RemoveObjectFromSet(std::string_view object, std::uint16_t type, std::string_view property,
                               std::string_view member, std::uint16_t memberType);
  KrResult IsMemberOfSet(std::string_view object, std::uint16_t type, std::string_view property,
                         std::string_view member, std::uint16_t memberType);
  KrResult ListSetMembers(std::string_view object, std::uint16_t type, std::string_view property,
                          std::vector<ObjectId>& members);
  KrResult SetObjectPassword(std::string_view object, std::uint16_t type, std::string_view oldPassword,
                             std::string_view newPassword);

  // ---- rights --------------------------------------------------------------------------------
  // The caller's effective rights on the path (cached per server until rights change).
  KrResult EffectiveRights(const ServerPath& path, std::uint32_t& rights);
  KrResult GrantTrustee(const ServerPath& path, ObjectId objectId, std::uint32_t rights);
  // The assignments made on exactly this directory.
  KrResult ListTrustees(const ServerPath& path, std::vector<TrusteeEntry>& trustees);

  // ---- queues --------------------------------------------------------------------------------
  KrResult CreateQueue(std::string_view name, std::uint16_t type, const ServerPath& directory, ObjectId& id);
  KrResult DeleteQueue(ObjectId id);
  KrResult SetQueueStatus(ObjectId id, std::uint32_t status);
  KrResult CreateQueueJob(ObjectId queue, QueueJobBytes& entry, std::uint32_t& fileHandle);
  KrResult StartQueueJob(ObjectId queue, std::uint32_t job, std::uint32_t fileHandle);
  KrResult ReadQueueJob(ObjectId queue, std::uint32_t job, QueueJobEntry& out);
  KrResult RemoveQueueJob(ObjectId queue, std::uint32_t job);
  KrResult ListQueueJobs(ObjectId queue, std::vector<std::uint32_t>& jobs);
  KrResult GetJobFilePath(ObjectId queue, std::uint32_t job, std::filesystem::path& path);
  // The queues the caller may see.
  std::vector<QueueEntry> ListQueues();

  // ---- what every connection may see ---------------------------------------------------------
  KrResult GetAddress(std::array<std::uint8_t, NET_ADDRESS_SIZE>& address) { return server_.GetAddress(address); }
  KrResult GetDescription(ServerDescription& description) { return server_.GetDescription(description); }
  KrResult GetVolume(int number, VolumeEntry& volume) { return server_.GetVolume(number, volume); }
  KrResult FindVolume(std::string_view name, VolumeEntry& volume) { return server_.FindVolume(name, volume); }
  KrResult GetConnection(std::uint16_t number, ConnectionEntry& connection) {
    return server_.GetConnection(number, connection);
  }
  std::vector<ConnectionEntry> ListConnections() { return server_.ListConnections(); }
  KrResult ResolvePath(std::string_view serverPath, bool mustExist, ServerPath& out) {
    return server_.ResolvePath(serverPath, mustExist, out);
  }
  KrResult ResolveOnVolume(std::uint8_t volume, std::string_view path, bool mustExist, ServerPath& out) {
    return server_.ResolveOnVolume(volume, path, mustExist, out);
  }

 private:
  // The highest security level the caller reaches on an object: 0 anyone, 1 logged in, 2 the
  // object itself, 3 supervisor. Level 4 (the network only) is never reached by a connection.
  std::uint8_t LevelOn(ObjectId object) const;
  bool Reaches(std::uint8_t level, ObjectId object) const { return level <= LevelOn(object); }
  // The object if the caller may read it; KR_NO_SUCH_OBJECT otherwise.
  KrResult Visible(std::string_view name, std::uint16_t type, ObjectEntry& object);
  // The property's security after the object read check.
  KrResult PropertyOf(std::string_view object, std::uint16_t type, std::string_view property, ObjectEntry& entry,
                      std::uint8_t& security);
  KrResult MayWriteProperty(std::string_view object, std::uint16_t type, std::string_view property);
  KrResult MayReadProperty(std::string_view object, std::uint16_t type, std::string_view property);

  TServer& server_;
  std::uint16_t connection_ = 0;
  ObjectId user_ = 0;
  bool supervisor_ = false;
};

}  // namespace netos
