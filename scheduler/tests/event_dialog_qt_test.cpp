// The event dialog and its options dialog shown by the Qt renderer (offscreen) as the program
// fills them, each compared with its template.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>

#include "platform/dos/clock.h"
#include "platform/ui/qt/tests/qt_fixture.h"
#include "platform/ui/qt/tests/template_check.h"
#include "scheduler/event_dialog.h"
#include "scheduler/scheduler.h"

namespace os2pm {
namespace {

using ui::qt::test::TQtTest;

class EventDialogQtTest : public TQtTest {
 protected:
  void SetUp() override {
    TQtTest::SetUp();
    ResetPresentationManager();
    dos::SetClock(1797847200);  // Mon 21 Dec 2026 10:00:00 UTC
    planr::RegisterSchedulerResources();
  }
  void TearDown() override {
    TQtTest::TearDown();
    ResetPresentationManager();
  }
};

TEST_F(EventDialogQtTest, TheEventDialogIsShownAsItsTemplate) {
  HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, planr::ENTRYDLGPROC, 0, planr::ID_ENTRY_DIALOG,
                           reinterpret_cast<PVOID>(static_cast<std::uintptr_t>(planr::ENTRY_MODE_ADD)));
  ASSERT_NE(dialog, nullptr);
  Renderer().Flush();
  ui::qt::test::ExpectShownAsTemplate(Renderer(), dialog, "#103");
  // Filled as a new event: the date and time of the clock, Add shown in Modify's place.
  EXPECT_EQ(WidgetOf(dialog, planr::ID_NEXT_DATE)->property("text").toString().toStdString(), "12/21/26");
  EXPECT_FALSE(WidgetOf(dialog, planr::ID_ENTRY_MODIFY)->isVisible());
  EXPECT_FALSE(WidgetOf(dialog, planr::ID_INTERVAL)->isEnabled());
  WinDestroyWindow(dialog);
}

TEST_F(EventDialogQtTest, TheOptionsDialogIsShownAsItsTemplate) {
  planr::EntryDialog().record.appType = 3;
  planr::EntryDialog().record.options = planr::EVENT_OPT_REDIRECT;
  HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, planr::OPTIONDLGPROC, 0, planr::ID_OPTION_DIALOG, nullptr);
  ASSERT_NE(dialog, nullptr);
  Renderer().Flush();
  ui::qt::test::ExpectShownAsTemplate(Renderer(), dialog, "#107");
  // The lists hold their strings up to the first missing one, at the record's choices.
  auto* type = Widget<QComboBox>(dialog, planr::ID_APPLICATION_TYPE);
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->count(), 4);
  EXPECT_EQ(type->currentText().toStdString(), "Presentation Manager");
  EXPECT_EQ(Widget<QComboBox>(dialog, planr::ID_INITIAL_WINDOW)->currentText().toStdString(), "Invisible");
  EXPECT_TRUE(Widget<QAbstractButton>(dialog, planr::ID_REDIRECT_OUTPUT)->isChecked());
  EXPECT_FALSE(Widget<QAbstractButton>(dialog, planr::ID_USE_COMMAND_PROCESSOR)->isChecked());
  WinDestroyWindow(dialog);
}

// A person's keys in the time field's widget reach the masked field: digits over what is there,
// clamped at once, a letter refused.
TEST_F(EventDialogQtTest, APersonTypingIntoTheTimeFieldSeesItClamped) {
  HWND dialog = nullptr;
  std::string shown;
  Person({
      [&] {
        dialog = ::FindWindow(nullptr, "Add Event to Schedule");
        if (dialog == nullptr) return false;
        Renderer().Flush();
        ui::qt::test::Click(WidgetOf(dialog, planr::ID_NEXT_TIME));
        return true;
      },
      [&] {
        ui::qt::test::Key(WidgetOf(dialog, planr::ID_NEXT_TIME), Qt::Key_Home);
        return true;
      },
      [&] {
        ui::qt::test::Type(WidgetOf(dialog, planr::ID_NEXT_TIME), "25x");
        return true;
      },
      [&] {
        Renderer().Flush();
        shown = Widget<QLineEdit>(dialog, planr::ID_NEXT_TIME)->text().toStdString();
        ui::qt::test::Click(WidgetOf(dialog, DID_CANCEL));
        return true;
      },
  });
  EXPECT_EQ(planr::RunEntryDialog(HWND_DESKTOP, planr::ENTRY_MODE_ADD), 0);
  EXPECT_TRUE(PersonDone());
  EXPECT_EQ(shown, "23:00");
}

}  // namespace
}  // namespace os2pm
