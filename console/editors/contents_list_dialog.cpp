// The contents list editor: see contents_list_dialog.h.
#include "console/editors/contents_list_dialog.h"

#include <array>

#include "console/editors/editor_support.h"
#include "console/path_helpers.h"
#include "console/record_files.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace console {
namespace {

using D = TContentsListDialog;

constexpr const char* CAPTION_PREFIX = "Contents List Editor - ";
constexpr const char* LIST_PATTERN = "*.SCF";
constexpr const char* ALL_FILES = "*.*";
constexpr int TEXT_ROOM = 129;     // the file name and target fields: 128 characters
constexpr int RECEIVE_ROOM = 128;  // a receive path keeps 127
constexpr int FILE_NAME_ROOM = 25;
// Bounds the index array of one Add; MAX_LINES_TAKEN does the same for one Remove.
constexpr int MAX_FILES_TAKEN = 256;
constexpr int MAX_LINES_TAKEN = 128;
// Added to the measured text width, so the end of the longest line can be scrolled clear of the
// box's edge.
constexpr int EXTENT_MARGIN = 24;
constexpr const char* CLOSE_QUESTION = "The contents list has been modified.\n  Do you want to save the changes?";

constexpr TFileChoice SAVE_LIST{"Save Contents List", "Contents List Name:", "Contents Lists:", D::HELP_CONTEXT_SAVE};
constexpr TFileChoice OPEN_LIST{"Open Contents List", "Contents List Name:", "Contents Lists:", D::HELP_CONTEXT_OPEN};

void RegisterContentsResources() {
  // The constructor comes through here for each dialog; a template that is already known ends the
  // call, so dialog and menu are registered together and once.
  if (win::FindDialogTemplate(D::RESOURCE_NAME) != nullptr) return;
  // LBS_SORT matters for the lines box: AddString then answers the sorted index, and the node
  // chain is kept in that same order. MULTIPLE is what lets Add and Remove work on several entries
  // at once. LBS_NOTIFY is given to the directory box alone, whose double click has to arrive as a
  // notification.
  constexpr DWORD LIST = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT;
  constexpr DWORD MULTIPLE = LIST | LBS_MULTIPLESEL | LBS_EXTENDEDSEL;
  constexpr DWORD PUSH = WS_TABSTOP | BS_PUSHBUTTON;
  constexpr DWORD EDIT = WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL;
  win::DialogTemplate dialog;
  dialog.resourceName = D::RESOURCE_NAME;
  dialog.caption = "Contents List Editor";
  dialog.menuName = D::MENU_NAME;
  dialog.x = 10;
  dialog.y = 10;
  dialog.cx = 340;
  dialog.cy = 236;
  dialog.controls = {
      {-1, "STATIC", "Contents List Files", SS_LEFT, 8, 4, 100, 10},
      {D::ID_COUNT, "STATIC", "0", SS_LEFT, 110, 4, 40, 10},
      {D::ID_LINES, "LISTBOX", "", MULTIPLE | WS_HSCROLL | WS_GROUP, 8, 16, 324, 70},
      {-1, "STATIC", "Filename:", SS_LEFT, 8, 92, 50, 10},
      {D::ID_FILE_NAME, "EDIT", ALL_FILES, EDIT, 60, 90, 110, 12},
      {-1, "STATIC", "Current Directory:", SS_LEFT, 8, 106, 70, 10},
      {D::ID_CURRENT_DIR, "STATIC", "", SS_LEFT | SS_NOPREFIX, 80, 106, 252, 10},
      {-1, "STATIC", "Source Files", SS_LEFT, 8, 120, 80, 10},
      {D::ID_SOURCE_FILES, "LISTBOX", "", MULTIPLE | WS_GROUP, 8, 132, 80, 76},
      {-1, "STATIC", "Source Directories", SS_LEFT, 96, 120, 80, 10},
      {D::ID_SOURCE_DIRS, "LISTBOX", "", LIST | LBS_NOTIFY | WS_GROUP, 96, 132, 80, 76},
      {-1, "STATIC", "Target Directory:", SS_LEFT, 184, 92, 70, 10},
      {D::ID_TARGET, "EDIT", "", EDIT, 184, 120, 148, 12},
      {-1, "BUTTON", "File Disposition", BS_GROUPBOX, 184, 136, 148, 30},
      {D::ID_REPLACE, "BUTTON", "Replace", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 190, 148, 60, 12},
      {D::ID_NO_REPLACE, "BUTTON", "No Replace", BS_AUTORADIOBUTTON, 260, 148, 66, 12},
      {D::ID_INCLUDE_DRIVE, "BUTTON", "Include Source Drive Letter", BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP, 184,
       170, 148, 12},
      {D::ID_ADD, "BUTTON", "&Add", PUSH | WS_GROUP, 184, 190, 44, 14},
      {D::ID_REMOVE, "BUTTON", "&Remove", PUSH, 236, 190, 44, 14},
      {IDOK, "BUTTON", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 60, 216, 48, 14},
      {IDCANCEL, "BUTTON", "Cancel", PUSH, 146, 216, 48, 14},
      {D::ID_HELP, "BUTTON", "&Help", PUSH, 232, 216, 48, 14},
  };
  win::RegisterDialogTemplate(dialog);
  using win::MenuItem;
  // Help is a menu entry with the push button's id, which is why the response table lists ID_HELP
  // both as a child and as a command.
  win::RegisterMenuTemplate(
      {D::MENU_NAME,
       {win::MenuPopup("File", {MenuItem("&New", D::CM_NEW), MenuItem("&Open", D::CM_OPEN),
                                MenuItem("&Save", D::CM_SAVE), MenuItem("Save &As", D::CM_SAVE_AS),
                                win::MenuSeparator(), MenuItem("&Delete", D::CM_DELETE)}),
        MenuItem("&Help", D::ID_HELP, MF_HELP)}});
}

// Lets the constructor's initializer list register the template before the base class receives its
// name.
const char* Registered(const char* name) {
  RegisterContentsResources();
  return name;
}

// "F:\KELVAN\PACKAGES", or "F:\" at a root; false when the directory cannot be read.
bool CurrentDirectory(std::string& place) {
  std::string directory;
  if (dos::GetCurrentDirectory(0, directory) != dos::DOS_OK) return false;
  // Puts the leading backslash in when the directory comes without one: "KELVAN" becomes
  // "\KELVAN", and the empty text of a root becomes "\".
  if (directory.empty() || directory[0] != '\\') directory.insert(0, "\\");
  // The braces build a two-character string from drive letter and colon; parentheses would select
  // the constructor taking a count and a character.
  place = std::string{dos::GetCurrentDrive(), ':'} + directory;
  return true;
}

bool HasDriveLetter(std::string_view text) { return text.size() >= 2 && text[1] == ':'; }

}  // namespace

