// The object database: objects, their properties, item values in 128-byte segments and set
// members.
//
// Names arrive in any case and are kept upper case. An item's segments run from 1 without gaps;
// a set keeps its members in the order they were added and renders them as segments of 32 IDs.
// Removing an object removes its properties, its password, its trustee assignments and every
// set membership that names it, so no set ever holds a dangling ID.
#include <algorithm>

#include "platform/netos/server/internal.h"
#include "platform/netos/server/server.h"

namespace netos {

namespace {

// Cursor value that starts a scan. It is turned into -1 for the query, so that "greater than" lets
// even a key of 0 through.
constexpr std::uint32_t SCAN_START = 0xFFFFFFFF;
// An ID takes four bytes, so a 128-byte segment holds 32.
constexpr std::size_t IDS_PER_SEGMENT = SEGMENT_SIZE / 4;

// Column positions follow OBJECT_COLUMNS; a column added or moved there has to be matched here.
void ReadObjectRow(const TStatement& st, ObjectEntry& object) {
  object.id = static_cast<ObjectId>(st.Int(0));
  object.name = st.Text(1);
  object.type = static_cast<std::uint16_t>(st.Int(2));
  object.flags = static_cast<std::uint8_t>(st.Int(3));
  object.security = static_cast<std::uint8_t>(st.Int(4));
  object.hasProperties = st.Int(5) != 0;
}

// Shared head of the object queries. It ends in a blank so that a WHERE clause can be appended
// directly, and its EXISTS column gives hasProperties without a second query.
constexpr const char* OBJECT_COLUMNS =
    "SELECT id, name, type, flags, security, EXISTS(SELECT 1 FROM properties p WHERE p.object_id = objects.id) "
    "FROM objects ";

}  // namespace

// An object is identified by name and type together, so the same name may exist once under each
// type. CreateQueue calls this with its own transaction open, so the transaction here has to work
// nested inside another.
KrResult TServer::CreateObject(std::string_view name, std::uint16_t type, std::uint8_t flags, std::uint8_t security,
                               ObjectId* id) {
  std::string upper = UpperName(name);
  if (KrResult rc = detail::CheckName(upper, OBJECT_NAME_MAX); rc != KR_SUCCESS) return rc;
  // The lookups take this type to mean any type, so no object may be stored with it.
  if (type == OT_WILD) return KR_WILDCARD_NOT_ALLOWED;
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  {
    // Runs inside the transaction, so the check and the insert belong together. The block ends the
    // query before the insert starts.
    TStatement exists(db_, "SELECT 1 FROM objects WHERE name = ? AND type = ?");
    if (exists.Bind(1, upper).Bind(2, type).Step()) return KR_OBJECT_EXISTS;
    if (exists.Failed()) return KR_SERVER_FAILURE;
  }
  ObjectId newId = NextObjectId();
  TStatement st(db_, "INSERT INTO objects(id, name, type, flags, security) VALUES(?, ?, ?, ?, ?)");
  if (!st.Bind(1, static_cast<std::int64_t>(newId)).Bind(2, upper).Bind(3, type).Bind(4, flags).Bind(5, security).Run() ||
      !tx.Commit())
    return KR_SERVER_FAILURE;
  // Callers that don't need the ID pass null. A failed call leaves the caller's value as it was.
  if (id != nullptr) *id = newId;
  return KR_SUCCESS;
}

// Turns a name into an object row; most calls that take a name go through here. A wildcard is
// reported as one, but a name that is otherwise malformed gives KR_NO_SUCH_OBJECT, since
// CreateObject could never have stored it. Type 65535 matches every type, and the lowest ID wins
// when several objects share the name.
KrResult TServer::LookupObject(std::string_view name, std::uint16_t type, ObjectEntry& object) {
  object = {};
  std::string upper = UpperName(name);
  if (KrResult rc = detail::CheckName(upper, OBJECT_NAME_MAX); rc == KR_WILDCARD_NOT_ALLOWED) return rc;
  else if (rc != KR_SUCCESS) return KR_NO_SUCH_OBJECT;
  TStatement st(db_, std::string(OBJECT_COLUMNS) + "WHERE name = ? AND (type = ? OR ? = 65535) ORDER BY id");
  // The type is bound twice: once to compare, once to test for the any-type value.
  st.Bind(1, upper).Bind(2, type).Bind(3, type);
  if (!st.Step()) return st.Failed() ? KR_SERVER_FAILURE : KR_NO_SUCH_OBJECT;
  ReadObjectRow(st, object);
  return KR_SUCCESS;
}

KrResult TServer::GetObject(ObjectId id, ObjectEntry& object) {
  object = {};
  TStatement st(db_, std::string(OBJECT_COLUMNS) + "WHERE id = ?");
  st.Bind(1, static_cast<std::int64_t>(id));
  if (!st.Step()) return st.Failed() ? KR_SERVER_FAILURE : KR_NO_SUCH_OBJECT;
  ReadObjectRow(st, object);
  return KR_SUCCESS;
}

// Deletes by hand only the memberships that name the object in other sets; what the object itself
// owns is left to go with its row. Both deletes share one transaction, so a failure cannot leave
// half of them done.
KrResult TServer::RemoveObject(std::string_view name, std::uint16_t type) {
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  ObjectEntry object;
  if (KrResult rc = LookupObject(name, type, object); rc != KR_SUCCESS) return rc;
  // Tested by ID after the lookup, so it holds however the object was named, also when it was
  // found through the any-type value.
  if (object.id == SUPERVISOR_ID) return KR_NO_DELETE_PRIVILEGE;
  std::filesystem::path queueFolder = QueueFolder(object.id);  // gone with the row below
  TStatement members(db_, "DELETE FROM members WHERE member_id = ?");
  TStatement row(db_, "DELETE FROM objects WHERE id = ?");
  if (!members.Bind(1, static_cast<std::int64_t>(object.id)).Run() ||
      !row.Bind(1, static_cast<std::int64_t>(object.id)).Run() || !tx.Commit())
    return KR_SERVER_FAILURE;
  NoteRightsChanged();
  // Files can't be rolled back, so the folder goes only after the commit. For an object that is no
  // queue the path is empty and nothing is removed.
  RemoveFolder(queueFolder);
  return KR_SUCCESS;
}

// One step of a scan that keeps no state on the server: lastId is the cursor. With objects 5, 7
// and 9, a cursor of 5 and a pattern that only 9 matches, the call returns 9 and sets lastId to 9;
// the next call ends with KR_NO_SUCH_OBJECT and leaves the cursor alone. Objects removed between
// calls don't upset it, because the query asks for greater IDs and not for a position.
KrResult TServer::ScanObjects(std::string_view pattern, std::uint16_t type, ObjectId& lastId, ObjectEntry& object) {
  object = {};
  std::string upper = pattern.empty() ? std::string("*") : UpperName(pattern);
  // Widened to 64 bits so that an ID with its top bit set stays positive and sorts after the
  // smaller ones.
  std::int64_t after = lastId == SCAN_START ? -1 : static_cast<std::int64_t>(lastId);
  TStatement st(db_, std::string(OBJECT_COLUMNS) + "WHERE id > ? AND (type = ? OR ? = 65535) ORDER BY id");
  st.Bind(1, after).Bind(2, type).Bind(3, type);
  while (st.Step()) {
    // The pattern is applied here and not in the SQL, so scans follow the same wildcard rules as
    // MatchesNamePattern.
    if (!MatchesNamePattern(upper, st.Text(1))) continue;
    ReadObjectRow(st, object);
    lastId = object.id;
    return KR_SUCCESS;
  }
  return st.Failed() ? KR_SERVER_FAILURE : KR_NO_SUCH_OBJECT;
}

KrResult TServer::SetObjectSecurity(std::string_view name, std::uint16_t type, std::uint8_t security) {
  ObjectEntry object;
  if (KrResult rc = LookupObject(name, type, object); rc != KR_SUCCESS) return rc;
  TStatement st(db_, "UPDATE objects SET security = ? WHERE id = ?");
  return st.Bind(1, security).Bind(2, static_cast<std::int64_t>(object.id)).Run() ? KR_SUCCESS : KR_SERVER_FAILURE;
}

// Resolves object and property names to the row number that segments and members refer to. `id` is
// filled as soon as the object is found, even when the property is not; DefineProperty relies on
// that to insert the new property under the right object.
KrResult TServer::FindProperty(std::string_view object, std::uint16_t type, std::string_view property, ObjectId& id,
                               std::int64_t& propertyRow, std::uint8_t& flags) {
  ObjectEntry entry;
  if (KrResult rc = LookupObject(object, type, entry); rc != KR_SUCCESS) return rc;
  id = entry.id;
  std::string upper = UpperName(property);
  if (KrResult rc = detail::CheckName(upper, PROPERTY_NAME_MAX); rc == KR_WILDCARD_NOT_ALLOWED) return rc;
  else if (rc != KR_SUCCESS) return KR_NO_SUCH_PROPERTY;
  TStatement st(db_, "SELECT seq, flags FROM properties WHERE object_id = ? AND name = ?");
  st.Bind(1, static_cast<std::int64_t>(entry.id)).Bind(2, upper);
  if (!st.Step()) return st.Failed() ? KR_SERVER_FAILURE : KR_NO_SUCH_PROPERTY;
  propertyRow = st.Int(0);
  flags = static_cast<std::uint8_t>(st.Int(1));
  return KR_SUCCESS;
}

KrResult TServer::PropertySecurity(std::string_view object, std::uint16_t type, std::string_view property,
                                   std::uint8_t& security) {
  ObjectId id = 0;
  std::int64_t row = 0;
  std::uint8_t flags = 0;
  if (KrResult rc = FindProperty(object, type, property, id, row, flags); rc != KR_SUCCESS) return rc;
  TStatement st(db_, "SELECT security FROM properties WHERE seq = ?");
  // FindProperty has just seen this row, so its absence now is reported as a server failure and
  // not as a missing property.
  if (!st.Bind(1, row).Step()) return KR_SERVER_FAILURE;
  security = static_cast<std::uint8_t>(st.Int(0));
  return KR_SUCCESS;
}

// Creates the property without a value. An item gets its first segment from WritePropertySegment,
// a set its members from AddObjectToSet.
KrResult TServer::DefineProperty(std::string_view object, std::uint16_t type, std::string_view property,
                                 std::uint8_t flags, std::uint8_t security) {
  std::string upper = UpperName(property);
  // Checked before FindProperty, which reports a malformed name as KR_NO_SUCH_PROPERTY. Below,
  // that result is the go-ahead to insert, so a bad name would otherwise be stored.
  if (KrResult rc = detail::CheckName(upper, PROPERTY_NAME_MAX); rc != KR_SUCCESS) return rc;
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  ObjectId id = 0;
  std::int64_t row = 0;
  std::uint8_t existing = 0;
  KrResult rc = FindProperty(object, type, upper, id, row, existing);
  if (rc == KR_SUCCESS) return KR_PROPERTY_EXISTS;
  // Only a missing property lets the insert go on. A missing object or a database error is passed
  // back as it is.
  if (rc != KR_NO_SUCH_PROPERTY) return rc;
  TStatement st(db_, "INSERT INTO properties(object_id, name, flags, security) VALUES(?, ?, ?, ?)");
  // Flag bits other than these two are dropped without an error.
  if (!st.Bind(1, static_cast<std::int64_t>(id)).Bind(2, upper).Bind(3, flags & (PF_SET | PF_DYNAMIC)).Bind(4, security).Run() ||
      !tx.Commit())
    return KR_SERVER_FAILURE;
  return KR_SUCCESS;
}

// Works like ScanObjects with `sequence` as the cursor, but reads on past the first match to learn
// whether another follows. With properties 3, 5 and 8 of which 3 and 8 match, a fresh scan returns
// 3, skips 5, and stops at 8 with moreProperties set; the cursor becomes 3, so 8 is returned next
// time.
KrResult TServer::ScanProperties(std::string_view object, std::uint16_t type, std::string_view pattern,
                                 std::uint32_t& sequence, PropertyEntry& property) {
  property = {};
  ObjectEntry entry;
  if (KrResult rc = LookupObject(object, type, entry); rc != KR_SUCCESS) return rc;
  std::string upper = pattern.empty() ? std::string("*") : UpperName(pattern);
  std::int64_t after = sequence == SCAN_START ? -1 : static_cast<std::int64_t>(sequence);
  // The value test looks for segments and for members, so one query serves items and sets alike. A
  // set without members counts as having no value.
  TStatement st(db_,
                "SELECT seq, name, flags, security, "
                "EXISTS(SELECT 1 FROM segments s WHERE s.property = p.seq) OR "
                "EXISTS(SELECT 1 FROM members m WHERE m.property = p.seq) "
                "FROM properties p WHERE object_id = ? AND seq > ? ORDER BY seq");
  st.Bind(1, static_cast<std::int64_t>(entry.id)).Bind(2, after);
  bool found = false;
  while (st.Step()) {
    if (!MatchesNamePattern(upper, st.Text(1))) continue;
    if (found) {
      property.moreProperties = true;
      break;
    }
    found = true;
    property.sequence = static_cast<std::uint32_t>(st.Int(0));
    property.name = st.Text(1);
    property.flags = static_cast<std::uint8_t>(st.Int(2));
    property.security = static_cast<std::uint8_t>(st.Int(3));
    property.hasValue = st.Int(4) != 0;
  }
  if (st.Failed()) return KR_SERVER_FAILURE;
  if (!found) return KR_NO_SUCH_PROPERTY;
  // The cursor moves only on success; a caller may repeat a failed call with the same value.
  sequence = property.sequence;
  return KR_SUCCESS;
}

// Gives both kinds of property the same 128-byte view: an item's segment is read as stored, a
// set's is built from its member list on every call. The buffer is zeroed first, so whatever a
// short segment does not fill reads as zeros.
KrResult TServer::ReadPropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                                      int segment, SegmentValue& value, bool& more, std::uint8_t& flags) {
  value.fill(0);
  more = false;
  flags = 0;
  ObjectId id = 0;
  std::int64_t row = 0;
  if (KrResult rc = FindProperty(object, type, property, id, row, flags); rc != KR_SUCCESS) return rc;
  // Must come before the set branch, where segment 0 would turn into a huge unsigned offset. A
  // missing property is still reported ahead of a bad segment number.
  if (segment < 1) return KR_NO_SUCH_SEGMENT;
  if (flags & PF_SET) {
    std::vector<ObjectId> members;
    TStatement st(db_, "SELECT member_id FROM members WHERE property = ? ORDER BY seq");
    st.Bind(1, row);
    while (st.Step()) members.push_back(static_cast<ObjectId>(st.Int(0)));
    if (st.Failed()) return KR_SERVER_FAILURE;
    // With 40 members, segment 1 starts at 0, holds 32 IDs and sets `more`; segment 2 starts at 32
    // and holds the last 8; segment 3 would start at 64 and is refused. An empty set has not even
    // a segment 1.
    std::size_t first = static_cast<std::size_t>(segment - 1) * IDS_PER_SEGMENT;
    if (first >= members.size()) return KR_NO_SUCH_SEGMENT;
    std::size_t count = std::min(IDS_PER_SEGMENT, members.size() - first);
    for (std::size_t i = 0; i < count; ++i) detail::PutBigEndian32(value.data() + 4 * i, members[first + i]);
    more = first + count < members.size();
    return KR_SUCCESS;
  }
  // `more` comes from whether the next number exists, which is enough because an item's segments
  // have no gaps.
  TStatement st(db_,
                "SELECT value, EXISTS(SELECT 1 FROM segments n WHERE n.property = s.property AND n.number = s.number + 1) "
                "FROM segments s WHERE property = ? AND number = ?");
  st.Bind(1, row).Bind(2, segment);
  if (!st.Step()) return st.Failed() ? KR_SERVER_FAILURE : KR_NO_SUCH_SEGMENT;
  std::vector<std::uint8_t> stored = st.Blob(0);
  // Copies no more than the buffer holds, whatever the length of the stored blob.
  std::copy_n(stored.begin(), std::min(stored.size(), SEGMENT_SIZE), value.begin());
  more = st.Int(1) != 0;
  return KR_SUCCESS;
}

