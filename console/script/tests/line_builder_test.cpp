// The line builders of both languages over marker libraries: each command's line from its record,
// the frame every line shares, and formats whose conversions are not the ones a command passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/script/line_builders.h"
#include "console/script/line_library.h"
#include "platform/win/win.h"

namespace {

using namespace script;

// The marker library's fixed line: longer than an OS/2 line may be.
const std::string FIXED_LINE = "FIX 100% as %s stored " + std::string(280, 'y') + " end";

// "F<n>[a|b|...]": a marker format filled with these inserts.
std::string F(int id, const std::vector<std::string>& inserts) {
  // F(16, {"X.TXT", "oQ"}) gives "F16[X.TXT|oQ]", and an empty second insert gives "F16[X.TXT|]".
  // The bars keep empty inserts visible, so a word that lands in the wrong position fails the
  // comparison.
  std::string text = "F" + std::to_string(id) + "[";
  for (std::size_t i = 0; i < inserts.size(); ++i) text += (i == 0 ? "" : "|") + inserts[i];
  return text + "]";
}

// Makes the build step of a case: it creates a record of type R, lets fill set its fields and runs
// the builder of the chosen language. The builder receives just an address and the type number, so
// R must be the record that this command reads; the compiler cannot check it.
template <typename R>
std::function<std::string(int)> With(std::function<void(R&)> fill, ScriptTarget target) {
  return [fill, target](int type) {
    // Value-initialised, so a case states only the fields that matter to it and the others hold no
    // stray contents.
    R record{};
    fill(record);
    // Cleared first, so a builder that writes nothing gives an empty string instead of leftover
    // stack bytes.
    char line[SCRIPT_LINE_BUFFER_BYTES] = {};
    if (target == SCRIPT_TARGET_OS2) BuildOs2ScriptLine(type, &record, line);
    else BuildDosScriptLine(type, &record, line);
    return std::string(line);
  };
}

// One row of a table. RunCases passes type to build, so the command number is written once and the
// same helper can serve many commands.
struct TLineCase {
  const char* name;
  int type;
  std::function<std::string(int)> build;
  std::string expected;  // without the CR LF
};

// Runs the builders against marker libraries instead of the shipped ones. A marker text shows its
// own id or a short tag, so an expected line tells which library texts were used and in which
// order.
class LineBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    // The directory is saved before it is redirected, and TearDown puts it back. Without that,
    // later tests in the same program would look for their libraries in the marker directory.
    programDirectory_ = win::ProgramDirectory();
    win::SetProgramDirectory(KV_MARKER_LIBRARY_DIR);
  }
  void TearDown() override {
    // Some tests load no library, so the handle may be null here. It is cleared after being freed
    // so that the next test does not start with a stale one.
    if (LineLibrary() != nullptr) FreeLibrary(LineLibrary());
    SetLineLibrary(nullptr);
    win::SetProgramDirectory(programDirectory_);
    win::ResetWindowSystem();
  }
  // Needs the marker directory set by SetUp. A test that switches libraries frees the old one
  // before it calls this again.
  void Use(const char* library) {
    SetLineLibrary(LoadScriptLibrary(library));
    ASSERT_NE(LineLibrary(), nullptr) << library;
  }
  void RunCases(const std::vector<TLineCase>& cases) {
    // The line end is added here for all rows, which keeps the CR LF check out of the tables.
    // EXPECT lets the remaining rows run after a mismatch, and the name identifies the failing
    // one.
    for (const TLineCase& c : cases) EXPECT_EQ(c.build(c.type), c.expected + "\r\n") << c.name;
  }
  std::string programDirectory_;
};

// Copies a text into a fixed field whose size is deduced from the array. Longer text is cut to N -
// 1 characters and the terminator is always written: "LONG" in a four-byte field becomes "LON".
template <std::size_t N>
void Set(char (&field)[N], const char* text) {
  const std::size_t n = std::min(std::strlen(text), N - 1);
  std::memcpy(field, text, n);
  field[n] = 0;
}

