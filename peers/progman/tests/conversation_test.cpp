// kvprogman as a process on the workstation's desktop: the console install's plain-DDE
// conversation with it, message by message, and a DDE management library client's executes with
// its busy answers; then the groups it keeps, as its listing shows them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/dde.h"
#include "platform/win/ddeml.h"
#include "platform/win/tests/desktop_processes.h"
#include "platform/win/win.h"

namespace {

using win::testing::TChildProgram;
using win::testing::TDesktopTest;

// Drives kvprogman from outside, as a separate process, over real DDE messages. The first client
// is a plain window whose procedure sends one command per acknowledge, while a message spy notes
// what that window receives, so order, sender and status can be compared as one list. The second
// client goes through the DDE management library and repeats an execute for as long as the answer
// is busy. Both then start kvprogman once more with --list, which shows what the serving process
// wrote to the groups file. The server must have printed its ready line before a conversation
// starts.
constexpr const char* GROUP = "Kelvaro Vantorim 3.0";

// The console install's side of the conversation: initiate by broadcast, then one command per
// acknowledge (delete group, create group, two items), then terminate.
struct TInstallerConversation {
  // Null means that nobody has answered the initiate. It is static, like the two fields below,
  // because a window procedure has no object to work on, so a value from an earlier run stays
  // until it is reset.
  static inline HWND progman = nullptr;
  // 1 while the initiate is out, then 2 to 5 while the acknowledge of command 1 to 4 is awaited.
  static inline int state = 0;
  static inline std::vector<std::string> commands;

  // The block is posted, not sent, so its acknowledge arrives later through the message loop, when
  // state already holds next. Ownership goes along with the message: the block is freed here only
  // once the acknowledge brings it back. The extra byte carries the terminating zero.
  static void SendCommand(HWND window, const std::string& command, int next) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(command.size() + 1));
    std::memcpy(GlobalLock(block), command.c_str(), command.size() + 1);
    GlobalUnlock(block);
    PostMessage(progman, WM_DDE_EXECUTE, reinterpret_cast<WPARAM>(window), PackDDElParam(WM_DDE_EXECUTE, 0, HandleToWord(block)));
    state = next;
  }

  static void Start(HWND window) {
    ATOM application = GlobalAddAtom("PROGMAN");
    ATOM topic = GlobalAddAtom("PROGMAN");
    state = 1;
    // SendMessage returns only after the windows have handled the broadcast, so an answering
    // Program Manager has already sent its acknowledge into Proc and progman is set by the next
    // lines. For the same reason both atoms can be deleted straight away: their names were needed
    // only during the call.
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, reinterpret_cast<WPARAM>(window), MAKELPARAM(application, topic));
    GlobalDeleteAtom(application);
    GlobalDeleteAtom(topic);
    // With no partner there is no acknowledge to move the conversation on, so the window closes
    // itself; otherwise the message loop would wait forever.
    if (progman == nullptr) {
      PostMessage(window, WM_CLOSE, 0, 0);
      return;
    }
    SendCommand(window, commands[0], 2);
  }

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND sender = WordToHandle<HWND>(static_cast<WORD>(wParam));
    switch (message) {
      case WM_DDE_ACK:
        // The initiate's acknowledge carries two atoms in lParam, not a status and a block, so it
        // must return before the unpacking below. It only tells which window to talk to.
        if (state == 1) {
          progman = sender;
          return 0;
        }
        {
          UINT_PTR status = 0, block = 0;
          UnpackDDElParam(WM_DDE_ACK, lParam, &status, &block);
          GlobalFree(WordToHandle<HGLOBAL>(static_cast<WORD>(block)));
        }
        // The next command goes out whatever the status was, so a refused DeleteGroup does not
        // stop the install. In state 2 the first command has been answered, commands[1] is sent
        // and state becomes 3; in state 4 commands[3], the last one, is sent. State 5 has nothing
        // left to send and ends the conversation.
        if (state >= 2 && state <= 4) SendCommand(window, commands[static_cast<std::size_t>(state - 1)], state + 1);
        else if (state == 5) PostMessage(progman, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(window), 0);
        return 0;
      // Program Manager answers a terminate with its own, so the window closes only after both
      // sides have ended the conversation.
      case WM_DDE_TERMINATE: PostMessage(window, WM_CLOSE, 0, 0); return 0;
      case WM_DESTROY: PostQuitMessage(0); return 0;
      default: return DefWindowProc(window, message, wParam, lParam);
    }
  }
};

// What the installer's window received: the message, sent or posted, from whom, and the status
// word of an execute's acknowledge.
struct TReceived {
  UINT message;
  bool posted;
  const char* from;  // "progman", "self"
  WORD status;
  bool operator==(const TReceived&) const = default;
};