// Count, write and cut share one transaction, so a reader never finds a new last segment with old
// ones still behind it.
KrResult TServer::WritePropertySegment(std::string_view object, std::uint16_t type, std::string_view property,
                                       int segment, const SegmentValue& value, bool more) {
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  ObjectId id = 0;
  std::int64_t row = 0;
  std::uint8_t flags = 0;
  if (KrResult rc = FindProperty(object, type, property, id, row, flags); rc != KR_SUCCESS) return rc;
  if (flags & PF_SET) return KR_NOT_ITEM_PROPERTY;
  std::int64_t count = 0;
  {
    // Without gaps the count is also the highest segment number. With 3 stored, segments 1 to 4
    // may be written and 5 is refused, which is what keeps the numbering whole.
    TStatement st(db_, "SELECT COUNT(*) FROM segments WHERE property = ?");
    if (!st.Bind(1, row).Step()) return KR_SERVER_FAILURE;
    count = st.Int(0);
  }
  // Segments are written in order: the next one, or one that is there already.
  if (segment < 1 || segment > count + 1) return KR_NO_SUCH_SEGMENT;
  TStatement put(db_, "INSERT OR REPLACE INTO segments(property, number, value) VALUES(?, ?, ?)");
  if (!put.Bind(1, row).Bind(2, segment).BindBlob(3, value).Run()) return KR_SERVER_FAILURE;
  // Without `more` this segment becomes the last: writing segment 2 of 5 this way deletes 3, 4 and
  // 5. With `more` set, later segments stay until they are overwritten or cut.
  if (!more) {
    TStatement cut(db_, "DELETE FROM segments WHERE property = ? AND number > ?");
    if (!cut.Bind(1, row).Bind(2, segment).Run()) return KR_SERVER_FAILURE;
  }
  return tx.Commit() ? KR_SUCCESS : KR_SERVER_FAILURE;
}

