// Command dialogs driven as a user would, each made by the command table's factory on a
// zero-filled record, over the marker or the shipped line library; after OK the line the
// target's builder makes from the record.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "console/script/command_dispatch.h"
#include "console/script/line_builders.h"
#include "console/script/line_library.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace script::test {

enum class TLibrary { Markers, Shipped };

// One dialog run: its steps after the dialog is shown, and the line after OK (without its CR LF).
struct TDialogCase {
  const char* name;
  ScriptTarget target;
  int type;
  std::vector<ui::TStep> steps;
  std::string marker;
  std::string shipped;
};

class CommandDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    programDirectory_ = win::ProgramDirectory();
  }
  void TearDown() override {
    Release();
    win::SetProgramDirectory(programDirectory_);
    win::ResetWindowSystem();
  }

  void Use(TLibrary library, ScriptTarget target) {
    Release();
    win::SetProgramDirectory(library == TLibrary::Markers ? KV_MARKER_LIBRARY_DIR : programDirectory_);
    SetLineLibrary(LoadScriptLibrary(target == SCRIPT_TARGET_OS2 ? OS2_LINE_LIBRARY : DOS_LINE_LIBRARY));
    ASSERT_NE(LineLibrary(), nullptr);
  }

  // The dialog of the command run on a record of the table's size; the record is kept.
  int Run(ScriptTarget target, int type, std::vector<ui::TStep> steps) {
    const CommandDialogEntry* entry = FindCommandDialog(target, type);
    EXPECT_TRUE(entry != nullptr && entry->factory != nullptr) << type;
    if (entry == nullptr || entry->factory == nullptr) return -1;
    record_.assign(entry->recordSize, 0);
    std::unique_ptr<owl::TDialog> dialog(entry->factory(nullptr, record_.data(), target));
    steps.insert(steps.begin(), ui::Wait(dialog->ResourceName));
    ui::THeadlessDriver driver(std::move(steps));
    driver.Attach();
    const int result = dialog->Execute();
    driver.Detach();
    EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
    return result;
  }

  std::string Line(ScriptTarget target, int type) const {
    char line[SCRIPT_LINE_BUFFER_BYTES] = {};
    if (target == SCRIPT_TARGET_OS2) BuildOs2ScriptLine(type, record_.data(), line);
    else BuildDosScriptLine(type, record_.data(), line);
    std::string text(line);
    EXPECT_TRUE(text.size() >= 2 && text.substr(text.size() - 2) == "\r\n");
    return text.substr(0, text.size() - 2);
  }

  // Each case over both libraries: OK ends the dialog and the line is the expected one.
  void RunCases(const std::vector<TDialogCase>& cases) {
    for (TLibrary library : {TLibrary::Markers, TLibrary::Shipped}) {
      for (const TDialogCase& c : cases) {
        win::ResetWindowSystem();
        Use(library, c.target);
        const bool markers = library == TLibrary::Markers;
        EXPECT_EQ(Run(c.target, c.type, c.steps), IDOK) << c.name;
        EXPECT_EQ(Line(c.target, c.type), markers ? c.marker : c.shipped) << c.name << (markers ? " (markers)" : "");
        EXPECT_TRUE(win::MessageBoxLog().empty()) << c.name;
      }
    }
  }

  template <typename Record>
  const Record& RecordAs() const {
    EXPECT_GE(record_.size(), sizeof(Record));
    return *reinterpret_cast<const Record*>(record_.data());
  }

 private:
  void Release() {
    if (LineLibrary() != nullptr) FreeLibrary(LineLibrary());
    SetLineLibrary(nullptr);
  }
  std::string programDirectory_;
  std::vector<unsigned char> record_;
};

}  // namespace script::test
