// The statistics, remove and about dialogs of the main window, and the centring every dialog of
// the front end uses.
#pragma once

#include "platform/os2/pm/os2pm.h"
#include "scheduler/event_dialog.h"
#include "scheduler/event_records.h"

namespace planr {

inline constexpr USHORT DLG_ABOUT = 101;
inline constexpr USHORT DLG_STATISTICS = 104;
inline constexpr USHORT DLG_REMOVE = 105;

// Controls of the statistics and remove dialogs; where they show what the event dialog shows, its ids.
inline constexpr USHORT ID_ACTIVATIONS = 1002;
inline constexpr USHORT ID_LAST_ACTIVATION = 1057;
inline constexpr USHORT ID_LAST_RESULT = 1058;
inline constexpr USHORT ID_NEXT = 1019;
inline constexpr USHORT ID_PREVIOUS = 1020;

// Shown when the event at the remove dialog's index is no longer the one it shows.
inline constexpr USHORT MSG_EVENT_CHANGED = 9018;

// The statistics texts of an event: last activation as local ctime without its line end (empty
// for never), the last result codes "%04X:%04X" and the number of activations.
std::string LastActivationText(std::uint32_t when);
std::string ResultCodesText(const EventRecord& record);

// Reads the event at the index and shows its statistics; 0 after a failed read (the dialog has
// been told and ended).
int FillStatisticsDialog(HWND dialog, int index);

MRESULT EXPENTRY STATSENTRYDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY REMOVEENTRYDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2);
MRESULT EXPENTRY ABOUTDLGPROC(HWND dialog, USHORT msg, MPARAM mp1, MPARAM mp2);

// The templates of dialogs 101, 104 and 105 and the log viewer's 106, with their strings.
void RegisterInfoDialogResources();

}  // namespace planr
