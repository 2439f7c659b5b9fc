// The command dialogs whose controls map one to one onto fields of their record: each is a table
// of rows (an edit, a check box, a radio button, a frame, a drive grid) that gives both the
// dialog's template and what OK copies where. The classes of the condition, file and locate
// commands are TFieldDialog over their table, with a few own responses where a control does
// more than hold a value.
//
// OK copies the controls only when every required edit holds text; otherwise it does nothing
// (beeping first where the dialog says so). Cancel leaves the record untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "console/script/script_commands.h"
#include "platform/owl/owl.h"

namespace script {

enum class FieldKind : std::uint8_t {
  Edit,     // text: the most characters the edit takes; label above it
  Check,    // automatic check box
  Radio,    // automatic radio button; GROUP starts a group
  Toggle,   // radio button the dialog itself sets and clears
  Units,    // drop-down list beside the edit before it
  Frame,    // shade frame titled text around the next `chars` rows
  Drives,   // the "All" box (id) and the 26 drive boxes id + 1 to id + 26; text is the All box's
  Constant  // no control: OK stores `value`
};

enum class FieldStore : std::uint8_t {
  None,
  Text,          // the edit's text, bounded by the field
  TextBlank,     // ...and one blank when not empty
  TextAndBlank,  // ...and one blank always
  Flag,          // u16 1 when set, else 0
  FlagIfClear,   // u16 1 when clear, else 0
  OrByte,        // u8 |= value when set
  OrWord,        // u16 |= value when set
  Choice,        // u16 = value for the first set row of the field
  Word,          // u16 = value
};

// Row flags.
inline constexpr unsigned FIELD_UPPER = 1;     // ES_UPPERCASE
inline constexpr unsigned FIELD_CHECKED = 2;   // checked when the dialog opens
inline constexpr unsigned FIELD_GROUP = 4;     // first radio button of a group
inline constexpr unsigned FIELD_REQUIRED = 8;  // OK waits for text
inline constexpr unsigned FIELD_SAME_ROW = 16; // beside the row before, its text a label on its left
inline constexpr unsigned FIELD_COLON = 32;    // drive boxes labelled "A:" rather than "A"

struct FieldRow {
  int id;
  FieldKind kind;
  const char* text;
  int chars;  // edits: most characters taken; frames: rows inside
  unsigned flags;
  FieldStore store;
  std::size_t offset;  // of the record field
  std::size_t size;    // of the record field
  unsigned value;
};

struct FieldDialogTable {
  const char* resource;
  const char* caption;
  UINT dosHelp;  // help context when the editor's target is DOS
  UINT os2Help;  // ...and OS/2; a dialog of one language has the same in both
  bool beepWhenRefused;
  std::span<const FieldRow> rows;
};

// The offset and size of record R's field f in a row.
#define KV_FIELD(R, f) offsetof(R, f), sizeof(R::f)

// Does every row store into a field of its kind: a text into an array, a word into a u16, a byte
// into a u8? Checked at compile time for each table.
constexpr bool RowsFitTheirFields(std::span<const FieldRow> rows) {
  for (const FieldRow& row : rows) {
    switch (row.store) {
      case FieldStore::None: break;
      case FieldStore::Text:
      case FieldStore::TextBlank:
      case FieldStore::TextAndBlank:
        if (row.kind != FieldKind::Edit || row.size < 2) return false;
        break;
      case FieldStore::OrByte:
        if (row.size != 1) return false;
        break;
      default:
        if (row.size != 2) return false;
        break;
    }
  }
  return true;
}

class TFieldDialog : public owl::TDialog {
 public:
  TFieldDialog(owl::TWindowsObject* parent, void* record, const FieldDialogTable& table, ScriptTarget target);

  void InitFieldDialog(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TFieldDialog);

 protected:
  // More than the table: the dialog's start after the boxes are preset, a refusal of OK, and what
  // OK stores after the table's rows.
  virtual void Started() {}
  virtual bool Refused() { return false; }
  virtual void Filled() {}

  std::string Text(int id) const;  // an edit's text, at most its row's characters
  bool IsSet(int id) const;        // check state 1
  template <typename R>
  R& Record() {
    return *static_cast<R*>(record_);
  }
  // The drive mask of a Drives row: all 26 drives when its All box is set.
  std::uint32_t DriveMask(int allId) const;
  void SetDrives(int allId, bool checked);

 private:
  void* record_;
  const FieldDialogTable& table_;
  UINT help_;
};

// The dispatch tables' factory of a field dialog class.
template <typename D>
owl::TDialog* MakeFieldDialog(owl::TWindowsObject* parent, void* record, ScriptTarget target) {
  return new D(parent, record, target);
}

// The template of a dialog made from its rows, registered under its resource name once.
const char* RegisterFieldTemplate(const FieldDialogTable& table);

}  // namespace script