// The Del key message of the lines box and the Remove button share RemoveLines, which takes its
// work from the selection and not from the message. The ID_SOURCE_DIRS entry is also looked up by
// the directory box itself, which calls it after a double click that really changed the place;
// without the entry the rest of the dialog would not follow.
DEFINE_RESPONSE_TABLE(TContentsListDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, InitContentsDialog),
  EV_MESSAGE(WM_CLOSE, CloseRequest),
  EV_MESSAGE(WM_ENTERIDLE, EnterMenuHelpMode),
  EV_MESSAGE(WM_LIST_DELETE_KEY, RemoveLines),
  EV_CHILD(TContentsListDialog::ID_ADD, AddFiles),
  EV_CHILD(TContentsListDialog::ID_REMOVE, RemoveLines),
  EV_CHILD(TContentsListDialog::ID_SOURCE_DIRS, ChangeSourceDirectory),
  EV_CHILD(TContentsListDialog::ID_HELP, Help),
  EV_COMMAND(TContentsListDialog::ID_HELP, Help),
  EV_COMMAND(TContentsListDialog::CM_NEW, NewList),
  EV_COMMAND(TContentsListDialog::CM_OPEN, OpenList),
  EV_COMMAND(TContentsListDialog::CM_SAVE, SaveList),
  EV_COMMAND(TContentsListDialog::CM_SAVE_AS, SaveListAs),
  EV_COMMAND(TContentsListDialog::CM_DELETE, DeleteList),
