// The script editor: see script_editor.h.
#include "console/script/script_editor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "catalogue/catalogue_ids.h"
#include "console/console_state.h"
#include "console/file_name_dialog.h"
#include "console/memory_blocks.h"
#include "console/messages.h"
#include "console/path_helpers.h"
#include "console/result_codes.h"
#include "console/script/command_dispatch.h"
#include "console/script/line_builders.h"
#include "console/script/line_library.h"
#include "platform/dos/dos.h"
#include "platform/format/format.h"

namespace script {
namespace {

// Runs the editing of one install script: commands double-clicked in the list become text lines at
// the caret, and the text is loaded from and saved to a file. Start-up loads the target's
// libraries, which supply the command names and much of the editor's wording, before it reads the
// script. The handlers share the caller's path buffer, the edit control's modified flag and the
// current target. New, Open, closing and a change of target first go through SaveChangesFirst, and
// a false result there stops the operation. A save checks the file's place, writes a twin and then
// swaps it in.
constexpr const char* HELP_FILE = "KVCHELP.HLP";
constexpr const char* SCRIPT_PATTERN = "*.kva";
constexpr const char* SCRIPT_EXTENSION = ".kva";
constexpr const char* TWIN_EXTENSION = ".TMP";
constexpr const char* DELETE_FAILED_TEXT = "Unable to delete file %s.";
constexpr int CAPTION_ROOM = 128;
constexpr int UNNAMED_ROOM = 9;
// Sizes both the label control and the string loaded into it, so the two stay in step.
constexpr int TARGET_NAME_ROOM = 25;
constexpr int QUESTION_ROOM = 256;
constexpr int QUESTION_CAPTION_ROOM = 16;
constexpr int LINE_MESSAGE_ROOM = 128;
constexpr int CREATE_MESSAGE_ROOM = 64;
constexpr std::size_t CHOSEN_PATH_ROOM = 260;
// A private message that the dialog posts to itself, so that the focus change runs after
// WM_INITDIALOG has returned.
constexpr UINT WM_FOCUS_SCRIPT_TEXT = WM_USER + 1;

// Folds only the letters A to Z; other characters must match exactly. The size test has to come
// first, because std::equal reads as many characters from b as a holds.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// The position of the extension's dot in the last part of a path, or npos.
std::size_t ExtensionDot(std::string_view path) {
  // A colon also ends the directory part, as in C:SETUP. For PKG.V1\SETUP the backslash is at 6
  // and the last dot at 3, so the dot belongs to the directory and the result is npos.
  const std::size_t slash = path.find_last_of("\\:");
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::string_view::npos;
  return dot;
}

// Load, save and delete all pass the path through here, so they agree on one file. SETUP becomes
// SETUP.kva, while SETUP.TXT is kept as it is and is then refused by IsPackagesScript when saved
// or deleted.
std::string WithScriptExtension(const std::string& path) {
  return ExtensionDot(path) == std::string::npos ? format::Format("%s.kva", {path}) : path;
}

// Only a .kva file directly in the packages directory is the editor's to write or delete.
bool IsPackagesScript(const std::string& file) {
  const std::size_t dot = ExtensionDot(file);
  if (dot == std::string::npos || !SameTextIgnoringCase(std::string_view(file).substr(dot), SCRIPT_EXTENSION))
    return false;
  std::string directory, name;
  console::SplitPath(file, directory, name);
  std::string_view packages = console::g_console.packagesDir;
  while (!packages.empty() && packages.back() == '\\') packages.remove_suffix(1);
  // The whole directory text must match, so a file in a subdirectory is refused. With no packages
  // directory set, every file is refused instead of matching a path that has no directory.
  return !packages.empty() && SameTextIgnoringCase(directory, packages);
}

// The null caption gives the box the default error title of MessageBox.
void ShowLineText(HWND owner, UINT id, int room) {
  MessageBox(owner, LoadLineString(id, room).c_str(), nullptr, MB_ICONEXCLAMATION);
}

// The loaded text is itself the format pattern. SaveScriptFile shows it for a refused location, a
// twin that cannot be created and a failed replacement, and it names the script rather than the
// twin.
void ShowCreateFailed(HWND owner, const std::string& file) {
  const std::string text = format::Format(LoadLineString(LINE_CREATE_FAILED, CREATE_MESSAGE_ROOM), {file});
  MessageBox(owner, text.c_str(), nullptr, MB_ICONEXCLAMATION);
}

}  // namespace

// The state of one save: the open twin, and whether every line so far has reached it. Once
// WriteScriptLines sets whole to false nothing sets it back, so a single bad line is enough to
// keep the old script.
struct TScriptWriter {
  dos::TDosFile file;
  bool whole = true;
};

// ---- the cut --------------------------------------------------------------------------------------

bool TruncateCommandLine(char* line, std::size_t limit, HWND owner) {
  const std::size_t length = std::strlen(line);
  // Below 3 there is no room for even one character before CR LF, and limit - 2 further down would
  // wrap for 0 or 1.
  if (length <= limit || limit < 3) return false;
  // Each delimiter at or before the limit is a possible end: a blank is dropped, or closes the
  // quote it stands in; a quote that opens is dropped, one that closes is kept. The last end that
  // leaves room for CR LF wins.
  bool open = false;
  // Example with limit 10 and the line ab "cd ef gh" plus CR LF: the blank at 2 gives end 2, the
  // opening quote at 3 gives end 3, and the blank at 6 inside the quote gives end 7. The blank at
  // 9 would need 12 characters and is passed over. The result is ab "cd" plus CR LF, 9 characters.
  std::size_t end = std::string::npos;
  bool closeWithQuote = false;
  for (std::size_t p = 0; p < length && p <= limit; ++p) {
    if (line[p] != ' ' && line[p] != '"') continue;
    if (line[p] == '"') open = !open;
    const bool quoteInsideBlank = line[p] == ' ' && open;
    const bool closingQuote = line[p] == '"' && !open;
    const std::size_t kept = quoteInsideBlank || closingQuote ? p + 1 : p;
    // kept is the number of characters before CR LF, so with limit 128 an end of 126 is accepted
    // and one of 127 is not.
    if (kept + 2 <= limit) {
      end = kept;
      closeWithQuote = quoteInsideBlank;
    }
  }
  // Without a delimiter early enough the line is cut hard; it then holds no quote at all, since
  // any quote that early would have been an end.
  if (end == std::string::npos) end = limit - 2;
  // The blank is the last kept character, so turning it into the quote adds no length.
  if (closeWithQuote) line[end - 1] = '"';
  // Three bytes are copied to bring the NUL along. The line was longer than limit and end is at
  // most limit - 2, so the write stays inside the old text.
  std::memcpy(line + end, "\r\n", 3);
  MessageBeep(0);
  MessageBox(owner, LINE_TOO_LONG_TEXT, LINE_TOO_LONG_CAPTION, MB_OK | MB_ICONINFORMATION);
  return true;
}

// ---- the dialog -----------------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TScriptEditorDialog, owl::TDialog)
  EV_MESSAGE(WM_INITDIALOG, SetupScriptEditor),
  EV_MESSAGE(WM_CLOSE, CloseScriptEditor),
  EV_MESSAGE(WM_DESTROY, ReleaseLineLibrary),
  EV_MESSAGE(WM_FOCUS_SCRIPT_TEXT, FocusScriptText),
  EV_CHILD(ID_COMMAND_LIST, AddCommandFromList),
  EV_CHILD(IDOK, CloseScriptEditor),
  EV_CHILD(ID_SCRIPT_HELP, Help),
  EV_COMMAND(CM_SCRIPT_NEW, NewScript),
  EV_COMMAND(CM_SCRIPT_OPEN, OpenScript),
  EV_COMMAND(CM_SCRIPT_SAVE, SaveScript),
  EV_COMMAND(CM_SCRIPT_SAVE_AS, SaveScriptAs),
  EV_COMMAND(CM_SCRIPT_DELETE, DeleteScript),
  EV_COMMAND(CM_SCRIPT_UNUSED, Unused),
  EV_COMMAND(CM_SCRIPT_CLOSE, CloseScriptEditor),
  EV_COMMAND(CM_INSERT_NEW_LINE, InsertLineBreak),
  EV_COMMAND(CM_INSERT_TAB, InsertTab),
  EV_COMMAND(CM_TARGET_DOS, SelectDosTarget),
  EV_COMMAND(CM_TARGET_OS2, SelectOs2Target),
  EV_COMMAND(ID_SCRIPT_HELP, Help),
END_RESPONSE_TABLE;

// The comma expression registers the templates before the base constructor receives the dialog's
// name.
TScriptEditorDialog::TScriptEditorDialog(owl::TWindowsObject* parent, std::span<char> pathBuffer)
    : owl::TDialog(parent, (RegisterScriptEditorResources(), SCRIPT_EDITOR_DIALOG)), pathBuffer_(pathBuffer) {
  // The controls get this dialog as their OWL parent, which deletes its children, so the
  // destructor does not delete them.
  targetLabel_ = new owl::TStatic(this, ID_TARGET_LABEL, TARGET_NAME_ROOM);
  scriptText_ = new owl::TEdit(this, ID_SCRIPT_TEXT, SCRIPT_TEXT_LIMIT + 1);
  commandList_ = new owl::TListBox(this, ID_COMMAND_LIST);
  // SetPath subtracts one from the buffer's size, which would wrap for an empty buffer, so such a
  // dialog is marked as failed here.
  if (pathBuffer_.empty()) Status = owl::EXEC_FAILED;
}

// Covers a dialog that goes away without WM_DESTROY having reached ReleaseLineLibrary. Both places
// clear the handle after freeing it, so whichever runs second finds null and does not free the
// library twice.
TScriptEditorDialog::~TScriptEditorDialog() {
  if (LineLibrary() != nullptr) FreeLibrary(LineLibrary());
  SetLineLibrary(nullptr);
}

// Stops at the first NUL, or at the end of the span if the caller's buffer holds none.
std::string TScriptEditorDialog::PathText() const {
  const auto end = std::find(pathBuffer_.begin(), pathBuffer_.end(), '\0');
  return std::string(pathBuffer_.begin(), end);
}

// Cuts the path to leave room for the NUL. An empty path just puts the NUL at the front, which the
// other methods read as an unnamed script.
void TScriptEditorDialog::SetPath(const std::string& path) {
  const std::size_t n = std::min(path.size(), pathBuffer_.size() - 1);
  std::memcpy(pathBuffer_.data(), path.data(), n);
  pathBuffer_[n] = 0;
}

bool TScriptEditorDialog::IsModified() const { return scriptText_->IsModified(); }

void TScriptEditorDialog::SetupScriptEditor(owl::TMessage& msg) {
  WMInitDialog(msg);
  commandList_->SetColumnWidth(COMMAND_COLUMN_WIDTH);
  // The libraries must come before the caption, since SetEditorCaption gets its words through
  // LoadLineString.
  LoadTargetLibraries(SCRIPT_TARGET_DOS);
  // The dialog manager gives the first control the focus once this start is over; a loaded
  // script takes it back after that.
  if (LoadScriptFile()) PostMessage(HWindow, WM_FOCUS_SCRIPT_TEXT, 0, 0);
  SetEditorCaption(PathText());
}

void TScriptEditorDialog::FocusScriptText(owl::TMessage&) { SetFocus(scriptText_->HWindow); }

void TScriptEditorDialog::ReleaseLineLibrary(owl::TMessage& msg) {
  if (LineLibrary() != nullptr) FreeLibrary(LineLibrary());
  SetLineLibrary(nullptr);
  DefaultProcessing(msg);
}

// The order matters: target_ is set first because FillCommandList reads it, the old line library
// is freed before its handle is replaced, and the label is loaded last so that it names the new
// target.
void TScriptEditorDialog::LoadTargetLibraries(ScriptTarget target) {
  target_ = target;
  if (LineLibrary() != nullptr) FreeLibrary(LineLibrary());
  const bool os2 = target == SCRIPT_TARGET_OS2;
  SetLineLibrary(LoadScriptLibrary(os2 ? OS2_LINE_LIBRARY : DOS_LINE_LIBRARY));
  HINSTANCE verbs = LoadScriptLibrary(os2 ? OS2_VERB_LIBRARY : DOS_VERB_LIBRARY);
  FillCommandList(verbs);
  if (verbs != nullptr) FreeLibrary(verbs);
  targetLabel_->SetText(LoadLineString(LINE_TARGET_NAME, TARGET_NAME_ROOM).c_str());
}

// The list holds the commands this console can run, in type order; each item carries its type.
void TScriptEditorDialog::FillCommandList(HINSTANCE verbs) {
  commandList_->ClearList();
  const int count = target_ == SCRIPT_TARGET_OS2 ? static_cast<int>(OS2_CMD_COUNT) : static_cast<int>(DOS_CMD_COUNT);
  for (int type = 0; type < count; ++type) {
    if (!IsCommandAvailable(target_, type)) continue;
    // The command type doubles as the string id in the name library. The list box has no sort
    // style, so items stay in the order they are added.
    const int index = commandList_->AddString(LoadLibraryString(verbs, static_cast<UINT>(type), COMMAND_NAME_ROOM).c_str());
    // Skipped commands make index and type differ: if type 3 is not available, type 4 may sit at
    // index 3. The stored type is what AddCommandFromList relies on. A negative index means that
    // the item was not added.
    if (index >= 0) commandList_->SetItemData(index, static_cast<DWORD>(type));
  }
}

void TScriptEditorDialog::SetEditorCaption(const std::string& name) {
  std::string caption = LoadLineString(LINE_EDITOR_CAPTION, CAPTION_ROOM);
  if (name.empty()) {
    caption += LoadLineString(LINE_UNNAMED_SCRIPT, UNNAMED_ROOM);
  } else {
    // Without an extension dot is npos, and substr then returns the whole name.
    const std::size_t dot = ExtensionDot(name);
    caption += name.substr(0, dot);
  }
  SetCaption(caption.c_str());
}

// ---- commands from the list -----------------------------------------------------------------------

void TScriptEditorDialog::AddCommandFromList(owl::TMessage& msg) {
  // Only a double click runs a command; selection changes and other notifications go on to the
  // default handling.
  if (msg.NotifyCode() != LBN_DBLCLK) {
    DefaultProcessing(msg);
    return;
  }
  const int index = commandList_->GetSelIndex();
  if (index < 0) return;
  const int type = static_cast<int>(commandList_->GetItemData(index));
  void* record = nullptr;
  const int result = target_ == SCRIPT_TARGET_OS2 ? RunOs2CommandDialog(*this, type, &record)
                                                  : RunDosCommandDialog(*this, type, &record);
  if (result == IDOK) InsertScriptCommand(type, record);
  // The record is freed whatever the dialog's result, and only after the line has been built from
  // it.
  console::FreeBlock(record);
  if (result == IDOK) SetFocus(scriptText_->HWindow);
}

// Builds the line in a scratch block, shortens it in place if it exceeds the target's limit, and
// inserts it. The result of TruncateCommandLine is not needed, because the line goes in either way
// and the warning has already been shown.
void TScriptEditorDialog::InsertScriptCommand(int type, const void* record) {
  auto* line = static_cast<char*>(console::AllocBlock(SCRIPT_LINE_BUFFER_BYTES));
  if (line == nullptr) return;
  if (target_ == SCRIPT_TARGET_OS2) {
    BuildOs2ScriptLine(type, record, line);
    TruncateCommandLine(line, OS2_LINE_LIMIT, HWindow);
  } else {
    BuildDosScriptLine(type, record, line);
    TruncateCommandLine(line, DOS_LINE_LIMIT, HWindow);
  }
  scriptText_->Insert(line);
  console::FreeBlock(line);
}

void TScriptEditorDialog::InsertLineBreak(owl::TMessage&) { scriptText_->Insert("\r\n"); }

void TScriptEditorDialog::InsertTab(owl::TMessage&) { scriptText_->Insert("\t"); }

// ---- files ----------------------------------------------------------------------------------------

int TScriptEditorDialog::AskSaveScript() {
  const std::string text = LoadLineString(LINE_SAVE_QUESTION, QUESTION_ROOM);
  const std::string caption = LoadLineString(LINE_SAVE_CAPTION, QUESTION_CAPTION_ROOM);
  return MessageBox(HWindow, text.c_str(), caption.c_str(), MB_YESNOCANCEL | MB_ICONEXCLAMATION | MB_SYSTEMMODAL);
}

// Returns false and leaves the path buffer alone on a cancel or when the chosen path does not fit.
// With a buffer of 128, a path of 127 characters is taken and one of 128 is not, since the NUL
// needs a place.
bool TScriptEditorDialog::ChooseScriptFile(const char* caption, UINT help) {
  char chosen[CHOSEN_PATH_ROOM] = {};
  std::strcpy(chosen, SCRIPT_PATTERN);
  const int result = RunModalDialog(
      *this, new console::TFileNameDialog(this, chosen, caption, "Script Name:", "Scripts", help));
  if (result != IDOK || std::strlen(chosen) >= pathBuffer_.size()) return false;
  SetPath(chosen);
  return true;
}

// No lets the operation go on without saving and leaves the modified flag set. Yes goes on only
// after a successful save, asking for a name first if there is none. Any other answer, such as
// Cancel, stops the operation.
bool TScriptEditorDialog::SaveChangesFirst(const char* chooserCaption, UINT chooserHelp) {
  if (!IsModified()) return true;
  const int answer = AskSaveScript();
  if (answer == IDNO) return true;
  if (answer != IDYES) return false;
  if (PathText().empty() && !ChooseScriptFile(chooserCaption, chooserHelp)) return false;
  if (!SaveScriptFile()) return false;
  scriptText_->ClearModify();
  return true;
}

// Also serves a change of target, where the text written for the old language must go. Emptying
// the path makes the next save ask for a name.
bool TScriptEditorDialog::ClearedForNew() {
  if (!SaveChangesFirst("Save Existing Script", HELP_OPEN_SCRIPT)) return false;
  SetPath("");
  scriptText_->SetText("");
  scriptText_->ClearModify();
  SetEditorCaption("");
  return true;
}

void TScriptEditorDialog::NewScript(owl::TMessage&) { ClearedForNew(); }

void TScriptEditorDialog::OpenScript(owl::TMessage&) {
  // Must run before the chooser, which overwrites the path under which the old script is saved. If
  // the user answers No and then cancels the chooser, the old text is still there and still counts
  // as modified.
  if (!SaveChangesFirst("Save Existing Script", HELP_OPEN_SCRIPT)) return;
  if (!ChooseScriptFile("Open Script", HELP_OPEN_SCRIPT)) return;
  // LoadScriptFile inserts at the caret and does not replace, so the old text has to go first.
  scriptText_->SetText("");
  LoadScriptFile();
  // Loading leaves the caret behind the last piece; this returns it to the top.
  scriptText_->SetSelection(0, 0);
  scriptText_->ClearModify();
  SetEditorCaption(console::BaseNameNoExt(PathText()));
}

// Does nothing for an unchanged script, and asks for confirmation even though the user chose Save.
// An unnamed script goes on to SaveScriptAs.
void TScriptEditorDialog::SaveScript(owl::TMessage& msg) {
  if (!IsModified() || AskSaveScript() != IDYES) return;
  if (PathText().empty()) {
    SaveScriptAs(msg);
    return;
  }
  if (SaveScriptFile()) scriptText_->ClearModify();
}

void TScriptEditorDialog::SaveScriptAs(owl::TMessage&) {
  if (!ChooseScriptFile("Save Script", HELP_SAVE_SCRIPT)) return;
  if (SaveScriptFile()) scriptText_->ClearModify();
  // The caption follows the path buffer, which already holds the chosen path even if the write
  // failed.
  SetEditorCaption(console::BaseNameNoExt(PathText()));
}

void TScriptEditorDialog::DeleteScript(owl::TMessage&) {
  const std::string path = PathText();
  if (path.empty()) return;
  if (console::ShowStringMessage(HWindow, catalogue::MSG_CONFIRM_DELETE, catalogue::SEVERITY_INFORMATION,
                                 MB_YESNO | MB_ICONQUESTION, console::BaseNameNoExt(path)) != IDYES)
    return;
  const std::string file = WithScriptExtension(path);
  // The place check stands first, so a file outside the packages directory does not reach
  // DeleteFile. On failure the text and path stay as they were.
  if (!IsPackagesScript(file) || dos::DeleteFile(file) != dos::DOS_OK) {
    const std::string text = format::Format(DELETE_FAILED_TEXT, {file});
    MessageBox(HWindow, text.c_str(), nullptr, MB_ICONEXCLAMATION);
    return;
  }
  SetPath("");
  scriptText_->SetText("");
  scriptText_->ClearModify();
}

void TScriptEditorDialog::Unused(owl::TMessage&) {}

// Serves the window's close message, the OK button and the close command alike. If the save
// question is cancelled or the save fails, the editor stays open.
void TScriptEditorDialog::CloseScriptEditor(owl::TMessage&) {
  if (!SaveChangesFirst("Save Script", HELP_SAVE_SCRIPT)) return;
  CloseWindow(IDOK);
}

void TScriptEditorDialog::SelectDosTarget(owl::TMessage&) {
  // Picking the current target again keeps the script and only reloads the libraries. A refused
  // switch returns before target_ changes, so text and target still match.
  if (target_ != SCRIPT_TARGET_DOS && !ClearedForNew()) return;
  LoadTargetLibraries(SCRIPT_TARGET_DOS);
}

void TScriptEditorDialog::SelectOs2Target(owl::TMessage&) {
  if (target_ != SCRIPT_TARGET_OS2 && !ClearedForNew()) return;
  LoadTargetLibraries(SCRIPT_TARGET_OS2);
}

void TScriptEditorDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_SCRIPT_EDITOR); }

