// The client configuration file module against real files on a throw-away workstation's C: drive,
// checked by the bytes the file holds afterwards.
#include "installer/client_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/wsacc/tests/temp_workstation.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr const char* FILE_PATH = "C:\\KELVAN\\CODE\\KVCOMCFG.KVC";

// The root of C: is looked up at first use and kept for the whole run, so the drive must not be
// mapped elsewhere between tests.
const fs::path& CodeDir() {
  static const fs::path dir = dos::QueryDrive('C').value().root / "KELVAN" / "CODE";
  return dir;
}
fs::path HostFile(const char* name = "KVCOMCFG.KVC") { return CodeDir() / name; }

Bytes ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
void WriteHost(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The first byte is the header's own length, 16. With byte2 at 0 the walks start behind the
// header; the tests that set it to 1 show what changes then.
Bytes Header(std::uint8_t byte2 = 0) {
  Bytes h(CLIENT_CONFIG_HEADER_SIZE, 0);
  h[0] = 16;
  h[2] = byte2;
  return h;
}

// A client record as the installer makes it, with the given name, flags and path entry.
Bytes ClientRecord(std::string_view name, std::string_view path = {}, std::uint8_t flags = 0,
                   std::uint8_t superseded = 0, std::uint8_t kind = CLIENT_CONFIG_KIND_PATH) {
  // Fields not set here keep the defaults of ClientConfigRecord. That is why ClientRecord("PC1")
  // can stand for what AddClientConfigClient writes.
  ClientConfigRecord r;
  r.kind = kind;
  r.superseded = superseded;
  r.flags = flags;
  codec::CopyText(r.clientName, name);
  codec::CopyText(r.pathEntry, path);
  Bytes b(CLIENT_CONFIG_RECORD_SIZE);
  codec::Encode(CLIENT_CONFIG_RECORD_LAYOUT, r, b);
  return b;
}

// A record of any length: the length word, then the fill byte.
Bytes RawRecord(std::uint16_t length, std::uint8_t fill) {
  // The order matters: the fill would overwrite the length word and byte 4 if it came later. Byte
  // 4 is cleared so that the record does not count as superseded. RawRecord(20, 0x33) begins 14 00
  // 33 33 00 33, and the length must be at least 5.
  Bytes b(length, fill);
  codec::PutU16(b.data(), length);
  b[4] = 0;
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The module's calls take no file handle: it holds one open file as its own state, shared by all
// tests in the process. TearDown therefore closes it even when a test stopped half-way, and a file
// already closed does no harm.
class ClientConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing the folder also removes a .TMP twin left by an earlier test, which an open could
    // otherwise bring back.
    fs::remove_all(CodeDir());
    fs::create_directories(CodeDir());
  }
  void TearDown() override {
    std::uint16_t status = 0;
    CloseClientConfig(status);
  }
  void Open() {
    // A call answers twice, by its return value and by the status. A missing file returns a DOS
    // error with the status OK, while opening a second time returns 0 with ALREADY_OPEN, so both
    // have to be looked at. 99 is none of the expected codes and shows up a call that left the
    // status unset.
    std::uint16_t status = 99;
    ASSERT_EQ(OpenClientConfig(FILE_PATH, status), 0);
    ASSERT_EQ(status, CLIENT_CONFIG_OK);
  }
  void Close() {
    std::uint16_t status = 99;
    ASSERT_EQ(CloseClientConfig(status), 0);
    ASSERT_EQ(status, CLIENT_CONFIG_OK);
  }
  // The name is taken by value because AddClientConfigClient changes the string it is given.
  std::uint16_t Add(std::string name) {
    std::uint16_t status = 99;
    EXPECT_EQ(AddClientConfigClient(name, status), 0);
    return status;
  }
};

