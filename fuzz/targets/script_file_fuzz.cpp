// An install script (.kva) from any bytes, loaded by the script editor as a user opens it: the
// editor shows the file piece by piece, each piece up to its line feed (a piece is cut at a NUL,
// as the edit control takes text), and never shows more than the file holds.
#include <cstdint>
#include <string>
#include <vector>

#include "console/script/script_editor.h"
#include "fuzz/support/fuzz_world.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

// Keeps the text the editor showed when it closed.
class TWatchedEditor : public script::TScriptEditorDialog {
 public:
  using TScriptEditorDialog::TScriptEditorDialog;
  void ShutDownWindow(int result) override {
    HWND edit = GetDlgItem(HWindow, script::ID_SCRIPT_TEXT);
    std::vector<char> buffer(static_cast<std::size_t>(GetWindowTextLength(edit)) + 1, 0);
    GetWindowText(edit, buffer.data(), static_cast<int>(buffer.size()));
    text = buffer.data();
    TScriptEditorDialog::ShutDownWindow(result);
  }
  std::string text;
};

// What the editor is to show: each piece up to and with its line feed, cut at its first NUL.
std::string Shown(const std::string& file) {
  std::string out;
  for (std::size_t start = 0; start < file.size();) {
    const std::size_t feed = file.find('\n', start);
    const std::size_t end = feed == std::string::npos ? file.size() : feed + 1;
    const std::string piece = file.substr(start, end - start);
    out += piece.substr(0, piece.find('\0'));
    start = end;
  }
  return out;
}

// Only CR LF line ends: the edit control keeps such text as it is.
bool PlainLines(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  static constexpr std::string_view FOLDERS[] = {"KELVAN\\PACKAGES"};
  world.ClearDriveKeeping(FOLDERS);
  const std::string file(reinterpret_cast<const char*>(data), size);
  world.Plant("KELVAN\\PACKAGES\\S1.KVA", file);
  char path[129] = "F:\\KELVAN\\PACKAGES\\S1.KVA";

  script::RegisterScriptEditorResources();
  TWatchedEditor editor(nullptr, path);
  ui::THeadlessDriver driver({ui::Wait(script::SCRIPT_EDITOR_DIALOG), ui::Click(IDCANCEL)});
  driver.Attach();
  const int result = editor.Execute();
  driver.Detach();
  KV_FUZZ_CHECK(driver.Finished() && result == IDCANCEL, "the editor did not run to Cancel: " + driver.NextStepText());
  const std::string expected = Shown(file);
  KV_FUZZ_CHECK(editor.text.size() <= expected.size(), "the editor shows more than the file holds");
  if (PlainLines(expected)) KV_FUZZ_CHECK(editor.text == expected, "the editor shows another text than the file's");
  return 0;
}
