// Passwords and rights: salted password hashes, supervisor equivalence, trustee assignments and
// the effective rights they give.
//
// A password is kept only as libsodium's argon2id string (salt, cost and hash); the clear text
// lives in the caller's buffer for the length of one call and is bound to no statement. Rights on
// a path are, for the user, its groups and each object in its SECURITY_EQUALS, the assignment
// nearest at or above the path; supervisor rights, held or equivalent, give every right. Answers
// are cached per user and path until anything is written to the database.
#include <sodium.h>

#include "platform/netos/server/internal.h"
#include "platform/netos/server/server.h"

namespace netos {

namespace {

constexpr std::size_t PASSWORD_MAX = 128;
// Cost kept modest: installs create many users in one run, and the server is on the same host.
constexpr unsigned long long HASH_OPS = 2;
constexpr std::size_t HASH_MEMORY = 8u << 20;

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// A view may be empty with no data behind it; libsodium always gets a real pointer.
const char* BytesOf(std::string_view text) { return text.empty() ? "" : text.data(); }

bool HashPassword(std::string_view password, std::string& hash) {
  char out[crypto_pwhash_STRBYTES];
  if (!SodiumReady() || crypto_pwhash_str(out, BytesOf(password), password.size(), HASH_OPS, HASH_MEMORY) != 0)
    return false;
  hash = out;
  sodium_memzero(out, sizeof out);
  return true;
}

bool PasswordMatches(const std::string& hash, std::string_view password) {
  return SodiumReady() && crypto_pwhash_str_verify(hash.c_str(), BytesOf(password), password.size()) == 0;
}

// The path and each folder above it, nearest first, the volume root ("") last.
std::vector<std::string> PathAndParents(const std::string& path) {
  std::vector<std::string> out;
  std::string current = path;
  while (!current.empty()) {
    out.push_back(current);
    std::size_t slash = current.rfind('\\');
    current = slash == std::string::npos ? std::string() : current.substr(0, slash);
  }
  out.emplace_back();
  return out;
}

}  // namespace

KrResult TServer::SetObjectPassword(ObjectId callerId, std::string_view object, std::uint16_t type,
                                    std::string_view oldPassword, std::string_view newPassword) {
  if (newPassword.size() > PASSWORD_MAX || oldPassword.size() > PASSWORD_MAX) return KR_INVALID_PARAMETER;
  ObjectEntry entry;
  if (KrResult rc = LookupObject(object, type, entry); rc != KR_SUCCESS) return rc;
  std::string current;
  {
    TStatement st(db_, "SELECT hash FROM passwords WHERE object_id = ?");
    if (st.Bind(1, static_cast<std::int64_t>(entry.id)).Step()) current = st.Text(0);
    if (st.Failed()) return KR_SERVER_FAILURE;
  }
  if (!current.empty()) {
    if (PasswordMatches(current, newPassword)) return KR_PASSWORD_NOT_UNIQUE;
    if (!HasSupervisorRights(callerId) && !PasswordMatches(current, oldPassword)) return KR_WRONG_PASSWORD;
  }
  std::string hash;
  if (!HashPassword(newPassword, hash)) return KR_SERVER_FAILURE;
  TStatement st(db_, "INSERT OR REPLACE INTO passwords(object_id, hash) VALUES(?, ?)");
  return st.Bind(1, static_cast<std::int64_t>(entry.id)).Bind(2, hash).Run() ? KR_SUCCESS : KR_SERVER_FAILURE;
}

KrResult TServer::VerifyObjectPassword(std::string_view object, std::uint16_t type, std::string_view password,
                                       ObjectId& id) {
  id = 0;
  ObjectEntry entry;
  if (KrResult rc = LookupObject(object, type, entry); rc != KR_SUCCESS) return rc;
  TStatement st(db_, "SELECT hash FROM passwords WHERE object_id = ?");
  bool hasPassword = st.Bind(1, static_cast<std::int64_t>(entry.id)).Step();
  if (st.Failed()) return KR_SERVER_FAILURE;
  bool ok = hasPassword ? PasswordMatches(st.Text(0), password) : password.empty();
  if (!ok) return KR_WRONG_PASSWORD;
  id = entry.id;
  return KR_SUCCESS;
}

std::vector<ObjectId> TServer::SetMembersOf(ObjectId id, std::string_view property) {
  std::vector<ObjectId> out;
  TStatement st(db_,
                "SELECT m.member_id FROM members m JOIN properties p ON p.seq = m.property "
                "WHERE p.object_id = ? AND p.name = ? ORDER BY m.seq");
  st.Bind(1, static_cast<std::int64_t>(id)).Bind(2, property);
  while (st.Step()) out.push_back(static_cast<ObjectId>(st.Int(0)));
  return out;
}

bool TServer::HasSupervisorRights(ObjectId id) {
  if (id == 0) return false;
  if (id == SUPERVISOR_ID) return true;
  for (ObjectId equal : SetMembersOf(id, "SECURITY_EQUALS"))
    if (equal == SUPERVISOR_ID) return true;
  return false;
}

void TServer::NoteRightsChanged() {
  ++rightsGeneration_;
  rightsCache_.clear();
}

std::uint64_t TServer::RightsGeneration() {
  if (std::optional<std::uint64_t> commits = commits_.Read()) {
    if (*commits != seenCommits_) {
      seenCommits_ = *commits;
      NoteRightsChanged();
    }
    return rightsGeneration_;
  }
  std::int64_t version = db_.DataVersion();
  if (version != dataVersion_ || version < 0) {
    dataVersion_ = version;
    NoteRightsChanged();
  }
  return rightsGeneration_;
}

KrResult TServer::GrantTrustee(const ServerPath& path, ObjectId objectId, std::uint32_t rights) {
  if (!path.exists) return KR_INVALID_PATH;
  ObjectEntry entry;
  if (KrResult rc = GetObject(objectId, entry); rc != KR_SUCCESS) return rc;
  TStatement st(db_, "INSERT OR REPLACE INTO trustees(object_id, volume, path, rights) VALUES(?, ?, ?, ?)");
  if (!st.Bind(1, static_cast<std::int64_t>(objectId)).Bind(2, path.volume).Bind(3, path.path).Bind(4, rights).Run())
    return KR_SERVER_FAILURE;
  NoteRightsChanged();
  return KR_SUCCESS;
}

KrResult TServer::GetEffectiveRights(ObjectId userId, const ServerPath& path, std::uint32_t& rights) {
  rights = 0;
  if (!path.exists) return KR_INVALID_PATH;
  if (userId == 0) return KR_SUCCESS;
  if (RightsGeneration() != cachedGeneration_) {
    rightsCache_.clear();
    cachedGeneration_ = rightsGeneration_;
  }
  auto key = std::make_tuple(userId, path.volume, path.path);
  if (auto it = rightsCache_.find(key); it != rightsCache_.end()) {
    rights = it->second;
    return KR_SUCCESS;
  }
  if (HasSupervisorRights(userId)) {
    rights = RIGHTS_ALL;
  } else {
    std::vector<ObjectId> identities = SetMembersOf(userId, "SECURITY_EQUALS");
    for (ObjectId group : SetMembersOf(userId, "GROUPS_I'M_IN")) identities.push_back(group);
    identities.push_back(userId);
    std::vector<std::string> candidates = PathAndParents(path.path);
    TStatement st(db_, "SELECT rights FROM trustees WHERE object_id = ? AND volume = ? AND path = ?");
    for (ObjectId identity : identities) {
      for (const auto& candidate : candidates) {
        st.Bind(1, static_cast<std::int64_t>(identity)).Bind(2, path.volume).Bind(3, candidate);
        bool found = st.Step();
        if (found) rights |= static_cast<std::uint32_t>(st.Int(0));
        if (st.Failed()) return KR_SERVER_FAILURE;
        st.Reset();
        if (found) break;
      }
    }
    if (rights & RIGHT_SUPERVISOR) rights = RIGHTS_ALL;
  }
  rightsCache_[key] = rights;
  return KR_SUCCESS;
}

std::vector<TrusteeEntry> TServer::ListTrustees(std::uint8_t volume, std::string_view path) {
  std::vector<TrusteeEntry> out;
  for (auto& t : ListTrustees())
    if (t.volume == volume && t.path == path) out.push_back(std::move(t));
  return out;
}

std::vector<TrusteeEntry> TServer::ListTrustees() {
  std::vector<TrusteeEntry> out;
  TStatement st(db_, "SELECT object_id, volume, path, rights FROM trustees ORDER BY volume, path, object_id");
  while (st.Step()) {
    TrusteeEntry t;
    t.objectId = static_cast<ObjectId>(st.Int(0));
    t.volume = static_cast<std::uint8_t>(st.Int(1));
    t.path = st.Text(2);
    t.rights = static_cast<std::uint32_t>(st.Int(3));
    out.push_back(std::move(t));
  }
  return out;
}

}  // namespace netos
