// Drawing as the programs see it: what a window's paint records, the fixed font table and the
// objects' lifetimes, the font files a program adds, and owner-drawn list boxes' messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/win/drawing.h"
#include "platform/win/tests/message_log.h"

namespace {

using namespace wintest;
namespace fs = std::filesystem;

// Windows, device contexts and list boxes are drawn on with ordinary GDI calls, and the tests read
// back what was recorded or realized. PaintedProc draws one fixed picture that the paint test
// checks entry by entry. OwnerProc answers an owner-drawn list box and appends what it receives to
// the shared log in ItemMessages. Expect compares that log and empties it, so a call covers what
// was sent since the log was last emptied. The font file test works on a temporary drive tree that
// it builds and removes itself.
class DrawingTest : public TWindowTest {};

using Texts = std::vector<std::string>;

// ---- a painted window ---------------------------------------------------------------------------

LRESULT CALLBACK PaintedProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  // The first entry of the record. After a full invalidation rcPaint is the whole client area,
  // which the test checks by its bottom edge.
  FillRect(dc, &paint.rcPaint, reinterpret_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  // A negative height asks for the height of the characters, a positive one for that of the cell.
  // So -12 can be met by a font whose cell is 13 high.
  HFONT font = CreateFont(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FIXED_PITCH | FF_MODERN, "Courier");
  HFONT old = SelectObject(dc, font);
  // The colour belongs to the device context and not to the font, so "Lists" further down is drawn
  // in it as well, though in another font.
  SetTextColor(dc, RGB(0, 0, 128));
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 10, 4, "Packages", 8);
  // The old font goes back first, because DeleteObject refuses an object that is still selected.
  // The pen below is handled in the same order.
  SelectObject(dc, old);
  DeleteObject(font);
  TextOut(dc, 10, 30, "Lists", 5);
  // Moves the position without recording anything; LineTo makes the entry. That gives five in all:
  // the fill, two texts, the line and the rectangle.
  MoveTo(dc, 0, 24);
  LineTo(dc, 200, 24);
  // Created after the line was drawn, so the line has the default black pen and the rectangle this
  // red one.
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
  HPEN oldPen = SelectObject(dc, pen);
  SelectObject(dc, reinterpret_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
  Rectangle(dc, 5, 50, 105, 80);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
  EndPaint(window, &paint);
  return 0;
}

HWND MakePainted() {
  WNDCLASS wc;
  wc.lpfnWndProc = PaintedProc;
  wc.lpszClassName = "Painted";
  RegisterClass(&wc);
  return CreateWindow("Painted", "Painted", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 240, 120, nullptr, nullptr,
                      nullptr, nullptr);
}

TEST_F(DrawingTest, APaintRecordsWhatWasDrawnWithFontsColoursAndModesAndTheNextPaintReplacesIt) {
  HWND window = MakePainted();
  // Sends WM_PAINT directly to the window procedure, so the record is complete on return and no
  // message loop is needed.
  UpdateWindow(window);
  const win::DrawingRecord* drawing = win::WindowDrawing(window);
  ASSERT_NE(drawing, nullptr);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(drawing->bounds.right, client.right);

  // Refers into the window's record, so it is read before anything more is drawn. The later checks
  // ask WindowDrawing again.
  const auto& e = drawing->entries;
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].kind, win::DrawKind::Fill);
  EXPECT_EQ(e[0].color, RGB(192, 192, 192));
  EXPECT_EQ(e[0].rect.bottom, client.bottom);

  EXPECT_EQ(e[1].kind, win::DrawKind::Text);
  EXPECT_EQ(e[1].font.face, "Courier");
  EXPECT_EQ(e[1].font.height, 13) << "the 10-point size is the largest whose characters fit in 12";
  EXPECT_EQ(e[1].font.weight, FW_BOLD);
  EXPECT_EQ(e[1].color, RGB(0, 0, 128));
  EXPECT_FALSE(e[1].opaque);
  EXPECT_EQ(e[2].font.face, "System") << "the old font is back";
  EXPECT_EQ(e[2].color, RGB(0, 0, 128)) << "colours stay until changed";

  EXPECT_EQ(e[3].kind, win::DrawKind::Line);
  EXPECT_EQ(e[3].from.y, 24);
  EXPECT_EQ(e[3].to.x, 200);
  // Text colour does not affect lines: this is the default pen, although the text colour was set
  // to blue.
  EXPECT_EQ(e[3].color, RGB(0, 0, 0));
  EXPECT_EQ(e[4].kind, win::DrawKind::Rectangle);
  EXPECT_EQ(e[4].color, RGB(255, 0, 0));
  EXPECT_EQ(e[4].penWidth, 2);
  EXPECT_FALSE(e[4].opaque) << "the null brush leaves the inside";
  EXPECT_EQ(win::TextsOf(*drawing), (Texts{"10,4:Packages", "10,30:Lists"}));

  HDC dc = GetDC(window);
  TextOut(dc, 0, 90, "extra", 5);
  ReleaseDC(window, dc);
  EXPECT_EQ(win::TextsOf(*win::WindowDrawing(window)), (Texts{"10,4:Packages", "10,30:Lists", "0,90:extra"}))
      << "GetDC adds to the paint";

  // The whole client area is invalidated, so PaintedProc draws its full picture again. The record
  // goes from six entries, "extra" included, back to five.
  InvalidateRect(window, nullptr, TRUE);
  UpdateWindow(window);
  EXPECT_EQ(win::WindowDrawing(window)->entries.size(), 5u) << "a new paint replaces everything";
  // Stock objects are not counted, so after two paints the count returns to 0 if both fonts and
  // both pens were deleted.
  EXPECT_EQ(win::GdiObjectCount(), 0) << "the paint's font and pen were freed";
}

