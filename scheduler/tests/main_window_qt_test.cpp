// The main window shown by the Qt renderer (offscreen) over the stand-in Event Processor's pipe:
// the frame, its menu bar and the client's controls as widgets of the right kinds, with the
// texts, states and places of the window's layout, and a person's click reaching the program.
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/ui/qt/tests/qt_fixture.h"
#include "platform/ui/qt/tests/template_check.h"
#include "platform/wsacc/tests/temp_workstation.h"
#include "scheduler/tests/stand_in.h"
#include "platform/codec/codec.h"
#include "scheduler/event_client.h"
#include "scheduler/info_dialogs.h"
#include "scheduler/log_viewer.h"
#include "scheduler/scheduler.h"

namespace os2pm {
namespace {

using namespace planr;
using ui::qt::test::TQtTest;

// The Event Processor's side of the DDE hello, in the test's process (the stand-in serves the
// pipe alone).
MRESULT EXPENTRY HelloProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DDE_INITIATE) {
    const auto* init = static_cast<const DDEINIT*>(PVOIDFROMMP(mp2));
    if (init != nullptr && init->pszAppName != nullptr && std::string(init->pszAppName) == "EVENTS")
      WinDdeRespond(HWNDFROMMP(mp1), window, "EVENTS", "EXIST");
    return nullptr;
  }
  return WinDefWindowProc(window, msg, mp1, mp2);
}

EventRecord Named(const char* name) {
  EventRecord e;
  codec::CopyText(e.name, name);
  codec::CopyText(e.command, "CMD.EXE");
  return e;
}

class MainWindowQtTest : public TQtTest {
 protected:
  void SetUp() override {
    TQtTest::SetUp();
    ResetPresentationManager();
  }
  void TearDown() override {
    TQtTest::TearDown();
    ResetPresentationManager();
  }
  // The window that answers the front end's hello.
  static HWND Hello() {
    WinRegisterClass(0, "KVHELLO", HelloProc, 0, 0);
    ULONG flags = 0;
    HWND hello = nullptr;
    WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "KVHELLO", "", 0, 0, 1, &hello);
    return hello;
  }
  // Started: linked to the Event Processor, the list filled and shown.
  bool Started(int events) {
    if (Scheduler().frame == nullptr || !Scheduler().started || Scheduler().list == nullptr) return false;
    Renderer().Flush();
    QWidget* window = Renderer().WidgetOf(Scheduler().frame);
    auto* list = qobject_cast<QListWidget*>(Control(ID_LIST));
    return window != nullptr && window->isVisible() && list != nullptr && list->count() == events;
  }
  QWidget* Control(USHORT id) { return Renderer().WidgetOf(WinWindowFromID(Scheduler().client, id)); }
};

std::string Text(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text().toStdString();
  return {};
}

