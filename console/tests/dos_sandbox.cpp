// A private DOS world for one test: see dos_sandbox.h.
#include "console/tests/dos_sandbox.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/dos/dos.h"

namespace sandbox {

// Gives a test a DOS file world of its own in a fresh temporary folder and removes it at the end.
// The constructor makes the folders and points the environment at them before it resets the DOS
// layer and maps the drive. With letter 0 no drive is mapped or made current.
TDosSandbox::TDosSandbox(char letter) : letter_(letter) {
  std::string pattern = (std::filesystem::temp_directory_path() / "kv-console-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  root_ = folder_ / "drive";
  std::filesystem::create_directories(folder_ / "workstation");
  std::filesystem::create_directories(folder_ / "network");
  std::filesystem::create_directories(root_);
  setenv("KV_WORKSTATION", (folder_ / "workstation").c_str(), 1);
  setenv("KV_NETWORK", (folder_ / "network").c_str(), 1);
  dos::ResetForTests();
  if (letter_ == 0) return;
  if (dos::MapDrive(letter_, root_) != dos::DOS_OK) throw std::runtime_error("drive mapping failed");
  dos::SetCurrentDrive(letter_);
}

TDosSandbox::~TDosSandbox() {
  // The DOS layer lets go of the folder before it is deleted. The error code overload keeps a
  // failed removal from throwing out of the destructor.
  dos::ResetForTests();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

// Leading slashes are removed because joining an absolute path would discard root_.
// "\KELVAN\A.TXT" becomes "KELVAN/A.TXT" below it.
std::filesystem::path TDosSandbox::Host(std::string_view relative) const {
  std::string path(relative);
  for (char& c : path)
    if (c == '\\') c = '/';
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return root_ / path;
}

void TDosSandbox::Plant(std::string_view relative, const std::vector<std::uint8_t>& bytes) const {
  WriteHostFile(Host(relative), bytes);
}

void TDosSandbox::WriteHostFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<std::uint8_t> TDosSandbox::Contents(std::string_view relative) const {
  std::ifstream in(Host(relative), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sandbox