// ---- fonts --------------------------------------------------------------------------------------

TEST_F(DrawingTest, FontsRealizeFromTheFixedTableOnScreenAndPrinter) {
  HDC screen = GetDC(nullptr);
  // An information context is enough here, as the printer is measured and not printed on.
  HDC printer = CreateIC("GENPRN", "Generic", "LPT1:", nullptr);
  ASSERT_NE(printer, nullptr);
  struct {
    const char* what;
    bool onPrinter;
    int stock;  // -1: the logical font below
    // What CreateFont is asked for; a 0 leaves the choice to the font table. A height between two
    // sizes takes the lower one: 19 gives the Helv of 16, since the next is 20.
    int height, width, weight;
    BYTE pitch;
    const char* face;
    const char* realizedFace;
    // What the device context must report once the font is selected.
    int realizedHeight, aveWidth, externalLeading, realizedWeight;
  } cases[] = {
      {"the screen's default", false, SYSTEM_FONT, 0, 0, 0, 0, "", "System", 16, 8, 0, FW_BOLD},
      {"the fixed system font", false, SYSTEM_FIXED_FONT, 0, 0, 0, 0, "", "Fixedsys", 15, 8, 0, FW_NORMAL},
      {"the OEM font", false, OEM_FIXED_FONT, 0, 0, 0, 0, "", "Terminal", 12, 8, 0, FW_NORMAL},
      {"the variable ANSI font", false, ANSI_VAR_FONT, 0, 0, 0, 0, "", "Helv", 13, 6, 0, FW_NORMAL},
      {"a face by another name", false, -1, 16, 0, 0, 0, "MS Sans Serif", "Helv", 16, 7, 0, FW_NORMAL},
      {"a cell height between sizes", false, -1, 19, 0, 0, 0, "helv", "Helv", 16, 7, 0, FW_NORMAL},
      {"a character height", false, -1, -16, 0, 0, 0, "Helv", "Helv", 20, 9, 0, FW_NORMAL},
      {"smaller than every size", false, -1, 4, 0, 0, 0, "Courier", "Courier", 13, 8, 0, FW_NORMAL},
      {"a stretched width", false, -1, 13, 10, 0, 0, "Courier", "Courier", 13, 10, 0, FW_NORMAL},
      {"an unknown fixed face", false, -1, 16, 0, 0, FIXED_PITCH, "Nowhere Mono", "Courier", 16, 9, 0, FW_NORMAL},
      {"an unknown variable face", false, -1, 0, 0, FW_NORMAL, VARIABLE_PITCH, "Nowhere", "System", 16, 8, 0, FW_NORMAL},
      {"the printer's default", true, SYSTEM_FONT, 0, 0, 0, 0, "", "Courier", 50, 30, 0, FW_NORMAL},
      {"a printer size", true, -1, 42, 0, 0, 0, "Courier", "Courier", 42, 25, 0, FW_NORMAL},
      {"a screen face on the printer", true, -1, 0, 0, 0, 0, "Helv", "Courier", 50, 30, 0, FW_NORMAL},
  };
  for (const auto& c : cases) {
    HDC dc = c.onPrinter ? printer : screen;
    // Stays null for stock fonts, which were not created here and are not deleted at the end of
    // the round.
    HFONT made = nullptr;
    if (c.stock >= 0) {
      SelectObject(dc, GetStockObject(c.stock));
    } else {
      made = CreateFont(c.height, c.width, 0, 0, c.weight, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, c.pitch, c.face);
      SelectObject(dc, made);
    }
    TEXTMETRIC tm;
    // Stops the test on failure, because the checks below would read metrics that were not filled
    // in.
    ASSERT_TRUE(GetTextMetrics(dc, &tm)) << c.what;
    char face[LF_FACESIZE];
    GetTextFace(dc, sizeof face, face);
    EXPECT_STREQ(face, c.realizedFace) << c.what;
    EXPECT_EQ(tm.tmHeight, c.realizedHeight) << c.what;
    EXPECT_EQ(tm.tmAveCharWidth, c.aveWidth) << c.what;
    EXPECT_EQ(tm.tmExternalLeading, c.externalLeading) << c.what;
    EXPECT_EQ(tm.tmWeight, c.realizedWeight) << c.what;
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << c.what;
    // The width is in the low word and the height in the high word. The text is 12 characters and
    // 3 blanks, so the System font gives 15 * 8 = 120 wide and 16 high, and the printer's default
    // 15 * 30 = 450 and 50.
    EXPECT_EQ(GetTextExtent(dc, "Distrib Time   ", 15), static_cast<DWORD>(MAKELONG(15 * c.aveWidth, c.realizedHeight)))
        << c.what << ": trailing blanks count";
    // Takes the made font out of the device context, as DeleteObject would otherwise fail below.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if (made != nullptr) {
      EXPECT_TRUE(DeleteObject(made));
    }
  }
  // The 30 is the average width of the printer's default font in the table above.
  EXPECT_EQ(GetDeviceCaps(printer, HORZRES) / 30, 80) << "the printer's default font gives 80 columns";
  // A context from CreateIC is deleted, while one from GetDC is released.
  DeleteDC(printer);
  ReleaseDC(nullptr, screen);
}

