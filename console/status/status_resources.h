// The status query dialogs' resources: control ids, help contexts, the dialog templates (written in
// code as the resource file had them) and the modal run they share.
//
// Registering is idempotent; each dialog's constructor registers the templates before it names one.
#pragma once

#include <cstdint>

#include "platform/owl/owl.h"

namespace console {

// Query modes of the job lists.
enum : std::uint16_t { JOB_QUERY_ACTIVE = 1, JOB_QUERY_COMPLETED = 2, JOB_QUERY_PROBLEM = 3 };

inline constexpr const char* JOB_QUERY_DIALOG = "DLG_QRYJOB";
inline constexpr const char* JOB_DETAIL_DIALOG = "DLG_QRYJOBDTL";
inline constexpr const char* SCRIPT_LOG_DIALOG = "DLG_QRYILF";
inline constexpr const char* NODE_STATUS_DIALOG = "DLG_QRYNODE";
inline constexpr const char* NODE_DETAIL_DIALOG = "DLG_QRYNODEDTL";

enum : int {
  ID_STATUS_LIST = 102,   // the rows; the servers in the node status
  ID_STATUS_CLIENTS = 103,
  ID_STATUS_LOG = 104,
  ID_STATUS_DETAILS = 110,
  ID_STATUS_PRINT = 111,  // its command comes with the print-outs
  ID_STATUS_HELP = 998,
};

inline constexpr const char* STATUS_HELP_FILE = "KVCHELP.HLP";
enum : UINT {
  HELP_ACTIVE_JOBS = 185,
  HELP_ACTIVE_JOB_DETAILS = 190,
  HELP_SCRIPT_LOG = 195,
  HELP_COMPLETED_JOBS = 200,
  HELP_COMPLETED_JOB_DETAILS = 205,
  HELP_PROBLEM_JOBS = 210,
  HELP_PROBLEM_JOB_DETAILS = 215,
  HELP_NODE_STATUS = 220,
  HELP_NODE_DETAILS = 225,
};

void RegisterStatusTemplates();
// The name, with the templates registered: for the dialogs' constructors.
const char* StatusTemplate(const char* name);

// Runs the dialog modally over its parent and deletes it; one that cannot be made is reported with
// message 39. Its end code, or owl::EXEC_FAILED.
int ExecStatusDialog(owl::TWindowsObject& owner, owl::TDialog* dialog);

// Opens the console help file at the context.
void ShowStatusHelp(HWND owner, UINT context);

// "No item selected", caption "Error".
void ShowNoItemSelected(HWND owner);

}  // namespace console