TEST_F(MainWindowQtTest, TheMainWindowIsShownAsItsMenuAndLayoutSayAndAClickReachesIt) {
  planrtest::TStandIn standIn({"--no-dde", "--capacity", "2"});
  ASSERT_TRUE(standIn.Ready());
  ASSERT_EQ(EpAddEvent(Named("BACKUP")), 0);
  ASSERT_EQ(EpAddEvent(Named("REPORT")), 1);
  HWND hello = Hello();
  ASSERT_NE(hello, nullptr);

  HWND frame = nullptr;
  QString title;
  QStringList menus, fileItems, editItems, logItems, helpItems;
  struct TShown {
    USHORT id;
    std::string className, text;
    bool enabled, visible;
    QRect place;
  };
  std::vector<TShown> shown;
  int listRows = -1;
  Person({
      [&] {
        // Shown once the first tick has linked it and filled the list.
        if (!Started(2)) return false;
        frame = Scheduler().frame;
        QWidget* window = Renderer().WidgetOf(frame);
        auto* list = qobject_cast<QListWidget*>(Control(ID_LIST));
        title = window->windowTitle();
        listRows = list->count();
        if (auto* bar = window->findChild<QMenuBar*>(); bar != nullptr) {
          QList<QAction*> tops = bar->actions();
          if (auto* corner = qobject_cast<QMenuBar*>(bar->cornerWidget(Qt::TopRightCorner))) tops += corner->actions();
          for (QAction* action : tops) menus << action->text();
          const auto items = [&tops](int at, QStringList& into) {
            if (at < tops.size() && tops[at]->menu() != nullptr)
              for (QAction* item : tops[at]->menu()->actions()) into << (item->isSeparator() ? "-" : item->text());
          };
          items(0, fileItems);
          items(1, editItems);
          items(2, logItems);
          items(3, helpItems);
        }
        for (USHORT id : {ID_STATUS_LINE, USHORT{3001}, USHORT{3003}, USHORT{3004}, USHORT{3002}, ID_LIST, ID_ADD, ID_EDIT,
                          ID_REMOVE, ID_DONE}) {
          QWidget* widget = Control(id);
          if (widget == nullptr) {
            shown.push_back({id, "none", "", false, false, {}});
            continue;
          }
          shown.push_back({id, widget->metaObject()->className(), Text(widget), widget->isEnabled(),
                           widget->isVisibleTo(window), widget->geometry()});
        }
        return true;
      },
      [&] {
        ui::qt::test::Click(Control(ID_DONE));
        return true;
      },
  });
  EXPECT_EQ(SchedulerMain(), 0);
  EXPECT_TRUE(PersonDone());
  WinDestroyWindow(hello);

  EXPECT_EQ(title.toStdString(), "Event Scheduler");
  EXPECT_EQ(menus, (QStringList{"&File", "&Edit", "&Log", "&Help"}));
  EXPECT_EQ(fileItems, (QStringList{"&Statistics", "-", "E&xit"}));
  EXPECT_EQ(editItems, (QStringList{"&Add", "&Copy", "&Edit", "&Remove"}));
  EXPECT_EQ(logItems, (QStringList{"&Display", "&Purge"}));
  EXPECT_EQ(helpItems, (QStringList{"&Help for Help...", "&Extended Help...", "&Keys Help...", "Help &Index...", "-",
                                    "A&bout..."}));
  EXPECT_EQ(listRows, 2);
  // The controls in their order of creation, as the layout made them.
  struct TExpected {
    USHORT id;
    const char* className;
    const char* text;
    bool enabled;
  };
  const TExpected expected[] = {
      {ID_STATUS_LINE, "QLabel", nullptr, true}, {3001, "QLabel", "Name", true},
      {3003, "QLabel", "  Type  ", true},        {3004, "QLabel", "Description", true},
      {3002, "QLabel", "Next Activation Time", true}, {ID_LIST, "QListWidget", "", true},
      {ID_ADD, "QPushButton", "&Add...", false},  // the schedule is full
      {ID_EDIT, "QPushButton", "&Edit", true},   {ID_REMOVE, "QPushButton", "&Remove", true},
      {ID_DONE, "QPushButton", "&Done", true},
  };
  ASSERT_EQ(shown.size(), std::size(expected));
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("control " + std::to_string(expected[i].id));
    EXPECT_EQ(shown[i].className, expected[i].className);
    if (expected[i].text != nullptr) {
      EXPECT_EQ(shown[i].text, expected[i].text);
    }
    EXPECT_EQ(shown[i].enabled, expected[i].enabled);
    EXPECT_TRUE(shown[i].visible);
  }
  const auto at = [&](USHORT id) {
    for (const TShown& s : shown)
      if (s.id == id) return s.place;
    return QRect();
  };
  // Clock line on top, then the header row, the list, and the buttons at the bottom.
  EXPECT_LT(at(ID_STATUS_LINE).bottom(), at(3001).top());
  EXPECT_LE(at(3001).bottom(), at(ID_LIST).top());
  EXPECT_LT(at(ID_LIST).bottom(), at(ID_ADD).top());
  EXPECT_EQ(at(ID_LIST).left(), at(ID_STATUS_LINE).left());
  EXPECT_EQ(at(ID_LIST).width(), at(ID_STATUS_LINE).width());
  // The headers in a row: Name, Type, Description, then the time column.
  for (USHORT id : {USHORT{3003}, USHORT{3004}, USHORT{3002}}) EXPECT_EQ(at(id).top(), at(3001).top());
  EXPECT_LT(at(3001).left(), at(3003).left());
  EXPECT_LE(at(3003).right(), at(3004).left());
  EXPECT_LE(at(3004).right(), at(3002).left());
  EXPECT_LE(at(3002).right(), at(ID_LIST).right());
  // Four buttons of one size in a row, with equal gaps.
  const QRect add = at(ID_ADD), edit = at(ID_EDIT), remove = at(ID_REMOVE), done = at(ID_DONE);
  for (const QRect& button : {edit, remove, done}) {
    EXPECT_EQ(button.size(), add.size());
    EXPECT_EQ(button.top(), add.top());
  }
  // (Equal in the core's pels; the widgets' scaling may round one of them off by one.)
  EXPECT_NEAR(edit.left() - add.right(), remove.left() - edit.right(), 1);
  EXPECT_NEAR(remove.left() - edit.right(), done.left() - remove.right(), 1);
  EXPECT_GT(edit.left() - add.right(), 0);
}

