// Server path forms of the DOS client.
#include <gtest/gtest.h>

#include <string>

#include "workstation/kvfdbk/net_client.h"
#include "workstation/kvfdbk/server_paths.h"

namespace {

using namespace kvfdbk;

// Checks the path functions with tables of inputs and expected strings, without a network. Each
// case stands alone and the outputs are compared in full, so an extra or lost separator fails. In
// the first row one ".." takes A and the next finds nothing left, so the whole path is refused.
TEST(ServerPaths, Normalise) {
  const struct {
    const char* path;
    std::uint16_t result;
    const char* normal;
  } cases[] = {
      {"SYS:A\\..\\..\\B", KR_PATH_ABOVE_ROOT, "SYS:A\\..\\..\\B"},  // left as it was
      {"SYS:A\\B\\...\\C", 0, "SYS:C"},
      {"SYS:PUBLIC//UTIL/", 0, "SYS:PUBLIC\\UTIL"},
      {"SYS:.\\A\\.\\B\\..", 0, "SYS:A"},
      {"SYS:\\PUBLIC", 0, "SYS:\\PUBLIC"},
      {"SYS:", 0, "SYS:"},
      {"A\\..\\B", 0, "B"},  // no ':': the whole path is cleaned
      {"SYS:...", KR_PATH_ABOVE_ROOT, "SYS:..."},
  };
  for (const auto& c : cases) {
    // The function changes its argument in place, so each row works on its own copy; refused rows
    // expect that copy unchanged.
    std::string path = c.path;
    EXPECT_EQ(KrNormalisePath(path), c.result) << c.path;
    EXPECT_EQ(path, c.normal) << c.path;
  }
}

// One path is split at different depths. The ':' counts as the last possible split, so 2, 5 and -1
// levels give the same two parts, while 0 leaves the relative part empty.
TEST(ServerPaths, RelativePartSplitsOffTheEnd) {
  const struct {
    const char* full;
    int levels;
    const char* serverPath;
    const char* relative;
  } cases[] = {
      {"\\\\SRV\\SYS:PUBLIC\\UTIL", 1, "\\\\SRV\\SYS\\PUBLIC", "UTIL"},
      {"\\\\SRV\\SYS:PUBLIC\\UTIL", 0, "\\\\SRV\\SYS\\PUBLIC\\UTIL", ""},
      {"\\\\SRV\\SYS:PUBLIC\\UTIL", 2, "\\\\SRV\\SYS", "PUBLIC\\UTIL"},
      {"\\\\SRV\\SYS:PUBLIC\\UTIL", 5, "\\\\SRV\\SYS", "PUBLIC\\UTIL"},  // never past the ':'
      {"\\\\SRV\\SYS:PUBLIC\\UTIL", -1, "\\\\SRV\\SYS", "PUBLIC\\UTIL"},  // an older shell
  };
  for (const auto& c : cases) {
    std::string serverPath;
    std::string relative;
    SplitRelativePart(c.full, c.levels, serverPath, relative);
    EXPECT_EQ(serverPath, c.serverPath) << c.levels;
    EXPECT_EQ(relative, c.relative) << c.levels;
  }
}

TEST(ServerPaths, ParseAndJoin) {
  std::string server;
  std::string volumePath;
  ASSERT_TRUE(KrParseServerPath("\\\\SRV\\SYS\\PUBLIC", server, volumePath));
  EXPECT_EQ(server, "SRV");
  EXPECT_EQ(volumePath, "SYS:PUBLIC");
  ASSERT_TRUE(KrParseServerPath("\\\\SRV\\SYS", server, volumePath));
  EXPECT_EQ(volumePath, "SYS:");
  // No separator follows the server name, so there is no volume to return.
  EXPECT_FALSE(KrParseServerPath("\\\\SRV", server, volumePath));
  EXPECT_FALSE(KrParseServerPath("SYS:PUBLIC", server, volumePath));

  EXPECT_EQ(JoinServerPath("SYS:PUBLIC", "UTIL"), "SYS:PUBLIC\\UTIL");
  // The ':' already separates the volume from what follows, so no backslash is added after it.
  EXPECT_EQ(JoinServerPath("SYS:", "UTIL"), "SYS:UTIL");
  EXPECT_EQ(JoinServerPath("SYS:PUBLIC", ""), "SYS:PUBLIC");
}

}  // namespace
