// The services around the windows: menus, message boxes, resource libraries and LoadString,
// global memory with its failure, directory lists over the DOS layer, help, text metrics.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/dos/dos.h"
#include "platform/win/tests/all_controls.h"
#include "platform/win/tests/message_log.h"

namespace {

using namespace wintest;
namespace fs = std::filesystem;

class ServicesTest : public TWindowTest {};

// ---- menus ------------------------------------------------------------------------------------

void RegisterCommandsMenu() {
  // The name must match the one in the window class below, which is how the menu reaches the
  // window. Item 1050 starts out grayed, and later tests depend on that.
  win::RegisterMenuTemplate({"COMMANDS",
                             {win::MenuPopup("&File", {win::MenuItem("&New Package...", 1001), win::MenuSeparator(),
                                                       win::MenuItem("&Cancel Job...", 1004), win::MenuItem("E&xit", 24338)}),
                              win::MenuPopup("&Status", {win::MenuItem("&Active Jobs...", 1050, MF_GRAYED)}),
                              win::MenuPopup("&Help", {win::MenuItem("&Contents", 1100)}, MF_HELP)}});
}

// GetKeyState is negative while a key is down, because its high bit is set. WM_ENTERIDLE arrives
// while the menu is open, so the posted Enter is there for the menu to read.
LRESULT CALLBACK MenuOwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Holding F1 while a menu is open: post Enter, which picks the highlighted item.
  if (message == WM_ENTERIDLE && wParam == MSGF_MENU && GetKeyState(VK_F1) < 0) PostMessage(window, WM_KEYDOWN, VK_RETURN, 0);
  return DefWindowProc(window, message, wParam, lParam);
}

