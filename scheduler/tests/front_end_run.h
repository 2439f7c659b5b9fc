// planr-pm run as a process under the headless driver: its exit status, transcript and errors.
#pragma once

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/os2/cp/tests/child_process.h"
#include "platform/wsacc/tests/temp_workstation.h"

namespace planrtest {

struct TRun {
  int status = -1;
  std::string transcript;
  std::string errors;
};

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the front end with the script's steps; `environment` goes before the command
// ("KV_CLOCK=... " to pin its clock).
inline TRun RunFrontEnd(const std::string& script, const std::string& environment = "") {
  namespace fs = std::filesystem;
  const fs::path dir = kvtest::TempWorkstation();
  const fs::path scriptFile = dir / "steps.txt", trace = dir / "trace.txt", errors = dir / "errors.txt";
  std::ofstream(scriptFile) << script;
  fs::remove(trace);
  const std::string command = environment + " KV_UI=headless KV_UI_SCRIPT='" + scriptFile.string() + "' KV_UI_TRACE='" +
                              trace.string() + "' '" + os2test::BinDir() + "/planr-pm' 2>'" + errors.string() + "'";
  const int raw = std::system(command.c_str());
  TRun run;
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.transcript = ReadAll(trace);
  run.errors = ReadAll(errors);
  return run;
}

}  // namespace planrtest