TEST_F(DrawingTest, ObjectsAreFreedByDeleteObjectButNotWhileSelectedAndStockObjectsStay) {
  HDC dc = GetDC(nullptr);
  HFONT font = CreateFont(16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Courier");
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  // Holds only if earlier tests in this process deleted what they created, since the count covers
  // the whole process.
  EXPECT_EQ(win::GdiObjectCount(), 2);
  // SelectObject returns what was selected before, which for a fresh screen context is the System
  // font. It is kept so that it can be put back.
  HFONT old = SelectObject(dc, font);
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(old), GetStockObject(SYSTEM_FONT));
  EXPECT_FALSE(DeleteObject(font)) << "a selected font stays";
  EXPECT_EQ(SelectObject(dc, old), font);
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(font)) << "once only";
  EXPECT_EQ(SelectObject(dc, font), nullptr) << "a freed font cannot be selected";
  // The brush was not selected anywhere, so it can be deleted at once.
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(win::GdiObjectCount(), 0);
  // Deleting a stock object reports success but frees nothing, as the next line shows.
  EXPECT_TRUE(DeleteObject(GetStockObject(SYSTEM_FONT)));
  EXPECT_NE(SelectObject(dc, GetStockObject(SYSTEM_FONT)), nullptr) << "a stock object survives DeleteObject";
  EXPECT_EQ(GetStockObject(9), nullptr);
  LOGFONT read;
  HFONT again = CreateFont(-9, 0, 0, 0, FW_BOLD, 1, 0, 0, 0, 0, 0, 0, 0, "Tms Rmn");
  // GetObject returns the number of bytes it copied. What comes back is the request, so the height
  // is still -9 and not that of a realized size.
  ASSERT_EQ(GetObject(reinterpret_cast<HGDIOBJ>(again), sizeof read, &read), static_cast<int>(sizeof read));
  EXPECT_EQ(read.lfHeight, -9);
  EXPECT_STREQ(read.lfFaceName, "Tms Rmn");
  DeleteObject(again);
  ReleaseDC(nullptr, dc);
}