bool TScriptEditorDialog::LoadScriptFile() {
  const std::string path = PathText();
  if (path.empty()) return false;
  const std::string file = WithScriptExtension(path);
  dos::TDosFile in;
  if (dos::OpenFile(file, dos::OPEN_READ | dos::SHARE_DENY_WRITE, in) != dos::DOS_OK) return false;
  std::uint64_t size = 0;
  if (in.GetSize(size) == dos::DOS_OK && size > 0) {
    // The strict comparison keeps size + 1 within the largest block. A file that is too big gives
    // null just as a failed allocation does, so both end in the same message.
    auto* text = size < console::MAX_BLOCK_BYTES ? static_cast<char*>(console::AllocBlock(size + 1)) : nullptr;
    std::size_t got = 0;
    if (text == nullptr) {
      MessageBox(HWindow, console::FormatString(console::RC_NO_MEMORY), nullptr, MB_ICONEXCLAMATION);
    } else if (in.Read(text, size, got) == dos::DOS_OK) {
      // Each piece ends just after a line feed, the last one wherever the file ends.
      std::size_t start = 0;
      while (start < got) {
        const char* feed = static_cast<const char*>(std::memchr(text + start, '\n', got - start));
        const std::size_t end = feed != nullptr ? static_cast<std::size_t>(feed - text) + 1 : got;
        // The copy supplies the NUL that Insert needs after each piece. For A, CR, LF, B with got
        // 4, the feed is at 2, so the first piece is the three characters up to 3 and the second
        // is B.
        scriptText_->Insert(std::string(text + start, end - start).c_str());
        start = end;
      }
    }
    console::FreeBlock(text);
  }
  in.Close();
  // Inserting text marks the control as modified, so the flag is cleared or a freshly loaded
  // script would bring up the save question.
  scriptText_->ClearModify();
  SetFocus(scriptText_->HWindow);
  return true;
}