// GoogleTest picks this up by its name and prints a mismatch as readable fields.
void PrintTo(const TReceived& entry, std::ostream* out) {
  *out << "{" << entry.message << (entry.posted ? " posted " : " sent ") << entry.from << " " << std::hex
       << entry.status << "}";
}

class ProgmanTest : public TDesktopTest {
 protected:
  // The ready line is printed after the window has been created, so waiting for it lets FindWindow
  // succeed without polling.
  HWND StartProgman(const std::vector<std::string>& arguments = {}) {
    std::string line;
    Start("kvprogman", arguments, line);
    EXPECT_EQ(line, "ready");
    return FindWindow("Progman", "Program Manager");
  }

  // A second process reads the groups from the file. The server saves before it posts an
  // acknowledge, so each command already acknowledged is included.
  std::string Listing() {
    TChildProgram list(Program("kvprogman"), {"--list"});
    std::string out;
    for (std::string line = list.ReadLine(); !line.empty(); line = list.ReadLine()) out += line + "\n";
    EXPECT_EQ(list.Wait(), 0);
    return out;
  }

  std::vector<TReceived> RunInstallerConversation(HWND progmanWindow) {
    // Cleared for each run: Start takes a null here as the sign that nobody answered, and the
    // previous run's window would hide that.
    TInstallerConversation::progman = nullptr;
    TInstallerConversation::commands = {
        "[DeleteGroup(" + std::string(GROUP) + ")]",
        "[CreateGroup(" + std::string(GROUP) + ",C:\\WINDOWS\\kelvan.grp)]",
        "[AddItem(F:\\kelvan\\bin\\kvc.exe,Console)]",
        "[AddItem(F:\\kelvan\\kvinst\\setup.exe,Setup)]",
    };
    WNDCLASS wc{};
    wc.lpfnWndProc = TInstallerConversation::Proc;
    wc.lpszClassName = "KvInstallerDde";
    // The result is not checked, since a test that holds two conversations registers the same
    // class twice and the second run can use the class already there.
    RegisterClass(&wc);
    HWND window = CreateWindow("KvInstallerDde", "DDE Status Window", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               nullptr, nullptr);
    std::vector<TReceived> received;
    // Set after the window exists, so its creation messages stay out of the list.
    win::SetMessageSpy([&](const win::MessageEvent& event) {
      if (event.window != window) return;
      // Only DDE messages carry a sender in wParam. WM_CLOSE is posted with 0 and so counts as
      // "other"; the null check below keeps it from matching progmanWindow when that is null too.
      HWND from = WordToHandle<HWND>(static_cast<WORD>(event.wParam));
      // The initiate's acknowledge is sent and the execute's is posted. Only the posted one has a
      // status in its low word; for the other, 0 is recorded in place of an atom.
      bool executeAck = event.message == WM_DDE_ACK && event.posted;
      received.push_back(TReceived{event.message, event.posted,
                                   from != nullptr && from == progmanWindow ? "progman" : from == window ? "self" : "other",
                                   executeAck ? LOWORD(event.lParam) : WORD{0}});
    });
    TInstallerConversation::Start(window);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0)) DispatchMessage(&msg);
    // The spy refers to local variables, so it must be removed before they go out of scope.
    win::SetMessageSpy(nullptr);
    return received;
  }
};

TEST_F(ProgmanTest, ConsoleInstallConversationMakesTheGroupWithItsTwoItems) {
  HWND progman = StartProgman();
  ASSERT_NE(progman, nullptr);

  // The first run finds no group to delete (a negative acknowledge); the second deletes the one
  // the first made, so the group holds its two items once.
  const WORD firstDeleteStatus[] = {0x0000, DDE_FACK};
  for (WORD deleteStatus : firstDeleteStatus) {
    std::vector<TReceived> received = RunInstallerConversation(progman);
    const std::vector<TReceived> expected = {
        {WM_DDE_ACK, false, "progman", 0},  // the initiate's answer, inside the broadcast
        {WM_DDE_INITIATE, false, "self", 0},
        {WM_DDE_ACK, true, "progman", deleteStatus},
        {WM_DDE_ACK, true, "progman", DDE_FACK},
        {WM_DDE_ACK, true, "progman", DDE_FACK},
        {WM_DDE_ACK, true, "progman", DDE_FACK},
        {WM_DDE_TERMINATE, true, "progman", 0},
        {WM_CLOSE, true, "other", 0},
        {WM_DESTROY, false, "other", 0},
        {WM_NCDESTROY, false, "other", 0},
    };
    EXPECT_EQ(received, expected);
  }
  EXPECT_EQ(Listing(),
            "Kelvaro Vantorim 3.0 (C:\\WINDOWS\\kelvan.grp)\n"
            "  Console: F:\\kelvan\\bin\\kvc.exe\n"
            "  Setup: F:\\kelvan\\kvinst\\setup.exe\n");
}