END_RESPONSE_TABLE;

// An empty path buffer marks the dialog as failed, since the buffer is both the input and the
// place where the chosen name is handed back. The controls are created with this dialog as parent
// and belong to it, so the destructor frees only the nodes.
TContentsListDialog::TContentsListDialog(owl::TWindowsObject* parent, std::span<char> pathBuffer)
    : owl::TDialog(parent, Registered(RESOURCE_NAME)), path_(pathBuffer) {
  if (path_.empty()) Status = owl::EXEC_FAILED;
  lines_ = new TDelNotifyListBox(this, ID_LINES);
  count_ = new owl::TStatic(this, ID_COUNT);
  fileName_ = new owl::TEdit(this, ID_FILE_NAME, TEXT_ROOM);
  sourceFiles_ = new TFileListBox(this, ID_SOURCE_FILES);
  sourceDirs_ = new TDirListBox(this, ID_SOURCE_DIRS);
  currentDir_ = new owl::TStatic(this, ID_CURRENT_DIR);
  target_ = new owl::TEdit(this, ID_TARGET, TEXT_ROOM);
  replace_ = new owl::TRadioButton(this, ID_REPLACE);
  noReplace_ = new owl::TRadioButton(this, ID_NO_REPLACE);
  includeDrive_ = new owl::TCheckBox(this, ID_INCLUDE_DRIVE);
}

TContentsListDialog::~TContentsListDialog() { ClearContentsNodeList(nodes_); }

// The buffer may be longer than its text, so the string is cut at the first NUL; without a NUL,
// find gives npos and the minimum keeps the full length. An empty result means an untitled list
// throughout the dialog.
std::string TContentsListDialog::Path() const {
  std::string path(path_.begin(), path_.end());
  path.resize(std::min(path.size(), path.find('\0')));
  return path;
}

void TContentsListDialog::SetPath(std::string_view path) { codec::CopyText(path_, path); }

// ---- opening and loading ------------------------------------------------------------------------

void TContentsListDialog::InitContentsDialog(owl::TMessage& msg) {
  // The base class handling comes first, because the controls used below need their windows.
  WMInitDialog(msg);
  includeDrive_->Check();
  LoadContentsIntoEditor();
  modified_ = 0;
  ShowBrowsingPlace(ALL_FILES);
  replace_->Check();
}

// Shows whatever Path() names, so callers set the path first. It only adds: a caller that replaces
// a list has to call DiscardEntries before it, or the old entries would remain. An empty path, or
// a file that cannot be opened, leaves the list as it is and still refreshes the caption and
// count.
void TContentsListDialog::LoadContentsIntoEditor() {
  const std::string path = Path();
  std::string name = UNTITLED;
  if (!path.empty()) {
    const std::size_t slash = path.rfind('\\');
    name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    // The caption takes the name up to its first dot: "F:\KELVAN\BASE.SCF" gives "BASE". A name
    // without a dot stays whole, because npos loses against the size.
    name.resize(std::min(name.size(), name.find('.')));
  }
  SetCaption((CAPTION_PREFIX + name).c_str());
  dos::TDosFile file;
  if (!path.empty() && OpenContentsList(path, file) == RC_OK) {
    ContentsNode node{};
    // Reading ends at the first entry that cannot be read. The test for i >= 0 ends it as well
    // when the 16-bit index wraps from 32767 to a negative value.
    for (std::int16_t i = 0; i >= 0 && ReadContentsEntry(file, i, node.entry) == RC_OK; ++i) {
      AddContentsLine(node, true);
      // Starts the next read from a zeroed node, so nothing of the previous entry can remain in
      // it.
      node = ContentsNode{};
    }
    CloseContentsList(file);
  }
  ShowCount();
}

