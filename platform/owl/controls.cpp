// The control classes: interface objects over dialog items (the resource-id form) or over
// controls they make themselves, with the calls the programs use.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/owl/owl.h"

namespace owl {

namespace {
// Wraps the system's controls in objects that work by sending them window messages. A control is
// built either from an id, title and rectangle, and Create makes its window, or from a resource
// id, and Create looks the window up in the parent. Both ways end in Adopt, which binds the handle
// and then runs SetupWindow. Derived constructors run after their bases, so they settle
// controlClass_ and Attr.Style last. TListBox sends the messages it shares with combo boxes
// through Msg, so that TComboBox can reuse its methods. TScroller is no control: it keeps a
// window's scroll position in units and moves the contents to match.
int CopyOut(const std::string& text, char* buffer, int room) {
  if (buffer == nullptr || room <= 0) return 0;
  // One byte is kept for the NUL: 12 characters with room 8 copy 7 and return 7.
  std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(room - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return static_cast<int>(n);
}
}  // namespace

// ---- TControl ---------------------------------------------------------------------------------

TControl::TControl(TWindowsObject* parent, int id, const char* title, int x, int y, int w, int h)
    : TWindow(parent, title), Id(id) {
  // A default only: constructors of derived classes assign the whole style again, so a flag added
  // here does not reach them.
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
  Attr.X = x;
  Attr.Y = y;
  Attr.W = w;
  Attr.H = h;
  Attr.Id = id;
}

// Leaves Attr alone, since position, size and style come from the dialog resource; Id is all that
// is needed to find the window.
TControl::TControl(TWindowsObject* parent, int resourceId) : TWindow(parent, nullptr), Id(resourceId), FromResource(true) {}

// The parent's window must exist first, as it is either searched for the item or passed to
// CreateWindow. The id goes through WORD before it becomes a menu handle, so -1 is passed as 65535
// and not sign-extended to pointer width.
bool TControl::Create() {
  if (FromResource) return BindToResource();
  HWND parent = Parent != nullptr ? Parent->HWindow : nullptr;
  // Made by the system's class: subclassed like a resource control.
  return Adopt(CreateWindow(controlClass_.c_str(), Title.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W, Attr.H, parent,
                            reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(static_cast<WORD>(Id))), GetInstance(), nullptr));
}

bool TControl::BindToResource() {
  // Already bound: a second call must not subclass the window or run SetupWindow again.
  if (HWindow != nullptr) return true;
  return Adopt(GetDlgItem(Parent != nullptr ? Parent->HWindow : nullptr, Id));
}

// The common end of both forms. A null handle, from a failed CreateWindow or an id the dialog
// lacks, is recorded in Status.
bool TControl::Adopt(HWND window) {
  if (window == nullptr) {
    Status = EXEC_FAILED;
    return false;
  }
  // Bind comes before SetupWindow because overrides such as TEdit's send messages to HWindow.
  Bind(window, true);
  SetupWindow();
  return true;
}

// ---- TStatic, TButton, check and radio boxes, group box ---------------------------------------

TStatic::TStatic(TWindowsObject* parent, int id, const char* title, int x, int y, int w, int h, int textLength)
    : TControl(parent, id, title, x, y, w, h), TextLength(textLength) {
  controlClass_ = "STATIC";
  // Replaces the TControl style, dropping WS_TABSTOP: a static text takes no keyboard focus.
  Attr.Style = WS_CHILD | WS_VISIBLE | SS_LEFT;
}

TStatic::TStatic(TWindowsObject* parent, int resourceId, int textLength) : TControl(parent, resourceId), TextLength(textLength) {
  controlClass_ = "STATIC";
}

// TextLength counts the terminating NUL, as room does, so the smaller of the two can be passed on
// directly. Zero or less means no limit of its own.
int TStatic::GetText(char* buffer, int room) const {
  if (TextLength > 0) room = std::min(room, TextLength);
  return GetWindowText(HWindow, buffer, room);
}

void TStatic::SetText(const char* text) {
  std::string value = text != nullptr ? text : "";
  // Cuts to TextLength - 1 characters to leave a place for the NUL: with TextLength 10, a text of
  // 10 or more becomes 9, and one of 9 stays whole.
  if (TextLength > 0 && value.size() >= static_cast<std::size_t>(TextLength)) value.resize(static_cast<std::size_t>(TextLength - 1));
  SetWindowText(HWindow, value.c_str());
}

void TStatic::Clear() { SetWindowText(HWindow, ""); }

TButton::TButton(TWindowsObject* parent, int id, const char* text, int x, int y, int w, int h, bool isDefault)
    : TControl(parent, id, text, x, y, w, h) {
  controlClass_ = "BUTTON";
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
}

TButton::TButton(TWindowsObject* parent, int resourceId) : TControl(parent, resourceId) { controlClass_ = "BUTTON"; }

TCheckBox::TCheckBox(TWindowsObject* parent, int id, const char* text, int x, int y, int w, int h, TWindowsObject* group)
    : TButton(parent, id, text, x, y, w, h), Group(group) {
  // Overwrites the push button style set by TButton. With the auto style the system flips the mark
  // on a click, so no click handler is needed for that.
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
}

TCheckBox::TCheckBox(TWindowsObject* parent, int resourceId, TWindowsObject* group) : TButton(parent, resourceId), Group(group) {}

// Any state other than checked, the indeterminate one included, becomes checked.
void TCheckBox::Toggle() { SetCheck(GetCheck() == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED); }

UINT TCheckBox::GetCheck() const { return static_cast<UINT>(SendMessage(HWindow, BM_GETCHECK, 0, 0)); }

// BM_SETCHECK changes just the one button. The system clears the rest of a radio group on a click,
// not on this message, so that is done here. Unchecking a button leaves the others as they are.
void TCheckBox::SetCheck(UINT state) {
  SendMessage(HWindow, BM_SETCHECK, state, 0);
  // The low four bits of a button's style hold its kind as a number, not as separate flags, hence
  // the mask and the comparison with whole values.
  DWORD kind = static_cast<DWORD>(GetWindowLong(HWindow, GWL_STYLE)) & 0x0F;
  if (state == BST_CHECKED && (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)) {
    HWND parent = GetParent(HWindow);
    // GetNextDlgGroupItem wraps round at the end of the group, so the walk ends when it is back at
    // this button: checking B among A, B, C visits C, then A, then stops at B.
    for (HWND other = GetNextDlgGroupItem(parent, HWindow, FALSE); other != nullptr && other != HWindow;
         other = GetNextDlgGroupItem(parent, other, FALSE)) {
      DWORD otherKind = static_cast<DWORD>(GetWindowLong(other, GWL_STYLE)) & 0x0F;
      // Groups can hold other controls too; only radio buttons are cleared.
      if (otherKind == BS_RADIOBUTTON || otherKind == BS_AUTORADIOBUTTON) SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
    }
  }
}

TRadioButton::TRadioButton(TWindowsObject* parent, int id, const char* text, int x, int y, int w, int h, TWindowsObject* group)
    : TCheckBox(parent, id, text, x, y, w, h, group) {
  // Set anew without the WS_TABSTOP that TCheckBox gives; SetCheck finds its radio buttons by this
  // kind.
  Attr.Style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON;
}

TRadioButton::TRadioButton(TWindowsObject* parent, int resourceId, TWindowsObject* group) : TCheckBox(parent, resourceId, group) {}

TGroupBox::TGroupBox(TWindowsObject* parent, int id, const char* text, int x, int y, int w, int h)
    : TControl(parent, id, text, x, y, w, h) {
  controlClass_ = "BUTTON";
  // A group box is a window of the BUTTON class; only BS_GROUPBOX makes it a frame with a caption.
  Attr.Style = WS_CHILD | WS_VISIBLE | BS_GROUPBOX;
}

TGroupBox::TGroupBox(TWindowsObject* parent, int resourceId) : TControl(parent, resourceId) { controlClass_ = "BUTTON"; }

// ---- TEdit ------------------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TEdit, TStatic)
  EV_COMMAND(CM_EDITCUT, CMEditCut),
  EV_COMMAND(CM_EDITCOPY, CMEditCopy),
  EV_COMMAND(CM_EDITPASTE, CMEditPaste),
  EV_COMMAND(CM_EDITDELETE, CMEditDelete),
  EV_COMMAND(CM_EDITCLEAR, CMEditClear),
  EV_COMMAND(CM_EDITUNDO, CMEditUndo),
END_RESPONSE_TABLE;

TEdit::TEdit(TWindowsObject* parent, int id, const char* text, int x, int y, int w, int h, int textLength, bool multiline)
    : TStatic(parent, id, text, x, y, w, h, textLength) {
  // TStatic has already put its own class name here, so it must be replaced before Create uses it.
  controlClass_ = "EDIT";
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL;
  // Added to the single-line style: Enter can start new lines, and the scroll bars serve text
  // larger than the box.
  if (multiline) Attr.Style |= ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | WS_HSCROLL;
}

TEdit::TEdit(TWindowsObject* parent, int resourceId, int textLength) : TStatic(parent, resourceId, textLength) {
  controlClass_ = "EDIT";
}

// Runs for both forms once the window is bound, so an edit from a resource gets the limit too.
void TEdit::SetupWindow() {
  TStatic::SetupWindow();
  // EM_LIMITTEXT counts characters without the NUL: TextLength 10 lets the user type 9, the same
  // bound that SetText keeps.
  if (TextLength > 0) SendMessage(HWindow, EM_LIMITTEXT, static_cast<WPARAM>(TextLength - 1), 0);
}

int TEdit::GetNumLines() const { return static_cast<int>(SendMessage(HWindow, EM_GETLINECOUNT, 0, 0)); }

// EM_LINELENGTH wants the index of a character in the line, not the line number, so EM_LINEINDEX
// converts it first. A line past the end gives -1 and is reported as length 0.
int TEdit::GetLineLength(int line) const {
  LRESULT index = SendMessage(HWindow, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
  if (index < 0) return 0;
  return static_cast<int>(SendMessage(HWindow, EM_LINELENGTH, static_cast<WPARAM>(index), 0));
}

int TEdit::GetLine(char* buffer, int room, int line) const {
  if (buffer == nullptr || room <= 0) return 0;
  // The size word alone fills two bytes, so a smaller room than three yields an empty string
  // without asking the control.
  if (room < 3) {
    buffer[0] = 0;
    return 0;
  }
  // EM_GETLINE takes the room in the buffer's first word and writes no NUL.
  WORD limit = static_cast<WORD>(std::min(room - 1, 0xFFFF));
  // With room 80 the word says 79, which leaves the last byte for the NUL. It is copied with
  // memcpy because a char buffer need not be aligned for a WORD.
  std::memcpy(buffer, &limit, 2);
  int n = static_cast<int>(SendMessage(HWindow, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
  // Keeps the NUL below inside the buffer whatever the message returns. For an empty or missing
  // line n is 0, and the NUL also wipes out the size word.
  n = std::clamp(n, 0, room - 1);
  buffer[n] = 0;
  return n;
}

// EM_GETSEL packs both ends in its result: the start in the low word, the position after the last
// selected character in the high word.
void TEdit::GetSelection(int& start, int& end) const {
  LRESULT sel = SendMessage(HWindow, EM_GETSEL, 0, 0);
  start = LOWORD(sel);
  end = HIWORD(sel);
}

void TEdit::SetSelection(int start, int end) { SendMessage(HWindow, EM_SETSEL, 0, MAKELPARAM(start, end)); }
// Replaces the selected text; with nothing selected the text goes in at the caret.
void TEdit::Insert(const char* text) { SendMessage(HWindow, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text)); }
// WM_CLEAR removes the selection without putting it on the clipboard, unlike WM_CUT.
void TEdit::DeleteSelection() { SendMessage(HWindow, WM_CLEAR, 0, 0); }
bool TEdit::IsModified() const { return SendMessage(HWindow, EM_GETMODIFY, 0, 0) != 0; }
void TEdit::ClearModify() { SendMessage(HWindow, EM_SETMODIFY, FALSE, 0); }
void TEdit::SetReadOnly(bool readOnly) { SendMessage(HWindow, EM_SETREADONLY, readOnly ? TRUE : FALSE, 0); }
bool TEdit::CanUndo() const { return SendMessage(HWindow, EM_CANUNDO, 0, 0) != 0; }
void TEdit::Undo() { SendMessage(HWindow, EM_UNDO, 0, 0); }
void TEdit::Cut() { SendMessage(HWindow, WM_CUT, 0, 0); }
void TEdit::Copy() { SendMessage(HWindow, WM_COPY, 0, 0); }
void TEdit::Paste() { SendMessage(HWindow, WM_PASTE, 0, 0); }
void TEdit::CMEditCut(TMessage&) { Cut(); }
void TEdit::CMEditCopy(TMessage&) { Copy(); }
void TEdit::CMEditPaste(TMessage&) { Paste(); }
void TEdit::CMEditDelete(TMessage&) { DeleteSelection(); }
// Empties the whole text, whereas CMEditDelete removes just the selection.
void TEdit::CMEditClear(TMessage&) { SetWindowText(HWindow, ""); }
void TEdit::CMEditUndo(TMessage&) { Undo(); }

// ---- TListBox, TComboBox ----------------------------------------------------------------------

TListBox::TListBox(TWindowsObject* parent, int id, int x, int y, int w, int h) : TControl(parent, id, nullptr, x, y, w, h) {
  controlClass_ = "LISTBOX";
  // LBS_STANDARD includes sorting, so items added with AddString do not stay in the order of the
  // calls.
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_STANDARD;
}

TListBox::TListBox(TWindowsObject* parent, int resourceId) : TControl(parent, resourceId) { controlClass_ = "LISTBOX"; }

// Returns the index where the item landed, which in a sorted list need not be the last one.
// Negative values report failure.
int TListBox::AddString(const char* text) {
  return static_cast<int>(SendMessage(HWindow, Msg(LB_ADDSTRING), 0, reinterpret_cast<LPARAM>(text)));
}
// Places the item at index even in a sorted list, without sorting; -1 appends it.
int TListBox::InsertString(const char* text, int index) {
  return static_cast<int>(SendMessage(HWindow, Msg(LB_INSERTSTRING), static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
}
int TListBox::DeleteString(int index) { return static_cast<int>(SendMessage(HWindow, Msg(LB_DELETESTRING), static_cast<WPARAM>(index), 0)); }
void TListBox::ClearList() { SendMessage(HWindow, Msg(LB_RESETCONTENT), 0, 0); }
int TListBox::GetCount() const { return static_cast<int>(SendMessage(HWindow, Msg(LB_GETCOUNT), 0, 0)); }

int TListBox::GetStringLen(int index) const {
  return static_cast<int>(SendMessage(HWindow, Msg(LB_GETTEXTLEN), static_cast<WPARAM>(index), 0));
}

// Returns the number of characters copied, or -1 for an index with no item. The buffer is emptied
// first, so it holds a valid string after a failure as well.
int TListBox::GetString(char* buffer, int room, int index) const {
  if (buffer != nullptr && room > 0) buffer[0] = 0;
  int length = GetStringLen(index);
  if (length < 0) return -1;
  // LB_GETTEXT takes no buffer size, so the text is fetched into a string large enough for it and
  // its NUL, and CopyOut then cuts it to the caller's room.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessage(HWindow, Msg(LB_GETTEXT), static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  return CopyOut(text, buffer, room);
}

// The search begins after start and wraps round to the top, so -1 searches from the first item.
// FindExactString differs in that the whole text must match, not just its beginning; neither
// regards case.
int TListBox::FindString(const char* prefix, int start) const {
  return static_cast<int>(SendMessage(HWindow, Msg(LB_FINDSTRING), static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(prefix)));
}
int TListBox::FindExactString(const char* text, int start) const {
  return static_cast<int>(SendMessage(HWindow, Msg(LB_FINDSTRINGEXACT), static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
}
int TListBox::GetSelIndex() const { return static_cast<int>(SendMessage(HWindow, Msg(LB_GETCURSEL), 0, 0)); }
int TListBox::SetSelIndex(int index) { return static_cast<int>(SendMessage(HWindow, Msg(LB_SETCURSEL), static_cast<WPARAM>(index), 0)); }

int TListBox::GetSelString(char* buffer, int room) const {
  int index = GetSelIndex();
  // No selection is reported as a negative index; it gives -1 and an empty string, the same as a
  // failed GetString.
  if (index < 0) {
    if (buffer != nullptr && room > 0) buffer[0] = 0;
    return -1;
  }
  return GetString(buffer, room, index);
}

// Selects the first item after start that begins with prefix, by the search rule of FindString,
// and returns its index or a negative value.
int TListBox::SetSelString(const char* prefix, int start) {
  return static_cast<int>(SendMessage(HWindow, Msg(LB_SELECTSTRING), static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(prefix)));
}
// This and the next two calls are for lists with multiple selection. They send LB_ messages
// directly, without Msg, because combo boxes have no such selection.
int TListBox::GetSelCount() const { return static_cast<int>(SendMessage(HWindow, LB_GETSELCOUNT, 0, 0)); }
// max is the number of ints that indexes can hold; the result is how many were filled in.
int TListBox::GetSelIndexes(int* indexes, int max) const {
  return static_cast<int>(SendMessage(HWindow, LB_GETSELITEMS, static_cast<WPARAM>(max), reinterpret_cast<LPARAM>(indexes)));
}
int TListBox::SetSel(int index, bool select) {
  // LB_SETSEL takes the state first and the index second, the reverse of this method's order.
  // Index -1 applies the state to all items.
  return static_cast<int>(SendMessage(HWindow, LB_SETSEL, select ? TRUE : FALSE, static_cast<LPARAM>(index)));
}
DWORD TListBox::GetItemData(int index) const {
  return static_cast<DWORD>(SendMessage(HWindow, Msg(LB_GETITEMDATA), static_cast<WPARAM>(index), 0));
}
int TListBox::SetItemData(int index, DWORD data) {
  return static_cast<int>(SendMessage(HWindow, Msg(LB_SETITEMDATA), static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}
// The width is in pixels. The list box does not work it out from its items, so the program must
// set it for long lines to be scrollable.
void TListBox::SetHorizontalExtent(int extent) { SendMessage(HWindow, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(extent), 0); }
int TListBox::GetHorizontalExtent() const { return static_cast<int>(SendMessage(HWindow, LB_GETHORIZONTALEXTENT, 0, 0)); }
void TListBox::SetColumnWidth(int width) { SendMessage(HWindow, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(width), 0); }

TComboBox::TComboBox(TWindowsObject* parent, int id, int x, int y, int w, int h, DWORD style, int textLength)
    : TListBox(parent, id, x, y, w, h), TextLength(textLength) {
  controlClass_ = "COMBOBOX";
  // The caller's style chooses the kind of combo box, such as a drop-down list; the list box style
  // set by TListBox is discarded, as its LBS_ bits mean other things here.
  Attr.Style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | style;
}

TComboBox::TComboBox(TWindowsObject* parent, int resourceId, int textLength) : TListBox(parent, resourceId), TextLength(textLength) {
  controlClass_ = "COMBOBOX";
}

void TComboBox::SetupWindow() {
  TListBox::SetupWindow();
  // As in TEdit, TextLength includes the NUL and the message does not, hence the 1 taken off.
  if (TextLength > 0) SendMessage(HWindow, CB_LIMITTEXT, static_cast<WPARAM>(TextLength - 1), 0);
}

int TComboBox::GetText(char* buffer, int room) const {
  if (TextLength > 0) room = std::min(room, TextLength);
  return GetWindowText(HWindow, buffer, room);
}

void TComboBox::SetText(const char* text) { SetWindowText(HWindow, text); }
void TComboBox::ShowList() { SendMessage(HWindow, CB_SHOWDROPDOWN, TRUE, 0); }
void TComboBox::HideList() { SendMessage(HWindow, CB_SHOWDROPDOWN, FALSE, 0); }

// Turns a list box message into its combo box counterpart. The two sets have different numbers, so
// a combo box would not understand the LB_ value. A new TListBox method that sends through Msg
// needs a case here to work for combo boxes.
UINT TComboBox::Msg(UINT listMessage) const {
  switch (listMessage) {
    case LB_ADDSTRING: return CB_ADDSTRING;
    case LB_INSERTSTRING: return CB_INSERTSTRING;
    case LB_DELETESTRING: return CB_DELETESTRING;
    case LB_RESETCONTENT: return CB_RESETCONTENT;
    case LB_GETCOUNT: return CB_GETCOUNT;
    case LB_GETTEXT: return CB_GETLBTEXT;
    case LB_GETTEXTLEN: return CB_GETLBTEXTLEN;
    case LB_FINDSTRING: return CB_FINDSTRING;
    case LB_FINDSTRINGEXACT: return CB_FINDSTRINGEXACT;
    case LB_GETCURSEL: return CB_GETCURSEL;
    case LB_SETCURSEL: return CB_SETCURSEL;
    case LB_SELECTSTRING: return CB_SELECTSTRING;
    case LB_GETITEMDATA: return CB_GETITEMDATA;
    case LB_SETITEMDATA: return CB_SETITEMDATA;
    default: return listMessage;
  }
}

// ---- TScrollBar, TScroller --------------------------------------------------------------------

TScrollBar::TScrollBar(TWindowsObject* parent, int id, int x, int y, int w, int h, bool horizontal)
    : TControl(parent, id, nullptr, x, y, w, h) {
  controlClass_ = "SCROLLBAR";
  Attr.Style = WS_CHILD | WS_VISIBLE | (horizontal ? SBS_HORZ : SBS_VERT);
}

TScrollBar::TScrollBar(TWindowsObject* parent, int resourceId) : TControl(parent, resourceId) { controlClass_ = "SCROLLBAR"; }

// SB_CTL says that HWindow is itself the scroll bar; SB_HORZ and SB_VERT, used by TScroller, mean
// the bars at a window's edge.
int TScrollBar::GetPosition() const { return GetScrollPos(HWindow, SB_CTL); }
void TScrollBar::SetPosition(int position) { SetScrollPos(HWindow, SB_CTL, position, TRUE); }
void TScrollBar::SetRange(int minimum, int maximum) { SetScrollRange(HWindow, SB_CTL, minimum, maximum, TRUE); }
void TScrollBar::GetRange(int& minimum, int& maximum) const { GetScrollRange(HWindow, SB_CTL, &minimum, &maximum); }

TScroller::TScroller(TWindow* window, int xUnit, int yUnit, long xRange, long yRange)
    : Window(window), XUnit(xUnit), YUnit(yUnit), XRange(xRange), YRange(yRange) {}

// Ranges are in scroll units. Negative ones become 0, which also keeps the upper bound of the
// clamp in ScrollTo from falling below its lower bound.
void TScroller::SetRange(long xRange, long yRange) {
  XRange = std::max(0L, xRange);
  YRange = std::max(0L, yRange);
  SetSBarRange();
  // Brings the position back inside a smaller range: at XPos 50 a new range of 20 scrolls to 20.
  // If the position still fits, ScrollTo returns at once.
  ScrollTo(XPos, YPos);
}

void TScroller::SetUnits(int xUnit, int yUnit) {
  XUnit = xUnit;
  YUnit = yUnit;
  // The page sizes depend on the units and are worked out again; XPos and YPos count units and
  // keep their values.
  SetSBarRange();
}

void TScroller::SetSBarRange() {
  // Before the window exists there is nothing to set; the range and unit fields keep their values
  // for a later call.
  if (Window == nullptr || Window->HWindow == nullptr) return;
  SetScrollRange(Window->HWindow, SB_HORZ, 0, static_cast<int>(XRange), FALSE);
  SetScrollRange(Window->HWindow, SB_VERT, 0, static_cast<int>(YRange), FALSE);
  // Measured after the ranges are set, because a range of 0 to 0 hides a bar and so changes the
  // client area.
  RECT client;
  GetClientRect(Window->HWindow, &client);
  // A page is the number of whole units that fit, at least 1 so that paging still moves in a tiny
  // window: 640 pixels at 8 per unit give 80. A unit of 0 skips the division and leaves the page
  // as it was.
  if (XUnit > 0) XPage = std::max(1L, static_cast<long>((client.right - client.left) / XUnit));
  if (YUnit > 0) YPage = std::max(1L, static_cast<long>((client.bottom - client.top) / YUnit));
}

// All scrolling passes through here, so this clamp is what holds positions between 0 and the
// range. An unchanged position returns early and spares the window a needless redraw.
void TScroller::ScrollTo(long x, long y) {
  long newX = std::clamp(x, 0L, XRange);
  long newY = std::clamp(y, 0L, YRange);
  if (newX == XPos && newY == YPos) return;
  // The distance has to be taken before the fields are overwritten.
  long dx = newX - XPos, dy = newY - YPos;
  XPos = newX;
  YPos = newY;
  if (Window != nullptr && Window->HWindow != nullptr) {
    SetScrollPos(Window->HWindow, SB_HORZ, static_cast<int>(XPos), TRUE);
    SetScrollPos(Window->HWindow, SB_VERT, static_cast<int>(YPos), TRUE);
    // Contents move against the scroll direction, in pixels: 3 units to the right at XUnit 8 shift
    // them by -24. ScrollWindow marks the uncovered strip for repainting, which then uses the new
    // position.
    ScrollWindow(Window->HWindow, static_cast<int>(-dx * XUnit), static_cast<int>(-dy * YUnit), nullptr, nullptr);
  }
}

namespace {
// Gives the wanted position without checking limits, as ScrollTo clamps it: a page up of 10 from
// position 2 gives -8 and ends at 0. Codes not listed, such as SB_ENDSCROLL, keep the position, so
// nothing moves.
long Step(WPARAM code, int thumb, long position, long line, long page, long range) {
  switch (code) {
    case SB_LINEUP: return position - line;
    case SB_LINEDOWN: return position + line;
    case SB_PAGEUP: return position - page;
    case SB_PAGEDOWN: return position + page;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return thumb;
    case SB_TOP: return 0;
    case SB_BOTTOM: return range;
    default: return position;
  }
}
}  // namespace

// Each direction passes the other coordinate unchanged, so a single scroll message moves the
// window along one axis.
void TScroller::HScroll(WPARAM code, int thumb) { ScrollTo(Step(code, thumb, XPos, XLine, XPage, XRange), YPos); }
void TScroller::VScroll(WPARAM code, int thumb) { ScrollTo(XPos, Step(code, thumb, YPos, YLine, YPage, YRange)); }

}  // namespace owl
