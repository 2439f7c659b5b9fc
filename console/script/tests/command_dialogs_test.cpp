// The condition, file and locate command dialogs driven as a user would, each made by the command
// dispatch table: the line a typical OK gives over the marker and the shipped libraries, the
// required fields, the pause's time, the archive buttons, the disk-space units, the drive masks,
// each dialog's caption and help, and a script of these commands made in the editor and saved.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogue/catalogue_ids.h"
#include "console/console_state.h"
#include "console/file_name_dialog.h"
#include "console/script/command_dispatch.h"
#include "console/script/line_builders.h"
#include "console/script/line_library.h"
#include "console/script/script_editor.h"
#include "console/tests/dos_sandbox.h"
#include "platform/ui/driver.h"
#include "platform/win/win.h"

namespace {

using namespace script;

// Checks the command dialogs from user input to script text. A scripted driver plays the user
// while a dialog runs modally, the dialog fills a zeroed byte record, and the line builder of the
// same target turns that record into the line to compare. Use must set a line library before
// strings are needed, and tests that depend on fresh logs reset the window system first. Controls
// are addressed by bare ids, whose meaning changes from dialog to dialog. The second fixture goes
// through the script editor instead and compares the bytes of the file it saves on a sandbox
// drive.
constexpr ScriptTarget DOS = SCRIPT_TARGET_DOS;
constexpr ScriptTarget OS2 = SCRIPT_TARGET_OS2;

using Steps = std::vector<ui::TStep>;
using Record = std::vector<unsigned char>;

// Fixture for single dialogs. The line library and the program directory are process-wide state,
// so SetUp notes the directory and TearDown puts it back for the tests that follow.
class CommandDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowSystem();
    shippedDirectory_ = win::ProgramDirectory();
  }
  void TearDown() override {
    // The library is freed while the window system that loaded it is still in its current state,
    // before the reset below.
    Release();
    win::SetProgramDirectory(shippedDirectory_);
    win::ResetWindowSystem();
  }
  void Release() {
    // May be called twice in a row: the pointer is set to null after freeing, so TearDown does
    // nothing more when a test has already released the library.
    if (LineLibrary() != nullptr) FreeLibrary(LineLibrary());
    SetLineLibrary(nullptr);
  }
  // Swaps the current library for the one of the given target, from the marker directory or the
  // shipped one. The directory has to be set before LoadScriptLibrary is called.
  void Use(ScriptTarget target, bool marker) {
    Release();
    win::SetProgramDirectory(marker ? KV_MARKER_LIBRARY_DIR : shippedDirectory_);
    SetLineLibrary(LoadScriptLibrary(target == OS2 ? OS2_LINE_LIBRARY : DOS_LINE_LIBRARY));
    // A failed ASSERT leaves this helper alone, not the test that called it, so the test would go
    // on without a library.
    ASSERT_NE(LineLibrary(), nullptr);
  }

  // The command's dialog from the dispatch table, run on a fresh zero-filled record.
  int Run(ScriptTarget target, int type, Steps steps, Record& record) {
    const CommandDialogEntry* entry = FindCommandDialog(target, type);
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the next line returns -1, which is neither IDOK nor IDCANCEL.
    EXPECT_TRUE(entry != nullptr && entry->factory != nullptr) << type;
    if (entry == nullptr || entry->factory == nullptr) return -1;
    // The size comes from the dispatch table, and clearing the old content lets one Record
    // variable serve several runs.
    record.assign(entry->recordSize, 0);
    owl::TDialog* dialog = entry->factory(nullptr, record.data(), target);
    // The driver first waits for the dialog by its template name, so the steps given by the test
    // start once it is up.
    steps.insert(steps.begin(), ui::Wait(dialog->ResourceName));
    ui::THeadlessDriver driver(std::move(steps));
    // Execute does not return until the dialog closes, so the driver and its steps must be in
    // place beforehand.
    driver.Attach();
    const int result = dialog->Execute();
    driver.Detach();
    delete dialog;
    // Steps left over mean that the dialog closed earlier than the test planned; the next pending
    // step is printed to show where.
    EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
    return result;
  }
  template <typename R>
  static const R& As(const Record& record) {
    // The caller must name the record type belonging to the command that was run; nothing here
    // compares it with the size of the buffer.
    return *reinterpret_cast<const R*>(record.data());
  }
  // Keeps the CR LF that the builder appends, so expected lines are compared with "\r\n" added.
  static std::string Line(ScriptTarget target, int type, const Record& record) {
    char line[SCRIPT_LINE_BUFFER_BYTES] = {};
    if (target == OS2) BuildOs2ScriptLine(type, record.data(), line);
    else BuildDosScriptLine(type, record.data(), line);
    return line;
  }
  // Tells whether a dialog left its record untouched, which works because Run starts from zeros.
  static bool AllZero(const Record& record) {
    for (unsigned char byte : record)
      if (byte != 0) return false;
    return true;
  }

  std::string shippedDirectory_;
};

