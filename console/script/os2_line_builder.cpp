// The OS/2 line builder: one rule per OS/2 command type, each a format of OS2LINES filled with the
// record's pieces (see line_builders.h).
#include "console/script/line_builders.h"
#include "console/script/line_library.h"
#include "console/script/line_pieces.h"
#include "console/script/schedule_line.h"

namespace script {

using namespace detail;

namespace {

constexpr const char* INVALID_OS2_COMMAND = "Invalid command.";
// This command's text is a whole line rather than a format, so it gets more than the 64 bytes of
// FORMAT_ROOM.
constexpr int FIXED_LINE_ROOM = 512;
constexpr int SET_LOG_WORD_ROOM = 32;
constexpr int SET_LOG_FILE_WORD_ROOM = 134;
// Drive n has word 1027 + n, so the drive words must have consecutive ids in the library.
constexpr UINT FIRST_DRIVE_WORD = 1027;

// A word, "=", the text and a blank, when the text is set.
std::string Valued(std::string_view word, const std::string& text) {
  // With word X and text TXT this gives "X=TXT " with the closing blank, so that pieces can be
  // joined directly.
  return text.empty() ? std::string() : std::string(word) + "=" + text + " ";
}

// The extensions form one argument, so the format keeps three conversions however many of them are
// set. FillFormat gives an empty line if the count differs, which is why optional parts are merged
// or passed empty throughout these rules.
std::string UpdateLine(const UpdateCommandRecord& r) {
  const std::string extensions = Valued(ShortWord(1005), Field(r.oldExtension)) +
                                 Valued(ShortWord(1014), Field(r.newExtension)) +
                                 Valued(ShortWord(1015), Field(r.savedExtension));
  return FillLineFormat(16, FORMAT_ROOM, extensions, Field(r.fileName), Field(r.parameters));
}

// Adding and removing share one format. Removing sends only the group, the icon name and the quiet
// word, and leaves program and directory as empty strings, because the format still expects five
// arguments.
std::string IconLine(const IconCommandRecord& r) {
  std::string options, program, directory;
  if (r.addIcon != 0) {
    options = Word(1001);
    // The first flag set decides the program type: Presentation Manager wins over an OS/2 window,
    // and that over a DOS command. closeOnExit counts only for an OS/2 window.
    if (r.presentationManager != 0) options += Word(1016);
    else if (r.os2Window != 0) options += Word(1023) + WordIf(r.closeOnExit != 0, 1003);
    else if (r.dosCommand != 0) options += Word(1004);
    options += WordIf(r.fullScreen != 0, 1006);
    // Position and size are written as one group, so a missing half is filled with zeros: position
    // 10,20 without a size gives 10,20,0,0 after the option word.
    if (r.position[0] != 0 || r.size[0] != 0) {
      const std::string position = r.position[0] != 0 ? Field(r.position) : "0,0";
      const std::string size = r.size[0] != 0 ? Field(r.size) : "0,0";
      options += ShortWord(1009) + position + "," + size + " ";
    }
    options += WordIf(r.quiet != 0, 1017);
    program = Field(r.programPath);
    if (r.parameters[0] != 0) program += " " + Field(r.parameters);
    directory = Field(r.workingDirectory);
  } else {
    options = Word(1018) + WordIf(r.quiet != 0, 1017);
  }
  return FillLineFormat(6, FORMAT_ROOM, options, Field(r.groupName), Field(r.iconName), program, directory);
}

// The actions exclude each other by order, so the first flag set wins; with none set the action is
// empty. binaryData has an effect only when listing.
std::string IniLine(const IniCommandRecord& r) {
  std::string action;
  if (r.addPair != 0) action = Word(1001);
  else if (r.removePair != 0) action = Word(1018);
  else if (r.exportPairs != 0) action = Word(1005);
  else if (r.importPairs != 0) action = Word(1009);
  else if (r.listPairs != 0) action = ShortWord(1012) + (r.binaryData == 1 ? "[a] " : "");
  // The words for the input and output file are written with their colon even when the file name
  // is empty.
  return FillLineFormat(8, FORMAT_ROOM, action, ShortWord(1019) + ":" + Field(r.inputFile),
                        ShortWord(1004) + ":" + Field(r.outputFile), Field(r.section), Field(r.keyName),
                        Field(r.value));
}

// The quiet word comes first, then the variables in array order, each joined to its option word
// without a separator. The loop takes them by reference so that Field still sees an array and its
// bound.
std::string KeystrokeLine(const KeystrokeCommandRecord& r) {
  std::string variables = WordIf(r.ignoreMissing == 1, 1017);
  for (const auto& variable : r.variables)
    if (variable[0] != 0) variables += ShortWord(1022) + Field(variable) + " ";
  return FillLineFormat(20, FORMAT_ROOM, variables, Field(r.keystrokeFile), Field(r.windowTitle));
}

// Serves three commands that differ in their format id. A mask of 5 puts out words 1027 and 1029,
// with nothing added between them.
std::string LocateLine(UINT format, const LocateCommandRecord& r) {
  std::string drives;
  for (int n = 0; n < DRIVE_COUNT; ++n)
    if ((r.driveMask & (1u << n)) != 0) drives += Word(FIRST_DRIVE_WORD + static_cast<UINT>(n));
  const std::string options = Valued(ShortWord(1006), Field(r.resultsFile)) + WordIf(r.appendResults == 1, 1001) +
                              Valued(ShortWord(1003), Field(r.commandFile)) + WordIf(r.rexxCommands == 1, 1018) +
                              Valued(ShortWord(1024), Field(r.excludePath));
  return FillLineFormat(format, FORMAT_ROOM, Field(r.fileName), drives, options);
}

std::string PmCloseLine(const PmCloseCommandRecord& r) {
  return FillLineFormat(18, FORMAT_ROOM, WordIf(r.noConfirmation != 0, 1011) + WordIf(r.titleIsAppName != 0, 1016),
                        Field(r.windowTitle));
}

// Passes sixteen arguments, exactly MAX_FORMAT_CONVERSIONS; one more would fail the static_assert
// in FillFormat. Their order must follow the conversions of format 21, and as kinds alone are
// checked, two swapped texts would go unnoticed.
std::string ScheduleLine(const ScheduleCommandRecord& r) {
  const detail::SchedulePieces p = detail::BuildSchedulePieces(r, SCRIPT_TARGET_OS2);
  return FillLineFormat(21, FORMAT_ROOM, p.action, p.name, p.command, p.description, p.parameters, p.state, p.date,
                        p.time, p.frequency, p.schedule, p.days, p.retry, p.commandProcessor, p.redirect,
                        p.applicationType, p.windowType);
}

// The leading plus marks resumeTime as an interval rather than a time of day.
std::string PauseLine(const PauseCommandRecord& r) {
  return FillLineFormat(14, FORMAT_ROOM, r.isInterval == 1 ? "+ " : "", Field(r.resumeTime),
                        r.hideCountdown == 1 ? LoadLineString(1017, 3) : std::string());
}

// Fills twelve conversions. The three empty strings hold the places of values this record does not
// supply, and dropping one would make the count wrong and the line empty.
std::string SetLogLine(const ConditionRecord& r) {
  const auto piece = [](UINT word, const std::string& text) {
    return text.empty() ? std::string() : LoadLineString(word, SET_LOG_WORD_ROOM) + text + " ";
  };
  // The file comes last, so unlike the other pieces it has no closing blank.
  const std::string file =
      r.fileName[0] != 0 ? LoadLineString(619, SET_LOG_FILE_WORD_ROOM) + Field(r.fileName) : std::string();
  return FillLineFormat(7, FORMAT_ROOM, LoadLineString(609, SET_LOG_WORD_ROOM), LoadLineString(605, SET_LOG_WORD_ROOM),
                        "", "", "", piece(613, Field(r.reasonCode)), piece(614, Field(r.user)),
                        piece(615, Field(r.startDate)), piece(616, Field(r.endDate)), piece(617, Field(r.startTime)),
                        piece(618, Field(r.endTime)), file);
}

// The type alone decides how the record is read, and the cast is unchecked, so type and record
// must belong together.
std::string BuildOs2Line(int type, const void* record) {
  switch (type) {
    case OS2_CMD_UPDATE: return UpdateLine(As<UpdateCommandRecord>(record));
    case OS2_CMD_COMMENT: return TextLine(1, As<TextCommandRecord>(record));
    case OS2_CMD_DISK_SPACE: return DiskSpaceLine(13, As<DiskSpaceCommandRecord>(record));
    case OS2_CMD_ICON: return IconLine(As<IconCommandRecord>(record));
    case OS2_CMD_INI: return IniLine(As<IniCommandRecord>(record));
    case OS2_CMD_ENVIRONMENT: return EnvironmentLine(As<EnvCommandRecord>(record));
    case OS2_CMD_CHECK_DIR: return CheckDirectoryLine(4, As<TextCommandRecord>(record));
    case OS2_CMD_KEYSTROKE: return KeystrokeLine(As<KeystrokeCommandRecord>(record));
    case OS2_CMD_PATH_OF_FILE: {
      const auto& r = As<LocateCommandRecord>(record);
      // The REXX flag selects another format here, while its option word is still added by
      // LocateLine.
      return LocateLine(r.rexxCommands == 1 ? 11 : 10, r);
    }
    case OS2_CMD_LOCATE_FILE: return LocateLine(9, As<LocateCommandRecord>(record));
    // The typed text is the whole line, so this command does not depend on the line library.
    case OS2_CMD_ANY_COMMAND: return Field(As<TextCommandRecord>(record).text);
    case OS2_CMD_PM_TO_TOP: return TextLine(17, As<TextCommandRecord>(record));
    case OS2_CMD_PM_CLOSE: return PmCloseLine(As<PmCloseCommandRecord>(record));
    case OS2_CMD_FIXED_LINE: return LoadLineString(19, FIXED_LINE_ROOM);
    case OS2_CMD_SCHEDULE: return ScheduleLine(As<ScheduleCommandRecord>(record));
    case OS2_CMD_PAUSE: return PauseLine(As<PauseCommandRecord>(record));
    case OS2_CMD_SET_RC: return TextLine(12, As<TextCommandRecord>(record));
    case OS2_CMD_SET_LOG: return SetLogLine(As<ConditionRecord>(record));
    case OS2_CMD_START_DATE: {
      const auto& r = As<StartDateCommandRecord>(record);
      return FillLineFormat(2, FORMAT_ROOM, Field(r.earliestDate), Field(r.latestDate));
    }
    default: return INVALID_OS2_COMMAND;
  }
}

}  // namespace

void BuildOs2ScriptLine(int type, const void* record, char* lineBuffer) {
  // A type outside the range is treated as needing no record, so it reaches the default case and
  // gives the "Invalid command." line. If it counted as needing one, a null record would give an
  // empty line instead. The test relies on the types running from 0 to OS2_CMD_COUNT - 1.
  const bool needsRecord = type >= 0 && type < OS2_CMD_COUNT && type != OS2_CMD_FIXED_LINE;
  RunLineBuilder(BuildOs2Line, type, needsRecord ? record : nullptr, needsRecord, lineBuffer);
}

}  // namespace script
