// A fresh workstation per test, with host-side access to its C: drive.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace profile::testing {

class TProfileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host path of a file below C:\ ("WINDOWS/WIN.INI").
  std::filesystem::path OnDriveC(const std::string& relative) const;
  // The file's bytes, or nothing when it does not exist.
  std::optional<std::string> ReadHost(const std::string& relative) const;
  void WriteHost(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path temp_;
  std::filesystem::path driveC_;
};

}  // namespace profile::testing
