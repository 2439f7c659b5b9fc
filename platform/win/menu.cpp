// Menus: menu bars and popups from templates or built by calls, item states, the system menu, and
// the tracking of a pick (initialisation messages, WM_ENTERIDLE while open, keys, the command).
//
// Invariants: a menu handle names one live menu; destroying a menu destroys its popups; a command
// is found depth-first through the popups; a disabled or grayed item is never picked.
#include <algorithm>
#include <cstring>

#include "platform/win/core.h"

namespace win::detail {

namespace {

// Keeps menus as entries in the core's table, where a popup item holds the handle of another
// entry. Calls that take an item with flags resolve it through FindItem, by position in the given
// menu or by command anywhere below it, and act on the menu that really holds it. Item changes end
// in MenuChanged, which tells the observer which windows are affected. PickMenuCommand plays a
// whole pick on such a tree: it sends the opening messages, consumes queued input while the menu
// is open and posts the command at the end.
TMenuEntry* FindMenu(HMENU menu) {
  auto& menus = Core().menus;
  auto it = menus.find(HandleToWord(menu));
  return it != menus.end() ? it->second.get() : nullptr;
}

// Numbers run from 1 to 0xFFFE and then start over, so neither 0, the null handle, nor 0xFFFF is
// given out. The loop tries each number once; null means that all are in use. A destroyed menu's
// number comes back only after the counter has gone round.
HMENU NewMenu(bool popup) {
  TCore& core = Core();
  for (int tries = 0; tries < 0xFFFE; ++tries) {
    WORD value = core.nextMenu;
    core.nextMenu = static_cast<WORD>(core.nextMenu == 0xFFFE ? 1 : core.nextMenu + 1);
    if (core.menus.count(value) == 0) {
      auto entry = std::make_unique<TMenuEntry>();
      entry->isPopup = popup;
      core.menus[value] = std::move(entry);
      return WordToHandle<HMENU>(value);
    }
  }
  return nullptr;
}

// The item of a command (depth-first) or at a position, with the menu that holds it.
struct TItemRef {
  TMenuEntry* menu = nullptr;
  HMENU handle = nullptr;
  std::size_t index = 0;
};

// An item that opens a popup is searched through, never matched by its own id. The depth limit
// ends the search if a menu has been put inside itself. `out` is written only on success.
bool FindCommand(HMENU menu, UINT id, TItemRef& out, int depth = 0) {
  TMenuEntry* entry = FindMenu(menu);
  if (entry == nullptr || depth > 16) return false;
  for (std::size_t i = 0; i < entry->items.size(); ++i) {
    TMenuItem& item = entry->items[i];
    if (item.popup != nullptr) {
      if (FindCommand(item.popup, id, out, depth + 1)) return true;
    } else if (!(item.flags & MF_SEPARATOR) && item.id == id) {
      out = TItemRef{entry, menu, i};
      return true;
    }
  }
  return false;
}

// By position only the given menu counts; by command the item may lie in a popup below it, so
// `out.menu` can differ from the entry of `menu`.
bool FindItem(HMENU menu, UINT position, UINT flags, TItemRef& out) {
  if (flags & MF_BYPOSITION) {
    TMenuEntry* entry = FindMenu(menu);
    if (entry == nullptr || position >= entry->items.size()) return false;
    out = TItemRef{entry, menu, position};
    return true;
  }
  return FindCommand(menu, position, out);
}

bool Contains(HMENU tree, HMENU menu, int depth = 0) {
  if (tree == menu) return true;
  TMenuEntry* entry = FindMenu(tree);
  if (entry == nullptr || depth > 16) return false;
  for (const TMenuItem& item : entry->items)
    if (item.popup != nullptr && Contains(item.popup, menu, depth + 1)) return true;
  return false;
}

// Windows are collected first and notified afterwards, so an observer that creates or destroys
// windows cannot disturb the walk over the table. A change in a nested popup still reaches its
// window, since Contains looks down the tree.
void MenuChanged(HMENU menu) {
  TWindowObserver* observer = Core().observer;
  if (observer == nullptr) return;
  std::vector<HWND> owners;
  for (auto& [key, entry] : Core().windows)
    if ((entry->menu != nullptr && IsTopLevel(*entry) && Contains(entry->menu, menu)) ||
        (entry->systemMenu != nullptr && Contains(entry->systemMenu, menu)))
      owners.push_back(entry->handle);
  for (HWND owner : owners) observer->OnMenuChanged(owner);
}

HMENU BuildFrom(const std::vector<win::MenuItemTemplate>& items, bool popup) {
  HMENU menu = NewMenu(popup);
  if (menu == nullptr) return nullptr;
  for (const win::MenuItemTemplate& item : items) {
    TMenuItem made;
    made.text = item.text;
    made.id = item.id;
    made.flags = item.flags & ~MF_POPUP;
    if (!item.popup.empty() || (item.flags & MF_POPUP)) {
      made.popup = BuildFrom(item.popup, true);
      made.id = 0;
      if (made.popup == nullptr) {
        // Also destroys the popups already attached to the half-built menu, so a failure leaves
        // nothing behind.
        DestroyMenuTree(menu);
        return nullptr;
      }
    }
    FindMenu(menu)->items.push_back(made);
  }
  return menu;
}

// `insert` chooses between adding and replacing. MENU_ITEM_NOT_FOUND as the position means the end
// of `menu`, and so does an insert whose target is not found; a replacement without a target
// fails. A popup must be a live menu.
bool SetItem(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text, bool insert) {
  TMenuEntry* entry = FindMenu(menu);
  if (entry == nullptr) return false;
  TMenuItem item;
  item.flags = flags & ~(MF_POPUP | MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
  if (flags & MF_POPUP) {
    item.popup = reinterpret_cast<HMENU>(idOrPopup);
    if (FindMenu(item.popup) == nullptr) return false;
  } else {
    item.id = static_cast<UINT>(idOrPopup & 0xFFFF);
  }
  if (!(flags & MF_SEPARATOR) && text != nullptr) item.text = text;
  if (!insert) {
    TItemRef ref;
    if (!FindItem(menu, position, flags, ref)) return false;
    ref.menu->items[ref.index] = item;
  } else if (position == MENU_ITEM_NOT_FOUND) {
    entry->items.push_back(item);
  } else {
    TItemRef ref;
    if (!FindItem(menu, position, flags, ref)) {
      entry->items.push_back(item);
    } else {
      ref.menu->items.insert(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index), item);
    }
  }
  MenuChanged(menu);
  return true;
}

// Reduces a label to what the user reads, without shortcut text: "&Close\tAlt+F4" becomes "Close".
std::string Plain(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') break;
    if (c != '&') out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace

// The popup handles are copied out before the erase frees the item list. The entry goes before its
// popups, so a menu that contains itself is not found a second time and the recursion ends.
void DestroyMenuTree(HMENU menu) {
  TMenuEntry* entry = FindMenu(menu);
  if (entry == nullptr) return;
  std::vector<HMENU> popups;
  for (const TMenuItem& item : entry->items)
    if (item.popup != nullptr) popups.push_back(item.popup);
  Core().menus.erase(HandleToWord(menu));
  for (HMENU popup : popups) DestroyMenuTree(popup);
}

HMENU CreateSystemMenu() {
  HMENU menu = NewMenu(true);
  static const struct {
    const char* text;
    UINT id;
  } items[] = {{"&Restore", SC_RESTORE}, {"&Move", SC_MOVE},         {"&Size", SC_SIZE},
               {"Mi&nimize", SC_MINIMIZE}, {"Ma&ximize", SC_MAXIMIZE}, {"", 0},
               {"&Close\tAlt+F4", SC_CLOSE}, {"", 0},                 {"S&witch To...\tCtrl+Esc", SC_TASKLIST}};
  for (const auto& item : items)
    FindMenu(menu)->items.push_back(TMenuItem{item.text, item.id, item.id == 0 ? UINT(MF_SEPARATOR) : 0u, nullptr});
  return menu;
}

void ResetMenus() {
  Core().menus.clear();
  Core().nextMenu = 1;
}

}  // namespace win::detail

using namespace win::detail;

HMENU LoadMenu(HINSTANCE, LPCSTR menuName) {
  const win::MenuTemplate* tpl = win::FindMenuTemplate(win::ResourceNameOf(menuName));
  if (tpl == nullptr) return nullptr;
  std::vector<win::MenuItemTemplate> items = tpl->items;
  return BuildFrom(items, false);
}

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu) {
  if (FindMenu(menu) == nullptr) return FALSE;
  // The windows let go of the menu first; otherwise they would keep a handle whose number may
  // later name another menu.
  for (auto& [key, entry] : Core().windows)
    if (entry->menu == menu && IsTopLevel(*entry)) entry->menu = nullptr;
  DestroyMenuTree(menu);
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  return SetItem(menu, MENU_ITEM_NOT_FOUND, flags & ~MF_BYPOSITION, idOrPopup, text, true) ? TRUE : FALSE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  return SetItem(menu, position, flags, idOrPopup, text, true) ? TRUE : FALSE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  return SetItem(menu, position, flags, idOrPopup, text, false) ? TRUE : FALSE;
}

// A popup on the removed item is only detached: it stays alive and can be attached again, whereas
// DeleteMenu destroys it.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  TItemRef ref;
  if (!FindItem(menu, position, flags, ref)) return FALSE;
  ref.menu->items.erase(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index));
  MenuChanged(menu);
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  TItemRef ref;
  if (!FindItem(menu, position, flags, ref)) return FALSE;
  HMENU popup = ref.menu->items[ref.index].popup;
  ref.menu->items.erase(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index));
  if (popup != nullptr) DestroyMenuTree(popup);
  MenuChanged(menu);
  return TRUE;
}

