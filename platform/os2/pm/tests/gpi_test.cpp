// Presentation spaces and Gpi drawing: what a paint and an owner-drawn item leave in the core's
// drawing record, PM's bottom-up points turned top-down.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/drawing.h"
#include "platform/win/win.h"
#include "platform/os2/pm/os2pm.h"

// Inside the PM face's namespace, so its names win over the Windows face's.
namespace os2pm {
namespace {

// Owner of the list box in the second test. A state change (selection) is declined with FALSE; any
// other WM_DRAWITEM is drawn here from the list's own text and answered TRUE.
MRESULT EXPENTRY ClientProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DRAWITEM) {
    auto* item = static_cast<OWNERITEM*>(PVOIDFROMMP(mp2));
    if (item->fsState != item->fsStateOld) return MRFROMSHORT(FALSE);  // the list inverts it
    char text[32] = {};
    WinSendMsg(item->hwnd, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(item->idItem), sizeof text), text);
    // Drawing gets a copy, so the rectangle the list passed in stays unchanged.
    RECTL box = item->rclItem;
    // DT_ERASERECT fills the box before the text, so one item leaves two entries in the drawing
    // record.
    WinDrawText(item->hps, -1, text, &box, CLR_BLACK, CLR_WHITE, DT_LEFT | DT_VCENTER | DT_ERASERECT);
    return MRFROMSHORT(TRUE);
  }
  return WinDefWindowProc(window, msg, mp1, mp2);
}

// Gives each test a titled frame of fixed size with its client, and the client's height for
// turning PM's y into the record's.
class GpiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The core goes first: the PM reset then forgets spaces whose core contexts are already gone.
    // Both come before the class is registered, so it isn't lost.
    win::ResetWindowSystem();
    ResetPresentationManager();
    WinRegisterClass(0, "KVGPI", ClientProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "KVGPI", "Gpi", 0, 0, 1, &client_);
    ASSERT_NE(client_, nullptr);
    ASSERT_TRUE(WinSetWindowPos(frame_, HWND_TOP, 0, 0, 300, 200, SWP_MOVE | SWP_SIZE));
    RECTL area;
    ASSERT_TRUE(WinQueryWindowRect(client_, &area));
    // PM's origin is the bottom left corner, so yTop of the client rectangle is its height. A PM y
    // becomes height_ - y in the record.
    height_ = area.yTop;
  }
  void TearDown() override {
    win::ResetWindowSystem();
    ResetPresentationManager();
  }
  HWND frame_ = nullptr, client_ = nullptr;
  LONG height_ = 0;
};