bool TScriptEditorDialog::SaveScriptFile() {
  const std::string file = WithScriptExtension(PathText());
  // The twin stands beside the script, so C:\PKG\SETUP.kva is written through C:\PKG\SETUP.TMP.
  // WithScriptExtension guarantees the dot that substr cuts at.
  const std::string twin = file.substr(0, ExtensionDot(file)) + TWIN_EXTENSION;
  TScriptWriter writer;
  // The place check comes first, so a refused file leaves no twin behind.
  if (!IsPackagesScript(file) ||
      dos::CreateFile(twin, dos::ATTR_NORMAL, dos::OPEN_READ_WRITE | dos::SHARE_DENY_ALL, false, writer.file) !=
          dos::DOS_OK) {
    ShowCreateFailed(HWindow, file);
    return false;
  }
  // A close that fails counts as a failed save, because data may not have reached the disk.
  const bool whole = WriteScriptLines(writer) && writer.file.Close() == dos::DOS_OK;
  // When a line failed, the && above skipped the close. The twin must be closed before it can be
  // deleted below.
  if (writer.file.IsOpen()) writer.file.Close();
  // The twin takes the script's place in one step: a save cut short leaves the old script or the new.
  if (!whole || dos::ReplaceFile(twin, file) != dos::DOS_OK) {
    dos::DeleteFile(twin);
    // With whole true, only the replacement can have failed. Lines that could not be read or
    // written have already shown their own messages.
    if (whole) ShowCreateFailed(HWindow, file);
    return false;
  }
  return true;
}