// Each dialog of the main window's commands, opened as its command opens it, is its template.
TEST_F(MainWindowQtTest, TheLogStatisticsRemoveAndAboutDialogsAreShownAsTheirTemplates) {
  const auto log = dos::WorkstationRoot() / "drives" / "C" / "EVENT" / "EVENT.LOG";
  std::filesystem::create_directories(log.parent_path());
  std::ofstream(log, std::ios::binary) << "Added BACKUP\r\n";
  planrtest::TStandIn standIn({"--no-dde"});
  ASSERT_TRUE(standIn.Ready());
  ASSERT_EQ(EpAddEvent(Named("BACKUP")), 0);
  HWND hello = Hello();
  ASSERT_NE(hello, nullptr);
  struct TDialog {
    USHORT command;
    const char* resource;
    USHORT close;
  };
  const TDialog dialogs[] = {{CMD_LOG_DISPLAY, "#106", DID_CANCEL},
                             {CMD_STATISTICS, "#104", DID_CANCEL},
                             {ID_REMOVE, "#105", DID_CANCEL},
                             {CMD_ABOUT, "#101", DID_OK}};
  std::vector<std::function<bool()>> steps{[&] {
    if (!Started(1)) return false;
    WinSendMsg(Scheduler().list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    return true;
  }};
  std::vector<std::string> checked;
  for (const TDialog& d : dialogs) {
    steps.push_back([&] {
      WinPostMsg(Scheduler().client, WM_COMMAND, MPFROMSHORT(d.command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
      return true;
    });
    steps.push_back([&] {
      HWND dialog = ::GetActiveWindow();
      if (dialog == nullptr || dialog == Scheduler().frame || !::IsWindowVisible(dialog)) return false;
      Renderer().Flush();
      ui::qt::test::ExpectShownAsTemplate(Renderer(), dialog, d.resource);
      checked.push_back(d.resource);
      ui::qt::test::Click(Renderer().WidgetOf(::GetDlgItem(dialog, d.close)));
      return true;
    });
  }
  steps.push_back([&] {
    if (::GetActiveWindow() != Scheduler().frame) return false;
    ui::qt::test::Click(Control(ID_DONE));
    return true;
  });
  Person(std::move(steps));
  EXPECT_EQ(SchedulerMain(), 0);
  EXPECT_TRUE(PersonDone());
  WinDestroyWindow(hello);
  EXPECT_EQ(checked, (std::vector<std::string>{"#106", "#104", "#105", "#101"}));
}

}  // namespace
}  // namespace os2pm
