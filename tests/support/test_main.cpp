// Entry of every test executable: pins the time zone and tells tests where the built programs
// lie, whatever the runner's environment holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  tzset();
  if (std::getenv("KV_BIN_DIR") == nullptr) setenv("KV_BIN_DIR", KV_TEST_BIN_DIR, 1);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
