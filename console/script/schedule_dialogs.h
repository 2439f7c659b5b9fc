// The schedule command dialogs: a named event of the workstation's event processor added,
// modified or removed (the DOS Windows-event command and the OS/2 event command, one design on two
// resources), and the DOS keystroke-file schedule of eight numbered events. All three fill a
// ScheduleCommandRecord; the event dialogs also keep their current action and frequency in it
// while they are open, and Remove saves the fields there so that Add or Modify brings them back.
//
// Time edits take digits only, and a timed event needs an interval that is not zero: OK with
// anything else keeps the dialog open, without a message, as the keystroke schedule does with an
// hour or minute out of range.
#pragma once

#include "console/script/command_dialog_parts.h"
#include "console/script/script_commands.h"
#include "platform/owl/owl.h"

namespace script {

inline constexpr const char* WIN_SCHEDULE_DIALOG = "DLG_SCHEDWIN";
inline constexpr const char* OS2_SCHEDULE_DIALOG = "DLG_SCHEDULE";
inline constexpr const char* KEYSTROKE_SCHEDULE_DIALOG = "DLG_SCHEDSET";

class TEventScheduleDialog : public owl::TDialog {
 public:
  TEventScheduleDialog(owl::TWindowsObject* parent, ScheduleCommandRecord* record, ScriptTarget target);

  void InitEventScheduleDialog(owl::TMessage& msg);
  void AddClicked(owl::TMessage& msg);
  void ModifyClicked(owl::TMessage& msg);
  void RemoveClicked(owl::TMessage& msg);
  void FrequencyClicked(owl::TMessage& msg);
  void ApplicationTypeClicked(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TEventScheduleDialog);

 private:
  void BringBackFields();
  void SaveFields();
  void EnableWindowTypes();
  ScheduleCommandRecord* record_;
  ScriptTarget target_;
};

class TWinScheduleDialog : public TEventScheduleDialog {
 public:
  TWinScheduleDialog(owl::TWindowsObject* parent, ScheduleCommandRecord* record)
      : TEventScheduleDialog(parent, record, SCRIPT_TARGET_DOS) {}
};

class TOs2ScheduleDialog : public TEventScheduleDialog {
 public:
  TOs2ScheduleDialog(owl::TWindowsObject* parent, ScheduleCommandRecord* record)
      : TEventScheduleDialog(parent, record, SCRIPT_TARGET_OS2) {}
};

// DLG_SCHEDSET: the keystroke-file schedule.
class TScheduleEventDialog : public owl::TDialog {
 public:
  TScheduleEventDialog(owl::TWindowsObject* parent, ScheduleCommandRecord* record);

  void InitScheduleEventDialog(owl::TMessage& msg);
  void ModeClicked(owl::TMessage& msg);
  void IntervalClicked(owl::TMessage& msg);
  void FrequencyClicked(owl::TMessage& msg);
  void DayClicked(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TScheduleEventDialog);

 private:
  ScheduleCommandRecord* record_;
};

}  // namespace script
