// The receiver's ICON, INI and WARN command texts from any bytes, each run from a mailbox as the
// agent posts it (the strings one after the other, each with its NUL):
// - ICON: every command string that reaches Program Manager (a recording partner in this
//   process) is one bracketed command whose texts carry nothing that ends it early;
// - INI: a query's answer and every result stay inside the text area; nothing outside the drive
//   and the workstation is made, whatever file /S names;
// - WARN: the window shows at most 127 characters of message and its countdown line, and its
//   Cancel answers 1.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/receiver_records.h"
#include "fuzz/support/fuzz_world.h"
#include "platform/ui/driver.h"
#include "platform/ui/script.h"
#include "platform/win/dde.h"
#include "platform/win/win.h"
#include "receiver/receiver.h"

namespace {

// A plain-DDE partner on PROGMAN/PROGMAN that writes down every execute and acknowledges it.
struct TRecordingProgman {
  static inline std::vector<std::string> executes;

  static LRESULT CALLBACK Proc(HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND client = WordToHandle<HWND>(static_cast<WORD>(wParam));
    switch (message) {
      case WM_DDE_INITIATE:
        if (client == self) return 0;
        SendMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(self),
                    MAKELPARAM(GlobalAddAtom("PROGMAN"), GlobalAddAtom("PROGMAN")));
        return 0;
      case WM_DDE_EXECUTE: {
        UINT_PTR reserved = 0, commands = 0;
        UnpackDDElParam(WM_DDE_EXECUTE, lParam, &reserved, &commands);
        HGLOBAL block = WordToHandle<HGLOBAL>(static_cast<WORD>(commands));
        const char* text = static_cast<const char*>(GlobalLock(block));
        executes.emplace_back(text, strnlen(text, GlobalSize(block)));
        GlobalUnlock(block);
        PostMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(self),
                    ReuseDDElParam(lParam, WM_DDE_EXECUTE, WM_DDE_ACK, DDE_FACK, commands));
        return 0;
      }
      case WM_DDE_TERMINATE: PostMessage(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(self), 0); return 0;
      default: return DefWindowProc(self, message, wParam, lParam);
    }
  }

  static void CreateOnce() {
    static const bool made = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "KvFuzzProgman";
      RegisterClass(&wc);
      CreateWindow("KvFuzzProgman", "Program Manager", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
      receiver::RegisterReceiverResources();
      return true;
    }();
    (void)made;
  }
};

// "[Name(texts)]" with no ')', ']' or '"' inside the texts.
bool OneCommand(const std::string& command) {
  const std::size_t open = command.find('(');
  if (command.size() < 4 || command.front() != '[' || open == std::string::npos) return false;
  if (command.compare(command.size() - 2, 2, ")]") != 0) return false;
  const std::string texts = command.substr(open + 1, command.size() - open - 3);
  return texts.find_first_of(")]\"") == std::string::npos;
}

void RunIcon(receiver::TMailbox& mailbox) {
  TRecordingProgman::executes.clear();
  const std::int16_t code = receiver::DispatchMailboxCommand(mailbox);
  KV_FUZZ_CHECK(code == mailbox.Code() && (code == 0 || (code >= 150 && code <= 162)), "an ICON code of its own");
  for (const std::string& command : TRecordingProgman::executes)
    KV_FUZZ_CHECK(OneCommand(command), "a command string that carries more than its command: " + command);
}

void RunIni(receiver::TMailbox& mailbox) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  const std::int16_t code = receiver::DispatchMailboxCommand(mailbox);
  KV_FUZZ_CHECK(code == mailbox.Code() && (code == 0 || (code >= 100 && code <= 120)), "an INI code of its own");
  KV_FUZZ_CHECK(mailbox.Text().size() < common::MAILBOX_TEXT_BYTES, "a text past the area");
  KV_FUZZ_CHECK(std::filesystem::is_empty(world.Outside()), "a file made outside the drive");
  for (const auto& entry : std::filesystem::directory_iterator(world.Folder())) {
    const std::string name = entry.path().filename().string();
    KV_FUZZ_CHECK(name == "drive" || name == "outside" || name == "workstation" || name == "network",
                  "a file made beside the roots: " + name);
  }
}

void RunWarn(receiver::TMailbox& mailbox) {
  ui::THeadlessDriver driver({ui::Wait("WarnDlg"), ui::Show(101), ui::Click(104)});
  driver.Attach();
  const std::int16_t code = receiver::DispatchMailboxCommand(mailbox);
  driver.Detach();
  KV_FUZZ_CHECK(driver.Finished() && code == 1 && mailbox.Code() == 1, "the warning did not end in Cancel");
  std::string shown;
  for (const std::string& line : driver.Transcript())
    if (line.rfind("show 101 ", 0) == 0) shown = line;
  const std::size_t countdown = shown.find("\\r\\nWill continue in ");
  KV_FUZZ_CHECK(countdown != std::string::npos, "no countdown line: " + shown);
  // The message is written escaped: count its characters back.
  std::vector<ui::TStep> steps;
  std::string error;
  KV_FUZZ_CHECK(ui::ParseScript("type 101 " + shown.substr(9, countdown - 9) + "\"\n", steps, error) && steps.size() == 1,
                "the shown text does not parse back: " + shown);
  KV_FUZZ_CHECK(steps[0].text.size() <= 127, "a message longer than its room");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  world.ClearDrive();
  TRecordingProgman::CreateOnce();
  fuzzsupport::TFuzzInput input(data, size);
  static const char* const WORDS[] = {"ICON", "INI", "WARN"};
  const unsigned which = input.U8() % 3;
  // The strings after the command word, one per line of the input.
  std::string strings = std::string(WORDS[which]) + '\0';
  for (char c : input.Rest()) strings += c == '\n' ? '\0' : c;
  std::vector<std::uint8_t> bytes(common::MAILBOX_BYTES, 0);
  std::memcpy(bytes.data() + common::MAILBOX_TEXT_OFFSET, strings.data(),
              std::min(strings.size(), common::MAILBOX_TEXT_BYTES - 1));
  receiver::TMailbox mailbox(bytes);
  if (which == 0) RunIcon(mailbox);
  else if (which == 1) RunIni(mailbox);
  else RunWarn(mailbox);
  return 0;
}