// Gives the text for 26 drives: <A><B> up to <Z> in marker form, A:B: up to Z: in shipped form.
std::string Drives(bool marker) {
  std::string all;
  for (char c = 'A'; c <= 'Z'; ++c) all += marker ? std::string("<") + c + ">" : std::string(1, c) + ":";
  return all;
}

// Runs each case twice, first over the marker library and then over the shipped one. The marker
// text shows where each part of a line ends, which blanks alone would hide in the shipped text.
TEST_F(CommandDialogsTest, OkGivesTheCommandsLine) {
  struct TCase {
    const char* name;
    ScriptTarget target;
    int type;
    Steps steps;
    std::string marker;   // the line over the marker library, without its CR LF
    std::string shipped;  // ...and over the shipped one
  };
  // In the first copy case, clicking 104 gives oM in the marker line and /M in the shipped one,
  // and the empty field between oE and oQ is an option left unset, seen in the shipped line just
  // as an extra blank. Options without a step, such as the /Q of a copy with nothing typed, come
  // from boxes the dialog presets. Some cases also test edit limits: abcdefgh.exex is cut to
  // twelve characters, and oldx to OLD.
  const std::vector<TCase> cases = {
      {"copy", DOS, DOS_CMD_COPY,
       {ui::Type(101, "a:\\*.*"), ui::Type(102, "c:\\app"), ui::Type(103, "01/02/95"), ui::Click(104), ui::Check(106),
        ui::Check(109)},
       "F15[a:\\*.*|c:\\app|01/02/95 |oM|oE||oQ|oV|]", "KVCOPY a:\\*.* c:\\app 01/02/95 /M /E  /Q /V "},
      {"copy with nothing typed or checked", DOS, DOS_CMD_COPY, {}, "F15[||||||oQ||]", "KVCOPY      /Q  "},
      {"delete without confirmation", DOS, DOS_CMD_DELETE, {ui::Type(101, "x.txt"), ui::Uncheck(102)},
       "F16[X.TXT|oQ]", "DEL X.TXT /Q"},
      {"delete with confirmation", DOS, DOS_CMD_DELETE, {ui::Type(101, "x.txt")}, "F16[X.TXT|]", "DEL X.TXT "},
      {"disk space: an amount in the first unit", DOS, DOS_CMD_DISK_SPACE, {ui::Type(105, "500")}, "F19[oC=500K oQ]",
       "DISKSPACE /C=500K /Q"},
      {"disk space of a file in the second unit", DOS, DOS_CMD_DISK_SPACE,
       {ui::Type(101, "f.dat"), ui::Type(105, "2"), ui::Select(106, "M"), ui::Uncheck(107)}, "F19[F.DAT oC=2M oF ]",
       "DISKSPACE F.DAT /C=2M /F "},
      {"if any errors of a file", DOS, DOS_CMD_IF, {ui::Check(102), ui::Check(113), ui::Type(121, "a.log")},
       "IF<<111><122><112:A.LOG>", "IF ANY ERRORS FILE=A.LOG "},
      {"if one send, the type chosen last counts", DOS, DOS_CMD_IF,
       {ui::Check(111), ui::Check(116), ui::Type(127, "ws01")}, "IF<<110><125><119:ws01>", "IF ONE SEND USER=ws01 "},
      {"if without a receive type has no condition word", DOS, DOS_CMD_IF, {ui::Type(122, "01/02/95")},
       "IF<<110><113:01/02/95>", "IF ONE SDATE=01/02/95 "},
      {"check a directory, create it and be quiet", DOS, DOS_CMD_CHECK_DIR,
       {ui::Type(101, "c:\\apps"), ui::Check(102)}, "F14[oC|oQ|C:\\APPS]", "CHKDIR /C /Q C:\\APPS"},
      {"occurrences on two drives", DOS, DOS_CMD_OCCURRENCES,
       {ui::Type(101, "x.exe"), ui::Type(102, "r.txt"), ui::Check(103), ui::Check(113), ui::Check(114)},
       "F17[X.EXE |oD=CD |oF=R.TXT |oA|]", "LOCATE X.EXE /D=CD /F=R.TXT /A "},
      {"occurrences with nothing typed: the name is a blank", DOS, DOS_CMD_OCCURRENCES, {}, "F17[ ||||]",
       "LOCATE   "},
      {"occurrences on all drives, a path excluded, a name of twelve characters", DOS, DOS_CMD_OCCURRENCES,
       {ui::Type(101, "abcdefgh.exex"), ui::Type(104, "c:\\w"), ui::Check(110)},
       "F17[ABCDEFGH.EXE |oD=" + std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ") + " |||oX=C:\\W ]",
       "LOCATE ABCDEFGH.EXE /D=ABCDEFGHIJKLMNOPQRSTUVWXYZ  /X=C:\\W "},
      {"rename", DOS, DOS_CMD_RENAME, {ui::Type(101, "a.txt"), ui::Type(102, "b.txt")}, "F18[A.TXT|B.TXT]",
       "REN A.TXT B.TXT"},
      {"set processed", DOS, DOS_CMD_SET_PROCESSED, {ui::Type(101, "a.log"), ui::Type(107, "ws01")},
       "SP<<120><112:A.LOG><119:ws01>", "SETPROC RECEIVED FILE=A.LOG USER=ws01 "},
      {"set processed with nothing typed", DOS, DOS_CMD_SET_PROCESSED, {}, "SP<<120>", "SETPROC RECEIVED "},
      {"update: an extension takes three characters", OS2, OS2_CMD_UPDATE,
       {ui::Type(101, "oldx"), ui::Type(103, "sav"), ui::Type(104, "c:\\a.exe"), ui::Type(105, "-q"), ui::Check(106)},
       "F16[oE=OLD oO=SAV |C:\\A.EXE|-Q]", "UPDATE /E=OLD /B=SAV C:\\A.EXE -Q"},
      {"update with only the path", OS2, OS2_CMD_UPDATE, {ui::Type(104, "a.exe")}, "F16[|A.EXE|]", "UPDATE A.EXE "},
      {"disk space of a directory", OS2, OS2_CMD_DISK_SPACE, {ui::Type(102, "c:\\d"), ui::Check(103), ui::Check(104)},
       "F13[C:\\D oD oS oQ]", "DISKSPACE C:\\D /O /S /Q"},
      {"check a directory, neither box", OS2, OS2_CMD_CHECK_DIR, {ui::Type(101, "d"), ui::Uncheck(103)}, "F4[||D]",
       "CHKDIR   D"},
      {"keystrokes with variables 2 and 5", OS2, OS2_CMD_KEYSTROKE,
       {ui::Type(101, "k.key"), ui::Type(102, "My App"), ui::Type(104, "v2"), ui::Type(107, "v5"), ui::Check(113)},
       "F20[oQoVv2 oVv5 |K.KEY|My App]", "KEYS /Q/Vv2 /Vv5 K.KEY \"My App\""},
      {"path of file with REXX commands", OS2, OS2_CMD_PATH_OF_FILE,
       {ui::Type(101, "a.exe"), ui::Check(104), ui::Check(110)}, "F11[A.EXE|<C>|oR]", "FINDPATH /REXX A.EXE C: /R"},
      {"path of file without", OS2, OS2_CMD_PATH_OF_FILE, {ui::Type(101, "a.exe"), ui::Check(106)},
       "F10[A.EXE||oA]", "FINDPATH A.EXE  /A"},
      {"locate on all drives, every option", OS2, OS2_CMD_LOCATE_FILE,
       {ui::Type(101, "a.exe"), ui::Check(107), ui::Type(105, "r"), ui::Check(106), ui::Type(103, "c.cmd"),
        ui::Type(102, "x")},
       "F9[A.EXE|" + Drives(true) + "|oF=R oAoC=C.CMD oX=X ]",
       "LOCATE A.EXE " + Drives(false) + " /F=R /A/C=C.CMD /X=X "},
      {"pause until 01:05:00", OS2, OS2_CMD_PAUSE, {ui::Type(101, "1"), ui::Type(102, "5")}, "F14[|01:05:00|oQ]",
       "PAUSE 01:05:00 /Q"},
      {"pause for ten hours with the countdown", OS2, OS2_CMD_PAUSE,
       {ui::Type(101, "10"), ui::Type(102, "00"), ui::Type(103, "00"), ui::Check(104), ui::Uncheck(105)},
       "F14[+ |10:00:00|]", "PAUSE + 10:00:00 "},
      {"set log records", OS2, OS2_CMD_SET_LOG, {ui::Type(103, "12/31/93"), ui::Type(104, "08:00")},
       "F7[<609>|<605>|||||||<616>12/31/93 |<617>08:00 ||]", "SETLOG /T=32 /C=32 /ED=12/31/93 /ST=08:00 "},
      {"set log records of a file and client", OS2, OS2_CMD_SET_LOG,
       {ui::Type(101, "a.dat"), ui::Type(106, "ws01"), ui::Type(107, "7")},
       "F7[<609>|<605>||||<613>7 |<614>WS01 |||||<619>A.DAT]", "SETLOG /T=32 /C=32 /RC=7 /CL=WS01 /F=A.DAT"},
  };
  for (const bool marker : {true, false}) {
    for (const TCase& c : cases) {
      // Resetting per case empties the beep and message box logs, so the checks at the end of the
      // loop concern this case alone.
      win::ResetWindowSystem();
      Use(c.target, marker);
      Steps steps = c.steps;
      steps.push_back(ui::Click(IDOK));
      Record record;
      EXPECT_EQ(Run(c.target, c.type, steps, record), IDOK) << c.name;
      EXPECT_EQ(Line(c.target, c.type, record), (marker ? c.marker : c.shipped) + "\r\n")
          << c.name << (marker ? " (marker)" : " (shipped)");
      EXPECT_TRUE(win::BeepLog().empty()) << c.name;
      EXPECT_TRUE(win::MessageBoxLog().empty()) << c.name;
    }
  }
}

