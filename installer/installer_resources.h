// The installer's resources: dialog and menu names, control and command ids, help contexts.
#pragma once

namespace installer {

// Ties together the templates, the response tables and the help calls, which meet only through
// these names and numbers. A name or id changed here changes on both sides, but two controls of
// one dialog must not come to share a value.
inline constexpr const char* MAIN_DIALOG = "DLG_MAIN";
inline constexpr const char* MAIN_MENU = "COMMANDS";
inline constexpr const char* STATUS_DIALOG = "DLG_CPY";
inline constexpr const char* CONSOLE_DIALOG = "DLG_CON";
inline constexpr const char* DDE_DIALOG = "DLG_DDE";
inline constexpr const char* DIST_LOGIN_DIALOG = "DLG_DLOGIN";
inline constexpr const char* STAGING_LOGIN_DIALOG = "DLG_SLOGIN";
inline constexpr const char* VOLUME_DIALOG = "DLG_VOLSEL";
// The installer copies this file to the Windows directory under its own constant, HELP_FILE_NAME,
// so both must be changed together.
inline constexpr const char* HELP_FILE = "KVIHELP.HLP";

// Buttons and menu items of the main dialog both arrive as WM_COMMAND, so their ids must differ
// from each other.
inline constexpr int ID_INSTALL_DIST = 102;
inline constexpr int ID_INSTALL_STAGING = 103;
inline constexpr int ID_INSTALL_CONSOLE = 104;
inline constexpr int CM_FILE_EXIT = 101;
inline constexpr int CM_HELP_CONTENTS = 902;
inline constexpr int CM_HELP_GLOSSARY = 903;
inline constexpr int CM_HELP_SEARCH = 904;
inline constexpr int ID_HELP = 998;

// Ids are unique only within one dialog: 103 is the server field of one login and the user field
// of the other.
inline constexpr int ID_STATUS_LINE1 = 444;
inline constexpr int ID_STATUS_LINE2 = 445;
inline constexpr int ID_CONSOLE_DRIVE = 103;
inline constexpr int ID_DDE_STATUS = 104;
inline constexpr int ID_DLOGIN_SERVER = 103;
inline constexpr int ID_DLOGIN_USER = 104;
inline constexpr int ID_DLOGIN_PASSWORD = 107;
inline constexpr int ID_DLOGIN_MODIFY = 110;
inline constexpr int ID_SLOGIN_SERVER = 621;
inline constexpr int ID_SLOGIN_USER = 103;
inline constexpr int ID_SLOGIN_PASSWORD = 104;
inline constexpr int ID_VOLUME_SERVER = 431;
inline constexpr int ID_VOLUME_LIST = 102;

// A topic number passed along with HELP_CONTEXT, not a WinHelp command; the values must match the
// topics in the help file.
inline constexpr int HELP_CONTENTS = 5;
inline constexpr int HELP_GLOSSARY = 7;
inline constexpr int HELP_DLOGIN = 15;
inline constexpr int HELP_SLOGIN = 30;
inline constexpr int HELP_CONSOLE = 80;
inline constexpr int HELP_VOLUME = 91;

void RegisterInstallerResources();

}  // namespace installer