TEST_F(LineBuilderTest, DosCommandsFromTheirRecords) {
  Use(DOS_LINE_LIBRARY);
  const ScriptTarget D = SCRIPT_TARGET_DOS;
  using T = TextCommandRecord;
  // For the commands whose record is one text and one option number. The closure keeps the pointer
  // t, not a copy of the text, so callers should pass string literals.
  const auto text = [D](const char* t, std::uint16_t option = 0) {
    return With<T>([t, option](T& r) { Set(r.text, t); r.option = option; }, D);
  };
  // In the DOS language the drives follow one option word as bare letters, giving "oD=" and the 26
  // letters without separators.
  std::string allDrives = "oD=";
  for (char c = 'A'; c <= 'Z'; ++c) allDrives += c;
  const std::vector<TLineCase> cases = {
      {"empty comment", DOS_CMD_COMMENT, text(""), F(3, {""})},
      {"comment", DOS_CMD_COMMENT, text("hello there"), F(3, {"hello there"})},
      {"copy, nothing set: the prompt word is always there", DOS_CMD_COPY,
       With<CopyCommandRecord>([](CopyCommandRecord&) {}, D), F(15, {"", "", "", "", "", "", "oQ", "", ""})},
      {"copy, everything set", DOS_CMD_COPY, With<CopyCommandRecord>([](CopyCommandRecord& r) {
         Set(r.sourceFiles, "A:*.*");
         Set(r.destinationFiles, "C:\\APP");
         // The trailing blank belongs to the typed value and has to reach the third insert
         // unchanged.
         Set(r.sinceDate, "01/02/95 ");
         r.archiveFlags = COPY_RESET_ARCHIVE;
         r.subdirectoryFlags = COPY_EMPTY_SUBDIRECTORIES | COPY_FROM_SUBDIRECTORIES;
         // The seventh insert is oP with COPY_PROMPT_EACH and oQ without it, as the case with
         // nothing set shows. The other option inserts stay empty when their flag is clear.
         r.copyFlags = COPY_PROMPT_EACH | COPY_VERIFY | COPY_WAIT_FOR_DISK;
       }, D), F(15, {"A:*.*", "C:\\APP", "01/02/95 ", "oM", "oE", "oS", "oP", "oV", "oW"})},
      {"copy keeping the archive bit", DOS_CMD_COPY,
       With<CopyCommandRecord>([](CopyCommandRecord& r) { r.archiveFlags = COPY_KEEP_ARCHIVE; }, D),
       F(15, {"", "", "", "oA", "", "", "oQ", "", ""})},
      {"delete without confirmation", DOS_CMD_DELETE, text("X.TXT", 1), F(16, {"X.TXT", "oQ"})},
      {"delete with confirmation", DOS_CMD_DELETE, text("X.TXT", 0), F(16, {"X.TXT", ""})},
      {"disk space, every part", DOS_CMD_DISK_SPACE, With<DiskSpaceCommandRecord>([](DiskSpaceCommandRecord& r) {
         // Format 19 takes a single insert, so the builder joins the parts itself, with one blank
         // between them and none at the end. The quiet-only case checks that no leading blank
         // appears either.
         Set(r.fileName, "F.DAT");
         Set(r.directory, "C:\\D");
         Set(r.requiredSpace, "500K");
         r.thisDirectory = 1;
         r.allSubdirectories = 1;
         r.quiet = 1;
       }, D), F(19, {"F.DAT C:\\D oC=500K oF oD oS oQ"})},
      {"disk space, quiet only", DOS_CMD_DISK_SPACE,
       With<DiskSpaceCommandRecord>([](DiskSpaceCommandRecord& r) { r.quiet = 1; }, D), F(19, {"oQ"})},
      {"any command to the log: the text unchanged", DOS_CMD_ANY_COMMAND, text("DIR %1 > X", 1), "DIR %1 > X"},
      {"any command, not logged", DOS_CMD_ANY_COMMAND, text("DIR", 0), F(11, {"DIR"})},
      {"icon added", DOS_CMD_WIN_ICON, With<IconCommandRecord>([](IconCommandRecord& r) {
         r.addIcon = 1;
         Set(r.groupName, "Tools");
         Set(r.iconName, "Editor");
         Set(r.programPath, "C:\\ED.EXE");
         // Program and parameters share the fourth insert, separated by a blank. The replace case
         // below, which has no parameters, must end right after the program path.
         Set(r.parameters, "/N");
         Set(r.workingDirectory, "C:\\");
       }, D), F(27, {"oA", "Tools", "Editor", "C:\\ED.EXE /N", "C:\\"})},
      {"icon replaced, no parameters", DOS_CMD_WIN_ICON, With<IconCommandRecord>([](IconCommandRecord& r) {
         r.replaceIcon = 1;
         Set(r.programPath, "C:\\ED.EXE");
       }, D), F(27, {"oP", "", "", "C:\\ED.EXE", ""})},
      {"icon removed: no program", DOS_CMD_WIN_ICON, With<IconCommandRecord>([](IconCommandRecord& r) {
         // With neither addIcon nor replaceIcon set the command means removal. The program path is
         // filled in here to prove that it is left out of the line.
         Set(r.groupName, "Tools");
         Set(r.programPath, "C:\\ED.EXE");
       }, D), F(27, {"oR", "Tools", "", "", ""})},
      {"INI pair added", DOS_CMD_WIN_INI, With<IniCommandRecord>([](IniCommandRecord& r) {
         r.addPair = 1;
         Set(r.section, "windows");
         Set(r.keyName, "load");
         // The quotation marks are part of the value and must come through as typed.
         Set(r.value, "\"x y\"");
         Set(r.inputFile, "WIN.INI");
       }, D), F(28, {"oA", "windows", "load", "\"x y\"", "oS:WIN.INI"})},
      {"INI pairs listed", DOS_CMD_WIN_INI, With<IniCommandRecord>([](IniCommandRecord& r) { r.listPairs = 1; }, D),
       F(28, {"oL", "", "", "", "oS:"})},
      {"environment, add text", DOS_CMD_ENVIRONMENT, With<EnvCommandRecord>([](EnvCommandRecord& r) {
         // The option is left at zero, which selects oA. The two cases below set ENV_DELETE_TEXT
         // and ENV_ADD_VARIABLE and get oR and oS in the same first insert.
         Set(r.value, "C:\\BIN");
         Set(r.variable, "PATH");
         Set(r.inputFile, "C:\\AUTOEXEC.BAT");
       }, D), F(0, {"oA", "C:\\BIN", "PATH", "C:\\AUTOEXEC.BAT", ""})},
      {"environment, delete text", DOS_CMD_ENVIRONMENT,
       With<EnvCommandRecord>([](EnvCommandRecord& r) { r.option = ENV_DELETE_TEXT; }, D), F(0, {"oR", "", "", "", ""})},
      {"environment, add variable", DOS_CMD_ENVIRONMENT,
       With<EnvCommandRecord>([](EnvCommandRecord& r) { r.option = ENV_ADD_VARIABLE; }, D), F(0, {"oS", "", "", "", ""})},
      {"exit without a code", DOS_CMD_EXIT, text("", 101), "X101"},
      {"exit with retry and a code", DOS_CMD_EXIT, text("255", 102), "X102 255"},
      {"go to", DOS_CMD_GOTO, text("END"), F(5, {"END"})},
      {"on error", DOS_CMD_ON_ERROR, text("FAIL"), F(7, {"FAIL"})},
      {"if, any errors of a file", DOS_CMD_IF, With<ConditionRecord>([](ConditionRecord& r) {
         // Option 1 selects opening text 111, while zero selects 110 in the next case. The
         // condition number is itself a text id: 122 appears as <122>.
         r.option = 1;
         r.condition = 122;
         Set(r.fileName, "A.LOG");
       }, D), "IF<<111><122><112:A.LOG>"},
      {"if, every piece in its order", DOS_CMD_IF, With<ConditionRecord>([](ConditionRecord& r) {
         // The fields are expected in a fixed order: file, start date, start time, end date, end
         // time, reason code, user. Their texts are 112 to 117 and then 119. An empty field leaves
         // no piece behind, as the shorter cases show.
         r.condition = 125;
         Set(r.fileName, "F");
         Set(r.startDate, "SD");
         Set(r.startTime, "ST");
         Set(r.endDate, "ED");
         Set(r.endTime, "ET");
         Set(r.reasonCode, "RC");
         Set(r.user, "U");
       }, D), "IF<<110><125><112:F><113:SD><114:ST><115:ED><116:ET><117:RC><119:U>"},
      {"if without a receive type has no condition word", DOS_CMD_IF,
       With<ConditionRecord>([](ConditionRecord&) {}, D), "IF<<110>"},
      {"check dir, create and quiet", DOS_CMD_CHECK_DIR, text("C:\\D", CHECK_DIR_CREATE | CHECK_DIR_QUIET),
       F(14, {"oC", "oQ", "C:\\D"})},
      {"check dir, neither", DOS_CMD_CHECK_DIR, text("C:\\D"), F(14, {"", "", "C:\\D"})},
      {"if exists in the receive path", DOS_CMD_IF_EXISTS, text("A.TXT", 103), F(8, {"P103>A.TXT"})},
      {"if exists", DOS_CMD_IF_EXISTS, text("A.TXT"), F(8, {"A.TXT"})},
      {"playback", DOS_CMD_PLAYBACK, text("KEYS"), "F25 [KEYS]"},
      {"label", DOS_CMD_LABEL, text("END"), F(9, {"END"})},
      {"locate path", DOS_CMD_LOCATE_PATH, text("A.EXE"), F(10, {"A.EXE"})},
      {"log message", DOS_CMD_LOG_MESSAGE, text("50% done"), F(6, {"50% done"})},
      {"occurrences", DOS_CMD_OCCURRENCES, With<LocateCommandRecord>([](LocateCommandRecord& r) {
         // The blanks at the end of these values are typed ones and pass through, but the blank
         // after the drive letters comes from the builder.
         Set(r.fileName, "X.EXE ");
         Set(r.resultsFile, "R.TXT ");
         Set(r.excludePath, "C:\\W ");
         r.appendResults = 1;
         // Bit 0 stands for drive A, so bits 0 and 2 give "oD=AC ".
         r.driveMask = (1u << 0) | (1u << 2);
       }, D), F(17, {"X.EXE ", "oD=AC ", "oF=R.TXT ", "oA", "oX=C:\\W "})},
      {"occurrences on all drives", DOS_CMD_OCCURRENCES, With<LocateCommandRecord>([](LocateCommandRecord& r) {
         Set(r.fileName, " ");
         r.driveMask = ALL_DRIVES;
       }, D), F(17, {" ", allDrives + " ", "", "", ""})},
      {"rename", DOS_CMD_RENAME, With<RenameCommandRecord>([](RenameCommandRecord& r) {
         Set(r.oldName, "A");
         Set(r.newName, "B");
       }, D), F(18, {"A", "B"})},
      {"keystroke schedule confirmed at once", DOS_CMD_SCHEDULE, With<ScheduleCommandRecord>([](ScheduleCommandRecord& r) {
         r.addEvent = 1;
         r.eventNumber = 1;
         // A time of 00:00 counts as no time at all: the expected line has no T= part. The K=
         // insert stays even without a keystroke file.
         Set(r.time, "00:00");
       }, D), F(24, {"S", "K=", " N=1"})},
      {"keystroke schedule, daily at a time", DOS_CMD_SCHEDULE, With<ScheduleCommandRecord>([](ScheduleCommandRecord& r) {
         r.addEvent = 1;
         r.eventNumber = 3;
         Set(r.keystrokeFile, "K1");
         Set(r.date, "01/02/95");
         Set(r.time, "09:05");
         r.daily = 1;
         // A daily event writes D and then one letter for each of the seven weekdays. With indexes
         // 1 and 3 set this is N Y N Y N N N, hence R=DNYNYNNN.
         r.weekdays[1] = r.weekdays[3] = 1;
       }, D), F(24, {"S", "K=K1", " N=3 D=01/02/95 T=09:05 R=DNYNYNNN"})},
      {"keystroke schedule, an interval", DOS_CMD_SCHEDULE, With<ScheduleCommandRecord>([](ScheduleCommandRecord& r) {
         r.addEvent = 1;
         r.eventNumber = 8;
         // An interval puts a plus sign before the time, and the incomplete "15:" is passed on as
         // it stands. A monthly event writes M without weekday letters.
         r.intervalSet = 1;
         Set(r.time, "15:");
         r.monthly = 1;
       }, D), F(24, {"S", "K=", " N=8 T=+15: R=M"})},
      {"keystroke schedule deleted", DOS_CMD_SCHEDULE, With<ScheduleCommandRecord>([](ScheduleCommandRecord& r) {
         // Deleting needs the action, the keystroke file and the event number; no date, time or
         // repeat part follows.
         r.removeEvent = 1;
         r.eventNumber = 4;
         Set(r.keystrokeFile, "K1");
       }, D), F(24, {"C", "K=K1", " N=4"})},
      {"Windows event added with the defaults", DOS_CMD_WIN_SCHEDULE,
       With<ScheduleCommandRecord>([](ScheduleCommandRecord& r) {
         // The fifteen inserts have fixed positions, and values equal to a default leave theirs
         // empty. Here the time and retry limit of 00:00, the single run, window type 8 and state
         // 1 write nothing, while application type 1 still writes 630(w631).
         r.addEvent = 1;
         Set(r.eventName, "NIGHTLY");
         Set(r.command, "C:\\RUN.EXE");
         r.once = 1;
         Set(r.time, "00:00");
         Set(r.retryLimit, "00:00");
         r.applicationType = 1;
         r.windowType = 8;
         r.eventState = 1;
       }, D),
       F(26, {"603", "NIGHTLY", "601(C:\\RUN.EXE)", "", "", "", "", "", "", "", "", "", "630(w631)", "", ""})},
      {"Windows event modified weekly", DOS_CMD_WIN_SCHEDULE, With<ScheduleCommandRecord>([](ScheduleCommandRecord& r) {
         r.modifyEvent = 1;
         Set(r.eventName, "N");
         // Modifying an event does not pass its command, so the third insert must be empty
         // although the record holds this text.
         Set(r.command, "NOT READ");
         Set(r.description, "D");
         Set(r.parameters, "P");
         r.eventState = 2;
         Set(r.date, "12/31/95");
         // One time is used twice in a weekly event, in the seventh insert as 610(10:30) and in
         // the ninth as 617(10:30).
         Set(r.time, "10:30");
         r.weekly = 1;
         // Weekday names start at text 619, so indexes 1 and 5 give 620 and 624, joined by a slash
         // after the word 618.
         r.weekdays[1] = r.weekdays[5] = 1;
         Set(r.retryLimit, "01:00");
         r.redirectOutput = 1;
         r.applicationType = 2;
         r.windowType = 2;
       }, D), F(26, {"w604", "N", "", "606(P)", "607(w608)", "609(12/31/95)", "610(10:30)", "611(w614)",
                     "617(10:30)", "w618620/624", "626(01:00)", "629(627)", "630(632)", "635(w637)", "605(D)"})},
      {"Windows event timed", DOS_CMD_WIN_SCHEDULE, With<ScheduleCommandRecord>([](ScheduleCommandRecord& r) {
         r.addEvent = 1;
         Set(r.eventName, "N");
         Set(r.command, "C");
         r.timed = 1;
         // A timed event writes the interval through format 616 and leaves the start time insert
         // empty.
         r.intervalSet = 1;
         Set(r.interval, "01:30");
         r.applicationType = 8;
         r.windowType = 8;
         r.eventState = 1;
       }, D), F(26, {"603", "N", "601(C)", "", "", "", "", "611(w612)", "616(01:30)", "", "", "", "", "", ""})},
      {"Windows event removed: the name alone", DOS_CMD_WIN_SCHEDULE,
       With<ScheduleCommandRecord>([](ScheduleCommandRecord& r) {
         r.removeEvent = 1;
         Set(r.eventName, "N");
         // The description and the weekly flag are set to show that removal ignores them and keeps
         // the name alone.
         Set(r.description, "D");
         r.weekly = 1;
       }, D), F(26, {"w602", "N", "", "", "", "", "", "", "", "", "", "", "", "", ""})},
      {"playback word: format 25 up to its blank", DOS_CMD_PLAYBACK_WORD, text("ignored"), "F25"},
      {"set processed, nothing typed", DOS_CMD_SET_PROCESSED,
       With<ConditionRecord>([](ConditionRecord& r) { r.condition = 120; }, D), "SP<<120>"},
      {"start date", DOS_CMD_START_DATE, text("01/02/95"), F(4, {"01/02/95"})},
      {"warning with minutes and text", DOS_CMD_WARNING, text("Save your work", 15),
       F(29, {"<642:15>", "<641:Save your work>"})},
      {"warning with negative minutes", DOS_CMD_WARNING, text("", static_cast<std::uint16_t>(-5)), F(29, {"", ""})},
      {"the type after the last", DOS_CMD_COUNT, text(""), "Invalid command - try again."},
  };
  // Two rows rest on number handling. The warning with negative minutes stores -5 in 16 unsigned
  // bits as 65531 and must produce no minutes insert. The last row passes the command count
  // itself, one past the highest type, and gets a fixed message without using a format.
  RunCases(cases);
}