namespace {
// Sets the bits of mask in an item's state to those of flags; the previous bits.
UINT ChangeItemState(HMENU menu, UINT item, UINT flags, UINT mask) {
  TItemRef ref;
  if (!FindItem(menu, item, flags, ref)) return MENU_ITEM_NOT_FOUND;
  UINT& state = ref.menu->items[ref.index].flags;
  UINT previous = state & mask;
  // Only the masked bits change, so addressing bits in `flags` do not get into the state. For a
  // checked and grayed item (0x09), EnableMenuItem with 0 leaves 0x08 and returns 0x01.
  state = (state & ~mask) | (flags & mask);
  MenuChanged(menu);
  return previous;
}
}  // namespace

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) { return ChangeItemState(menu, item, flags, MF_GRAYED | MF_DISABLED); }
UINT CheckMenuItem(HMENU menu, UINT item, UINT flags) { return ChangeItemState(menu, item, flags, MF_CHECKED); }

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  TItemRef ref;
  if (!FindItem(menu, item, flags, ref)) return MENU_ITEM_NOT_FOUND;
  const TMenuItem& found = ref.menu->items[ref.index];
  if (found.popup != nullptr) {
    TMenuEntry* popup = FindMenu(found.popup);
    UINT count = popup != nullptr ? static_cast<UINT>(popup->items.size()) : 0;
    // A popup with three items and no state bits gives 0x0310: the count in the high byte,
    // MF_POPUP (0x10) in the low one.
    return (count << 8) | (found.flags & 0xFF) | MF_POPUP;
  }
  return found.flags & 0xFFFF;
}

