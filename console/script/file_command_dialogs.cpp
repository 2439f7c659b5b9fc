// The file command dialogs: see file_command_dialogs.h.
#include "console/script/file_command_dialogs.h"

#include <cstring>
#include <string>

#include "console/script/line_library.h"

namespace script {
namespace {

using K = FieldKind;
using S = FieldStore;

using Cp = CopyCommandRecord;
// These two ids repeat the literal ids of the toggle rows in COPY_ROWS. The response table and
// ArchiveClicked work by id, so renumbering a row without its constant would leave that box
// without its handler.
constexpr int ID_RESET_ARCHIVE = 104;
constexpr int ID_KEEP_ARCHIVE = 105;

// Several rows share one field, each with its own bit: 104 and 105 meet in archiveFlags, 106 and
// 107 in subdirectoryFlags, 108 to 110 in copyFlags. That is why they use the Or stores with a bit
// in the last column. KV_FIELD fills two columns, the offset and the size, so the frame row, which
// stores nothing, writes two zeros there.
constexpr FieldRow COPY_ROWS[] = {
    {101, K::Edit, "Source file(s)", 127, 0, S::Text, KV_FIELD(Cp, sourceFiles), 0},
    {102, K::Edit, "Destination file(s)", 127, 0, S::Text, KV_FIELD(Cp, destinationFiles), 0},
    {103, K::Edit, "Copy file if date is same or after this date", 8, 0, S::TextBlank, KV_FIELD(Cp, sinceDate), 0},
    {-1, K::Frame, "Copy files with archive bit set", 2, 0, S::None, 0, 0, 0},
    {104, K::Toggle, "Reset archive bit", 0, 0, S::OrByte, KV_FIELD(Cp, archiveFlags), COPY_RESET_ARCHIVE},
    {105, K::Toggle, "Do not reset archive bit", 0, 0, S::OrByte, KV_FIELD(Cp, archiveFlags), COPY_KEEP_ARCHIVE},
    {106, K::Check, "Create empty subdirectories", 0, 0, S::OrByte, KV_FIELD(Cp, subdirectoryFlags),
     COPY_EMPTY_SUBDIRECTORIES},
    {107, K::Check, "Copy from subdirectories", 0, 0, S::OrByte, KV_FIELD(Cp, subdirectoryFlags),
     COPY_FROM_SUBDIRECTORIES},
    {108, K::Check, "Prompt user before each file", 0, 0, S::OrWord, KV_FIELD(Cp, copyFlags), COPY_PROMPT_EACH},
    {109, K::Check, "Verify file copy", 0, 0, S::OrWord, KV_FIELD(Cp, copyFlags), COPY_VERIFY},
    {110, K::Check, "Wait for user to insert disk", 0, 0, S::OrWord, KV_FIELD(Cp, copyFlags), COPY_WAIT_FOR_DISK},
};

using T = TextCommandRecord;

// The confirmation box uses FlagIfClear where the other yes/no boxes use Flag. Swapping the store
// would change what option means to the code that reads the record.
constexpr FieldRow DELETE_ROWS[] = {
    {101, K::Edit, "File to delete", 127, FIELD_UPPER, S::Text, KV_FIELD(T, text), 0},
    {102, K::Check, "Prompt user for confirmation", 0, FIELD_CHECKED, S::FlagIfClear, KV_FIELD(T, option), 0},
};

// Both boxes go into the one option word as separate bits, and CheckDirectoryLine tests each bit
// by itself, so any combination of the two is valid.
constexpr FieldRow CHECK_DIR_ROWS[] = {
    {101, K::Edit, "Directory to find:", 127, FIELD_UPPER | FIELD_REQUIRED, S::Text, KV_FIELD(T, text), 0},
    {102, K::Check, "Create directory if it does not exist", 0, 0, S::OrWord, KV_FIELD(T, option), CHECK_DIR_CREATE},
    {103, K::Check, "Do not display error messages", 0, FIELD_CHECKED, S::OrWord, KV_FIELD(T, option),
     CHECK_DIR_QUIET},
};

using D = DiskSpaceCommandRecord;
// Started and Filled reach the amount edit and the unit list through these ids, which must stay
// equal to rows 105 and 106 of DISK_SPACE_ROWS.
constexpr int ID_AMOUNT = 105;
constexpr int ID_UNITS = 106;
// The order here is the order in the unit list, and the first entry is the one preselected by
// Started.
constexpr UINT UNIT_WORDS[] = {1011, 1013};

// The unit list has no field of its own (S::None). Its choice reaches the record through Filled,
// which appends a letter to requiredSpace. The three check boxes are stored as flags that
// DiskSpaceLine compares with 1.
constexpr FieldRow DISK_SPACE_ROWS[] = {
    {101, K::Edit, "Calculate space used by this file", 128, FIELD_UPPER, S::Text, KV_FIELD(D, fileName), 0},
    {102, K::Edit, "Directory path:", 128, FIELD_UPPER, S::Text, KV_FIELD(D, directory), 0},
    {103, K::Check, "Calculate space used by this directory", 0, 0, S::Flag, KV_FIELD(D, thisDirectory), 0},
    {104, K::Check, "Calculate space used by all subdirectories of this directory", 0, 0, S::Flag,
     KV_FIELD(D, allSubdirectories), 0},
    {105, K::Edit, "Check for this amount of disk space", 15, FIELD_UPPER, S::Text, KV_FIELD(D, requiredSpace), 0},
    {106, K::Units, "", 0, FIELD_SAME_ROW, S::None, 0, 0, 0},
    {107, K::Check, "Do not display error messages", 0, FIELD_CHECKED, S::Flag, KV_FIELD(D, quiet), 0},
};

using R = RenameCommandRecord;

constexpr FieldRow RENAME_ROWS[] = {
    {101, K::Edit, "Current file name", 128, FIELD_UPPER, S::Text, KV_FIELD(R, oldName), 0},
    {102, K::Edit, "New file name", 128, FIELD_UPPER, S::Text, KV_FIELD(R, newName), 0},
};

using U = UpdateCommandRecord;

// The three extensions are optional, and UpdateLine leaves out an empty one together with its
// option word. Only the path of the file to update is required.
constexpr FieldRow UPDATE_ROWS[] = {
    {101, K::Edit, "Extension of file to be updated", 3, FIELD_UPPER, S::Text, KV_FIELD(U, oldExtension), 0},
    {102, K::Edit, "Extension of new file", 3, FIELD_UPPER, S::Text, KV_FIELD(U, newExtension), 0},
    {103, K::Edit, "Extension of saved file", 3, FIELD_UPPER, S::Text, KV_FIELD(U, savedExtension), 0},
    {104, K::Edit, "Full pathname of file to update", 128, FIELD_UPPER | FIELD_REQUIRED, S::Text,
     KV_FIELD(U, fileName), 0},
    {105, K::Edit, "Application parameters", 128, FIELD_UPPER, S::Text, KV_FIELD(U, parameters), 0},
    {106, K::Check, "Start the application", 0, 0, S::Flag, KV_FIELD(U, startApplication), 0},
};

using Ks = KeystrokeCommandRecord;

// One row for element n of the variables array. The offset is worked out by hand because each row
// targets a single element: n = 3 gives id 106 and an offset three elements past the start of the
// array. The size is that of one element, not of the whole array.
#define KV_VARIABLE(n, label) \
  {103 + (n), K::Edit, label, 128, 0, S::Text, offsetof(Ks, variables) + (n) * sizeof(Ks::variables[0]), \
   sizeof(Ks::variables[0]), 0}

// The ten variables take ids 103 to 112, so the check box has to start at 113, and an eleventh
// variable would collide with it. Only the first variable has a label, which serves for the group.
// Gaps between filled variables do no harm, since KeystrokeLine skips the empty ones.
constexpr FieldRow KEYSTROKE_ROWS[] = {
    {101, K::Edit, "Keystroke file", 128, FIELD_UPPER | FIELD_REQUIRED, S::Text, KV_FIELD(Ks, keystrokeFile), 0},
    {102, K::Edit, "Title of application to receive keystrokes", 40, 0, S::Text, KV_FIELD(Ks, windowTitle), 0},
    KV_VARIABLE(0, "Set variables used by keystroke file"),
    KV_VARIABLE(1, ""),
    KV_VARIABLE(2, ""),
    KV_VARIABLE(3, ""),
    KV_VARIABLE(4, ""),
    KV_VARIABLE(5, ""),
    KV_VARIABLE(6, ""),
    KV_VARIABLE(7, ""),
    KV_VARIABLE(8, ""),
    KV_VARIABLE(9, ""),
    {113, K::Check, "Ignore missing application", 0, 0, S::Flag, KV_FIELD(Ks, ignoreMissing), 0},
};

#undef KV_VARIABLE

constexpr FieldDialogTable COPY_DIALOG = {"DLG_KVCPY", "Copy file(s)", 42, 42, false, COPY_ROWS};
constexpr FieldDialogTable DELETE_DIALOG = {"DLG_KVDEL", "Delete file", 44, 44, false, DELETE_ROWS};
// The two numbers differ here and in CHECK_DIR_DIALOG because these dialogs serve both languages
// and the target picks the help context. The other tables in this group repeat one number.
constexpr FieldDialogTable DISK_SPACE_DIALOG = {"DLG_KVSPC", "Check disk space", 46, 94, false, DISK_SPACE_ROWS};
constexpr FieldDialogTable CHECK_DIR_DIALOG = {"DLG_KVCHK", "Check for existence of a directory", 64, 104, false,
                                              CHECK_DIR_ROWS};
constexpr FieldDialogTable RENAME_DIALOG = {"DLG_KVREN", "Rename file", 78, 78, false, RENAME_ROWS};
constexpr FieldDialogTable UPDATE_DIALOG = {"DLG_UPDATE", "Backup and update a file", 90, 90, false, UPDATE_ROWS};
constexpr FieldDialogTable KEYSTROKE_DIALOG = {"DLG_KEYMAN", "Keystroke playback", 106, 106, false, KEYSTROKE_ROWS};

// The tables are listed by hand, so a new one is checked only once it is added here. A row that
// does not fit then stops the build instead of showing up when a dialog writes its record.
static_assert(RowsFitTheirFields(COPY_ROWS) &&
              RowsFitTheirFields(DELETE_ROWS) &&
              RowsFitTheirFields(CHECK_DIR_ROWS) &&
              RowsFitTheirFields(DISK_SPACE_ROWS) &&
              RowsFitTheirFields(RENAME_ROWS) &&
              RowsFitTheirFields(UPDATE_ROWS) &&
              RowsFitTheirFields(KEYSTROKE_ROWS));

}  // namespace

// Both boxes lead to one handler, which tells them apart by the control id in the message.
DEFINE_RESPONSE_TABLE(TCopyFilesDialog, TFieldDialog)
  EV_CHILD(ID_RESET_ARCHIVE, ArchiveClicked),
  EV_CHILD(ID_KEEP_ARCHIVE, ArchiveClicked),
END_RESPONSE_TABLE;

// The record must be a CopyCommandRecord: it arrives as a void pointer, and the offsets in
// COPY_ROWS are computed for that type. The same holds for each dialog below and the record type
// its table names.
TCopyFilesDialog::TCopyFilesDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, COPY_DIALOG, target) {}

