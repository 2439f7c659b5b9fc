// The table-driven command dialogs: see field_dialog.h.
#include "console/script/field_dialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/win.h"

namespace script {
namespace {

// Builds a dialog from a table of rows and copies its controls into a record on OK. The
// constructor registers the template, which TLayout makes by placing the rows from top to bottom;
// InitFieldDialog then presets the boxes, and Ok checks, stores and closes. Layout and storing
// walk the same rows and meet through the control ids. Derived classes step in through Started,
// Refused and Filled, in that order.
constexpr const char* HELP_FILE = "KVCHELP.HLP";
constexpr int ID_HELP = 998;

// Dialog units of the layout.
constexpr int MARGIN = 8;
constexpr int WIDTH = 264;
constexpr int INDENT = 6;
constexpr int LABEL_HEIGHT = 10;
constexpr int EDIT_HEIGHT = 12;
constexpr int BOX_HEIGHT = 12;
// Nine columns of 26 units take 234, which fits the 264 of a plain row and the 252 left inside a
// frame.
constexpr int DRIVE_COLUMNS = 9;
constexpr int DRIVE_WIDTH = 26;

// Each edit starts a group of its own, which also ends a run of radio buttons before it.
constexpr DWORD EDIT_STYLE = WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL;

// Lays the rows out top to bottom, a frame around the rows it holds.
class TLayout {
 public:
  explicit TLayout(win::DialogTemplate& dialog) : dialog_(dialog) {}

