// The script log viewer: one node's section of a job's script log in a read-only edit. The text
// belongs to the dialog that opened it.
#pragma once

#include <string>

#include "platform/owl/owl.h"

namespace console {

class TScriptLogDialog : public owl::TDialog {
 public:
  TScriptLogDialog(owl::TWindowsObject* parent, const char* nodeName, const char* logText);

  void InitScriptLog(owl::TMessage& msg);
  void Print(owl::TMessage& msg);
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TScriptLogDialog);

 private:
  std::string nodeName_;
  const char* logText_;
  owl::TEdit* log_;
};

}  // namespace console