// OK with the required edit empty does nothing (the OS/2 locate dialogs beep); Cancel then closes
// the dialog with the record as it was.
TEST_F(CommandDialogsTest, ARequiredEditLeftEmptyKeepsTheDialogOpen) {
  struct TCase {
    const char* name;
    ScriptTarget target;
    int type;
    Steps filled;  // everything but the required edit
    std::size_t beeps;
  };
  // The typed and checked values show that other input does not make up for the missing edit. In
  // the update case that edit is 104, the path; extension and parameters are filled in.
  const TCase cases[] = {
      {"DOS directory check", DOS, DOS_CMD_CHECK_DIR, {ui::Check(102)}, 0},
      {"OS/2 directory check", OS2, OS2_CMD_CHECK_DIR, {ui::Check(102)}, 0},
      {"update: an extension takes three characters", OS2, OS2_CMD_UPDATE, {ui::Type(101, "OLD"), ui::Type(105, "-Q")}, 0},
      {"keystrokes", OS2, OS2_CMD_KEYSTROKE, {ui::Type(102, "App"), ui::Type(103, "v1")}, 0},
      {"locate a file", OS2, OS2_CMD_LOCATE_FILE, {ui::Type(105, "R"), ui::Check(107)}, 1},
      {"locate path of file", OS2, OS2_CMD_PATH_OF_FILE, {ui::Check(104)}, 1},
  };
  for (const TCase& c : cases) {
    win::ResetWindowSystem();
    Use(c.target, false);
    Steps steps = c.filled;
    steps.push_back(ui::Click(IDOK));
    // This click is reached only if OK left the dialog open. Had OK closed it, the result would be
    // IDOK and this step would remain unplayed.
    steps.push_back(ui::Click(IDCANCEL));
    Record record;
    EXPECT_EQ(Run(c.target, c.type, steps, record), IDCANCEL) << c.name;
    EXPECT_TRUE(AllZero(record)) << c.name;
    EXPECT_EQ(win::BeepLog().size(), c.beeps) << c.name;
    EXPECT_TRUE(win::MessageBoxLog().empty()) << c.name;
  }
}