// Empties chain and box together, since their indexes must match. The extent goes back to 0
// because AddContentsLine only ever widens it. Path and modified_ are left to the caller.
void TContentsListDialog::DiscardEntries() {
  ClearContentsNodeList(nodes_);
  lines_->ClearList();
  lines_->SetHorizontalExtent(0);
}

void TContentsListDialog::ShowCount() {
  // The text is still empty when no entry has been inserted, removed or cleared yet, as with a new
  // untitled list.
  if (nodes_.countText[0] == 0) codec::CopyText(nodes_.countText, "0");
  count_->SetText(nodes_.countText);
}

// The current directory in 130, its directories in 113 and the pattern's files in 112.
void TContentsListDialog::ShowBrowsingPlace(const char* pattern) {
  // Everything here is read from the process's current drive and directory, so a caller that wants
  // another place must change to it first. If the directory cannot be read, place stays empty and
  // the field is blanked.
  std::string place;
  CurrentDirectory(place);
  currentDir_->SetText(place.c_str());
  sourceDirs_->FillDirectories();
  fileName_->SetText(pattern);
  sourceFiles_->FillFiles(pattern);
}

// ---- entries ------------------------------------------------------------------------------------

bool TContentsListDialog::AddContentsLine(const ContentsNode& node, bool loading) {
  const std::string line = FormatContentsLine(node.entry);
  // Duplicates are refused only for entries the user adds; a file holding equal lines loads
  // complete. The whole line is compared, so the same file with another disposition or receive
  // path is a separate entry.
  if (!loading && lines_->FindExactString(line.c_str(), -1) >= 0) return false;
  if (HDC dc = GetDC(HWindow); dc != nullptr) {
    const int width = LOWORD(GetTextExtent(dc, line.c_str(), static_cast<int>(line.size()))) + EXTENT_MARGIN;
    ReleaseDC(HWindow, dc);
    // The extent follows the widest line so far; a narrower one must not shrink it, or the wider
    // lines could no longer be scrolled to their end.
    if (width > lines_->GetHorizontalExtent()) lines_->SetHorizontalExtent(width);
  }
  // The index answered is where the sorted box put the line, and the node goes to that same
  // position. RemoveLines depends on this, and so does the order of the written file.
  const int index = lines_->AddString(line.c_str());
  if (index < 0) return false;
  if (!InsertContentsNode(nodes_, HWindow, node, index)) {
    lines_->DeleteString(index);  // the box never shows an entry the list does not hold
    return false;
  }
  // Loading does not count as a change, otherwise a list just opened would ask to be saved.
  if (!loading) modified_ = 1;
  return true;
}

std::uint16_t TContentsListDialog::ReplaceMode() const {
  // Anything but a checked Replace button means NOREPLACE; the dialog starts with Replace checked.
  return replace_->GetCheck() == BST_CHECKED ? common::REPLACE_MODE_REPLACE : common::REPLACE_MODE_NOREPLACE;
}

std::string TContentsListDialog::ReceivePath() const { return dos::ToUpperAscii(EditText(*target_, RECEIVE_ROOM)); }

