// A private DOS world for one test: see dos_sandbox.h.
#include "console/tests/dos_sandbox.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/dos/dos.h"

namespace sandbox {
namespace {

// The process's own roots, made once before the layers first look at their settings.
const std::filesystem::path& ProcessFolder() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-console-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    std::filesystem::path path(pattern);
    std::filesystem::create_directories(path / "workstation");
    std::filesystem::create_directories(path / "network");
    setenv("KV_WORKSTATION", (path / "workstation").c_str(), 1);
    setenv("KV_NETWORK", (path / "network").c_str(), 1);
    return path;
  }();
  return folder;
}

int sequence = 0;

}  // namespace

TDosSandbox::TDosSandbox(char letter) : letter_(letter) {
  root_ = ProcessFolder() / ("drive" + std::to_string(++sequence));
  std::filesystem::create_directories(root_);
  if (dos::MapDrive(letter_, root_) != dos::DOS_OK) throw std::runtime_error("drive mapping failed");
  dos::SetCurrentDrive(letter_);
}

TDosSandbox::~TDosSandbox() {
  dos::SetCurrentDrive('C');
  dos::UnmapDrive(letter_);
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path TDosSandbox::Host(std::string_view relative) const {
  std::string path(relative);
  for (char& c : path)
    if (c == '\\') c = '/';
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return root_ / path;
}

void TDosSandbox::Plant(std::string_view relative, const std::vector<std::uint8_t>& bytes) const {
  const std::filesystem::path path = Host(relative);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> TDosSandbox::Contents(std::string_view relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sandbox
