// The condition, log and pause dialogs: see condition_dialogs.h.
#include "console/script/condition_dialogs.h"

#include <algorithm>
#include <array>

namespace script {
namespace {

using K = FieldKind;
using S = FieldStore;
using C = ConditionRecord;

// Fills the fields of a condition or pause record from dialog controls, with four constant row
// tables doing nearly all the work. Each table names the record field a control is stored in, and
// the constructors hand it to TFieldDialog, which builds the window and copies the values on OK.
// Only the pause dialog adds code: Refused checks three edits and keeps the joined time in time_,
// and Filled then writes it to the record. That order matters, since Filled trusts what Refused
// left behind.
constexpr FieldRow IF_ROWS[] = {
    {101, K::Radio, "One", 0, FIELD_GROUP | FIELD_CHECKED, S::None, 0, 0, 0},
    {102, K::Radio, "Any", 0, 0, S::Flag, KV_FIELD(C, option), 0},
    {-1, K::Frame, "Receive Type", 8, 0, S::None, 0, 0, 0},
    {111, K::Radio, "Received", 0, FIELD_GROUP, S::Choice, KV_FIELD(C, condition), 120},
    {112, K::Radio, "Sent", 0, 0, S::Choice, KV_FIELD(C, condition), 121},
    {113, K::Radio, "Errors", 0, 0, S::Choice, KV_FIELD(C, condition), 122},
    {114, K::Radio, "Queued", 0, 0, S::Choice, KV_FIELD(C, condition), 123},
    {115, K::Radio, "Received processed", 0, 0, S::Choice, KV_FIELD(C, condition), 124},
    {116, K::Radio, "Send", 0, 0, S::Choice, KV_FIELD(C, condition), 125},
    {117, K::Radio, "All", 0, 0, S::Choice, KV_FIELD(C, condition), 126},
    {118, K::Radio, "Session", 0, 0, S::Choice, KV_FIELD(C, condition), 127},
    {121, K::Edit, "File name:", 128, FIELD_UPPER, S::Text, KV_FIELD(C, fileName), 0},
    {122, K::Edit, "Start date:", 8, 0, S::Text, KV_FIELD(C, startDate), 0},
    {123, K::Edit, "End date:", 8, 0, S::Text, KV_FIELD(C, endDate), 0},
    {124, K::Edit, "Start time:", 5, 0, S::Text, KV_FIELD(C, startTime), 0},
    {125, K::Edit, "End time:", 5, 0, S::Text, KV_FIELD(C, endTime), 0},
    {126, K::Edit, "Reason code:", 4, 0, S::Text, KV_FIELD(C, reasonCode), 0},
    {127, K::Edit, "User:", 8, 0, S::Text, KV_FIELD(C, user), 0},
};

// No radio buttons here: the last row stores condition 120 on OK, the same value the IF table
// stores for "Received". The user field is labelled "Client:" in this dialog.
constexpr FieldRow SET_PROCESSED_ROWS[] = {
    {101, K::Edit, "File name:", 128, FIELD_UPPER, S::Text, KV_FIELD(C, fileName), 0},
    {102, K::Edit, "Start date:", 8, 0, S::Text, KV_FIELD(C, startDate), 0},
    {103, K::Edit, "End date:", 8, 0, S::Text, KV_FIELD(C, endDate), 0},
    {104, K::Edit, "Start time:", 5, 0, S::Text, KV_FIELD(C, startTime), 0},
    {105, K::Edit, "End time:", 5, 0, S::Text, KV_FIELD(C, endTime), 0},
    {106, K::Edit, "Reason code:", 4, 0, S::Text, KV_FIELD(C, reasonCode), 0},
    {107, K::Edit, "Client:", 8, 0, S::Text, KV_FIELD(C, user), 0},
    {0, K::Constant, "", 0, 0, S::Word, KV_FIELD(C, condition), 120},
};

// The file name edit takes 8 characters here, against 128 in the two tables above, though all
// three store into the same field. The two constant rows write 32 whatever the user enters.
constexpr FieldRow SET_LOG_ROWS[] = {
    {101, K::Edit, "Records containing this filename:", 8, FIELD_UPPER, S::Text, KV_FIELD(C, fileName), 0},
    {102, K::Edit, "Start date", 8, 0, S::Text, KV_FIELD(C, startDate), 0},
    {103, K::Edit, "End date", 8, 0, S::Text, KV_FIELD(C, endDate), 0},
    {104, K::Edit, "Start time", 8, 0, S::Text, KV_FIELD(C, startTime), 0},
    {105, K::Edit, "End time", 8, 0, S::Text, KV_FIELD(C, endTime), 0},
    {106, K::Edit, "Client", 8, FIELD_UPPER, S::Text, KV_FIELD(C, user), 0},
    {107, K::Edit, "Reason code", 8, 0, S::Text, KV_FIELD(C, reasonCode), 0},
    {0, K::Constant, "", 0, 0, S::Word, KV_FIELD(C, condition), 32},
    {0, K::Constant, "", 0, 0, S::Word, KV_FIELD(C, logSelector), 32},
};

using P = PauseCommandRecord;

// The minutes and seconds edits must keep the next two ids, because Refused reads ID_HOURS + 0, +
// 1 and + 2.
constexpr int ID_HOURS = 101;
constexpr int ID_INTERVAL = 104;

// The three time edits store nothing themselves; their text reaches the record only through
// Refused and Filled. The frame counts 3 rows, so both check boxes fall below it.
constexpr FieldRow PAUSE_ROWS[] = {
    {-1, K::Frame, "Time to resume execution", 3, 0, S::None, 0, 0, 0},
    {101, K::Edit, "(hh:mm:ss)", 2, 0, S::None, 0, 0, 0},
    {102, K::Edit, ":", 2, FIELD_SAME_ROW, S::None, 0, 0, 0},
    {103, K::Edit, ":", 2, FIELD_SAME_ROW, S::None, 0, 0, 0},
    {104, K::Check, "Use specified time as an interval", 0, 0, S::Flag, KV_FIELD(P, isInterval), 0},
    {105, K::Check, "Do not display time countdown", 0, FIELD_CHECKED, S::Flag, KV_FIELD(P, hideCountdown), 0},
};

// TFieldDialog keeps a reference to its table, so these tables must outlive every dialog; at
// namespace scope they do.
constexpr FieldDialogTable IF_DIALOG = {"DLG_IF", "If condition true", 62, 62, false, IF_ROWS};
constexpr FieldDialogTable SET_PROCESSED_DIALOG = {"DLG_SETPROC", "Set processed", 88, 88, false, SET_PROCESSED_ROWS};
constexpr FieldDialogTable SET_LOG_DIALOG = {"DLG_SETLOG", "Set log records", 126, 126, false, SET_LOG_ROWS};
constexpr FieldDialogTable PAUSE_DIALOG = {"DLG_KVWAIT", "Pause execution of script", 120, 120, false, PAUSE_ROWS};

// A new table has to be added here by hand. The check sees kinds and sizes only: a row naming the
// wrong field of the right size still compiles.
static_assert(RowsFitTheirFields(IF_ROWS) &&
              RowsFitTheirFields(SET_PROCESSED_ROWS) &&
              RowsFitTheirFields(SET_LOG_ROWS) &&
              RowsFitTheirFields(PAUSE_ROWS));

}  // namespace

TIfConditionDialog::TIfConditionDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, IF_DIALOG, target) {}

