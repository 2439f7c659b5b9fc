// The workstation-setting dialogs driven as a user would: the line OK gives over the marker and
// the shipped libraries, the required fields that keep a dialog open, the refusals of what a line
// could not carry, and each dialog's caption, help and Cancel.
#include <cstring>

#include "console/script/tests/command_dialog_fixture.h"

namespace {

using namespace script;
using script::test::CommandDialogTest;
using script::test::TDialogCase;
using ui::Check;
using ui::Click;
using ui::SetText;
using ui::Type;
using ui::Uncheck;

// These two stand for the target in the case rows, in the caption table and in the loop over both
// targets below.
constexpr ScriptTarget D = SCRIPT_TARGET_DOS;
constexpr ScriptTarget O = SCRIPT_TARGET_OS2;

// Each row gives a title, target, command type, user steps, the expected record text and the
// expected command line. Comparing the last two shows how references resolve: V504 comes out as
// PATH, V507 as C:\AUTOEXEC.BAT and V601 as C:\CONFIG.SYS. An OK placed before a field is filled
// must leave the dialog open, or the steps after it have nothing to act on.
TEST_F(CommandDialogTest, EnvironmentLines) {
  // File names typed in lower case are stored in upper case, so c:\new.bat becomes C:\NEW.BAT. An
  // absent output file still leaves its separator, hence the trailing space in the first two
  // lines. The OS/2 row empties 106 first, so that its first OK meets a missing variable and a
  // missing input file, and the second just the missing file.
  RunCases({
      {"DOS defaults need only the value", D, DOS_CMD_ENVIRONMENT, {Click(IDOK), Type(102, "C:\\APP"), Click(IDOK)},
       "F0[oA|C:\\APP|V504|V507|]", "KVEPATH /A C:\\APP PATH C:\\AUTOEXEC.BAT "},
      {"a variable outside the list, deleted", D, DOS_CMD_ENVIRONMENT,
       {Type(102, "C:\\APP"), SetText(101, ""), Click(IDOK), SetText(101, "MYVAR"), Click(104), Click(IDOK)},
       "F0[oR|C:\\APP|MYVAR|V507|]", "KVEPATH /R C:\\APP MYVAR C:\\AUTOEXEC.BAT "},
      {"DOS with an output file", D, DOS_CMD_ENVIRONMENT,
       {Type(102, "C:\\APP"), Click(105), Type(107, "c:\\new.bat"), Click(IDOK)},
       "F0[oS|C:\\APP|V504|V507|C:\\NEW.BAT]", "KVEPATH /S C:\\APP PATH C:\\AUTOEXEC.BAT C:\\NEW.BAT"},
      {"OS/2: variable, value and input file required", O, OS2_CMD_ENVIRONMENT,
       {Type(102, "C:\\APP"), SetText(106, ""), Click(IDOK), SetText(101, "PATH"), Click(IDOK),
        Type(106, "c:\\startup.cmd"), Click(IDOK)},
       "F0[oA|C:\\APP|PATH|C:\\STARTUP.CMD|V601]", "KVEPATH /A C:\\APP PATH C:\\STARTUP.CMD C:\\CONFIG.SYS"},
  });
}

// Without an input file the editor program would take the output file as its input.
TEST_F(CommandDialogTest, AnEnvironmentOutputFileNeedsAnInputFile) {
  Use(script::test::TLibrary::Shipped, D);
  // The result tells the two outcomes apart: had OK been accepted, Run would give IDOK and the
  // Cancel step would never be reached.
  EXPECT_EQ(Run(D, DOS_CMD_ENVIRONMENT,
                {Type(102, "C:\\APP"), SetText(106, ""), Type(107, "C:\\NEW.BAT"), Click(IDOK), Click(IDCANCEL)}),
            IDCANCEL);
  // One beep for the one refused OK; Cancel adds none.
  EXPECT_EQ(win::BeepLog().size(), 1u);
  EXPECT_EQ(RecordAs<EnvCommandRecord>().value[0], 0) << "a refused OK stores nothing";
}

// The first row presses OK after each field, so group, icon and path are each shown to be required
// by themselves. Group and icon titles keep their case, while path, parameters and directory are
// raised to upper case.
TEST_F(CommandDialogTest, IconLines) {
  // Parameters are joined to the path by a space, giving ED.EXE /N as one member. A position of
  // 10,10 is filled up to 10,10,0,0. Remove drops the path typed before it was chosen, and its
  // empty members still leave their quotes and spaces in the line. Close on exit does not survive
  // a change to 110: going back to 112 yields /W without /C.
  RunCases({
      {"DOS add: group, icon and path required", D, DOS_CMD_WIN_ICON,
       {Click(IDOK), Type(105, "Tools"), Click(IDOK), Type(104, "Editor"), Click(IDOK), Type(101, "c:\\ed\\ed.exe"),
        Click(IDOK)},
       "F27[oA|Tools|Editor|C:\\ED\\ED.EXE|]", "ICON /A \"Tools\" \"Editor\" C:\\ED\\ED.EXE "},
      {"DOS replace with parameters", D, DOS_CMD_WIN_ICON,
       {Click(108), Type(105, "Tools"), Type(104, "Editor"), Type(101, "ed.exe"), Type(102, "/n"), Type(103, "c:\\ed"),
        Click(IDOK)},
       "F27[oP|Tools|Editor|ED.EXE /N|C:\\ED]", "ICON /P \"Tools\" \"Editor\" ED.EXE /N C:\\ED"},
      {"DOS remove needs only the group", D, DOS_CMD_WIN_ICON,
       {Type(101, "ed.exe"), Click(107), Type(105, "Tools"), Click(IDOK)}, "F27[oR|Tools|||]", "ICON /R \"Tools\" \"\"  "},
      {"OS/2 add with the default choices", O, OS2_CMD_ICON,
       {Type(106, "Editor"), Type(107, "Tools"), Type(101, "e.exe"), Click(IDOK), Type(103, "c:\\e"), Click(IDOK)},
       "F6[oAoPoFoQ|Tools|Editor|E.EXE|C:\\E]", "ICON /A/P/F/Q \"Tools\" \"Editor\" E.EXE C:\\E"},
      {"OS/2 position only", O, OS2_CMD_ICON,
       {Type(106, "I"), Type(107, "G"), Type(101, "e.exe"), Type(103, "c:\\"), Type(104, "10,10"), Uncheck(114),
        Uncheck(115), Click(IDOK)},
       "F6[oAoPoI10,10,0,0 |G|I|E.EXE|C:\\]", "ICON /A/P/I10,10,0,0  \"G\" \"I\" E.EXE C:\\"},
      {"OS/2 window closed on exit", O, OS2_CMD_ICON,
       {Type(106, "I"), Type(107, "G"), Type(101, "e.exe"), Type(103, "c:\\"), Click(112), Check(113), Click(IDOK)},
       "F6[oAoWoCoFoQ|G|I|E.EXE|C:\\]", "ICON /A/W/C/F/Q \"G\" \"I\" E.EXE C:\\"},
      {"OS/2 window, then DOS command, clears close on exit", O, OS2_CMD_ICON,
       {Type(106, "I"), Type(107, "G"), Type(101, "e.exe"), Type(103, "c:\\"), Click(112), Check(113), Click(110),
        Click(112), Click(IDOK)},
       "F6[oAoWoFoQ|G|I|E.EXE|C:\\]", "ICON /A/W/F/Q \"G\" \"I\" E.EXE C:\\"},
      {"OS/2 remove, quiet", O, OS2_CMD_ICON, {Click(109), Click(IDOK), Type(107, "G"), Click(IDOK)}, "F6[oRoQ|G|||]",
       "ICON /R/Q \"G\" \"\"  "},
  });
}

// The value gets its double quotes when it is stored, not when the line is built, so the record
// text already shows "cars.bmp" in quotes. V621 resolves to C:\OS2\OS2.INI and W640 to WIN.INI.
TEST_F(CommandDialogTest, IniLines) {
  // A choice made after typing decides what is kept: Remove discards the value x entered before
  // it, and leaving List drops the [a] mark. An emptied DOS file name falls back to W640, whereas
  // the emptied 111 in the OS/2 list row holds the dialog open until out.ini is typed.
  RunCases({
      {"DOS add: section, key and value required", D, DOS_CMD_WIN_INI,
       {Click(IDOK), Type(101, "Desktop"), Click(IDOK), Type(102, "Wallpaper"), Click(IDOK), Type(103, "cars.bmp"),
        Click(IDOK)},
       "F28[oA|Desktop|Wallpaper|\"cars.bmp\"|oS:W640]", "INI /A Desktop Wallpaper \"cars.bmp\" /S:WIN.INI"},
      {"DOS remove with an empty file name", D, DOS_CMD_WIN_INI,
       {Type(103, "x"), Click(105), SetText(107, ""), Type(101, "Desktop"), Type(102, "Wallpaper"), Click(IDOK)},
       "F28[oR|Desktop|Wallpaper||oS:W640]", "INI /R Desktop Wallpaper  /S:WIN.INI"},
      {"DOS list from a file", D, DOS_CMD_WIN_INI,
       {Click(106), SetText(107, ""), Type(107, "app.ini"), Type(101, "Options"), Type(102, "Mode"), Click(IDOK)},
       "F28[oL|Options|Mode||oS:APP.INI]", "INI /L Options Mode  /S:APP.INI"},
      {"OS/2 add", O, OS2_CMD_INI, {Type(101, "S"), Type(102, "K"), Click(IDOK), Type(103, "v 1"), Click(IDOK)},
       "F8[oA|oS:V621|oD:V621|S|K|\"v 1\"]", "INI /A /S:C:\\OS2\\OS2.INI /O:C:\\OS2\\OS2.INI S K \"v 1\""},
      {"OS/2 list with binary data needs no section", O, OS2_CMD_INI,
       {Click(108), Check(109), SetText(111, ""), Click(IDOK), Type(111, "out.ini"), Click(IDOK)},
       "F8[oL[a] |oS:V621|oD:OUT.INI|||]", "INI /L[a]  /S:C:\\OS2\\OS2.INI /O:OUT.INI   "},
      {"OS/2 import", O, OS2_CMD_INI, {Click(107), Click(IDOK), Type(101, "S"), Click(IDOK)}, "F8[oI|oS:V621|oD:V621|S||]",
       "INI /I /S:C:\\OS2\\OS2.INI /O:C:\\OS2\\OS2.INI S  "},
      {"OS/2 binary data is cleared off List", O, OS2_CMD_INI,
       {Click(108), Check(109), Click(106), Type(101, "S"), Click(IDOK)}, "F8[oE|oS:V621|oD:V621|S||]",
       "INI /E /S:C:\\OS2\\OS2.INI /O:C:\\OS2\\OS2.INI S  "},
  });
}

// The value travels between double quotes: one inside it would end it early.
TEST_F(CommandDialogTest, AnIniValueWithAQuoteIsRefused) {
  // Both targets must refuse the quote alike. The reset at the top of each pass matters because
  // the beep count below is exact and must not include the previous pass.
  for (ScriptTarget target : {D, O}) {
    win::ResetWindowSystem();
    Use(script::test::TLibrary::Shipped, target);
    const int type = target == O ? static_cast<int>(OS2_CMD_INI) : static_cast<int>(DOS_CMD_WIN_INI);
    // The first OK meets a value with inner quotes and is refused; SetText then replaces the whole
    // value with 32 plain characters, which the second OK accepts.
    EXPECT_EQ(Run(target, type,
                  {Type(101, "S"), Type(102, "K"), Type(103, "say \"hi\""), Click(IDOK), SetText(103, std::string(32, 'v')),
                   Click(IDOK)}),
              IDOK);
    EXPECT_EQ(win::BeepLog().size(), 1u);
    const IniCommandRecord& r = RecordAs<IniCommandRecord>();
    // 32 characters plus two quotes make 34, so the closing quote sits at index 33 and the
    // terminator at 34. A shorter buffer would cut the closing quote off.
    EXPECT_EQ(std::strlen(r.value), 34u) << "32 characters in their quotes";
    EXPECT_EQ(r.value[0], '"');
    EXPECT_EQ(r.value[33], '"');
  }
}

// Without options the line keeps the space on either side of the empty option part, so two spaces
// precede the title. With both boxes checked the switches follow each other without a space, as
// /K/P.
TEST_F(CommandDialogTest, PmCloseLines) {
  RunCases({
      {"the title required", O, OS2_CMD_PM_CLOSE, {Click(IDOK), Type(101, "Editor"), Click(IDOK)}, "F18[|Editor]",
       "PMCLOSE  \"Editor\""},
      {"both boxes", O, OS2_CMD_PM_CLOSE, {Type(101, "Editor"), Check(102), Check(103), Click(IDOK)}, "F18[oKoP|Editor]",
       "PMCLOSE /K/P \"Editor\""},
  });
}

TEST_F(CommandDialogTest, EachDialogHasItsCaptionHelpAndCancel) {
  // One dialog per row, with the title to wait for and the context its help button must request.
  struct TDialog {
    ScriptTarget target;
    int type;
    const char* caption;
    UINT help;
    int edit;  // typed into before Cancel
  };
  // Captions repeat between targets, so a caption alone cannot prove that the right dialog opened.
  // The help contexts differ in every row and settle it.
  const TDialog dialogs[] = {
      {D, DOS_CMD_ENVIRONMENT, "Add/modify environment variable", 54, 102},
      {O, OS2_CMD_ENVIRONMENT, "Add/modify environment variable", 102, 102},
      {D, DOS_CMD_WIN_ICON, "Edit group/icon", 50, 105},
      {O, OS2_CMD_ICON, "Add/remove icon", 98, 107},
      {D, DOS_CMD_WIN_INI, "Edit  .INI", 52, 101},
      {O, OS2_CMD_INI, "Edit .INI", 100, 101},
      {O, OS2_CMD_PM_CLOSE, "Close a PM application", 114, 101},
      {D, DOS_CMD_WIN_SCHEDULE, "Schedule an event", 82, 101},
      {O, OS2_CMD_SCHEDULE, "Schedule an event", 118, 101},
      {D, DOS_CMD_SCHEDULE, "Schedule an event", 80, 103},
  };
  for (const TDialog& d : dialogs) {
    win::ResetWindowSystem();
    Use(script::test::TLibrary::Shipped, d.target);
    // The typed X gives Cancel something to discard; without it the check for an untouched record
    // would prove little. Control 998 asks for help while the dialog stays open, so Cancel can
    // still follow.
    EXPECT_EQ(Run(d.target, d.type, {ui::Wait(d.caption), Type(d.edit, "X"), Click(998), Click(IDCANCEL)}), IDCANCEL);
    // This must be an ASSERT, since the next lines index the first entry, which an empty log does
    // not have.
    ASSERT_EQ(win::HelpRequestLog().size(), 1u) << d.caption;
    EXPECT_EQ(win::HelpRequestLog()[0].file, "KVCHELP.HLP");
    EXPECT_EQ(win::HelpRequestLog()[0].data, d.help) << d.caption;
    // The entry supplies the record size for this command, so the byte check below covers the
    // whole record whatever its type.
    const CommandDialogEntry* entry = FindCommandDialog(d.target, d.type);
    // The record is viewed as raw bytes, which C++ permits through unsigned char; the type named
    // in RecordAs serves just to obtain the address.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&RecordAs<std::uint16_t>());
    // The event dialogs keep their state in the record while they are open.
    if (d.caption == std::string("Schedule an event") && d.help != 80) continue;
    // The record has to be zero before the dialog opens for this to show that Cancel stored
    // nothing. Contexts 82 and 118 are skipped above, while 80 shares their caption and is still
    // checked.
    for (std::size_t i = 0; i < entry->recordSize; ++i) EXPECT_EQ(bytes[i], 0) << d.caption << " @" << i;
  }
}

}  // namespace
