// The file name chooser and its file list: see file_name_dialog.h.
#include "console/file_name_dialog.h"

#include "console/console_state.h"
#include "console/path_helpers.h"
#include "platform/codec/codec.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace console {
namespace {

// Lets the user pick or type a base name in the packages directory and turns it into a full path.
// The constructor takes the pattern from the caller's buffer and moves the process to the packages
// directory; SetupWindow then fills the list from that pattern. A selection is copied to the edit,
// and Ok builds the path from the edit, the current directory and the pattern's extension. The
// same buffer carries the pattern in and the path out, so the caller must keep it alive while the
// dialog exists.
constexpr const char* HELP_FILE = "KVCHELP.HLP";
constexpr int NAME_LIMIT = 8;  // a DOS base name

void RegisterFileDialogTemplate() {
  // Registers once per process; later dialogs find the template and leave it alone.
  if (win::FindDialogTemplate(TFileNameDialog::RESOURCE_NAME) != nullptr) return;
  win::DialogTemplate dialog;
  dialog.resourceName = TFileNameDialog::RESOURCE_NAME;
  dialog.caption = "File";
  dialog.x = 40;
  dialog.y = 30;
  dialog.cx = 180;
  dialog.cy = 150;
  dialog.controls = {
      {TFileNameDialog::ID_NAME_GROUP, "BUTTON", "", BS_GROUPBOX, 6, 4, 110, 30},
      {TFileNameDialog::ID_NAME, "EDIT", "", WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 12, 15,
       98, 12},
      {TFileNameDialog::ID_LIST_GROUP, "BUTTON", "", BS_GROUPBOX, 6, 38, 110, 106},
      {TFileNameDialog::ID_LIST, "LISTBOX", "", WS_BORDER | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY, 12, 50, 98, 88},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 126, 10, 46, 14},
      {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 126, 30, 46, 14},
      {TFileNameDialog::ID_HELP, "BUTTON", "&Help", BS_PUSHBUTTON | WS_TABSTOP, 126, 50, 46, 14},
  };
  win::RegisterDialogTemplate(dialog);
}

// Passes the name through so that registration happens inside the base class initialiser, before
// TDialog receives the name.
const char* Registered(const char* name) {
  RegisterFileDialogTemplate();
  return name;
}

std::string CutAtDot(std::string text) {
  // Without a dot, find gives npos and the minimum keeps the whole text. "ROAD.SDF" becomes
  // "ROAD", and ".SDF" becomes empty.
  text.resize(std::min(text.size(), text.find('.')));
  return text;
}

}  // namespace

void FillFileList(owl::TListBox& list, const char* pattern) {
  list.ClearList();
  std::string searchPath;
  // The list is already cleared, so a null pattern or a path JoinPath refuses leaves it empty, not
  // stale.
  if (pattern == nullptr || !JoinPath(codec::TextOf(g_console.packagesDir), pattern, searchPath)) return;
  constexpr std::uint16_t NOT_NORMAL = dos::ATTR_HIDDEN | dos::ATTR_SYSTEM | dos::ATTR_VOLUME | dos::ATTR_DIRECTORY;
  dos::TFindData find;
  for (dos::DosResult rc = dos::FindFirst(searchPath, dos::ATTR_NORMAL, find); rc == dos::DOS_OK; rc = dos::FindNext(find)) {
    // Filters on the attributes found, whatever the search let through. Read-only and archive
    // files still pass.
    if (find.attributes & NOT_NORMAL) continue;
    list.AddString(dos::ToUpperAscii(CutAtDot(find.name)).c_str());
  }
}

// ---- TFileNameDialog -------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TFileNameDialog, owl::TDialog)
  EV_CHILD(TFileNameDialog::ID_LIST, ListNotify),
  EV_CHILD(TFileNameDialog::ID_HELP, Help),
END_RESPONSE_TABLE;

TFileNameDialog::TFileNameDialog(owl::TWindowsObject* parent, std::span<char> pathBuffer, const char* caption,
                                 const char* nameLabel, const char* listLabel, UINT helpContext)
    : owl::TDialog(parent, Registered(RESOURCE_NAME)),
      pathBuffer_(pathBuffer),
      nameLabel_(nameLabel != nullptr ? nameLabel : ""),
      listLabel_(listLabel != nullptr ? listLabel : ""),
      helpContext_(helpContext) {
  if (caption != nullptr) Title = caption;
  // Bounded by the buffer's size, so a pattern without a terminator is read to the buffer's end
  // and no further.
  std::size_t length = 0;
  while (length < pathBuffer_.size() && pathBuffer_[length] != 0) ++length;
  pattern_.assign(pathBuffer_.data(), length);
  nameEdit_ = new TFileNameEdit(this, ID_NAME, NAME_LIMIT);
  fileList_ = new TDelNotifyListBox(this, ID_LIST);
  const std::string_view packagesDir = codec::TextOf(g_console.packagesDir);
  // Only a directory that names its drive is entered. For "F:\KELVAN\PACKAGES" drive F becomes
  // current first, because Ok asks for the directory of the current drive.
  if (packagesDir.size() >= 2 && packagesDir[1] == ':') {
    dos::SetCurrentDrive(dos::ToUpperAscii(packagesDir[0]));
    dos::ChangeDirectory(packagesDir);
  }
}

void TFileNameDialog::SetupWindow() {
  // The base call comes first: the labels and the list need their control windows to exist.
  owl::TDialog::SetupWindow();
  SetDlgItemText(HWindow, ID_NAME_GROUP, nameLabel_.c_str());
  SetDlgItemText(HWindow, ID_LIST_GROUP, listLabel_.c_str());
  FillFileList(*fileList_, pattern_.c_str());
}

void TFileNameDialog::ListNotify(owl::TMessage& msg) {
  const int code = msg.NotifyCode();
  if (code != LBN_SELCHANGE && code != LBN_DBLCLK) return;
  char entry[16];
  if (fileList_->GetSelString(entry, sizeof entry) < 0) return;
  nameEdit_->SetText(entry);
  // A double click counts as OK. The edit has already been given the entry, and Ok reads the name
  // from there.
  if (code == LBN_DBLCLK) Ok(msg);
}

void TFileNameDialog::Ok(owl::TMessage&) {
  char typed[NAME_LIMIT + 1];
  nameEdit_->GetText(typed, sizeof typed);
  const std::string name = CutAtDot(typed);
  if (name.empty()) {
    MessageBox(HWindow, "A Name is required.", "Warning", MB_OK | MB_ICONINFORMATION);
    return;
  }
  std::string directory;
  if (dos::GetCurrentDirectory(0, directory) != dos::DOS_OK) directory = "\\";
  directory.insert(0, std::string{dos::GetCurrentDrive(), ':'});
  // Drops the pattern's first character, taken to be the star: "*.SCF" gives ".SCF", so typing
  // ROAD yields "ROAD.SCF".
  const std::string extension = pattern_.empty() ? std::string() : pattern_.substr(1);
  std::string path;
  // The empty buffer is tested first, since size() - 1 would wrap round to a huge limit; the one
  // character held back is for the terminator. On refusal the dialog stays open and the buffer
  // still holds the pattern.
  if (pathBuffer_.empty() || !JoinPath(directory, name + extension, path, pathBuffer_.size() - 1)) {
    MessageBeep(static_cast<UINT>(-1));
    return;
  }
  codec::CopyText(pathBuffer_, path);
  CloseWindow(IDOK);
}

void TFileNameDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, helpContext_); }

}  // namespace console
