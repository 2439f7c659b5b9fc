// What the renderer's tests share: the offscreen application, a fresh window core and renderer
// for each test, a person who acts when the program waits, the gestures a person makes, and two
// dialogs of our own: one with every control class, and a main window with a menu bar.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include "platform/ui/qt/renderer.h"
#include "platform/win/win.h"

namespace ui::qt::test {

// "DLG_ALLCONTROLS": every control class the programs' dialogs use.
enum : int {
  ID_NAME_LABEL = 100,
  ID_PACKAGES = 101,   // sorted list, LBS_NOTIFY
  ID_TARGETS = 102,    // extended selection
  ID_KIND = 103,       // drop-down list
  ID_NAME = 104,       // upper-case edit
  ID_PASSWORD = 105,
  ID_NOTES = 106,      // multi-line
  ID_SERVER = 107,     // drop-down combo with an edit
  ID_OPTIONS = 108,    // group box
  ID_VERBOSE = 109,    // auto check box
  ID_DOS = 110,        // auto radio buttons
  ID_OS2 = 111,
  ID_SPEED = 112,      // scroll bar
  ID_FRAME = 113,      // black frame
  ID_DELETE = 114,     // disabled push button
  ID_SHADE = 115,      // the custom-control library's shade
  ID_ADD = 116,        // the custom-control library's button
  ID_HELP = 998,
};
// "KVMAIN" with its menu "MAINMENU".
enum : UINT { CM_NEW = 201, CM_OPEN = 202, CM_EXIT = 203, CM_CUT = 211, CM_COPY = 212, CM_VERBOSE = 221, CM_INDEX = 231, CM_ABOUT = 232 };
enum : int { ID_MAIN_PACKAGES = 301, ID_MAIN_LISTS = 302, ID_MAIN_SCHEDULE = 303, ID_MAIN_EXIT = 304 };

void RegisterTestTemplates();

// What the dialog procedures saw.
struct TCommandEntry {
  int id = 0;
  int code = 0;
  bool operator==(const TCommandEntry&) const = default;
};
std::vector<TCommandEntry>& Commands();
// The commands that were clicks of buttons or menu picks (notification code 0), in order.
std::vector<int> Clicks();
int& TimerTicks();
bool& F1SeenInMenu();
BOOL CALLBACK AllControlsProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL CALLBACK MainProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// The messages of a person's actions and the program's answers, by control id (0: the dialog),
// without the messages a presenter reads the screen with.
struct TMessageEntry {
  int control = 0;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  bool posted = false;
  bool operator==(const TMessageEntry&) const = default;
};
void PrintTo(const TMessageEntry& entry, std::ostream* out);
void RecordMessages(std::vector<TMessageEntry>& into);

class TQtTest : public ::testing::Test {
 public:
  TQtRenderer& Renderer() { return *renderer_; }
  // The widget of a dialog's control.
  QWidget* WidgetOf(HWND dialog, int id) const;
  template <typename T>
  T* Widget(HWND dialog, int id) const {
    return qobject_cast<T*>(WidgetOf(dialog, id));
  }

 protected:
  void SetUp() override;
  void TearDown() override;
  // The person's steps, each tried when the program waits and everything done before has been
  // taken; a step that returns false is tried again at a later wait.
  void Person(std::vector<std::function<bool()>> steps);
  bool PersonDone() const { return next_ >= steps_.size(); }
  // A fresh core and renderer in the middle of a test (another run of the same program).
  void Restart();

 private:
  void Tick();

  std::unique_ptr<TQtRenderer> renderer_;
  std::vector<std::function<bool()>> steps_;
  std::size_t next_ = 0;
  std::unique_ptr<QTimer> person_;
  std::unique_ptr<QTimer> deadline_;
};

// A person's gestures, as real Qt events.
void Click(QWidget* widget, Qt::KeyboardModifiers modifiers = {}, QPoint at = QPoint(-1, -1));
void DoubleClick(QWidget* widget, QPoint at);
void Key(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {});
void KeyDown(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {});
void KeyUp(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = {});
void Type(QWidget* widget, const QString& text);
QPoint ItemCenter(QListWidget* list, int row);
// The visible top-level widget of a class (QMessageBox, ...), nullptr when none is shown.
template <typename T>
T* Shown() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* found = qobject_cast<T*>(widget); found != nullptr && found->isVisible()) return found;
  return nullptr;
}

}  // namespace ui::qt::test
