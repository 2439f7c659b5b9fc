// Small helpers the benchmarks share: elapsed times, numbered names, record files written through
// the DOS layer and the machine's load.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/codec/record_io.h"
#include "platform/dos/dos.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// "SRV0007" of ("SRV", 7): a prefix and four digits at least.
inline std::string NumberedName(const char* prefix, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%04d", prefix, n);
  return text;
}

// The records one after the other in a new file at a DOS path.
template <typename R, std::size_t N>
bool WriteRecords(const std::string& path, const codec::Layout<R, N>& layout, const std::vector<R>& records) {
  dos::TDosFile file;
  if (dos::CreateFile(path, dos::ATTR_NORMAL, dos::OPEN_WRITE, false, file) != dos::DOS_OK) return false;
  for (const R& record : records)
    if (codec::WriteRecord(file, layout, record) != dos::DOS_OK) return false;
  return file.Close() == dos::DOS_OK;
}

// "load average 1.23 0.98 0.75 (1, 5, 15 min)": other work on the machine skews every figure.
inline std::string LoadAverageText() {
  double load[3] = {};
  if (getloadavg(load, 3) != 3) return "load average unknown";
  char text[96];
  std::snprintf(text, sizeof text, "load average %.2f %.2f %.2f (1, 5, 15 min)", load[0], load[1], load[2]);
  return text;
}

}  // namespace bench
