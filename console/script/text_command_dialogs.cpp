// The text and flow command dialogs: see text_command_dialogs.h.
#include "console/script/text_command_dialogs.h"

#include <cstring>
#include <string>

#include "platform/win/win.h"

namespace script {
namespace {

// Builds, fills and reads the text command dialogs from one table, so that a new dialog is mostly
// a new row. The constructor registers the row's template if need be and attaches the edits; the
// row's kind then decides how Ok checks the input and which record fields it writes. The record
// belongs to the caller and must outlive the dialog. Ok writes to it only after the checks of that
// kind have passed, and closes the window last, so refused input leaves both the record and the
// dialog as they were.
constexpr const char* HELP_FILE = "KVCHELP.HLP";
constexpr int ID_TEXT = 101;
constexpr int ID_SECOND = 102;
constexpr int ID_HELP = 998;
// The character counts here are the edit limits of their rows less the NUL: 4 for the exit code's
// limit of 5, 99 for the warning's 100. A change to a limit in the table needs the matching change
// here, or Ok cuts the text shorter than the edit allows.
constexpr int EXIT_CODE_CHARS = 4;
constexpr int WARNING_TEXT_CHARS = 99;
constexpr int WARNING_MINUTES_CHARS = 5;
constexpr long WARNING_MINUTES_MOST = 32767;
constexpr int DATE_CHARS = 8;

using K = TTextDialogKind;

// Indexed by TextDialogRow, so the rows must stand in the order of that enumeration; a row
// inserted in one place only would give the dialogs after it their neighbour's resource and rules.
constexpr TextDialogMember MEMBERS[TEXT_DIALOG_ROWS] = {
    {"DLG_COMMENTS", "Add a comment", "", false, 65, false, false, 40, K::Plain, "", 0},
    {"DLG_USERCMD", "Any DOS command", "", false, 129, true, false, 48, K::AnyCommand, "Redirect output to script log", 0},
    {"DLG_SGEXIT", "Exit script", "Return code:", false, 5, false, false, 56, K::Exit, "Retry script", 0},
    {"DLG_GOTO", "Go to", "Label:", false, 16, true, false, 58, K::Plain, "", 0},
    {"DLG_ONERROR", "On error", "Go to label:", false, 16, true, false, 60, K::Plain, "", 0},
    {"DLG_IFEXISTS", "If file exists", "", false, 129, true, true, 66, K::IfExists,
     "File in Kelvaro Vantorim receive path", 0},
    {"DLG_SCHEDRUN", "Keystroke playback", "Keystroke file", true, 9, true, true, 84, K::Plain, "", 0},
    {"DLG_LABEL", "Enter a Label", "", false, 16, true, false, 70, K::Plain, "", 0},
    {"DLG_LPATH", "Locate path of file", "", false, 13, true, true, 72, K::Plain, "", 0},
    {"DLG_LOGMSG", "Log message", "", false, 256, true, false, 74, K::Plain, "", 0},
    {"DLG_GODATE", "Script start date", "Start script on:  (mm/dd/yy)", false, 9, true, false, 86, K::Plain, "", 0},
    {"DLG_WINWARN", "Warning window", "Message to be displayed", false, 100, false, false, 89, K::Warning,
     "Time to delay (in minutes)", 6},
    {"DLG_COMMENTS", "Add a comment", "", false, 65, false, false, 92, K::Plain, "", 0},
    {"DLG_ANYOS2CMD", "Any OS/2 command", "", false, 256, true, false, 96, K::Plain, "", 0},
    {"DLG_PMPOP", "Move a PM window to the top of the task order", "Window title", true, 41, true, false, 112, K::Plain,
     "", 0},
    {"DLG_SETRC", "Set script return code", "Value:", false, 5, true, false, 122, K::Plain, "", 0},
    {"DLG_DATE", "Script start date", "Earliest start date:  (mm/dd/yy)", false, 9, true, false, 124, K::StartDate,
     "Latest start date:", 9},
};

// The dialog resource of a row, registered once; the two comment dialogs share theirs.
const char* RegisteredResource(int row) {
  const TextDialogMember& member = MEMBERS[row];
  // The two comment rows differ only in their help context, which the template does not hold, so
  // whichever is registered first serves the other as well.
  if (win::FindDialogTemplate(member.resource) != nullptr) return member.resource;
  win::DialogTemplate dialog;
  dialog.resourceName = member.resource;
  dialog.caption = member.caption;
  dialog.x = 40;
  dialog.y = 40;
  dialog.cx = 240;
  dialog.cy = 96;
  DWORD editStyle = WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL;
  if (member.upperCase) editStyle |= ES_UPPERCASE;
  if (member.kind == K::StartDate) editStyle |= ES_CENTER;
  // The frame reaches from 4 to 36 and so surrounds the edit at 18 to 30; a plain label ends at
  // 16, above the edit.
  if (member.labelIsFrame) dialog.controls.push_back({-1, "BorShade", member.label, BS_GROUPBOX, 6, 4, 228, 32});
  else if (*member.label != 0) dialog.controls.push_back({-1, "STATIC", member.label, SS_LEFT, 8, 6, 224, 10});
  dialog.controls.push_back({ID_TEXT, "EDIT", "", editStyle, 12, 18, 216, 12});
  // secondLimit decides what 102 is: above 0 an edit with secondText as its label, at 0 a check
  // box titled secondText, and with an empty secondText nothing at all.
  if (member.secondLimit > 0) {
    dialog.controls.push_back({-1, "STATIC", member.secondText, SS_LEFT, 8, 38, 224, 10});
    dialog.controls.push_back({ID_SECOND, "EDIT", "", editStyle, 12, 50, 80, 12});
  } else if (*member.secondText != 0) {
    dialog.controls.push_back(
        {ID_SECOND, "BorCheck", member.secondText, WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 12, 40, 216, 12});
  }
  dialog.controls.push_back({IDOK, "BorBtn", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 30, 72, 44, 16});
  dialog.controls.push_back({IDCANCEL, "BorBtn", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 98, 72, 44, 16});
  dialog.controls.push_back({ID_HELP, "BorBtn", "&Help", WS_TABSTOP | BS_PUSHBUTTON, 166, 72, 44, 16});
  win::RegisterDialogTemplate(dialog);
  return member.resource;
}

std::string ItemText(HWND dialog, int id, int chars) {
  std::string text(static_cast<std::size_t>(chars) + 1, '\0');
  GetDlgItemText(dialog, id, text.data(), chars + 1);
  // Drops the unused NULs of the buffer; with them the text of an empty edit would not count as
  // empty in Ok.
  text.resize(std::strlen(text.c_str()));
  return text;
}

template <std::size_t N>
void Store(char (&field)[N], const std::string& text) {
  // Cuts to the field's room less the NUL, so the field is terminated whatever the length. Bytes
  // behind the NUL keep what they held.
  const std::size_t n = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

bool IsChecked(HWND dialog, int id) { return IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

// The run-time library's reading of a number: leading blanks and a sign, then digits up to the
// first other character; nothing readable is 0.
long ReadNumber(const std::string& text) {
  // " 12x" reads as 12, and a blank or empty text as 0. There is no overflow check: the one caller
  // passes at most five characters, hence 99999 at the most.
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  const bool negative = text[i] == '-';
  if (text[i] == '-' || text[i] == '+') ++i;
  long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

}  // namespace

const TextDialogMember& TextDialogMemberOf(int row) { return MEMBERS[row]; }

DEFINE_RESPONSE_TABLE(TTextCommandDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitTextCommandDialog),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

// The template is registered while the base's arguments are evaluated, before the base class is
// given its name. The edits are children of the dialog, which deletes them.
TTextCommandDialog::TTextCommandDialog(owl::TWindowsObject* parent, void* record, int row)
    : owl::TDialog(parent, RegisteredResource(row)), record_(record), member_(MEMBERS[row]) {
  new owl::TEdit(this, ID_TEXT, member_.editLimit);
  if (member_.secondLimit > 0) new owl::TEdit(this, ID_SECOND, member_.secondLimit);
  // Keeps a dialog without a record from being executed, as Ok casts and writes through the
  // pointer without a test.
  if (record == nullptr) Status = owl::EXEC_FAILED;
}

void TTextCommandDialog::InitTextCommandDialog(owl::TMessage& msg) {
  WMInitDialog(msg);
  // Redirection is on unless the user clears it; the check boxes of the other kinds start cleared.
  if (member_.kind == K::AnyCommand) CheckDlgButton(HWindow, ID_SECOND, BST_CHECKED);
}

void TTextCommandDialog::Ok(owl::TMessage&) {
  const std::string text = ItemText(HWindow, ID_TEXT, member_.editLimit - 1);
  if (member_.required && text.empty()) return;
  // Handled ahead of the cast below, because this kind alone has a record of another type. Only
  // the earliest date is required; an empty latest date is stored as it is.
  if (member_.kind == K::StartDate) {
    auto& dates = *static_cast<StartDateCommandRecord*>(record_);
    Store(dates.earliestDate, text.substr(0, DATE_CHARS));
    Store(dates.latestDate, ItemText(HWindow, ID_SECOND, DATE_CHARS));
    CloseWindow(IDOK);
    return;
  }
  auto& r = *static_cast<TextCommandRecord*>(record_);
  switch (member_.kind) {
    case K::Exit: {
      const std::string code = text.substr(0, EXIT_CODE_CHARS);
      // An empty code passes, since the row is not required and an empty text holds no wrong
      // character; "12a" is refused.
      if (code.find_first_not_of("0123456789") != std::string::npos) {
        MessageBeep(0);
        return;
      }
      Store(r.text, code);
      r.option = IsChecked(HWindow, ID_SECOND) ? 102 : 101;
      break;
    }
    case K::Warning: {
      // The line reads the minutes as a signed word: more would come out negative.
      const long minutes = ReadNumber(ItemText(HWindow, ID_SECOND, WARNING_MINUTES_CHARS));
      // Tested before either field is stored: 32767 is accepted, while 32768 beeps and leaves the
      // message out of the record too.
      if (minutes > WARNING_MINUTES_MOST) {
        MessageBeep(0);
        return;
      }
      Store(r.text, text.substr(0, WARNING_TEXT_CHARS));
      r.option = static_cast<std::uint16_t>(minutes);
      break;
    }
    case K::AnyCommand:
      Store(r.text, text);
      r.option = IsChecked(HWindow, ID_SECOND) ? 1 : 0;
      break;
    case K::IfExists:
      Store(r.text, text);
      r.option = IsChecked(HWindow, ID_SECOND) ? 103 : 0;
      break;
    // Plain rows have no second control, so the option keeps the value the record came with.
    default:
      Store(r.text, text);
      break;
  }
  CloseWindow(IDOK);
}

void TTextCommandDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, member_.help); }

}  // namespace script
