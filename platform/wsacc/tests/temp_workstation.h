// A throw-away workstation for one test process: KV_WORKSTATION points at a fresh folder before
// any layer reads it (the layers read it once), and the folder goes when the process ends.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kvtest {

inline const std::filesystem::path& TempWorkstation() {
  // Never destroyed, so the clean-up at exit can still read it.
  static const std::filesystem::path* root = [] {
    auto* dir = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                          ("kv_ws_" + std::to_string(::getpid())));
    std::filesystem::remove_all(*dir);
    std::filesystem::create_directories(*dir);
    ::setenv("KV_WORKSTATION", dir->c_str(), 1);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(TempWorkstation(), ignored);
    });
    return dir;
  }();
  return *root;
}

// Set up before main, so no layer sees another root.
inline const bool TEMP_WORKSTATION_READY = !TempWorkstation().empty();

}  // namespace kvtest
