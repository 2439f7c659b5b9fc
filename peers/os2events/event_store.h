// The stand-in Event Processor's schedule and log: answers one pipe request at a time.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "scheduler/event_records.h"

namespace os2events {

class TEventStore {
 public:
  TEventStore(int capacity, std::string logPath);

  // Answers the request in place (result and, for a read, the data).
  void Answer(planr::EventPipeRecord& request);

  int Count() const { return static_cast<int>(events_.size()); }
  // What the last change touched: -1 the list as a whole, else the index; -2 nothing.
  int LastChange() const { return lastChange_; }

 private:
  bool NameInUse(const std::uint8_t* record, int except) const;
  void Log(const std::string& line);
  int Purge(std::uint32_t byteCount);

  int capacity_;
  std::string logPath_;
  std::vector<planr::EventBytes> events_;
  int lastChange_ = -2;
};

}  // namespace os2events