TEST_F(ClientConfigTest, AddWritesAnUpperCaseRecordCutToEightAndRefusesTheSameClient) {
  std::uint16_t status = 99;
  ASSERT_EQ(CreateClientConfig(FILE_PATH, status), 0);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(ReadHost(HostFile()), Header());
  Open();

  std::string name = "abcdefghij";
  ASSERT_EQ(AddClientConfigClient(name, status), 0);
  EXPECT_EQ(status, CLIENT_CONFIG_OK);
  EXPECT_EQ(name, "ABCDEFGHIJ");  // the caller's name, upper-cased in place

  EXPECT_EQ(Add("ABCDEFGH"), CLIENT_CONFIG_DUPLICATE_CLIENT);
  EXPECT_EQ(Add("abcdefghXYZ"), CLIENT_CONFIG_DUPLICATE_CLIENT);  // the same client once cut
  EXPECT_EQ(Add("pc2"), CLIENT_CONFIG_OK);
  Close();

  Bytes expected = Join({Header(), ClientRecord("ABCDEFGH"), ClientRecord("PC2")});
  // The expected records are built with the same codec as the module uses, so a change in the
  // layout would pass unseen. The size and the first bytes are therefore checked against plain
  // numbers too.
  ASSERT_EQ(expected.size(), 16u + 2 * 848);
  EXPECT_EQ(expected[16], 0x50);  // 848 = 0x0350, little-endian
  EXPECT_EQ(expected[17], 0x03);
  EXPECT_EQ(expected[18], 2);
  EXPECT_EQ(expected[19], 4);
  EXPECT_EQ(ReadHost(HostFile()), expected);
}