// Common first half of the membership calls. The property's kind is tested before the member is
// looked up, so an item property gives KR_NOT_SET_PROPERTY even if the member does not exist.
// KR_NO_SUCH_OBJECT may mean either the owner or the member.
KrResult TServer::FindSetMember(std::string_view object, std::uint16_t type, std::string_view property,
                                std::string_view member, std::uint16_t memberType, std::int64_t& propertyRow,
                                ObjectId& memberId) {
  ObjectId id = 0;
  std::uint8_t flags = 0;
  if (KrResult rc = FindProperty(object, type, property, id, propertyRow, flags); rc != KR_SUCCESS) return rc;
  if (!(flags & PF_SET)) return KR_NOT_SET_PROPERTY;
  ObjectEntry entry;
  if (KrResult rc = LookupObject(member, memberType, entry); rc != KR_SUCCESS) return rc;
  memberId = entry.id;
  return KR_SUCCESS;
}

// Runs one membership change for both adding and removing. `sql` must take the property row as its
// first parameter and the member's ID as its second; `unchanged` is the answer when the statement
// touches no row.
KrResult TServer::ChangeSetMember(std::string_view object, std::uint16_t type, std::string_view property,
                                  std::string_view member, std::uint16_t memberType, const char* sql,
                                  KrResult unchanged) {
  TTransaction tx(db_);
  if (!tx.Began()) return KR_SERVER_FAILURE;
  std::int64_t row = 0;
  ObjectId memberId = 0;
  if (KrResult rc = FindSetMember(object, type, property, member, memberType, row, memberId); rc != KR_SUCCESS)
    return rc;
  TStatement st(db_, sql);
  if (!st.Bind(1, row).Bind(2, static_cast<std::int64_t>(memberId)).Run()) return KR_SERVER_FAILURE;
  // Leaves without a commit, as nothing was written, and without announcing a change of rights.
  if (db_.Changes() == 0) return unchanged;
  if (!tx.Commit()) return KR_SERVER_FAILURE;
  NoteRightsChanged();
  return KR_SUCCESS;
}

