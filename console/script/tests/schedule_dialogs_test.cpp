// The schedule dialogs driven as a user would: the lines OK gives over the marker and the shipped
// libraries, the action and frequency state machines (Remove saving the fields and Add bringing
// them back, the DOS window type tied to the application type, the keystroke schedule's day and
// interval rules), and the time fields that keep a dialog open.
#include "console/script/tests/command_dialog_fixture.h"

namespace {

using namespace script;
using script::test::CommandDialogTest;
using ui::Check;
using ui::Click;
using ui::SetText;
using ui::Type;
using ui::Uncheck;

// W and K are DOS command types and E is an OS/2 one, so the cases below pair D with W or K, and O
// with E.
constexpr ScriptTarget D = SCRIPT_TARGET_DOS;
constexpr ScriptTarget O = SCRIPT_TARGET_OS2;
constexpr int W = DOS_CMD_WIN_SCHEDULE;
constexpr int E = OS2_CMD_SCHEDULE;
constexpr int K = DOS_CMD_SCHEDULE;

// "F26[...]" of the DOS pieces in their order: action, name, command, parameters, state, date, time,
// frequency, schedule, days, retry, redirect, application type, window type, description.
std::string F26(const std::vector<std::string>& pieces) {
  // Pieces left off the end are written as empty, so a case lists only what it needs up to its
  // last filled piece. F26({"w602", "B"}) gives "F26[w602|B", then thirteen more bars and "]". A
  // piece past the fifteenth would be dropped without notice, so a misplaced value shows up only
  // as a failed comparison.
  std::string line = "F26[";
  for (std::size_t i = 0; i < 15; ++i) line += (i == 0 ? "" : "|") + (i < pieces.size() ? pieces[i] : "");
  return line + "]";
}

// The OS/2 order: action, name, command, description, parameters, state, date, time, frequency,
// schedule, days, retry, command processor, redirect, application type, window type.
std::string F21(const std::vector<std::string>& pieces) {
  // The description is fourth here but last in the DOS order, and the redirect and application
  // type follow the command processor, so a piece list cannot be moved between F21 and F26
  // unchanged.
  std::string line = "F21[";
  for (std::size_t i = 0; i < 16; ++i) line += (i == 0 ? "" : "|") + (i < pieces.size() ? pieces[i] : "");
  return line + "]";
}

// Each case gives two lines for the same steps: the marker one shows which piece landed in which
// place, the shipped one the real wording. Empty pieces still leave their separating blanks in the
// shipped line, so the runs of spaces are part of the result. In the first case OK is clicked with
// the name missing, then with the command missing, and the dialog must survive both for the later
// steps to run. Numbers are padded to two digits (7 and 5 give 07:05), and a weekly time fills
// both the time and the schedule piece.
TEST_F(CommandDialogTest, WindowsEventLines) {
  RunCases({
      {"name and command confirmed at once", D, W,
       {Click(IDOK), Type(101, "backup"), Click(IDOK), Type(106, "BK.EXE"), Click(IDOK)},
       F26({"603", "BACKUP", "601(BK.EXE)", "", "", "", "", "", "", "", "", "", "630(w631)"}),
       "SCHED ADD NAME=BACKUP COMMAND=BK.EXE          APPLIC=WINDOWS  "},
      {"modify needs no command", D, W, {Type(101, "BACKUP"), Click(103), Type(105, "Nightly"), Click(IDOK)},
       F26({"w604", "BACKUP", "", "", "", "", "", "", "", "", "", "", "630(w631)", "", "605(Nightly)"}),
       "SCHED MODIFY NAME=BACKUP           APPLIC=WINDOWS  DESCRIPTION=Nightly"},
      {"weekly on Monday and Friday at 7:05", D, W,
       {Type(101, "B"), Type(106, "B.EXE"), Click(111), Check(114), Check(118), Type(120, "7"), Type(121, "5"),
        Click(IDOK)},
       F26({"603", "B", "601(B.EXE)", "", "", "", "610(07:05)", "611(w614)", "617(07:05)", "w618620/624", "", "",
            "630(w631)"}),
       "SCHED ADD NAME=B COMMAND=B.EXE    TIME=07:05 TYPE=WEEKLY TIME=07:05 DAYS=MON/FRI   APPLIC=WINDOWS  "},
      {"timed every 1:30", D, W,
       {Type(101, "B"), Type(106, "B.EXE"), Click(109), Type(122, "1"), Type(123, "30"), Click(IDOK)},
       F26({"603", "B", "601(B.EXE)", "", "", "", "", "611(w612)", "616(01:30)", "", "", "", "630(w631)"}),
       "SCHED ADD NAME=B COMMAND=B.EXE     TYPE=TIMED INTERVAL=01:30    APPLIC=WINDOWS  "},
      {"inactive, dated, redirected, with a retry limit and parameters", D, W,
       {Type(101, "B"), Type(106, "B.EXE"), Type(107, "/q"), Click(135), Type(136, "01/02/96"), Check(138),
        Type(124, "1"), Click(IDOK)},
       F26({"603", "B", "601(B.EXE)", "606(/q)", "607(w608)", "609(01/02/96)", "", "", "", "", "626(01:00)", "629(627)",
            "630(w631)"}),
       "SCHED ADD NAME=B COMMAND=B.EXE PARAMETERS=/q STATE=INACTIVE DATE=01/02/96     LIMIT=01:00 REDIRECT=ON "
       "APPLIC=WINDOWS  "},
      {"remove writes the name only", D, W,
       {Type(101, "B"), Type(105, "D"), Type(106, "B.EXE"), Click(109), Click(104), Click(IDOK)}, F26({"w602", "B"}),
       "SCHED REMOVE NAME=B             "},
      {"remove, then add brings the fields back", D, W,
       {Type(101, "B"), Type(105, "D"), Type(106, "B.EXE"), Type(120, "7"), Click(111), Check(115), Click(104),
        Click(102), Check(118), Type(121, "5"), Click(IDOK)},
       F26({"603", "B", "601(B.EXE)", "", "", "", "610(07:05)", "611(w614)", "617(07:05)", "w618621/624", "", "",
            "630(w631)", "", "605(D)"}),
       "SCHED ADD NAME=B COMMAND=B.EXE    TIME=07:05 TYPE=WEEKLY TIME=07:05 DAYS=TUE/FRI   APPLIC=WINDOWS  DESCRIPTION=D"},
      {"a DOS command runs maximized", D, W, {Type(101, "B"), Type(106, "B.EXE"), Click(131), Click(129), Click(IDOK)},
       F26({"603", "B", "601(B.EXE)"}), "SCHED ADD NAME=B COMMAND=B.EXE            "},
      {"a PIF in a normal window", D, W, {Type(101, "B"), Type(106, "B.EXE"), Click(127), Click(131), Click(IDOK)},
       F26({"603", "B", "601(B.EXE)", "", "", "", "", "", "", "", "", "", "630(632)", "635(w637)"}),
       "SCHED ADD NAME=B COMMAND=B.EXE          APPLIC=PIF WINDOW=NORMAL "},
  });
}

// Unlike the Windows dialog, which writes its application type even when untouched, the OS/2
// defaults write nothing. The control numbers belong to their own dialog: 129 chooses Presentation
// Manager here but the DOS application type there. The command keeps its case, as b.cmd shows.
TEST_F(CommandDialogTest, Os2EventLines) {
  RunCases({
      {"the defaults give no piece", O, E, {Type(101, "B"), Type(106, "b.cmd"), Click(IDOK)},
       F21({"627", "B", "625(b.cmd)"}), "SCHED ADD NAME=B COMMAND=b.cmd             "},
      {"daily at 8:30 without the command processor", O, E,
       {Type(101, "B"), Type(106, "b.cmd"), Type(105, "Daily run"), Click(110), Type(120, "8"), Type(121, "30"),
        Uncheck(137), Click(IDOK)},
       F21({"627", "B", "625(b.cmd)", "629(Daily run)", "", "", "", "634(08:30)", "635(w637)", "641(08:30)", "", "",
            "651(653)"}),
       "SCHED ADD NAME=B COMMAND=b.cmd DESCRIPTION=Daily run    TIME=08:30 TYPE=DAILY TIME=08:30   CMD=OFF   "},
      {"Presentation Manager in a normal window", O, E,
       {Type(101, "B"), Type(106, "b.exe"), Click(129), Click(131), Click(IDOK)},
       F21({"627", "B", "625(b.exe)", "", "", "", "", "", "", "", "", "", "", "", "655(P8)", "659(w660)"}),
       "SCHED ADD NAME=B COMMAND=b.exe            APPLIC=PM WINDOW=NORMAL"},
  });
}

// Digits only in the time edits, and an interval that is not zero.
TEST_F(CommandDialogTest, EventTimesThatKeepTheDialogOpen) {
  // The marker library is enough here, since the interest is in which OK is accepted and not in
  // the wording.
  Use(script::test::TLibrary::Markers, D);
  // Five OK clicks are refused in turn: for the hour "7a", the "-1" in field 125, then an interval
  // that is empty, "x" and "0". Only the sixth, with 15 minutes, closes the dialog. SetText
  // replaces the bad value before the next try, so that each refusal has a single cause.
  EXPECT_EQ(Run(D, W,
                {Type(101, "B"), Type(106, "B.EXE"), Type(120, "7a"), Click(IDOK), SetText(120, "7"), Type(125, "-1"),
                 Click(IDOK), SetText(125, ""), Click(109), Click(IDOK), Type(123, "x"), Click(IDOK), SetText(123, "0"),
                 Click(IDOK), SetText(123, "15"), Click(IDOK)}),
            IDOK);
  // A missing half of a time counts as zero: the hour 7 alone gives 07:00, and 15 minutes alone
  // give 00:15.
  EXPECT_EQ(Line(D, W), F26({"603", "B", "601(B.EXE)", "", "", "", "610(07:00)", "611(w612)", "616(00:15)", "", "", "",
                             "630(w631)"}));
  // The refusals make no sound.
  EXPECT_TRUE(win::BeepLog().empty());
}

// The seven letters after D or W in R= are day flags starting at control 112, so checking 113 and
// 115 gives NYNYNNN. Daily keeps several days; weekly keeps one, the first when it is chosen with
// several checked, and the newest when another is checked later. Monthly writes no flags at all.
// N= is the chosen button less 120: 123 gives N=3 and 125 gives N=5. Delete drops the time even
// when one was typed. In the last case OK is refused until the interval gets its minutes, which
// shows that the check box came back set.
TEST_F(CommandDialogTest, KeystrokeScheduleLines) {
  RunCases({
      {"confirmed at once", D, K, {Click(IDOK)}, "F24[S|K=| N=1]", "SCHEDULE S K= N=1"},
      {"a time of day, hours and minutes in range", D, K,
       {Type(103, "keys"), Click(123), Type(105, "24"), Type(106, "5"), Click(IDOK), SetText(105, "9"), SetText(106, "60"),
        Click(IDOK), SetText(106, "5"), Click(IDOK)},
       "F24[S|K=KEYS| N=3 T=09:05]", "SCHEDULE S K=KEYS N=3 T=09:05"},
      {"an interval of minutes, not zero, digits only", D, K,
       {Click(109), Check(107), Type(106, "00"), Click(IDOK), SetText(106, "0"), Click(IDOK), SetText(106, "1a"),
        Click(IDOK), SetText(106, "15"), Click(IDOK)},
       "F24[S|K=| N=1 T=+15:]", "SCHEDULE S K= N=1 T=+15:"},
      {"daily on Monday and Wednesday, dated", D, K,
       {Click(109), Check(113), Check(115), Type(104, "12/31/95"), Click(IDOK)}, "F24[S|K=| N=1 D=12/31/95 R=DNYNYNNN]",
       "SCHEDULE S K= N=1 D=12/31/95 R=DNYNYNNN"},
      {"weekly keeps the first of the days", D, K, {Click(109), Check(114), Check(116), Click(110), Click(IDOK)},
       "F24[S|K=| N=1 R=WNNYNNNN]", "SCHEDULE S K= N=1 R=WNNYNNNN"},
      {"a weekly event has one day", D, K, {Click(110), Check(114), Check(117), Click(IDOK)}, "F24[S|K=| N=1 R=WNNNNNYN]",
       "SCHEDULE S K= N=1 R=WNNNNNYN"},
      {"the interval ends a weekly choice", D, K,
       {Click(110), Check(107), Uncheck(107), Check(114), Check(116), Click(109), Click(IDOK)},
       "F24[S|K=| N=1 R=DNNYNYNN]", "SCHEDULE S K= N=1 R=DNNYNYNN"},
      {"once and monthly", D, K, {Click(109), Check(114), Click(111), Click(IDOK)}, "F24[S|K=| N=1 R=M]",
       "SCHEDULE S K= N=1 R=M"},
      {"delete names only its event", D, K, {Type(105, "9"), Click(102), Type(103, "keys"), Click(125), Click(IDOK)},
       "F24[C|K=KEYS| N=5]", "SCHEDULE C K=KEYS N=5"},
      {"back from delete the interval is still checked", D, K,
       {Click(102), Click(101), Click(IDOK), Type(106, "30"), Click(IDOK)}, "F24[S|K=| N=1 T=+30:]",
       "SCHEDULE S K= N=1 T=+30:"},
  });
}

}  // namespace