TSetProcessedDialog::TSetProcessedDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, SET_PROCESSED_DIALOG, target) {}

TSetLogDialog::TSetLogDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, SET_LOG_DIALOG, target) {}

TPauseDialog::TPauseDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, PAUSE_DIALOG, target) {}

// Runs before anything is stored, so returning true leaves the record as it was and the dialog
// open.
bool TPauseDialog::Refused() {
  std::array<std::string, 3> parts;
  bool allEmpty = true;
  bool allDoubleZero = true;
  for (int i = 0; i < 3; ++i) {
    parts[i] = Text(ID_HOURS + i);
    allEmpty = allEmpty && parts[i].empty();
    allDoubleZero = allDoubleZero && parts[i] == "00";
  }
  // One filled edit is enough to get past this: "", "30", "" goes on and becomes 00:30:00.
  if (allEmpty || allDoubleZero) return true;
  // The workstation reads the time as digits; anything else would make a line it cannot run.
  int values[3] = {};
  for (int i = 0; i < 3; ++i) {
    // Must come before the arithmetic below, which is right for digits only.
    if (parts[i].find_first_not_of("0123456789") != std::string::npos) return true;
    // Text gives at most 2 characters here, so after padding each part has exactly two and both
    // indexes below exist: "7" becomes "07", an empty part "00".
    if (parts[i].size() < 2) parts[i].insert(0, 2 - parts[i].size(), '0');
    values[i] = (parts[i][0] - '0') * 10 + (parts[i][1] - '0');
  }
  if (values[0] > 23 || values[1] >= 60 || values[2] >= 60) return true;
  // An interval of no time would not pause at all.
  if (IsSet(ID_INTERVAL) && values[0] == 0 && values[1] == 0 && values[2] == 0) return true;
  // Joins the padded parts, not the typed ones: 7, 5 and an empty edit give "07:05:00".
  time_ = parts[0] + ":" + parts[1] + ":" + parts[2];
  return false;
}

void TPauseDialog::Filled() {
  auto& r = Record<PauseCommandRecord>();
  // Leaves room for the terminating zero; a time longer than the field would be cut, not written
  // past its end.
  const std::size_t n = std::min(time_.size(), sizeof r.resumeTime - 1);
  time_.copy(r.resumeTime, n);
  r.resumeTime[n] = 0;
}

}  // namespace script
