// The object database through the Windows client library: objects, item properties in
// segments, sets, scans, and what a new server holds.
#include <algorithm>
#include <cstring>

#include "platform/netos/tests/net_fixture.h"

namespace netos::testing {
namespace {

// Checks the object database by calling the client library as SUPERVISOR on a newly made DIST.
// Objects are addressed by name and type, and their properties hold either item bytes or sets of
// object IDs, both read in segments of 128 bytes. Most tests create an object, define a property
// on it and then write or add, because each step needs the one before. SetIds decodes the sets,
// and the local scan helpers turn repeated scan calls into lists that can be compared.
class TObjectTest : public TNetTest {
 protected:
  // The base SetUp must run first, since it creates the DIST server that the login needs.
  void SetUp() override {
    TNetTest::SetUp();
    LoginAs("DIST", "SUPERVISOR", SUPERVISOR_PASSWORD);
  }

  // A failed lookup is recorded as a test failure and gives 0, so the caller carries on.
  static std::uint32_t IdOf(std::string_view name, std::uint16_t type) {
    std::uint32_t id = 0;
    EXPECT_EQ(KrLookupObjectId(name, type, id), KR_SUCCESS) << name;
    return id;
  }

  // Decodes `count` IDs of four bytes each, high byte first: 00 01 02 03 gives 0x00010203. `count`
  // may be at most 32, as 32 * 4 fills the 128 bytes. Unused slots are decoded too and come out as
  // 0.
  static std::vector<std::uint32_t> SetIds(const std::uint8_t (&value)[128], int count) {
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < count; ++i) {
      const std::uint8_t* p = value + 4 * i;
      // The bytes are widened to unsigned 32 bits before the shift; as plain int, a high byte of
      // 0x80 or more would run into the sign bit.
      ids.push_back((std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3]);
    }
    return ids;
  }
};

TEST_F(TObjectTest, ObjectsAreCreatedOnceLookedUpInAnyCaseAndRemoved) {
  ASSERT_EQ(KrCreateObject("kelvan", OT_GROUP, 0, 0x31), KR_SUCCESS);
  EXPECT_EQ(KrCreateObject("KELVAN", OT_GROUP, 0, 0x31), KR_OBJECT_EXISTS);
  EXPECT_EQ(KrCreateObject("KELVAN", OT_USER, 0, 0x31), KR_SUCCESS) << "names are unique per type only";
  std::uint32_t group = IdOf("Kelvan", OT_GROUP);
  // The two KELVANs are separate objects with their own IDs, so removing the group below leaves
  // the user in place.
  EXPECT_NE(group, IdOf("KELVAN", OT_USER));

  ASSERT_EQ(KrRemoveObject("KELVAN", OT_GROUP), KR_SUCCESS);
  std::uint32_t id = 0;
  EXPECT_EQ(KrLookupObjectId("KELVAN", OT_GROUP, id), KR_NO_SUCH_OBJECT);
  EXPECT_EQ(id, 0u);
  EXPECT_EQ(KrRemoveObject("KELVAN", OT_GROUP), KR_NO_SUCH_OBJECT);
  // The caller is SUPERVISOR itself, so even full rights do not allow this removal.
  EXPECT_EQ(KrRemoveObject("SUPERVISOR", OT_USER), KR_NO_DELETE_PRIVILEGE);

  // A removed object's ID is never given to a new one.
  ASSERT_EQ(KrCreateObject("KELVAN", OT_GROUP, 0, 0x31), KR_SUCCESS);
  // `group` still holds the ID of the removed KELVAN. The same name and type get a new ID.
  EXPECT_NE(IdOf("KELVAN", OT_GROUP), group);
}

TEST_F(TObjectTest, NamesThatAreNoNamesAreRefused) {
  struct TCase {
    std::string name;
    KrResult expected;
  };
  // Object names have 1 to 47 characters, and 47 plus the terminator fill the char[48] that scans
  // return. Wildcards have a result of their own, since scans accept * and ? as patterns. A
  // leading digit and an underscore are allowed.
  const TCase cases[] = {
      {"", KR_INVALID_NAME},
      {std::string(48, 'A'), KR_INVALID_NAME},
      {std::string(47, 'A'), KR_SUCCESS},
      {"A*", KR_WILDCARD_NOT_ALLOWED},
      {"A?", KR_WILDCARD_NOT_ALLOWED},
      {"A/B", KR_INVALID_NAME},
      {"A:B", KR_INVALID_NAME},
      {std::string("A\tB"), KR_INVALID_NAME},
      {"0000BEEF_KV", KR_SUCCESS},
  };
  for (const auto& c : cases) EXPECT_EQ(KrCreateObject(c.name, OT_USER, 0, 0x31), c.expected) << "'" << c.name << "'";
  // Property names are shorter: 15 characters pass and 16 do not, which matches the char[16] of
  // the property scan.
  EXPECT_EQ(KrDefineProperty("SUPERVISOR", OT_USER, std::string(16, 'P'), 0, 0x31), KR_INVALID_NAME);
  EXPECT_EQ(KrDefineProperty("SUPERVISOR", OT_USER, std::string(15, 'P'), 0, 0x31), KR_SUCCESS);
}

TEST_F(TObjectTest, ItemValuesLiveInOrderedSegmentsWithAMoreFlag) {
  ASSERT_EQ(KrCreateObject("ALICE", OT_USER, 0, 0x31), KR_SUCCESS);
  // Flags of 0 make an item property, which holds plain bytes; PF_SET would make a set.
  ASSERT_EQ(KrDefineProperty("ALICE", OT_USER, "LOGIN_CONTROL", 0, 0x32), KR_SUCCESS);
  EXPECT_EQ(KrDefineProperty("ALICE", OT_USER, "login_control", 0, 0x32), KR_PROPERTY_EXISTS);

  std::uint8_t value[128], more = 0, flags = 0;
  EXPECT_EQ(KrReadPropertySegment("ALICE", OT_USER, "LOGIN_CONTROL", 1, value, more, flags), KR_NO_SUCH_SEGMENT)
      << "defined but never written";

  std::uint8_t first[128], second[128];
  // The two patterns run in opposite directions and differ at every index (0 against 255, 127
  // against 128), so a mixed-up segment cannot pass the comparison.
  for (int i = 0; i < 128; ++i) {
    first[i] = static_cast<std::uint8_t>(i);
    second[i] = static_cast<std::uint8_t>(255 - i);
  }
  EXPECT_EQ(KrWritePropertySegment("ALICE", OT_USER, "LOGIN_CONTROL", 2, first, 0), KR_NO_SUCH_SEGMENT)
      << "segments are written from 1 without gaps";
  // The 0xFF is the more flag: it says that another segment follows. Segment 2 is then written
  // with 0 to end the value.
  ASSERT_EQ(KrWritePropertySegment("ALICE", OT_USER, "LOGIN_CONTROL", 1, first, 0xFF), KR_SUCCESS);
  ASSERT_EQ(KrWritePropertySegment("ALICE", OT_USER, "LOGIN_CONTROL", 2, second, 0), KR_SUCCESS);

  ASSERT_EQ(KrReadPropertySegment("ALICE", OT_USER, "LOGIN_CONTROL", 1, value, more, flags), KR_SUCCESS);
  EXPECT_EQ(std::memcmp(value, first, 128), 0);
  EXPECT_EQ(more, 0xFF);
  EXPECT_EQ(flags, 0);
  ASSERT_EQ(KrReadPropertySegment("ALICE", OT_USER, "LOGIN_CONTROL", 2, value, more, flags), KR_SUCCESS);
  EXPECT_EQ(std::memcmp(value, second, 128), 0);
  EXPECT_EQ(more, 0);

  // Rewriting segment 1 as the last one drops segment 2.
  ASSERT_EQ(KrWritePropertySegment("ALICE", OT_USER, "LOGIN_CONTROL", 1, second, 0), KR_SUCCESS);
  ASSERT_EQ(KrReadPropertySegment("ALICE", OT_USER, "LOGIN_CONTROL", 1, value, more, flags), KR_SUCCESS);
  EXPECT_EQ(std::memcmp(value, second, 128), 0);
  EXPECT_EQ(more, 0);
  // The stale second half is gone, so a reader that goes on past the last segment gets an error
  // and not old bytes.
  EXPECT_EQ(KrReadPropertySegment("ALICE", OT_USER, "LOGIN_CONTROL", 2, value, more, flags), KR_NO_SUCH_SEGMENT);
}

TEST_F(TObjectTest, MissingObjectsAndPropertiesAreNamedAsSuch) {
  // MEMBERS is defined as a set so that the item write below fails on the kind of property and not
  // on a missing one.
  ASSERT_EQ(KrDefineProperty("SUPERVISOR", OT_USER, "MEMBERS", PF_SET, 0x31), KR_SUCCESS);
  std::uint8_t value[128] = {}, more = 0, flags = 0;
  struct TCase {
    const char* what;
    KrResult got;
    KrResult expected;
  };
  // The calls run while this array is being filled, in the order listed, and share the output
  // variables, so only their results are compared. Asking for SUPERVISOR as a group gives
  // KR_NO_SUCH_OBJECT because the type is part of an object's identity.
  const TCase cases[] = {
      {"read missing property",
       KrReadPropertySegment("SUPERVISOR", OT_USER, "USER_DEFAULTS", 1, value, more, flags), KR_NO_SUCH_PROPERTY},
      {"read on missing object", KrReadPropertySegment("NOBODY", OT_USER, "USER_DEFAULTS", 1, value, more, flags),
       KR_NO_SUCH_OBJECT},
      {"read with the wrong type", KrReadPropertySegment("SUPERVISOR", OT_GROUP, "MEMBERS", 1, value, more, flags),
       KR_NO_SUCH_OBJECT},
      {"write missing property", KrWritePropertySegment("SUPERVISOR", OT_USER, "NOTHING", 1, value, 0),
       KR_NO_SUCH_PROPERTY},
      {"write into a set", KrWritePropertySegment("SUPERVISOR", OT_USER, "MEMBERS", 1, value, 0),
       KR_NOT_ITEM_PROPERTY},
      {"define on missing object", KrDefineProperty("NOBODY", OT_USER, "X", 0, 0), KR_NO_SUCH_OBJECT},
      {"add to missing set", KrAddObjectToSet("SUPERVISOR", OT_USER, "NOTHING", "EVERYONE", OT_GROUP),
       KR_NO_SUCH_PROPERTY},
      {"add missing member", KrAddObjectToSet("SUPERVISOR", OT_USER, "MEMBERS", "NOBODY", OT_USER), KR_NO_SUCH_OBJECT},
      {"security of missing object", KrSetObjectSecurity("NOBODY", OT_USER, 0x31), KR_NO_SUCH_OBJECT},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST_F(TObjectTest, SetsHoldMembersOnceAndAnswerMembership) {
  ASSERT_EQ(KrCreateObject("KELVAN", OT_GROUP, 0, 0x31), KR_SUCCESS);
  ASSERT_EQ(KrDefineProperty("KELVAN", OT_GROUP, "GROUP_MEMBERS", PF_SET, 0x32), KR_SUCCESS);
  // An item property on the same group, used below to show that set calls refuse it.
  ASSERT_EQ(KrDefineProperty("KELVAN", OT_GROUP, "DESCRIPTION", 0, 0x31), KR_SUCCESS);

  // A set that is still empty answers that the member is missing, not that the property or segment
  // is.
  EXPECT_EQ(KrIsMemberOfSet("KELVAN", OT_GROUP, "GROUP_MEMBERS", "SUPERVISOR", OT_USER), KR_NO_SUCH_MEMBER);
  EXPECT_EQ(KrAddObjectToSet("KELVAN", OT_GROUP, "GROUP_MEMBERS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  // The lower-case name leads to the same object, so it counts as a duplicate.
  EXPECT_EQ(KrAddObjectToSet("KELVAN", OT_GROUP, "GROUP_MEMBERS", "supervisor", OT_USER), KR_ALREADY_MEMBER);
  EXPECT_EQ(KrIsMemberOfSet("KELVAN", OT_GROUP, "GROUP_MEMBERS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  EXPECT_EQ(KrAddObjectToSet("KELVAN", OT_GROUP, "DESCRIPTION", "SUPERVISOR", OT_USER), KR_NOT_SET_PROPERTY);
  // The kind of property decides the answer here; the call does not just say that SUPERVISOR is no
  // member.
  EXPECT_EQ(KrIsMemberOfSet("KELVAN", OT_GROUP, "DESCRIPTION", "SUPERVISOR", OT_USER), KR_NOT_SET_PROPERTY);

  EXPECT_EQ(KrRemoveObjectFromSet("KELVAN", OT_GROUP, "GROUP_MEMBERS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  // Removing a member twice is an error, so callers can tell that nothing was changed.
  EXPECT_EQ(KrRemoveObjectFromSet("KELVAN", OT_GROUP, "GROUP_MEMBERS", "SUPERVISOR", OT_USER), KR_NO_SUCH_MEMBER);
  EXPECT_EQ(KrIsMemberOfSet("KELVAN", OT_GROUP, "GROUP_MEMBERS", "SUPERVISOR", OT_USER), KR_NO_SUCH_MEMBER);
}

TEST_F(TObjectTest, SetSegmentsCarry32MemberIdsEachInOrderAdded) {
  ASSERT_EQ(KrCreateObject("BIG", OT_GROUP, 0, 0x31), KR_SUCCESS);
  ASSERT_EQ(KrDefineProperty("BIG", OT_GROUP, "GROUP_MEMBERS", PF_SET, 0x32), KR_SUCCESS);
  std::vector<std::uint32_t> added;
  // A segment holds 128 / 4 = 32 IDs, so 33 members are the fewest that spill into a second one.
  for (int i = 0; i < 33; ++i) {
    std::string name = "U" + std::to_string(i);
    ASSERT_EQ(KrCreateObject(name, OT_USER, 0, 0x31), KR_SUCCESS);
    ASSERT_EQ(KrAddObjectToSet("BIG", OT_GROUP, "GROUP_MEMBERS", name, OT_USER), KR_SUCCESS);
    added.push_back(IdOf(name, OT_USER));
  }
  std::uint8_t value[128], more = 0, flags = 0;
  ASSERT_EQ(KrReadPropertySegment("BIG", OT_GROUP, "GROUP_MEMBERS", 1, value, more, flags), KR_SUCCESS);
  EXPECT_EQ(flags, PF_SET);
  EXPECT_EQ(more, 0xFF);
  EXPECT_EQ(SetIds(value, 32), std::vector<std::uint32_t>(added.begin(), added.begin() + 32));
  ASSERT_EQ(KrReadPropertySegment("BIG", OT_GROUP, "GROUP_MEMBERS", 2, value, more, flags), KR_SUCCESS);
  EXPECT_EQ(more, 0);
  // Only one ID is left for segment 2, and the slot after it reads 0, which marks the end of the
  // members.
  EXPECT_EQ(SetIds(value, 2), (std::vector<std::uint32_t>{added[32], 0}));

  // A removed object leaves every set that held it.
  ASSERT_EQ(KrRemoveObject("U0", OT_USER), KR_SUCCESS);
  ASSERT_EQ(KrReadPropertySegment("BIG", OT_GROUP, "GROUP_MEMBERS", 1, value, more, flags), KR_SUCCESS);
  // The IDs behind U0 move up one place: U1 is now first and U32, formerly alone in segment 2,
  // takes the last slot. The 32 that remain fit one segment, so the more flag falls to 0.
  EXPECT_EQ(SetIds(value, 32), std::vector<std::uint32_t>(added.begin() + 1, added.end()));
  EXPECT_EQ(more, 0);
}

TEST_F(TObjectTest, ObjectScanWalksIdsByPatternAndTypeUntilNoSuchObject) {
  for (const char* name : {"ALICE", "ALBERT", "BOB"}) ASSERT_EQ(KrCreateObject(name, OT_USER, 0, 0x31), KR_SUCCESS);
  ASSERT_EQ(KrCreateObject("ALGROUP", OT_GROUP, 0, 0x31), KR_SUCCESS);
  // A security value unlike the others shows that the scan reports the changed one: 0x22 is 34 in
  // decimal.
  ASSERT_EQ(KrSetObjectSecurity("BOB", OT_USER, 0x22), KR_SUCCESS);

  auto scan = [](std::string_view pattern, std::uint16_t type) {
    std::vector<std::string> found;
    // 0xFFFFFFFF starts a scan. Each call replaces `id` with that of the object found, and the
    // next call goes on from there.
    std::uint32_t id = 0xFFFFFFFF;
    char name[48];
    std::uint16_t foundType = 0;
    std::uint8_t hasProperties = 0, flags = 0, security = 0;
    KrResult rc;
    while ((rc = KrScanObjects(pattern, type, id, name, foundType, hasProperties, flags, security)) == KR_SUCCESS) {
      found.push_back(std::string(name) + "/" + std::to_string(foundType) + "/" + std::to_string(security));
      // Stops a scan that does not advance. `rc` is then still KR_SUCCESS, so the check below
      // fails the test.
      if (found.size() > 100) break;
    }
    EXPECT_EQ(rc, KR_NO_SUCH_OBJECT);
    return found;
  };
  // Each entry is name/type/security in decimal, so 0x31 shows as 49. The order is that of the IDs
  // and not of the alphabet: ALICE was created before ALBERT.
  EXPECT_EQ(scan("*", OT_USER), (std::vector<std::string>{"SUPERVISOR/1/51", "ALICE/1/49", "ALBERT/1/49", "BOB/1/34"}));
  // Patterns ignore case, and OT_WILD takes in users (1) and groups (2) alike.
  EXPECT_EQ(scan("al*", OT_WILD), (std::vector<std::string>{"ALICE/1/49", "ALBERT/1/49", "ALGROUP/2/49"}));
  // The ? stands for one character, so ALBERT does not match.
  EXPECT_EQ(scan("AL?CE", OT_USER), (std::vector<std::string>{"ALICE/1/49"}));
  EXPECT_EQ(scan("DIST", OT_FILE_SERVER), (std::vector<std::string>{"DIST/4/64"}));
  EXPECT_TRUE(scan("NOBODY", OT_USER).empty());
}

TEST_F(TObjectTest, PropertyScanFindsByPatternAndTellsWhatFollows) {
  auto scan = [](std::string_view object, std::uint16_t type, std::string_view pattern) {
    std::vector<std::string> found;
    // The property scan is driven in the same way, with `sequence` as its position, and ends with
    // KR_NO_SUCH_PROPERTY.
    std::uint32_t sequence = 0xFFFFFFFF;
    char name[16];
    std::uint8_t flags = 0, security = 0, hasValue = 0, more = 0;
    KrResult rc;
    while ((rc = KrScanProperties(object, type, pattern, sequence, name, flags, security, hasValue, more)) == KR_SUCCESS) {
      found.push_back(std::string(name) + (flags & PF_SET ? " set" : " item") + (hasValue ? " valued" : "") +
                      (more ? " more" : ""));
      if (found.size() > 100) break;
    }
    EXPECT_EQ(rc, KR_NO_SUCH_PROPERTY);
    return found;
  };
  // Only the first entry carries "more", which tells the caller that another match follows before
  // it asks for it.
  EXPECT_EQ(scan("SUPERVISOR", OT_USER, "*"),
            (std::vector<std::string>{"GROUPS_I'M_IN set valued more", "SECURITY_EQUALS set valued"}));
  EXPECT_EQ(scan("SUPERVISOR", OT_USER, "SEC*"), (std::vector<std::string>{"SECURITY_EQUALS set valued"}));
  // How the installer asks whether a file server has ACCOUNT_SERVERS.
  EXPECT_TRUE(scan("DIST", OT_FILE_SERVER, "ACCOUNT_SERVERS").empty());
  EXPECT_EQ(scan("DIST", OT_FILE_SERVER, "*"), (std::vector<std::string>{"NET_ADDRESS item valued"}));

  std::uint32_t sequence = 0xFFFFFFFF;
  char name[16];
  std::uint8_t flags, security, hasValue, more;
  // A missing object has its own result, so a caller can tell it from a scan that has simply run
  // out of properties.
  EXPECT_EQ(KrScanProperties("NOBODY", OT_USER, "*", sequence, name, flags, security, hasValue, more), KR_NO_SUCH_OBJECT);
}

TEST_F(TObjectTest, ANewServerHoldsSupervisorEveryoneAndItsOwnAddress) {
  // Membership is kept on both sides: the group lists the user, and the user lists the group. Code
  // that changes one has to change the other.
  EXPECT_EQ(KrIsMemberOfSet("EVERYONE", OT_GROUP, "GROUP_MEMBERS", "SUPERVISOR", OT_USER), KR_SUCCESS);
  EXPECT_EQ(KrIsMemberOfSet("SUPERVISOR", OT_USER, "GROUPS_I'M_IN", "EVERYONE", OT_GROUP), KR_SUCCESS);
  EXPECT_EQ(KrIsMemberOfSet("SUPERVISOR", OT_USER, "SECURITY_EQUALS", "EVERYONE", OT_GROUP), KR_SUCCESS);
  std::uint8_t value[128], more = 0, flags = 0;
  EXPECT_EQ(KrReadPropertySegment("SUPERVISOR", OT_USER, "USER_DEFAULTS", 1, value, more, flags), KR_NO_SUCH_PROPERTY)
      << "the installer makes USER_DEFAULTS when it is missing";

  ASSERT_EQ(KrReadPropertySegment("DIST", OT_FILE_SERVER, "NET_ADDRESS", 1, value, more, flags), KR_SUCCESS);
  auto expected = DefaultServerAddress("DIST");
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), value));
  // The node number is six bytes at offset 4, after the four bytes of the network number.
  const std::uint8_t node[] = {0, 0, 0, 0, 0, 1};
  EXPECT_EQ(std::memcmp(value + 4, node, 6), 0);
  // The address takes 12 bytes, and the other 116 of the segment must be zero and not leftover
  // data.
  EXPECT_TRUE(std::all_of(value + 12, value + 128, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(TObjectTest, ServersOfOneNetworkKnowEachOthersAddress) {
  // MakeServer has no parameter for an address, so the settings are filled in here by hand.
  ServerSettings settings;
  settings.name = "STAGE1";
  // The network number is 00 00 BE EF, the node is 1 and the last two bytes are 04 51. It is
  // chosen by hand, so a derived default could not pass for it.
  settings.address = std::array<std::uint8_t, NET_ADDRESS_SIZE>{0, 0, 0xBE, 0xEF, 0, 0, 0, 0, 0, 1, 4, 0x51};
  ASSERT_EQ(TServer::Create(settings, "X"), KR_SUCCESS);

  std::uint8_t value[128], more = 0, flags = 0;
  // The current connection is still the one to DIST, so it is the older server that answers.
  ASSERT_EQ(KrReadPropertySegment("STAGE1", OT_FILE_SERVER, "NET_ADDRESS", 1, value, more, flags), KR_SUCCESS)
      << "the older server learned the new one";
  EXPECT_TRUE(std::equal(settings.address->begin(), settings.address->end(), value));

  std::uint16_t stage = 0;
  ASSERT_EQ(KrAttachServer("stage1", stage), KR_SUCCESS);
  // Attaching alone would leave DIST current and the read below would ask the wrong server. No
  // login follows, so an attached station can read this property.
  ASSERT_EQ(KrUseConnection(stage), KR_SUCCESS);
  ASSERT_EQ(KrReadPropertySegment("DIST", OT_FILE_SERVER, "NET_ADDRESS", 1, value, more, flags), KR_SUCCESS)
      << "the new server learned the older one";
  auto dist = DefaultServerAddress("DIST");
  EXPECT_TRUE(std::equal(dist.begin(), dist.end(), value));
}

}  // namespace
}  // namespace netos::testing
