// Test support for the network layer: a fresh network and workstation root per test, a pinned
// clock, a distribution server to work on, and kvnet run as a real process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/netos/krnetapi/krnetapi.h"
#include "platform/netos/server/server.h"

namespace netos::testing {

inline constexpr const char* SUPERVISOR_PASSWORD = "SUPERSECRET";
inline constexpr std::int64_t TEST_CLOCK = 1797847200;  // 2026-12-21 10:00:00 UTC, a Monday

class TNetTest : public ::testing::Test {
 protected:
  void SetUp() override;     // makes server DIST (revision 3.12, volumes SYS and VOL1)
  void TearDown() override;

  static void MakeServer(std::string_view name, std::string_view revision = "3.11",
                         std::vector<std::string> volumes = {});
  // A user with a password, in EVERYONE, made at the server.
  static ObjectId MakeUser(std::string_view server, std::string_view name, std::string_view password);
  // Attaches (or finds the attachment), chooses the connection and logs in.
  static std::uint16_t LoginAs(std::string_view server, std::string_view user, std::string_view password);
  static std::filesystem::path VolumeFolder(std::string_view server, std::string_view volume);
  static std::string ReadHostFile(const std::filesystem::path& path);

  std::filesystem::path temp_;
};

struct TProcessResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs the built kvnet (KV_BIN_DIR) with this process's environment, `input` on its stdin.
TProcessResult RunKvnet(const std::vector<std::string>& args, const std::string& input = "");

// Starts kvnet without waiting; Wait gives its result.
class TKvnetProcess {
 public:
  TKvnetProcess(const std::vector<std::string>& args, const std::string& input);
  TProcessResult Wait();

 private:
  int pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
};

}  // namespace netos::testing
