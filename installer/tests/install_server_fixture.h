// A distribution server for the install steps' tests: KVDIST with network number 0x1234, logged in
// as SUPERVISOR with SYS: on F: and VOL1: (the install volume) on G:, the run state pointing at it,
// and the KELVAN tree on VOL1 that the rights are granted on.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "installer/install_state.h"
#include "platform/netos/tests/net_fixture.h"
#include "platform/win/win.h"

namespace installer::testing {

namespace fs = std::filesystem;

inline constexpr const char* SERVER = "KVDIST";
// SetUp writes this number into the address by hand, so the two must be changed together. The
// queue tests also spell it out, as in 00001234_SMQ.
inline constexpr std::uint32_t NETWORK_NUMBER = 0x1234;

class TInstallServerTest : public netos::testing::TNetTest {
 protected:
  void SetUp() override {
    TNetTest::SetUp();
    netos::ServerSettings settings;
    settings.name = SERVER;
    settings.revision = "3.12";
    settings.extraVolumes = {"VOL1"};
    std::array<std::uint8_t, netos::NET_ADDRESS_SIZE> address{};
    // Bytes 0 to 3 hold the network number, high byte first: 00 00 12 34 is 0x1234.
    address[2] = 0x12;
    address[3] = 0x34;
    address[9] = 0x01;
    settings.address = address;
    ASSERT_EQ(netos::TServer::Create(settings, netos::testing::SUPERVISOR_PASSWORD), KR_SUCCESS);

    // The run state is a global that outlives a test, so it is cleared before the fields below are
    // filled; a leftover error flag would otherwise spoil the next test's checks.
    g_install = TInstallerState{};
    connection_ = LoginAs(SERVER, "SUPERVISOR", netos::testing::SUPERVISOR_PASSWORD);
    char letter = 'F';
    ASSERT_EQ(KrMapDrive(connection_, 0, "SYS:", KR_MAP_DRIVE, 0, letter), KR_SUCCESS);
    letter = 'G';
    ASSERT_EQ(KrMapDrive(connection_, 0, "VOL1:", KR_MAP_DRIVE, 0, letter), KR_SUCCESS);
    // The drive letters here must match the two mappings above, since the steps are given letters
    // and not paths.
    TServerState& dist = g_install.dist;
    std::snprintf(dist.name, sizeof dist.name, "%s", SERVER);
    dist.connection = connection_;
    dist.sysDrive = 'F';
    dist.volumeDrive = 'G';
    std::snprintf(dist.volumeName, sizeof dist.volumeName, "VOL1");

    fs::create_directories(Vol1() / "KELVAN" / "SHARED");
    fs::create_directories(Vol1() / "KELVAN" / "CODE");
    fs::create_directories(Vol1() / "KELVAN" / "CONTROL");
    fs::create_directories(Sys() / "SYSTEM");
    // The file exists but holds a single zero byte, too short for a header. The queue tests rely
    // on that to make SetClientConfigVolume fail.
    std::ofstream(Vol1() / "KELVAN" / "CODE" / "KVCOMCFG.KVC").put('\0');
    fs::create_directories(temp_ / "ws" / "drives" / "C");
    // This is taken last, so that boxes shown during the setup itself are not counted.
    boxesBefore_ = win::MessageBoxLog().size();
  }

  static fs::path Sys() { return VolumeFolder(SERVER, "SYS"); }
  static fs::path Vol1() { return VolumeFolder(SERVER, "VOL1"); }
  std::string InstallLog() const { return ReadHostFile(temp_ / "ws" / "drives" / "C" / "KVINST.LOG"); }

  // The boxes shown since SetUp, as "caption: text".
  std::vector<std::string> NewBoxes() const {
    // The list runs from SetUp, not from the previous call, so a test that checks twice compares
    // sizes or looks at the last entry.
    std::vector<std::string> out;
    const auto& log = win::MessageBoxLog();
    for (std::size_t i = boxesBefore_; i < log.size(); ++i) out.push_back(log[i].caption + ": " + log[i].text);
    return out;
  }

  // Changes made at the server itself, as an administrator's tool would.
  static std::unique_ptr<netos::TServer> AtServer() {
    // The caller owns the opened server; used as a temporary, it is destroyed at the end of that
    // statement.
    std::unique_ptr<netos::TServer> server;
    EXPECT_EQ(netos::TServer::Open(SERVER, server), KR_SUCCESS);
    return server;
  }

  // Only the first 128-byte segment is read, and whether more follow is ignored. A failed read
  // gives an empty vector, which a segment of zeros cannot be mistaken for.
  static std::vector<std::uint8_t> Segment(std::string_view object, std::uint16_t type, std::string_view property) {
    std::uint8_t value[128] = {};
    std::uint8_t more = 0, flags = 0;
    if (KrReadPropertySegment(object, type, property, 1, value, more, flags) != KR_SUCCESS) return {};
    return std::vector<std::uint8_t>(std::begin(value), std::end(value));
  }
  // Any failure counts as not a member, including a missing object or property, so a false result
  // alone does not show that the set exists.
  static bool Member(std::string_view object, std::uint16_t type, std::string_view property, std::string_view member,
                     std::uint16_t memberType) {
    return KrIsMemberOfSet(object, type, property, member, memberType) == KR_SUCCESS;
  }
  static bool Exists(std::string_view object, std::uint16_t type) {
    std::uint32_t id = 0;
    return KrLookupObjectId(object, type, id) == KR_SUCCESS;
  }
  // Unlike Exists, this marks the test as failed when the object is missing.
  static std::uint32_t IdOf(std::string_view object, std::uint16_t type) {
    std::uint32_t id = 0;
    EXPECT_EQ(KrLookupObjectId(object, type, id), KR_SUCCESS) << object;
    return id;
  }

  std::uint16_t connection_ = 0;
  std::size_t boxesBefore_ = 0;
};

}  // namespace installer::testing