// Three sources are tried in order: files selected in the source box, then a typed pattern, which
// only moves the browsing place, then a typed file name. A selection therefore wins over whatever
// stands in the file name field.
void TContentsListDialog::AddFiles(owl::TMessage&) {
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  std::array<int, MAX_FILES_TAKEN> chosen{};
  const int count = sourceFiles_->GetSelIndexes(chosen.data(), MAX_FILES_TAKEN);
  const std::string typed = EditText(*fileName_, TEXT_ROOM);
  const bool withDrive = includeDrive_->GetCheck() == BST_CHECKED;
  if (count > 0) {
    modified_ = 1;
    for (int i = 0; i < count; ++i) {
      ContentsNode node{};
      char entry[FILE_NAME_ROOM] = {};
      sourceFiles_->GetString(entry, sizeof entry, chosen[static_cast<std::size_t>(i)]);
      // The file box lists names in lower case, while the entries hold them in upper case.
      codec::CopyText(node.entry.fileName, dos::ToUpperAscii(entry));
      codec::CopyText(node.entry.receivePath, ReceivePath());
      std::string place;
      if (!CurrentDirectory(place) && withDrive) {
        SetCursor(previous);
        return;
      }
      // Without the drive: "F:\SUB" gives "SUB", a root nothing.
      codec::CopyText(node.entry.sourceDirectory, dos::ToUpperAscii(withDrive ? place : place.substr(std::min<std::size_t>(3, place.size()))));
      node.entry.replaceMode = ReplaceMode();
      AddContentsLine(node);
    }
    // The files are deselected once they are added, so that the next Add does not take them again
    // and can reach the file name field.
    for (int i = 0; i < count; ++i) sourceFiles_->SetSel(chosen[static_cast<std::size_t>(i)], false);
  } else if (typed.find('*') != std::string::npos) {
    ApplyFilenameField();
  } else if (!typed.empty()) {
    ContentsNode node{};
    const std::size_t slash = typed.rfind('\\');
    // With a backslash the name starts after the last one; without, after a drive's colon, so
    // "F:A.DAT" gives the name "A.DAT" and no source directory.
    const std::size_t cut = slash != std::string::npos ? slash : typed.rfind(':');
    codec::CopyText(node.entry.fileName, typed.substr(cut == std::string::npos ? 0 : cut + 1));
    if (slash != std::string::npos) {
      std::string source = typed.substr(0, slash);
      // Without the drive, "F:\SUB\A.DAT" has the source "F:\SUB", loses three characters and
      // leaves "SUB". "F:SUB" and a bare "F:" have no backslash at that place and lose two.
      if (!withDrive && HasDriveLetter(source)) source.erase(0, source.size() > 2 && source[2] == '\\' ? 3 : 2);
      codec::CopyText(node.entry.sourceDirectory, source);
    }
    codec::CopyText(node.entry.receivePath, ReceivePath());
    node.entry.replaceMode = ReplaceMode();
    AddContentsLine(node);
  }
  ShowCount();
  SetCursor(previous);
}

void TContentsListDialog::RemoveLines(owl::TMessage&) {
  std::array<int, MAX_LINES_TAKEN> chosen{};
  const int count = lines_->GetSelIndexes(chosen.data(), MAX_LINES_TAKEN);
  if (count > 0) modified_ = 1;
  // Goes from the highest index down, because each deletion moves the later entries up by one;
  // with 2 and 5 chosen, deleting 2 first would make 5 point at the wrong line. Box and chain lose
  // the same index in the same step.
  for (int i = count - 1; i >= 0; --i) {
    lines_->DeleteString(chosen[static_cast<std::size_t>(i)]);
    RemoveContentsNode(nodes_, chosen[static_cast<std::size_t>(i)]);
  }
  ShowCount();
}

// ---- browsing -----------------------------------------------------------------------------------

