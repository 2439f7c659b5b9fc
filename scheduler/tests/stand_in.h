// The stand-in Event Processor run as a process of the test's workstation.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os2/cp/tests/child_process.h"

namespace planrtest {

class TStandIn {
 public:
  explicit TStandIn(std::vector<std::string> args)
      : process_(os2test::BinDir() + "/kvos2events", std::move(args)) {
    ready_ = process_.ReadLine() == "ready";
  }
  bool Ready() const { return ready_; }
  // The next request line it printed: operation, index, result and the data in hex.
  std::string NextRequest() { return process_.ReadLine(); }
  // Every line up to the front end's terminate (or the end of the output).
  std::vector<std::string> RequestsUntilTerminate() {
    std::vector<std::string> lines;
    for (std::string line = NextRequest(); !line.empty() && line != "terminate"; line = NextRequest()) lines.push_back(line);
    return lines;
  }

 private:
  os2test::TChildProcess process_;
  bool ready_ = false;
};

}  // namespace planrtest
