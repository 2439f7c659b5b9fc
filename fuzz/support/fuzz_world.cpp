// The fuzz targets' world and input helpers: see fuzz_world.h.
#include "fuzz/support/fuzz_world.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "platform/dos/dos.h"

namespace fs = std::filesystem;

namespace fuzzsupport {

TFuzzWorld& TFuzzWorld::Get() {
  static TFuzzWorld world;
  return world;
}

namespace {

// A memory file system when there is one: every input writes files, and a disk's journal and
// flushes would cost more than the reading under test.
fs::path WorldParent() {
  std::error_code ec;
  const fs::path memory = "/dev/shm";
  if (fs::is_directory(memory, ec) && ::access(memory.c_str(), W_OK | X_OK) == 0) return memory;
  return fs::temp_directory_path();
}

}  // namespace

TFuzzWorld::TFuzzWorld() {
  std::string pattern = (WorldParent() / "kv-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Fail(__FILE__, __LINE__, "mkdtemp", pattern);
  folder_ = pattern;
  driveRoot_ = folder_ / "drive";
  outside_ = folder_ / "outside";
  fs::create_directories(folder_ / "workstation");
  fs::create_directories(folder_ / "network");
  fs::create_directories(driveRoot_);
  fs::create_directories(outside_);
  setenv("KV_WORKSTATION", (folder_ / "workstation").c_str(), 1);
  setenv("KV_NETWORK", (folder_ / "network").c_str(), 1);
  setenv("TZ", "UTC", 1);
  dos::ResetForTests();
  if (dos::MapDrive(Letter(), driveRoot_) != dos::DOS_OK) Fail(__FILE__, __LINE__, "MapDrive", driveRoot_.string());
  dos::SetCurrentDrive(Letter());
  // The folder goes with the process, however the process ends but a finding.
  static const fs::path remove = folder_;
  std::atexit([] {
    std::error_code ignored;
    for (auto it = fs::recursive_directory_iterator(remove, ignored); it != fs::recursive_directory_iterator(); ++it)
      if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(remove, ignored);
  });
}

fs::path TFuzzWorld::Host(std::string_view relative) const {
  std::string path(relative);
  for (char& c : path)
    if (c == '\\') c = '/';
  while (!path.empty() && path.front() == '/') path.erase(path.begin());
  return driveRoot_ / path;
}

void TFuzzWorld::Plant(std::string_view relative, std::string_view bytes) const {
  const fs::path path = Host(relative);
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TFuzzWorld::ClearDrive() const {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(driveRoot_, ignored)) {
    // A link goes alone: what it leads to is no part of the drive.
    if (entry.is_symlink(ignored)) {
      fs::remove(entry.path(), ignored);
      continue;
    }
    for (auto it = fs::recursive_directory_iterator(entry.path(), ignored); it != fs::recursive_directory_iterator(); ++it)
      if (!it->is_symlink(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(entry.path(), ignored);
  }
  dos::SetCurrentDrive(Letter());
  dos::ChangeDirectory("\\");
}

std::uint8_t TFuzzInput::U8() { return position_ < size_ ? data_[position_++] : 0; }

std::uint16_t TFuzzInput::U16() {
  const std::uint16_t low = U8();
  return static_cast<std::uint16_t>(low | (U8() << 8));
}

std::string TFuzzInput::Until(char separator) {
  std::string out;
  while (position_ < size_) {
    const char c = static_cast<char>(data_[position_++]);
    if (c == separator) break;
    out.push_back(c);
  }
  return out;
}

std::string TFuzzInput::Take(std::size_t n) {
  const std::size_t count = position_ < size_ ? std::min(n, size_ - position_) : 0;
  std::string out(reinterpret_cast<const char*>(data_) + position_, count);
  position_ += count;
  return out;
}

std::string TFuzzInput::Rest() { return Take(size_); }

void Fail(const char* file, int line, const char* condition, std::string_view detail) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n  %.*s\n", file, line, condition, static_cast<int>(detail.size()),
               detail.data());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzzsupport
