// DISTRIB.JAF and KVSRVCFG.NET as the installer writes them onto a real server's volumes, checked
// byte for byte against images built from the file tables.
#include "installer/server_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/tests/fixture_bytes.h"
#include "installer/client_config.h"
#include "platform/dos/dos.h"
#include "platform/netos/tests/net_fixture.h"
#include "platform/win/win.h"

namespace installer {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Reads in binary mode so that no byte is translated. A file that cannot be opened gives an empty
// result, which then fails the comparison with an image.
Bytes ReadHost(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}
// Replaces whatever the file held. The folder must exist already, since a stream that cannot open
// its file writes nothing and reports nothing here.
void WriteHost(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Builds the expected KVSRVCFG.NET: a header of 1316 bytes with its own length at offset 4 and the
// volume name at 8, then an entry of 308 bytes, whose length the header holds at 1308. The network
// number begins the entry and the server name follows at 4, so the file has 1624 bytes.
fixture::TBytes ConfigImage(std::string_view volume, std::uint32_t networkNumber, std::string_view server) {
  fixture::TBytes header(1316);
  header.U32(0, 1).U32(4, 1316).Text(8, volume).U32(1308, 308).U32(1312, 1);
  fixture::TBytes entry(308);
  entry.U32(0, networkNumber).Text(4, server);
  return header.Append(entry);
}

// The distribution server DIST with SYS on F: and VOL1, the install volume, on G:.
class ServerFilesTest : public netos::testing::TNetTest {
 protected:
  void SetUp() override {
    TNetTest::SetUp();
    // The test logs in and maps the drives itself, because the functions under test take only a
    // drive letter or a DOS path and expect the drive to be there.
    connection_ = LoginAs("DIST", "SUPERVISOR", netos::testing::SUPERVISOR_PASSWORD);
    char letter = 'F';
    ASSERT_EQ(KrMapDrive(connection_, 0, "SYS:", KR_MAP_DRIVE, 0, letter), KR_SUCCESS);
    letter = 'G';
    ASSERT_EQ(KrMapDrive(connection_, 0, "VOL1:", KR_MAP_DRIVE, 0, letter), KR_SUCCESS);
    // The writers do not make these folders; the failure tests below remove them to get an open
    // error.
    fs::create_directories(Sys() / "SYSTEM");
    fs::create_directories(Vol1() / "KELVAN" / "CONTROL");
    boxesBefore_ = win::MessageBoxLog().size();
  }
  static fs::path Sys() { return VolumeFolder("DIST", "SYS"); }
  static fs::path Vol1() { return VolumeFolder("DIST", "VOL1"); }
  static fs::path JobAdminFile() { return Vol1() / "KELVAN" / "CONTROL" / "DISTRIB.JAF"; }
  // Joins caption and text, as in "Error: Open of Job Administration File failed!", so that one
  // comparison covers both.
  std::vector<std::string> NewBoxes() const {
    std::vector<std::string> out;
    const auto& log = win::MessageBoxLog();
    for (std::size_t i = boxesBefore_; i < log.size(); ++i) out.push_back(log[i].caption + ": " + log[i].text);
    return out;
  }

  std::uint16_t connection_ = 0;
  std::size_t boxesBefore_ = 0;
};

TEST_F(ServerFilesTest, JobAdminFileHoldsCounterZeroAndTheTimeoutsInSeconds) {
  // 7 days = 604800 s = 0x00093A80.
  const Bytes seven = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3A, 0x09, 0x00, 0x80, 0x3A, 0x09, 0x00, 0x0A, 0x00};
  // The two day counts land as seconds at offsets 6 and 10 and the last argument as a 16-bit
  // number at 14, here 10 = 0x0A. The six bytes before them stay zero.
  EXPECT_EQ(WriteJobAdminFile(nullptr, 'G', 7, 7, 10), 0);
  EXPECT_EQ(ReadHost(JobAdminFile()), seven);

  // A console's counter and a read-only attribute from an earlier install give way.
  WriteHost(JobAdminFile(), Bytes(16, 0xFF));
  // The write has to succeed in spite of the read-only attribute, so the writer must deal with it
  // before it opens the file.
  ASSERT_EQ(dos::SetFileAttributes("G:\\KELVAN\\CONTROL\\DISTRIB.JAF", dos::ATTR_READONLY), dos::DOS_OK);
  EXPECT_EQ(WriteJobAdminFile(nullptr, 'G', 1, 30, 3), 0);
  // 1 day gives 86400 at offset 6 and 30 days give 2592000 at offset 10.
  EXPECT_EQ(ReadHost(JobAdminFile()),
            fixture::TBytes(16).U32(6, 86400).U32(10, 30 * 86400).U16(14, 3).Bytes());
  // Days beyond 32 bits of seconds wrap as they always did.
  EXPECT_EQ(WriteJobAdminFile(nullptr, 'G', 49711, 0, 0), 0);
  // 49711 is the first day count that does not fit: 49711 * 86400 = 4295030400, which less 2^32
  // leaves 63104. The unsigned product here wraps in the same way.
  EXPECT_EQ(ReadHost(JobAdminFile()), fixture::TBytes(16).U32(6, 49711u * 86400u).Bytes());
  EXPECT_TRUE(NewBoxes().empty());
}

TEST_F(ServerFilesTest, JobAdminFileThatCannotBeOpenedIsShown) {
  fs::remove_all(Vol1() / "KELVAN");
  EXPECT_NE(WriteJobAdminFile(nullptr, 'G', 7, 7, 10), 0);
  EXPECT_EQ(NewBoxes(), std::vector<std::string>{"Error: Open of Job Administration File failed!"});
}

TEST_F(ServerFilesTest, ServerConfigNamesTheVolumeAndTheDistributionServer) {
  // A server of network number 1234 that DIST knows as a file-server object.
  netos::ServerSettings other;
  other.name = "HQ";
  // The first four bytes of the address are the network number, highest byte first: 00 00 12 34 is
  // 0x1234.
  other.address = std::array<std::uint8_t, netos::NET_ADDRESS_SIZE>{0x00, 0x00, 0x12, 0x34, 0, 0, 0, 0, 0, 0x01};
  ASSERT_EQ(netos::TServer::Create(other, netos::testing::SUPERVISOR_PASSWORD), KR_SUCCESS);
  const fs::path file = Sys() / "SYSTEM" / "KVSRVCFG.NET";
  // 2000 bytes are more than the 1624 of the new file, so old bytes would remain at the end if the
  // writer did not cut the file.
  WriteHost(file, Bytes(2000, 0xEE));
  ASSERT_EQ(dos::SetFileAttributes("F:\\SYSTEM\\KVSRVCFG.NET", dos::ATTR_READONLY), dos::DOS_OK);

  EXPECT_EQ(GenerateServerConfig("VOL1", "HQ", 'F'), 0);
  EXPECT_EQ(ReadHost(file), ConfigImage("VOL1", 0x1234, "HQ").Bytes());

  // A server whose network number cannot be read still gets its entry, with number 0.
  EXPECT_EQ(GenerateServerConfig("SYS", "NOWHERE", 'F'), 0);
  EXPECT_EQ(ReadHost(file), ConfigImage("SYS", 0, "NOWHERE").Bytes());

  common::ServerConfigHeader header;
  common::DistServerEntry entry;
  // The reader takes the folder with its closing backslash and adds the file name itself.
  ASSERT_EQ(ReadServerConfigFile(&header, &entry, "F:\\SYSTEM\\"), 0);
  EXPECT_STREQ(header.installVolume, "SYS");
  EXPECT_STREQ(entry.serverName, "NOWHERE");
}

TEST_F(ServerFilesTest, ServerConfigFailures) {
  common::ServerConfigHeader header;
  common::DistServerEntry entry;
  // Each pointer is left out in turn. This result is distinct from the one for a file that cannot
  // be opened.
  EXPECT_EQ(WriteServerConfigFile(nullptr, &entry, "F:\\SYSTEM\\"), SERVER_CONFIG_MISSING_ARGUMENT);
  EXPECT_EQ(WriteServerConfigFile(&header, nullptr, "F:\\SYSTEM\\"), SERVER_CONFIG_MISSING_ARGUMENT);
  EXPECT_EQ(WriteServerConfigFile(&header, &entry, nullptr), SERVER_CONFIG_MISSING_ARGUMENT);
  EXPECT_EQ(ReadServerConfigFile(&header, nullptr, "F:\\SYSTEM\\"), SERVER_CONFIG_MISSING_ARGUMENT);

  fs::remove_all(Sys() / "SYSTEM");
  EXPECT_EQ(GenerateServerConfig("VOL1", "DIST", 'F'), SERVER_CONFIG_NOT_OPENED);
  EXPECT_EQ(ReadServerConfigFile(&header, &entry, "F:\\SYSTEM\\"), SERVER_CONFIG_NOT_OPENED);

  // A file cut short is no configuration.
  fs::create_directories(Sys() / "SYSTEM");
  // Keeps the whole header and drops the entry, so the first read succeeds and the second comes up
  // short.
  WriteHost(Sys() / "SYSTEM" / "KVSRVCFG.NET", ConfigImage("VOL1", 1, "DIST").Resize(1316).Bytes());
  EXPECT_EQ(ReadServerConfigFile(&header, &entry, "F:\\SYSTEM\\"), dos::DOSERR_READ_FAULT);
}

TEST_F(ServerFilesTest, ClientConfigPathEntriesMoveToTheInstallVolume) {
  fs::create_directories(Vol1() / "KELVAN" / "CODE");
  // One client record of 848 bytes, beginning with its own length, with the client name at offset
  // 5 and the path entry at 815.
  auto record = [](std::string_view path) {
    return fixture::TBytes(848).U16(0, 848).U8(2, 2).U8(3, 4).Text(5, "PC1").Text(815, path);
  };
  const fs::path file = Vol1() / "KELVAN" / "CODE" / "KVCOMCFG.KVC";
  WriteHost(file, fixture::TBytes(16).U16(0, 16).Append(record("SYS:\\KELVAN\\CODE")).Bytes());
  EXPECT_EQ(SetClientConfigVolume("VOL1", 'G'), 0);
  // Only the volume before the colon changes. VOL1 is one character longer than SYS, so the rest
  // of the path moves up by one, and every other byte of the file must stay the same.
  EXPECT_EQ(ReadHost(file), fixture::TBytes(16).U16(0, 16).Append(record("VOL1:\\KELVAN\\CODE")).Bytes());
  fs::remove(file);
  EXPECT_EQ(SetClientConfigVolume("VOL1", 'G'), CONFIG_VOLUME_NOT_OPENED);
}

}  // namespace
}  // namespace installer
