// The desktop across programs: this test process and kv_desktop_peer processes on one
// workstation share handles, atoms, registered messages and DDE-shared blocks, and send, post
// and broadcast to each other's windows.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <sstream>

#include "platform/win/ddeml.h"
#include "platform/win/observer.h"
#include "platform/win/tests/desktop_processes.h"
#include "platform/win/windows.h"

namespace {

using win::testing::TChildProgram;
using win::testing::TDesktopTest;

// Tests start peer processes, read the handles and numbers a peer reports on one line, and then
// use those values from this process. StartPeer launches the child through the fixture, and
// ParsePeer turns its line into a TPeerLine. THost supplies a window here for peers to send to;
// its message numbers and logs are static, so Create has to run before they are used. Tests that
// end a peer do it through children_ and then check what is left on the workstation.
struct TPeerLine {
  HWND window = nullptr;
  HGLOBAL block = nullptr;
  ATOM atom = 0;
  UINT message = 0;
  WORD previous = 0;
};

// Reads five numbers in the order window, block, atom, message, previous. An empty line gives null
// handles and zeros, which StartPeer reports as a failure.
TPeerLine ParsePeer(const std::string& line) {
  std::istringstream in(line);
  // The zeros matter: once one extraction fails, the later variables are not written, so "12 34"
  // still leaves atom, message and previous at 0.
  unsigned window = 0, block = 0, atom = 0, message = 0, previous = 0;
  in >> window >> block >> atom >> message >> previous;
  // Handles travel between the programs as 16-bit words, so the numbers are narrowed to WORD
  // before they become handles here.
  return TPeerLine{WordToHandle<HWND>(static_cast<WORD>(window)), WordToHandle<HGLOBAL>(static_cast<WORD>(block)),
                   static_cast<ATOM>(atom), message, static_cast<WORD>(previous)};
}

// This process's own window: answers the peer's echo and keeps who said hello.
struct THost {
  // Both are 0 until Create registers them, and 0 is WM_NULL, so Proc relies on Create having run
  // before the window exists.
  static inline UINT echo = 0, hello = 0;
  // The wParam of an echo, with what InSendMessage said while it was being handled.
  static inline std::vector<std::pair<WPARAM, BOOL>> echoes;
  // A set, so the order in which the peers answer does not matter.
  static inline std::set<WORD> hellos;

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == echo) {
      // InSendMessage has to be asked in here: it speaks of the message being handled, and the
      // answer is different after the return.
      echoes.emplace_back(wParam, InSendMessage());
      return static_cast<LRESULT>(wParam * 2);
    }
    if (message == hello) {
      // A broadcast reaches this window too. The broadcast test passes the host's own handle as
      // wParam, so that copy is skipped and other windows' handles are kept.
      if (WordToHandle<HWND>(static_cast<WORD>(wParam)) != window) hellos.insert(static_cast<WORD>(wParam));
      return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
  }