// The three edits make "hh:mm:ss": an empty part is 00, one digit gets a leading 0. OK does nothing
// for no time, for a part that is not digits, past 23:59:59, and for an interval of no time.
TEST_F(CommandDialogsTest, ThePauseTime) {
  struct TCase {
    const char* hours;
    const char* minutes;
    const char* seconds;
    bool interval;
    const char* time;  // null: OK does nothing
  };
  // One typed digit is padded, so 1 and 5 give 01:05:00. Three single zeros are accepted as the
  // time 00:00:00, while three double zeros are refused, and with the interval box set both forms
  // of zero are refused. A blank before the digit, as in " 5", also counts as not a number.
  const TCase cases[] = {
      {"1", "5", "", false, "01:05:00"},   {"", "30", "", false, "00:30:00"}, {"0", "0", "0", false, "00:00:00"},
      {"23", "59", "59", false, "23:59:59"}, {"", "", "7", true, "00:00:07"},  {"00", "00", "00", false, nullptr},
      {"", "", "", false, nullptr},        {"24", "", "", false, nullptr},    {"", "60", "", false, nullptr},
      {"", "", "60", false, nullptr},      {"1a", "", "", false, nullptr},    {"", " 5", "", false, nullptr},
      {"0", "0", "0", true, nullptr},      {"00", "", "", true, nullptr},
  };
  Use(OS2, true);
  for (const TCase& c : cases) {
    const std::string name = std::string(c.hours) + ":" + c.minutes + ":" + c.seconds + (c.interval ? " interval" : "");
    Steps steps = {ui::SetText(101, c.hours), ui::SetText(102, c.minutes), ui::SetText(103, c.seconds)};
    if (c.interval) steps.push_back(ui::Check(104));
    steps.push_back(ui::Click(IDOK));
    // A refused OK leaves the dialog open, so these cases need Cancel to end the run.
    if (c.time == nullptr) steps.push_back(ui::Click(IDCANCEL));
    Record record;
    EXPECT_EQ(Run(OS2, OS2_CMD_PAUSE, steps, record), c.time != nullptr ? IDOK : IDCANCEL) << name;
    const auto& r = As<PauseCommandRecord>(record);
    EXPECT_STREQ(r.resumeTime, c.time != nullptr ? c.time : "") << name;
    EXPECT_EQ(r.isInterval, c.time != nullptr && c.interval ? 1 : 0) << name;
    // The countdown box is preset and no step touches it, so 1 shows that OK stored the record,
    // and 0 that a refusal stored nothing.
    EXPECT_EQ(r.hideCountdown, c.time != nullptr ? 1 : 0) << name;
  }
  // The loop does not reset the window system, so these two checks cover every case at once:
  // refused times are turned down without a sound or a message.
  EXPECT_TRUE(win::MessageBoxLog().empty());
  EXPECT_TRUE(win::BeepLog().empty());
}

