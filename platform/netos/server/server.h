// One file server of the Kelvaro network: its object database, passwords, trustees, connections
// and job queues, kept in "<network root>/<NAME>/server.db", and its volumes, the host folders
// "<network root>/<NAME>/volumes/<VOLUME>/".
//
// This is the server core that every client face (the Windows library, the OS/2 library, the DOS
// requester) calls; it knows nothing of a workstation's connection IDs or drive letters. Each
// operation is one SQLite transaction, so several processes can use one server at once and see
// each other's changes whole. Invariants kept here:
// - object names are upper case and unique per type; IDs are never reused;
// - a property belongs to one object, is an item (segments of 128 bytes) or a set (member IDs);
// - passwords are stored only as salted argon2id hashes, never in the clear;
// - a queue object (type 10) has one queue row, its Q_SERVERS, Q_OPERATORS and Q_USERS sets and a
//   directory for its job files; a job's 282-byte entry is stored as given, with the server's
//   fields filled on create.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/netos/database.h"
#include "platform/netos/queue_job_record.h"
#include "platform/netos/server/change_counter.h"
#include "platform/netos/results.h"

namespace netos {

using ObjectId = std::uint32_t;

// Object types.
inline constexpr std::uint16_t OT_USER = 1;
inline constexpr std::uint16_t OT_GROUP = 2;
inline constexpr std::uint16_t OT_FILE_SERVER = 4;
inline constexpr std::uint16_t OT_JOB_QUEUE = 10;
inline constexpr std::uint16_t OT_WILD = 0xFFFF;  // any type, in scans

// Property flags.
inline constexpr std::uint8_t PF_DYNAMIC = 0x01;
inline constexpr std::uint8_t PF_SET = 0x02;

inline constexpr std::size_t SEGMENT_SIZE = 128;
inline constexpr std::size_t OBJECT_NAME_MAX = 47;    // characters, NUL not counted
inline constexpr std::size_t PROPERTY_NAME_MAX = 15;
inline constexpr std::size_t VOLUME_NAME_MAX = 15;
inline constexpr int VOLUME_COUNT = 32;               // volume numbers 0-31; SYS is 0
inline constexpr std::size_t NET_ADDRESS_SIZE = 12;   // network number (big-endian), node, socket
inline constexpr std::uint16_t MAX_SERVER_CONNECTIONS = 250;
inline constexpr std::uint32_t MAX_JOB_NUMBER = 0xFFFF;

inline constexpr ObjectId SUPERVISOR_ID = 1;

// Security levels: the low four bits of a security byte are the read level, the high four the
// write level.
inline constexpr std::uint8_t LEVEL_ANYONE = 0;
inline constexpr std::uint8_t LEVEL_LOGGED_IN = 1;
inline constexpr std::uint8_t LEVEL_OBJECT = 2;      // the object itself
inline constexpr std::uint8_t LEVEL_SUPERVISOR = 3;
inline constexpr std::uint8_t LEVEL_NETWORK = 4;     // the server itself only
inline constexpr std::uint8_t ReadLevel(std::uint8_t security) { return security & 0x0F; }
inline constexpr std::uint8_t WriteLevel(std::uint8_t security) { return security >> 4; }

// Rights bits of a trustee assignment.
inline constexpr std::uint32_t RIGHT_READ = 0x01;
inline constexpr std::uint32_t RIGHT_WRITE = 0x02;
inline constexpr std::uint32_t RIGHT_CREATE = 0x08;
inline constexpr std::uint32_t RIGHT_ERASE = 0x10;
inline constexpr std::uint32_t RIGHT_ACCESS_CONTROL = 0x20;
inline constexpr std::uint32_t RIGHT_FILE_SCAN = 0x40;
inline constexpr std::uint32_t RIGHT_MODIFY = 0x80;
inline constexpr std::uint32_t RIGHT_SUPERVISOR = 0x100;
inline constexpr std::uint32_t RIGHTS_ALL = 0x1FF;

using SegmentValue = std::array<std::uint8_t, SEGMENT_SIZE>;
using QueueJobBytes = std::array<std::uint8_t, DIST_QUEUE_JOB_RECORD_SIZE>;

struct ObjectEntry {
  ObjectId id = 0;
  std::string name;
  std::uint16_t type = 0;
  std::uint8_t flags = 0;
  std::uint8_t security = 0;
  bool hasProperties = false;
};

struct PropertyEntry {
  std::string name;
  std::uint8_t flags = 0;
  std::uint8_t security = 0;
  bool hasValue = false;
  std::uint32_t sequence = 0;  // the scan's position; pass it back for the next property
  bool moreProperties = false;  // another property of the object matches the pattern
};

struct VolumeEntry {
  std::uint8_t number = 0;
  std::string name;
  std::filesystem::path hostRoot;
};

struct ConnectionEntry {
  std::uint16_t number = 0;
  std::string workstation;   // the workstation root that attached
  ObjectId userId = 0;       // 0 while not logged in
  std::int64_t loginTime = 0;  // seconds since the epoch, by the layers' clock
};

struct TrusteeEntry {
  ObjectId objectId = 0;
  std::uint8_t volume = 0;
  std::string path;  // on the volume, upper case, '\' between names, empty for the root
  std::uint32_t rights = 0;
};

struct QueueEntry {
  ObjectId id = 0;
  std::string name;
  std::uint8_t volume = 0;
  std::string directory;  // of the job files, on the volume
  std::uint32_t status = 0;
};

struct QueueJobEntry {
  std::uint32_t number = 0;
  bool started = false;  // false: held (being written) until started
  QueueJobBytes entry{};
};

// A path on one of the server's volumes.
struct ServerPath {
  std::uint8_t volume = 0;
  std::string path;  // canonical: upper case, '\' between names, empty for the root
  std::filesystem::path hostPath;
  bool exists = false;
  bool isDirectory = false;
};

struct ServerSettings {
  std::string name;
  std::optional<std::array<std::uint8_t, NET_ADDRESS_SIZE>> address;  // default: from the name
  std::string revision = "3.11";
  std::vector<std::string> extraVolumes;  // after SYS, numbered 1, 2, ...
};

struct ServerDescription {
  std::string company;
  std::string revision;
  std::string revisionDate;
  std::string copyright;
};

class TServerSession;

class TServer {
 public:
  TServer(const TServer&) = delete;
  TServer& operator=(const TServer&) = delete;
  ~TServer();

