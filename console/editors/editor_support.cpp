// What the console's editors share: see editor_support.h.
#include "console/editors/editor_support.h"

#include "catalogue/catalogue_ids.h"
#include "console/file_name_dialog.h"
#include "console/messages.h"
#include "console/modal_dialog.h"
#include "platform/codec/codec.h"

namespace console {

// Small shared helpers through which the console's editors run dialogs, pick files, ask questions
// and report file errors. The file chooser goes through the same modal runner as the editors,
// while the questions and the failure report differ only in the catalogue id, severity and buttons
// they hand to ShowStringMessage.
int RunEditorDialog(owl::TWindowsObject* parent, owl::TDialog* dialog) { return RunConsoleDialog(parent, dialog); }

bool ChooseFile(owl::TWindowsObject* parent, std::span<char> buffer, const char* pattern, const TFileChoice& choice) {
  codec::CopyText(buffer, pattern);
  return RunEditorDialog(parent, new TFileNameDialog(parent, buffer, choice.caption, choice.nameLabel,
                                                     choice.listLabel, choice.helpContext)) == IDOK;
}

int AskToSaveChanges(HWND owner, std::string_view name) {
  return ShowStringMessage(owner, catalogue::MSG_SAVE_CHANGES, catalogue::SEVERITY_INFORMATION,
                           MB_YESNOCANCEL | MB_ICONQUESTION, name);
}

bool ConfirmDelete(HWND owner, std::string_view name) {
  return ShowStringMessage(owner, catalogue::MSG_CONFIRM_DELETE, catalogue::SEVERITY_INFORMATION,
                           MB_YESNO | MB_ICONQUESTION, name) == IDYES;
}

void ShowFileFailure(HWND owner, ConsoleResult rc, std::string_view path) {
  // The result code itself serves as the catalogue id, so a code passed here needs a message under
  // the same number.
  ShowStringMessage(owner, static_cast<UINT>(rc), catalogue::SEVERITY_ERROR, MB_ICONEXCLAMATION, path, 0);
}

std::string EditText(const owl::TEdit& edit, int room) {
  // room counts the terminator and must be at least 1: with 9, up to 8 characters come back, cut
  // at the first zero.
  std::string text(static_cast<std::size_t>(room), '\0');
  edit.GetText(text.data(), room);
  text.resize(text.find('\0'));
  return text;
}

bool EnterHelpModeAtMenu(const owl::TMessage& msg, HWND window, std::uint16_t& helpMode) {
  if (msg.WParam != MSGF_MENU || (GetKeyState(VK_F1) & 0x8000) == 0) return false;
  helpMode = 1;
  // Posted, not sent, so the menu's own loop takes the key after helpMode is already set.
  PostMessage(window, WM_KEYDOWN, VK_RETURN, 0);
  return true;
}

}  // namespace console