// 0x81 shows that bit 0 is tested by itself and not the whole flags byte. The passed-over record
// must stay in the file unchanged, with the new one behind it.
TEST_F(ClientConfigTest, FindPassesOverHiddenAndSupersededRecordsSoAddAppendsASecond) {
  struct Case {
    const char* what;
    std::uint8_t flags, superseded;
  } cases[] = {{"flags bit 0", 0x01, 0}, {"superseded", 0, 1}, {"flags bit 0 among others", 0x81, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes before = Join({Header(), ClientRecord("PC1", {}, c.flags, c.superseded)});
    WriteHost(HostFile(), before);
    Open();
    Bytes found(CLIENT_CONFIG_RECORD_SIZE);
    std::uint16_t status = 99;
    EXPECT_EQ(FindClientConfigRecord("pc1", found, status), 0);
    EXPECT_EQ(status, CLIENT_CONFIG_NOT_FOUND);
    EXPECT_EQ(Add("pc1"), CLIENT_CONFIG_OK);
    Close();
    EXPECT_EQ(ReadHost(HostFile()), Join({before, ClientRecord("PC1")}));
  }
}

TEST_F(ClientConfigTest, FindIsCaseBlindAndStaysAtTheFoundRecord) {
  Bytes second = ClientRecord("PC2", "SYS:\\X");
  WriteHost(HostFile(), Join({Header(), ClientRecord("PC1"), second, ClientRecord("PC3")}));
  Open();
  // The buffer is ten bytes longer than the record and full of 0xEE, so anything left uncleared at
  // its end would show.
  Bytes found(CLIENT_CONFIG_RECORD_SIZE + 10, 0xEE);
  std::uint16_t status = 99;
  ASSERT_EQ(FindClientConfigRecord("Pc2", found, status), 0);
  ASSERT_EQ(status, CLIENT_CONFIG_OK);
  EXPECT_EQ(found, Join({second, Bytes(10, 0)}));  // cleared beyond the record
  Bytes next(CLIENT_CONFIG_RECORD_SIZE);
  // Staying at the start of the found record is what lets a rewrite follow a find directly,
  // without giving a position.
  ASSERT_EQ(ReadClientConfigRecord(next, status), 0);
  EXPECT_EQ(next, second);  // the find left the file at the found record's start
}

TEST_F(ClientConfigTest, RewriteWithALongerRecordSupersedesTheOldCopyAndAppendsTheNew) {
  WriteHost(HostFile(), Join({Header(), ClientRecord("PC1"), ClientRecord("PC2")}));
  Open();
  Bytes longer = ClientRecord("PC1", "VOL1:\\LONG");
  // 900 bytes do not fit in the 848 the old copy takes up. The length word has to be raised as
  // well, since it and not the size of the vector gives the record's length.
  longer.resize(900, 0x5A);
  codec::PutU16(longer.data(), 900);

  Bytes buffer(CLIENT_CONFIG_RECORD_SIZE);
  std::uint16_t status = 99;
  ASSERT_EQ(FindClientConfigRecord("PC1", buffer, status), 0);
  ASSERT_EQ(RewriteClientConfigRecord(longer, status), 0);
  ASSERT_EQ(status, CLIENT_CONFIG_OK);
  ASSERT_EQ(ReadClientConfigRecord(buffer, status), 0);
  EXPECT_EQ(buffer, ClientRecord("PC2"));  // the file stands after the rewritten record

  Bytes found(1000);
  // The first PC1 in the file is now superseded, so the find goes on to the appended copy. That
  // fills 900 of the 1000 bytes, and the last 100 are cleared.
  ASSERT_EQ(FindClientConfigRecord("PC1", found, status), 0);
  ASSERT_EQ(status, CLIENT_CONFIG_OK);
  EXPECT_EQ(found, Join({longer, Bytes(100, 0)}));
  Close();

  // The old copy keeps its place and differs in the superseded byte alone, so PC2 behind it does
  // not move.
  EXPECT_EQ(ReadHost(HostFile()), Join({Header(), ClientRecord("PC1", {}, 0, 1), ClientRecord("PC2"), longer}));
}

TEST_F(ClientConfigTest, RewriteWithAShorterOrEqualRecordKeepsItsPlaceAndSize) {
  const Bytes original = Join({Header(), ClientRecord("PC1"), ClientRecord("PC2")});
  Bytes shorter = RawRecord(20, 0x33);
  Bytes same = ClientRecord("PC1", "SYS:\\NEW");
  // A 20-byte record put into an 848-byte place is padded with zeros, and its length word is set
  // back to 848. With 20 left there, a walk would look for PC2 at offset 36 instead of 864.
  Bytes shorterInPlace = shorter;
  shorterInPlace.resize(CLIENT_CONFIG_RECORD_SIZE, 0);
  codec::PutU16(shorterInPlace.data(), CLIENT_CONFIG_RECORD_SIZE);
  struct Case {
    const char* what;
    const Bytes& record;
    Bytes expected;
  } cases[] = {
      {"shorter", shorter, Join({Header(), shorterInPlace, ClientRecord("PC2")})},
      {"same length", same, Join({Header(), same, ClientRecord("PC2")})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHost(HostFile(), original);
    Open();
    std::uint16_t status = 99;
    // Skipping 0 records puts the file at the first record, which the rewrite then replaces.
    ASSERT_EQ(SkipClientConfigRecords(0, status), 0);
    ASSERT_EQ(RewriteClientConfigRecord(c.record, status), 0);
    EXPECT_EQ(status, CLIENT_CONFIG_OK);
    Close();
    EXPECT_EQ(ReadHost(HostFile()), c.expected);
  }
}

TEST_F(ClientConfigTest, AMissingFileIsBroughtBackFromItsTwin) {
  const Bytes content = Join({Header(), ClientRecord("PC1")});
  // Just the twin exists at this point, under the same name with the extension .TMP. After the
  // open its content stands under the real name and the twin is gone.
  WriteHost(HostFile("KVCOMCFG.TMP"), content);
  Open();
  Bytes found(CLIENT_CONFIG_RECORD_SIZE);
  std::uint16_t status = 99;
  ASSERT_EQ(FindClientConfigRecord("PC1", found, status), 0);
  EXPECT_EQ(status, CLIENT_CONFIG_OK);
  Close();
  EXPECT_EQ(ReadHost(HostFile()), content);
  EXPECT_FALSE(fs::exists(HostFile("KVCOMCFG.TMP")));

  // A name without an extension has ".TMP" appended for its twin.
  WriteHost(HostFile("NOEXT.TMP"), content);
  ASSERT_EQ(OpenClientConfig("C:\\KELVAN\\CODE\\NOEXT", status), 0);
  EXPECT_EQ(status, CLIENT_CONFIG_OK);
  Close();
  EXPECT_TRUE(fs::exists(HostFile("NOEXT")));

  // Without a twin the open's own error comes back.
  EXPECT_EQ(OpenClientConfig("C:\\KELVAN\\CODE\\NONE.KVC", status), dos::DOSERR_FILE_NOT_FOUND);
  EXPECT_EQ(status, CLIENT_CONFIG_OK);
  // The failed open left nothing open: closing returns 0 and reports NOT_OPEN.
  EXPECT_EQ(CloseClientConfig(status), 0);
  EXPECT_EQ(status, CLIENT_CONFIG_NOT_OPEN);
}

// A dot before the last backslash or colon belongs to a folder or volume and does not count, as in
// "C:\DIR.X\NAME" and "A.B:NAME". In the full path the name starts at 15 and its dot is at 15 + 8
// = 23. A dot at the very end still counts.
TEST(FindFileExtensionTest, TheDotOfTheLastNameOnly) {
  struct Case {
    const char* path;
    std::optional<std::size_t> dot;
  } cases[] = {
      {"KVCOMCFG.KVC", 8},   {"C:\\KELVAN\\CODE\\KVCOMCFG.KVC", 23}, {"C:\\DIR.X\\NAME", std::nullopt},
      {"SYS:NAME", std::nullopt}, {"A.B:NAME", std::nullopt},     {"NAME.", 4},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FindFileExtension(c.path), c.dot) << c.path;
}

TEST_F(ClientConfigTest, StatusCodesOfTheModuleState) {
  WriteHost(HostFile(), Header());
  std::uint16_t status = 99;
  Bytes buffer(CLIENT_CONFIG_RECORD_SIZE);
  std::string name = "PC1";
  // Nothing open: every record operation says so and touches nothing.
  EXPECT_EQ(ReadClientConfigRecord(buffer, status), 0); EXPECT_EQ(status, CLIENT_CONFIG_NOT_OPEN);
  EXPECT_EQ(SkipClientConfigRecords(1, status), 0); EXPECT_EQ(status, CLIENT_CONFIG_NOT_OPEN);
  EXPECT_EQ(FindClientConfigRecord("PC1", buffer, status), 0); EXPECT_EQ(status, CLIENT_CONFIG_NOT_OPEN);
  EXPECT_EQ(AddClientConfigClient(name, status), 0); EXPECT_EQ(status, CLIENT_CONFIG_NOT_OPEN);
  EXPECT_EQ(AppendClientConfigRecord(ClientRecord("PC1"), status), 0); EXPECT_EQ(status, CLIENT_CONFIG_NOT_OPEN);
  EXPECT_EQ(RewriteClientConfigRecord(ClientRecord("PC1"), status), 0); EXPECT_EQ(status, CLIENT_CONFIG_NOT_OPEN);
  EXPECT_EQ(ReadHost(HostFile()), Header());

  // Refused names leave the module closed, or the Open() further down would fail with
  // ALREADY_OPEN.
  EXPECT_EQ(OpenClientConfig("", status), 0); EXPECT_EQ(status, CLIENT_CONFIG_EMPTY_NAME);
  EXPECT_EQ(OpenClientConfig(std::string(257, 'A'), status), 0); EXPECT_EQ(status, CLIENT_CONFIG_NAME_TOO_LONG);
  EXPECT_EQ(CreateClientConfig(std::string(257, 'A'), status), 0); EXPECT_EQ(status, CLIENT_CONFIG_NAME_TOO_LONG);
  // An existing file is not overwritten; creating over it would lose the client records.
  EXPECT_EQ(CreateClientConfig(FILE_PATH, status), 0); EXPECT_EQ(status, CLIENT_CONFIG_FILE_EXISTS);
  Open();
  EXPECT_EQ(OpenClientConfig(FILE_PATH, status), 0); EXPECT_EQ(status, CLIENT_CONFIG_ALREADY_OPEN);
  EXPECT_EQ(CreateClientConfig("C:\\KELVAN\\CODE\\NEW.KVC", status), 0); EXPECT_EQ(status, CLIENT_CONFIG_ALREADY_OPEN);
  // The file holds just its header, so the first read is at the end. That is a status and not an
  // error, and the return value stays 0.
  EXPECT_EQ(ReadClientConfigRecord(buffer, status), 0); EXPECT_EQ(status, CLIENT_CONFIG_END_OF_FILE);
}

// Damaged files: a walk over the records must end, and no record may pass a buffer's end.
TEST_F(ClientConfigTest, RecordsLongerThanAClientRecordAreReadWholeAndCutOnlyToTheBuffer) {
  const Bytes huge = RawRecord(3000, 0x41);
  WriteHost(HostFile(), Join({Header(), huge, ClientRecord("PC1")}));
  Open();
  std::uint16_t status = 99;
  Bytes buffer(CLIENT_CONFIG_RECORD_SIZE);
  ASSERT_EQ(ReadClientConfigRecord(buffer, status), 0);
  ASSERT_EQ(status, CLIENT_CONFIG_OK);
  // The copy in the buffer gets 848 as its length word in place of 3000, so a caller who goes by
  // that word stays inside its buffer. The file position still moves on by the full 3000 bytes.
  Bytes cut(huge.begin(), huge.begin() + CLIENT_CONFIG_RECORD_SIZE);
  codec::PutU16(cut.data(), CLIENT_CONFIG_RECORD_SIZE);
  EXPECT_EQ(buffer, cut);
  ASSERT_EQ(ReadClientConfigRecord(buffer, status), 0);  // moved past all of it
  EXPECT_EQ(buffer, ClientRecord("PC1"));

  ASSERT_EQ(FindClientConfigRecord("PC1", buffer, status), 0);
  EXPECT_EQ(status, CLIENT_CONFIG_OK);
  // The file has two records. Skipping both ends exactly at the end of the file and is still OK; a
  // third is not there.
  ASSERT_EQ(SkipClientConfigRecords(2, status), 0);
  EXPECT_EQ(status, CLIENT_CONFIG_OK);
  ASSERT_EQ(SkipClientConfigRecords(3, status), 0);
  EXPECT_EQ(status, CLIENT_CONFIG_END_OF_FILE);
}

TEST_F(ClientConfigTest, LengthWordsBelowTheRecordHeaderAreInvalidData) {
  // A length of 0 would keep a walk on the same spot for ever, and one of 4 does not reach past
  // byte 4, where the superseded mark is kept.
  for (std::uint16_t length : {0, 1, 4}) {
    SCOPED_TRACE(length);
    Bytes bad(8, 0);
    codec::PutU16(bad.data(), length);
    WriteHost(HostFile(), Join({Header(), ClientRecord("PC1"), bad, ClientRecord("PC2")}));
    Open();
    std::uint16_t status = 99;
    Bytes buffer(CLIENT_CONFIG_RECORD_SIZE);
    EXPECT_EQ(FindClientConfigRecord("PC2", buffer, status), CLIENT_CONFIG_INVALID_DATA);
    EXPECT_EQ(SkipClientConfigRecords(3, status), CLIENT_CONFIG_INVALID_DATA);
    // PC1 is returned first because the skip had failed. Had it stayed at the damaged record, this
    // read would fail as well.
    ASSERT_EQ(ReadClientConfigRecord(buffer, status), 0);
    EXPECT_EQ(buffer, ClientRecord("PC1"));  // a failed find or skip went back to where it began
    EXPECT_EQ(ReadClientConfigRecord(buffer, status), CLIENT_CONFIG_INVALID_DATA);
    EXPECT_EQ(ReadClientConfigRecord(buffer, status), CLIENT_CONFIG_INVALID_DATA);  // and stays there
    // Nor is such a record written.
    EXPECT_EQ(AppendClientConfigRecord(bad, status), CLIENT_CONFIG_INVALID_DATA);
    Close();
  }
  // A length word beyond the bytes given is not written either.
  WriteHost(HostFile(), Header());
  Open();
  std::uint16_t status = 99;
  // The length word says 100 but 50 bytes are given. Writing it would leave a record that claims
  // the bytes of whatever follows it.
  Bytes claims = RawRecord(100, 1);
  claims.resize(50);
  EXPECT_EQ(AppendClientConfigRecord(claims, status), CLIENT_CONFIG_INVALID_DATA);
  Close();
  EXPECT_EQ(ReadHost(HostFile()), Header());
}

TEST_F(ClientConfigTest, AHeaderWithByteTwoSetIsDiscarded) {
  const Bytes record = ClientRecord("PC1");
  WriteHost(HostFile(), Join({Header(1), record}));
  Open();
  std::uint16_t status = 99;
  Bytes buffer(CLIENT_CONFIG_RECORD_SIZE);
  // Reading straight after the open starts after the header bytes...
  ASSERT_EQ(ReadClientConfigRecord(buffer, status), 0);
  EXPECT_EQ(buffer, record);
  // ...but skip and find start at offset 0, taking the header for the first record.
  ASSERT_EQ(SkipClientConfigRecords(2, status), 0);
  EXPECT_EQ(status, CLIENT_CONFIG_OK);
  ASSERT_EQ(SkipClientConfigRecords(1, status), 0);
  ASSERT_EQ(ReadClientConfigRecord(buffer, status), 0);
  EXPECT_EQ(buffer, record);
  ASSERT_EQ(FindClientConfigRecord("PC1", buffer, status), 0);
  ASSERT_EQ(status, CLIENT_CONFIG_OK);
  EXPECT_EQ(buffer, record);
  Close();

  // A header whose length word is small enough to be no record stops the walk at once.
  Bytes tiny = Header(1);
  // The header's first byte is also its length word when a walk starts at offset 0, and 4 is below
  // the shortest length allowed.
  tiny[0] = 4;
  WriteHost(HostFile(), Join({tiny, record}));
  Open();
  EXPECT_EQ(SkipClientConfigRecords(1, status), CLIENT_CONFIG_INVALID_DATA);
  EXPECT_EQ(FindClientConfigRecord("PC1", buffer, status), CLIENT_CONFIG_INVALID_DATA);
}

TEST_F(ClientConfigTest, AShortHeaderFailsTheOpen) {
  // Files of 0, 1 and 4 bytes, all shorter than the 16-byte header. Bytes{16} is a list of one
  // byte with the value 16, not sixteen bytes. A failed open must also leave the module closed.
  for (const Bytes& content : {Bytes{}, Bytes{16}, Bytes{16, 0, 0, 0}}) {
    WriteHost(HostFile(), content);
    std::uint16_t status = 99;
    EXPECT_EQ(OpenClientConfig(FILE_PATH, status), dos::DOSERR_READ_FAULT) << content.size();
    EXPECT_EQ(CloseClientConfig(status), 0);
    EXPECT_EQ(status, CLIENT_CONFIG_NOT_OPEN);
  }
}

TEST_F(ClientConfigTest, SetConfigPathVolumePointsEveryPathEntryAtTheVolume) {
  struct Entry {
    Bytes before, after;
  };
  // What stands up to the first colon is replaced: "DATA:X:Y" becomes "VOL1:X:Y". The raw record
  // is full of 0x3A, the colon itself, so one too short for an entry would be changed if its
  // length were not looked at. PC5 is hidden and superseded and is changed all the same, unlike in
  // a find.
  const Entry entries[] = {
      {ClientRecord("PC1", "SYS:\\KELVAN\\CODE"), ClientRecord("PC1", "VOL1:\\KELVAN\\CODE")},
      {ClientRecord("PC2"), ClientRecord("PC2")},                            // empty entry
      {ClientRecord("PC3", "\\KELVAN\\CODE"), ClientRecord("PC3", "\\KELVAN\\CODE")},  // no volume
      {ClientRecord("PC4", "SYS:\\A", 0, 0, 0), ClientRecord("PC4", "SYS:\\A", 0, 0, 0)},  // kind 0
      {RawRecord(30, 0x3A), RawRecord(30, 0x3A)},                            // too short for an entry
      {ClientRecord("PC5", "DATA:X:Y", 1, 1), ClientRecord("PC5", "VOL1:X:Y", 1, 1)},  // every record
  };
  Bytes before = Header(), after = Header();
  for (const auto& e : entries) {
    before.insert(before.end(), e.before.begin(), e.before.end());
    after.insert(after.end(), e.after.begin(), e.after.end());
  }
  WriteHost(HostFile(), before);
  EXPECT_EQ(SetConfigPathVolume(FILE_PATH, "VOL1:"), CONFIG_VOLUME_OK);
  EXPECT_EQ(ReadHost(HostFile()), after);

  // The file is closed on every outcome.
  std::uint16_t status = 99;
  EXPECT_EQ(CloseClientConfig(status), 0);
  EXPECT_EQ(status, CLIENT_CONFIG_NOT_OPEN);
}

TEST_F(ClientConfigTest, SetConfigPathVolumeKeepsTheBytesOfALongRecordAndOfADiscardedHeader) {
  Bytes longRecord = ClientRecord("PC1", "SYS:\\A");
  longRecord.resize(1200, 0x77);
  codec::PutU16(longRecord.data(), 1200);
  Bytes moved = longRecord;
  // Eight bytes are seven characters and the closing zero, which has to move because the new entry
  // is one character longer than "SYS:\A". The 0x77 bytes beyond the normal record size must come
  // through unchanged.
  std::copy_n("VOL2:\\A", 8, moved.begin() + CLIENT_CONFIG_PATH_OFFSET);
  Bytes header = Header(1);
  header[4] = 0;
  WriteHost(HostFile(), Join({header, longRecord}));
  EXPECT_EQ(SetConfigPathVolume(FILE_PATH, "VOL2:"), CONFIG_VOLUME_OK);
  EXPECT_EQ(ReadHost(HostFile()), Join({header, moved}));
}

TEST_F(ClientConfigTest, SetConfigPathVolumeFailures) {
  const Bytes good = ClientRecord("PC1", "SYS:\\A");
  Bytes damaged(6, 0);  // a zero length word
  // Each case gives both the result and the file left behind. The 32-character prefix and "\A"
  // make 34 characters, too many for the entry, so the record stays as it was. With the damaged
  // record, PC1 before it is already changed and is not put back. A record cut off at 400 of its
  // 848 bytes ends the walk without an error and keeps its bytes.
  struct Case {
    const char* what;
    Bytes content;
    std::string_view prefix;
    int result;
    Bytes after;
  } cases[] = {
      {"entry too long", Join({Header(), good}), "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE:", CONFIG_VOLUME_NOT_REWRITTEN,
       Join({Header(), good})},
      {"damaged record", Join({Header(), good, damaged}), "VOL1:", CONFIG_VOLUME_READ_FAILED,
       Join({Header(), ClientRecord("PC1", "VOL1:\\A"), damaged})},
      {"truncated record", Join({Header(), Bytes(good.begin(), good.begin() + 400)}), "VOL1:", CONFIG_VOLUME_OK,
       Join({Header(), Bytes(good.begin(), good.begin() + 400)})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHost(HostFile(), c.content);
    EXPECT_EQ(SetConfigPathVolume(FILE_PATH, c.prefix), c.result);
    EXPECT_EQ(ReadHost(HostFile()), c.after);
  }
  EXPECT_EQ(SetConfigPathVolume("C:\\KELVAN\\CODE\\NONE.KVC", "VOL1:"), CONFIG_VOLUME_NOT_OPENED);

  // A file another caller holds open is left to it.
  WriteHost(HostFile(), Join({Header(), good}));
  Open();
  EXPECT_EQ(SetConfigPathVolume(FILE_PATH, "VOL1:"), CONFIG_VOLUME_NOT_OPENED);
  Bytes buffer(CLIENT_CONFIG_RECORD_SIZE);
  std::uint16_t status = 99;
  // The first record can still be read and holds its old path, so the refused call neither closed
  // the file nor moved its position nor changed the entry.
  EXPECT_EQ(ReadClientConfigRecord(buffer, status), 0);
  EXPECT_EQ(buffer, good);
}

}  // namespace
}  // namespace installer
