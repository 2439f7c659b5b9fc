// The pieces of the event schedule line that the DOS Windows-event command and the OS/2 event
// command share: the same record and rules on two sets of line-library ids.
#pragma once

#include <string>

#include "console/script/script_commands.h"

namespace script::detail {

struct SchedulePieces {
  std::string action, name, command, description, parameters, state, date, time, frequency, schedule, days,
      retry, commandProcessor, redirect, applicationType, windowType;
};

SchedulePieces BuildSchedulePieces(const ScheduleCommandRecord& record, ScriptTarget target);

}  // namespace script::detail