TEST_F(DrawingTest, AFontFileIsAddedOnlyWhenItIsThere) {
  // The process ID keeps test processes that run at the same time out of each other's directories.
  fs::path root = fs::temp_directory_path() / ("kv_win_fonts_" + std::to_string(getpid()));
  // Removes what an interrupted run with the same process ID may have left.
  fs::remove_all(root);
  fs::create_directories(root / "drives" / "C" / "KELVAN");
  // The unnamed stream is closed at the end of the statement, so the file is complete before it is
  // looked for. Its content is no real font: being there is enough for AddFontResource.
  std::ofstream(root / "drives" / "C" / "KELVAN" / "BORTE__0.FON") << "font";
  fs::create_directories(root / "drives" / "C" / "WINDOWS" / "SYSTEM");
  std::ofstream(root / "drives" / "C" / "WINDOWS" / "SYSTEM" / "SERIFE.FON") << "font";
  // Set before the reset, so that the DOS layer starts afresh with this tree as its drives.
  setenv("KV_WORKSTATION", root.c_str(), 1);
  dos::ResetForTests();

  EXPECT_EQ(AddFontResource("BORTE__0.FON"), 0) << "not in the current directory";
  ASSERT_EQ(dos::ChangeDirectory("C:\\KELVAN"), dos::DOS_OK);
  // The bare name is found now that the current directory holds the file, and its case does not
  // matter.
  EXPECT_EQ(AddFontResource("borte__0.fon"), 1);
  EXPECT_EQ(AddFontResource("C:\\KELVAN\\BORTE__0.FON"), 1);
  EXPECT_EQ(AddFontResource("SERIFE.FON"), 1) << "the system directory is searched";
  EXPECT_EQ(AddFontResource("C:\\KELVAN\\NONE.FON"), 0);
  EXPECT_EQ(AddFontResource(""), 0);
  EXPECT_TRUE(RemoveFontResource("SERIFE.FON"));
  EXPECT_FALSE(RemoveFontResource("SERIFE.FON")) << "added once, removed once";

  // Unset before the reset, so later tests do not start with drives that the next line but one
  // removes.
  unsetenv("KV_WORKSTATION");
  dos::ResetForTests();
  fs::remove_all(root);
}

// ---- owner-drawn list boxes ---------------------------------------------------------------------

constexpr int LIST_ID = 300;

