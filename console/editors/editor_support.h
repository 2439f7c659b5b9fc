// What the console's editors share: running a dialog modally, the file name chooser of the
// packages directory on a pattern, the save question and the file-failure message.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "console/result_codes.h"
#include "platform/owl/owl.h"

namespace console {

inline constexpr const char* EDITOR_HELP_FILE = "KVCHELP.HLP";
inline constexpr const char* UNTITLED = "Untitled";

// Runs the dialog modally and deletes it: its end code, or owl::EXEC_FAILED when it could not be
// made (reported with catalogue message 39 on the parent).
int RunEditorDialog(owl::TWindowsObject* parent, owl::TDialog* dialog);

// The file name chooser on the pattern; after OK the buffer holds the chosen path (true). The
// buffer holds the pattern otherwise.
struct TFileChoice {
  const char* caption;
  const char* nameLabel;
  const char* listLabel;
  UINT helpContext;
};
bool ChooseFile(owl::TWindowsObject* parent, std::span<char> buffer, const char* pattern, const TFileChoice& choice);

// Catalogue message 9 on the name (Yes, No, Cancel): the answer.
int AskToSaveChanges(HWND owner, std::string_view name);
// Catalogue message 10 on the name (Yes, No): true for Yes.
bool ConfirmDelete(HWND owner, std::string_view name);
// The message of a file helper's code with the path, at severity "Error".
void ShowFileFailure(HWND owner, ConsoleResult rc, std::string_view path);

// The edit's text, at most room - 1 characters.
std::string EditText(const owl::TEdit& edit, int room);

// WM_ENTERIDLE of an open menu with F1 held: sets help mode and posts Enter, which chooses the
// highlighted item. False when it is not that moment.
bool EnterHelpModeAtMenu(const owl::TMessage& msg, HWND window, std::uint16_t& helpMode);

}  // namespace console
