// The event scheduler front end: its resources, the main window with the clock line, the column
// headers, the event list and four buttons, and the routines its dialogs share.
#pragma once

#include <string>

#include "platform/os2/pm/os2pm.h"
#include "scheduler/event_records.h"

namespace planr {

inline constexpr USHORT ID_MAINWINDOW = 77;
inline constexpr USHORT ID_TIMER = 99;
inline constexpr USHORT ID_LIST = 100;
inline constexpr USHORT ID_STATUS_LINE = 1060;
inline constexpr USHORT ID_ADD = 1034;
inline constexpr USHORT ID_EDIT = 1037;
inline constexpr USHORT ID_REMOVE = 1038;
inline constexpr USHORT ID_DONE = 1021;
inline constexpr USHORT ID_COPY = 1008;
inline constexpr USHORT CMD_STATISTICS = 12;
inline constexpr USHORT CMD_ABOUT = 15;
inline constexpr USHORT CMD_EXIT = 16;
inline constexpr USHORT CMD_HELP_FOR_HELP = 21;
inline constexpr USHORT CMD_EXTENDED_HELP = 22;
inline constexpr USHORT CMD_KEYS_HELP = 23;
inline constexpr USHORT CMD_HELP_INDEX = 24;
inline constexpr USHORT CMD_LOG_DISPLAY = 26;
inline constexpr USHORT CMD_LOG_PURGE = 27;

// Registers the menu, accelerators, help tables and string table.
void RegisterSchedulerResources();
std::string LoadText(USHORT id);

// The program's state, shared by the main window, the list and the dialogs.
struct TSchedulerState {
  HAB hab = 0;
  HWND frame = nullptr;
  HWND client = nullptr;
  HWND list = nullptr;
  HWND help = nullptr;
  HWND logDialog = nullptr;
  int count = 0;
  int capacity = 0;
  bool started = false;
  bool secondCopy = false;
  bool logChanged = false;
  LONG charWidth = 8;
  LONG lineHeight = 18;
};
TSchedulerState& Scheduler();

// Centres the dialog over its owner (the screen for none), kept on the screen: a position left of
// or below it becomes 2, a dialog past its right or top edge is moved back inside.
void CenterDialog(HWND owner, HWND dialog);

int SchedulerMain();
MRESULT EXPENTRY CLIENTWNDPROC(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2);
USHORT ShowMessageById(HWND owner, int textId, USHORT titleId, USHORT windowId, USHORT style,
                       const std::string& text = "");
HWND CreateChildControl(HWND owner, USHORT id, USHORT captionId, PCSZ windowClass, ULONG style, SHORT x, SHORT y,
                        SHORT cx, SHORT cy);
void LayoutClientControls(HWND client, LONG width, LONG height);
// Tab order and arrow moves within a group; true when the key was one of them.
bool MoveFocusByKey(HWND client, USHORT flags, USHORT virtualKey);
// The clock line's text for a time value: day name, month name, day, year and time.
std::string ClockLineText(long when);

// The list (its items hold the line text of their event, empty until read).
void RefreshEventList(int index, const EventRecord* record);
std::string EventLineText(const EventRecord& record);
void UpdateButtonStates();
// WM_DRAWITEM of the list: marker, name, type name, description and the time column.
MRESULT DrawEventListItem(OWNERITEM* item);

}  // namespace planr