  // Registering a name gives the same number in every program on the workstation, which is how the
  // peer and this window agree on the messages.
  static HWND Create() {
    echo = RegisterWindowMessage("KV_PEER_ECHO");
    hello = RegisterWindowMessage("KV_PEER_HELLO");
    // The logs are static and outlive a test, so entries of an earlier test would otherwise be
    // counted.
    echoes.clear();
    hellos.clear();
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "KvTestHost";
    RegisterClass(&wc);
    return CreateWindow("KvTestHost", "host", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
};

class DesktopTest : public TDesktopTest {
 protected:
  TPeerLine StartPeer(const char* className) {
    std::string line;
    Start("kv_desktop_peer", {className}, line);
    TPeerLine peer = ParsePeer(line);
    // An EXPECT and not an ASSERT, because ASSERT cannot be used in a function that returns a
    // value. The test goes on with a null window after this failure.
    EXPECT_NE(peer.window, nullptr) << "peer said: " << line;
    return peer;
  }
};

TEST_F(DesktopTest, SendToAnotherProgramServesTheSendThatComesBackInsideIt) {
  HWND host = THost::Create();
  TPeerLine peer = StartPeer("KvPeer");
  ASSERT_NE(host, peer.window);  // one handle table for the workstation

  // The lParam tells the peer which window to echo to. This call must serve incoming sends while
  // it waits for its answer; otherwise the two programs would wait for each other.
  LRESULT answer = SendMessage(peer.window, RegisterWindowMessage("KV_PEER_PING"), 21, HandleToWord(host));

  EXPECT_EQ(answer, 43);  // the echo (21 * 2) answered here, inside the send, plus the peer's 1
  ASSERT_EQ(THost::echoes.size(), 1u);
  EXPECT_EQ(THost::echoes[0].first, 21u);
  EXPECT_TRUE(THost::echoes[0].second) << "the echo came from another program's send";
  EXPECT_FALSE(InSendMessage());
}

TEST_F(DesktopTest, BroadcastReachesEveryProgramsTopLevelWindows) {
  HWND host = THost::Create();
  TPeerLine first = StartPeer("KvPeerA");
  TPeerLine second = StartPeer("KvPeerB");

  // No message loop runs between this call and the check, so the peers' hellos have to arrive
  // while the broadcast is still in progress.
  SendMessage(HWND_BROADCAST, THost::hello, reinterpret_cast<WPARAM>(host), 0);

  EXPECT_EQ(THost::hellos, (std::set<WORD>{HandleToWord(first.window), HandleToWord(second.window)}));
}

TEST_F(DesktopTest, PostToAnotherProgramsWindowIsHandledThere) {
  TPeerLine peer = StartPeer("KvPeer");
  ASSERT_TRUE(IsWindow(peer.window));
  EXPECT_TRUE(PostMessage(peer.window, WM_CLOSE, 0, 0));
  // PostMessage returns before the peer has handled anything, so the window can be checked only
  // after the process has ended.
  children_.back()->Wait();  // the peer's window closed and its loop ended
  EXPECT_FALSE(IsWindow(peer.window));
  EXPECT_FALSE(PostMessage(peer.window, WM_CLOSE, 0, 0));
}

// A presenter that ends the loop the first time it is asked, noting how many replies had come.
class TQuitWhenAsked : public win::TWindowObserver {
 public:
  bool OnWaitForInput(win::WaitKind, HWND) override {
    // Notes the reply count at the moment of asking. The quit message then makes GetMessage return
    // 0, which ends the test's loop.
    asked.push_back(replies);
    PostQuitMessage(0);
    return true;
  }
  std::vector<int> asked;
  int replies = 0;
};

TEST_F(DesktopTest, LoopWaitsForThePartnerItPostedToBeforeThePresenterActs) {
  // Static because the window procedure below is a lambda without captures and can reach nothing
  // local. It is reset on the next line since it would keep its counts if the test ran twice.
  static TQuitWhenAsked presenter;
  presenter = TQuitWhenAsked{};
  static UINT reply = RegisterWindowMessage("KV_PEER_REPLY");
  WNDCLASS wc{};
  wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    if (message == reply && wParam == 7) ++presenter.replies;
    return DefWindowProc(window, message, wParam, lParam);
  };
  wc.lpszClassName = "KvTestWaiter";
  RegisterClass(&wc);
  HWND host = CreateWindow("KvTestWaiter", "", WS_OVERLAPPED, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  TPeerLine peer = StartPeer("KvPeer");
  // Installed once the peer is running, so waits during its start do not reach this presenter.
  win::TWindowObserver* previous = win::SetObserver(&presenter);
  auto start = std::chrono::steady_clock::now();

  ASSERT_TRUE(PostMessage(peer.window, RegisterWindowMessage("KV_PEER_POST"), reinterpret_cast<WPARAM>(host), 0));
  // GetMessage waits here until the reply has been dispatched and then asks the presenter, which
  // gives {1}. Asking it too early would give {0} and end the loop without the reply.
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);

  win::SetObserver(previous);
  // The reply came first; once the peer had handled everything, the presenter was asked at once.
  EXPECT_EQ(presenter.asked, std::vector<int>{1});
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(DesktopTest, AtomsAndRegisteredMessagesAgreeAcrossPrograms) {
  TPeerLine peer = StartPeer("KvPeer");
  ASSERT_GE(peer.atom, REGISTERED_MESSAGE_FIRST);

  // The lower-case spelling finds the atom, while GlobalGetAtomName below gives the spelling it
  // was added with. Finding takes no reference, so this lookup does not keep the atom alive after
  // the kill.
  EXPECT_EQ(GlobalFindAtom("kv_peer_atom"), peer.atom);
  char name[64] = {};
  GlobalGetAtomName(peer.atom, name, sizeof name);
  EXPECT_STREQ(name, "KV_PEER_ATOM");
  EXPECT_EQ(RegisterWindowMessage("KV_PEER_MESSAGE"), peer.message);
  // An atom owned by this process, to show that the peer's end removes the peer's atom and leaves
  // others alone. It must also differ from the registered message, as both kinds share one range
  // of numbers.
  ATOM mine = GlobalAddAtom("KV_TEST_ATOM");
  EXPECT_NE(mine, peer.atom);
  EXPECT_NE(mine, peer.message);

  // The peer's reference goes with it; a registered message stays.
  children_.back()->Kill(SIGKILL);
  EXPECT_EQ(GlobalFindAtom("KV_PEER_ATOM"), 0);
  EXPECT_EQ(GlobalFindAtom("KV_TEST_ATOM"), mine);
  EXPECT_EQ(RegisterWindowMessage("KV_PEER_MESSAGE"), peer.message);
}

TEST_F(DesktopTest, CrashedProgramLeavesNoWindowBlockOrClipboardDataBehind) {
  TPeerLine peer = StartPeer("KvPeer");
  ASSERT_EQ(FindWindow("KVPEER", nullptr), peer.window);
  EXPECT_NE(GetWindowTask(peer.window), GetCurrentTask());
  char caption[16] = {};
  GetWindowText(peer.window, caption, sizeof caption);
  EXPECT_STREQ(caption, "peer");
  EXPECT_EQ(GetWindowTextLength(peer.window), 4);
  const char* shared = static_cast<const char*>(GlobalLock(peer.block));
  ASSERT_NE(shared, nullptr);
  EXPECT_STREQ(shared, "peer block");
  GlobalUnlock(peer.block);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL clip = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT));
  ASSERT_NE(clip, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(clip)), "peer clip");
  GlobalUnlock(clip);
  CloseClipboard();

  // SIGKILL cannot be caught, so the peer runs no clean-up of its own. What is gone below was
  // removed without its help.
  children_.back()->Kill(SIGKILL);

  EXPECT_FALSE(IsWindow(peer.window));
  EXPECT_EQ(FindWindow("KVPEER", nullptr), nullptr);
  EXPECT_EQ(GetWindowTask(peer.window), nullptr);
  EXPECT_EQ(GlobalLock(peer.block), nullptr);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
  CloseClipboard();
  // A send to a window that is gone returns 0 at once and does not wait for an answer.
  EXPECT_EQ(SendMessage(peer.window, RegisterWindowMessage("KV_PEER_PING"), 1, 0), 0);
}