int GetMenuItemCount(HMENU menu) {
  TMenuEntry* entry = FindMenu(menu);
  return entry != nullptr ? static_cast<int>(entry->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
  TMenuEntry* entry = FindMenu(menu);
  if (entry == nullptr || position < 0 || static_cast<std::size_t>(position) >= entry->items.size())
    return MENU_ITEM_NOT_FOUND;
  const TMenuItem& item = entry->items[static_cast<std::size_t>(position)];
  return item.popup != nullptr ? MENU_ITEM_NOT_FOUND : item.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  TMenuEntry* entry = FindMenu(menu);
  if (entry == nullptr || position < 0 || static_cast<std::size_t>(position) >= entry->items.size()) return nullptr;
  return entry->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int room, UINT flags) {
  TItemRef ref;
  if (!FindItem(menu, item, flags, ref)) return CopyToBuffer("", buffer, room);
  return CopyToBuffer(ref.menu->items[ref.index].text, buffer, room);
}

HMENU GetMenu(HWND window) {
  TWindowEntry* entry = Find(window);
  return entry != nullptr && IsTopLevel(*entry) ? entry->menu : nullptr;
}

// The previous menu is detached, not destroyed, so the program can set it again later. A null menu
// takes the bar away.
BOOL SetMenu(HWND window, HMENU menu) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr || !IsTopLevel(*entry)) return FALSE;
  if (menu != nullptr && FindMenu(menu) == nullptr) return FALSE;
  entry->menu = menu;
  if (Core().observer != nullptr) Core().observer->OnMenuChanged(window);
  return TRUE;
}

BOOL DrawMenuBar(HWND window) {
  if (Find(window) == nullptr) return FALSE;
  if (Core().observer != nullptr) Core().observer->OnMenuChanged(window);
  return TRUE;
}

// A revert discards the program's changes by destroying the system menu and building a new one if
// the window has WS_SYSMENU. It returns null even then, so the new handle takes a second call.
HMENU GetSystemMenu(HWND window, BOOL revert) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return nullptr;
  if (revert) {
    if (entry->systemMenu != nullptr) DestroyMenuTree(entry->systemMenu);
    entry->systemMenu = (entry->style & WS_SYSMENU) ? CreateSystemMenu() : nullptr;
    return nullptr;
  }
  return entry->systemMenu;
}

