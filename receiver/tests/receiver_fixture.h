// The receiver run in this test process on a workstation of its own, with the resident agent
// stand-in loaded: commands are posted by kvagent as a process and the polling timer is driven
// on the layer's clock. Partners (kvprogman, kvwinevents) are started as processes by the tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/receiver_records.h"
#include "platform/dos/clock.h"
#include "platform/win/tests/desktop_processes.h"
#include "platform/win/win.h"
#include "receiver/receiver.h"

namespace receiver::testing {

class TReceiverTest : public win::testing::TDesktopTest {
 protected:
  void SetUp() override {
    TDesktopTest::SetUp();
    ResetReceiverForTests();
    ASSERT_EQ(Agent({"load"}), 0);
    RegisterReceiverResources();
    ASSERT_TRUE(RegisterReceiverClass(win::ProgramInstance()));
    ASSERT_TRUE(CreateReceiverWindow(win::ProgramInstance(), SW_SHOWNORMAL));
  }
  void TearDown() override {
    ResetReceiverForTests();
    TDesktopTest::TearDown();
  }

  // Runs kvagent to its end; its exit status.
  int Agent(const std::vector<std::string>& arguments) {
    win::testing::TChildProgram agent(Program("kvagent"), arguments);
    while (!agent.ReadLine().empty()) {
    }
    return agent.Wait();
  }

  // Posts the command and lets the next polling tick (at most 5 s away) run it.
  void Run(const std::vector<std::string>& strings) {
    std::vector<std::string> arguments = {"post"};
    arguments.insert(arguments.end(), strings.begin(), strings.end());
    ASSERT_EQ(Agent(arguments), 0);
    for (int ms = 0; ms < 5000 && Stage() == common::MAILBOX_POSTED; ms += 500) win::AdvanceClock(500);
    ASSERT_EQ(Stage(), common::MAILBOX_DONE);
  }

  std::uint16_t Stage() { return ReceiverMailbox().State() & ~common::MAILBOX_RECEIVER_PRESENT; }
  int Code() { return ReceiverMailbox().Code(); }
  std::string Text() { return ReceiverMailbox().Text(); }

  // Starts a partner and waits for its "ready".
  void StartPartner(const std::string& name, const std::vector<std::string>& arguments = {}) {
    std::string line;
    Start(name, arguments, line);
    ASSERT_EQ(line, "ready") << name;
  }

  // Lets sends and posts from other programs reach this one.
  void Pump() {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  }
};

}  // namespace receiver::testing
