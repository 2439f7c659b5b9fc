// The console install: see console_install.h.
#include "installer/console_install.h"

#include <cstdio>
#include <cstring>

#include "console/modal_dialog.h"
#include "installer/file_copies.h"
#include "installer/install_state.h"
#include "installer/installer_resources.h"
#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"
#include "platform/netos/krnetapi.h"
#include "platform/profile/win_profile.h"
#include "platform/win/dde.h"

namespace installer {
namespace {

// Runs two dialogs in turn, joined by the shared g_install state. The drive dialog takes a letter,
// checks it against the current mappings, remaps the install volume if needed and stores the
// result as consoleDrive. Only after its OK does the second dialog open, and that one builds its
// file paths and item commands from consoleDrive. The second dialog is a state machine driven by
// messages: SendCommand posts one command and sets the state, and the acknowledge for that state
// sends the next one. The dialog closes through OnProgmanTerminate once the partner has ended its
// side.
constexpr const char* DRIVE_LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr const char* GROUP_FILE_SOURCE = "\\kelvan\\bin\\kelvan.grp";

// The install volume as a mapping path, "VOL:".
void VolumePath(char (&path)[VOLUME_NAME_LIMIT + 2]) { std::snprintf(path, sizeof path, "%s:", g_install.dist.volumeName); }

// True when both letters stand for the same host folder, as two mappings of one volume root do.
bool SameRoot(char a, char b) {
  // Both letters must be known to the host. The error_code overload does not throw, so a folder
  // that cannot be examined counts as a different root.
  const auto first = dos::QueryDrive(a), second = dos::QueryDrive(b);
  std::error_code error;
  return first && second && std::filesystem::equivalent(first->root, second->root, error);
}

}  // namespace

DEFINE_RESPONSE_TABLE(TConsoleDriveDialog, owl::TDialog)
  EV_CHILD(ID_HELP, Help),
END_RESPONSE_TABLE;

// The edit registers itself with this dialog as its parent, and the OWL parent destroys its
// children, so drive_ is not deleted here.
TConsoleDriveDialog::TConsoleDriveDialog(owl::TWindowsObject* parent)
    : owl::TDialog(parent, CONSOLE_DIALOG), drive_(new console::TCharSetEdit(this, ID_CONSOLE_DRIVE, 1, DRIVE_LETTERS)) {}

void TConsoleDriveDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  // The field starts with the letter the volume already has, so an unchanged OK takes the first
  // branch of ChooseDrive and maps nothing.
  const char letter[2] = {g_install.dist.volumeDrive, 0};
  drive_->SetText(letter);
}

void TConsoleDriveDialog::Help(owl::TMessage&) { WinHelp(HWindow, HELP_FILE, HELP_CONTEXT, HELP_CONSOLE); }

