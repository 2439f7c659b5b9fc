// The console's resources written in code: see console_resources.h. Layouts are in dialog units.
#include "console/app/console_resources.h"

#include "platform/owl/owl.h"
#include "platform/win/win.h"

namespace console {
namespace {

// Builds the console's dialog templates, its menu and its window class in code and registers them
// under the names that the windows ask for. Each template or menu has a function of its own, and
// RegisterConsoleResources calls them all. The main template refers to the menu and the class by
// name, so both must be registered before the main window is created. Control and command ids are
// the link to the dialog classes: TConsoleWindow's response table dispatches on the same
// constants.
constexpr DWORD LIST_STYLE = WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY;
// Holds no WS_GROUP: a button with this style alone belongs to the group of the control before it,
// and the arrow keys move between them. The control that starts a row adds WS_GROUP itself.
constexpr DWORD PUSH_STYLE = WS_TABSTOP | BS_PUSHBUTTON;

void RegisterMainDialog() {
  win::DialogTemplate main;
  main.resourceName = CONSOLE_DIALOG;
  main.caption = "Kelvaro Vantorim Administration Console 3.0";
  main.className = CONSOLE_CLASS;
  main.menuName = CONSOLE_MENU;
  main.x = 10;
  main.y = 10;
  main.cx = 280;
  main.cy = 170;
  main.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  // The order of the controls is also the tab order. LIST_STYLE has no LBS_SORT and must not get
  // it: TConsoleWindow finds a package by the index of its line, which only works while the box
  // keeps the order of insertion.
  main.controls = {
      {ID_PACKAGES_LABEL, "STATIC", "Packages", SS_LEFT, 8, 6, 150, 10},
      {ID_PACKAGE_LIST, "LISTBOX", "", LIST_STYLE | WS_GROUP, 8, 18, 150, 124},
      {ID_LISTS_LABEL, "STATIC", "Distribution Lists", SS_LEFT, 168, 6, 104, 10},
      {ID_DIST_LIST, "LISTBOX", "", LIST_STYLE | WS_GROUP, 168, 18, 104, 124},
      {ID_SCHEDULE, "BorBtn", "Schedule Distri&bution...", PUSH_STYLE | WS_GROUP, 8, 148, 150, 16},
      {ID_HELP, "BorBtn", "&Help", PUSH_STYLE, 222, 148, 50, 16},
  };
  win::RegisterDialogTemplate(main);
}

void RegisterLoginDialog() {
  win::DialogTemplate login;
  login.resourceName = LOGIN_DIALOG;
  login.caption = "Distribution Server Login";
  login.x = 40;
  login.y = 40;
  login.cx = 200;
  login.cy = 104;
  // The id -1 marks texts that no code addresses. BS_DEFPUSHBUTTON lets Enter press OK from within
  // the edit fields.
  login.controls = {
      {-1, "STATIC", "Please login into the Distribution Server as a Kelvaro Vantorim Console Operator.", SS_LEFT,
       8, 6, 184, 20},
      {-1, "STATIC", "Username:", SS_LEFT, 8, 34, 44, 10},
      {ID_LOGIN_USER, "EDIT", "", WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL, 56, 32, 136, 12},
      {-1, "STATIC", "Password:", SS_LEFT, 8, 52, 44, 10},
      {ID_LOGIN_PASSWORD, "EDIT", "", WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL | ES_PASSWORD, 56, 50,
       136, 12},
      {IDOK, "BorBtn", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 24, 80, 44, 16},
      {IDCANCEL, "BorBtn", "Cancel", PUSH_STYLE, 78, 80, 44, 16},
      {ID_HELP, "BorBtn", "&Help", PUSH_STYLE, 132, 80, 44, 16},
  };
  win::RegisterDialogTemplate(login);
}

void RegisterPackageDeleteDialog() {
  win::DialogTemplate del;
  del.resourceName = PACKAGE_DELETE_DIALOG;
  del.caption = "Delete Package";
  del.x = 40;
  del.y = 40;
  del.cx = 220;
  del.cy = 110;
  // SS_NOPREFIX keeps an ampersand in the text as it is; without it "R&D Tools" would show as "RD
  // Tools" with the D underlined. The contents box has no WS_GROUP and so shares the group of the
  // script box.
  del.controls = {
      {ID_DELETE_PACKAGE_TEXT, "STATIC", "", SS_LEFT | SS_NOPREFIX, 8, 8, 204, 10},
      {-1, "BorShade", "Delete Associated Files:", BS_GROUPBOX, 8, 24, 204, 52},
      {ID_DELETE_SCRIPT, "BorCheck", "Script File", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 16, 38, 188, 12},
      {ID_DELETE_CONTENTS, "BorCheck", "Contents File", WS_TABSTOP | BS_AUTOCHECKBOX, 16, 56, 188, 12},
      {IDOK, "BorBtn", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 30, 86, 44, 16},
      {IDCANCEL, "BorBtn", "Cancel", PUSH_STYLE, 88, 86, 44, 16},
      {ID_HELP, "BorBtn", "&Help", PUSH_STYLE, 146, 86, 44, 16},
  };
  win::RegisterDialogTemplate(del);
}

void RegisterAboutDialog() {
  win::DialogTemplate about;
  about.resourceName = ABOUT_DIALOG;
  about.caption = "About Kelvaro Vantorim";
  about.x = 60;
  about.y = 40;
  about.cx = 160;
  about.cy = 90;
  // TConsoleWindow::About opens this template with a plain owl::TDialog, so a control that needs a
  // response of its own would also need a dialog class.
  about.controls = {
      {100, "BorBtn", "", BS_OWNERDRAW, 8, 8, 40, 40},  // the picture
      {-1, "STATIC", "Kelvaro Vantorim", SS_LEFT, 56, 12, 96, 10},
      {-1, "STATIC", "Version 3.0", SS_LEFT, 56, 26, 96, 10},
      {IDOK, "BorBtn", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 58, 66, 44, 16},
  };
  win::RegisterDialogTemplate(about);
}

void RegisterCommandsMenu() {
  using win::MenuItem;
  using win::MenuPopup;
  using win::MenuSeparator;
  // An item does something only if TConsoleWindow's response table has an entry for its id, so a
  // new item needs both. MF_HELP asks for the Help popup at the right end of the bar.
  win::RegisterMenuTemplate(
      {CONSOLE_MENU,
       {MenuPopup("&File", {MenuItem("&New Package...", CM_NEW_PACKAGE), MenuItem("&Open Package...", CM_OPEN_PACKAGE),
                            MenuSeparator(), MenuItem("&Delete Package...", CM_DELETE_PACKAGE),
                            MenuItem("&Cancel Job...", CM_CANCEL_JOB), MenuSeparator(),
                            MenuItem("E&xit", owl::CM_EXIT)}),
        MenuPopup("&Editors", {MenuItem("&Contents Lists...", CM_CONTENTS_LISTS), MenuItem("&Scripts...", CM_SCRIPTS),
                               MenuItem("&Distribution Lists...", CM_DIST_LISTS)}),
        MenuPopup("&Status", {MenuItem("&Active Jobs...", CM_ACTIVE_JOBS),
                              MenuItem("&Completed Jobs...", CM_COMPLETED_JOBS),
                              MenuItem("&Problem Jobs...", CM_PROBLEM_JOBS),
                              MenuItem("&Node Status...", CM_NODE_STATUS)}),
        MenuPopup("&Help",
                  {MenuItem("&Contents", CM_HELP_CONTENTS), MenuItem("&Glossary", CM_HELP_GLOSSARY),
                   MenuItem("&Search for Help on...", CM_HELP_SEARCH), MenuSeparator(),
                   MenuItem("&About Kelvaro Vantorim...", CM_ABOUT)},
                  MF_HELP)}});
}

// The main dialog's own class: a dialog class with the console's icon and a light grey background.
void RegisterConsoleClass(HINSTANCE instance) {
  WNDCLASS existing;
  // A class name can be registered only once per instance, so a later call ends here and does not
  // add the font again either.
  if (GetClassInfo(instance, CONSOLE_CLASS, &existing)) return;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = DefDlgProc;
  // DefDlgProc keeps the dialog's state in these extra window bytes; a class that uses it must
  // reserve them.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = instance;
  wc.hIcon = LoadIcon(instance, CONSOLE_CLASS);
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  // A stock brush belongs to Windows and needs no deleting.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = CONSOLE_CLASS;
  if (RegisterClass(&wc) != 0) AddFontResource(CONSOLE_FONT_FILE);
}

}  // namespace

void RegisterConsoleResources(HINSTANCE instance) {
  RegisterMainDialog();
  RegisterLoginDialog();
  RegisterPackageDeleteDialog();
  RegisterAboutDialog();
  RegisterCommandsMenu();
  RegisterConsoleClass(instance);
}

}  // namespace console
