// Test support: records the messages windows receive, sent or posted, and compares them with a
// static table of expected entries. Messages nobody asked about can be left out of the record.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win/observer.h"
#include "platform/win/win.h"

namespace wintest {

struct TExpected {
  UINT message;
  bool posted;
  WPARAM wParam;
  LPARAM lParam;
  bool checkParams = true;
};

// Entries that ignore the parameters.
inline TExpected Sent(UINT message) { return {message, false, 0, 0, false}; }
inline TExpected Posted(UINT message) { return {message, true, 0, 0, false}; }
inline TExpected Sent(UINT message, WPARAM w, LPARAM l) { return {message, false, w, l, true}; }
inline TExpected Posted(UINT message, WPARAM w, LPARAM l) { return {message, true, w, l, true}; }

class TMessageLog {
 public:
  // Records the messages of the given windows (all windows when none are given), only those in
  // `only` when it is not empty.
  explicit TMessageLog(std::set<UINT> only = {}) : only_(std::move(only)) {
    win::SetMessageSpy([this](const win::MessageEvent& event) {
      if (!only_.empty() && only_.count(event.message) == 0) return;
      if (!windows_.empty() && windows_.count(event.window) == 0) return;
      events_.push_back(event);
    });
  }
  ~TMessageLog() { win::SetMessageSpy(nullptr); }

  void Watch(HWND window) { windows_.insert(window); }
  void Clear() { events_.clear(); }
  const std::vector<win::MessageEvent>& Events() const { return events_; }

  // Every recorded event in order must match the table, and nothing more.
  void Expect(const std::vector<TExpected>& expected, const char* what) const {
    std::ostringstream got;
    for (const auto& e : events_) got << std::hex << "0x" << e.message << (e.posted ? " posted" : " sent") << " w=0x" << e.wParam
                                      << " l=0x" << e.lParam << "\n";
    ASSERT_EQ(events_.size(), expected.size()) << what << "; recorded:\n" << got.str();
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(events_[i].message, expected[i].message) << what << " entry " << i << "; recorded:\n" << got.str();
      EXPECT_EQ(events_[i].posted, expected[i].posted) << what << " entry " << i << "; recorded:\n" << got.str();
      if (expected[i].checkParams) {
        EXPECT_EQ(events_[i].wParam, expected[i].wParam) << what << " entry " << i << "; recorded:\n" << got.str();
        EXPECT_EQ(events_[i].lParam, expected[i].lParam) << what << " entry " << i << "; recorded:\n" << got.str();
      }
    }
  }

 private:
  std::set<UINT> only_;
  std::set<HWND> windows_;
  std::vector<win::MessageEvent> events_;
};

// A fresh window system for every test.
class TWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { win::ResetWindowSystem(); }
  void TearDown() override { win::ResetWindowSystem(); }
};

// Pumps what is queued without ever waiting.
inline void PumpPending() {
  MSG msg;
  struct TNoWait : win::TWindowObserver {
  } quiet;
  win::TWindowObserver* previous = win::SetObserver(&quiet);
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  win::SetObserver(previous);
}

}  // namespace wintest
