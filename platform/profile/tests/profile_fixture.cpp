// A fresh workstation per test (see profile_fixture.h).
#include "platform/profile/tests/profile_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos/dos.h"

namespace profile::testing {

void TProfileTest::SetUp() {
  temp_ = std::filesystem::temp_directory_path() /
          ("kv_profile_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Process ids come round again, so an earlier run that died may have left files under this name.
  std::filesystem::remove_all(temp_);
  std::filesystem::create_directories(temp_);
  ::setenv("KV_WORKSTATION", temp_.c_str(), 1);
  dos::ResetForTests();
  dos::ResolvedPath root;
  ASSERT_EQ(dos::ResolvePath("C:\\", root), dos::DOS_OK);
  driveC_ = root.hostPath;
}

void TProfileTest::TearDown() {
  dos::ResetForTests();
  std::filesystem::remove_all(temp_);
}

std::filesystem::path TProfileTest::OnDriveC(const std::string& relative) const { return driveC_ / relative; }

std::optional<std::string> TProfileTest::ReadHost(const std::string& relative) const {
  std::ifstream in(OnDriveC(relative), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  // An empty file sets the failbit of text, yet str() still gives an empty string, which stays
  // distinct from nullopt for no file.
  text << in.rdbuf();
  return text.str();
}

void TProfileTest::WriteHost(const std::string& relative, const std::string& bytes) const {
  std::filesystem::create_directories(OnDriveC(relative).parent_path());
  std::ofstream(OnDriveC(relative), std::ios::binary) << bytes;
}

}  // namespace profile::testing
