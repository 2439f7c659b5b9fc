// The installer's resources written in code: see installer_resources.h. Layouts are in dialog units.
#include "installer/installer_resources.h"

#include "installer/dist_install.h"
#include "installer/file_tree.h"
#include "installer/staging_install.h"
#include "platform/win/win.h"

namespace installer {
namespace {

// Builds the installer's dialog templates and main menu in code and registers them under the names
// the dialog classes pass to their constructors. The small button helpers and Dialog give the
// templates a common shape, and RegisterInstallerResources fills in the controls and then lets the
// other install parts register theirs. It must run before the first dialog is created. Control ids
// here have to match the response tables and the item calls of the dialog classes.
constexpr DWORD PUSH_STYLE = WS_TABSTOP | BS_PUSHBUTTON;
// ES_AUTOHSCROLL lets text run past the visible width, and WS_GROUP makes each edit a group of its
// own.
constexpr DWORD EDIT_STYLE = WS_BORDER | WS_TABSTOP | WS_GROUP | ES_AUTOHSCROLL;

// WS_GROUP starts a group that Cancel and Help join when they follow in the list, so the arrow
// keys move among the three. As the default button it also answers Enter. BorBtn is the button
// class of Borland's BWCC library.
win::ControlTemplate Ok(int x, int y) { return {IDOK, "BorBtn", "OK", WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, x, y, 44, 16}; }
// IDCANCEL is also what the Esc key sends in a dialog.
win::ControlTemplate Cancel(int x, int y) { return {IDCANCEL, "BorBtn", "Cancel", PUSH_STYLE, x, y, 44, 16}; }
// ID_HELP is no standard dialog id, so a dialog using this button needs its own response table
// entry for it.
win::ControlTemplate Help(int x, int y) { return {ID_HELP, "BorBtn", "&Help", PUSH_STYLE, x, y, 44, 16}; }

// Only name, caption, size, the fixed position and the controls are set. The style keeps the
// template's default, so a caller that needs another changes the returned value before registering
// it.
win::DialogTemplate Dialog(const char* name, const char* caption, int cx, int cy,
                           std::vector<win::ControlTemplate> controls) {
  win::DialogTemplate dialog;
  dialog.resourceName = name;
  dialog.caption = caption;
  dialog.x = 30;
  dialog.y = 30;
  dialog.cx = cx;
  dialog.cy = cy;
  dialog.controls = std::move(controls);
  return dialog;
}

}  // namespace

void RegisterInstallerResources() {
  // The 180-unit buttons are centred in 220, leaving 20 at each side, and step by 26: 18 of height
  // and a gap of 8. Only the first has WS_GROUP, which makes the three one group for the arrow
  // keys.
  win::DialogTemplate main = Dialog(MAIN_DIALOG, "Kelvaro Vantorim Installation and Configuration", 220, 92,
                                    {{ID_INSTALL_DIST, "BorBtn", "Install / Login &Distribution Server", PUSH_STYLE | WS_GROUP, 20, 10, 180, 18},
                                     {ID_INSTALL_STAGING, "BorBtn", "Install &Staging Servers / Clients", PUSH_STYLE, 20, 36, 180, 18},
                                     {ID_INSTALL_CONSOLE, "BorBtn", "Install Administration &Console", PUSH_STYLE, 20, 62, 180, 18}});
  // This stores just the menu's name; the menu itself is registered further down, still before any
  // dialog is opened by InstallerMain.
  main.menuName = MAIN_MENU;
  main.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  win::RegisterDialogTemplate(main);

  // SS_NOPREFIX shows an ampersand in the text as it is instead of underlining the next letter.
  win::DialogTemplate status = Dialog(STATUS_DIALOG, "Installation Status", 240, 70,
                                      {{ID_STATUS_LINE1, "STATIC", "", SS_LEFT | SS_NOPREFIX, 8, 8, 224, 10},
                                       {ID_STATUS_LINE2, "STATIC", "", SS_LEFT | SS_NOPREFIX, 8, 24, 224, 10},
                                       Cancel(98, 46)});
  // WS_VISIBLE shows the window as soon as it is created. Without WS_SYSMENU the caption has no
  // close box, which leaves the Cancel button.
  status.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
  win::RegisterDialogTemplate(status);

  // Labels take the id -1 because no code addresses them. The button row is spaced evenly: 22, 88
  // and 154 with a width of 44 leave gaps and margins of 22 in 220.
  win::RegisterDialogTemplate(Dialog(CONSOLE_DIALOG, "Console Installation", 220, 76,
                                     {{-1, "STATIC", "Enter a drive mapping to the Distribution Server Kelvan volume:", SS_LEFT, 8, 8, 204, 20},
                                      {ID_CONSOLE_DRIVE, "EDIT", "", EDIT_STYLE, 96, 32, 16, 12},
                                      Ok(22, 54), Cancel(88, 54), Help(154, 54)}));
  // A lone Cancel is centred: (240 - 44) / 2 = 98.
  win::RegisterDialogTemplate(Dialog(DDE_DIALOG, "DDE Status Window", 240, 60,
                                     {{ID_DDE_STATUS, "STATIC", "", SS_LEFT | SS_NOPREFIX, 8, 8, 224, 20},
                                      Cancel(98, 38)}));
  // The order of the controls is the Tab order, so the fields must stay in the order they are to
  // be filled in. The 230-unit width moves the button row to margins of 27: 159 + 44 = 203, and
  // 230 - 203 = 27.
  win::RegisterDialogTemplate(Dialog(DIST_LOGIN_DIALOG, "Distribution Server Login", 230, 110,
                                     {{-1, "STATIC", "Distribution Server Name:", SS_LEFT, 8, 8, 96, 10},
                                      {ID_DLOGIN_SERVER, "EDIT", "", EDIT_STYLE, 108, 6, 114, 12},
                                      {-1, "STATIC", "Supervisor Name:", SS_LEFT, 8, 26, 96, 10},
                                      {ID_DLOGIN_USER, "EDIT", "", EDIT_STYLE, 108, 24, 114, 12},
                                      {-1, "STATIC", "Supervisor Password:", SS_LEFT, 8, 44, 96, 10},
                                      {ID_DLOGIN_PASSWORD, "EDIT", "", EDIT_STYLE | ES_PASSWORD, 108, 42, 114, 12},
                                      {ID_DLOGIN_MODIFY, "BorCheck", "Modify Distribution Server Paramaters", WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 8, 62, 214, 12},
                                      Ok(27, 86), Cancel(93, 86), Help(159, 86)}));
  // The server name is a static text here because it is already settled when the dialog opens;
  // TStagingLoginDialog fills it from g_install.
  win::RegisterDialogTemplate(Dialog(STAGING_LOGIN_DIALOG, "Staging Server Login", 230, 92,
                                     {{-1, "STATIC", "Staging Server Name:", SS_LEFT, 8, 8, 96, 10},
                                      {ID_SLOGIN_SERVER, "STATIC", "", SS_LEFT | SS_NOPREFIX, 108, 8, 114, 10},
                                      {-1, "STATIC", "Supervisor Name:", SS_LEFT, 8, 26, 96, 10},
                                      {ID_SLOGIN_USER, "EDIT", "", EDIT_STYLE, 108, 24, 114, 12},
                                      {-1, "STATIC", "Supervisor Password:", SS_LEFT, 8, 44, 96, 10},
                                      {ID_SLOGIN_PASSWORD, "EDIT", "", EDIT_STYLE | ES_PASSWORD, 108, 42, 114, 12},
                                      Ok(27, 68), Cancel(93, 68), Help(159, 68)}));
  // The list has no LBS_SORT, so volumes appear in the order TVolumeSelectDialog adds them.
  win::RegisterDialogTemplate(Dialog(VOLUME_DIALOG, "Volume Selection", 220, 130,
                                     {{-1, "STATIC", "Select the volume where you want to install Kelvaro Vantorim 3.0.", SS_LEFT, 8, 6, 204, 20},
                                      {-1, "STATIC", "Server: ", SS_LEFT, 8, 30, 32, 10},
                                      {ID_VOLUME_SERVER, "STATIC", "", SS_LEFT | SS_NOPREFIX, 42, 30, 170, 10},
                                      {ID_VOLUME_LIST, "LISTBOX", "", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY, 8, 44, 204, 60},
                                      Ok(22, 108), Cancel(88, 108), Help(154, 108)}));

  RegisterDistInstallResources();

  using win::MenuItem;
  using win::MenuPopup;
  // The command ids must match the EV_COMMAND entries of TInstallMainDialog, or a menu item does
  // nothing there.
  win::RegisterMenuTemplate({MAIN_MENU,
                             {MenuPopup("&File", {MenuItem("E&xit", CM_FILE_EXIT)}),
                              MenuPopup("&Help", {MenuItem("&Contents", CM_HELP_CONTENTS), MenuItem("&Glossary", CM_HELP_GLOSSARY),
                                                  MenuItem("&Search for Help on...", CM_HELP_SEARCH)})}});
  RegisterFileTreeResources();
  RegisterStagingResources();
}

}  // namespace installer
