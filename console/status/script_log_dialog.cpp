// The script log viewer: see script_log_dialog.h.
#include "console/status/script_log_dialog.h"

#include "console/status/query_print.h"
#include "console/status/script_log.h"
#include "console/status/status_resources.h"
#include "platform/format/format.h"

namespace console {

DEFINE_RESPONSE_TABLE(TScriptLogDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitScriptLog),
  EV_CHILD(ID_STATUS_PRINT, Print),
  EV_CHILD(ID_STATUS_HELP, Help),
END_RESPONSE_TABLE;

// The node name is copied, but the log text is kept as the bare pointer, so the caller's block
// must stay alive and unchanged until the dialog has read it. LOG_BLOCK_SIZE gives the edit room
// for 32000 characters and the NUL.
TScriptLogDialog::TScriptLogDialog(owl::TWindowsObject* parent, const char* nodeName, const char* logText)
    : owl::TDialog(parent, StatusTemplate(SCRIPT_LOG_DIALOG)),
      nodeName_(nodeName != nullptr ? nodeName : ""),
      logText_(logText),
      log_(new owl::TEdit(this, ID_STATUS_LOG, static_cast<int>(LOG_BLOCK_SIZE))) {}

void TScriptLogDialog::InitScriptLog(owl::TMessage& msg) {
  // The base handler runs first, because the edit needs its window before SetText can fill it.
  owl::TDialog::WMInitDialog(msg);
  SetCaption(format::Format("Script Log Details - %s", {nodeName_}).c_str());
  log_->SetText(logText_ != nullptr ? logText_ : "");
}

void TScriptLogDialog::Print(owl::TMessage&) { PrintScriptLog(HWindow, *log_, nodeName_); }

void TScriptLogDialog::Help(owl::TMessage&) { ShowStatusHelp(HWindow, HELP_SCRIPT_LOG); }

}  // namespace console
