// The stand-in's DDE side: answers the hello of application "EVENTS", keeps the windows that
// asked for advice, and posts them a change notice after every change of the schedule.
#pragma once

#include "scheduler/event_records.h"

namespace os2events {

// Joins the workstation's desktop and makes the Event Processor's window; false when alone.
bool StartNotices();
// Handles what other programs sent, without waiting.
void PumpNotices();
// "U-1" for the whole list (record null), else "U<index>" with the record.
void Announce(int index, const planr::EventBytes* record);

}  // namespace os2events
