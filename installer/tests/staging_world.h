// A distribution server DIST and two staging servers STAGE1 (3.12, volumes SYS and DATA) and
// STAGE2 on one network, the installer logged in to DIST with its three list databases made, and
// helpers that run installer code under the headless driver and read the databases back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer/database.h"
#include "platform/netos/tests/net_fixture.h"
#include "platform/ui/driver.h"

namespace installer::testing {

std::vector<ui::TStep> operator+(std::vector<ui::TStep> a, const std::vector<ui::TStep>& b);

class TStagingWorld : public netos::testing::TNetTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Logs the installer in to the staging server as its login dialog would (install volume SYS).
  void ConnectStaging(const char* server);
  // Runs `run` under the steps: the driver's abort text, or the next step left, empty when all went.
  std::string Drive(const std::vector<ui::TStep>& steps, const std::function<void()>& run);

  // A user as the network's own utilities make one: in EVERYONE, with its group list.
  static std::uint32_t MakeNetworkUser(const char* server, const char* name);

  // Records of the list databases on DIST, in key-0 order: "CLIENT@SERVER/flags",
  // "SERVER>ADJACENT/flags" and "CLIENT=USER".
  static void AddClient(const char* client, const char* server, std::uint16_t flags = 0);
  static void AddServer(const char* server, const char* adjacent = "", std::uint16_t flags = 0);
  static void AddMap(const char* client, const char* user);
  static std::vector<std::string> Clients();
  static std::vector<std::string> Servers();
  static std::vector<std::string> Maps();
  // The client names of a server's KVCOMCFG.KVC on its SYS volume, in file order.
  static std::vector<std::string> ConfigClients(const char* server);

  static std::filesystem::path Sys(const char* server) { return VolumeFolder(server, "SYS"); }
  std::string Log() const;
  std::vector<std::string> Boxes() const;  // "caption: text" of the boxes shown since SetUp

  std::vector<std::string> transcript_;
  std::size_t boxesBefore_ = 0;
};

}  // namespace installer::testing
