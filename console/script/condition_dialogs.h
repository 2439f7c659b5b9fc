// The condition, log and pause dialogs: DOS IF and set processed and OS/2 set log fill a
// ConditionRecord, OS/2 pause a PauseCommandRecord. Nothing is required but the pause's time.
#pragma once

#include <string>

#include "console/script/field_dialog.h"

namespace script {

class TIfConditionDialog : public TFieldDialog {
 public:
  TIfConditionDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_DOS);
};

class TSetProcessedDialog : public TFieldDialog {
 public:
  TSetProcessedDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_DOS);
};

class TSetLogDialog : public TFieldDialog {
 public:
  TSetLogDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_OS2);
};

// The time "hh:mm:ss" from three edits of up to two digits each. OK does nothing while the time
// is empty or "00" in every edit, holds other than digits, is no time of day, or is a zero interval.
class TPauseDialog : public TFieldDialog {
 public:
  TPauseDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target = SCRIPT_TARGET_OS2);

 protected:
  bool Refused() override;
  void Filled() override;

 private:
  std::string time_;
};

}  // namespace script
