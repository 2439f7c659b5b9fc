// Test support for the console program: a private network and workstation per test, with the
// distribution server made by kvnet and set up by kvdemo as the installer would, programs run as
// processes (kvnet, kvdemo, kvc under the headless driver) and the state they leave looked at.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace console::testing {

inline constexpr const char* DIST_SERVER = "KVDIST";
inline constexpr const char* CONSOLE_USER = "ADMIN";
inline constexpr const char* CONSOLE_PASSWORD = "SECRET";
inline constexpr const char* SUPERVISOR_PASSWORD = "SUPERSECRET";
inline constexpr const char* TEST_CLOCK = "2026-12-21T10:00:00";

struct TProgramRun {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> transcript;  // kvc's KV_UI_TRACE, one line each
};

class TConsoleTest : public ::testing::Test {
 protected:
  // Fresh roots and a pinned clock; the server and its set-up are each test's own choice.
  void SetUp() override;
  void TearDown() override;

 public:
  // The built program (KV_BIN_DIR) with these arguments and standard input; it inherits this
  // process's environment (the roots, the clock).
  TProgramRun Run(const std::string& program, const std::vector<std::string>& args, const std::string& input = "");
  // kvc headless under the script; the transcript is read back.
  TProgramRun RunConsole(const std::string& script);

  // `kvnet server create KVDIST`, then `kvdemo setup KVDIST ADMIN` (ADMIN's password SECRET).
  void MakeDistributionServer();
  void MakeServerOnly();
  void AddUser(const std::string& name, const std::string& password);
  // `kvnet login`: this workstation attached and logged in, as another program left it.
  void LoginWorkstation(const std::string& user, const std::string& password);

  // A file of the server's SYS volume, by its path there ("KELVAN/KVDB/SDKVCLNT.DAT").
  std::filesystem::path SysFile(std::string_view relative) const;
  // The network drives this workstation has mapped, as "F:" words, read fresh from its records.
  std::vector<std::string> MappedDrives() const;
  // The server's connections as `kvnet show connections KVDIST` prints them.
  std::string ServerConnections();

  std::filesystem::path temp_;
};

}  // namespace console::testing
