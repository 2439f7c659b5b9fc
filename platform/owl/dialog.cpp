// Dialogs: modal execution with an end code, modeless creation, OK and Cancel, and the input
// dialog with its own template.
#include <cstring>

#include "platform/owl/owl.h"

namespace owl {

// Runs dialogs built from named templates and routes their OK and Cancel commands. The constructor
// looks up the template and records failure in Status, which Execute and Create test before making
// a window. Both pass the object as the init parameter, and WM_INITDIALOG then leads to
// SetupWindow. OK goes through CloseWindow and so CanClose, where the input dialog copies its text
// out; Cancel goes straight to ShutDownWindow.
DEFINE_RESPONSE_TABLE(TDialog, TWindowsObject)
  EV_MESSAGE(WM_INITDIALOG, WMInitDialog),
  EV_CHILD(IDOK, Ok),
  EV_COMMAND(IDOK, Ok),
  EV_CHILD(IDCANCEL, Cancel),
  EV_COMMAND(IDCANCEL, Cancel),
END_RESPONSE_TABLE;

TDialog::TDialog(TWindowsObject* parent, const char* resourceName)
    : TWindowsObject(parent, nullptr), ResourceName(win::ResourceNameOf(resourceName)) {
  if (win::FindDialogTemplate(ResourceName) == nullptr) Status = EXEC_FAILED;
}

int TDialog::Execute() {
  if (Status != 0) return EXEC_FAILED;
  // Set before the call because DialogBoxParam returns only after the dialog has ended, and
  // ShutDownWindow reads the flag meanwhile. The object must outlive the call, since the flag is
  // reset afterwards.
  IsModal = true;
  HWND owner = Parent != nullptr ? Parent->HWindow : nullptr;
  int result = DialogBoxParam(GetInstance(), ResourceName.c_str(), owner, &TWindowsObject::DialogProc,
                              reinterpret_cast<LPARAM>(this));
  IsModal = false;
  return result;
}

bool TDialog::Create() {
  if (Status != 0) return false;
  IsModal = false;
  HWND owner = Parent != nullptr ? Parent->HWindow : nullptr;
  HWND window = CreateDialogParam(GetInstance(), ResourceName.c_str(), owner, &TWindowsObject::DialogProc,
                                  reinterpret_cast<LPARAM>(this));
  if (window == nullptr) {
    Status = EXEC_FAILED;
    return false;
  }
  return true;
}

void TDialog::ShutDownWindow(int result) {
  if (IsModal) {
    if (HWindow != nullptr) EndDialog(HWindow, result);
    return;
  }
  TWindowsObject::ShutDownWindow(result);
}

void TDialog::Ok(TMessage&) { CloseWindow(IDOK); }

// Skips CanClose, so an input dialog leaves the caller's buffer unchanged.
void TDialog::Cancel(TMessage&) { ShutDownWindow(IDCANCEL); }

void TDialog::WMInitDialog(TMessage& msg) {
  SetupWindow();
  msg.Result = TRUE;
}

// The dialog manager does the rest: the dialog procedure answers FALSE.
void TDialog::DefaultProcessing(TMessage& msg) { msg.defaultRequested = true; }

// ---- the input dialog -------------------------------------------------------------------------

namespace {
void RegisterInputTemplate() {
  if (win::FindDialogTemplate(TInputDialog::RESOURCE_NAME) != nullptr) return;
  win::DialogTemplate tpl;
  tpl.resourceName = TInputDialog::RESOURCE_NAME;
  tpl.caption = "Input";
  tpl.x = 20;
  tpl.y = 20;
  tpl.cx = 180;
  tpl.cy = 70;
  tpl.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  tpl.controls = {
      {TInputDialog::ID_PROMPT, "STATIC", "", SS_LEFT, 8, 6, 164, 10},
      {TInputDialog::ID_INPUT, "EDIT", "", WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 8, 18, 164, 12},
      {IDOK, "BUTTON", "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 40, 46, 40, 14},
      {IDCANCEL, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 100, 46, 40, 14},
  };
  win::RegisterDialogTemplate(tpl);
}

// Lets the template be registered inside the base initializer: TDialog's constructor already looks
// it up, so the derived constructor's body would be too late.
const char* Registered(const char* name) {
  RegisterInputTemplate();
  return name;
}
}  // namespace

// The buffer pointer is kept, not its contents, so the buffer must outlive the dialog.
TInputDialog::TInputDialog(TWindowsObject* parent, const char* title, const char* prompt, char* buffer, int room)
    : TDialog(parent, Registered(RESOURCE_NAME)), prompt_(prompt != nullptr ? prompt : ""), buffer_(buffer), room_(room) {
  if (title != nullptr) Title = title;
  if (buffer == nullptr || room <= 0) Status = EXEC_FAILED;
}

void TInputDialog::SetupWindow() {
  TDialog::SetupWindow();
  SetDlgItemText(HWindow, ID_PROMPT, prompt_.c_str());
  // Leaves space for the NUL: a room of 20 allows 19 typed characters.
  SendDlgItemMessage(HWindow, ID_INPUT, EM_LIMITTEXT, static_cast<WPARAM>(room_ - 1), 0);
  // The length is bounded by room, so a buffer without a NUL is not read past its end.
  std::string initial(buffer_, strnlen(buffer_, static_cast<std::size_t>(room_)));
  SetDlgItemText(HWindow, ID_INPUT, initial.c_str());
}

bool TInputDialog::CanClose() {
  GetDlgItemText(HWindow, ID_INPUT, buffer_, room_);
  return true;
}

}  // namespace owl