void TContentsListDialog::ApplyFilenameField() {
  const std::string text = dos::ToUpperAscii(EditText(*fileName_, TEXT_ROOM));
  const std::size_t slash = text.rfind('\\');
  if (text.find('*') != std::string::npos) {
    // For "F:\KELVAN\*.SCF" the pattern is "*.SCF", the drive becomes F and the directory passed
    // on is "F:\KELVAN". For "F:*.DAT" there is no backslash, so only the drive changes.
    const std::size_t cut = slash != std::string::npos ? slash : text.rfind(':');
    const std::string pattern = text.substr(cut == std::string::npos ? 0 : cut + 1);
    if (text.size() >= 2 && text[1] == ':' && (text.size() == 2 || text[2] != ':')) dos::SetCurrentDrive(text[0]);
    if (slash != std::string::npos) {
      // "\" alone or "F:\" is the root and keeps its backslash.
      const bool root = slash == 0 || text[slash - 1] == ':';
      dos::ChangeDirectory(text.substr(0, root ? slash + 1 : slash));
    }
    ShowBrowsingPlace(pattern.c_str());
    // Selects the whole field, so the next typing replaces the pattern.
    fileName_->SetSelection(0, -1);
    return;
  }
  dos::ResolvedPath resolved;
  if (text.empty() || dos::ResolvePath(text, resolved) != dos::DOS_OK || !resolved.isDirectory) return;
  if (HasDriveLetter(text)) dos::SetCurrentDrive(text[0]);
  // A bare "F:" names just a drive, which the line above has already dealt with; any other
  // directory text is changed to here.
  if (!(text.size() == 2 && HasDriveLetter(text))) dos::ChangeDirectory(text);
  ShowBrowsingPlace(ALL_FILES);
  fileName_->SetSelection(0, -1);
}

// The directory box has gone to the chosen drive or directory already.
void TContentsListDialog::ChangeSourceDirectory(owl::TMessage& msg) {
  // The box passes its double clicks on after it has moved; other notifications get the default
  // handling and must not refill the boxes.
  if (msg.NotifyCode() != LBN_DBLCLK) {
    DefaultProcessing(msg);
    return;
  }
  ShowBrowsingPlace(ALL_FILES);
}

// ---- saving -------------------------------------------------------------------------------------

bool TContentsListDialog::WriteList(const std::string& path) {
  const ConsoleResult rc = WriteContentsList(path, nodes_.head);
  if (rc == RC_OK) return true;
  ShowFileFailure(HWindow, rc, path);
  return false;
}

// An unchanged list closes with IDOK without being written. A changed one closes only after a
// successful write, so a failure keeps the dialog and its entries open.
void TContentsListDialog::SaveAndClose() {
  if (modified_ != 0) {
    if (Path().empty()) {
      const bool named = ChooseFile(this, path_, LIST_PATTERN, SAVE_LIST);
      ShowBrowsingPlace(ALL_FILES);
      if (!named) {
        // ChooseFile works directly on path_ here, so a cancelled choice is wiped to leave the
        // list untitled.
        SetPath("");
        return;
      }
    }
    if (!WriteList(Path())) return;
  }
  CloseWindow(IDOK);
}

void TContentsListDialog::Ok(owl::TMessage&) {
  // Enter presses the default OK button while the focus stays in the edit field, whereas a click
  // moves the focus to the button. So Enter in the file name field browses, Enter in the target
  // field does nothing, and the rest saves and closes.
  const HWND focus = GetFocus();
  if (focus == fileName_->HWindow) {
    ApplyFilenameField();
    return;
  }
  if (focus == target_->HWindow) return;
  SaveAndClose();
}

void TContentsListDialog::CloseRequest(owl::TMessage&) {
  if (modified_ == 0) {
    CloseWindow(IDCANCEL);
    return;
  }
  const int answer = MessageBox(HWindow, CLOSE_QUESTION, "Warning", MB_YESNOCANCEL | MB_ICONQUESTION);
  // Yes may still leave the dialog open, when naming or writing fails; Cancel matches neither
  // branch and simply returns to the editor.
  if (answer == IDYES) SaveAndClose();
  else if (answer == IDNO) CloseWindow(IDCANCEL);
}

