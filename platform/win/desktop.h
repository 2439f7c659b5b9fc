// The window core's side of the workstation's desktop: this program's connection to the desktop
// server, used by the files of this layer and by nobody else.
//
// Until the program joins (win::JoinDesktop, which the program entry runner calls), every call
// here answers "not joined" and the core keeps the handles, atoms and blocks of a desktop of its
// own, as one program alone on a workstation has them. Once joined, handles, atoms, registered
// messages and DDE-shared blocks come from the server; a send to another program's window waits
// for its answer and serves the sends that reach this program meanwhile. A send or post that
// arrives while the program is in the middle of another request to the server waits for the
// next message retrieval, as Windows delivers sends only inside GetMessage, PeekMessage and
// SendMessage.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/win/observer.h"
#include "platform/win/windows.h"

namespace win::detail {

bool DesktopJoined();

// A workstation-wide handle for a new window; nullptr when the desktop has none left.
HWND DesktopNewWindow(bool topLevel, const std::string& className, const std::string& caption);
void DesktopWindowGone(HWND window);
void DesktopAllWindowsGone();
void DesktopCaptionChanged(HWND window, const std::string& caption);

struct TRemoteWindow {
  WORD task = 0;
  bool topLevel = false;
  std::string className, caption;
};
std::optional<TRemoteWindow> DesktopQueryWindow(HWND window);
// The first top-level window of another program that matches (nullptr for "any").
HWND DesktopFindWindow(LPCSTR className, LPCSTR caption);
std::vector<HWND> DesktopTopLevelWindows();

// A send to another program's window; false when it did not get there.
bool DesktopSend(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
bool DesktopPost(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// True while this program runs a window procedure for another program's send.
bool DesktopInSend();

// Handles what reached the program, without waiting (at every message retrieval).
void DesktopPump();
// Before the presenter is asked: waits while a program this one posted to has not yet handled
// it. True when something arrived (the loop looks again).
bool DesktopAwaitPartners(WaitKind kind);
// After the presenter had nothing: a program that serves others waits for them. True when
// something arrived.
bool DesktopServeIdle();
// Waits up to the given milliseconds for something from other programs (real-time timers).
void DesktopWaitUpTo(std::uint64_t milliseconds);

WORD DesktopTask();

std::optional<ATOM> DesktopAtomAdd(const std::string& name);
std::optional<ATOM> DesktopAtomDelete(ATOM atom);
std::optional<ATOM> DesktopAtomFind(const std::string& name);
std::optional<std::string> DesktopAtomName(ATOM atom);  // nullopt: unknown or not joined
bool DesktopAtomKnown(ATOM atom);
std::optional<UINT> DesktopRegisterMessage(const std::string& name);

// DDE-shared blocks: their bytes live in a file that every program maps.
struct TSharedBlockInfo {
  WORD handle = 0;
  DWORD size = 0;
  UINT flags = 0;
  std::string file;
};
std::optional<TSharedBlockInfo> DesktopMemAlloc(DWORD size, UINT flags);
std::optional<TSharedBlockInfo> DesktopMemQuery(WORD handle);
bool DesktopMemFree(WORD handle);
bool DesktopMemResize(WORD handle, DWORD size, UINT flags);
// Shared blocks are numbered from here; a program's own blocks lie below.
constexpr WORD FIRST_SHARED_BLOCK = 0x8000;

bool DesktopClipboardSet(UINT format, WORD block);
WORD DesktopClipboardGet(UINT format);

}  // namespace win::detail
