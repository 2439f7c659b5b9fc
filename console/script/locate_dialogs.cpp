// The locate-file dialogs: see locate_dialogs.h.
#include "console/script/locate_dialogs.h"

namespace script {
namespace {

using K = FieldKind;
using S = FieldStore;
using L = LocateCommandRecord;

// The drive boxes take the ids right after the "All" box: with 107 for "All", drive C is 110.
// Other rows of a table must therefore stay clear of the 26 ids that follow its own "All" id.
constexpr int ID_DOS_ALL = 110;
constexpr int ID_OS2_ALL = 107;

// The text stores here put the separating blank into the record itself, unlike the plain Text
// stores of LOCATE_ROWS. The drives row stores nothing, because Filled writes the mask.
constexpr FieldRow OCCURRENCES_ROWS[] = {
    {101, K::Edit, "File to locate", 12, FIELD_UPPER, S::TextAndBlank, KV_FIELD(L, fileName), 0},
    {102, K::Edit, "Place results in file:", 128, FIELD_UPPER, S::TextBlank, KV_FIELD(L, resultsFile), 0},
    {103, K::Check, "Append results", 0, 0, S::Flag, KV_FIELD(L, appendResults), 0},
    {104, K::Edit, "Exclude this path from search", 128, FIELD_UPPER, S::TextBlank, KV_FIELD(L, excludePath), 0},
    {-1, K::Frame, "Drives to search:", 1, 0, S::None, 0, 0, 0},
    {ID_DOS_ALL, K::Drives, "All drives", 0, FIELD_COLON, S::None, 0, 0, 0},
};

// Shared by both OS/2 dialogs, so a change shows up in each. The texts are stored without a blank
// because LocateLine adds its own after each option.
constexpr FieldRow LOCATE_ROWS[] = {
    {101, K::Edit, "File to locate", 12, FIELD_UPPER | FIELD_REQUIRED, S::Text, KV_FIELD(L, fileName), 0},
    {102, K::Edit, "Exclude this path from search", 128, FIELD_UPPER, S::Text, KV_FIELD(L, excludePath), 0},
    {103, K::Edit, "Create a command file", 128, FIELD_UPPER, S::Text, KV_FIELD(L, commandFile), 0},
    {104, K::Check, "REXX commands", 0, 0, S::Flag, KV_FIELD(L, rexxCommands), 0},
    {105, K::Edit, "Place results in file:", 128, FIELD_UPPER, S::Text, KV_FIELD(L, resultsFile), 0},
    {106, K::Check, "Append results", 0, 0, S::Flag, KV_FIELD(L, appendResults), 0},
    {-1, K::Frame, "Drive(s)", 1, 0, S::None, 0, 0, 0},
    {ID_OS2_ALL, K::Drives, "All", 0, 0, S::None, 0, 0, 0},
};

constexpr FieldDialogTable OCCURRENCES_DIALOG = {"DLG_KVLOC", "Occurrences of file", 76, 76, false, OCCURRENCES_ROWS};
constexpr FieldDialogTable LOCATE_FILE_DIALOG = {"DLG_KVLOCATE", "Locate a file", 110, 110, true, LOCATE_ROWS};
constexpr FieldDialogTable PATH_OF_FILE_DIALOG = {"DLG_KVPATH", "Locate path of file", 108, 108, true, LOCATE_ROWS};

static_assert(RowsFitTheirFields(OCCURRENCES_ROWS) &&
              RowsFitTheirFields(LOCATE_ROWS));

}  // namespace

// 110 is also drive C of the OS/2 dialogs: AllClicked answers only its own dialog's box.
DEFINE_RESPONSE_TABLE(TLocateDialog, TFieldDialog)
  EV_CHILD(ID_DOS_ALL, AllClicked),
  EV_CHILD(ID_OS2_ALL, AllClicked),
END_RESPONSE_TABLE;

// allId must be the id of the drives row in the given table, since AllClicked and Filled find the
// boxes through it.
TLocateDialog::TLocateDialog(owl::TWindowsObject* parent, void* record, const FieldDialogTable& table,
                             ScriptTarget target, int allId)
    : TFieldDialog(parent, record, table, target), allId_(allId) {}

void TLocateDialog::AllClicked(owl::TMessage& msg) {
  if (msg.ControlId() != allId_ || msg.NotifyCode() != BN_CLICKED) return;
  // Copies the state both ways: clearing "All" also clears every drive box, including those set
  // one by one.
  SetDrives(allId_, IsSet(allId_));
}

// Bit n stands for drive n counted from 0, the numbering LocateLine reads back, so a mask of 5
// means the first and third drives.
void TLocateDialog::Filled() { Record<LocateCommandRecord>().driveMask = DriveMask(allId_); }

TOccurrencesDialog::TOccurrencesDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TLocateDialog(parent, record, OCCURRENCES_DIALOG, target, ID_DOS_ALL) {}

// The base version must still be called, or driveMask would never be written for this dialog.
void TOccurrencesDialog::Filled() {
  TLocateDialog::Filled();
  auto& r = Record<LocateCommandRecord>();
  // An empty edit is stored without a blank, so testing the first character is enough to know that
  // there is no results file.
  if (r.resultsFile[0] == 0) r.appendResults = 0;
}

TLocateFileDialog::TLocateFileDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TLocateDialog(parent, record, LOCATE_FILE_DIALOG, target, ID_OS2_ALL) {}

TPathOfFileDialog::TPathOfFileDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TLocateDialog(parent, record, PATH_OF_FILE_DIALOG, target, ID_OS2_ALL) {}

}  // namespace script