// One shape for the measure, delete and draw messages. Fields that a message does not have are
// logged as 0, so whole entries can be compared.
struct TItemMessage {
  UINT message;
  UINT itemID;
  UINT action;  // WM_DRAWITEM
  UINT state;   // WM_DRAWITEM
  // The edges of the item's rectangle, in the coordinates of the list box and not of the item.
  LONG top, bottom;
  DWORD data;

  bool operator==(const TItemMessage&) const = default;
};
// A window procedure has no test object to write to, so the log is shared through this function.
// It lives as long as the process, which is why the tests clear it first.
std::vector<TItemMessage>& ItemMessages() {
  static std::vector<TItemMessage> messages;
  return messages;
}
std::ostream& operator<<(std::ostream& out, const TItemMessage& m) {
  // Used by the test library when a comparison fails. The cast prints the ID for no item as -1 and
  // not as a huge number.
  return out << (m.message == WM_MEASUREITEM ? "MEASURE" : m.message == WM_DELETEITEM ? "DELETE" : "DRAW") << " item " << static_cast<int>(m.itemID)
             << " action " << m.action << " state " << m.state << " rows " << m.top << "-" << m.bottom << " data "
             << m.data;
}

// Answers a height of 20 (30 for the item of data 0x20), orders items by their data, and draws
// the item's text, inverting a selected item.
LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMPAREITEM) {
    auto* compare = reinterpret_cast<COMPAREITEMSTRUCT*>(lParam);
    // The new item has no place in the list yet, so it comes with -1 as its ID and its data in
    // itemData1.
    EXPECT_EQ(compare->itemID1, static_cast<UINT>(-1)) << "the new item";
    // A negative answer puts the new item first: 0x10 against 0x30 gives -1, so 0x10 goes before
    // it.
    return compare->itemData1 < compare->itemData2 ? -1 : compare->itemData1 > compare->itemData2 ? 1 : 0;
  }
  if (message == WM_DELETEITEM) {
    auto* item = reinterpret_cast<DELETEITEMSTRUCT*>(lParam);
    ItemMessages().push_back({message, item->itemID, 0, 0, 0, 0, item->itemData});
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    EXPECT_EQ(measure->CtlType, ODT_LISTBOX);
    EXPECT_EQ(measure->CtlID, static_cast<UINT>(LIST_ID));
    ItemMessages().push_back({message, measure->itemID, 0, 0, 0, 0, measure->itemData});
    // The height is handed back through the structure. One item is taller than the others, so a
    // wrong sum of heights shows in the rows below it.
    measure->itemHeight = measure->itemData == 0x20 ? 30 : 20;
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    EXPECT_EQ(draw->CtlID, static_cast<UINT>(LIST_ID));
    ItemMessages().push_back(
        {message, draw->itemID, draw->itemAction, draw->itemState, draw->rcItem.top, draw->rcItem.bottom, draw->itemData});
    if (draw->itemAction == ODA_DRAWENTIRE) {
      // Zeroed so that the text ends somewhere in a box without strings too, where LB_GETTEXT
      // copies the four bytes of the item's data.
      char text[64] = {};
      SendMessage(draw->hwndItem, LB_GETTEXT, draw->itemID, reinterpret_cast<LPARAM>(text));
      TextOut(draw->hDC, draw->rcItem.left + 2, draw->rcItem.top + 2, text, static_cast<int>(std::strlen(text)));
    }
    // Inverting twice restores the row, so ODA_SELECT inverts for selecting and deselecting alike.
    // A whole draw starts from a plain row and inverts it only if the item is selected.
    bool selectedWhole = draw->itemAction == ODA_DRAWENTIRE && (draw->itemState & ODS_SELECTED);
    if (draw->itemAction == ODA_SELECT || selectedWhole) InvertRect(draw->hDC, &draw->rcItem);
    return TRUE;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

HWND MakeOwner() {
  WNDCLASS wc;
  wc.lpfnWndProc = OwnerProc;
  wc.lpszClassName = "ListOwner";
  RegisterClass(&wc);
  return CreateWindow("ListOwner", "Events", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                      nullptr, nullptr);
}

HWND MakeList(HWND owner, DWORD style) {
  // For a child window the menu argument carries the control ID, which OwnerProc checks. The
  // height of 50 shows two rows of 20 and half of a third.
  return CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_NOTIFY | style, 0, 0, 200, 50, owner,
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(LIST_ID)), nullptr, nullptr);
}