namespace win {

MenuPick PickMenuCommand(HWND window, UINT command) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return MenuPick::Missing;
  HMENU bar = entry->menu;
  bool system = false;
  TItemRef ref;
  // The window's own menu is searched first, so an id found in both is taken from there and not
  // from the system menu.
  if (bar == nullptr || !FindCommand(bar, command, ref)) {
    if (entry->systemMenu == nullptr || !FindCommand(entry->systemMenu, command, ref)) return MenuPick::Missing;
    bar = entry->systemMenu;
    system = true;
  }
  HMENU popup = ref.handle;

  SendMessage(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  if (popup != bar || system) {
    // The position is that of the top-level item leading to the command: 2 for a command in a
    // popup nested under the third item. For a command directly in the system menu it stays 0.
    int position = 0;
    if (TMenuEntry* top = FindMenu(bar))
      for (std::size_t i = 0; i < top->items.size(); ++i)
        if (top->items[i].popup != nullptr && Contains(top->items[i].popup, popup)) position = static_cast<int>(i);
    SendMessage(window, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(position, system ? 1 : 0));
  }
  // Handlers of the messages above may destroy the window or rebuild the menu, so both are looked
  // up again. The state bits are read after that, which lets a handler enable or gray the item
  // just in time.
  if (Find(window) == nullptr || !FindCommand(bar, command, ref)) return MenuPick::Missing;
  UINT flags = ref.menu->items[ref.index].flags;
  SendMessage(window, WM_MENUSELECT, command, MAKELPARAM(flags, HandleToWord(popup)));

  // The menu is open: the owner hears that the menu waits, and keys posted meanwhile go to it.
  bool decided = false;
  bool picked = true;
  SendMessage(window, WM_ENTERIDLE, MSGF_MENU, MAKELPARAM(HandleToWord(popup), 0));
  MSG msg;
  // If the messages run out with neither Return nor Escape, the pick stands. Other keys are
  // swallowed so that the window does not take them as ordinary input.
  while (!decided && RetrieveMessage(&msg, nullptr, 0, 0, true)) {
    if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
      if (msg.wParam == VK_RETURN) decided = true;
      if (msg.wParam == VK_ESCAPE) {
        decided = true;
        picked = false;
      }
      continue;
    }
    if (msg.message == WM_KEYUP || msg.message == WM_CHAR || msg.message == WM_SYSKEYUP || msg.message == WM_SYSCHAR)
      continue;
    if (msg.message == WM_QUIT) {
      // The quit is posted again so that the program's own message loop still sees it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      picked = false;
      break;
    }
    DispatchMessage(&msg);
  }
  if (Find(window) == nullptr) return MenuPick::Missing;
  // By Windows convention these values say that the menu has closed; a cancelled pick sends them
  // too.
  SendMessage(window, WM_MENUSELECT, 0, MAKELPARAM(0xFFFF, 0));
  if (!picked) return MenuPick::Closed;
  // Tested last, so a grayed item still goes through the whole message sequence and only the
  // command is withheld.
  if (flags & (MF_GRAYED | MF_DISABLED)) return MenuPick::Disabled;
  // Posted, not sent: the command waits in the queue until messages are next retrieved, after this
  // function has returned.
  PostMessage(window, system ? WM_SYSCOMMAND : WM_COMMAND, command, 0);
  return MenuPick::Picked;
}

// Follows a path such as "File>Open" label by label: a part before ">" must open a popup and the
// last must be a command, otherwise the result is 0. Both sides go through Plain, so "&" and
// shortcut text do not matter, but a space after ">" does, because only trailing spaces are cut.
UINT FindMenuCommand(HMENU menu, std::string_view path) {
  std::string rest(path);
  HMENU current = menu;
  for (;;) {
    std::size_t cut = rest.find('>');
    std::string part = Plain(rest.substr(0, cut));
    TMenuEntry* entry = FindMenu(current);
    if (entry == nullptr) return 0;
    const TMenuItem* found = nullptr;
    for (const TMenuItem& item : entry->items)
      if (!(item.flags & MF_SEPARATOR) && dos::EqualsIgnoreCase(Plain(item.text), part)) {
        found = &item;
        break;
      }
    if (found == nullptr) return 0;
    if (cut == std::string::npos) return found->popup == nullptr ? found->id : 0;
    if (found->popup == nullptr) return 0;
    current = found->popup;
    rest = rest.substr(cut + 1);
  }
}

}  // namespace win