TEST_F(GpiTest, PaintRecordsTextLinesAndFillsTopDownInTheFixedFont) {
  RECTL paint;
  HPS ps = WinBeginPaint(client_, 0, &paint);
  ASSERT_NE(ps, 0u);
  // The new client is wholly due for painting, so the update rectangle reaches its top.
  EXPECT_EQ(paint.yTop, height_);

  FATTRS font;
  std::strcpy(font.szFacename, "System Monospaced");
  font.lMaxBaselineExt = 16;
  font.lAveCharWidth = 8;
  EXPECT_EQ(GpiCreateLogFont(ps, nullptr, 1, &font), FONT_MATCH);
  EXPECT_EQ(GpiCreateLogFont(ps, nullptr, 1, &font), GPI_ERROR);  // the id is taken
  EXPECT_EQ(GpiCreateLogFont(ps, nullptr, 0, &font), GPI_ERROR);
  FATTRS odd = font;
  odd.lMaxBaselineExt = 15;
  EXPECT_EQ(GpiCreateLogFont(ps, nullptr, 2, &odd), FONT_DEFAULT);  // no such cell: the face's default
  ASSERT_TRUE(GpiSetCharSet(ps, 1));
  FONTMETRICS metrics;
  ASSERT_TRUE(GpiQueryFontMetrics(ps, sizeof metrics, &metrics));
  EXPECT_STREQ(metrics.szFacename, "System Monospaced");
  EXPECT_EQ(metrics.lMaxBaselineExt, 16);
  EXPECT_EQ(metrics.lAveCharWidth, 8);
  // The ascender is the distance from baseline to cell top, used below to place the text.
  EXPECT_EQ(metrics.lMaxAscender, 12);
  EXPECT_EQ(metrics.fsType & FM_TYPE_FIXED, FM_TYPE_FIXED);

  ASSERT_TRUE(GpiSetColor(ps, CLR_RED));
  // A refused colour leaves red current, as the red text and line below confirm.
  EXPECT_FALSE(GpiSetColor(ps, 99));
  const POINTL at{10, 50};
  GpiCharStringAt(ps, &at, 5, "Hello");
  const POINTL origin{0, 0}, end{20, 10};
  // Moving only sets where the line starts and adds no entry of its own.
  GpiMove(ps, &origin);
  GpiLine(ps, &end);
  // The order is left, bottom, right, top: this fill spans y 5 to 25 upward from the client's
  // bottom.
  const RECTL fill{5, 5, 15, 25};
  ASSERT_TRUE(WinFillRect(ps, &fill, CLR_BLUE));
  RECTL box{30, 10, 100, 30};
  WinDrawText(ps, -1, "Box", &box, CLR_BLACK, CLR_PALEGRAY, DT_LEFT | DT_ERASERECT);
  ASSERT_TRUE(WinEndPaint(ps));
  EXPECT_FALSE(WinEndPaint(ps));  // gone

  const win::DrawingRecord* drawn = win::WindowDrawing(client_);
  ASSERT_NE(drawn, nullptr);
  // Text, line, fill, then two for the box: its erased background and its text. The checks below
  // rely on this order.
  ASSERT_EQ(drawn->entries.size(), 5u);
  const win::DrawEntry& text = drawn->entries[0];
  EXPECT_EQ(text.kind, win::DrawKind::Text);
  EXPECT_EQ(text.text, "Hello");
  EXPECT_EQ(text.from.x, 10);
  EXPECT_EQ(text.from.y, height_ - 50 - 12);  // the baseline at 50, the cell's top above it
  EXPECT_EQ(text.font.face, "System Monospaced");
  EXPECT_EQ(text.font.height, 16);
  EXPECT_EQ(text.color, RGB(255, 0, 0));
  const win::DrawEntry& line = drawn->entries[1];
  EXPECT_EQ(line.kind, win::DrawKind::Line);
  EXPECT_EQ(line.from.y, height_);
  EXPECT_EQ(line.to.x, 20);
  EXPECT_EQ(line.to.y, height_ - 10);
  EXPECT_EQ(line.color, RGB(255, 0, 0));
  const win::DrawEntry& blue = drawn->entries[2];
  EXPECT_EQ(blue.kind, win::DrawKind::Fill);
  // The flip swaps the edges: PM's top 25 becomes the smaller y, height_ - 25, and its bottom 5
  // the larger.
  EXPECT_EQ(blue.rect.top, height_ - 25);
  EXPECT_EQ(blue.rect.bottom, height_ - 5);
  EXPECT_EQ(blue.color, RGB(0, 0, 255));
  EXPECT_EQ(drawn->entries[3].kind, win::DrawKind::Fill);  // the erased box
  EXPECT_EQ(drawn->entries[3].color, RGB(204, 204, 204));
  EXPECT_EQ(drawn->entries[3].rect.top, height_ - 30);
  EXPECT_EQ(drawn->entries[4].text, "Box");
  // WinDrawText uses the black it was given, not the red still set in the space.
  EXPECT_EQ(drawn->entries[4].color, RGB(0, 0, 0));
}

// Checks that an item's drawing is kept by item, and that selecting adds to it instead of
// replacing it.
TEST_F(GpiTest, OwnerDrawnItemsKeepTheirDrawingAndASelectionChangeAddsTheInversion) {
  // The client is both parent and owner; as owner its procedure gets the WM_DRAWITEM messages.
  HWND list = WinCreateWindow(client_, WC_LISTBOX, "", WS_VISIBLE | LS_OWNERDRAW, 0, 0, 200, 100, client_, HWND_TOP,
                              100, nullptr, nullptr);
  ASSERT_NE(list, nullptr);
  // Rows of 20 put item 1 at 20 to 40 from the list's top, the bounds checked below.
  WinSendMsg(list, LM_SETITEMHEIGHT, MPFROMSHORT(20), nullptr);
  for (const char* item : {"Alpha", "Beta"})
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(item));
  // Sent, not posted, so the items are drawn before the next line looks for them.
  WinSendMsg(list, WM_PAINT, nullptr, nullptr);

  const win::DrawingRecord* second = win::ListItemDrawing(list, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->bounds.top, 20);  // the second row from the top
  EXPECT_EQ(second->bounds.bottom, 40);
  ASSERT_EQ(second->entries.size(), 2u);  // the erase, then the text
  EXPECT_EQ(second->entries[1].text, "Beta");
  EXPECT_EQ(second->entries[1].rect.top, 20);

  // The new state differs from the old, ClientProc answers FALSE, and the list inverts the row
  // itself: a third entry after the erase and the text.
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  second = win::ListItemDrawing(list, 1);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->entries.size(), 3u);
  EXPECT_EQ(second->entries[2].kind, win::DrawKind::Invert);
  EXPECT_EQ(second->entries[2].rect.top, 20);
}

}  // namespace
}  // namespace os2pm