void Expect(const std::vector<TItemMessage>& expected, const char* what) {
  EXPECT_EQ(ItemMessages(), expected) << what;
  // Emptied after the comparison, so the next call sees just what came later.
  ItemMessages().clear();
}

constexpr UINT ALL = ODA_DRAWENTIRE;
constexpr UINT SEL = ODA_SELECT;
constexpr UINT FOC = ODA_FOCUS;
// The item ID of a focus drawn in an empty box.
constexpr UINT NONE = static_cast<UINT>(-1);

TEST_F(DrawingTest, AFixedOwnerDrawnListMeasuresOnceAndDrawsVisibleItemsThenSelectionAndFocusChanges) {
  ItemMessages().clear();
  HWND owner = MakeOwner();
  HWND list = MakeList(owner, LBS_OWNERDRAWFIXED | LBS_HASSTRINGS);
  Expect({{WM_MEASUREITEM, 0, 0, 0, 0, 0, 0}}, "one measure at creation");
  for (const char* text : {"Daily backup", "Weekly report", "Monthly purge"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  Expect({}, "adding only marks the box for painting");
  UpdateWindow(list);
  Expect({{WM_DRAWITEM, 0, ALL, 0, 0, 20, 0}, {WM_DRAWITEM, 1, ALL, 0, 20, 40, 0}, {WM_DRAWITEM, 2, ALL, 0, 40, 60, 0}},
         "the paint draws every item that shows (the third in part)");
  // OwnerProc draws 2 right of and 2 below the corner of the row, and row 1 starts at 20, hence
  // 2,22.
  EXPECT_EQ(win::TextsOf(*win::ListItemDrawing(list, 1)), (Texts{"2,22:Weekly report"}));

  SetFocus(list);
  Expect({{WM_DRAWITEM, 0, FOC, ODS_FOCUS, 0, 20, 0}}, "the focus is drawn on the caret item");
  // Nothing was selected before, so no deselection is expected here. The first entry has state 0
  // because the focus flag is already off when that message is sent.
  SendMessage(list, WM_KV_CLICK, 1, 0);
  Expect({{WM_DRAWITEM, 0, FOC, 0, 0, 20, 0},
          {WM_DRAWITEM, 1, SEL, ODS_SELECTED | ODS_FOCUS, 20, 40, 0},
          {WM_DRAWITEM, 1, FOC, ODS_SELECTED | ODS_FOCUS, 20, 40, 0}},
         "a click moves the focus off, selects, and draws the focus on");
  // Item 1 is selected now, so its deselection comes between the loss of its focus and the
  // selection of item 2: four messages where the click made three.
  SendMessage(list, LB_SETCURSEL, 2, 0);
  Expect({{WM_DRAWITEM, 1, FOC, 0, 20, 40, 0},
          {WM_DRAWITEM, 1, SEL, 0, 20, 40, 0},
          {WM_DRAWITEM, 2, SEL, ODS_SELECTED | ODS_FOCUS, 40, 60, 0},
          {WM_DRAWITEM, 2, FOC, ODS_SELECTED | ODS_FOCUS, 40, 60, 0}},
         "the program's selection is drawn the same way");
  SetFocus(owner);
  Expect({{WM_DRAWITEM, 2, FOC, ODS_SELECTED, 40, 60, 0}}, "losing the focus draws it off");
  SetFocus(list);
  // The messages for the returning focus were covered above and are dropped.
  ItemMessages().clear();
  const win::DrawingRecord* item = win::ListItemDrawing(list, 1);
  ASSERT_NE(item, nullptr);
  // Focus messages left no entry, because OwnerProc draws nothing for ODA_FOCUS.
  ASSERT_EQ(item->entries.size(), 3u) << "the text, then the invert of its selection and of its deselection";
  EXPECT_EQ(item->entries[2].kind, win::DrawKind::Invert);
  EXPECT_EQ(item->bounds.top, 20);

  // The list still has the focus, which is why the paint that follows the three deletions draws a
  // focus on no item.
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  UpdateWindow(list);
  Expect({{WM_DELETEITEM, 0, 0, 0, 0, 0, 0},
          {WM_DELETEITEM, 1, 0, 0, 0, 0, 0},
          {WM_DELETEITEM, 2, 0, 0, 0, 0, 0},
          {WM_DRAWITEM, NONE, FOC, ODS_FOCUS, 0, 20, 0}},
         "the reset tells the owner of every item; the empty box with the focus draws only the focus");
  EXPECT_EQ(win::ListItemDrawing(list, 0), nullptr);
}

TEST_F(DrawingTest, AVariableOwnerDrawnListMeasuresEveryItemAndWithoutStringsKeepsTheDataInTheOwnersOrder) {
  ItemMessages().clear();
  HWND owner = MakeOwner();
  // Without LBS_HASSTRINGS the lParam of LB_ADDSTRING is the item's data itself, and LBS_SORT
  // makes the box ask OwnerProc for the order.
  HWND list = MakeList(owner, LBS_OWNERDRAWVARIABLE | LBS_SORT);
  Expect({}, "a variable box measures its items, not itself");
  // 0x30 goes into the empty box at 0, 0x10 before it at 0, and 0x20 between them at 1. The final
  // order is 0x10, 0x20, 0x30.
  for (DWORD data : {0x30u, 0x10u, 0x20u}) SendMessage(list, LB_ADDSTRING, 0, static_cast<LPARAM>(data));
  Expect({{WM_MEASUREITEM, 0, 0, 0, 0, 0, 0x30}, {WM_MEASUREITEM, 0, 0, 0, 0, 0, 0x10}, {WM_MEASUREITEM, 1, 0, 0, 0, 0, 0x20}},
         "each new item is measured with its data where the owner's order puts it");
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 0, 0), 0x10);
  DWORD value = 0;
  // The 4 is the size of the data that was copied.
  EXPECT_EQ(SendMessage(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(&value)), 4);
  EXPECT_EQ(value, 0x30u) << "LB_GETTEXT gives the data";
  EXPECT_EQ(SendMessage(list, LB_GETITEMHEIGHT, 1, 0), 30) << "the height measured for its data";
  RECT rect;
  SendMessage(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rect));
  // The heights are 20, 30 and 20, so item 2 starts at 20 + 30 = 50 and ends at 70.
  EXPECT_EQ(rect.top, 50);
  EXPECT_EQ(rect.bottom, 70);
  // The box is 50 high and item 2 starts at 50, so just the first two items are drawn.
  UpdateWindow(list);
  Expect({{WM_DRAWITEM, 0, ALL, 0, 0, 20, 0x10}, {WM_DRAWITEM, 1, ALL, 0, 20, 50, 0x20}},
         "items drawn at their own heights while they show");

  // Removes 0x20 from the middle, after which 0x30 moves up to index 1, the ID it has in the last
  // check.
  SendMessage(list, LB_DELETESTRING, 1, 0);
  Expect({{WM_DELETEITEM, 1, 0, 0, 0, 0, 0x20}}, "the owner hears of the item that goes");
  DestroyWindow(list);
  Expect({{WM_DELETEITEM, 0, 0, 0, 0, 0, 0x10}, {WM_DELETEITEM, 1, 0, 0, 0, 0, 0x30}}, "and of the rest with the box");
}

}  // namespace
