// ICON: the exact command strings that reach Program Manager, and the answers that decide the
// code, against a recording DDE partner in this process; then the groups the Program Manager
// stand-in holds after a run of commands.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/win/dde.h"
#include "receiver/tests/receiver_fixture.h"

namespace receiver {
namespace {

// A plain-DDE partner on PROGMAN/PROGMAN that writes down every execute and answers each with
// the status the test chooses.
struct TRecordingProgman {
  // The window procedure is a plain callback without an object, so what it records and how it
  // answers must be static.
  static inline std::vector<std::string> executes;
  // While this is empty, commands are acknowledged with DDE_FACK.
  static inline std::function<WORD(const std::string&)> answer;
  static inline HWND window = nullptr;

  static LRESULT CALLBACK Proc(HWND self, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND client = WordToHandle<HWND>(static_cast<WORD>(wParam));
    switch (message) {
      case WM_DDE_INITIATE:
        // A broadcast initiate can come back to the window that sent it; answering would start a
        // conversation with itself.
        if (client == self) return 0;
        // The answer to an initiate is sent, not posted, and carries its two atoms directly in
        // lParam, unlike the packed acknowledgement of an execute below.
        SendMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(self),
                    MAKELPARAM(GlobalAddAtom("PROGMAN"), GlobalAddAtom("PROGMAN")));
        return 0;
      case WM_DDE_EXECUTE: {
        UINT_PTR reserved = 0, commands = 0;
        UnpackDDElParam(WM_DDE_EXECUTE, lParam, &reserved, &commands);
        HGLOBAL block = WordToHandle<HGLOBAL>(static_cast<WORD>(commands));
        const char* text = static_cast<const char*>(GlobalLock(block));
        // The length is bounded by the block's size, so a command without a closing zero is not
        // read past its memory.
        std::string command(text, strnlen(text, GlobalSize(block)));
        GlobalUnlock(block);
        // Recorded before the answer is chosen, so refused and busy attempts show up in the list
        // too.
        executes.push_back(command);
        WORD status = answer ? answer(command) : DDE_FACK;
        // The acknowledgement reuses the packed lParam and hands the command block back to the
        // client, which is why the block is unlocked here but not freed.
        PostMessage(client, WM_DDE_ACK, reinterpret_cast<WPARAM>(self),
                    ReuseDDElParam(lParam, WM_DDE_EXECUTE, WM_DDE_ACK, status, commands));
        return 0;
      }
      case WM_DDE_TERMINATE: PostMessage(client, WM_DDE_TERMINATE, reinterpret_cast<WPARAM>(self), 0); return 0;
      default: return DefWindowProc(self, message, wParam, lParam);
    }
  }

