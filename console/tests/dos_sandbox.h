// A private DOS world for one test: the layers' workstation and network roots point into a fresh
// folder, and one drive letter maps to an empty host folder that the test fills.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {

class TDosSandbox {
 public:
  // Letter 0: the roots alone, no drive mapped (the network layer maps its own).
  explicit TDosSandbox(char letter = 'F');
  ~TDosSandbox();
  TDosSandbox(const TDosSandbox&) = delete;
  TDosSandbox& operator=(const TDosSandbox&) = delete;

  char Letter() const { return letter_; }
  // The host path of a path relative to the drive's root, written with '/' or '\'.
  std::filesystem::path Host(std::string_view relative) const;
  // Plants a file (its folders made as needed) or reads one back, bypassing the layers.
  void Plant(std::string_view relative, const std::vector<std::uint8_t>& bytes) const;
  std::vector<std::uint8_t> Contents(std::string_view relative) const;
  // Writes a host file whole, its folder made as needed.
  static void WriteHostFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

 private:
  char letter_;
  std::filesystem::path folder_;  // the roots and the drive's folder
  std::filesystem::path root_;
};

}  // namespace sandbox
