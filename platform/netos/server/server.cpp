// A server's database and volumes: opening and making a server, its settings (name, address,
// revision), its volume table and the resolution of server paths onto volume folders.
//
// A new server is built in a folder of its own beside the final one and renamed into place, so
// no process ever opens a half-made server. Paths on a volume resolve case-insensitively; a
// component that is "." or "..", or a symbolic link, is refused, so nothing leaves the volume.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/netos/server/internal.h"
#include "platform/netos/server/server.h"

namespace fs = std::filesystem;

namespace netos {

namespace detail {
// Each statement is IF NOT EXISTS, so running the script over a database that already has the
// tables changes nothing; a column added here would not reach an existing table. The keys carry
// rules used elsewhere: the primary key of trustees makes INSERT OR REPLACE overwrite an earlier
// assignment for the same object and path, and the AUTOINCREMENT seq of members records the order
// of adding, which SetMembersOf sorts by.
const char* const SERVER_SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS volumes(number INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS objects(
  id INTEGER PRIMARY KEY, name TEXT NOT NULL, type INTEGER NOT NULL,
  flags INTEGER NOT NULL, security INTEGER NOT NULL, UNIQUE(name, type));
CREATE TABLE IF NOT EXISTS properties(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  object_id INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
  name TEXT NOT NULL, flags INTEGER NOT NULL, security INTEGER NOT NULL, UNIQUE(object_id, name));
CREATE TABLE IF NOT EXISTS segments(
  property INTEGER NOT NULL REFERENCES properties(seq) ON DELETE CASCADE,
  number INTEGER NOT NULL, value BLOB NOT NULL, PRIMARY KEY(property, number));
CREATE TABLE IF NOT EXISTS members(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  property INTEGER NOT NULL REFERENCES properties(seq) ON DELETE CASCADE,
  member_id INTEGER NOT NULL, UNIQUE(property, member_id));
CREATE INDEX IF NOT EXISTS members_by_member ON members(member_id);
CREATE TABLE IF NOT EXISTS passwords(
  object_id INTEGER PRIMARY KEY REFERENCES objects(id) ON DELETE CASCADE, hash TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS trustees(
  object_id INTEGER NOT NULL REFERENCES objects(id) ON DELETE CASCADE,
  volume INTEGER NOT NULL, path TEXT NOT NULL, rights INTEGER NOT NULL,
  PRIMARY KEY(object_id, volume, path));
CREATE TABLE IF NOT EXISTS connections(
  number INTEGER PRIMARY KEY, workstation TEXT NOT NULL,
  user_id INTEGER NOT NULL DEFAULT 0, login_time INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS queues(
  id INTEGER PRIMARY KEY REFERENCES objects(id) ON DELETE CASCADE,
  volume INTEGER NOT NULL, directory TEXT NOT NULL,
  status INTEGER NOT NULL DEFAULT 0, next_job INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS jobs(
  queue_id INTEGER NOT NULL REFERENCES queues(id) ON DELETE CASCADE,
  number INTEGER NOT NULL, entry BLOB NOT NULL,
  file_handle INTEGER NOT NULL, started INTEGER NOT NULL DEFAULT 0,
  UNIQUE(queue_id, number));
)sql";
}  // namespace detail

namespace {

constexpr const char* DATABASE_FILE = "server.db";
constexpr const char* COMMITS_FILE = "server.commits";
constexpr const char* VOLUMES_FOLDER = "volumes";

// 0 stands for a file that cannot be examined; IsCurrent relies on that to tell a missing database
// from a replaced one.
std::uint64_t InodeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_ino) : 0;
}

// Lower-case letters fail, so a name has to be upper-cased before it is tested. Dots and slashes
// fail too, which keeps a server name to a single folder name.
bool IsServerNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Two digits per byte, high half first: 0x4F gives "4F". BytesOfHex reads this form back.
std::string HexOf(std::span<const std::uint8_t> bytes) {
  static const char* DIGITS = "0123456789ABCDEF";
  std::string out;
  for (std::uint8_t b : bytes) {
    out += DIGITS[b >> 4];
    out += DIGITS[b & 15];
  }
  return out;
}

// The text must have exactly two digits for each byte of `out`, so an empty setting fails for a
// non-empty array. On a bad digit the bytes before it have already been written, so `out` counts
// only when the result is true.
bool BytesOfHex(std::string_view hex, std::span<std::uint8_t> out) {
  if (hex.size() != out.size() * 2) return false;
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (std::size_t i = 0; i < out.size(); ++i) {
    int hi = nibble(hex[2 * i]), lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // "4F" gives hi 4 and lo 15, so 4 * 16 + 15 = 79, which is 0x4F.
    out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  return true;
}

// One name of a directory, found case-insensitively; "" when there is none.
std::string FindEntry(const fs::path& directory, std::string_view name) {
  // With an error code passed in, a directory that cannot be opened gives an empty loop and so "",
  // the same answer as a name that is not there.
  std::error_code ec;
  std::string wanted = UpperName(name);
  std::string found;
  for (const auto& entry : fs::directory_iterator(directory, ec)) {
    std::string candidate = entry.path().filename().string();
    if (candidate == name) return candidate;  // an exact match wins over a case variant
    // The first case variant is only remembered, not returned, because an exact match may still
    // come later in the directory's unspecified order.
    if (found.empty() && UpperName(candidate) == wanted) found = candidate;
  }
  return found;
}

}  // namespace

// Upper-cases the name but does not check it; Open and Create pass only names that
// NormaliseServerName has accepted.
fs::path ServerDirectory(std::string_view name) { return dos::NetworkRoot() / UpperName(name); }

// An empty result means the name is not valid. The length and characters are tested after
// upper-casing, so "fs-1" and "FS-1" both give "FS-1", while "A" is too short.
std::string NormaliseServerName(std::string_view name) {
  std::string upper = UpperName(name);
  if (upper.size() < 2 || upper.size() > OBJECT_NAME_MAX) return {};
  for (char c : upper)
    if (!IsServerNameChar(c)) return {};
  return upper;
}

std::vector<std::string> ListServers() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dos::NetworkRoot(), ec)) {
    std::string name = entry.path().filename().string();
    // A folder counts only if its name is already in normal form and it holds a database file.
    // This passes over the folders Create is still building, since their names start with a dot.
    if (NormaliseServerName(name) == name && fs::is_regular_file(entry.path() / DATABASE_FILE, ec))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::array<std::uint8_t, NET_ADDRESS_SIZE> DefaultServerAddress(std::string_view name) {
  // FNV-1a of the name: a stable network number per server, never 0.
  std::uint32_t hash = 2166136261u;
  // Hashing the upper-case name gives "fs1" and "FS1" the same address. The multiplication wraps
  // modulo 2^32, as FNV-1a needs, so the arithmetic has to stay unsigned and 32 bits wide.
  for (char c : UpperName(name)) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 16777619u;
  }
  if (hash == 0) hash = 1;
  // Value-initialised, so each byte not set below stays 0 and the result depends on the name
  // alone.
  std::array<std::uint8_t, NET_ADDRESS_SIZE> address{};
  detail::PutBigEndian32(address.data(), hash);
  address[9] = 0x01;
  address[10] = 0x04;
  address[11] = 0x51;
  return address;
}

// IsCurrent can leave a watch running between calls, so it has to be ended along with the server
// object.
TServer::~TServer() { dos::EndHostWatch(databaseWatch_); }

KrResult TServer::OpenAt(const fs::path& directory) {
  directory_ = directory;
  fs::path file = directory / DATABASE_FILE;
  std::error_code ec;
  // Tested before the database is opened, so a server that does not exist is reported as unknown
  // and not as a failure.
  if (!fs::is_regular_file(file, ec)) return KR_UNKNOWN_SERVER;
  if (!db_.Open(file, false, detail::SERVER_SCHEMA)) return KR_SERVER_FAILURE;
  // Remembers which file was opened; IsCurrent compares it with whatever file later has the same
  // path.
  inode_ = InodeOf(file);
  // The commit counter is optional. Without it RightsGeneration falls back to the database's data
  // version, and Volumes reads its table on every call.
  if (commits_.Attach(directory / COMMITS_FILE, db_.Handle())) {
    seenCommits_ = *commits_.Read();
    NoteRightsChanged();
  }
  // The name comes from the database and not from the folder. Populate writes it as its first
  // setting, so a database without one is refused.
  name_ = Setting("name");
  return name_.empty() ? KR_SERVER_FAILURE : KR_SUCCESS;
}

KrResult TServer::Open(std::string_view name, std::unique_ptr<TServer>& out) {
  // Cleared first, so after any failure the caller holds no server, not even one passed in from an
  // earlier call.
  out.reset();
  std::string normal = NormaliseServerName(name);
  if (normal.empty()) return KR_UNKNOWN_SERVER;
  std::unique_ptr<TServer> server(new TServer());
  if (KrResult rc = server->OpenAt(ServerDirectory(normal)); rc != KR_SUCCESS) return rc;
  out = std::move(server);
  return KR_SUCCESS;
}

// Tells whether the path still leads to the database file this object opened. While a watch
// reports no change the answer costs no file lookup; otherwise the inode is compared again and a
// new watch is set.
bool TServer::IsCurrent() const {
  if (databaseWatch_ != 0 && dos::HostPathUnchanged(databaseWatch_)) return true;
  const fs::path file = directory_ / DATABASE_FILE;
  // Set before the look, so a change after it ends the watch.
  dos::EndHostWatch(databaseWatch_);
  databaseWatch_ = databaseWatchable_ ? dos::WatchHostPath(file) : 0;
  // Once a watch cannot be set this stays false, and each later call goes straight to comparing
  // inodes.
  databaseWatchable_ = databaseWatch_ != 0;
  std::uint64_t now = InodeOf(file);
  if (now != 0 && now == inode_) return true;
  // The watch just set is on the replacement file. If it were kept, the next call would find it
  // unchanged and wrongly answer true.
  dos::EndHostWatch(databaseWatch_);
  databaseWatch_ = 0;
  return false;
}

// Checks all names and counts before touching the disk, fills a private folder through Populate,
// renames it into place and then introduces the new server to the others. Up to the rename, a
// failure removes the private folder and leaves nothing under the final name.
KrResult TServer::Create(const ServerSettings& settings, std::string_view supervisorPassword) {
  std::string name = NormaliseServerName(settings.name);
  if (name.empty()) return KR_INVALID_NAME;
  if (settings.revision.empty() || settings.revision.size() > 81) return KR_INVALID_PARAMETER;
  // SYS is in the list from the start, so an extra volume called "sys" is refused as a duplicate,
  // and the limit on volumes counts SYS as well.
  std::vector<std::string> volumeNames{"SYS"};
  for (const auto& extra : settings.extraVolumes) {
    std::string volume = UpperName(extra);
    if (volume.size() > VOLUME_NAME_MAX || detail::CheckName(volume, VOLUME_NAME_MAX) != KR_SUCCESS)
      return KR_INVALID_NAME;
    if (std::find(volumeNames.begin(), volumeNames.end(), volume) != volumeNames.end()) return KR_INVALID_NAME;
    volumeNames.push_back(volume);
  }
  if (volumeNames.size() > static_cast<std::size_t>(VOLUME_COUNT)) return KR_INVALID_PARAMETER;

  fs::path final = ServerDirectory(name);
  std::error_code ec;
  if (fs::exists(final, ec)) return KR_OBJECT_EXISTS;
  // The leading dot can't occur in a server name, so ListServers and Open never take this folder
  // for a server. The process ID keeps two processes making the same server out of each other's
  // folder.
  fs::path building = dos::NetworkRoot() / ("." + name + ".new-" + std::to_string(::getpid()));
  // Clears what an earlier process with the same ID may have left. It is needed because
  // create_directories returns false for a folder that already exists, which the next line treats
  // as failure.
  fs::remove_all(building, ec);
  if (!fs::create_directories(building / VOLUMES_FOLDER, ec)) return KR_SERVER_FAILURE;

  KrResult rc = KR_SUCCESS;
  {
    TServer server;
    server.directory_ = building;
    if (!server.db_.Open(building / DATABASE_FILE, true, detail::SERVER_SCHEMA)) {
      rc = KR_SERVER_FAILURE;
    } else {
      ServerSettings fixed = settings;
      fixed.name = name;
      // SYS is left out here because Populate adds it itself, ahead of the extra volumes.
      fixed.extraVolumes.assign(volumeNames.begin() + 1, volumeNames.end());
      server.name_ = name;
      rc = server.Populate(fixed, supervisorPassword);
    }
  }  // closed: the WAL is checkpointed into the file before the folder moves
  // The rename decides between two processes making the same server: a folder with content can't
  // be replaced, so the later one fails here even if both passed the earlier test for existence.
  if (rc == KR_SUCCESS && ::rename(building.c_str(), final.c_str()) != 0) rc = KR_OBJECT_EXISTS;
  if (rc != KR_SUCCESS) {
    fs::remove_all(building, ec);
    return rc;
  }

  // The servers of one network know each other as file-server objects.
  std::unique_ptr<TServer> created;
  // Opened again by name because the object that filled the database was bound to the building
  // folder, which has moved.
  if (Open(name, created) != KR_SUCCESS) return KR_SERVER_FAILURE;
  std::array<std::uint8_t, NET_ADDRESS_SIZE> ownAddress{};
  created->GetAddress(ownAddress);
  for (const auto& other : ListServers()) {
    // Populate has already given the server an object for itself, with flags 0 instead of
    // PF_DYNAMIC.
    if (other == name) continue;
    std::unique_ptr<TServer> peer;
    // A peer that can't be opened, or whose address can't be read, is passed over, so one damaged
    // server does not stop a new one from being made.
    if (Open(other, peer) != KR_SUCCESS) continue;
    std::array<std::uint8_t, NET_ADDRESS_SIZE> peerAddress{};
    if (peer->GetAddress(peerAddress) != KR_SUCCESS) continue;
    peer->AddFileServerObject(name, ownAddress, PF_DYNAMIC);
    created->AddFileServerObject(other, peerAddress, PF_DYNAMIC);
  }
  return KR_SUCCESS;
}

// Fills an empty database in order: settings, volumes with their folders, then the first objects.
// It does not clean up after a failure; Create discards the whole folder.
KrResult TServer::Populate(const ServerSettings& settings, std::string_view supervisorPassword) {
  std::array<std::uint8_t, NET_ADDRESS_SIZE> address = settings.address.value_or(DefaultServerAddress(settings.name));
  std::int64_t now = dos::NowSeconds();
  // 16777217 is 0x01000001, the same start that NextObjectId falls back on, well clear of the
  // supervisor's fixed ID.
  if (!PutSetting("name", settings.name) || !PutSetting("address", HexOf(address)) ||
      !PutSetting("revision", settings.revision) || !PutSetting("created", std::to_string(now)) ||
      !PutSetting("next_id", "16777217") || !PutSetting("next_handle", "1"))
    return KR_SERVER_FAILURE;
  std::uint8_t number = 0;
  // AddVolume commits a transaction of its own, so the volumes are already stored when the
  // transaction for the objects begins.
  if (KrResult rc = AddVolume("SYS", &number); rc != KR_SUCCESS) return rc;
  // The folders every server's SYS volume has: queues live in SYSTEM, users' mail in MAIL.
  for (const char* folder : {"SYSTEM", "PUBLIC", "LOGIN", "MAIL"}) {
    std::error_code ec;
    fs::create_directory(directory_ / VOLUMES_FOLDER / "SYS" / folder, ec);
    if (ec) return KR_SERVER_FAILURE;
  }
  // A file server starts from its own start-up command file; installs add their lines to it.
  {
    std::ofstream startup(directory_ / VOLUMES_FOLDER / "SYS" / "SYSTEM" / "AUTOEXEC.KCF", std::ios::binary);
    startup << "file server name " << settings.name << "\r\n";
    // Flushing here brings a failed write to light; the destructor would close the file without
    // reporting it.
    if (!startup.flush()) return KR_SERVER_FAILURE;
  }
  for (const auto& volume : settings.extraVolumes)
    if (KrResult rc = AddVolume(volume); rc != KR_SUCCESS) return rc;

  // SUPERVISOR takes the fixed ID 1; every other object gets the next one from `next_id`.
  {
    // Inserted directly so that no ID is drawn from the counter. The literal type 1 has to equal
    // OT_USER, since the steps below look the object up by that type.
    TStatement st(db_, "INSERT INTO objects(id, name, type, flags, security) VALUES(?, 'SUPERVISOR', 1, 0, 0x33)");
    if (!st.Bind(1, static_cast<std::int64_t>(SUPERVISOR_ID)).Run()) return KR_SERVER_FAILURE;
  }
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  // A braced list is evaluated from left to right, which the steps need: an object before its
  // properties, a property before its members. A failed step does not stop those after it; the
  // loop below returns the first failure before Commit is reached. SetObjectPassword asks for no
  // old password here because none is stored yet.
  KrResult steps[] = {
      CreateObject("EVERYONE", OT_GROUP, 0, 0x31),
      DefineProperty("EVERYONE", OT_GROUP, "GROUP_MEMBERS", PF_SET, 0x31),
      DefineProperty("SUPERVISOR", OT_USER, "GROUPS_I'M_IN", PF_SET, 0x31),
      DefineProperty("SUPERVISOR", OT_USER, "SECURITY_EQUALS", PF_SET, 0x32),
      AddObjectToSet("EVERYONE", OT_GROUP, "GROUP_MEMBERS", "SUPERVISOR", OT_USER),
      AddObjectToSet("SUPERVISOR", OT_USER, "GROUPS_I'M_IN", "EVERYONE", OT_GROUP),
      AddObjectToSet("SUPERVISOR", OT_USER, "SECURITY_EQUALS", "EVERYONE", OT_GROUP),
      SetObjectPassword(SUPERVISOR_ID, "SUPERVISOR", OT_USER, "", supervisorPassword),
      AddFileServerObject(settings.name, address, 0),
  };
  for (KrResult rc : steps)
    if (rc != KR_SUCCESS) return rc;
  return tx.Commit() ? KR_SUCCESS : KR_SERVER_FAILURE;
}

// Can be repeated for the same server: an object or property that is already there is accepted,
// and the address is written again.
KrResult TServer::AddFileServerObject(std::string_view name, const std::array<std::uint8_t, NET_ADDRESS_SIZE>& address,
                                      std::uint8_t flags) {
  KrResult rc = CreateObject(name, OT_FILE_SERVER, flags, 0x40);
  if (rc != KR_SUCCESS && rc != KR_OBJECT_EXISTS) return rc;
  rc = DefineProperty(name, OT_FILE_SERVER, "NET_ADDRESS", flags, 0x40);
  if (rc != KR_SUCCESS && rc != KR_PROPERTY_EXISTS) return rc;
  // The address fills the start of the segment and the rest stays zero.
  SegmentValue value{};
  std::copy(address.begin(), address.end(), value.begin());
  return WritePropertySegment(name, OT_FILE_SERVER, "NET_ADDRESS", 1, value, false);
}

// A missing key and an empty value look the same to the caller, so a setting that must exist is
// tested for being empty.
std::string TServer::Setting(std::string_view key) {
  TStatement st(db_, "SELECT value FROM settings WHERE key = ?");
  st.Bind(1, key);
  return st.Step() ? st.Text(0) : std::string();
}

bool TServer::PutSetting(std::string_view key, std::string_view value) {
  TStatement st(db_, "INSERT OR REPLACE INTO settings(key, value) VALUES(?, ?)");
  return st.Bind(1, key).Bind(2, value).Run();
}

KrResult TServer::GetAddress(std::array<std::uint8_t, NET_ADDRESS_SIZE>& address) {
  address.fill(0);
  return BytesOfHex(Setting("address"), address) ? KR_SUCCESS : KR_SERVER_FAILURE;
}

KrResult TServer::GetDescription(ServerDescription& description) {
  description = {};
  description.revision = Setting("revision");
  if (description.revision.empty()) return KR_SERVER_FAILURE;
  description.company = "Kelvaro";
  std::string created = Setting("created");
  // strtoll gives 0 when there is no number to read, so a missing creation time shows as the start
  // of the epoch.
  const std::tm tm = dos::LocalTime(std::strtoll(created.c_str(), nullptr, 10));
  char date[40];
  // tm_mon counts from 0 and tm_year from 1900, so a month of 0 prints as 1 and a year of 105 as
  // 05.
  std::snprintf(date, sizeof date, "%d/%d/%02d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year % 100);
  description.revisionDate = date;
  description.copyright = "(C) Copyright Kelvaro. All rights reserved.";
  return KR_SUCCESS;
}

std::vector<VolumeEntry> TServer::ListVolumes() { return Volumes(); }

// Returns the kept table while the commit count is the one it was read at. The reference is to the
// member itself, so a later call may refill it; FindVolume and GetVolume copy the entry they
// return.
const std::vector<VolumeEntry>& TServer::Volumes() {
  // Read before the table: a commit after this look moves the count on past what is kept.
  const std::optional<std::uint64_t> commits = commits_.Read();
  if (commits && volumesAt_ == commits) return volumes_;
  // Dropped before the refill, so a read that fails part way leaves a table that is not taken as
  // current next time.
  volumesAt_.reset();
  volumes_.clear();
  TStatement st(db_, "SELECT number, name FROM volumes ORDER BY number");
  while (st.Step()) {
    VolumeEntry v;
    v.number = static_cast<std::uint8_t>(st.Int(0));
    v.name = st.Text(1);
    v.hostRoot = directory_ / VOLUMES_FOLDER / v.name;
    volumes_.push_back(std::move(v));
  }
  // Rows read inside a transaction may include changes not yet committed. A rollback would undo
  // them without a commit to move the count, so such a table is not kept.
  if (commits && !st.Failed() && !db_.InTransaction()) volumesAt_ = commits;
  return volumes_;
}

KrResult TServer::FindVolume(std::string_view name, VolumeEntry& volume) {
  // AddVolume stores names in upper case, so upper-casing the request is enough to ignore case.
  std::string upper = UpperName(name);
  for (const auto& v : Volumes())
    if (v.name == upper) {
      volume = v;
      return KR_SUCCESS;
    }
  return KR_NO_SUCH_VOLUME;
}

KrResult TServer::GetVolume(int number, VolumeEntry& volume) {
  if (number < 0 || number >= VOLUME_COUNT) return KR_NO_SUCH_VOLUME;
  for (const auto& v : Volumes())
    if (v.number == number) {
      volume = v;
      return KR_SUCCESS;
    }
  return KR_NO_SUCH_VOLUME;
}

KrResult TServer::AddVolume(std::string_view name, std::uint8_t* number) {
  std::string upper = UpperName(name);
  if (KrResult rc = detail::CheckName(upper, VOLUME_NAME_MAX); rc != KR_SUCCESS) return rc;
  // Begun before the test for the name and the choice of number, so that both belong to the same
  // transaction as the insert.
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  {
    TStatement exists(db_, "SELECT 1 FROM volumes WHERE name = ?");
    if (exists.Bind(1, upper).Step()) return KR_OBJECT_EXISTS;
  }
  // The lowest free number: SYS, made first, is always 0.
  int free = 0;
  {
    // Walks the numbers in order for as long as they match the count: with 0, 1 and 3 in use, it
    // stops at 3 with `free` at 2.
    TStatement st(db_, "SELECT number FROM volumes ORDER BY number");
    while (st.Step() && st.Int(0) == free) ++free;
  }
  if (free >= VOLUME_COUNT) return KR_INVALID_PARAMETER;
  std::error_code ec;
  // The folder is made before the row, so a committed volume has a folder to point to. One that is
  // already there is accepted.
  fs::create_directories(directory_ / VOLUMES_FOLDER / upper, ec);
  if (ec) return KR_SERVER_FAILURE;
  TStatement st(db_, "INSERT INTO volumes(number, name) VALUES(?, ?)");
  // The insert makes the kept table out of date, so the next call to Volumes has to read it again.
  volumesAt_.reset();
  if (!st.Bind(1, free).Bind(2, upper).Run() || !tx.Commit()) return KR_SERVER_FAILURE;
  if (number != nullptr) *number = static_cast<std::uint8_t>(free);
  return KR_SUCCESS;
}

// Splits at the first colon: "SYS:PUBLIC\A" becomes volume SYS and path "PUBLIC\A". "SYS:" alone
// means the volume's root, while a path with no colon or no volume name is refused.
KrResult TServer::ResolvePath(std::string_view serverPath, bool mustExist, ServerPath& out) {
  std::size_t colon = serverPath.find(':');
  if (colon == std::string_view::npos || colon == 0) return KR_INVALID_PATH;
  VolumeEntry volume;
  if (KrResult rc = FindVolume(serverPath.substr(0, colon), volume); rc != KR_SUCCESS) return rc;
  return ResolveOnVolume(volume.number, serverPath.substr(colon + 1), mustExist, out);
}

// Walks the path one name at a time, building the host path and the server path side by side. On
// failure `out` may hold the part walked so far, so it is meaningful only on success.
KrResult TServer::ResolveOnVolume(std::uint8_t number, std::string_view path, bool mustExist, ServerPath& out) {
  out = {};
  VolumeEntry volume;
  if (KrResult rc = GetVolume(number, volume); rc != KR_SUCCESS) return rc;
  out.volume = number;
  out.hostPath = volume.hostRoot;
  out.exists = true;
  out.isDirectory = true;
  std::size_t start = 0;
  // Each round moves `start` one past the separator. For "A\B", of length 3, the parts begin at 0
  // and 2, and `start` then becomes 4, which ends the loop.
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view part = path.substr(start, end - start);
    start = end + 1;
    // Leading, doubled and trailing separators give empty parts, so "\A\\B\" resolves like "A\B".
    if (part.empty()) continue;
    if (part == "." || part == "..") return KR_INVALID_PATH;
    if (!out.exists || !out.isDirectory) return KR_INVALID_PATH;  // only the last name may be missing
    std::string found = FindEntry(out.hostPath, part);
    // An existing name keeps its spelling on the host, which a case-sensitive file system needs; a
    // new name is put in upper case.
    std::string name = found.empty() ? UpperName(part) : found;
    out.hostPath /= name;
    if (!out.path.empty()) out.path += '\\';
    // Upper case whatever the host's spelling, because trustee rows and the rights cache compare
    // this path as plain text.
    out.path += UpperName(name);
    struct stat st {};
    // lstat looks at the entry itself; stat would follow a symbolic link, and the test below would
    // never see one.
    if (found.empty() || ::lstat(out.hostPath.c_str(), &st) != 0) {
      out.exists = false;
      out.isDirectory = false;
      continue;
    }
    if (S_ISLNK(st.st_mode)) return KR_INVALID_PATH;
    out.isDirectory = S_ISDIR(st.st_mode);
  }
  if (mustExist && !out.exists) return KR_INVALID_PATH;
  return KR_SUCCESS;
}

// Hands out the stored number and writes back the next one. These are separate statements, so the
// caller should hold a transaction around the call to keep IDs distinct.
ObjectId TServer::NextObjectId() {
  std::int64_t next = db_.QueryInt("SELECT value FROM settings WHERE key = 'next_id'", 0x01000001);
  PutSetting("next_id", std::to_string(next + 1));
  return static_cast<ObjectId>(next);
}

}  // namespace netos