// Works from the state on screen, not from the record. Both boxes may end up clear, but a click
// never leaves both set. With Reset set, a click on Keep finds Keep clear, sets it and clears
// Reset; a second click on Keep clears it and leaves both off.
void TCopyFilesDialog::ArchiveClicked(owl::TMessage& msg) {
  // A button can send other notifications through the same entry, and those must not toggle
  // anything.
  if (msg.NotifyCode() != BN_CLICKED) return;
  const int clicked = msg.ControlId();
  const int other = clicked == ID_RESET_ARCHIVE ? ID_KEEP_ARCHIVE : ID_RESET_ARCHIVE;
  // Read before either box is changed, because both steps below depend on the state before the
  // click.
  const bool wasSet = IsSet(clicked);
  CheckDlgButton(HWindow, clicked, wasSet ? BST_UNCHECKED : BST_CHECKED);
  if (!wasSet) CheckDlgButton(HWindow, other, BST_UNCHECKED);
}

TDeleteFileDialog::TDeleteFileDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, DELETE_DIALOG, target) {}

TDiskSpaceDialog::TDiskSpaceDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, DISK_SPACE_DIALOG, target) {}

// Fills the unit list from the line library, so the library must already be set when the dialog
// starts. A missing word still adds an empty entry, which keeps the list positions in step with
// UNIT_WORDS.
void TDiskSpaceDialog::Started() {
  for (UINT id : UNIT_WORDS) {
    const std::string word = LoadLineString(id, 4);
    // The test for an empty word is needed because substr(1) throws on an empty string.
    const std::string unit = word.empty() ? word : word.substr(1);
    SendDlgItemMessage(HWindow, ID_UNITS, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit.c_str()));
  }
  // Selecting comes after filling, since an empty list has no entry 0 to select.
  SendDlgItemMessage(HWindow, ID_UNITS, CB_SETCURSEL, 0, 0);
}