  // Opens an existing server; KR_UNKNOWN_SERVER when there is none of that name.
  static KrResult Open(std::string_view name, std::unique_ptr<TServer>& out);
  // Makes a new server with SUPERVISOR (password given), EVERYONE, its own file-server object
  // with NET_ADDRESS, and its volumes; it learns the network's other servers and they learn it.
  static KrResult Create(const ServerSettings& settings, std::string_view supervisorPassword);

  const std::string& Name() const { return name_; }
  const std::filesystem::path& Directory() const { return directory_; }
  // True while the database file is still the one this object opened (not removed or remade).
  bool IsCurrent() const;

  // ---- server ------------------------------------------------------------------------------
  KrResult GetAddress(std::array<std::uint8_t, NET_ADDRESS_SIZE>& address);
  KrResult GetDescription(ServerDescription& description);
  std::vector<VolumeEntry> ListVolumes();
  KrResult FindVolume(std::string_view name, VolumeEntry& volume);
  KrResult GetVolume(int number, VolumeEntry& volume);  // KR_NO_SUCH_VOLUME when none
  KrResult AddVolume(std::string_view name, std::uint8_t* number = nullptr);
  // "VOL:PATH" (or "VOL:", or "VOL:\PATH"); the path resolves case-insensitively and never leaves
  // its volume. `mustExist` refuses a missing path with KR_INVALID_PATH.
  KrResult ResolvePath(std::string_view serverPath, bool mustExist, ServerPath& out);
  KrResult ResolveOnVolume(std::uint8_t volume, std::string_view path, bool mustExist, ServerPath& out);

  // ---- objects -----------------------------------------------------------------------------
  KrResult CreateObject(std::string_view name, std::uint16_t type, std::uint8_t flags, std::uint8_t security,
                        ObjectId* id = nullptr);
  KrResult RemoveObject(std::string_view name, std::uint16_t type);
  KrResult LookupObject(std::string_view name, std::uint16_t type, ObjectEntry& object);
  KrResult GetObject(ObjectId id, ObjectEntry& object);
  // Next object after `lastId` (0xFFFFFFFF: from the start) whose name matches the pattern
  // ('*' and '?') and whose type is `type` (OT_WILD: any); KR_NO_SUCH_OBJECT at the end.
  KrResult ScanObjects(std::string_view pattern, std::uint16_t type, ObjectId& lastId, ObjectEntry& object);
  KrResult SetObjectSecurity(std::string_view name, std::uint16_t type, std::uint8_t security);

