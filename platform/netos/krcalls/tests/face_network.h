// Test support for the client faces and the programs on them: a fresh network and workstation
// per test, a pinned clock, servers with a feedback queue, a workstation logged in with drives
// mapped, all made through the server core and the workstation client as kvnet makes them.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/clock.h"
#include "platform/dos/dos.h"
#include "platform/netos/client/workstation_client.h"
#include "platform/netos/server/server.h"

namespace kvtest {

inline constexpr const char* SUPERVISOR_PASSWORD = "SECRET";
inline constexpr std::int64_t TEST_CLOCK = 1797847200;  // 2026-12-21 10:00:00 UTC

class TFaceNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv_faces_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    temp_ = pattern;
    ::setenv("KV_WORKSTATION", Workstation().c_str(), 1);
    ::setenv("KV_NETWORK", (temp_ / "net").c_str(), 1);
    ::setenv("KV_CLOCK", std::to_string(TEST_CLOCK).c_str(), 1);
    dos::ResetForTests();
    dos::SetClock(TEST_CLOCK);
    std::filesystem::create_directories(Workstation() / "drives" / "C");
  }
  void TearDown() override {
    dos::ResetForTests();
    std::error_code ec;
    std::filesystem::remove_all(temp_, ec);
  }

  std::filesystem::path Workstation() const { return temp_ / "ws"; }
  std::filesystem::path DriveC() const { return Workstation() / "drives" / "C"; }

  // A server whose network number is `networkNumber` (its address's first four bytes).
  static void MakeServer(std::string_view name, std::uint32_t networkNumber, std::string_view revision = "3.11") {
    netos::ServerSettings settings;
    settings.name = name;
    settings.revision = revision;
    std::array<std::uint8_t, netos::NET_ADDRESS_SIZE> address = netos::DefaultServerAddress(name);
    for (int i = 0; i < 4; ++i) address[i] = static_cast<std::uint8_t>(networkNumber >> (24 - 8 * i));
    settings.address = address;
    ASSERT_EQ(netos::TServer::Create(settings, SUPERVISOR_PASSWORD), KR_SUCCESS) << name;
  }

  static std::unique_ptr<netos::TServer> OpenServer(std::string_view name) {
    std::unique_ptr<netos::TServer> server;
    EXPECT_EQ(netos::TServer::Open(name, server), KR_SUCCESS) << name;
    return server;
  }

  // A job queue in SYS:SYSTEM, as the installer makes the staging feedback queue.
  static netos::ObjectId MakeQueue(std::string_view server, std::string_view queue) {
    auto s = OpenServer(server);
    netos::ServerPath system;
    EXPECT_EQ(s->ResolvePath("SYS:SYSTEM", true, system), KR_SUCCESS);
    netos::ObjectId id = 0;
    EXPECT_EQ(s->CreateQueue(queue, netos::OT_JOB_QUEUE, system, id), KR_SUCCESS) << queue;
    return id;
  }

  // A folder on a volume, made on the host as an administrator would.
  static void MakeServerFolder(std::string_view server, std::string_view volume, std::string_view relative) {
    std::filesystem::create_directories(netos::ServerDirectory(server) / "volumes" / netos::UpperName(volume) /
                                        std::string(relative));
  }

  // Attaches the workstation and logs in as SUPERVISOR; the connection's ID.
  static std::uint16_t Login(std::string_view server) {
    auto& client = netos::TWorkstationClient::Get();
    std::uint16_t id = 0;
    KrResult rc = client.Attach(server, id);
    EXPECT_TRUE(rc == KR_SUCCESS || rc == KR_ALREADY_ATTACHED) << rc;
    EXPECT_EQ(client.Login(id, "SUPERVISOR", netos::OT_USER, SUPERVISOR_PASSWORD), KR_SUCCESS);
    return id;
  }

  static char Map(std::uint16_t connection, std::string_view path, char letter) {
    EXPECT_EQ(netos::TWorkstationClient::Get().MapDrive(connection, path, letter), KR_SUCCESS) << path;
    return letter;
  }

  static std::vector<netos::QueueJobEntry> Jobs(std::string_view server, netos::ObjectId queue) {
    auto s = OpenServer(server);
    std::vector<std::uint32_t> numbers;
    EXPECT_EQ(s->ListQueueJobs(queue, numbers), KR_SUCCESS);
    std::vector<netos::QueueJobEntry> jobs;
    for (std::uint32_t n : numbers) {
      netos::QueueJobEntry job;
      EXPECT_EQ(s->ReadQueueJob(queue, n, job), KR_SUCCESS);
      jobs.push_back(job);
    }
    return jobs;
  }

  static std::string JobFile(std::string_view server, netos::ObjectId queue, std::uint32_t job) {
    std::filesystem::path path;
    EXPECT_EQ(OpenServer(server)->GetJobFilePath(queue, job, path), KR_SUCCESS);
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Which network client the DOS face says is loaded ("shell", "requester", "none").
  void LoadDosClient(std::string_view kind, std::string_view shellVersion = "3.26") const {
    std::ofstream(Workstation() / "DOSNET.INI") << "client=" << kind << "\nshell=" << shellVersion << "\n";
  }

  std::filesystem::path temp_;
};

}  // namespace kvtest