bool TScriptEditorDialog::WriteScriptLines(TScriptWriter& writer) {
  const int count = scriptText_->GetNumLines();
  for (int index = 0; index < count; ++index) {
    const int length = scriptText_->GetLineLength(index);
    // Empty lines are left out of the file, so a saved script has no blank lines when it is loaded
    // again.
    if (length <= 0) continue;
    // The three extra characters hold CR, LF and a NUL. A line of 5 characters gets a buffer of 8,
    // of which 7 are written.
    std::vector<char> line(static_cast<std::size_t>(length) + 3, 0);
    if (scriptText_->GetLine(line.data(), length + 3, index) != length) {
      ShowLineText(HWindow, LINE_READ_FAILED, LINE_MESSAGE_ROOM);
      writer.whole = false;
      // The loop goes on after a failure, so each bad line gives its own message, but the result
      // stays false.
      continue;
    }
    std::memcpy(line.data() + length, "\r\n", 2);
    std::size_t written = 0;
    const std::size_t size = static_cast<std::size_t>(length) + 2;
    // DOS can report success for a write cut short by a full disk, so the count is checked as well
    // as the result.
    if (writer.file.Write(line.data(), size, written) != dos::DOS_OK || written < size) {
      ShowLineText(HWindow, LINE_WRITE_FAILED, LINE_MESSAGE_ROOM);
      writer.whole = false;
    }
  }
  return writer.whole;
}