TEST_F(LineBuilderTest, Os2CommandsFromTheirRecords) {
  Use(OS2_LINE_LIBRARY);
  const ScriptTarget O = SCRIPT_TARGET_OS2;
  using T = TextCommandRecord;
  const auto text = [O](const char* t, std::uint16_t option = 0) {
    return With<T>([t, option](T& r) { Set(r.text, t); r.option = option; }, O);
  };
  std::string allDrives;
  // In OS/2 lines each drive is a library word of its own, shown by the marker library as <A>, <B>
  // and so on, with no option word before the list.
  for (char c = 'A'; c <= 'Z'; ++c) allDrives += std::string("<") + c + ">";
  const auto schedule = [O](std::function<void(ScheduleCommandRecord&)> more) {
    return With<ScheduleCommandRecord>([more](ScheduleCommandRecord& r) {
      r.addEvent = 1;
      Set(r.eventName, "N");
      Set(r.command, "C");
      r.once = 1;
      Set(r.time, "00:00");
      r.applicationType = 1;
      r.windowType = 1;
      r.eventState = 1;
      r.useCommandProcessor = 1;
      // Runs after the defaults are set, so a case can override them. The second event case clears
      // once and useCommandProcessor this way.
      more(r);
    }, O);
  };
  const std::vector<TLineCase> cases = {
      {"update with two extensions", OS2_CMD_UPDATE, With<UpdateCommandRecord>([](UpdateCommandRecord& r) {
         // Both extensions go into the first insert, each with its option word and a trailing
         // blank, so the format needs no separator of its own.
         Set(r.oldExtension, "OLD");
         Set(r.savedExtension, "SAV");
         Set(r.fileName, "C:\\A.EXE");
         Set(r.parameters, "-Q");
         r.startApplication = 1;
       }, O), F(16, {"oE=OLD oO=SAV ", "C:\\A.EXE", "-Q"})},
      {"comment", OS2_CMD_COMMENT, text("note"), F(1, {"note"})},
      {"disk space with a file", OS2_CMD_DISK_SPACE, With<DiskSpaceCommandRecord>([](DiskSpaceCommandRecord& r) {
         // Unlike the DOS line, this one ends its joined parts with a blank: "F oF ".
         Set(r.fileName, "F");
       }, O), F(13, {"F oF "})},
      {"icon added with the defaults", OS2_CMD_ICON, With<IconCommandRecord>([](IconCommandRecord& r) {
         // The flag words run together without blanks in the first insert, so four flags give
         // oAoPoFoQ.
         r.addIcon = 1;
         r.presentationManager = 1;
         r.fullScreen = 1;
         r.quiet = 1;
         Set(r.groupName, "G");
         Set(r.iconName, "I");
         Set(r.programPath, "P.EXE");
         Set(r.workingDirectory, "W");
       }, O), F(6, {"oAoPoFoQ", "G", "I", "P.EXE", "W"})},
      {"icon in a window closed on exit, at a position", OS2_CMD_ICON,
       With<IconCommandRecord>([](IconCommandRecord& r) {
         r.addIcon = 1;
         r.os2Window = 1;
         r.closeOnExit = 1;
         // A position of two numbers is completed with two zeros and a blank, turning "10,10" into
         // "oI10,10,0,0 ".
         Set(r.position, "10,10");
         Set(r.programPath, "P.EXE");
         Set(r.parameters, "X");
       }, O), F(6, {"oAoWoCoI10,10,0,0 ", "", "", "P.EXE X", ""})},
      {"icon removed quietly", OS2_CMD_ICON, With<IconCommandRecord>([](IconCommandRecord& r) {
         r.quiet = 1;
         // Removal keeps the quiet word and the group. The command kind, the program path and the
         // working directory are set here but must not appear.
         r.dosCommand = 1;
         Set(r.groupName, "G");
         Set(r.programPath, "P.EXE");
         Set(r.workingDirectory, "W");
       }, O), F(6, {"oRoQ", "G", "", "", ""})},
      {"INI listed with binary data", OS2_CMD_INI, With<IniCommandRecord>([](IniCommandRecord& r) {
         // The prefixes oS: and oD: stay in their inserts even without file names, as the import
         // case below shows.
         r.listPairs = 1;
         r.binaryData = 1;
         Set(r.inputFile, "IN.INI");
         Set(r.outputFile, "OUT.INI");
       }, O), F(8, {"oL[a] ", "oS:IN.INI", "oD:OUT.INI", "", "", ""})},
      {"INI imported", OS2_CMD_INI, With<IniCommandRecord>([](IniCommandRecord& r) {
         r.importPairs = 1;
         Set(r.section, "S");
       }, O), F(8, {"oI", "oS:", "oD:", "S", "", ""})},
      {"environment", OS2_CMD_ENVIRONMENT, With<EnvCommandRecord>([](EnvCommandRecord& r) {
         r.option = ENV_ADD_VARIABLE;
         Set(r.value, "V");
         Set(r.variable, "LIBPATH");
         Set(r.inputFile, "C:\\CONFIG.SYS");
         Set(r.outputFile, "C:\\CONFIG.NEW");
       }, O), F(0, {"oS", "V", "LIBPATH", "C:\\CONFIG.SYS", "C:\\CONFIG.NEW"})},
      {"check dir, create only", OS2_CMD_CHECK_DIR, text("D", CHECK_DIR_CREATE), F(4, {"oC", "", "D"})},
      {"keystrokes with two variables", OS2_CMD_KEYSTROKE, With<KeystrokeCommandRecord>([](KeystrokeCommandRecord& r) {
         r.ignoreMissing = 1;
         // Variables may have gaps between them. Unset entries are skipped, and the used ones
         // follow in index order, each with its option word and a trailing blank.
         Set(r.variables[1], "v2");
         Set(r.variables[4], "v5");
         Set(r.keystrokeFile, "K.KEY");
         Set(r.windowTitle, "Title");
       }, O), F(20, {"oQoVv2 oVv5 ", "K.KEY", "Title"})},
      {"path of file with REXX commands", OS2_CMD_PATH_OF_FILE, With<LocateCommandRecord>([](LocateCommandRecord& r) {
         Set(r.fileName, "A.EXE");
         // This flag also changes the format: 11 with oR when REXX commands are wanted, 10 with an
         // empty third insert otherwise.
         r.rexxCommands = 1;
         r.driveMask = 1u << 3;
       }, O), F(11, {"A.EXE", "<D>", "oR"})},
      {"path of file without", OS2_CMD_PATH_OF_FILE, With<LocateCommandRecord>([](LocateCommandRecord& r) {
         Set(r.fileName, "A.EXE");
       }, O), F(10, {"A.EXE", "", ""})},
      {"locate on all drives, every option", OS2_CMD_LOCATE_FILE, With<LocateCommandRecord>([](LocateCommandRecord& r) {
         Set(r.fileName, "A.EXE");
         r.driveMask = ALL_DRIVES;
         Set(r.resultsFile, "R");
         // The third insert gathers the remaining options. Those with a value end in a blank, but
         // oA has none, so it touches the oC= that follows.
         r.appendResults = 1;
         Set(r.commandFile, "C.CMD");
         Set(r.excludePath, "X");
       }, O), F(9, {"A.EXE", allDrives, "oF=R oAoC=C.CMD oX=X "})},
      {"any command keeps its percent signs", OS2_CMD_ANY_COMMAND, text("ECHO %1 100%"), "ECHO %1 100%"},
      {"window to the top", OS2_CMD_PM_TO_TOP, text("Editor"), F(17, {"Editor"})},
      {"close an application", OS2_CMD_PM_CLOSE, With<PmCloseCommandRecord>([](PmCloseCommandRecord& r) {
         Set(r.windowTitle, "Ed");
         r.titleIsAppName = 1;
         r.noConfirmation = 1;
       }, O), F(18, {"oKoP", "Ed"})},
      {"the fixed line, exactly as stored", OS2_CMD_FIXED_LINE, text(""), FIXED_LINE},
      {"event with the defaults", OS2_CMD_SCHEDULE, schedule([](ScheduleCommandRecord&) {}),
       F(21, {"627", "N", "625(C)", "", "", "", "", "", "", "", "", "", "", "", "", ""})},
      {"event without the command processor, daily", OS2_CMD_SCHEDULE, schedule([](ScheduleCommandRecord& r) {
         // The command processor is the default, so leaving it out is what writes a part,
         // 651(653). The start time again appears twice, through formats 634 and 641.
         r.useCommandProcessor = 0;
         r.once = 0;
         r.daily = 1;
         Set(r.time, "07:00");
         Set(r.description, "D");
         r.redirectOutput = 1;
         r.applicationType = 8;
         r.windowType = 4;
       }), F(21, {"627", "N", "625(C)", "629(D)", "", "", "", "634(07:00)", "635(w637)", "641(07:00)", "", "",
                   "651(653)", "654(652)", "655(P8)", "659(661)"})},
      {"pause as an interval, no countdown", OS2_CMD_PAUSE, With<PauseCommandRecord>([](PauseCommandRecord& r) {
         Set(r.resumeTime, "10:00:00");
         r.isInterval = 1;
         r.hideCountdown = 1;
       }, O), F(14, {"+ ", "10:00:00", "oQ"})},
      {"set return code", OS2_CMD_SET_RC, text("3"), F(12, {"3"})},
      {"set log records", OS2_CMD_SET_LOG, With<ConditionRecord>([](ConditionRecord& r) {
         // With 32 in both selectors the first two inserts are the same as in the next case, where
         // both are zero. The filled dates and times each carry their own text id, so a swapped
         // pair among the twelve inserts would show.
         r.condition = r.logSelector = 32;
         Set(r.endDate, "12/31/93");
         Set(r.startTime, "08:00");
       }, O), F(7, {"<609>", "<605>", "", "", "", "", "", "", "<616>12/31/93 ", "<617>08:00 ", "", ""})},
      {"set log records of a file", OS2_CMD_SET_LOG, With<ConditionRecord>([](ConditionRecord& r) {
         // The file name comes last and has no trailing blank, while the reason code before it
         // does.
         Set(r.fileName, "A.DAT");
         Set(r.reasonCode, "7");
       }, O), F(7, {"<609>", "<605>", "", "", "", "<613>7 ", "", "", "", "", "", "<619>A.DAT"})},
      {"start date, earliest only", OS2_CMD_START_DATE, With<StartDateCommandRecord>([](StartDateCommandRecord& r) {
         Set(r.earliestDate, "01/02/95");
       }, O), F(2, {"01/02/95", ""})},
      {"the type after the last", OS2_CMD_COUNT, text(""), "Invalid command."},
  };
  RunCases(cases);
}

