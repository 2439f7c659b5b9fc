// The workstation's client state in netclient.db and the drive mappings it keeps in step with
// platform/dos.
//
// Changes that touch a server and the client database run inside one client transaction, so two
// processes of a workstation attaching to one server at once end with one connection: the second
// waits for the first and then finds its row.
#include "platform/netos/client/workstation_client.h"

#include <algorithm>
#include <atomic>

#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace fs = std::filesystem;

namespace netos {

namespace {

// Deleting a connection does not remove its mappings by itself, since the tables have no foreign
// key, so DropConnectionLocked deletes both. UNIQUE on server holds a workstation to one
// connection per server. A new row starts with user_id 0, because Attach inserts none.
constexpr const char* CLIENT_SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS connections(
  id INTEGER PRIMARY KEY, server TEXT NOT NULL UNIQUE, number INTEGER NOT NULL,
  user_id INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS mappings(
  letter TEXT PRIMARY KEY, connection INTEGER NOT NULL, volume INTEGER NOT NULL, path TEXT NOT NULL);
)sql";

// Marks a drive in the DOS layer as made by this client. DriveRights gives no opinion on a drive
// whose tag starts otherwise.
constexpr const char* TAG_PREFIX = "netos:";

// One switch for the whole process, not one per client; atomic because it is set and read without
// a client's mutex.
std::atomic<bool> g_keepMappings{false};

// Accepts upper case only, so callers fold with UpperLetter first. A zero letter fails here too,
// which is why MapDrive, where zero asks for a free letter, tests for it separately.
bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
char UpperLetter(char c) { return dos::ToUpperAscii(c); }

// Reads by column position: a SELECT used with it must list id, server, number, user_id in that
// order.
void ReadConnectionRow(const TStatement& st, ClientConnection& c) {
  c.id = static_cast<std::uint16_t>(st.Int(0));
  c.server = st.Text(1);
  c.number = static_cast<std::uint16_t>(st.Int(2));
  c.userId = static_cast<ObjectId>(st.Int(3));
}

// Also reads by position: letter, connection, volume, path. An empty letter text becomes 0 instead
// of being indexed.
void ReadMappingRow(const TStatement& st, DriveMapping& m) {
  std::string letter = st.Text(0);
  m.letter = letter.empty() ? 0 : letter[0];
  m.connection = static_cast<std::uint16_t>(st.Int(1));
  m.volume = static_cast<std::uint8_t>(st.Int(2));
  m.path = st.Text(3);
}

// Leading separators of `rest` are dropped, so a rooted directory still lands under the mapping's
// base: "DATA" and "\SUB" give "DATA\SUB". If either side is empty, the other is returned without
// a joining backslash.
std::string JoinPath(const std::string& base, std::string_view rest) {
  while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
  if (base.empty()) return std::string(rest);
  if (rest.empty()) return base;
  return base + "\\" + std::string(rest);
}

// Installed when the program links this client, before it touches a drive: a drive that another
// process mapped is checked from the first operation on.
[[maybe_unused]] const bool g_rightsHookInstalled = [] {
  // Looks the client up at every request instead of capturing one, so it follows the workstation
  // root in force at that moment.
  dos::SetRightsHook([](const dos::RightsRequest& request) { return TWorkstationClient::Get().DriveRights(request); });
  return true;
}();

}  // namespace

// Hands out one client per workstation root, made at the first request for it. The registry mutex
// guards only the map and the resolver flag; each client's state is guarded by its own mutex.
TWorkstationClient& TWorkstationClient::Get() {
  static std::mutex registry;
  // Kept: callers may hold one. By the root's text: asked for at every operation on a drive, and a
  // path compares name by name.
  static std::map<std::string, std::unique_ptr<TWorkstationClient>, std::less<>> clients;
  static bool resolverSet = false;
  fs::path root = dos::WorkstationRoot();
  std::lock_guard lock(registry);
  if (!resolverSet) {
    resolverSet = true;
    // The lambda calls Get() itself, and the registry mutex is not recursive, so the resolver must
    // not run while it is being installed here.
    dos::SetVolumeResolver([](std::string_view volume) { return Get().ResolveVolume(volume); });
  }
  auto found = clients.find(root.native());
  if (found == clients.end())
    found = clients.emplace(root.native(), std::unique_ptr<TWorkstationClient>(new TWorkstationClient(root))).first;
  return *found->second;
}

// Opens nothing; the database waits for the first EnsureOpen.
TWorkstationClient::TWorkstationClient(fs::path root) : root_(std::move(root)) {}

// Recursive because the methods lock and then call each other: SessionOf calls ServerOf, which
// calls GetConnection, and each takes the lock. A plain mutex would deadlock on the second step.
std::unique_lock<std::recursive_mutex> TWorkstationClient::Lock() { return std::unique_lock(mutex_); }

// Opens the database at first use and costs only the IsOpen test afterwards. SetSetting, SettingOf
// and DropConnectionLocked do not call it, so their callers must have done so.
bool TWorkstationClient::EnsureOpen() {
  return db_.IsOpen() || db_.Open(root_ / "netclient.db", true, CLIENT_SCHEMA);
}

void TWorkstationClient::KeepMappingsForWorkstation(bool keep) { g_keepMappings.store(keep); }

// Read when a drive is mapped, so the switch has to be set before the MapDrive calls it should
// govern.
dos::MapLife TWorkstationClient::MappingLife() {
  return g_keepMappings.load() ? dos::MapLife::Workstation : dos::MapLife::ThisRun;
}

// Ties a DOS drive to its connection row: id 3 gives "netos:3". QueryDrive, DropConnectionLocked
// and RightsMappingOf compare it to tell whether a letter still belongs to the connection they
// know.
std::string TWorkstationClient::MappingTag(std::uint16_t id) const { return TAG_PREFIX + std::to_string(id); }

// The key is the primary key, so REPLACE overwrites an earlier value instead of adding a second
// row.
bool TWorkstationClient::SetSetting(std::string_view key, std::int64_t value) {
  TStatement st(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)");
  return st.Bind(1, key).Bind(2, value).Run();
}

// A missing key and a failed query both read as 0. For "current" and "primary" that means no
// connection, since Attach numbers ids from 1.
std::int64_t TWorkstationClient::SettingOf(std::string_view key) {
  TStatement st(db_, "SELECT value FROM settings WHERE key = ?");
  return st.Bind(1, key).Step() ? st.Int(0) : 0;
}

// Reuses the open server while it is still current, otherwise opens it anew. The pointer handed
// out is owned by servers_ and lasts only until that entry is replaced or erased, so it should not
// be kept beyond the client lock.
KrResult TWorkstationClient::OpenServer(std::string_view name, TServer*& server) {
  server = nullptr;
  std::string key = UpperName(name);
  auto it = servers_.find(key);
  if (it != servers_.end() && it->second->IsCurrent()) {
    server = it->second.get();
    return KR_SUCCESS;
  }
  std::unique_ptr<TServer> opened;
  if (KrResult rc = TServer::Open(key, opened); rc != KR_SUCCESS) {
    // The entry found above is stale at this point; dropping it keeps a failed reopen from leaving
    // it behind.
    if (it != servers_.end()) servers_.erase(it);
    return rc;
  }
  // Taken before the move, which empties `opened` but leaves the server object where it is.
  server = opened.get();
  servers_[key] = std::move(opened);
  return KR_SUCCESS;
}

// Answers from the local row alone and does not ask whether the server still knows the connection;
// ServerOf does that.
KrResult TWorkstationClient::GetConnection(std::uint16_t id, ClientConnection& connection) {
  auto lock = Lock();
  connection = {};
  if (!EnsureOpen()) return KR_SERVER_FAILURE;
  TStatement st(db_, "SELECT id, server, number, user_id FROM connections WHERE id = ?");
  // No row and a failed query both end Step, so Failed() separates an unknown id from a database
  // error.
  if (!st.Bind(1, id).Step()) return st.Failed() ? KR_SERVER_FAILURE : KR_INVALID_CONNECTION;
  ReadConnectionRow(st, connection);
  return KR_SUCCESS;
}

// Lists the local rows unchecked against their servers. An unopenable database gives an empty
// list, the same as having no connections.
std::vector<ClientConnection> TWorkstationClient::ListConnections() {
  auto lock = Lock();
  std::vector<ClientConnection> out;
  if (!EnsureOpen()) return out;
  TStatement st(db_, "SELECT id, server, number, user_id FROM connections ORDER BY id");
  while (st.Step()) {
    ClientConnection c;
    ReadConnectionRow(st, c);
    out.push_back(std::move(c));
  }
  return out;
}

// Forgets a connection on the workstation's side: its drives, mapping rows, own row and its place
// in the settings. The caller holds the lock and an open transaction and commits; the drives are
// unmapped in the DOS layer at once, outside that transaction.
KrResult TWorkstationClient::DropConnectionLocked(const ClientConnection& connection) {
  // Collected first, so the SELECT is finished before rows of the same table are deleted.
  std::vector<char> letters;
  {
    TStatement st(db_, "SELECT letter FROM mappings WHERE connection = ?");
    st.Bind(1, connection.id);
    while (st.Step()) letters.push_back(st.Text(0).c_str()[0]);
  }
  for (char letter : letters) {
    auto drive = dos::QueryDrive(letter);
    // The letter may by now be a local drive or belong to another connection; only a drive still
    // carrying this connection's tag is removed.
    if (drive && drive->network && drive->tag == MappingTag(connection.id)) dos::UnmapDrive(letter);
  }
  TStatement maps(db_, "DELETE FROM mappings WHERE connection = ?");
  TStatement row(db_, "DELETE FROM connections WHERE id = ?");
  if (!maps.Bind(1, connection.id).Run() || !row.Bind(1, connection.id).Run()) return KR_SERVER_FAILURE;
  // With "current" at 0, CurrentConnection falls back to the primary connection.
  if (SettingOf("current") == connection.id && !SetSetting("current", 0)) return KR_SERVER_FAILURE;
  if (SettingOf("primary") == connection.id) {
    // Runs after the row is deleted, so it sees only the survivors: dropping 1 out of 1 and 3
    // makes 3 the primary, and dropping the last one leaves 0.
    std::int64_t next = db_.QueryInt("SELECT MIN(id) FROM connections", 0);
    if (!SetSetting("primary", next)) return KR_SERVER_FAILURE;
  }
  return KR_SUCCESS;
}

// Turns a client connection id into its open server after checking both sides. Most other
// operations go through here, so it is also where stale local rows are discarded and the stored
// user is brought up to date.
KrResult TWorkstationClient::ServerOf(std::uint16_t id, TServer*& server, ClientConnection* out) {
  auto lock = Lock();
  server = nullptr;
  ClientConnection connection;
  if (KrResult rc = GetConnection(id, connection); rc != KR_SUCCESS) return rc;
  // A connection the server no longer knows (it was remade, or detached us) is gone here too.
  KrResult rc = OpenServer(connection.server, server);
  ConnectionEntry onServer;
  if (rc == KR_SUCCESS) rc = server->GetConnection(connection.number, onServer);
  // The number alone proves nothing: the server may have given it to another workstation since, so
  // the workstation recorded there must be this root.
  if (rc == KR_SUCCESS && onServer.workstation != root_.string()) rc = KR_BAD_STATION_NUMBER;
  if (rc != KR_SUCCESS) {
    server = nullptr;
    // A server failure does not show that the connection is gone, so the local row is kept. Other
    // errors drop it.
    if (rc == KR_SERVER_FAILURE) return rc;
    TTransaction tx(db_);
    // The caller gets KR_INVALID_CONNECTION whether or not the clean-up is committed; a row left
    // behind meets the same check at its next use.
    if (tx.Began() && DropConnectionLocked(connection) == KR_SUCCESS) tx.Commit();
    return KR_INVALID_CONNECTION;
  }
  if (onServer.userId != connection.userId) {
    connection.userId = onServer.userId;  // logged in or out by another process
    TStatement st(db_, "UPDATE connections SET user_id = ? WHERE id = ?");
    st.Bind(1, static_cast<std::int64_t>(onServer.userId)).Bind(2, id).Run();
  }
  if (out != nullptr) *out = connection;
  return KR_SUCCESS;
}

KrResult TWorkstationClient::SessionOf(std::uint16_t id, std::optional<TServerSession>& session,
                                       ClientConnection* out) {
  auto lock = Lock();
  session.reset();
  TServer* server = nullptr;
  ClientConnection connection;
  if (KrResult rc = ServerOf(id, server, &connection); rc != KR_SUCCESS) return rc;
  // The session takes the server's own connection number, not the client's id; the two are
  // numbered independently.
  session.emplace(*server, connection.number);
  if (out != nullptr) *out = connection;
  return KR_SUCCESS;
}

// Keeps one mapping per letter so that rights checks need not query the database each time. The
// drive must be 'A' to 'Z', since it is the index: 'D' gives slot 3. The returned pointer refers
// into that slot and is good only until the slot is refilled.
const DriveMapping* TWorkstationClient::RightsMappingOf(const dos::RightsRequest& request) {
  auto& kept = rightsMappings_[static_cast<std::size_t>(request.drive - 'A')];
  // Both tag and root must match: a letter remapped to another directory of the same connection
  // keeps its tag but changes its root.
  if (kept && kept->tag == request.tag && kept->root == request.root) return &kept->mapping;
  kept.reset();
  DriveMapping mapping;
  if (QueryDrive(request.drive, mapping) != KR_SUCCESS || MappingTag(mapping.connection) != request.tag) return nullptr;
  kept = TRightsMapping{std::string(request.tag), request.root, mapping};
  return &kept->mapping;
}

// The fast path skips ServerOf while the remembered server is still current. The generation
// returned is the one noted when the connection was last examined, which lets DriveRights notice
// later changes.
TServer* TWorkstationClient::RightsServerOf(std::uint16_t id, ObjectId& user, std::uint64_t& generation) {
  auto kept = rightsConnections_.find(id);
  if (kept != rightsConnections_.end()) {
    auto open = servers_.find(kept->second.server);
    if (open != servers_.end() && open->second->IsCurrent()) {
      user = kept->second.user;
      generation = kept->second.generation;
      return open->second.get();
    }
    // The server was closed or replaced, so the remembered user can no longer be relied on and
    // ServerOf examines the connection afresh.
    rightsConnections_.erase(kept);
  }
  TServer* server = nullptr;
  ClientConnection connection;
  if (ServerOf(id, server, &connection) != KR_SUCCESS) return nullptr;
  user = connection.userId;
  generation = server->RightsGeneration();
  rightsConnections_[id] = TRightsConnection{connection.server, user, generation};
  return server;
}

// Returns nullopt for a drive that is not this client's, 0 when nothing may be done or the answer
// cannot be found, and the effective rights otherwise. Drive 0 means a directory on a named
// volume, reached through the current connection.
std::optional<std::uint32_t> TWorkstationClient::DriveRights(const dos::RightsRequest& request) {
  auto lock = Lock();
  std::uint16_t id = 0;
  ServerPath path;
  path.exists = true;
  path.isDirectory = true;
  if (request.drive != 0) {
    if (!request.tag.starts_with(TAG_PREFIX)) return std::nullopt;
    const DriveMapping* mapping = RightsMappingOf(request);
    if (mapping == nullptr) return 0;  // a mapping of ours whose connection is gone
    id = mapping->connection;
    path.volume = mapping->volume;
    path.path = JoinPath(mapping->path, request.directory);
  } else {
    id = CurrentConnection();
    path.path = std::string(request.directory);
  }
  ObjectId user = 0;
  std::uint64_t generation = 0;
  TServer* server = id == 0 ? nullptr : RightsServerOf(id, user, generation);
  if (server == nullptr) return 0;
  // A volume name can be turned into its number only by the server, so this waits until the server
  // is known.
  if (request.drive == 0) {
    VolumeEntry volume;
    if (server->FindVolume(request.volume, volume) != KR_SUCCESS) return 0;
    path.volume = volume.number;
  }
  std::uint32_t rights = 0;
  if (server->GetEffectiveRights(user, path, rights) != KR_SUCCESS) return 0;
  // Asking the rights read the database's generation: when it moved on since the connection was
  // looked at, the user on it may have changed too, and the connection is looked at again.
  if (server->KnownRightsGeneration() != generation) {
    // Without the erase, RightsServerOf would return the remembered user again. If the entry was
    // noted at generation 7 and the server now knows 8, the connection is re-read and the rights
    // are asked once more, for whoever is logged in now.
    rightsConnections_.erase(id);
    server = RightsServerOf(id, user, generation);
    if (server == nullptr || server->GetEffectiveRights(user, path, rights) != KR_SUCCESS) return 0;
  }
  return rights;
}

// On success `id` is the new connection; with KR_ALREADY_ATTACHED it is the existing one;
// otherwise it is 0.
KrResult TWorkstationClient::Attach(std::string_view serverName, std::uint16_t& id) {
  auto lock = Lock();
  id = 0;
  std::string name = NormaliseServerName(serverName);
  if (name.empty()) return KR_UNKNOWN_SERVER;
  TServer* server = nullptr;
  if (KrResult rc = OpenServer(name, server); rc != KR_SUCCESS) return rc;
  if (!EnsureOpen()) return KR_SERVER_FAILURE;

  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  std::uint16_t existing = 0;
  if (FindConnection(name, existing) == KR_SUCCESS) {
    TServer* live = nullptr;
    // A row alone does not count as attached. If the server no longer knows the connection,
    // ServerOf drops the row and the attach goes on as a new one.
    if (ServerOf(existing, live) == KR_SUCCESS) {
      id = existing;
      return KR_ALREADY_ATTACHED;
    }
  }
  std::uint16_t free = 1;
  {
    // Finds the lowest unused id, which needs the ascending order: with 1, 2 and 4 taken, the
    // count stops at 3. With no gap it ends one past the highest, and the limit is tested below.
    TStatement st(db_, "SELECT id FROM connections ORDER BY id");
    while (st.Step() && st.Int(0) == free) ++free;
    if (st.Failed()) return KR_SERVER_FAILURE;
  }
  if (free > MAX_CLIENT_CONNECTIONS) return KR_NO_FREE_CONNECTION;
  std::uint16_t number = 0;
  if (KrResult rc = server->AttachConnection(root_.string(), number); rc != KR_SUCCESS) return rc;
  TStatement st(db_, "INSERT INTO connections(id, server, number) VALUES(?, ?, ?)");
  bool ok = st.Bind(1, free).Bind(2, name).Bind(3, number).Run();
  // The first connection becomes the primary one.
  if (ok && PrimaryConnection() == 0) ok = SetSetting("primary", free);
  if (!ok || !tx.Commit()) {
    // The server's side is not part of the client transaction, so it is undone by hand; otherwise
    // the server would hold a connection that no local row names.
    server->DetachConnection(number);
    return KR_SERVER_FAILURE;
  }
  id = free;
  return KR_SUCCESS;
}

// Starts from GetConnection, not ServerOf, so a workstation can let go of a connection whose
// server cannot be opened.
KrResult TWorkstationClient::Detach(std::uint16_t id) {
  auto lock = Lock();
  ClientConnection connection;
  if (KrResult rc = GetConnection(id, connection); rc != KR_SUCCESS) return rc;
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  if (KrResult rc = DropConnectionLocked(connection); rc != KR_SUCCESS) return rc;
  TServer* server = nullptr;
  if (OpenServer(connection.server, server) == KR_SUCCESS) {
    ConnectionEntry onServer;
    // Detaches on the server only if the number still belongs to this workstation, so that another
    // one's connection is not cut.
    if (server->GetConnection(connection.number, onServer) == KR_SUCCESS && onServer.workstation == root_.string())
      server->DetachConnection(connection.number);
  }
  return tx.Commit() ? KR_SUCCESS : KR_SERVER_FAILURE;
}

// Logs in on the server first, then copies the resulting user id into the local row. If that last
// write fails, the login on the server stands, and ServerOf corrects the row at its next use.
KrResult TWorkstationClient::Login(std::uint16_t id, std::string_view user, std::uint16_t type,
                                   std::string_view password) {
  auto lock = Lock();
  TServer* server = nullptr;
  ClientConnection connection;
  if (KrResult rc = ServerOf(id, server, &connection); rc != KR_SUCCESS) return rc;
  if (KrResult rc = server->LoginConnection(connection.number, user, type, password); rc != KR_SUCCESS) return rc;
  ConnectionEntry onServer;
  if (server->GetConnection(connection.number, onServer) != KR_SUCCESS) return KR_SERVER_FAILURE;
  TStatement st(db_, "UPDATE connections SET user_id = ? WHERE id = ?");
  return st.Bind(1, static_cast<std::int64_t>(onServer.userId)).Bind(2, id).Run() ? KR_SUCCESS : KR_SERVER_FAILURE;
}

// Finds the local row only, which may be stale; Attach follows it with ServerOf for that reason.
KrResult TWorkstationClient::FindConnection(std::string_view server, std::uint16_t& id) {
  auto lock = Lock();
  id = 0;
  if (!EnsureOpen()) return KR_SERVER_FAILURE;
  TStatement st(db_, "SELECT id FROM connections WHERE server = ?");
  if (!st.Bind(1, UpperName(server)).Step()) return st.Failed() ? KR_SERVER_FAILURE : KR_NOT_ATTACHED;
  id = static_cast<std::uint16_t>(st.Int(0));
  return KR_SUCCESS;
}

// GetConnection both requires the row to exist and opens the database that SetSetting needs.
KrResult TWorkstationClient::UseConnection(std::uint16_t id) {
  auto lock = Lock();
  ClientConnection connection;
  if (KrResult rc = GetConnection(id, connection); rc != KR_SUCCESS) return rc;
  return SetSetting("current", id) ? KR_SUCCESS : KR_SERVER_FAILURE;
}

// Prefers the chosen connection if its row still exists, then the primary one, then 0. With
// "current" at 2 but row 2 gone and 1 as primary, it returns 1 and leaves the setting as it was.
std::uint16_t TWorkstationClient::CurrentConnection() {
  auto lock = Lock();
  if (!EnsureOpen()) return 0;
  ClientConnection connection;
  auto chosen = static_cast<std::uint16_t>(SettingOf("current"));
  if (chosen != 0 && GetConnection(chosen, connection) == KR_SUCCESS) return chosen;
  return PrimaryConnection();
}

std::uint16_t TWorkstationClient::PrimaryConnection() {
  auto lock = Lock();
  if (!EnsureOpen()) return 0;
  ClientConnection connection;
  auto primary = static_cast<std::uint16_t>(SettingOf("primary"));
  return primary != 0 && GetConnection(primary, connection) == KR_SUCCESS ? primary : 0;
}

// Accepts three forms: a path without a colon, relative to the drive named by `directoryHandle`; a
// path on a mapped drive letter; and a volume path, optionally led by the server's name. Each must
// lead to the server of connection `id`.
KrResult TWorkstationClient::ResolveNetworkPath(std::uint16_t id, std::uint8_t directoryHandle, std::string_view path,
                                                bool mustExist, TServer*& server, ServerPath& out) {
  auto lock = Lock();
  out = {};
  ClientConnection connection;
  if (KrResult rc = ServerOf(id, server, &connection); rc != KR_SUCCESS) return rc;

  auto underMapping = [&](char letter, std::string_view rest) -> KrResult {
    DriveMapping mapping;
    if (QueryDrive(letter, mapping) != KR_SUCCESS) return KR_INVALID_DRIVE;
    ClientConnection owner;
    // Compares server names, so a drive that leads to a different server is refused instead of
    // being resolved on this one.
    if (GetConnection(mapping.connection, owner) != KR_SUCCESS || owner.server != connection.server)
      return KR_INVALID_PATH;
    return server->ResolveOnVolume(mapping.volume, JoinPath(mapping.path, rest), mustExist, out);
  };

  std::size_t colon = path.find(':');
  if (colon == std::string_view::npos) {
    // Handles 1 to 26 stand for drives A to Z, so 3 is C; 0 means no directory and makes a path
    // without a colon invalid.
    if (directoryHandle < 1 || directoryHandle > 26) return KR_INVALID_PATH;
    return underMapping(static_cast<char>('A' + directoryHandle - 1), path);
  }
  if (colon == 1 && IsLetter(UpperLetter(path[0]))) {
    VolumeEntry volume;  // a one-letter volume name wins only when no such drive is mapped
    DriveMapping mapping;
    // When neither a drive nor a volume of that letter exists, the path still goes to
    // underMapping, which reports KR_INVALID_DRIVE.
    if (QueryDrive(path[0], mapping) == KR_SUCCESS || server->FindVolume(path.substr(0, 1), volume) != KR_SUCCESS)
      return underMapping(UpperLetter(path[0]), path.substr(2));
  }
  std::string_view volumePath = path;
  // A separator before the colon ends a server name: in "SRV1/SYS:PUBLIC" the slash is at 4 and
  // the colon at 8, leaving "SYS:PUBLIC". In "SYS:A/B" the slash comes after the colon and belongs
  // to the path.
  if (std::size_t slash = path.find_first_of("/\\"); slash != std::string_view::npos && slash < colon) {
    if (UpperName(path.substr(0, slash)) != connection.server) return KR_INVALID_PATH;
    volumePath = path.substr(slash + 1);
  }
  return server->ResolvePath(volumePath, mustExist, out);
}

// A zero `letter` asks for a free one, and the letter taken is written back only on success. The
// target must be an existing directory.
KrResult TWorkstationClient::MapDrive(std::uint16_t id, std::string_view path, char& letter) {
  auto lock = Lock();
  TServer* server = nullptr;
  ServerPath target;
  if (path.find(':') == std::string_view::npos) return KR_INVALID_PATH;
  if (KrResult rc = ResolveNetworkPath(id, 0, path, true, server, target); rc != KR_SUCCESS) return rc;
  if (!target.isDirectory) return KR_INVALID_PATH;

  char chosen = UpperLetter(letter);
  if (chosen != 0 && !IsLetter(chosen)) return KR_INVALID_DRIVE;
  // A local drive is never covered by a mapping, while a letter that is already a network drive
  // may be mapped again.
  if (chosen != 0)
    if (auto drive = dos::QueryDrive(chosen); drive && !drive->network) return KR_NOT_NETWORK_DRIVE;

  const dos::MapLife life = MappingLife();
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  // The letter is chosen and taken in the DOS layer in one step, under the workstation's lock:
  // two processes choosing at once get two letters.
  if (chosen == 0) {
    dos::DosResult rc = dos::MapFreeDrive(FIRST_NETWORK_LETTER, target.hostPath, MappingTag(id), life, chosen);
    // Here this code means that no letter from FIRST_NETWORK_LETTER on was free, not that the
    // caller named a bad one.
    if (rc == dos::DOSERR_INVALID_DRIVE) return KR_NO_FREE_DRIVE;
    if (rc != dos::DOS_OK) return KR_INVALID_DRIVE;
  } else if (dos::MapDrive(chosen, target.hostPath, MappingTag(id), life) != dos::DOS_OK) {
    return KR_INVALID_DRIVE;
  }
  TStatement st(db_, "INSERT OR REPLACE INTO mappings(letter, connection, volume, path) VALUES(?, ?, ?, ?)");
  if (!st.Bind(1, std::string_view(&chosen, 1)).Bind(2, id).Bind(3, target.volume).Bind(4, target.path).Run() ||
      !tx.Commit()) {
    // The DOS layer does not take part in the database transaction, so the drive is removed by
    // hand when its row cannot be stored.
    dos::UnmapDrive(chosen);
    return KR_SERVER_FAILURE;
  }
  letter = chosen;
  return KR_SUCCESS;
}

// The row is deleted first but committed last: if the DOS layer refuses to unmap, the method
// returns without committing. If only the commit fails, QueryDrive later finds a row without a
// drive and removes it.
KrResult TWorkstationClient::UnmapDrive(char letter) {
  auto lock = Lock();
  letter = UpperLetter(letter);
  if (!IsLetter(letter)) return KR_INVALID_DRIVE;
  if (!EnsureOpen()) return KR_SERVER_FAILURE;
  auto drive = dos::QueryDrive(letter);
  if (!drive) return KR_INVALID_DRIVE;
  if (!drive->network) return KR_NOT_NETWORK_DRIVE;
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  TStatement st(db_, "DELETE FROM mappings WHERE letter = ?");
  if (!st.Bind(1, std::string_view(&letter, 1)).Run()) return KR_SERVER_FAILURE;
  if (dos::UnmapDrive(letter) != dos::DOS_OK) return KR_INVALID_DRIVE;
  return tx.Commit() ? KR_SUCCESS : KR_SERVER_FAILURE;
}

// Answers only when the DOS drive and the database row agree. It can also write: a row for
// connection 2 on a drive tagged "netos:5" is deleted and KR_INVALID_DRIVE returned.
KrResult TWorkstationClient::QueryDrive(char letter, DriveMapping& mapping) {
  auto lock = Lock();
  mapping = {};
  letter = UpperLetter(letter);
  if (!IsLetter(letter)) return KR_INVALID_DRIVE;
  if (!EnsureOpen()) return KR_SERVER_FAILURE;
  auto drive = dos::QueryDrive(letter);
  if (drive && !drive->network) return KR_NOT_NETWORK_DRIVE;
  TStatement st(db_, "SELECT letter, connection, volume, path FROM mappings WHERE letter = ?");
  if (!st.Bind(1, std::string_view(&letter, 1)).Step()) return st.Failed() ? KR_SERVER_FAILURE : KR_INVALID_DRIVE;
  ReadMappingRow(st, mapping);
  // The dos drive is the truth of what a letter reaches: a row without it is left over.
  if (!drive || drive->tag != MappingTag(mapping.connection)) {
    TStatement drop(db_, "DELETE FROM mappings WHERE letter = ?");
    drop.Bind(1, std::string_view(&letter, 1)).Run();
    mapping = {};
    return KR_INVALID_DRIVE;
  }
  return KR_SUCCESS;
}

// The letters are gathered before any is queried, because QueryDrive may delete rows from the
// table being read. Leftover mappings are thus dropped from the list and the database together.
std::vector<DriveMapping> TWorkstationClient::ListMappings() {
  auto lock = Lock();
  std::vector<char> letters;
  if (!EnsureOpen()) return {};
  {
    TStatement st(db_, "SELECT letter FROM mappings ORDER BY letter");
    while (st.Step()) letters.push_back(st.Text(0).c_str()[0]);
  }
  std::vector<DriveMapping> out;
  for (char letter : letters) {
    DriveMapping m;
    if (QueryDrive(letter, m) == KR_SUCCESS) out.push_back(m);
  }
  return out;
}

// Serves the resolver installed in Get(): a volume name is looked up on the current connection's
// server and answered with its host directory. No connection, an unreachable server and an unknown
// volume all give nullopt.
std::optional<fs::path> TWorkstationClient::ResolveVolume(std::string_view volume) {
  auto lock = Lock();
  std::uint16_t id = CurrentConnection();
  TServer* server = nullptr;
  if (id == 0 || ServerOf(id, server) != KR_SUCCESS) return std::nullopt;
  VolumeEntry entry;
  if (server->FindVolume(volume, entry) != KR_SUCCESS) return std::nullopt;
  return entry.hostRoot;
}

}  // namespace netos
