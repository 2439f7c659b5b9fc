// The script editor's command dialogs rendered: every dialog the command tables can make, of
// both languages, shown as its template.
#include <set>
#include <string>
#include <vector>

#include "console/script/command_dispatch.h"
#include "platform/ui/qt/tests/qt_fixture.h"
#include "platform/ui/qt/tests/template_check.h"

namespace ui::qt::test {
namespace {

// Renders the dialogs behind the script commands of both languages and compares each with its
// template. CommandDialogResources() makes and deletes one dialog object per command to get the
// templates registered, and returns their names; the test must call it before CreateDialog can
// find them. This procedure handles nothing but WM_INITDIALOG, so the dialogs appear as their
// templates describe them.
BOOL CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Making each dialog object (without its window) registers its template.
std::set<std::string> CommandDialogResources() {
  // A set, so a template shared by several commands is rendered once.
  std::set<std::string> names;
  const std::pair<script::ScriptTarget, int> languages[] = {{script::SCRIPT_TARGET_DOS, script::DOS_CMD_COUNT},
                                                            {script::SCRIPT_TARGET_OS2, script::OS2_CMD_COUNT}};
  for (const auto& [target, count] : languages) {
    for (int type = 0; type < count; ++type) {
      const script::CommandDialogEntry* entry = script::FindCommandDialog(target, type);
      if (entry == nullptr || entry->factory == nullptr) continue;
      // Must outlive the dialog object, which is handed a pointer to it.
      std::vector<unsigned char> record(entry->recordSize, 0);
      owl::TDialog* dialog = entry->factory(nullptr, record.data(), target);
      names.insert(dialog->ResourceName);
      delete dialog;
    }
  }
  return names;
}

using TCommandDialogs = TQtTest;

TEST_F(TCommandDialogs, EachIsShownAsItsTemplate) {
  const std::set<std::string> names = CommandDialogResources();
  // Guards against an empty or shortened set, with which the loop below would pass without having
  // checked these dialogs.
  for (const char* expected : {"DLG_ENV", "DLG_WINICON", "DLG_KVICON", "DLG_WININI", "DLG_KVINI", "DLG_PMSTOP",
                               "DLG_SCHEDWIN", "DLG_SCHEDULE", "DLG_SCHEDSET"})
    EXPECT_EQ(names.count(expected), 1u) << expected;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    HWND dialog = CreateDialog(win::ProgramInstance(), name.c_str(), nullptr, PlainProc);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    Renderer().Flush();
    ExpectShownAsTemplate(Renderer(), dialog, name.c_str());
    DestroyWindow(dialog);
  }
}

}  // namespace
}  // namespace ui::qt::test
