// The console program's resources: the ids of its controls and commands, and the dialog templates,
// the menu "COMMANDS" and the main window's class, written in code as the resource file had them.
//
// Registering is idempotent: the program does it once at start, tests before each window they make.
#pragma once

#include "platform/win/windows.h"

namespace console {

inline constexpr const char* CONSOLE_APP_NAME = "KVCONSOLE";
inline constexpr const char* CONSOLE_DIALOG = "KVCONSOLE";
inline constexpr const char* CONSOLE_CLASS = "KVCONSOLE";
inline constexpr const char* CONSOLE_MENU = "COMMANDS";
inline constexpr const char* LOGIN_DIALOG = "DLG_KVLOGIN";
inline constexpr const char* PACKAGE_DELETE_DIALOG = "DLG_PKGDEL";
inline constexpr const char* ABOUT_DIALOG = "DLG_ABOUT";
inline constexpr const char* CONSOLE_HELP_FILE = "KVCHELP.HLP";
inline constexpr const char* CONSOLE_FONT_FILE = "BORTE__0.FON";

// Every console dialog's Help button.
inline constexpr int ID_HELP = 998;

// The main window.
enum : int {
  ID_PACKAGES_LABEL = 101,
  ID_PACKAGE_LIST = 102,
  ID_SCHEDULE = 103,
  ID_LISTS_LABEL = 105,
  ID_DIST_LIST = 106,
};

// The menu commands of "COMMANDS" (Exit is owl::CM_EXIT).
enum : UINT {
  CM_NEW_PACKAGE = 1001,
  CM_OPEN_PACKAGE = 1002,
  CM_DELETE_PACKAGE = 1003,
  CM_CANCEL_JOB = 1004,
  CM_UNUSED = 1005,
  CM_ACTIVE_JOBS = 1050,
  CM_COMPLETED_JOBS = 1051,
  CM_PROBLEM_JOBS = 1052,
  CM_NODE_STATUS = 1053,
  CM_SCRIPTS = 1071,
  CM_CONTENTS_LISTS = 1072,
  CM_DIST_LISTS = 1075,
  CM_HELP_CONTENTS = 1100,
  CM_HELP_GLOSSARY = 1101,
  CM_HELP_SEARCH = 1102,
  CM_ABOUT = 1103,
};

// The login dialog.
enum : int { ID_LOGIN_USER = 104, ID_LOGIN_PASSWORD = 105 };
inline constexpr int LOGIN_USER_LIMIT = 48;
inline constexpr int LOGIN_PASSWORD_LIMIT = 128;

// The package delete dialog.
enum : int { ID_DELETE_PACKAGE_TEXT = 1001, ID_DELETE_SCRIPT = 1002, ID_DELETE_CONTENTS = 1003 };

// Help contexts of KVCHELP.HLP.
enum : UINT {
  HELP_LOGIN = 1,
  HELP_CONSOLE = 5,
  HELP_GLOSSARY = 7,
  HELP_PACKAGE_DELETE = 15,
  HELP_CANCEL_JOB = 17,
};

// Registers the templates, the menu and the window class "KVCONSOLE" (with its font file).
void RegisterConsoleResources(HINSTANCE instance);

}  // namespace console