// A pair that is there already is ignored by the insert, so zero changed rows means "already a
// member". This depends on the table holding each pair of property and member only once.
KrResult TServer::AddObjectToSet(std::string_view object, std::uint16_t type, std::string_view property,
                                 std::string_view member, std::uint16_t memberType) {
  return ChangeSetMember(object, type, property, member, memberType,
                         "INSERT OR IGNORE INTO members(property, member_id) VALUES(?, ?)", KR_ALREADY_MEMBER);
}

KrResult TServer::RemoveObjectFromSet(std::string_view object, std::uint16_t type, std::string_view property,
                                      std::string_view member, std::uint16_t memberType) {
  return ChangeSetMember(object, type, property, member, memberType,
                         "DELETE FROM members WHERE property = ? AND member_id = ?", KR_NO_SUCH_MEMBER);
}

// Looks only at the set's own entries: a group listed in the set does not make that group's
// members belong to it.
KrResult TServer::IsMemberOfSet(std::string_view object, std::uint16_t type, std::string_view property,
                                std::string_view member, std::uint16_t memberType) {
  std::int64_t row = 0;
  ObjectId memberId = 0;
  if (KrResult rc = FindSetMember(object, type, property, member, memberType, row, memberId); rc != KR_SUCCESS)
    return rc;
  TStatement st(db_, "SELECT 1 FROM members WHERE property = ? AND member_id = ?");
  if (st.Bind(1, row).Bind(2, static_cast<std::int64_t>(memberId)).Step()) return KR_SUCCESS;
  return st.Failed() ? KR_SERVER_FAILURE : KR_NO_SUCH_MEMBER;
}

// Returns the whole set at once in the order ReadPropertySegment uses, so the 33rd entry here is
// the first ID of segment 2.
KrResult TServer::ListSetMembers(std::string_view object, std::uint16_t type, std::string_view property,
                                 std::vector<ObjectId>& members) {
  members.clear();
  ObjectId id = 0;
  std::int64_t row = 0;
  std::uint8_t flags = 0;
  if (KrResult rc = FindProperty(object, type, property, id, row, flags); rc != KR_SUCCESS) return rc;
  if (!(flags & PF_SET)) return KR_NOT_SET_PROPERTY;
  TStatement st(db_, "SELECT member_id FROM members WHERE property = ? ORDER BY seq");
  st.Bind(1, row);
  while (st.Step()) members.push_back(static_cast<ObjectId>(st.Int(0)));
  return st.Failed() ? KR_SERVER_FAILURE : KR_SUCCESS;
}

}  // namespace netos
