// The event list's owner-drawn lines, read from the drawing each item leaves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/codec/codec.h"
#include "platform/win/drawing.h"
#include "platform/win/win.h"
#include "scheduler/scheduler.h"

// Inside the PM face's namespace, so its names win over the Windows face's.
namespace os2pm {
namespace {

using namespace planr;

// The list box sends WM_DRAWITEM to its owner, so this owner hands the item to DrawEventListItem,
// the code under test, and returns its result to the list. Other messages get the default
// handling.
MRESULT EXPENTRY OwnerProc(HWND window, USHORT msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DRAWITEM) return DrawEventListItem(static_cast<OWNERITEM*>(PVOIDFROMMP(mp2)));
  return WinDefWindowProc(window, msg, mp1, mp2);
}

EventRecord Event(int status, const char* name, int type, const char* description) {
  EventRecord e;
  e.status = static_cast<std::uint16_t>(status);
  e.type = static_cast<std::uint16_t>(type);
  codec::CopyText(e.name, name);
  codec::CopyText(e.description, description);
  // One fixed time for the events built here makes the time column's text predictable. Only the
  // status then decides whether the date or a word stands there.
  e.nextActivation = 724859110;  // Sun Dec 20 13:45:10 1992 UTC
  return e;
}

// "left:text" for every text of the item's drawing, in order.
std::vector<std::string> Pieces(HWND list, int index) {
  std::vector<std::string> out;
  const win::DrawingRecord* drawn = win::ListItemDrawing(list, index);
  // An item without a drawing gives an empty vector.
  if (drawn == nullptr) return out;
  // Entries of other kinds, such as the inversion of a selected line, are left out, so a
  // comparison sees text and left edges alone.
  for (const win::DrawEntry& e : drawn->entries)
    if (e.kind == win::DrawKind::Text) out.push_back(std::to_string(e.rect.left) + ":" + e.text);
  return out;
}

class EventListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The expected 13:45 holds only in UTC, and tzset makes the C library take up the changed
    // variable before any line is drawn.
    setenv("TZ", "UTC", 1);
    tzset();
    win::ResetWindowSystem();
    ResetPresentationManager();
    RegisterSchedulerResources();
    WinRegisterClass(0, "KVLISTOWNER", OwnerProc, 0, 0);
    ULONG flags = FCF_TITLEBAR;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "KVLISTOWNER", "List", 0, 0, 1, &client_);
    ASSERT_NE(client_, nullptr);
    ASSERT_TRUE(WinSetWindowPos(frame_, HWND_TOP, 0, 0, 500, 300, SWP_MOVE | SWP_SIZE));
    // With w = 8 the time column's 15 w - 6 comes to 114, which puts it at 286 in a list 400 wide
    // and at 86 in one 200 wide.
    Scheduler().charWidth = 8;
  }
  void TearDown() override {
    win::ResetWindowSystem();
    ResetPresentationManager();
  }
  // The client window is both parent and owner of the list, so the drawing requests reach
  // OwnerProc. Items are appended, which keeps an item's index equal to its place in the vector.
  HWND MakeList(SHORT width, const std::vector<EventRecord>& events) {
    HWND list = WinCreateWindow(client_, WC_LISTBOX, "", WS_VISIBLE | LS_OWNERDRAW, 0, 0, width, 200, client_,
                                HWND_TOP, ID_LIST, nullptr, nullptr);
    for (const EventRecord& e : events)
      WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(EventLineText(e).c_str()));
    // Sent directly, the paint is done before the call returns, so the drawings exist when a test
    // reads them.
    WinSendMsg(list, WM_PAINT, nullptr, nullptr);
    return list;
  }
  HWND frame_ = nullptr, client_ = nullptr;
};

TEST_F(EventListTest, LinesShowMarkerNameTypeDescriptionAndTheTimeColumn) {
  HWND list = MakeList(400, {Event(3, "Backup", 2, "Nightly copy"), Event(6, "Done", 0, "Old"),
                             Event(1, "Idle", 4, "Off")});
  // The time column begins 15 w - 6 before the right end (286), its pieces at their gaps.
  EXPECT_EQ(Pieces(list, 0), (std::vector<std::string>{"0:*", "8:Backup    ", "64:Daily", "106:Nightly copy" +
                                                            std::string(48, ' '),
                                                        "286:Sun", "307:Dec", "328:20", "344:1992", "374:13:45"}));
  // Status 6 puts one word at the column's start instead of the five date and time pieces, and
  // status 1 does the same with "inactive".
  EXPECT_EQ(Pieces(list, 1).back(), "286:completed");
  EXPECT_EQ(Pieces(list, 1).front(), "0: ");
  EXPECT_EQ(Pieces(list, 2).back(), "286:inactive");
  EXPECT_EQ(Pieces(list, 2)[2], "64:Monthly");
  const win::DrawingRecord* drawn = win::ListItemDrawing(list, 0);
  ASSERT_NE(drawn, nullptr);
  for (const win::DrawEntry& e : drawn->entries) {
    if (e.kind == win::DrawKind::Text) {
      EXPECT_EQ(e.font.face, "System Monospaced");
    }
  }
}

TEST_F(EventListTest, ANarrowListDropsTypeAndDescriptionAndSelectionInverts) {
  // The time pieces keep their offsets of 0, 21, 42, 58 and 88 from the column's start, as in the
  // wide list.
  HWND list = MakeList(200, {Event(0, "Backup", 1, "Nightly copy"), Event(4, "Other", 1, "x")});
  // The time column begins at 86: the type (ending at 107) and the description do not fit.
  EXPECT_EQ(Pieces(list, 0), (std::vector<std::string>{"0:?", "8:Backup    ", "86:Sun", "107:Dec", "128:20",
                                                        "144:1992", "174:13:45"}));
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  const win::DrawingRecord* drawn = win::ListItemDrawing(list, 1);
  ASSERT_NE(drawn, nullptr);
  ASSERT_FALSE(drawn->entries.empty());
  EXPECT_EQ(drawn->entries.back().kind, win::DrawKind::Invert);  // the state change alone
  EXPECT_EQ(Pieces(list, 1).front(), "0:-");
}

}  // namespace
}  // namespace os2pm