TEST_F(ProgmanTest, WithoutProgramManagerTheInitiateFindsNobody) {
  std::vector<TReceived> received = RunInstallerConversation(nullptr);
  EXPECT_EQ(TInstallerConversation::progman, nullptr);
  EXPECT_EQ(received, (std::vector<TReceived>{{WM_DDE_INITIATE, false, "self", 0},
                                              {WM_CLOSE, true, "other", 0},
                                              {WM_DESTROY, false, "other", 0},
                                              {WM_NCDESTROY, false, "other", 0}}));

  DWORD instance = 0;
  ASSERT_EQ(DdeInitialize(&instance, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA { return nullptr; },
                          APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0),
            DMLERR_NO_ERROR);
  HSZ service = DdeCreateStringHandle(instance, "PROGMAN", CP_WINANSI);
  EXPECT_EQ(DdeConnect(instance, service, service, nullptr), nullptr);
  EXPECT_EQ(DdeGetLastError(instance), DMLERR_NO_CONV_ESTABLISHED);
  EXPECT_TRUE(DdeFreeStringHandle(instance, service));
  EXPECT_TRUE(DdeUninitialize(instance));
}

struct TTransaction {
  std::string command;
  std::vector<DWORD> statuses;  // of each try: retried while busy
  std::vector<UINT> errors;     // DdeGetLastError after each try
};

TEST_F(ProgmanTest, DdemlExecutesAreRetriedWhileProgramManagerIsBusy) {
  StartProgman({"--busy", "2"});
  DWORD instance = 0;
  ASSERT_EQ(DdeInitialize(&instance, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, DWORD, DWORD) -> HDDEDATA { return nullptr; },
                          APPCMD_CLIENTONLY | CBF_SKIP_ALLNOTIFICATIONS, 0),
            DMLERR_NO_ERROR);
  HSZ service = DdeCreateStringHandle(instance, "PROGMAN", CP_WINANSI);
  HSZ topic = DdeCreateStringHandle(instance, "PROGMAN", CP_WINANSI);
  HCONV conversation = DdeConnect(instance, service, topic, nullptr);
  DdeFreeStringHandle(instance, service);
  DdeFreeStringHandle(instance, topic);
  ASSERT_NE(conversation, nullptr);

  // The server starts with two busy answers, so the first command takes three tries: two busy,
  // then a real refusal because no group Tools exists yet. The refusals leave the conversation
  // usable for the commands that follow.
  const TTransaction transactions[] = {
      {"[ShowGroup(Tools,3)]", {DDE_FBUSY, DDE_FBUSY, 0}, {DMLERR_BUSY, DMLERR_BUSY, DMLERR_NOTPROCESSED}},
      {"[CreateGroup(Tools)]", {DDE_FACK}, {DMLERR_NO_ERROR}},
      {"[AddItem(C:\\ED.EXE ,Editor)]", {DDE_FACK}, {DMLERR_NO_ERROR}},
      {"[DeleteItem(Nope)]", {0}, {DMLERR_NOTPROCESSED}},
  };
  for (const TTransaction& transaction : transactions) {
    std::vector<DWORD> statuses;
    std::vector<UINT> errors;
    // The bound ends the test if the server stays busy; three tries are the most expected here.
    for (int tries = 0; tries < 5; ++tries) {
      DWORD status = 0xDEAD;
      HDDEDATA done = DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(transaction.command.c_str())),
                                           static_cast<DWORD>(transaction.command.size() + 1), conversation, nullptr,
                                           CF_TEXT, XTYP_EXECUTE, 0x0FFFFFFF, &status);
      statuses.push_back(status);
      // Read right after the transaction, because DdeGetLastError also resets the error.
      errors.push_back(DdeGetLastError(instance));
      EXPECT_EQ(done != nullptr, status == DDE_FACK);
      if (status != DDE_FBUSY) break;
    }
    EXPECT_EQ(statuses, transaction.statuses) << transaction.command;
    EXPECT_EQ(errors, transaction.errors) << transaction.command;
  }
  EXPECT_TRUE(DdeDisconnect(conversation));
  // The handle is no longer valid after the first disconnect, so the second must fail.
  EXPECT_FALSE(DdeDisconnect(conversation));
  EXPECT_TRUE(DdeUninitialize(instance));
  EXPECT_EQ(Listing(), "Tools (TOOLS.GRP)\n  Editor: C:\\ED.EXE\n");
}

}  // namespace