// Expects requiredSpace to hold the typed amount already, as it looks for the end of that text and
// adds the letter there. An amount of 10 with a unit starting with M becomes 10M.
void TDiskSpaceDialog::Filled() {
  // Without an amount no letter may be written: a lone letter would make requiredSpace non-empty,
  // and DiskSpaceLine would then put out a space check.
  if (Text(ID_AMOUNT).empty()) return;
  char unit[8] = {};
  // CB_GETCURSEL gives a negative value when nothing is selected. The text length is asked for
  // first because CB_GETLBTEXT copies without a limit, and unit holds seven characters and the
  // NUL.
  const auto chosen = SendDlgItemMessage(HWindow, ID_UNITS, CB_GETCURSEL, 0, 0);
  if (chosen < 0 || SendDlgItemMessage(HWindow, ID_UNITS, CB_GETLBTEXTLEN, static_cast<WPARAM>(chosen), 0) >=
                        static_cast<LRESULT>(sizeof unit))
    return;
  SendDlgItemMessage(HWindow, ID_UNITS, CB_GETLBTEXT, static_cast<WPARAM>(chosen), reinterpret_cast<LPARAM>(unit));
  auto& r = Record<DiskSpaceCommandRecord>();
  const std::size_t length = std::strlen(r.requiredSpace);
  // Both the letter and the new NUL must fit, so the text may fill at most the array size less
  // two. Otherwise the amount stays as typed, without a unit.
  if (unit[0] != 0 && length + 1 < sizeof r.requiredSpace) {
    r.requiredSpace[length] = unit[0];
    r.requiredSpace[length + 1] = 0;
  }
}

// Uses the same record type as the delete dialog, but here option is a set of bits rather than a
// single flag.
TCheckDirDialog::TCheckDirDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, CHECK_DIR_DIALOG, target) {}

TRenameFileDialog::TRenameFileDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, RENAME_DIALOG, target) {}

TUpdateFileDialog::TUpdateFileDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, UPDATE_DIALOG, target) {}

TKeystrokeDialog::TKeystrokeDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target)
    : TFieldDialog(parent, record, KEYSTROKE_DIALOG, target) {}

}  // namespace script
