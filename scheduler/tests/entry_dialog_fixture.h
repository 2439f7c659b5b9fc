// The event dialog opened modeless in the test's own program, over a client window holding the
// event list, with the clock pinned at Mon 21 Dec 2026 10:00:00 UTC.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

#include "platform/dos/clock.h"
#include "platform/win/win.h"
#include "platform/wsacc/tests/temp_workstation.h"
#include "scheduler/event_dialog.h"
#include "scheduler/scheduler.h"

// Inside the PM face's namespace, so its names win over the Windows face's.
namespace os2pm::entrytest {

inline constexpr std::int64_t kDialogClock = 1797847200;  // 2026-12-21T10:00:00Z

inline MRESULT EXPENTRY DialogOwnerProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  return WinDefWindowProc(window, msg, mp1, mp2);
}

class TEntryDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    dos::SetClock(kDialogClock);
    win::ResetWindowSystem();
    ResetPresentationManager();
    planr::RegisterSchedulerResources();
    WinRegisterClass(0, "KVDIALOGOWNER", DialogOwnerProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "KVDIALOGOWNER", "Owner", 0, 0, 1, &client_);
    ASSERT_NE(client_, nullptr);
    planr::Scheduler().list =
        WinCreateWindow(client_, WC_LISTBOX, "", WS_VISIBLE, 0, 0, 200, 100, client_, HWND_TOP, planr::ID_LIST, nullptr, nullptr);
  }
  void TearDown() override {
    win::ResetWindowSystem();
    ResetPresentationManager();
  }
  void Open(USHORT mode) {
    dialog_ = WinLoadDlg(HWND_DESKTOP, client_, planr::ENTRYDLGPROC, 0, planr::ID_ENTRY_DIALOG,
                         reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(mode)));
    ASSERT_NE(dialog_, nullptr);
  }
  void Close() {
    WinDestroyWindow(dialog_);
    dialog_ = nullptr;
  }
  HWND Field(int id) const { return WinWindowFromID(dialog_, static_cast<USHORT>(id)); }
  std::string Text(USHORT id) const {
    char text[80] = {};
    WinQueryDlgItemText(dialog_, id, sizeof text, text);
    return text;
  }
  void Spin(SHORT spinner, USHORT command) {
    WinSendMsg(dialog_, WM_VSCROLL, MPFROMSHORT(static_cast<USHORT>(spinner)), MPFROM2SHORT(0, command));
  }
  HWND client_ = nullptr;
  HWND dialog_ = nullptr;
};

}  // namespace os2pm::entrytest