// Three cases: the volume's present letter needs only a confirmation, a letter already in use is
// accepted or refused without remapping, and a free letter is confirmed and then takes over the
// install volume. A false result leaves the dialog open for another choice.
bool TConsoleDriveDialog::ChooseDrive(char letter) {
  TServerState& dist = g_install.dist;
  if (letter == dist.volumeDrive) {
    // For letter F, server DIST and volume SYS the line shown is "map F:=DIST\SYS:".
    std::snprintf(g_install.message, sizeof g_install.message,
                  "The drive, \"%c\", is temporary.  Before running the console, you must add the following line to your "
                  "login script and reboot:\n\tmap %c:=%s\\%s:",
                  letter, letter, dist.name, dist.volumeName);
    return MessageBox(HWindow, g_install.message, "INFORMATION", MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
  }
  std::uint16_t connection = 0;
  std::uint8_t handle = 0;
  // Drives are numbered from zero here, so 'A' is 0 and 'F' is 5. The subtraction relies on Ok
  // having let through only 'A' to 'Z'. Success means the letter is already mapped, and connection
  // then tells to which server.
  if (KrQueryDrive(static_cast<std::uint16_t>(letter - 'A'), connection, handle) == KR_SUCCESS) {
    // A letter of the distribution server serves only when it is the install volume's root.
    if (connection == dist.connection && SameRoot(letter, dist.volumeDrive)) return true;
    std::snprintf(g_install.message, sizeof g_install.message,
                  connection == dist.connection
                      ? "The drive, \"%c\" is not mapped to the root of the install volume.  Please Enter an unused drive letter."
                      : "The drive, \"%c\" is already mapped to another server.  Please Enter an unused drive letter.",
                  letter);
    MessageBox(HWindow, g_install.message, nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  std::snprintf(g_install.message, sizeof g_install.message,
                "The drive, \"%c\", is temporary.  Before running the console, you must add the following line to your "
                "login script and reboot:\n\tmap %c:=%s\\%s:",
                letter, letter, dist.name, dist.volumeName);
  // The question comes before any mapping call, so a refusal leaves the drives and g_install as
  // they were.
  if (MessageBox(HWindow, g_install.message, nullptr, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return false;

  char path[VOLUME_NAME_LIMIT + 2];
  VolumePath(path);
  char mapped = letter;
  // The new letter is mapped before the old one is removed. If this fails, the volume is still
  // reachable under its old letter and no state has changed.
  if (KrResult rc = KrMapDrive(dist.connection, 0, path, KR_MAP_DRIVE, 0, mapped); rc != KR_SUCCESS) {
    std::snprintf(g_install.message, sizeof g_install.message,
                  "Unable to add drive \"%c\" to the list of mapped drives.\nrc = %d", letter, rc);
    MessageBox(HWindow, g_install.message, nullptr, MB_OK | MB_ICONINFORMATION);
    return false;
  }
  char old = dist.volumeDrive;
  // A failure here is reported but does not undo the change: the new letter is already mapped and
  // is adopted below, while the old one stays mapped beside it.
  if (KrResult rc = KrMapDrive(dist.connection, 0, path, KR_REMOVE_DRIVE, 0, old); rc != KR_SUCCESS) {
    std::snprintf(g_install.message, sizeof g_install.message,
                  "Unable to delete drive \"%c\" from the list of mapped drives.\nrc = %d", dist.volumeDrive, rc);
    MessageBox(HWindow, g_install.message, nullptr, MB_OK | MB_ICONINFORMATION);
  }
  // When the install volume is SYS its old letter was the SYS drive too: the new one serves both.
  if (dist.sysDrive == dist.volumeDrive) dist.sysDrive = letter;
  // This must follow the sysDrive comparison, which needs the old letter.
  dist.volumeDrive = letter;
  return true;
}

void TConsoleDriveDialog::Ok(owl::TMessage&) {
  ShowWaitCursor();
  char text[2] = {};
  drive_->GetText(text, sizeof text);
  // An empty field leaves text[0] at zero, which fails the range test below, so the dialog just
  // stays open.
  const char letter = dos::ToUpperAscii(text[0]);
  if (letter < 'A' || letter > 'Z' || !ChooseDrive(letter)) {
    RestoreCursor();
    return;
  }
  // Set before the dialog closes, because the Program Manager step reads it for the group file and
  // for both item commands.
  g_install.consoleDrive = letter;
  WriteProfileString("kelvan", "distsrvr", g_install.dist.name);
  RestoreCursor();
  CloseWindow(IDOK);
}

DEFINE_RESPONSE_TABLE(TProgmanDdeDialog, owl::TDialog)
  EV_MESSAGE(WM_DDE_ACK, OnProgmanAck),
  EV_MESSAGE(WM_DDE_TERMINATE, OnProgmanTerminate),
END_RESPONSE_TABLE;

TProgmanDdeDialog::TProgmanDdeDialog(owl::TWindowsObject* parent) : owl::TDialog(parent, DDE_DIALOG) {}

// The conversation starts as soon as the window exists, with no button to press. From then on the
// message handlers carry it forward.
void TProgmanDdeDialog::SetupWindow() {
  owl::TDialog::SetupWindow();
  StartProgmanConversation();
}

void TProgmanDdeDialog::SetStatus(const char* text) {
  char status[256];
  std::snprintf(status, sizeof status, "%s", text);
  SetDlgItemText(HWindow, ID_DDE_STATUS, status);
}

// Finds a partner by broadcast and, if one answers, sends the first command. The later commands
// are sent from OnProgmanAck.
void TProgmanDdeDialog::StartProgmanConversation() {
  ShowWindow(HWindow, SW_SHOW);
  const ATOM application = GlobalAddAtom("PROGMAN");
  const ATOM topic = GlobalAddAtom("PROGMAN");
  // Must be set before the broadcast, since the answers arrive while SendMessage is still running
  // and OnProgmanAck takes them as initiate answers only in state 1.
  state_ = 1;
  SetStatus("Initiating DDE conversation with PROGMAN");
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(HWindow), MAKELPARAM(application, topic));
  GlobalDeleteAtom(application);
  GlobalDeleteAtom(topic);
  // SendMessage returns after every window has handled the broadcast, so a partner still null here
  // means that nobody answered.
  if (progman_ == nullptr) {
    state_ = 0;
    MessageBox(HWindow, "Failed to establish a DDE connection with PROGMAN.", nullptr, MB_OK | MB_ICONEXCLAMATION);
    PostMessage(HWindow, WM_CLOSE, 0, 0);
    return;
  }
  SetStatus("Executing DeleteGroup Command for existing Kelvan group");
  char command[64];
  std::snprintf(command, sizeof command, "[DeleteGroup(%s)]", PROGMAN_GROUP);
  SendCommand(command, 2);
}

// nextState names the command now in flight, so the acknowledge handler knows which answer it is
// seeing. The previous block must have been released with FreeCommand first, as command_ is
// overwritten.
void TProgmanDdeDialog::SendCommand(const char* command, int nextState) {
  // The count includes the closing NUL, which the receiver needs to find the end of the command.
  const std::size_t length = std::strlen(command) + 1;
  command_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(length));
  if (command_ != nullptr) {
    std::memcpy(GlobalLock(command_), command, length);
    GlobalUnlock(command_);
  }
  PostMessage(progman_, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(HWindow),
              PackDDElParam(WM_DDE_EXECUTE, 0, HandleToWord(command_)));
  state_ = nextState;
}

void TProgmanDdeDialog::FreeCommand() {
  if (command_ != nullptr) GlobalFree(command_);
  command_ = nullptr;
}

// Only asks for the end. The partner handle and any command block are kept until the partner's own
// terminate message reaches OnProgmanTerminate.
void TProgmanDdeDialog::Terminate() {
  terminating_ = true;
  PostMessage(progman_, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(HWindow), 0);
}

void TProgmanDdeDialog::OnProgmanAck(owl::TMessage& msg) {
  const HWND sender = WordToHandle<HWND>(static_cast<WORD>(msg.WParam));
  if (state_ == 1) {
    UINT_PTR application = 0, topic = 0;
    UnpackDDElParam(WM_DDE_ACK, msg.LParam, &application, &topic);
    GlobalDeleteAtom(static_cast<ATOM>(application));
    GlobalDeleteAtom(static_cast<ATOM>(topic));
    // One partner: a second answer to the broadcast is ended at once.
    if (progman_ == nullptr) progman_ = sender;
    else if (sender != progman_) PostMessage(sender, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(HWindow), 0);
    return;
  }
  // Once termination has begun, a late acknowledge must not start the next command. Its block is
  // released in OnProgmanTerminate instead.
  if (sender != progman_ || terminating_) return;
  UINT_PTR status = 0, block = 0;
  UnpackDDElParam(WM_DDE_ACK, msg.LParam, &status, &block);
  // The acknowledge means the partner is done with the command text, so the block can go before
  // SendCommand allocates the next one.
  FreeCommand();
  char command[300];
  switch (state_) {
    case 2: {
      // The status is shown but not tested, so a group that did not exist does not stop the
      // install. The cast prints it as a signed word: with only the top bit set, 0x8000 appears as
      // -32768.
      std::snprintf(command, sizeof command, "Delete Group Command returned with status %d",
                    static_cast<short>(status));
      SetStatus(command);
      char windows[129];
      GetWindowsDirectory(windows, sizeof windows);
      char source[64], target[160];
      std::snprintf(source, sizeof source, "%c:%s", g_install.consoleDrive, GROUP_FILE_SOURCE);
      const std::size_t length = std::strlen(windows);
      // The separator is added only when it is lacking: "C:\WINDOWS" gives
      // "C:\WINDOWS\kelvan.grp", and "C:\" gives "C:\kelvan.grp".
      std::snprintf(target, sizeof target, "%s%s", windows,
                    length > 0 && windows[length - 1] == '\\' ? "kelvan.grp" : "\\kelvan.grp");
      // The file must be in place before CreateGroup names it. If the copy fails, the conversation
      // is ended and no group is created.
      if (CopyPlainFile(HWindow, source, target) != 0) {
        Terminate();
        return;
      }
      std::snprintf(command, sizeof command, "[CreateGroup(%s,%s)]", PROGMAN_GROUP, target);
      SendCommand(command, 3);
      return;
    }
    case 3:
      std::snprintf(command, sizeof command, "[AddItem(%c:\\kelvan\\bin\\kvc.exe,Console)]", g_install.consoleDrive);
      SendCommand(command, 4);
      return;
    case 4:
      std::snprintf(command, sizeof command, "[AddItem(%c:\\kelvan\\kvinst\\setup.exe,Setup)]", g_install.consoleDrive);
      SendCommand(command, 5);
      return;
    // The second item has been acknowledged, so nothing is left to send.
    case 5: Terminate(); return;
    default: return;
  }
}

void TProgmanDdeDialog::OnProgmanTerminate(owl::TMessage& msg) {
  if (WordToHandle<HWND>(static_cast<WORD>(msg.WParam)) != progman_) return;
  // A terminate message is answered once. If this side began the exchange, the message is already
  // the answer and another would be surplus.
  if (!terminating_) PostMessage(progman_, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(HWindow), 0);
  FreeCommand();
  // Cleared before the close is posted, so that Cancel finds no conversation and lets the base
  // class close the dialog.
  progman_ = nullptr;
  PostMessage(HWindow, WM_CLOSE, 0, 0);
}

// With a conversation open, Cancel only requests its end, and the dialog stays up until the
// partner replies. Without one it closes at once.
void TProgmanDdeDialog::Cancel(owl::TMessage& msg) {
  if (progman_ != nullptr) {
    Terminate();
    return;
  }
  owl::TDialog::Cancel(msg);
}

int InstallConsole(owl::TWindowsObject* mainDialog) {
  // The caller gets this result whatever happens in the Program Manager step, whose own result is
  // dropped.
  const int result = console::RunConsoleDialog(mainDialog, new TConsoleDriveDialog(mainDialog), false);
  if (result == IDOK) {
    console::RunConsoleDialog(mainDialog, new TProgmanDdeDialog(mainDialog), false);
    if (mainDialog != nullptr) BringWindowToTop(mainDialog->HWindow);
  }
  char root[4];
  // Built after the dialogs because the volume's letter may have changed. It is done after a
  // cancel too. "F:\" and its NUL fill the four bytes exactly.
  std::snprintf(root, sizeof root, "%c:\\", g_install.dist.volumeDrive);
  dos::ChangeDirectory(root);
  return result;
}

}  // namespace installer