  void Add(const FieldRow& row) {
    switch (row.kind) {
      case FieldKind::Frame:
        // Keeps the frame's index, not a pointer, because the control list may move as it grows.
        // The height stays 0 until CloseFrames knows it.
        frames_.push_back({dialog_.controls.size(), y_, row.chars});
        dialog_.controls.push_back({-1, "BorShade", row.text, BS_GROUPBOX, x_ - INDENT / 2, y_, width_ + INDENT, 0});
        y_ += LABEL_HEIGHT + 2;
        x_ += INDENT;
        width_ -= 2 * INDENT;
        // Leaves before CloseFrames, so a frame does not count as one of its own rows; a constant
        // row does not count either.
        return;
      case FieldKind::Constant: return;
      case FieldKind::Edit: AddEdit(row); break;
      case FieldKind::Check:
      case FieldKind::Radio:
      case FieldKind::Toggle: AddBox(row); break;
      case FieldKind::Units:
        // For a drop-down list the height includes the opened list. Placed beside the edit, it
        // does not move y_, so the 48 units take no room in the layout.
        Place({row.id, "COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0, 0, 40, 48}, true);
        break;
      case FieldKind::Drives: AddDrives(row); break;
    }
    CloseFrames();
  }

  // To be called once, after the last row: the buttons come last in the tab order and set the
  // dialog's height.
  void Finish() {
    y_ += 4;
    const int buttonY = y_;
    dialog_.controls.push_back({IDOK, "BorBtn", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 40, buttonY, 44, 16});
    dialog_.controls.push_back({IDCANCEL, "BorBtn", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 116, buttonY, 44, 16});
    dialog_.controls.push_back({ID_HELP, "BorBtn", "&Help", WS_TABSTOP | BS_PUSHBUTTON, 192, buttonY, 44, 16});
    dialog_.cx = WIDTH + 2 * MARGIN;
    dialog_.cy = buttonY + 22;
  }

 private:
  struct TFrame {
    std::size_t control;
    int top;
    int rowsLeft;
  };

  // A control on a row of its own, or beside the last one.
  void Place(win::ControlTemplate control, bool beside) {
    if (beside) {
      // Continues from the last placed control and leaves y_ alone, so a row placed beside needs a
      // row before it.
      control.x = lastRight_ + 4;
      control.y = lastTop_;
    } else {
      control.x = x_;
      control.y = y_;
      y_ += control.cy + (control.className == "EDIT" ? 4 : 2);
    }
    lastTop_ = control.y;
    lastRight_ = control.x + control.cx;
    dialog_.controls.push_back(std::move(control));
  }

  void AddEdit(const FieldRow& row) {
    const bool beside = (row.flags & FIELD_SAME_ROW) != 0;
    // Width follows the character limit but stops at the row's width: 2 characters give 20 units,
    // 8 give 44, and 128 would give 524 and is cut.
    const int cx = std::min(width_, row.chars * 4 + 12);
    const DWORD style = EDIT_STYLE | ((row.flags & FIELD_UPPER) != 0 ? ES_UPPERCASE : 0);
    if (beside) {
      if (*row.text != 0) {
        Place({-1, "STATIC", row.text, SS_CENTER, 0, 0, 6, 8}, true);
        // Narrows the gap after the small label from 4 units to 2. In the pause dialog the first
        // edit ends at 34, the colon covers 38 to 44 and the next edit starts at 46.
        lastRight_ -= 2;
      }
      Place({row.id, "EDIT", "", style, 0, 0, cx, EDIT_HEIGHT}, true);
      return;
    }
    if (*row.text != 0) {
      dialog_.controls.push_back({-1, "STATIC", row.text, SS_LEFT, x_, y_, width_, 8});
      y_ += LABEL_HEIGHT;
    }
    Place({row.id, "EDIT", "", style, 0, 0, cx, EDIT_HEIGHT}, false);
  }

  void AddBox(const FieldRow& row) {
    // Radio buttons without FIELD_GROUP stay in the group already open; any other box begins a new
    // one and so closes it.
    const bool group = row.kind != FieldKind::Radio || (row.flags & FIELD_GROUP) != 0;
    // Windows checks and clears the two automatic kinds by itself; a Toggle changes only when the
    // dialog's own code sets it.
    const DWORD kind = row.kind == FieldKind::Check   ? BS_AUTOCHECKBOX
                       : row.kind == FieldKind::Radio ? BS_AUTORADIOBUTTON
                                                      : BS_RADIOBUTTON;
    const char* cls = row.kind == FieldKind::Check ? "BorCheck" : "BorRadio";
    const int cx = std::min(width_, static_cast<int>(std::strlen(row.text)) * 4 + 20);
    Place({row.id, cls, row.text, kind | WS_TABSTOP | (group ? WS_GROUP : 0), 0, 0, cx, BOX_HEIGHT},
          (row.flags & FIELD_SAME_ROW) != 0);
  }

  // The drive boxes take the 26 ids after the row's own, which DriveMask and SetDrives count on,
  // so no other row may use them.
  void AddDrives(const FieldRow& row) {
    Place({row.id, "BorCheck", row.text, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 0, 0, 60, BOX_HEIGHT}, false);
    const bool colon = (row.flags & FIELD_COLON) != 0;
    for (int n = 0; n < DRIVE_COUNT; ++n) {
      std::string label(1, static_cast<char>('A' + n));
      if (colon) label += ':';
      // Drive K, n = 10, lands in column 1 of the second line: 26 units right and 14 down.
      dialog_.controls.push_back({row.id + 1 + n, "BorCheck", label, BS_AUTOCHECKBOX | WS_TABSTOP,
                                  x_ + (n % DRIVE_COLUMNS) * DRIVE_WIDTH, y_ + (n / DRIVE_COLUMNS) * (BOX_HEIGHT + 2),
                                  DRIVE_WIDTH - 2, BOX_HEIGHT});
    }
    // Rounds up to whole lines: 26 drives in 9 columns need 3, or 42 units.
    y_ += ((DRIVE_COUNT + DRIVE_COLUMNS - 1) / DRIVE_COLUMNS) * (BOX_HEIGHT + 2);
  }

  // Counts the row just placed against the innermost open frame only, and closes that frame when
  // its count runs out.
  void CloseFrames() {
    if (!frames_.empty() && --frames_.back().rowsLeft <= 0) {
      // The IF dialog's frame holds 8 radio rows of 14 units under a 12-unit title, so its height
      // becomes 12 + 112 + 2 = 126.
      dialog_.controls[frames_.back().control].cy = y_ - frames_.back().top + 2;
      frames_.pop_back();
      y_ += 6;
      x_ -= INDENT;
      width_ += 2 * INDENT;
    }
  }

  win::DialogTemplate& dialog_;
  std::vector<TFrame> frames_;
  int x_ = MARGIN;
  int y_ = 6;
  int width_ = WIDTH;
  int lastTop_ = 6;
  int lastRight_ = MARGIN;
};

// Skips constants, whose id belongs to no control. Gives null for an id not in the table.
const FieldRow* RowOf(const FieldDialogTable& table, int id) {
  for (const FieldRow& row : table.rows)
    if (row.id == id && row.kind != FieldKind::Constant) return &row;
  return nullptr;
}

// Copies bytes because the field is reached through a plain char pointer; only the low 16 bits of
// the value are kept.
void PutWord(char* field, unsigned value) {
  const auto word = static_cast<std::uint16_t>(value);
  std::memcpy(field, &word, sizeof word);
}

std::uint16_t GetWord(const char* field) {
  std::uint16_t word = 0;
  std::memcpy(&word, field, sizeof word);
  return word;
}

// Cuts the text to leave room for the zero. The size must be at least 1, and RowsFitTheirFields
// asks for 2.
void PutText(char* field, std::size_t size, const std::string& text) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(field, text.data(), n);
  field[n] = 0;
}

}  // namespace

const char* RegisterFieldTemplate(const FieldDialogTable& table) {
  // The first table registered under a name stays in use, so two different tables must not share a
  // resource name.
  if (win::FindDialogTemplate(table.resource) != nullptr) return table.resource;
  win::DialogTemplate dialog;
  dialog.resourceName = table.resource;
  dialog.caption = table.caption;
  dialog.x = 30;
  dialog.y = 20;
  TLayout layout(dialog);
  for (const FieldRow& row : table.rows) layout.Add(row);
  layout.Finish();
  win::RegisterDialogTemplate(std::move(dialog));
  return table.resource;
}

DEFINE_RESPONSE_TABLE(TFieldDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitFieldDialog),
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

// The template must be registered before the base class is given its name, hence the call inside
// the base initializer.
TFieldDialog::TFieldDialog(owl::TWindowsObject* parent, void* record, const FieldDialogTable& table, ScriptTarget target)
    : owl::TDialog(parent, RegisterFieldTemplate(table)),
      record_(record),
      table_(table),
      help_(target == SCRIPT_TARGET_DOS ? table.dosHelp : target == SCRIPT_TARGET_OS2 ? table.os2Help : 0) {
  // Nobody keeps these pointers: the edits belong to the dialog as their parent. The extra
  // character is for the terminating zero.
  for (const FieldRow& row : table.rows)
    if (row.kind == FieldKind::Edit) new owl::TEdit(this, row.id, row.chars + 1);
  if (record == nullptr) Status = owl::EXEC_FAILED;
}

void TFieldDialog::InitFieldDialog(owl::TMessage& msg) {
  // The base class sets up the controls first, then the boxes are preset, so Started can read or
  // change the preset state.
  WMInitDialog(msg);
  for (const FieldRow& row : table_.rows)
    if ((row.flags & FIELD_CHECKED) != 0) CheckDlgButton(HWindow, row.id, BST_CHECKED);
  Started();
}

void TFieldDialog::Ok(owl::TMessage&) {
  // All checks come before the first store, so a refused OK leaves the record untouched.
  for (const FieldRow& row : table_.rows) {
    if ((row.flags & FIELD_REQUIRED) != 0 && Text(row.id).empty()) {
      if (table_.beepWhenRefused) MessageBeep(0);
      return;
    }
  }
  if (Refused()) return;
  char* record = static_cast<char*>(record_);
  // One flag serves the whole table, so a table can hold only one set of Choice rows. If none is
  // set, the field keeps its old value.
  bool chosen = false;
  for (const FieldRow& row : table_.rows) {
    char* field = record + row.offset;
    const bool set = row.kind != FieldKind::Constant && IsSet(row.id);
    switch (row.store) {
      case FieldStore::None: break;
      case FieldStore::Text:
      case FieldStore::TextBlank:
      case FieldStore::TextAndBlank: {
        std::string text = Text(row.id);
        // "AB" becomes "AB " with either kind; an empty edit stays empty with TextBlank but gives
        // a single blank with TextAndBlank.
        if (row.store == FieldStore::TextAndBlank || (row.store == FieldStore::TextBlank && !text.empty())) text += ' ';
        PutText(field, row.size, text);
        break;
      }
      case FieldStore::Flag: PutWord(field, set ? 1 : 0); break;
      case FieldStore::FlagIfClear: PutWord(field, set ? 0 : 1); break;
      // Several rows can build up one field: values 1 and 4, both set, give 5. Bits already there
      // are never cleared, so the record has to start zeroed.
      case FieldStore::OrByte:
        if (set) *reinterpret_cast<std::uint8_t*>(field) |= static_cast<std::uint8_t>(row.value);
        break;
      case FieldStore::OrWord:
        if (set) PutWord(field, GetWord(field) | row.value);
        break;
      case FieldStore::Choice:
        if (set && !chosen) {
          PutWord(field, row.value);
          chosen = true;
        }
        break;
      case FieldStore::Word: PutWord(field, row.value); break;
    }
  }
  // Runs after the rows, so a derived class can add to or replace what they stored, and before the
  // window and its controls go.
  Filled();
  CloseWindow(IDOK);
}

void TFieldDialog::Help(owl::TMessage&) {
  if (help_ != 0) WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, help_);
}

std::string TFieldDialog::Text(int id) const {
  const FieldRow* row = RowOf(table_, id);
  // An id that is not an edit of the table gives an empty string.
  const int chars = row != nullptr && row->kind == FieldKind::Edit ? row->chars : 0;
  std::string text(static_cast<std::size_t>(chars) + 1, '\0');
  if (chars > 0) GetDlgItemText(HWindow, id, text.data(), chars + 1);
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool TFieldDialog::IsSet(int id) const { return IsDlgButtonChecked(HWindow, id) == BST_CHECKED; }

// Bit 0 is drive A, so C and D alone give 4 + 8 = 12. The single boxes are not read when the All
// box is set.
std::uint32_t TFieldDialog::DriveMask(int allId) const {
  if (IsSet(allId)) return ALL_DRIVES;
  std::uint32_t mask = 0;
  for (int n = 0; n < DRIVE_COUNT; ++n)
    if (IsSet(allId + 1 + n)) mask |= 1u << n;
  return mask;
}

// Changes the single drive boxes only; the All box keeps its state.
void TFieldDialog::SetDrives(int allId, bool checked) {
  for (int n = 0; n < DRIVE_COUNT; ++n) CheckDlgButton(HWindow, allId + 1 + n, checked ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace script