// The two buttons exclude each other, yet a second click on the set one clears it, which plain
// radio buttons would not do.
TEST_F(CommandDialogsTest, AtMostOneArchiveButtonIsSet) {
  struct TCase {
    const char* name;
    Steps clicks;
    std::uint8_t archiveFlags;
  };
  // Traced for the last case: 105 sets keep, the first 104 replaces it with reset, and the second
  // 104 clears reset, leaving flags of 0.
  const TCase cases[] = {
      {"reset", {ui::Click(104)}, COPY_RESET_ARCHIVE},
      {"reset clicked twice: neither", {ui::Click(104), ui::Click(104)}, 0},
      {"reset then keep: keep", {ui::Click(104), ui::Click(105)}, COPY_KEEP_ARCHIVE},
      {"keep then reset: reset", {ui::Click(105), ui::Click(104)}, COPY_RESET_ARCHIVE},
      {"keep, reset, reset: neither", {ui::Click(105), ui::Click(104), ui::Click(104)}, 0},
  };
  Use(DOS, true);
  for (const TCase& c : cases) {
    Steps steps = c.clicks;
    steps.push_back(ui::Click(IDOK));
    Record record;
    EXPECT_EQ(Run(DOS, DOS_CMD_COPY, steps, record), IDOK) << c.name;
    EXPECT_EQ(As<CopyCommandRecord>(record).archiveFlags, c.archiveFlags) << c.name;
  }
}

// Without a unit (no line library) an amount is stored as typed; with the amount empty no unit
// letter is stored at all.
TEST_F(CommandDialogsTest, TheDiskSpaceUnit) {
  Use(DOS, true);
  Record record;
  // The quiet box 107 is preset and has to be unchecked, or its flag would keep the record from
  // being all zero. The chosen unit M leaves no trace because no amount was typed.
  EXPECT_EQ(Run(DOS, DOS_CMD_DISK_SPACE, {ui::Select(106, "M"), ui::Uncheck(107), ui::Click(IDOK)}, record), IDOK);
  EXPECT_TRUE(AllZero(record)) << "nothing stored for an empty dialog with the box cleared";
  // From here on there is no library to supply unit names, so the amount is stored without a
  // letter after it.
  Release();
  EXPECT_EQ(Run(DOS, DOS_CMD_DISK_SPACE, {ui::Type(105, "123456789012345678"), ui::Click(IDOK)}, record), IDOK);
  // Eighteen digits are typed and fifteen are kept, which shows the length limit of the amount.
  EXPECT_STREQ(As<DiskSpaceCommandRecord>(record).requiredSpace, "123456789012345");
  EXPECT_EQ(As<DiskSpaceCommandRecord>(record).quiet, 1);
}