// ---- resources ------------------------------------------------------------------------------------

void RegisterScriptEditorResources() {
  if (win::FindDialogTemplate(SCRIPT_EDITOR_DIALOG) != nullptr) return;
  win::DialogTemplate dialog;
  dialog.resourceName = SCRIPT_EDITOR_DIALOG;
  dialog.caption = "Script";
  dialog.menuName = SCRIPT_EDITOR_MENU;
  dialog.x = 20;
  dialog.y = 16;
  dialog.cx = 300;
  dialog.cy = 220;
  // LBS_NOTIFY is what makes the list send the double clicks that AddCommandFromList waits for.
  // The target label starts empty and is filled by LoadTargetLibraries.
  dialog.controls = {
      {-1, "STATIC", "Commands", SS_LEFT, 8, 6, 60, 10},
      {ID_TARGET_LABEL, "STATIC", "", SS_LEFT, 72, 6, 120, 10},
      {ID_COMMAND_LIST, "LISTBOX", "",
       WS_BORDER | WS_HSCROLL | WS_TABSTOP | WS_GROUP | LBS_NOTIFY | LBS_MULTICOLUMN, 8, 18, 284, 64},
      {-1, "STATIC", "Script", SS_LEFT, 8, 88, 60, 10},
      {ID_SCRIPT_TEXT, "EDIT", "",
       WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | WS_GROUP | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
       8, 100, 284, 94},
      {IDOK, "BorBtn", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 60, 200, 44, 16},
      {IDCANCEL, "BorBtn", "Cancel", WS_TABSTOP | BS_PUSHBUTTON, 128, 200, 44, 16},
      {ID_SCRIPT_HELP, "BorBtn", "&Help", WS_TABSTOP | BS_PUSHBUTTON, 196, 200, 44, 16},
  };
  win::RegisterDialogTemplate(dialog);

  using win::MenuItem;
  using win::MenuPopup;
  using win::MenuSeparator;
  // The CM_SCRIPT, CM_INSERT and CM_TARGET items reach this dialog's response table, while the
  // Edit items use OWL's own command ids and have no entry there.
  win::RegisterMenuTemplate(
      {SCRIPT_EDITOR_MENU,
       {MenuPopup("&File", {MenuItem("&New", CM_SCRIPT_NEW), MenuItem("&Open ...", CM_SCRIPT_OPEN),
                            MenuItem("&Save", CM_SCRIPT_SAVE), MenuItem("Save &as...", CM_SCRIPT_SAVE_AS),
                            MenuSeparator(), MenuItem("&Delete", CM_SCRIPT_DELETE)}),
        MenuPopup("&Edit", {MenuItem("&Undo\tAlt+Bksp", owl::CM_EDITUNDO), MenuItem("Cu&t\tShift+Del", owl::CM_EDITCUT),
                            MenuItem("&Copy\tCtrl+Ins", owl::CM_EDITCOPY),
                            MenuItem("&Paste\tShift+Ins", owl::CM_EDITPASTE),
                            MenuItem("D&elete\tDel", owl::CM_EDITDELETE)}),
        MenuPopup("&Insert", {MenuItem("New &line\tCtrl+Enter", CM_INSERT_NEW_LINE),
                              MenuItem("&Tab\tCtrl+Tab", CM_INSERT_TAB)}),
        MenuPopup("&Target", {MenuItem("&DOS", CM_TARGET_DOS), MenuItem("&OS/2", CM_TARGET_OS2)}),
        MenuItem("&Help", ID_SCRIPT_HELP, MF_HELP)}});
}

}  // namespace script
