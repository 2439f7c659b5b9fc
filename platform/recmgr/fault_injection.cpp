// The pending faults of this process: each counts down the calls of its operation.
#include "platform/recmgr/fault_injection.h"

#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace recmgr {

namespace {

// One pending failure. Both ways of adding one refuse a count of 0, so remaining is at least 1
// while the fault is in the list.
struct TFault {
  std::uint16_t operation;
  std::uint32_t remaining;  // calls left until the one that fails
  RctStatus status;
};

struct TFaults {
  std::mutex mutex;
  std::vector<TFault> pending;
};

// Built on first use, so it does not depend on the initialization order of other static objects.
// Callers lock the mutex before touching pending.
TFaults& Faults() {
  static TFaults faults;
  return faults;
}

// Succeeds only when the whole text is one number that fits T: "5x", " 5" and an empty text fail,
// and so does 70000 for a 16-bit operation.
template <typename T>
bool ParseNumber(std::string_view text, T& value) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

// Items are collected in a local list and added together at the end, so a bad last item leaves the
// pending faults untouched. "2:1:18,2:3:5" makes the next call of operation 2 return 18 and the
// third return 5.
bool AddFaultsFromText(std::string_view text) {
  std::vector<TFault> parsed;
  while (!text.empty()) {
    std::size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    std::size_t first = item.find(':');
    // Stays npos when the first colon is missing, so the one test below covers both colons.
    std::size_t second = first == std::string_view::npos ? first : item.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    TFault fault{};
    if (!ParseNumber(item.substr(0, first), fault.operation) ||
        !ParseNumber(item.substr(first + 1, second - first - 1), fault.remaining) ||
        !ParseNumber(item.substr(second + 1), fault.status) || fault.remaining == 0)
      return false;
    parsed.push_back(fault);
  }
  TFaults& faults = Faults();
  std::lock_guard lock(faults.mutex);
  faults.pending.insert(faults.pending.end(), parsed.begin(), parsed.end());
  return true;
}

// One call counts down every pending fault of its operation, even after one has fired, so the
// other counts keep matching the real number of calls. The status is left alone when nothing
// fires.
bool TakeFault(std::uint16_t operation, RctStatus& status) {
  TFaults& faults = Faults();
  std::lock_guard lock(faults.mutex);
  bool fails = false;
  for (auto it = faults.pending.begin(); it != faults.pending.end();) {
    if (it->operation == operation && --it->remaining == 0) {
      // When several faults fall due on the same call, the one added first gives the status and
      // all of them are removed.
      if (!fails) status = it->status;
      fails = true;
      it = faults.pending.erase(it);
    } else {
      ++it;
    }
  }
  return fails;
}

void CommitCrashPoint() {
  // The variable is read once, at the first commit point; an unset or non-numeric value gives 0,
  // which turns the crash off.
  static const long at = [] {
    const char* value = std::getenv("KV_RECMGR_CRASH_AT");
    return value != nullptr ? std::strtol(value, nullptr, 10) : 0L;
  }();
  if (at <= 0) return;
  // Each increment yields a different number, so with several threads exactly one of them reaches
  // N.
  static std::atomic<long> seen{0};
  if (++seen == at) ::_exit(137);
}

}  // namespace recmgr

void RctInjectFault(std::uint16_t operation, std::uint32_t nth, RctStatus status) {
  // A count of 0 would wrap round when TakeFault decrements it, and the fault would wait for
  // billions of calls.
  if (nth == 0) return;
  recmgr::TFaults& faults = recmgr::Faults();
  std::lock_guard lock(faults.mutex);
  faults.pending.push_back({operation, nth, status});
}

void RctClearFaults() {
  recmgr::TFaults& faults = recmgr::Faults();
  std::lock_guard lock(faults.mutex);
  faults.pending.clear();
}