// With "All" set the single boxes are not read; a click on "All" sets or clears every drive box.
TEST_F(CommandDialogsTest, DriveMasks) {
  struct TCase {
    const char* name;
    ScriptTarget target;
    int type;
    Steps steps;
    std::uint32_t mask;
    std::uint16_t append;
  };
  // Bit 0 stands for drive A, so C is bit 2 and Z is bit 25.
  const std::uint32_t C = 1u << 2;
  const std::uint32_t Z = 1u << 25;
  // The box ids differ by target. For DOS, 110 is "All" and the drives start at 111, so 113 is C
  // and 136 is Z. For OS/2, 107 is "All" and the drives start at 108, so 110 is C and 133 is Z.
  // The append cases differ as well: without a results file the DOS dialog stores 0, while the
  // OS/2 one stores the box as it is.
  const TCase cases[] = {
      {"DOS: all, then C cleared", DOS, DOS_CMD_OCCURRENCES, {ui::Check(110), ui::Uncheck(113)}, ALL_DRIVES, 0},
      {"DOS: C, then all set and cleared", DOS, DOS_CMD_OCCURRENCES, {ui::Check(113), ui::Check(110), ui::Uncheck(110)},
       0, 0},
      {"DOS: all cleared, then Z", DOS, DOS_CMD_OCCURRENCES, {ui::Check(110), ui::Uncheck(110), ui::Check(136)}, Z, 0},
      {"DOS: no drive", DOS, DOS_CMD_OCCURRENCES, {}, 0, 0},
      {"DOS: append without a results file", DOS, DOS_CMD_OCCURRENCES, {ui::Check(103)}, 0, 0},
      {"OS/2: all, then C cleared", OS2, OS2_CMD_LOCATE_FILE, {ui::Check(107), ui::Uncheck(110)}, ALL_DRIVES, 0},
      {"OS/2: C and Z (110 is drive C here)", OS2, OS2_CMD_LOCATE_FILE, {ui::Check(110), ui::Check(133)}, C | Z, 0},
      {"OS/2: C, then all set and cleared", OS2, OS2_CMD_PATH_OF_FILE, {ui::Check(110), ui::Check(107), ui::Uncheck(107)},
       0, 0},
      {"OS/2: append without a results file", OS2, OS2_CMD_PATH_OF_FILE, {ui::Check(106)}, 0, 1},
  };
  for (const TCase& c : cases) {
    Use(c.target, true);
    // A name is typed in every case because the OS/2 locate dialogs refuse OK without one.
    Steps steps = {ui::Type(101, "A.EXE")};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    steps.push_back(ui::Click(IDOK));
    Record record;
    EXPECT_EQ(Run(c.target, c.type, steps, record), IDOK) << c.name;
    // The braces make a separate 32-bit value of the field and would not compile if the field were
    // a wider integer variable.
    EXPECT_EQ(std::uint32_t{As<LocateCommandRecord>(record).driveMask}, c.mask) << c.name;
    EXPECT_EQ(As<LocateCommandRecord>(record).appendResults, c.append) << c.name;
  }
}

// Each dialog's caption and help context (the shared ones by the editor's target), and Cancel,
// which stores none of the dialog's preset boxes.
TEST_F(CommandDialogsTest, EachDialogHasItsCaptionAndHelp) {
  struct TCase {
    ScriptTarget target;
    int type;
    const char* caption;
    UINT help;
  };
  const TCase cases[] = {
      {DOS, DOS_CMD_COPY, "Copy file(s)", 42},
      {DOS, DOS_CMD_DELETE, "Delete file", 44},
      {DOS, DOS_CMD_DISK_SPACE, "Check disk space", 46},
      {OS2, OS2_CMD_DISK_SPACE, "Check disk space", 94},
      {DOS, DOS_CMD_IF, "If condition true", 62},
      {DOS, DOS_CMD_CHECK_DIR, "Check for existence of a directory", 64},
      {OS2, OS2_CMD_CHECK_DIR, "Check for existence of a directory", 104},
      {DOS, DOS_CMD_OCCURRENCES, "Occurrences of file", 76},
      {DOS, DOS_CMD_RENAME, "Rename file", 78},
      {DOS, DOS_CMD_SET_PROCESSED, "Set processed", 88},
      {OS2, OS2_CMD_UPDATE, "Backup and update a file", 90},
      {OS2, OS2_CMD_KEYSTROKE, "Keystroke playback", 106},
      {OS2, OS2_CMD_PATH_OF_FILE, "Locate path of file", 108},
      {OS2, OS2_CMD_LOCATE_FILE, "Locate a file", 110},
      {OS2, OS2_CMD_PAUSE, "Pause execution of script", 120},
      {OS2, OS2_CMD_SET_LOG, "Set log records", 126},
  };
  for (const TCase& c : cases) {
    win::ResetWindowSystem();
    Use(c.target, false);
    Record record;
    // The wait for the caption is itself a check: with another caption the driver would not get
    // past it. Button 998 asks for help and leaves the dialog open, so Cancel still has to follow.
    EXPECT_EQ(Run(c.target, c.type, {ui::Wait(c.caption), ui::Click(998), ui::Click(IDCANCEL)}, record), IDCANCEL)
        << c.caption;
    // Several of these dialogs open with boxes already set; zeros here prove that presets reach
    // the record through OK alone.
    EXPECT_TRUE(AllZero(record)) << c.caption;
    // ASSERT rather than EXPECT, because the next lines read entry 0 and must not run on an empty
    // log.
    ASSERT_EQ(win::HelpRequestLog().size(), 1u) << c.caption;
    EXPECT_EQ(win::HelpRequestLog()[0].file, "KVCHELP.HLP");
    EXPECT_EQ(win::HelpRequestLog()[0].data, c.help) << c.caption;
  }
  // The shared dialogs have no help for another target.
  for (const int type : {DOS_CMD_DISK_SPACE, DOS_CMD_CHECK_DIR}) {
    win::ResetWindowSystem();
    Record record;
    // Target 0 still has to find a table entry with a factory, since Run reports a failure
    // otherwise; what is tested is that the help click then requests nothing.
    Run(0, type, {ui::Click(998), ui::Click(IDCANCEL)}, record);
    EXPECT_TRUE(win::HelpRequestLog().empty()) << type;
  }
}