TEST_F(LineBuilderTest, CommandsWithoutARecordReadNone) {
  Use(DOS_LINE_LIBRARY);
  char line[SCRIPT_LINE_BUFFER_BYTES] = {};
  // A null record is allowed for this type because its line comes from the library alone. The
  // marker text behind F25 is cut at its first blank, which is why no bracket follows.
  BuildDosScriptLine(DOS_CMD_PLAYBACK_WORD, nullptr, line);
  EXPECT_STREQ(line, "F25\r\n");
  // The DOS library is freed here because TearDown frees only the one that is current at the end.
  FreeLibrary(LineLibrary());
  Use(OS2_LINE_LIBRARY);
  std::memset(line, 0, sizeof line);
  BuildOs2ScriptLine(OS2_CMD_FIXED_LINE, nullptr, line);
  // The stored line contains "100%" and "%s", so the match also proves that it is copied and not
  // filled as a format.
  EXPECT_EQ(std::string(line), FIXED_LINE + "\r\n");
}

TEST_F(LineBuilderTest, WithoutALibraryOnlyTheBuildersOwnTextsRemain) {
  TextCommandRecord r{};
  Set(r.text, "TYPED");
  // Option 1 sends the typed command out unchanged. With 0 it would go through format 11, which
  // does not exist without a library.
  r.option = 1;
  char line[SCRIPT_LINE_BUFFER_BYTES] = {};
  // Library texts come out empty here. The blank before TYPED in the exit line is the builder's
  // own, placed between the missing word and the code.
  const std::vector<std::pair<int, std::string>> cases = {
      {DOS_CMD_COMMENT, "\r\n"}, {DOS_CMD_ANY_COMMAND, "TYPED\r\n"}, {DOS_CMD_EXIT, " TYPED\r\n"},
      {DOS_CMD_PLAYBACK_WORD, "\r\n"}};
  for (const auto& [type, expected] : cases) {
    std::memset(line, 0, sizeof line);
    BuildDosScriptLine(type, &r, line);
    EXPECT_EQ(std::string(line), expected) << type;
  }
}

