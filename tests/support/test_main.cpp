// Entry of every test executable: pins the time zone, tells tests where the built programs lie
// whatever the runner's environment holds, and keeps a closed pipe from killing a test.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  tzset();
  // A child that exits before reading its input must fail the write, not kill the test.
  std::signal(SIGPIPE, SIG_IGN);
  // Programs a test starts run headless unless the test asks for windows itself.
  setenv("KV_UI", "headless", 0);
  if (std::getenv("KV_BIN_DIR") == nullptr) setenv("KV_BIN_DIR", KV_TEST_BIN_DIR, 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
