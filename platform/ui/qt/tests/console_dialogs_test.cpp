// The console's own dialogs rendered: each one's widget tree against its template, and a picture
// of the console's main window (its template, its menu, lists with a few packages) written to the
// build's artifacts for a person to look at.
#include <QDir>
#include <QListWidget>
#include <QMenuBar>
#include <QPixmap>

#include <ctime>
#include <set>

#include "console/app/console_resources.h"
#include "console/file_name_dialog.h"
#include "console/script/command_dispatch.h"
#include "platform/ui/qt/tests/qt_fixture.h"
#include "platform/ui/qt/tests/template_check.h"
#if KV_WITH_CONSOLE_JOBS
#include "console/jobs/cancel_job.h"
#include "console/jobs/copy_file_dialog.h"
#include "console/jobs/submission.h"
#endif

namespace ui::qt::test {
namespace {

// Brings the console's dialogs up as bare templates and compares the Qt widgets with them.
// PlainProc answers only the initialisation message, so what appears comes from the template and
// from what a test sends, not from the console's own dialog code. A template must be registered
// before CreateDialog can find it by name; the fixture sees to that for the console's dialogs,
// while the script command test makes and deletes the dialog object through its factory. The main
// window's test goes further, filling the lists, reading the menu bar and saving a picture.
BOOL CALLBACK PlainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// The console registers some templates when it first makes the dialog object: making the objects
// (without their windows) registers them all.
void RegisterConsoleDialogs() {
  console::RegisterConsoleResources(win::ProgramInstance());
  char path[128] = {};
  console::TFileNameDialog file(nullptr, path, "Open Package", "File &Name:", "&Files:", 0);
#if KV_WITH_CONSOLE_JOBS
  console::TCopyFileDialog copy(nullptr);
  console::TCancelJobDialog cancel(nullptr);
  // A blank package and a zeroed date are enough here, since the object is made for its
  // registration and no window is opened from it.
  console::PackageRecord package;
  std::tm when{};
  console::TDistributionDialog distribution(nullptr, package, "BRANCHES", when);
#endif
}

class TConsoleDialog : public TQtTest, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    // The base fixture resets the window system, so the console's templates are registered after
    // it has run and not before.
    TQtTest::SetUp();
    RegisterConsoleDialogs();
  }
};

TEST_P(TConsoleDialog, IsShownAsItsTemplate) {
  // The parameter is the template's resource name, used here to create the window and again below
  // as the template to compare it with.
  HWND dialog = CreateDialog(win::ProgramInstance(), GetParam(), nullptr, PlainProc);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  // The renderer is flushed before the comparison so that the widgets reflect the window just
  // shown.
  Renderer().Flush();
  ExpectShownAsTemplate(Renderer(), dialog, GetParam());
}

// One test is made from each name. The job dialogs join only when the jobs are built in, under the
// same condition as their headers and their registration above.
const char* const CONSOLE_DIALOGS[] = {
    console::CONSOLE_DIALOG, console::LOGIN_DIALOG, console::PACKAGE_DELETE_DIALOG, console::ABOUT_DIALOG,
    console::TFileNameDialog::RESOURCE_NAME,
#if KV_WITH_CONSOLE_JOBS
    console::TCopyFileDialog::RESOURCE_NAME, console::TCancelJobDialog::RESOURCE_NAME, console::TDistributionDialog::RESOURCE_NAME,
#endif
};

// The resource name becomes the last part of the test's name. GoogleTest takes only letters,
// digits and underscores there, and no name twice within a suite.
INSTANTIATE_TEST_SUITE_P(Console, TConsoleDialog, ::testing::ValuesIn(CONSOLE_DIALOGS),
                         [](const ::testing::TestParamInfo<const char*>& tested) { return std::string(tested.param); });

using TConsoleWindow = TConsoleDialog;

