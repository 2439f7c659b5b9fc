// kvwinapp, the Windows receiver: a hidden window that polls the resident agent's command
// mailbox on timer 1 and runs ICON, INI, SCHED and WARN, answering each with a code and a text.
//
// One thread; every exchange with a partner (Program Manager, the event processor) finishes
// inside the timer tick that runs the command. The mailbox is the agent's: the receiver maps it
// through a selector of its own for its whole life and never frees it.
#pragma once

#include <cstdint>

#include "platform/win/windows.h"
#include "receiver/mailbox.h"

namespace receiver {

inline constexpr UINT POLL_TIMER = 1;
inline constexpr UINT POLL_IDLE_MS = 5000;
inline constexpr UINT POLL_BUSY_MS = 1000;
inline constexpr int IDLE_TICKS_BEFORE_SLOWING = 10;
inline constexpr UINT IDM_ABOUT = 100;

int ReceiverMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
// The menu and dialog templates of the program (done by ReceiverMain; tests call it directly).
void RegisterReceiverResources();
BOOL RegisterReceiverClass(HINSTANCE instance);
BOOL CreateReceiverWindow(HINSTANCE instance, int show);

LRESULT CALLBACK MAINWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK WARNDLGPROC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

std::int16_t CheckAgentPresence();
void GetMailboxAddress();
std::int16_t DispatchMailboxCommand(TMailbox& mailbox);

// The program state, for the command Parts and for tests.
HINSTANCE ReceiverInstance();
HWND ReceiverWindow();
TMailbox& ReceiverMailbox();
// Forgets the window, the mailbox's selector, the SCHED link and the WARN texts.
void ResetReceiverForTests();

// The commands (each writes its own code and text).
std::int16_t RunIconCommand(TMailbox& mailbox);
std::int16_t RunIniCommand(TMailbox& mailbox);
std::int16_t RunSchedCommand(TMailbox& mailbox);
// The registered "EVENTS" message's number, 0 until SCHED registers it.
UINT EventsMessageNumber();
LRESULT OnEventsMessage(UINT message, WPARAM wParam, LPARAM lParam);
void ResetEventLink();
void ResetWarnState();

}  // namespace receiver