TEST_F(LineBuilderTest, ALineLongerThanTheBufferKeepsItsHeadAndItsLineEnd) {
  Use(OS2_LINE_LIBRARY);
  KeystrokeCommandRecord r{};
  // Fills each variable up to its last byte, which stays zero from the initialisation and ends the
  // text. Together they make the line too long for the buffer.
  for (auto& variable : r.variables) std::memset(variable, 'v', sizeof variable - 1);
  Set(r.keystrokeFile, "K");
  // Sixteen marked bytes follow the part the builder may use. Only the first part is cleared, so a
  // write past the buffer would change a mark and be found by the loop at the end.
  std::vector<char> guarded(SCRIPT_LINE_BUFFER_BYTES + 16, '\x5A');
  std::memset(guarded.data(), 0, SCRIPT_LINE_BUFFER_BYTES);
  BuildOs2ScriptLine(OS2_CMD_KEYSTROKE, &r, guarded.data());
  const std::string line(guarded.data());
  // One byte is kept for the terminator and two for CR LF, which leaves SCRIPT_LINE_BUFFER_BYTES -
  // 3 characters of the line's own text.
  EXPECT_EQ(line.size(), SCRIPT_LINE_BUFFER_BYTES - 1);
  EXPECT_EQ(line.substr(0, 9), "F20[oVvvv");
  EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
  for (std::size_t i = SCRIPT_LINE_BUFFER_BYTES; i < guarded.size(); ++i) EXPECT_EQ(guarded[i], '\x5A');
}