// The alias gives this test a suite name of its own while keeping the fixture's set-up. It is a
// TEST_F and has no parameter, so GetParam must not be called in it.
TEST_F(TConsoleWindow, TheMainWindowIsWrittenAsAPicture) {
  RegisterConsoleDialogs();
  HWND main = CreateDialog(win::ProgramInstance(), console::CONSOLE_DIALOG, nullptr, PlainProc);
  ASSERT_NE(main, nullptr);
  // The names are already in alphabetical order, so a row number means the same package whether or
  // not the list sorts.
  for (const char* name : {"DOS622 6.22", "NETCLNT 4.10", "OFFICE 4.3", "PRINTERS 1.2", "VIRUSCHK 2.0", "WIN311 3.11"})
    SendDlgItemMessage(main, console::ID_PACKAGE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  for (const char* name : {"ACCOUNTS", "ALL SERVERS", "BRANCHES", "HEAD OFFICE"})
    SendDlgItemMessage(main, console::ID_DIST_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  // Row 1, counted from 0, is NETCLNT 4.10; the picture then shows a selected row as well as plain
  // ones.
  SendDlgItemMessage(main, console::ID_PACKAGE_LIST, LB_SETCURSEL, 1, 0);
  ShowWindow(main, SW_SHOW);
  Renderer().Flush();
  QWidget* frame = Renderer().WidgetOf(main);
  ASSERT_NE(frame, nullptr);
  // Lets Qt deliver its pending events before the menu bar's positions are read and the frame is
  // drawn.
  QCoreApplication::processEvents();

  // The menu bar is the template's, its Help menu on the right.
  auto* bar = frame->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QStringList left;
  for (QAction* action : bar->actions()) left << action->text();
  // Help must be missing from this list: it lives in a second menu bar set as the corner widget,
  // which is looked up next.
  EXPECT_EQ(left, (QStringList{"&File", "&Editors", "&Status"}));
  auto* help = qobject_cast<QMenuBar*>(bar->cornerWidget(Qt::TopRightCorner));
  ASSERT_NE(help, nullptr);
  ASSERT_EQ(help->actions().size(), 1);
  EXPECT_EQ(help->actions().front()->text(), "&Help");
  // Both positions are in the main bar's coordinates, since a corner widget is a child of its bar.
  // Help must begin to the right of where Status ends.
  EXPECT_GT(help->geometry().left(), bar->actionGeometry(bar->actions().back()).right());

  QPixmap picture = frame->grab();
  ASSERT_FALSE(picture.isNull());
  // A grabbed pixmap is measured in device pixels and the frame in logical ones; they agree at a
  // device pixel ratio of 1.
  EXPECT_EQ(picture.size(), frame->size());
  QImage image = picture.toImage();
  std::set<QRgb> colours;  // the picture shows something: not one colour all over
  // Every fourth pixel of every fourth row is enough to tell a drawn window from a blank one, at a
  // sixteenth of the work.
  for (int y = 0; y < image.height(); y += 4)
    for (int x = 0; x < image.width(); x += 4) colours.insert(image.pixel(x, y));
  EXPECT_GT(colours.size(), 4u);
  // QPixmap::save does not make directories, so the artifact directory is made first; mkpath also
  // succeeds when it already exists.
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR)));
  EXPECT_TRUE(picture.save(QStringLiteral(KV_ARTIFACT_DIR "/main_window.png"), "PNG"));
}

// The script command dialogs made from tables of their controls; each registers its template when
// its object is made.
struct TScriptDialog {
  script::ScriptTarget target;
  int type;
  const char* resource;
};

class TScriptCommandDialog : public TQtTest, public ::testing::WithParamInterface<TScriptDialog> {};

TEST_P(TScriptCommandDialog, IsShownAsItsTemplate) {
  const TScriptDialog& tested = GetParam();
  const script::CommandDialogEntry* entry = script::FindCommandDialog(tested.target, tested.type);
  ASSERT_TRUE(entry != nullptr && entry->factory != nullptr);
  // Making the object registers the template, and the object is not needed after that. The test
  // owns what the factory returns and deletes it before the window is created.
  delete entry->factory(nullptr, nullptr, tested.target);
  HWND dialog = CreateDialog(win::ProgramInstance(), tested.resource, nullptr, PlainProc);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  Renderer().Flush();
  ExpectShownAsTemplate(Renderer(), dialog, tested.resource);
}

// Each row ties a command of one script target to the template its dialog should register. A wrong
// pairing shows up when CreateDialog finds no template or the comparison fails.
const TScriptDialog SCRIPT_FIELD_DIALOGS[] = {
    {script::SCRIPT_TARGET_DOS, script::DOS_CMD_COPY, "DLG_KVCPY"},
    {script::SCRIPT_TARGET_DOS, script::DOS_CMD_DELETE, "DLG_KVDEL"},
    {script::SCRIPT_TARGET_DOS, script::DOS_CMD_DISK_SPACE, "DLG_KVSPC"},
    {script::SCRIPT_TARGET_DOS, script::DOS_CMD_IF, "DLG_IF"},
    {script::SCRIPT_TARGET_DOS, script::DOS_CMD_CHECK_DIR, "DLG_KVCHK"},
    {script::SCRIPT_TARGET_DOS, script::DOS_CMD_OCCURRENCES, "DLG_KVLOC"},
    {script::SCRIPT_TARGET_DOS, script::DOS_CMD_RENAME, "DLG_KVREN"},
    {script::SCRIPT_TARGET_DOS, script::DOS_CMD_SET_PROCESSED, "DLG_SETPROC"},
    {script::SCRIPT_TARGET_OS2, script::OS2_CMD_UPDATE, "DLG_UPDATE"},
    {script::SCRIPT_TARGET_OS2, script::OS2_CMD_KEYSTROKE, "DLG_KEYMAN"},
    {script::SCRIPT_TARGET_OS2, script::OS2_CMD_PATH_OF_FILE, "DLG_KVPATH"},
    {script::SCRIPT_TARGET_OS2, script::OS2_CMD_LOCATE_FILE, "DLG_KVLOCATE"},
    {script::SCRIPT_TARGET_OS2, script::OS2_CMD_PAUSE, "DLG_KVWAIT"},
    {script::SCRIPT_TARGET_OS2, script::OS2_CMD_SET_LOG, "DLG_SETLOG"},
};

INSTANTIATE_TEST_SUITE_P(ScriptFields, TScriptCommandDialog, ::testing::ValuesIn(SCRIPT_FIELD_DIALOGS),
                         [](const ::testing::TestParamInfo<TScriptDialog>& tested) {
                           return std::string(tested.param.resource);
                         });

}  // namespace
}  // namespace ui::qt::test