  // Clears what an earlier test left in the static members before the new window can receive
  // anything.
  static void Create() {
    executes.clear();
    answer = nullptr;
    WNDCLASS wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "KvRecordingProgman";
    RegisterClass(&wc);
    window = CreateWindow("KvRecordingProgman", "Program Manager", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                          nullptr);
  }
};

// Refuses the commands given, acknowledges the others.
std::function<WORD(const std::string&)> Refusing(std::vector<std::string> refused) {
  // The list is captured by value because the returned function outlives the parameter. Commands
  // are compared whole, so a refusal must be spelled exactly as it is sent.
  return [refused](const std::string& command) -> WORD {
    for (const std::string& r : refused)
      if (command == r) return DDE_FNOTPROCESSED;
    return DDE_FACK;
  };
}

using IconTest = testing::TReceiverTest;

// A case lists the commands the partner refuses, the code expected and the exact sequence it must
// have received. The sequence also proves where a run stops: after a refused CreateGroup neither
// the activation nor AddItem may follow.
TEST_F(IconTest, EachFunctionSendsItsCommandStringsAndTheirAnswersGiveTheCode) {
  TRecordingProgman::Create();
  // The two commands play different parts. Refusing the first means the group is missing, which
  // leads to CreateGroup when adding and to 160 when removing; refusing the second gives 162.
  const std::string show3 = "[ShowGroup(Tools,3)]", show1 = "[ShowGroup(Tools,1)]";
  struct TCase {
    const char* name;
    std::vector<std::string> command;
    std::vector<std::string> refused;
    int code;
    std::vector<std::string> executes;
  } cases[] = {
      {"add", {"ICON", "Tools", "Editor", "C:\\ED.EXE"}, {}, 0, {show3, show1, "[AddItem(C:\\ED.EXE ,Editor)]"}},
      {"add with parameters and directory", {"ICON", "/a", "Tools", "Editor", "C:\\ED.EXE", "NOTES.TXT", "C:\\WORK"}, {}, 0,
       {show3, show1, "[AddItem(C:\\ED.EXE NOTES.TXT,Editor,,,,,C:\\WORK)]"}},
      {"a missing group is created", {"ICON", "Tools", "Editor", "C:\\ED.EXE"}, {show3}, 0,
       {show3, "[CreateGroup(Tools)]", show1, "[AddItem(C:\\ED.EXE ,Editor)]"}},
      {"no group and none made", {"ICON", "Tools", "Editor", "C:\\ED.EXE"}, {show3, "[CreateGroup(Tools)]"}, 155,
       {show3, "[CreateGroup(Tools)]"}},
      {"not activated", {"ICON", "Tools", "Editor", "C:\\ED.EXE"}, {show1}, 162, {show3, show1}},
      {"not added", {"ICON", "Tools", "Editor", "C:\\ED.EXE"}, {"[AddItem(C:\\ED.EXE ,Editor)]"}, 156,
       {show3, show1, "[AddItem(C:\\ED.EXE ,Editor)]"}},
      {"a refused replace still adds", {"ICON", "/Pxyz", "Tools", "Editor", "C:\\ED.EXE"}, {"[ReplaceItem(Editor)]"}, 0,
       {show3, show1, "[ReplaceItem(Editor)]", "[AddItem(C:\\ED.EXE ,Editor)]"}},
      {"remove an item", {"ICON", "-r", "Tools", "Editor"}, {}, 0, {show3, show1, "[DeleteItem(Editor)]"}},
      {"item not removed", {"ICON", "/R", "Tools", "Editor"}, {"[DeleteItem(Editor)]"}, 157,
       {show3, show1, "[DeleteItem(Editor)]"}},
      {"remove the group", {"ICON", "/R", "Tools"}, {}, 0, {show3, show1, "[DeleteGroup(Tools)]"}},
      {"group not removed", {"ICON", "/R", "Tools"}, {"[DeleteGroup(Tools)]"}, 159,
       {show3, show1, "[DeleteGroup(Tools)]"}},
      {"no such group to remove from", {"ICON", "/R", "Tools"}, {show3}, 160, {show3}},
      // Refused before Program Manager hears of them.
      {"no command", {"ICON", "Tools", "Editor"}, {}, 150, {}},
      {"no group", {"ICON", "/R"}, {}, 150, {}},
      {"two functions", {"ICON", "/a", "/r", "Tools"}, {}, 154, {}},
      {"unknown option", {"ICON", "/X", "Tools"}, {}, 152, {}},
      {"lone slash", {"ICON", "/", "Tools"}, {}, 152, {}},
      {"six texts", {"ICON", "G", "C", "P", "A", "D", "X"}, {}, 151, {}},
      {"a caption closing the command", {"ICON", "Tools", "Ed)][ExitProgman(0)", "C:\\ED.EXE"}, {}, 153, {}},
      {"a quote in the command", {"ICON", "Tools", "Editor", "C:\\\"ED.EXE"}, {}, 153, {}},
  };
  // One partner serves the whole table, so its record and its answers are replaced before each
  // command; otherwise the strings of earlier cases would be compared as well.
  for (const TCase& c : cases) {
    TRecordingProgman::executes.clear();
    TRecordingProgman::answer = Refusing(c.refused);
    Run(c.command);
    EXPECT_EQ(Code(), c.code) << c.name;
    EXPECT_EQ(TRecordingProgman::executes, c.executes) << c.name;
  }
}

TEST_F(IconTest, ABusyProgramManagerIsAskedAgainButNotForEver) {
  TRecordingProgman::Create();
  // Three busy answers and then an acknowledgement: the first ShowGroup is seen four times, and
  // the two commands after it once each, six strings in all.
  int busy = 3;
  // Refers to the local counter, so it must not be called after this test has ended; the second
  // half replaces it.
  TRecordingProgman::answer = [&](const std::string&) -> WORD { return busy-- > 0 ? DDE_FBUSY : DDE_FACK; };
  Run({"ICON", "/R", "Tools"});
  EXPECT_EQ(Code(), 0);
  EXPECT_EQ(TRecordingProgman::executes,
            (std::vector<std::string>{"[ShowGroup(Tools,3)]", "[ShowGroup(Tools,3)]", "[ShowGroup(Tools,3)]",
                                      "[ShowGroup(Tools,3)]", "[ShowGroup(Tools,1)]", "[DeleteGroup(Tools)]"}));

  TRecordingProgman::executes.clear();
  TRecordingProgman::answer = [](const std::string&) -> WORD { return DDE_FBUSY; };
  Run({"ICON", "/R", "Tools"});
  // A partner that stays busy ends in the same code as one that refuses the first ShowGroup.
  EXPECT_EQ(Code(), 160);
  EXPECT_EQ(Text(), "Could not find the specified group.\n");
  // The bounds require at least one repeat and an end to the repeating, without fixing the exact
  // number of attempts.
  EXPECT_GT(TRecordingProgman::executes.size(), 1u);
  EXPECT_LE(TRecordingProgman::executes.size(), 100u);
}

// No partner is created here, so the failure must come from the connection itself and not from a
// refused command.
TEST_F(IconTest, WithoutProgramManagerTheConnectionFails) {
  Run({"ICON", "Tools", "Editor", "C:\\ED.EXE"});
  EXPECT_EQ(Code(), 161);
  EXPECT_EQ(Text(), "Error connecting to Program Manager.\n");
}

TEST_F(IconTest, TheProgramManagerStandInHoldsWhatTheCommandsLeft) {
  StartPartner("kvprogman");
  // Runs the program a second time with --list to read what the groups hold at that moment. An
  // empty line is taken as the end, so a listing without groups gives an empty string.
  auto listing = [&] {
    win::testing::TChildProgram list(Program("kvprogman"), {"--list"});
    std::string out;
    for (std::string line = list.ReadLine(); !line.empty(); line = list.ReadLine()) out += line + "\n";
    list.Wait();
    return out;
  };
  // The steps build on one another and must keep their order: the third removes the Editor added
  // by the first, and the last finds no group because the fourth removed it, hence 160.
  struct TStep {
    std::vector<std::string> command;
    int code;
    std::string listing;
  } steps[] = {
      {{"ICON", "Tools", "Editor", "C:\\ED.EXE"}, 0, "Tools (TOOLS.GRP)\n  Editor: C:\\ED.EXE\n"},
      {{"ICON", "Tools", "Calc", "C:\\CALC.EXE", "TAPE.TXT", "C:\\WORK"}, 0, "Tools (TOOLS.GRP)\n  Editor: C:\\ED.EXE\n  Calc: C:\\CALC.EXE TAPE.TXT\n"},
      {{"ICON", "/R", "Tools", "Editor"}, 0, "Tools (TOOLS.GRP)\n  Calc: C:\\CALC.EXE TAPE.TXT\n"},
      {{"ICON", "/R", "Tools"}, 0, ""},
      {{"ICON", "/R", "Tools"}, 160, ""},
  };
  // The listing is compared after each command, so a wrong state shows at the step that caused it
  // and not just at the end.
  for (const TStep& s : steps) {
    Run(s.command);
    EXPECT_EQ(Code(), s.code) << s.command.back();
    EXPECT_EQ(listing(), s.listing) << s.command.back();
  }
}

}  // namespace
}  // namespace receiver
