// Faults of the record manager on demand, so that a program's handling of a failed open, insert
// or close can be driven by a test instead of assumed.
//
// A fault names an operation, which of its next calls fails (1 = the very next) and the status
// that call returns; the failing call does nothing else (a failed close leaves the block open).
// Each fault fires once. Faults come from RctInjectFault in the same process, or for a program
// run as a process from KV_RECMGR_FAULTS="op:nth:status[,op:nth:status...]", read by RctStart.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/recmgr/recmgr.h"

void RctInjectFault(std::uint16_t operation, std::uint32_t nth, RctStatus status);
void RctClearFaults();

namespace recmgr {

// Adds the faults of a KV_RECMGR_FAULTS value; false (and nothing added) when it is malformed.
bool AddFaultsFromText(std::string_view text);
// Counts a call of `operation`; true when it is one that must fail, with the status to return.
bool TakeFault(std::uint16_t operation, RctStatus& status);
// KV_RECMGR_CRASH_AT=N ends the process as a kill would (no exit handlers, nothing flushed) at
// its Nth commit point: just before each COMMIT and just after it, so the crash tests reach both
// a transaction that never committed and a committed one its caller never heard of.
void CommitCrashPoint();

}  // namespace recmgr
