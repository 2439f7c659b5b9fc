// A workstation's network client: its connections to servers, the user logged in on each, the
// current and the primary connection, and its drive mappings, kept in
// "<workstation root>/netclient.db" so that every process of the workstation finds the
// attachment and the mappings another process made.
//
// Invariants kept here:
// - one connection per server; its ID (1-50) is the workstation's, its number the server's, and a
//   connection whose number the server no longer knows is dropped when next used;
// - the primary connection is the first one attached while none was primary; when it is
//   detached the lowest remaining ID takes its place;
// - every mapping row has a platform/dos network drive of the same letter, made with MapDrive and
//   removed with UnmapDrive, and a detached connection takes its mappings with it;
// - "VOL:" paths of platform/dos resolve on the current (else the primary) connection's server,
//   through the resolver this client registers on first use;
// - the DOS layer learns a mapped drive's rights from DriveRights, the rights hook this client
//   registers: the effective rights of the mapping's connection's user, kept per connection until
//   the server's rights generation moves on (a login, a trustee or a set changed anywhere).
//
// The client is one per process and workstation root (tests that move KV_WORKSTATION get a fresh
// one); every call takes its lock, which callers that use the returned server hold through Lock().
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/netos/database.h"
#include "platform/netos/results.h"
#include "platform/netos/server/server.h"
#include "platform/netos/server/session.h"

namespace netos {

inline constexpr std::uint16_t MAX_CLIENT_CONNECTIONS = 50;
inline constexpr char FIRST_NETWORK_LETTER = 'F';  // "first free" mappings start here

struct ClientConnection {
  std::uint16_t id = 0;
  std::string server;
  std::uint16_t number = 0;  // on the server
  ObjectId userId = 0;
};

struct DriveMapping {
  char letter = 0;
  std::uint16_t connection = 0;
  std::uint8_t volume = 0;
  std::string path;  // on the volume, empty for its root
};

// The directory handle of a mapped letter, as the client library hands it out.
inline std::uint8_t DirectoryHandleOf(char letter) { return static_cast<std::uint8_t>(letter - 'A' + 1); }

class TWorkstationClient {
 public:
  // This process's client for dos::WorkstationRoot().
  static TWorkstationClient& Get();
  std::unique_lock<std::recursive_mutex> Lock();

  // KR_ALREADY_ATTACHED, with the existing ID, when there is a connection to that server.
  KrResult Attach(std::string_view server, std::uint16_t& id);
  KrResult Detach(std::uint16_t id);
  KrResult Login(std::uint16_t id, std::string_view user, std::uint16_t type, std::string_view password);
  KrResult FindConnection(std::string_view server, std::uint16_t& id);
  KrResult GetConnection(std::uint16_t id, ClientConnection& connection);
  std::vector<ClientConnection> ListConnections();
  KrResult UseConnection(std::uint16_t id);
  std::uint16_t CurrentConnection();  // the chosen one, else the primary, else 0
  std::uint16_t PrimaryConnection();  // 0 when none

  // The server of a live connection (the pointer stays valid while the lock is held).
  KrResult ServerOf(std::uint16_t id, TServer*& server, ClientConnection* connection = nullptr);
  // The checked face of a live connection's server: what the client faces call.
  KrResult SessionOf(std::uint16_t id, std::optional<TServerSession>& session, ClientConnection* connection = nullptr);

  // The rights of a mapped drive's connection in one of its directories, for platform/dos; none
  // for a mapping this client did not make.
  std::optional<std::uint32_t> DriveRights(const dos::RightsRequest& request);

  // A path of a call: "X:\PATH" of a mapped letter, "SERVER/VOL:PATH", "VOL:PATH", or a relative
  // path under a directory handle (1-26, the mapped letters).
  KrResult ResolveNetworkPath(std::uint16_t id, std::uint8_t directoryHandle, std::string_view path, bool mustExist,
                              TServer*& server, ServerPath& out);

  // Maps `letter` (0: the first free from F) to a directory of the connection's server. The
  // mapping lasts for this process's run (it is let go once the process has ended), unless the
  // process keeps its mappings for the workstation, as the login script's commands do.
  static void KeepMappingsForWorkstation(bool keep);
  KrResult MapDrive(std::uint16_t id, std::string_view path, char& letter);
  KrResult UnmapDrive(char letter);
  KrResult QueryDrive(char letter, DriveMapping& mapping);
  std::vector<DriveMapping> ListMappings();

 private:
  explicit TWorkstationClient(std::filesystem::path root);
  static dos::MapLife MappingLife();
  bool EnsureOpen();
  KrResult OpenServer(std::string_view name, TServer*& server);
  KrResult DropConnectionLocked(const ClientConnection& connection);
  bool SetSetting(std::string_view key, std::int64_t value);
  std::int64_t SettingOf(std::string_view key);
  std::optional<std::filesystem::path> ResolveVolume(std::string_view volume);
  std::string MappingTag(std::uint16_t id) const;

  // What DriveRights keeps between calls: per letter the mapping it saw, per connection the
  // server and user it found and the rights generation they were found in.
  struct TRightsMapping {
    std::string tag;
    std::filesystem::path root;
    DriveMapping mapping;
  };
  struct TRightsConnection {
    std::string server;
    ObjectId user = 0;
    std::uint64_t generation = 0;
  };
  const DriveMapping* RightsMappingOf(const dos::RightsRequest& request);
  // The live server and user of a connection, and the rights generation they were found in.
  TServer* RightsServerOf(std::uint16_t id, ObjectId& user, std::uint64_t& generation);

  std::array<std::optional<TRightsMapping>, 26> rightsMappings_;
  std::map<std::uint16_t, TRightsConnection> rightsConnections_;
  std::recursive_mutex mutex_;
  std::filesystem::path root_;
  TDatabase db_;
  std::map<std::string, std::unique_ptr<TServer>> servers_;
};

}  // namespace netos
