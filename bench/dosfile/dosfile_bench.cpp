// The DOS layer's cost per file: 10,000 pairs of an open of an existing file (read, deny none) and
// a create of a new one (write) in one directory of drive C:, against the same pairs as two raw
// openat calls on the directory's descriptor, in the same run. Each is run three times, turn
// about, on fresh target folders, and the fastest run of each counts. Prints both times, the
// microseconds a pair and the ratio layer / openat (goal: at most 3x).
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int PAIRS = 10000;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string NameOf(int i) {
  char name[13];
  std::snprintf(name, sizeof name, "F%05d.DAT", i);
  return name;
}

double TimeLayer(const std::string& target) {
  if (dos::MakeDirectory("\\" + target) != dos::DOS_OK) return -1;
  auto start = Clock::now();
  for (int i = 0; i < PAIRS; ++i) {
    const std::string name = NameOf(i);
    dos::TDosFile in, out;
    if (dos::OpenFile("\\SOURCE\\" + name, dos::OPEN_READ | dos::SHARE_DENY_NONE, in) != dos::DOS_OK ||
        dos::CreateFile("\\" + target + "\\" + name, dos::ATTR_NORMAL, dos::OPEN_WRITE, false, out) != dos::DOS_OK)
      return -1;
  }
  return SecondsSince(start);
}

double TimeRaw(const fs::path& drive, const std::string& target) {
  fs::create_directory(drive / target);
  int source = ::open((drive / "SOURCE").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  int into = ::open((drive / target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (source < 0 || into < 0) return -1;
  auto start = Clock::now();
  for (int i = 0; i < PAIRS; ++i) {
    const std::string name = NameOf(i);
    int in = ::openat(source, name.c_str(), O_RDONLY | O_CLOEXEC);
    int out = ::openat(into, name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (in < 0 || out < 0) return -1;
    ::close(in);
    ::close(out);
  }
  double seconds = SecondsSince(start);
  ::close(source);
  ::close(into);
  return seconds;
}

}  // namespace

int main() {
  std::string pattern = (fs::temp_directory_path() / "kv-dosfile-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path folder = pattern;
  setenv("KV_WORKSTATION", (folder / "workstation").c_str(), 1);
  setenv("KV_NETWORK", (folder / "network").c_str(), 1);
  dos::ResetForTests();
  const fs::path drive = folder / "workstation" / "drives" / "C";
  fs::create_directories(drive / "SOURCE");
  for (int i = 0; i < PAIRS; ++i) std::ofstream(drive / "SOURCE" / NameOf(i)) << i;

  double layer = -1, raw = -1;
  auto best = [](double& kept, double now) { kept = kept < 0 ? now : std::min(kept, now); };
  int exitCode = 1;
  for (int round = 0; round < 3; ++round) {
    const std::string target = "T" + std::to_string(round);
    double r = TimeRaw(drive, "R" + std::to_string(round));
    double l = TimeLayer(target);
    if (r < 0 || l < 0) {
      std::fprintf(stderr, "round %d failed\n", round);
      break;
    }
    best(raw, r);
    best(layer, l);
  }
  if (layer > 0 && raw > 0) {
    std::printf("%d open and create pairs through the layer %.3f s (%.1f us a pair)\n", PAIRS, layer,
                layer * 1e6 / PAIRS);
    std::printf("%d openat pairs                            %.3f s (%.1f us a pair)\n", PAIRS, raw, raw * 1e6 / PAIRS);
    std::printf("ratio layer/openat %.2fx (goal at most 3x)\n", layer / raw);
    exitCode = 0;
  }
  dos::ResetForTests();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return exitCode;
}
