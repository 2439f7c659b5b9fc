// The text and flow command dialogs: one text edit (101), in a few a second edit or a check box
// (102), filling a TextCommandRecord (the OS/2 start date a StartDateCommandRecord) when OK is
// pressed. The family is one class over a table of its members; each member's name is an alias of
// the class on its row.
//
// A required edit left empty makes OK do nothing, without a message; the exit code refuses a
// character other than a digit, and the warning more than 32767 minutes, with a beep; Cancel
// leaves the record untouched.
#pragma once

#include "console/script/script_commands.h"
#include "platform/owl/owl.h"

namespace script {

enum class TTextDialogKind : unsigned char { Plain, AnyCommand, Exit, IfExists, Warning, StartDate };

struct TextDialogMember {
  const char* resource;
  const char* caption;
  const char* label;  // above edit 101; empty for none
  bool labelIsFrame;  // the label is the title of a frame around the edit
  int editLimit;      // the edit takes editLimit - 1 characters
  bool required;
  bool upperCase;
  UINT help;
  TTextDialogKind kind;
  const char* secondText;  // check box or label of edit 102
  int secondLimit;         // edit 102's limit; 0: 102 is a check box (or absent)
};

// The rows, in this order.
enum TextDialogRow : int {
  ROW_COMMENT,
  ROW_DOS_COMMAND,
  ROW_EXIT,
  ROW_GOTO,
  ROW_ON_ERROR,
  ROW_IF_EXISTS,
  ROW_PLAYBACK,
  ROW_LABEL,
  ROW_LOCATE_PATH,
  ROW_LOG_MESSAGE,
  ROW_START_DATE,
  ROW_WARNING,
  ROW_OS2_COMMENT,
  ROW_OS2_COMMAND,
  ROW_PM_TO_TOP,
  ROW_SET_RC,
  ROW_OS2_START_DATE,
  TEXT_DIALOG_ROWS,
};

const TextDialogMember& TextDialogMemberOf(int row);

class TTextCommandDialog : public owl::TDialog {
 public:
  TTextCommandDialog(owl::TWindowsObject* parent, void* record, int row);

  void InitTextCommandDialog(owl::TMessage& msg);
  void Ok(owl::TMessage& msg) override;
  void Help(owl::TMessage& msg);
  DECLARE_RESPONSE_TABLE(TTextCommandDialog);

 private:
  void* record_;
  const TextDialogMember& member_;
};

template <int Row>
class TTextDialogOf : public TTextCommandDialog {
 public:
  TTextDialogOf(owl::TWindowsObject* parent, void* record) : TTextCommandDialog(parent, record, Row) {}
};

using TCommentDialog = TTextDialogOf<ROW_COMMENT>;
using TDosCommandDialog = TTextDialogOf<ROW_DOS_COMMAND>;
using TExitScriptDialog = TTextDialogOf<ROW_EXIT>;
using TGotoDialog = TTextDialogOf<ROW_GOTO>;
using TOnErrorDialog = TTextDialogOf<ROW_ON_ERROR>;
using TIfExistsDialog = TTextDialogOf<ROW_IF_EXISTS>;
using TPlaybackDialog = TTextDialogOf<ROW_PLAYBACK>;
using TLabelDialog = TTextDialogOf<ROW_LABEL>;
using TLocatePathDialog = TTextDialogOf<ROW_LOCATE_PATH>;
using TLogMessageDialog = TTextDialogOf<ROW_LOG_MESSAGE>;
using TStartDateDialog = TTextDialogOf<ROW_START_DATE>;
using TWarningDialog = TTextDialogOf<ROW_WARNING>;
using TOs2CommentDialog = TTextDialogOf<ROW_OS2_COMMENT>;
using TOs2CommandDialog = TTextDialogOf<ROW_OS2_COMMAND>;
using TPmToTopDialog = TTextDialogOf<ROW_PM_TO_TOP>;
using TSetReturnCodeDialog = TTextDialogOf<ROW_SET_RC>;
using TOs2StartDateDialog = TTextDialogOf<ROW_OS2_START_DATE>;

// The dispatch tables' factory of a row.
template <int Row>
owl::TDialog* MakeTextCommandDialog(owl::TWindowsObject* parent, void* record, ScriptTarget) {
  return new TTextDialogOf<Row>(parent, record);
}

}  // namespace script