  // ---- properties --------------------------------------------------------------------------
  KrResult DefineProperty(std::string_view object, std::uint16_t type, std::string_view property,
                          std::uint8_t flags, std::uint8_t security);
  // Next property after `sequence` (0xFFFFFFFF: from the start); KR_NO_SUCH_PROPERTY at the end.
  KrResult ScanProperties(std::string_view object, std::uint16_t type, std::string_view pattern,
                          std::uint32_t& sequence, PropertyEntry& property);
  // Segments count from 1. A set property's segments hold its member IDs, 32 to a segment, each
  // as four bytes most significant first.
  KrResult ReadPropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                               int segment, SegmentValue& value, bool& more, std::uint8_t& flags);
  // Item properties only. `more` false makes this segment the last one.
  KrResult WritePropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                                int segment, const SegmentValue& value, bool more);
  KrResult AddObjectToSet(std::string_view object, std::uint16_t type, std::string_view property,
                          std::string_view member, std::uint16_t memberType);
  KrResult RemoveObjectFromSet(std::string_view object, std::uint16_t type, std::string_view property,
                               std::string_view member, std::uint16_t memberType);
  // KR_SUCCESS for a member, KR_NO_SUCH_MEMBER otherwise.
  KrResult IsMemberOfSet(std::string_view object, std::uint16_t type, std::string_view property,
                         std::string_view member, std::uint16_t memberType);
  KrResult ListSetMembers(std::string_view object, std::uint16_t type, std::string_view property,
                          std::vector<ObjectId>& members);

  // ---- passwords ---------------------------------------------------------------------------
  // `callerId` is the object logged in on the asking connection (0: none); one with supervisor
  // rights may set any password without the old one.
  KrResult SetObjectPassword(ObjectId callerId, std::string_view object, std::uint16_t type,
                             std::string_view oldPassword, std::string_view newPassword);
  // KR_WRONG_PASSWORD for a wrong password; an object without password takes only "".
  KrResult VerifyObjectPassword(std::string_view object, std::uint16_t type, std::string_view password,
                                ObjectId& id);

  // ---- rights ------------------------------------------------------------------------------
  // The user SUPERVISOR, or SUPERVISOR in the object's SECURITY_EQUALS.
  bool HasSupervisorRights(ObjectId id);
  KrResult GrantTrustee(const ServerPath& path, ObjectId objectId, std::uint32_t rights);
  // Rights of `userId` on the path: the union, over the user, the groups in its GROUPS_I'M_IN and
  // the objects in its SECURITY_EQUALS, of each one's assignment nearest at or above the path;
  // supervisor rights give all rights. Answers are kept until RightsGeneration moves on.
  KrResult GetEffectiveRights(ObjectId userId, const ServerPath& path, std::uint32_t& rights);
  std::vector<TrusteeEntry> ListTrustees();
  std::vector<TrusteeEntry> ListTrustees(std::uint8_t volume, std::string_view path);
  // Moves on whenever something that may change a connection's rights was written: by this
  // object, or by any other handle on the database. The server's commit counter tells that from
  // memory; where it cannot be mapped, SQLite's data version (one pragma, a read of the WAL index).
  std::uint64_t RightsGeneration();
  // The generation as last seen, without asking the database (after a GetEffectiveRights, which
  // asked it).
  std::uint64_t KnownRightsGeneration() const { return rightsGeneration_; }

  // ---- connections -------------------------------------------------------------------------
  KrResult AttachConnection(std::string_view workstation, std::uint16_t& number);
  KrResult DetachConnection(std::uint16_t number);
  KrResult LoginConnection(std::uint16_t number, std::string_view object, std::uint16_t type,
                           std::string_view password);
  KrResult GetConnection(std::uint16_t number, ConnectionEntry& connection);  // KR_BAD_STATION_NUMBER
  std::vector<ConnectionEntry> ListConnections();

  // ---- job queues --------------------------------------------------------------------------
  // `directory` is an existing folder (resolved from "SYS:SYSTEM"); the queue's own folder is
  // made inside it.
  KrResult CreateQueue(std::string_view name, std::uint16_t type, const ServerPath& directory, ObjectId& id);
  KrResult DeleteQueue(ObjectId id);  // the jobs, their files and the queue object go
  KrResult GetQueue(ObjectId id, QueueEntry& queue);
  std::vector<QueueEntry> ListQueues();
  KrResult SetQueueStatus(ObjectId id, std::uint32_t status);
  // Enters the job held, fills the server's fields of `entry` and makes its empty job file.
  KrResult CreateQueueJob(ObjectId queue, std::uint16_t connection, QueueJobBytes& entry,
                          std::uint32_t& fileHandle);
  KrResult StartQueueJob(ObjectId queue, std::uint32_t job, std::uint32_t fileHandle);
  KrResult ReadQueueJob(ObjectId queue, std::uint32_t job, QueueJobEntry& out);
  KrResult RemoveQueueJob(ObjectId queue, std::uint32_t job);
  // In the order the jobs were entered.
  KrResult ListQueueJobs(ObjectId queue, std::vector<std::uint32_t>& jobs);
  KrResult GetJobFilePath(ObjectId queue, std::uint32_t job, std::filesystem::path& path);

 private:
  friend class TServerSession;
  TServer() = default;
  // The security byte of an object's property; KR_NO_SUCH_OBJECT / KR_NO_SUCH_PROPERTY.
  KrResult PropertySecurity(std::string_view object, std::uint16_t type, std::string_view property,
                            std::uint8_t& security);
  void NoteRightsChanged();
  // The volume table, read again unless the kept one still holds.
  const std::vector<VolumeEntry>& Volumes();
  KrResult OpenAt(const std::filesystem::path& directory);
  KrResult Populate(const ServerSettings& settings, std::string_view supervisorPassword);
  KrResult AddFileServerObject(std::string_view name, const std::array<std::uint8_t, NET_ADDRESS_SIZE>& address,
                               std::uint8_t flags);
  // Row id of an object's property; KR_NO_SUCH_OBJECT / KR_NO_SUCH_PROPERTY.
  KrResult FindProperty(std::string_view object, std::uint16_t type, std::string_view property, ObjectId& id,
                        std::int64_t& propertyRow, std::uint8_t& flags);
  KrResult FindSetMember(std::string_view object, std::uint16_t type, std::string_view property,
                         std::string_view member, std::uint16_t memberType, std::int64_t& propertyRow,
                         ObjectId& memberId);
  // Runs `sql` (bound: property row, member ID) on one set; `unchanged` when it touched no row.
  KrResult ChangeSetMember(std::string_view object, std::uint16_t type, std::string_view property,
                           std::string_view member, std::uint16_t memberType, const char* sql, KrResult unchanged);
  // The members of one of the object's sets ("SECURITY_EQUALS", "GROUPS_I'M_IN").
  std::vector<ObjectId> SetMembersOf(ObjectId id, std::string_view property);
  // The host folder of a queue's job files; empty when `id` is no queue.
  std::filesystem::path QueueFolder(ObjectId id);
  static void RemoveFolder(const std::filesystem::path& folder);
  ObjectId NextObjectId();
  std::string Setting(std::string_view key);
  bool PutSetting(std::string_view key, std::string_view value);

  std::string name_;
  std::filesystem::path directory_;
  TDatabase db_;
  std::uint64_t inode_ = 0;
  // While it lasts the database file is the one of inode_, with no stat to tell.
  mutable std::uint64_t databaseWatch_ = 0;
  mutable bool databaseWatchable_ = true;
  std::int64_t dataVersion_ = -1;
  TChangeCounter commits_;  // declared after db_: unhooked before the database closes
  std::uint64_t seenCommits_ = 0;
  std::uint64_t rightsGeneration_ = 0;
  std::uint64_t cachedGeneration_ = 0;
  std::map<std::tuple<ObjectId, std::uint8_t, std::string>, std::uint32_t> rightsCache_;
  // The volume table as last read; while volumesAt_ holds, it was read at that commit count and
  // is good while no commit was made to the database since, by any process. Never kept when read
  // inside a transaction, whose rows may go back.
  std::vector<VolumeEntry> volumes_;
  std::optional<std::uint64_t> volumesAt_;
};

// ---- the network ----------------------------------------------------------------------------

// "<network root>/<NAME>", NAME upper-cased.
std::filesystem::path ServerDirectory(std::string_view name);
// Upper-cased name of a server as its directory is named; empty when the name is not one.
std::string NormaliseServerName(std::string_view name);
std::vector<std::string> ListServers();  // in name order
// The default address: a network number from the name, node 00 00 00 00 00 01, socket 04 51.
std::array<std::uint8_t, NET_ADDRESS_SIZE> DefaultServerAddress(std::string_view name);

// The six time bytes of queue entries and connection information: year minus 1900, month 1-12,
// day, hour, minute, second, in local time.
void PutNetworkTime(std::uint8_t* out, std::int64_t secondsSinceEpoch);

// Upper case as object names are kept (ASCII letters only).
std::string UpperName(std::string_view name);
bool MatchesNamePattern(std::string_view pattern, std::string_view name);

}  // namespace netos
