// The PM demo program shown by the Qt renderer (offscreen) and used by a person through its
// widgets: the frame with its menu bar, the owner-drawn list, the entry field and the button are
// real widgets, and the person's clicks and keys reach the program as the same PM messages the
// headless driver's steps give.
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

#include "platform/ui/qt/tests/qt_fixture.h"
#include "platform/wsacc/tests/temp_workstation.h"
#define KV_OS2PM_IMPLEMENTATION
#include "platform/os2/pm/tests/pm_demo_program.h"

namespace os2pm {
namespace {

using namespace pmdemo;
using ui::qt::test::TQtTest;

class PmQtTest : public TQtTest {
 protected:
  void SetUp() override {
    TQtTest::SetUp();
    ResetPresentationManager();
    DemoLog().clear();
  }
  void TearDown() override {
    TQtTest::TearDown();
    ResetPresentationManager();
  }
  QWidget* Control(USHORT id) { return Renderer().WidgetOf(::GetDlgItem(frame_, id)); }
  HWND frame_ = nullptr;
};

// What the client received, without the timer's ticks (real time under Qt).
std::vector<DemoEntry> Received() {
  std::vector<DemoEntry> out;
  for (const DemoEntry& e : DemoLog())
    if (e.msg != WM_TIMER) out.push_back(e);
  return out;
}

TEST_F(PmQtTest, FrameListEntryAndButtonAreWidgetsAndAPersonsInputReachesTheProgram) {
  QStringList menus, items;
  bool entryShown = false;
  QString addText;
  Person({
      [&] {
        frame_ = ::FindWindow(nullptr, "PM Demo");
        if (frame_ == nullptr) return false;
        Renderer().Flush();
        QWidget* shown = Renderer().WidgetOf(frame_);
        if (shown == nullptr || !shown->isVisible()) return false;
        if (auto* bar = shown->findChild<QMenuBar*>(); bar != nullptr)
          for (QAction* action : bar->actions()) menus << action->text();
        if (auto* list = qobject_cast<QListWidget*>(Control(ID_LIST)); list != nullptr)
          for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
        entryShown = qobject_cast<QLineEdit*>(Control(ID_ENTRY)) != nullptr;
        if (auto* add = qobject_cast<QPushButton*>(Control(ID_ADD))) addText = add->text();
        return true;
      },
      [&] {
        auto* list = qobject_cast<QListWidget*>(Control(ID_LIST));
        ui::qt::test::Click(list->viewport(), {}, ui::qt::test::ItemCenter(list, 1));
        return true;
      },
      [&] {
        ui::qt::test::Click(Control(ID_ENTRY));
        return true;
      },
      [&] {
        ui::qt::test::Type(Control(ID_ENTRY), "Do");  // once the click has given it the focus
        return true;
      },
      [&] {
        ui::qt::test::Click(Control(ID_ADD));
        return true;
      },
      [&] {
        ui::qt::test::Key(Control(ID_ADD), Qt::Key_Escape);
        return true;
      },
  });
  EXPECT_EQ(DemoMain(), 0);
  EXPECT_TRUE(PersonDone());
  EXPECT_EQ(menus, (QStringList{"&File", "&Help"}));
  EXPECT_EQ(items, (QStringList{"Alpha", "Beta", "Gamma"}));
  EXPECT_TRUE(entryShown);
  EXPECT_EQ(addText.toStdString(), "&Add");
  // The flow of the headless driver's steps for the same actions.
  const std::vector<DemoEntry> expected = {
      {WM_CREATE, 0, 0},
      {WM_MEASUREITEM, ID_LIST, 0},
      {WM_DRAWITEM, 0, 0}, {WM_DRAWITEM, 1, 0}, {WM_DRAWITEM, 2, 0},
      {WM_CONTROL, ID_LIST, LN_SETFOCUS}, {WM_DRAWITEM, 1, 10}, {WM_CONTROL, ID_LIST, LN_SELECT},
      {WM_CONTROL, ID_LIST, LN_KILLFOCUS}, {WM_CONTROL, ID_ENTRY, EN_SETFOCUS},
      {WM_CONTROL, ID_ENTRY, EN_CHANGE}, {WM_CONTROL, ID_ENTRY, EN_CHANGE},
      {WM_CONTROL, ID_ENTRY, EN_KILLFOCUS}, {WM_COMMAND, ID_ADD, CMDSRC_PUSHBUTTON},
      {WM_DRAWITEM, 0, 0}, {WM_DRAWITEM, 1, 11}, {WM_DRAWITEM, 2, 0}, {WM_DRAWITEM, 3, 0},
      {WM_COMMAND, CMD_EXIT, CMDSRC_ACCELERATOR},
      {WM_CLOSE, 0, 0},
      {WM_DESTROY, 0, 0},
  };
  EXPECT_EQ(Received(), expected);
}

}  // namespace
}  // namespace os2pm
