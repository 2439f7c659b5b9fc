// Mapping the console's drive to the install volume named by KVSRVCFG.NET on a real server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "common/tests/fixture_bytes.h"
#include "console/server_config.h"
#include "console/tests/dos_sandbox.h"
#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"
#include "platform/netos/server/server.h"

namespace {

using namespace console;
namespace fs = std::filesystem;

// Checks ReadServerConfig against a server created for each test, with its volumes as host
// folders. The fixture creates the server, attaches, selects the connection and logs in, in that
// order; the tests then plant a configuration file straight into the SYS volume's folder and look
// at the drive letter, the volume name and the host folder behind drive F. The outputs live in the
// fixture, so calls within one test share them.
constexpr const char* PASSWORD = "SECRET";

// A 1316-byte header and one 308-byte entry make the default 1624 bytes. The header carries both
// lengths, at offsets 4 and 1308. Resizing comes last, so a smaller size cuts the finished file:
// 1316 leaves just the header, 1315 a header one byte short.
fixture::TBytes ConfigFile(std::uint32_t version, std::string_view volume, std::size_t size = 1624) {
  fixture::TBytes header(1316);
  header.U32(0, version).U32(4, 1316).Text(8, volume).U32(1308, 308).U32(1312, 1);
  fixture::TBytes entry(308);
  entry.U32(0, 0x0A000001).Text(4, "DIST");
  return header.Append(entry).Resize(size);
}

class ServerConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos::SetClock(1797847200);
    netos::ServerSettings settings;
    settings.name = "DIST";
    settings.extraVolumes = {"VOL1", "APPS"};
    ASSERT_EQ(netos::TServer::Create(settings, PASSWORD), KR_SUCCESS);
    KrResult rc = KrAttachServer("DIST", connection_);
    // An attachment to DIST left from an earlier test is as good as a new one.
    ASSERT_TRUE(rc == KR_SUCCESS || rc == KR_ALREADY_ATTACHED) << rc;
    // Must come before the login, which takes no connection and so works on the one in use.
    ASSERT_EQ(KrUseConnection(connection_), KR_SUCCESS);
    ASSERT_EQ(KrLoginServer("SUPERVISOR", 1, PASSWORD), KR_SUCCESS);
  }

  fs::path Volume(std::string_view name) const { return netos::ServerDirectory("DIST") / "volumes" / std::string(name); }

  void PlantConfig(const fixture::TBytes& file) const {
    fs::create_directories(Volume("SYS") / "SYSTEM");
    sandbox::TDosSandbox::WriteHostFile(Volume("SYS") / "SYSTEM" / "KVSRVCFG.NET", file.Bytes());
  }

  // The host folder the drive's root stands for, or empty when it is not mapped.
  static fs::path RootOf(char letter) {
    auto drive = dos::QueryDrive(letter);
    return drive ? drive->root : fs::path();
  }

  sandbox::TDosSandbox roots_{0};
  std::uint16_t connection_ = 0;
  // This and the letter start with values no call should return, so an output left untouched fails
  // the checks.
  char volume_[INSTALL_VOLUME_ROOM] = "stale";
  char letter_ = '?';
};

TEST_F(ServerConfigTest, WithoutTheFileTheTreeIsOnSys) {
  // A missing file is not an error: the call succeeds and falls back to SYS.
  ASSERT_EQ(ReadServerConfig(connection_, letter_, volume_), RC_OK);
  EXPECT_EQ(letter_, 'F');
  EXPECT_STREQ(volume_, "SYS");
  EXPECT_TRUE(fs::equivalent(RootOf('F'), Volume("SYS")));
}

TEST_F(ServerConfigTest, TheDriveMovesToTheNamedVolume) {
  for (std::size_t size : {std::size_t{1624}, std::size_t{1316}}) {  // the header is all that is read
    PlantConfig(ConfigFile(1, "VOL1", size));
    ASSERT_EQ(ReadServerConfig(connection_, letter_, volume_), RC_OK) << size;
    EXPECT_EQ(letter_, 'F');
    EXPECT_STREQ(volume_, "VOL1");
    EXPECT_TRUE(fs::equivalent(RootOf('F'), Volume("VOL1")));
    // The mapping is removed through a copy of the letter, so the second size starts without drive
    // F and has to map it again.
    char remove = letter_;
    ASSERT_EQ(KrMapDrive(connection_, 255, "", KR_REMOVE_DRIVE, 0, remove), KR_SUCCESS);
  }
}

TEST_F(ServerConfigTest, ABadFileLeavesNoMapping) {
  struct Case {
    const char* what;
    fixture::TBytes file;
  };
  const Case cases[] = {
      {"one byte short", ConfigFile(1, "VOL1", 1315)},
      {"empty", ConfigFile(1, "VOL1", 0)},
      {"version 2", ConfigFile(2, "VOL1")},
      {"version 0", ConfigFile(0, "VOL1")},
      {"no volume name", ConfigFile(1, "")},
      {"a name of 20 characters", ConfigFile(1, "ABCDEFGHIJKLMNOPQRST")},
  };
  for (const Case& c : cases) {
    PlantConfig(c.file);
    EXPECT_EQ(ReadServerConfig(connection_, letter_, volume_), RC_READ_FAILED) << c.what;
    // The letter is cleared on failure, and no drive F stays behind for the caller to remove.
    EXPECT_EQ(letter_, 0) << c.what;
    EXPECT_FALSE(dos::QueryDrive('F').has_value()) << c.what;
  }
}

TEST_F(ServerConfigTest, NetworkFailuresAreReturnedAsTheyAre) {
  // The file itself is valid, so the failure comes from mapping the volume, and the network's own
  // code comes back instead of RC_READ_FAILED.
  PlantConfig(ConfigFile(1, "NOSUCHVOL"));
  EXPECT_EQ(ReadServerConfig(connection_, letter_, volume_), KR_NO_SUCH_VOLUME);
  EXPECT_EQ(letter_, 0);
  EXPECT_FALSE(dos::QueryDrive('F').has_value());

  EXPECT_EQ(ReadServerConfig(0x7777, letter_, volume_), KR_INVALID_CONNECTION);
  EXPECT_EQ(letter_, 0);
}

}  // namespace