// RegisterCommandsMenu must run before this, since the class refers to its template by name.
HWND MakeMenuOwner() {
  WNDCLASS wc;
  wc.lpfnWndProc = MenuOwnerProc;
  wc.lpszClassName = "MenuOwner";
  wc.lpszMenuName = "COMMANDS";
  RegisterClass(&wc);
  return CreateWindow("MenuOwner", "Console", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(ServicesTest, MenuFromATemplateKeepsItsStatesAndFindsCommandsByText) {
  RegisterCommandsMenu();
  HWND window = MakeMenuOwner();
  HMENU menu = GetMenu(window);
  ASSERT_NE(menu, nullptr) << "the class menu is loaded";
  EXPECT_EQ(GetMenuItemCount(menu), 3);
  // The separator counts as an item, which makes four in the File popup.
  EXPECT_EQ(GetMenuItemCount(GetSubMenu(menu, 0)), 4);
  // Enabling and checking return the state before the change, so each expected value is the
  // opposite of the one being set. The second call also puts the item back to gray.
  EXPECT_EQ(EnableMenuItem(menu, 1050, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(menu, 1050, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  EXPECT_EQ(CheckMenuItem(menu, 1001, MF_BYCOMMAND | MF_CHECKED), static_cast<UINT>(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(menu, 1001, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(EnableMenuItem(menu, 9999, MF_BYCOMMAND), MENU_ITEM_NOT_FOUND);
  // A path names the popup and then the item, divided by '>'. Letter case and the '&' marks make
  // no difference, and 0 means that nothing was found.
  EXPECT_EQ(win::FindMenuCommand(menu, "file>cancel job..."), 1004u);
  EXPECT_EQ(win::FindMenuCommand(menu, "&File>E&xit"), 24338u);
  EXPECT_EQ(win::FindMenuCommand(menu, "File>Nothing"), 0u);
}

TEST_F(ServicesTest, PickingAMenuItemSendsTheseMessagesAndPostsTheCommand) {
  RegisterCommandsMenu();
  HWND window = MakeMenuOwner();
  // Messages from creating the visible window are taken out before the log starts, so that it
  // holds just those of the menu.
  PumpPending();
  // WM_KEYDOWN is recorded so that the test would notice if the Enter posted by the window
  // procedure reached the window instead of the menu.
  TMessageLog log({WM_INITMENU, WM_INITMENUPOPUP, WM_MENUSELECT, WM_ENTERIDLE, WM_COMMAND, WM_KEYDOWN});
  log.Watch(window);
  HMENU menu = GetMenu(window);
  HMENU file = GetSubMenu(menu, 0);
  win::SetKeyDown(VK_F1, true);
  EXPECT_EQ(win::PickMenuCommand(window, 1004), win::MenuPick::Picked);
  win::SetKeyDown(VK_F1, false);
  // The command is posted, not sent, so it arrives after the menu has closed and only once the
  // queue is pumped.
  PumpPending();
  // The last WM_MENUSELECT, with 0xFFFF in the low word and no menu, is the signal that the menu
  // has closed.
  log.Expect({Sent(WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0),
              Sent(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, 0)), Sent(WM_MENUSELECT),
              Sent(WM_ENTERIDLE, MSGF_MENU, MAKELPARAM(HandleToWord(file), 0)), Sent(WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0)),
              Posted(WM_COMMAND, 1004, 0)},
             "pick 1004 with F1 held: the posted Enter is the menu's, not the window's");
  // Item 1050 exists but is grayed, while 4242 is in no menu. The two refusals have different
  // results so that a caller can tell them apart.
  EXPECT_EQ(win::PickMenuCommand(window, 1050), win::MenuPick::Disabled);
  EXPECT_EQ(win::PickMenuCommand(window, 4242), win::MenuPick::Missing);
}

TEST_F(ServicesTest, SystemMenuCloseClosesTheWindowAndItsItemsCanBeDeleted) {
  RegisterCommandsMenu();
  HWND window = MakeMenuOwner();
  HMENU system = GetSystemMenu(window, FALSE);
  ASSERT_NE(system, nullptr);
  DeleteMenu(system, SC_SIZE, MF_BYCOMMAND);
  DeleteMenu(system, SC_MAXIMIZE, MF_BYCOMMAND);
  DeleteMenu(system, SC_CLOSE, MF_BYCOMMAND);
  // Positions are counted after the deletions above. Restore, Move and Minimize are then 0 to 2,
  // and two separators stand side by side at 3 and 4, so this removes one of them. Done earlier,
  // it would hit another item.
  DeleteMenu(system, 3, MF_BYPOSITION);
  char text[32];
  std::vector<std::string> items;
  for (int i = 0; i < GetMenuItemCount(system); ++i) {
    // A separator reads as an empty text, which is the "" in the expected list.
    GetMenuString(system, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    items.push_back(text);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"&Restore", "&Move", "Mi&nimize", "", "S&witch To...\tCtrl+Esc"}));
  EXPECT_EQ(win::PickMenuCommand(window, SC_CLOSE), win::MenuPick::Missing);
  // TRUE throws away the changed menu and brings back the standard one, so Close can be picked
  // again.
  GetSystemMenu(window, TRUE);
  EXPECT_EQ(win::PickMenuCommand(window, SC_CLOSE), win::MenuPick::Picked);
  PumpPending();
  EXPECT_FALSE(IsWindow(window));
}

// ---- message boxes, beeps, help ---------------------------------------------------------------

TEST_F(ServicesTest, MessageBoxesAnswerWithAButtonOfTheirStyle) {
  struct TAnswering : win::TWindowObserver {
    // With no value the presenter leaves the box to its default button.
    std::optional<int> answer;
    std::optional<int> OnMessageBox(const win::MessageBoxEntry&) override { return answer; }
  } presenter;
  win::SetObserver(&presenter);
  struct {
    UINT style;
    std::optional<int> given;
    int result;
  } const cases[] = {
      {MB_OK, std::nullopt, IDOK},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, std::nullopt, IDNO},
      {MB_YESNO | MB_ICONQUESTION, IDNO, IDNO},
      {MB_YESNO, IDOK, IDYES},  // not a button of the box: the default stands
      {MB_OKCANCEL | MB_SYSTEMMODAL, IDCANCEL, IDCANCEL},
  };
  for (const auto& c : cases) {
    presenter.answer = c.given;
    EXPECT_EQ(MessageBox(nullptr, "text", "Caption", c.style), c.result) << c.style;
  }
  MessageBox(nullptr, "No caption", nullptr, MB_OK);
  win::SetObserver(nullptr);
  // The five cases and the box without a caption make six entries. A null caption is recorded as
  // "Error".
  ASSERT_EQ(win::MessageBoxLog().size(), 6u);
  EXPECT_EQ(win::MessageBoxLog().back().caption, "Error");
  EXPECT_EQ(win::MessageBoxLog()[1].answer, IDNO);
  EXPECT_EQ(win::AnswerName(IDYES), "Yes");
}

TEST_F(ServicesTest, BeepsAndHelpRequestsAreRecorded) {
  MessageBeep(static_cast<UINT>(-1));
  MessageBeep(0);
  WinHelp(nullptr, "KVCHELP.HLP", HELP_CONTEXT, 230);
  // The last argument depends on the command: a number for HELP_CONTEXT, a pointer to text for
  // HELP_PARTIALKEY. The log keeps the first in data and the second in key.
  WinHelp(nullptr, "KVCHELP.HLP", HELP_PARTIALKEY, reinterpret_cast<UINT_PTR>(""));
  EXPECT_EQ(win::BeepLog(), (std::vector<UINT>{static_cast<UINT>(-1), 0}));
  ASSERT_EQ(win::HelpRequestLog().size(), 2u);
  EXPECT_EQ(win::HelpRequestLog()[0].data, 230u);
  EXPECT_EQ(win::HelpRequestLog()[1].command, static_cast<UINT>(HELP_PARTIALKEY));
  EXPECT_EQ(win::HelpRequestLog()[1].key, "");
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  HCURSOR previous = SetCursor(wait);
  // SetCursor returns the cursor it replaces, so putting the old one back must give the wait
  // cursor.
  EXPECT_EQ(SetCursor(previous), wait);
}

// ---- resource libraries -----------------------------------------------------------------------

TEST_F(ServicesTest, LoadStringCutsToTheRoomAndAMissingIdOrLibraryLoadsNothing) {
  HINSTANCE library = LoadLibrary("KVTESTSTR.DLL");
  // A result up to HINSTANCE_ERROR is an error code rather than a handle, so comparing with null
  // would not detect a failed load.
  ASSERT_GT(reinterpret_cast<std::uintptr_t>(library), HINSTANCE_ERROR) << "looked for as libkvteststr.so beside the program";
  EXPECT_EQ(LoadLibrary("kvteststr.dll"), library) << "a second load counts a reference";
  char buffer[8];
  struct {
    UINT id;
    int room;
    const char* text;
  } const cases[] = {{1, 8, "Success"}, {1, 4, "Suc"}, {33, 8, "Unable "}, {2, 8, ""}, {3841, 1, ""}};
  for (const auto& c : cases) {
    // The buffer is filled so that the terminating zero has to come from LoadString and not from
    // the case before.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(LoadString(library, c.id, buffer, c.room), static_cast<int>(std::strlen(c.text)));
    EXPECT_STREQ(buffer, c.text) << c.id << " in " << c.room;
  }
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_TRUE(FreeLibrary(library));
  // Two loads allow two successful frees. The third finds no reference left.
  EXPECT_FALSE(FreeLibrary(library));
  EXPECT_EQ(LoadString(library, 1, buffer, sizeof buffer), 0) << "a freed library loads nothing";
  EXPECT_STREQ(buffer, "");
}

TEST_F(ServicesTest, LibrariesComeOnlyFromBesideTheProgram) {
  fs::path scratch = fs::temp_directory_path() / ("kv_win_libs_" + std::to_string(getpid()));
  fs::create_directories(scratch);
  // The file is a copy of a library that does load, so the refusal below can only be due to where
  // it lies.
  fs::copy_file(fs::path(win::ProgramDirectory()) / "libkvteststr.so", scratch / "libcwdonly.so", fs::copy_options::overwrite_existing);
  std::ofstream(scratch / "libbogus.so") << "not a library";
  fs::path before = fs::current_path();
  fs::current_path(scratch);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(LoadLibrary("CWDONLY.DLL")), 2u) << "the current directory is never searched";
  // The current directory belongs to the whole process. It is put back before the scratch
  // directory is removed and before the program directory is changed, so the loads below do not
  // depend on it.
  fs::current_path(before);
  win::SetProgramDirectory(scratch.string());
  // The file is found this time but is not a library, and this gives a different code from the 2
  // for one that was not found.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(LoadLibrary("BOGUS.DLL")), 11u);
  // The same file that was refused above loads once its directory counts as the program's own.
  EXPECT_GT(reinterpret_cast<std::uintptr_t>(LoadLibrary("CWDONLY.DLL")), HINSTANCE_ERROR);
  win::SetProgramDirectory("");
  fs::remove_all(scratch);
}

TEST_F(ServicesTest, TheProgramsOwnStringsLoadThroughItsInstance) {
  static const KvStringResource strings[] = {{9005, "Cannot register the window class."}};
  // The second argument is the number of entries in the table.
  win::RegisterProgramStrings(strings, 1);
  char buffer[64];
  EXPECT_GT(LoadString(win::ProgramInstance(), 9005, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Cannot register the window class.");
}

// ---- global memory ----------------------------------------------------------------------------

TEST_F(ServicesTest, GlobalBlocksAreZeroedCountLocksAndFailOnDemand) {
  // No zeroing flag is passed, yet all 300 bytes are expected to be zero.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 300);
  ASSERT_NE(block, nullptr);
  EXPECT_LT(reinterpret_cast<std::uintptr_t>(block), 0x10000u) << "a handle fits in a 16-bit field";
  auto* bytes = static_cast<BYTE*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::count(bytes, bytes + 300, 0), 300);
  EXPECT_EQ(GlobalLock(block), bytes) << "the block does not move";
  // The low byte of the flags is the lock count, 2 after the two locks above.
  EXPECT_EQ(GlobalFlags(block), 2u | GMEM_DDESHARE);
  // The result says whether the block is still locked: going from 2 to 1 gives TRUE and from 1 to
  // 0 gives FALSE, which here is not a failure.
  EXPECT_TRUE(GlobalUnlock(block));
  EXPECT_FALSE(GlobalUnlock(block));
  EXPECT_EQ(GlobalSize(block), 300u);
  EXPECT_EQ(GlobalHandle(bytes), block);
  // Success is a null result, and failure returns the handle that was passed in.
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block) << "freeing twice fails";

  // Counting starts with this call, so the first allocation after it works, the second fails and
  // the third works again. This lets a test aim a shortage at one chosen allocation.
  win::FailGlobalAllocAt(2);
  HGLOBAL first = GlobalAlloc(GPTR, 10);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(GlobalAlloc(GPTR, 10), nullptr) << "the second allocation fails";
  EXPECT_NE(GlobalAlloc(GPTR, 10), nullptr) << "and only that one";
  EXPECT_EQ(GlobalAlloc(GPTR, 0), nullptr);
}

// ---- directory lists --------------------------------------------------------------------------

TEST_F(ServicesTest, DirectoryListShowsFilesDirectoriesAndDrivesAndTheSelectionReadsBack) {
  fs::path root = fs::temp_directory_path() / ("kv_win_dir_" + std::to_string(getpid()));
  fs::remove_all(root);
  fs::path packages = root / "drives" / "C" / "KELVAN" / "PACKAGES";
  fs::create_directories(packages / "SUB");
  std::ofstream(packages / "KR0001.JCF") << "x";
  std::ofstream(packages / "LIST1.SDF") << "x";
  setenv("KV_WORKSTATION", root.c_str(), 1);

  RegisterAllControls();
  HWND dialog = CreateDialog(win::ProgramInstance(), "DLG_ALL", nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> BOOL { return m == WM_INITDIALOG; });
  // This must be a writable array, because DlgDirList cuts the path off and leaves the pattern in
  // it.
  char searchSpec[64] = "C:\\KELVAN\\PACKAGES\\*.JCF";
  ASSERT_TRUE(DlgDirList(dialog, searchSpec, ID_SORTED_LIST, ID_STATIC, DDL_DIRECTORY | DDL_DRIVES));
  EXPECT_STREQ(searchSpec, "*.JCF") << "the pattern is left in the searchSpec";
  char text[64];
  GetDlgItemText(dialog, ID_STATIC, text, sizeof text);
  EXPECT_STREQ(text, "c:\\kelvan\\packages");
  std::vector<std::string> entries;
  HWND list = GetDlgItem(dialog, ID_SORTED_LIST);
  for (int i = 0; i < SendMessage(list, LB_GETCOUNT, 0, 0); ++i) {
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    entries.push_back(text);
  }
  // LIST1.SDF does not match the pattern and is left out, while directories and drives are added
  // by their flags whatever the pattern. The order fits a comparison in upper case: 'K' (0x4B)
  // comes before '[' (0x5B), but 'k' (0x6B) would come after it.
  EXPECT_EQ(entries, (std::vector<std::string>{"kr0001.jcf", "[-c-]", "[..]", "[sub]"})) << "sorted as the box sorts";

  struct {
    const char* item;
    BOOL directory;
    const char* selected;
  } const picks[] = {{"[sub]", TRUE, "sub\\"}, {"[-c-]", TRUE, "c:"}, {"kr0001.jcf", FALSE, "kr0001.jcf"}, {"[..]", TRUE, "..\\"}};
  for (const auto& pick : picks) {
    // The start index -1 makes the search begin at the top of the list, wherever the previous pick
    // was.
    SendMessage(list, LB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(pick.item));
    char chosen[4];  // room for 3: the name is cut
    EXPECT_EQ(DlgDirSelectEx(dialog, text, sizeof text, ID_SORTED_LIST), pick.directory) << pick.item;
    EXPECT_STREQ(text, pick.selected);
    DlgDirSelectEx(dialog, chosen, sizeof chosen, ID_SORTED_LIST);
    // "sub\" has four characters and is cut to "sub", losing its backslash, while "c:" fits whole.
    EXPECT_EQ(std::strlen(chosen), std::min<std::size_t>(3, std::strlen(pick.selected)));
  }
  char bad[64] = "C:\\NOWHERE\\*.*";
  // A directory that does not exist makes the call fail. The control id 0 means that no control is
  // to show the path.
  EXPECT_FALSE(DlgDirList(dialog, bad, ID_SORTED_LIST, 0, 0));
  DestroyWindow(dialog);
  unsetenv("KV_WORKSTATION");
  fs::remove_all(root);
}

// ---- text metrics -----------------------------------------------------------------------------

TEST_F(ServicesTest, TheDefaultFontMeasuresEightPixelsACharacter) {
  HDC dc = GetDC(nullptr);
  // A count of -1 measures up to the terminating zero. The text has 19 characters, so the low word
  // is 19 * 8 = 152 and the high word is the height, 16.
  EXPECT_EQ(GetTextExtent(dc, "REPLACE:  C:\\X -> Y", -1), static_cast<DWORD>(MAKELONG(19 * 8, 16)));
  // Three of the six characters are measured, which gives 3 * 8 = 24.
  EXPECT_EQ(LOWORD(GetTextExtent(dc, "abcdef", 3)), 24);
  TEXTMETRIC metrics;
  ASSERT_TRUE(GetTextMetrics(dc, &metrics));
  EXPECT_EQ(metrics.tmAveCharWidth, 8);
  EXPECT_EQ(metrics.tmHeight, 16);
  ReleaseDC(nullptr, dc);
  EXPECT_FALSE(GetTextMetrics(dc, &metrics)) << "a released context measures nothing";
}

}  // namespace
