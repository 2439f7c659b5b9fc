// What programs draw, as a person sees it: a window's painted fill and text in its client area,
// and an owner-drawn list whose items show the program's own drawing.
#include <QDir>
#include <QImage>
#include <QListWidget>

#include "platform/ui/qt/tests/qt_fixture.h"
#include "platform/win/drawing.h"

namespace ui::qt::test {
namespace {

// Paints a window and an owner-drawn list with plain GDI calls, then reads pixels back from the Qt
// widgets to see that the drawing arrived in the right place. PaintingProc serves both: it paints
// the parent's client area and, because owner-draw messages go to the parent, the list's items
// too. The windows are updated and the renderer flushed before any picture is taken.
constexpr int OWNED_LIST = 400;

LRESULT CALLBACK PaintingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // FillRect leaves out the bottom edge, so the band covers rows 0 to 39.
    RECT band{0, 0, paint.rcPaint.right, 40};
    FillRect(dc, &band, red);
    DeleteObject(red);
    // Without this the text would be drawn on a box of the background colour.
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 8, 60, "Event Scheduler", 15);
    EndPaint(window, &paint);
    return 0;
  }
  if (message == WM_DRAWITEM) {
    auto* draw = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    // Odd items blue, even ones green, so each item's own drawing shows where it belongs.
    HBRUSH brush = CreateSolidBrush(draw->itemID % 2 ? RGB(0, 0, 255) : RGB(0, 160, 0));
    FillRect(draw->hDC, &draw->rcItem, brush);
    DeleteObject(brush);
    return TRUE;
  }
  if (message == WM_MEASUREITEM) {
    // A fixed owner-drawn list has one height for its items, asked for here.
    reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = 20;
    return TRUE;
  }
  return DefWindowProc(window, message, wParam, lParam);
}

using TDrawingRender = TQtTest;

TEST_F(TDrawingRender, APaintedWindowAndAnOwnerDrawnListShowWhatTheProgramDrew) {
  WNDCLASS wc;
  wc.lpfnWndProc = PaintingProc;
  wc.lpszClassName = "Painting";
  RegisterClass(&wc);
  HWND window = CreateWindow("Painting", "Painting", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 320, 240, nullptr,
                             nullptr, nullptr, nullptr);
  HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED, 160, 80, 120, 100, window,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(OWNED_LIST)), nullptr, nullptr);
  // The list has no LBS_HASSTRINGS, so these numbers are stored as item data and not read as
  // string pointers. The colours follow the index, not this data.
  for (DWORD data : {1u, 2u, 3u}) SendMessage(list, LB_ADDSTRING, 0, static_cast<LPARAM>(data));
  UpdateWindow(window);
  UpdateWindow(list);
  Renderer().Flush();

  QWidget* frame = Renderer().WidgetOf(window);
  ASSERT_NE(frame, nullptr);
  QImage picture = frame->grab().toImage();
  ASSERT_TRUE(QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR)));
  picture.save(QStringLiteral(KV_ARTIFACT_DIR "/painted_window.png"), "PNG");

  auto* shown = Renderer().WidgetOf(list) != nullptr ? qobject_cast<QListWidget*>(Renderer().WidgetOf(list)) : nullptr;
  ASSERT_NE(shown, nullptr);
  // The list's parent widget is the client area, so the pixels below are in the coordinates
  // PaintingProc painted with.
  QWidget* client = shown->parentWidget();
  QImage clientPicture = client->grab().toImage();
  EXPECT_EQ(clientPicture.pixelColor(4, 4), QColor(255, 0, 0)) << "the painted band";
  // Row 100 is below the band, and column 4 is left of both the text at 8 and the list at 160.
  EXPECT_NE(clientPicture.pixelColor(4, 100), QColor(255, 0, 0)) << "below it the window's own background";

  QImage items = shown->viewport()->grab().toImage();
  // With the requested height of 20, the samples below fall on rows 10 and 30, the middles of
  // items 0 and 1.
  int itemHeight = shown->visualItemRect(shown->item(0)).height();
  ASSERT_GT(itemHeight, 4);
  EXPECT_EQ(items.pixelColor(5, itemHeight / 2), QColor(0, 160, 0)) << "item 0 as the program drew it";
  EXPECT_EQ(items.pixelColor(5, itemHeight + itemHeight / 2), QColor(0, 0, 255)) << "item 1 below it";
}

}  // namespace
}  // namespace ui::qt::test