// True means the caller may drop the entries: nothing was changed, the changes were saved, or the
// user said No. After No, modified_ stays set, so when the Open that follows is cancelled the
// entries are still known to be unsaved.
bool TContentsListDialog::SaveChangesFirst() {
  if (modified_ == 0) return true;
  const std::string path = Path();
  const int answer = AskToSaveChanges(HWindow, path.empty() ? std::string(UNTITLED) : BaseNameNoExt(path));
  if (answer == IDCANCEL) return false;
  if (answer != IDYES) return true;
  std::string target = path;
  if (target.empty()) {
    // The name goes into a local buffer, and path_ takes it only after the write succeeded, so a
    // cancel or a failure leaves the list under its former name.
    char chosen[TEXT_ROOM];
    const bool named = ChooseFile(this, chosen, LIST_PATTERN, SAVE_LIST);
    ShowBrowsingPlace(ALL_FILES);
    if (!named) return false;
    target = codec::TextOf(chosen);
  }
  if (!WriteList(target)) return false;
  SetPath(target);
  modified_ = 0;
  return true;
}

void TContentsListDialog::NewList(owl::TMessage&) {
  if (!SaveChangesFirst()) return;
  // The path is cleared before loading, which then finds no file to read and shows the untitled
  // caption with a count of 0.
  DiscardEntries();
  SetPath("");
  modified_ = 0;
  LoadContentsIntoEditor();
}

void TContentsListDialog::OpenList(owl::TMessage&) {
  // In help mode the menu command explains Open instead of carrying it out. The flag is cleared
  // first, so the next choice of Open works normally.
  if (helpMode != 0) {
    helpMode = 0;
    WinHelp(HWindow, EDITOR_HELP_FILE, HELP_CONTEXT, HELP_CONTEXT_OPEN);
    return;
  }
  if (!SaveChangesFirst()) return;
  char chosen[TEXT_ROOM];
  const bool opened = ChooseFile(this, chosen, LIST_PATTERN, OPEN_LIST);
  ShowBrowsingPlace(ALL_FILES);
  if (!opened) return;
  // The old entries are dropped only now, when a file has been chosen; a cancelled choice returned
  // above with list, path and modified_ as they were.
  DiscardEntries();
  SetPath(codec::TextOf(chosen));
  modified_ = 0;
  LoadContentsIntoEditor();
}

void TContentsListDialog::SaveList(owl::TMessage& msg) {
  if (modified_ == 0) return;
  if (Path().empty()) {
    SaveListAs(msg);
    return;
  }
  // A failed write keeps what is shown: the file on disk is the one from before.
  if (!WriteList(Path())) return;
  modified_ = 0;
  // The list is read back from the file just written, so the editor shows what is on disk.
  DiscardEntries();
  LoadContentsIntoEditor();
}

void TContentsListDialog::SaveListAs(owl::TMessage&) {
  char chosen[TEXT_ROOM];
  const bool named = ChooseFile(this, chosen, LIST_PATTERN, SAVE_LIST);
  ShowBrowsingPlace(ALL_FILES);
  // The path changes only after a successful write; a cancel or a failure keeps the former name
  // and the modified mark.
  if (!named || !WriteList(std::string(codec::TextOf(chosen)))) return;
  modified_ = 0;
  DiscardEntries();
  SetPath(codec::TextOf(chosen));
  LoadContentsIntoEditor();
}

void TContentsListDialog::DeleteList(owl::TMessage&) {
  const std::string path = Path();
  if (path.empty() || !ConfirmDelete(HWindow, BaseNameNoExt(path))) return;
  modified_ = 0;
  dos::DeleteFile(path);
  // Clearing the path before the reload turns the editor to an empty untitled list instead of
  // opening the old name again.
  SetPath("");
  DiscardEntries();
  LoadContentsIntoEditor();
}

// ---- help ---------------------------------------------------------------------------------------

void TContentsListDialog::EnterMenuHelpMode(owl::TMessage& msg) {
  // Idle messages that do not start help mode go on to the default handling.
  if (!EnterHelpModeAtMenu(msg, HWindow, helpMode)) DefaultProcessing(msg);
}

void TContentsListDialog::Help(owl::TMessage&) {
  WinHelp(HWindow, EDITOR_HELP_FILE, HELP_CONTEXT, HELP_CONTEXT_EDITOR);
}

}  // namespace console