// A script of these commands made in the editor over the shipped libraries and saved.
class CommandDialogsInTheEditorTest : public ::testing::Test {
 protected:
  // The editor reads the global console state, so it is replaced by a fresh one and given a
  // packages directory on the sandbox drive F.
  void SetUp() override {
    win::ResetWindowSystem();
    console::g_console = console::ConsoleState{};
    std::strcpy(console::g_console.packagesDir, "F:\\KELVAN\\PACKAGES");
    console::g_console.catalogueLibrary = LoadLibrary(catalogue::LIBRARY_NAME);
    // Creates the host folder behind the packages directory on drive F, where the tests later look
    // for the saved script.
    std::filesystem::create_directories(drive_.Host("KELVAN/PACKAGES"));
  }
  void TearDown() override {
    console::g_console = console::ConsoleState{};
    win::ResetWindowSystem();
  }
  // Plays the given commands in the editor, saves the script under the given name, closes the
  // editor and returns the file's content. The commands must end with the editor in front, because
  // the save menu step follows directly.
  std::string Saved(const char* name, Steps commands) {
    char path[129] = {};
    Steps steps = {ui::Wait(SCRIPT_EDITOR_DIALOG)};
    steps.insert(steps.end(), commands.begin(), commands.end());
    steps.push_back(ui::Menu(CM_SCRIPT_SAVE));
    // Saving brings up a message box; the asterisks accept whatever its texts are, and Yes lets
    // the save go on to the file name dialog.
    steps.push_back(ui::ExpectMessageBox("*", "*", IDYES));
    steps.push_back(ui::Wait("Save Script"));
    steps.push_back(ui::Type(console::TFileNameDialog::ID_NAME, name));
    steps.push_back(ui::Click(IDOK));
    steps.push_back(ui::Wait(SCRIPT_EDITOR_DIALOG));
    steps.push_back(ui::Click(IDCANCEL));
    ui::THeadlessDriver driver(std::move(steps));
    driver.Attach();
    TScriptEditorDialog editor(nullptr, path);
    editor.Execute();
    driver.Detach();
    EXPECT_TRUE(driver.Finished()) << driver.NextStepText();
    // The name is typed without an extension, so finding the .KVA file also shows that the editor
    // added it. Reading bytes keeps the CR LF pairs for the comparison.
    const std::vector<std::uint8_t> bytes = drive_.Contents(std::string("KELVAN/PACKAGES/") + name + ".KVA");
    return std::string(bytes.begin(), bytes.end());
  }
  // Double-clicks the command, fills its dialog and presses OK.
  static Steps Command(const char* name, const char* dialog, Steps fill) {
    Steps steps = {ui::DoubleClick(ID_COMMAND_LIST, name), ui::Wait(dialog)};
    steps.insert(steps.end(), fill.begin(), fill.end());
    steps.push_back(ui::Click(IDOK));
    steps.push_back(ui::Wait(SCRIPT_EDITOR_DIALOG));
    return steps;
  }
  // Puts step lists one after another in the order given, so single steps and whole commands can
  // be mixed in one script.
  static Steps Join(std::vector<Steps> parts) {
    Steps all;
    for (const Steps& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  }

  // Constructed before SetUp runs, so drive F exists by the time the packages folder is created on
  // it.
  sandbox::TDosSandbox drive_{'F'};
};

TEST_F(CommandDialogsInTheEditorTest, DosCommandsAreSavedAsTheirLines) {
  const std::string saved = Saved(
      "DOSCMDS",
      Join({Command("Copy file(s)", "DLG_KVCPY", {ui::Type(101, "A:\\*.*"), ui::Type(102, "C:\\APP"), ui::Check(107)}),
            Command("Delete file", "DLG_KVDEL", {ui::Type(101, "c:\\app\\old.txt")}),
            Command("Check disk space", "DLG_KVSPC", {ui::Type(102, "c:\\app"), ui::Type(105, "2")}),
            Command("If condition true", "DLG_IF", {ui::Check(112), ui::Type(121, "a.log")}),
            Command("Check for existence of a directory", "DLG_KVCHK", {ui::Type(101, "c:\\app"), ui::Check(102)}),
            Command("Occurrences of file", "DLG_KVLOC", {ui::Type(101, "app.exe"), ui::Check(113)}),
            Command("Rename file", "DLG_KVREN", {ui::Type(101, "a.ini"), ui::Type(102, "b.ini")}),
            Command("Set processed", "DLG_SETPROC", {ui::Type(101, "a.log")})}));
  // The lines come in the order the commands were added. Several options have no step above: /Q of
  // the copy, the disk space check and the directory check come from preset boxes, and K is the
  // unit used when none is picked. DEL has no /Q because its preset box asks for confirmation.
  EXPECT_EQ(saved,
            "KVCOPY A:\\*.* C:\\APP   /S /Q  \r\n"
            "DEL C:\\APP\\OLD.TXT \r\n"
            "DISKSPACE C:\\APP /C=2K /Q\r\n"
            "IF ONE SENT FILE=A.LOG \r\n"
            "CHKDIR /C /Q C:\\APP\r\n"
            "LOCATE APP.EXE /D=C  \r\n"
            "REN A.INI B.INI\r\n"
            "SETPROC RECEIVED FILE=A.LOG \r\n");
}

TEST_F(CommandDialogsInTheEditorTest, Os2CommandsAreSavedAsTheirLines) {
  // The target is switched first, because a new editor has not been told to use OS/2 and these
  // commands belong to that target.
  const std::string saved = Saved(
      "OS2CMDS",
      Join({{ui::Menu(CM_TARGET_OS2)},
            Command("Backup and update a file", "DLG_UPDATE", {ui::Type(102, "new"), ui::Type(104, "c:\\a.exe")}),
            Command("Check disk space", "DLG_KVSPC", {ui::Type(101, "a.dat")}),
            Command("Check for existence of a directory", "DLG_KVCHK", {ui::Type(101, "c:\\app")}),
            Command("Keystroke playback", "DLG_KEYMAN", {ui::Type(101, "setup.key"), ui::Type(102, "Setup")}),
            Command("Locate path of file", "DLG_KVPATH", {ui::Type(101, "a.exe"), ui::Check(111)}),
            Command("Locate a file", "DLG_KVLOCATE", {ui::Type(101, "a.exe"), ui::Type(105, "r.txt")}),
            Command("Pause execution of script", "DLG_KVWAIT", {ui::Type(102, "30")}),
            Command("Set log records", "DLG_SETLOG", {ui::Type(102, "01/02/95")})}));
  // The pause was given 30 in the minutes edit alone and becomes 00:30:00. In the last line just
  // the date was typed; /T=32 and /C=32 come from the dialog's presets.
  EXPECT_EQ(saved,
            "UPDATE /U=NEW C:\\A.EXE \r\n"
            "DISKSPACE A.DAT /F /Q\r\n"
            "CHKDIR  /Q C:\\APP\r\n"
            "KEYS SETUP.KEY \"Setup\"\r\n"
            "FINDPATH A.EXE D: \r\n"
            "LOCATE A.EXE  /F=R.TXT \r\n"
            "PAUSE 00:30:00 /Q\r\n"
            "SETLOG /T=32 /C=32 /SD=01/02/95 \r\n");
}

// An OS/2 keystroke line longer than the line buffer is cut to the OS/2 line limit like any other.
TEST_F(CommandDialogsInTheEditorTest, TheLongestKeystrokeLineIsCutToTheLimit) {
  Steps fill = {ui::Type(101, "k.key")};
  // Edits 103 to 112 hold the ten variables, and 128 characters are put into each, far more
  // together than one script line may hold.
  for (int id = 103; id <= 112; ++id) fill.push_back(ui::SetText(id, std::string(128, 'v')));
  // Command cannot be used here: after OK a warning box comes up before the editor returns, so the
  // steps are written out with that box answered in between.
  const std::string saved =
      Saved("KEYS", Join({{ui::Menu(CM_TARGET_OS2)},
                          {ui::DoubleClick(ID_COMMAND_LIST, "Keystroke playback"), ui::Wait("DLG_KEYMAN")},
                          fill,
                          {ui::Click(IDOK), ui::ExpectMessageBox("The command is too long.  It will be truncated.",
                                                                 "Warning!", IDOK)}}));
  // Guards the substr call further down, whose start would wrap around to a huge position for a
  // shorter text.
  ASSERT_GE(saved.size(), 2u);
  EXPECT_EQ(saved.substr(0, 9), "KEYS /Vvv");
  // The limit includes the CR LF, so the cut has to fall inside the command text and leave the
  // line ending whole, as the next check confirms.
  EXPECT_LE(saved.size(), OS2_LINE_LIMIT);
  EXPECT_EQ(saved.substr(saved.size() - 2), "\r\n");
  // The first CR LF is also the last one, so the excess was dropped and not carried over to a
  // second line.
  EXPECT_EQ(saved.find("\r\n"), saved.size() - 2) << "one line";
}

}  // namespace