TEST_F(DesktopTest, SecondInstanceSeesTheFirst) {
  TPeerLine first = StartPeer("KvPeerA");
  // The class name differs from the first peer's, yet the first still counts as a previous
  // instance, because the program is the same.
  TPeerLine second = StartPeer("KvPeerB");
  EXPECT_EQ(first.previous, 0);
  EXPECT_NE(second.previous, 0);

  // Both have to go: with either one left, the third would see a previous instance. At this point
  // front is the first peer and back the second.
  children_.front()->Kill(SIGKILL);
  children_.back()->Kill(SIGKILL);
  TPeerLine third = StartPeer("KvPeerC");
  EXPECT_EQ(third.previous, 0);
}

TEST_F(DesktopTest, SharedBlockWrittenHereIsReadAndFreedByAnotherProgramsHandle) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 16);
  ASSERT_NE(block, nullptr);
  // The top bit of the handle tells the kinds apart: a GMEM_DDESHARE block is at 0x8000 or above,
  // a private one below.
  EXPECT_GE(HandleToWord(block), 0x8000);
  HGLOBAL own = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(own, nullptr);
  EXPECT_LT(HandleToWord(own), 0x8000);
  EXPECT_EQ(GlobalFlags(block) & GMEM_DDESHARE, GMEM_DDESHARE);
  EXPECT_EQ(GlobalSize(block), 16u);
  EXPECT_EQ(GlobalFree(block), nullptr);
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(own), nullptr);
}

TEST_F(DesktopTest, DdemlExecuteTimesOutOnASilentServerAndFailsOnceItIsGone) {
  TPeerLine peer = StartPeer("KvPeer");
  DWORD instance = 0;
  ASSERT_EQ(DdeInitialize(&instance, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA { return nullptr; },
                          APPCMD_CLIENTONLY, 0),
            DMLERR_NO_ERROR);
  HSZ service = DdeCreateStringHandle(instance, "KVPEER", CP_WINANSI);
  // The null topic matches whatever topic the server offers.
  HCONV conversation = DdeConnect(instance, service, nullptr, nullptr);
  ASSERT_NE(conversation, nullptr);
  BYTE command[] = "[Anything()]";
  // A value other than 0, so the 0 expected below shows that the call wrote the status.
  DWORD status = 0xDEAD;

  // The peer accepted the conversation but does not acknowledge the command, so the call gives up
  // after 100 milliseconds.
  EXPECT_EQ(DdeClientTransaction(command, sizeof command, conversation, nullptr, CF_TEXT, XTYP_EXECUTE, 100, &status),
            nullptr);
  EXPECT_EQ(DdeGetLastError(instance), DMLERR_EXECACKTIMEOUT);
  EXPECT_EQ(status, 0u);

  children_.back()->Kill(SIGKILL);
  EXPECT_EQ(DdeClientTransaction(command, sizeof command, conversation, nullptr, CF_TEXT, XTYP_EXECUTE, 100, &status),
            nullptr);
  EXPECT_EQ(DdeGetLastError(instance), DMLERR_NO_CONV_ESTABLISHED);
  // The partner is gone here as well, yet the error is about the parameters: a request needs an
  // item name, and this is checked before the conversation.
  EXPECT_EQ(DdeClientTransaction(command, sizeof command, conversation, nullptr, CF_TEXT, XTYP_REQUEST, 100, &status),
            nullptr);
  EXPECT_EQ(DdeGetLastError(instance), DMLERR_INVALIDPARAMETER);
  // The string handle belongs to the instance, so it is freed while the instance still exists.
  EXPECT_TRUE(DdeFreeStringHandle(instance, service));
  EXPECT_TRUE(DdeUninitialize(instance));
  EXPECT_EQ(DdeGetLastError(instance), DMLERR_DLL_NOT_INITIALIZED);
  (void)peer;
}

}  // namespace