TEST_F(LineBuilderTest, WithoutWorkingMemoryThereIsNoLine) {
  Use(DOS_LINE_LIBRARY);
  TextCommandRecord r{};
  char line[SCRIPT_LINE_BUFFER_BYTES] = {};
  // Armed after the library is loaded, so the allocation that fails is one made by the builder. It
  // is switched off again before the check.
  win::FailGlobalAllocAt(1);
  BuildDosScriptLine(DOS_CMD_COMMENT, &r, line);
  win::FailGlobalAllocAt(0);
  // Not even CR LF is written, unlike the case without a library, where the line end remains.
  EXPECT_STREQ(line, "");
}

// A library format is filled only when it holds exactly the conversions the command passes.
TEST(FillFormatTest, UsesAFormatOnlyWhenItsConversionsMatch) {
  struct TCase {
    const char* format;
    std::string expected;
  };
  // Matching goes by the kind and number of arguments, not by the exact spelling. "%-5.3s" is
  // still a text conversion and pads b to five characters, and "%%" takes no argument, so that
  // format is filled. "%n" is refused. A refused format gives an empty string.
  const TCase cases[] = {
      {"<%s|%s>", "<a|b>"},
      {"<%s|%s|%s>", ""},  // one too many: it would read a third argument
      {"<%s>", ""},        // one too few: the second text would be lost
      {"<%d|%s>", ""},     // a number where a text is passed
      {"<%s|%-5.3s%%>", "<a|b    %>"},
      {"<%s|%s%n>", ""},
      {"", ""},
  };
  for (const TCase& c : cases) EXPECT_EQ(FillFormat(c.format, "a", "b"), c.expected) << c.format;
  EXPECT_EQ(FillFormat("T=%d", 15), "T=15");
  // A number must not reach "%s", which would read it as the address of a text.
  EXPECT_EQ(FillFormat("T=%s", 15), "");
}

}  // namespace
