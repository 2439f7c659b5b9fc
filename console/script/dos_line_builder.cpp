// The DOS line builder: one rule per DOS command type, each a format of DOSLINES filled with the
// record's pieces (see line_builders.h).

#include "console/script/line_builders.h"
#include "console/script/line_library.h"
#include "console/script/line_pieces.h"
#include "console/script/schedule_line.h"

namespace script {

using namespace detail;

namespace {

// Turns the filled record of one DOS command into its script line. BuildDosScriptLine passes
// BuildDosLine to RunLineBuilder; BuildDosLine picks the rule by command type and reads the
// untyped record as that type's struct. Type and record must therefore belong together, as nothing
// here can check it. The rules work out their optional pieces first and then put them into a
// numbered library format, or append texts one by one. They keep no state between calls.
constexpr const char* INVALID_DOS_COMMAND = "Invalid command - try again.";
constexpr int HEAD_ROOM = 128;  // IF and set processed build their line from texts of this room


std::string CopyLine(const CopyCommandRecord& r) {
  // Reset wins when both archive bits are set; with neither the piece stays empty but still takes
  // its place in the format.
  const std::string archive = (r.archiveFlags & COPY_RESET_ARCHIVE) != 0  ? Word(1013)
                              : (r.archiveFlags & COPY_KEEP_ARCHIVE) != 0 ? Word(1001)
                                                                          : std::string();
  // The pieces are matched to format 15 by position, so a change of order here needs the same
  // change in the format. The prompt piece is never left out: either 1016 or 1017 is written.
  return FillLineFormat(15, FORMAT_ROOM, Field(r.sourceFiles), Field(r.destinationFiles), Field(r.sinceDate), archive,
                        WordIf((r.subdirectoryFlags & COPY_EMPTY_SUBDIRECTORIES) != 0, 1005),
                        WordIf((r.subdirectoryFlags & COPY_FROM_SUBDIRECTORIES) != 0, 1019),
                        Word((r.copyFlags & COPY_PROMPT_EACH) != 0 ? 1016 : 1017),
                        WordIf((r.copyFlags & COPY_VERIFY) != 0, 1022), WordIf((r.copyFlags & COPY_WAIT_FOR_DISK) != 0, 1023));
}

std::string IconLine(const IconCommandRecord& r) {
  // Add is tested before replace, and a record with neither flag falls to 1018, the word IniLine
  // uses for removing a pair.
  const UINT action = r.addIcon != 0 ? 1001 : r.replaceIcon != 0 ? 1016 : 1018;
  std::string program;
  // Only add and replace name a program. Path and parameters share one format slot, so "A.EXE"
  // with "/s" goes in as "A.EXE /s".
  if (r.addIcon != 0 || r.replaceIcon != 0) {
    program = Field(r.programPath);
    if (r.parameters[0] != 0) program += " " + Field(r.parameters);
  }
  return FillLineFormat(27, FORMAT_ROOM, ShortWord(action), Field(r.groupName), Field(r.iconName), program,
                        Field(r.workingDirectory));
}

std::string IniLine(const IniCommandRecord& r) {
  // The first flag set decides, in the order add, remove, list; with none set the action is empty.
  const std::string action = r.addPair != 0      ? ShortWord(1001)
                             : r.removePair != 0 ? ShortWord(1018)
                             : r.listPairs != 0  ? ShortWord(1012)
                                                 : std::string();
  return FillLineFormat(28, FORMAT_ROOM, action, Field(r.section), Field(r.keyName), Field(r.value),
                        Word(1019) + ":" + Field(r.inputFile));
}

std::string ExitLine(const TextCommandRecord& r) {
  // Any option other than 102 gives text 101, so a record still filled with zeros does too.
  std::string line = LoadLineString(r.option == 102 ? 102 : 101, FORMAT_ROOM);
  if (r.text[0] != 0) line += " " + Field(r.text);
  return line;
}

// IF and set processed: library texts appended one after the other, each carrying its own blanks.
std::string ConditionLine(UINT head, const ConditionRecord& r, bool withScope) {
  std::string line = LoadLineString(head, HEAD_ROOM);
  const auto append = [&line](UINT id) {
    // Each text gets only what is left of HEAD_ROOM: after a head of 40 characters the next is
    // loaded with a room of 88.
    line += LoadLineString(id, HEAD_ROOM - static_cast<int>(line.size()));
  };
  // Option 1 is what the IF dialog stores for "Any"; all other values take the text for "One". Set
  // processed has no such choice and passes withScope as false.
  if (withScope) append(r.option == 1 ? 111 : 110);
  // A record without a receive type has no condition word (id 0 is the environment format).
  if (r.condition >= CONDITION_FIRST && r.condition <= CONDITION_LAST) append(r.condition);
  // The order of this table is the order in the line: start date and time, then end date and time,
  // unlike the dialogs, which ask for both dates first.
  const std::pair<const char*, UINT> pieces[] = {{r.fileName, 112}, {r.startDate, 113}, {r.startTime, 114},
                                                 {r.endDate, 115},  {r.endTime, 116},   {r.reasonCode, 117},
                                                 {r.user, 119}};
  // An empty field adds nothing, not even its keyword. With only a start date and a user, texts
  // 113 and 119 follow the head.
  for (const auto& [text, id] : pieces)
    if (text[0] != 0) line += FillLineFormat(id, PIECE_FORMAT_ROOM, std::string(text));
  return line;
}

// Bit 0 of the mask is drive A, so a mask of 5 (bits 0 and 2) lists "AC". With no drive bit set
// the whole piece is left out, keyword included.
std::string OccurrencesLine(const LocateCommandRecord& r) {
  std::string drives;
  if ((r.driveMask & ALL_DRIVES) != 0) {
    drives = ShortWord(1004) + "=";
    for (int n = 0; n < DRIVE_COUNT; ++n)
      if ((r.driveMask & (1u << n)) != 0) drives += static_cast<char>('A' + n);
    // The separating blank belongs to the piece, so it disappears along with the drives.
    drives += " ";
  }
  const std::string results = r.resultsFile[0] != 0 ? ShortWord(1006) + "=" + Field(r.resultsFile) : std::string();
  const std::string exclude = r.excludePath[0] != 0 ? ShortWord(1024) + "=" + Field(r.excludePath) : std::string();
  return FillLineFormat(17, FORMAT_ROOM, Field(r.fileName), drives, results, WordIf(r.appendResults == 1, 1001), exclude);
}

// Gives one letter for each entry of weekdays in array order, so a day's position carries its
// meaning and unset days still need their "N".
std::string WeekLetters(const ScheduleCommandRecord& r) {
  std::string letters;
  for (int day = 0; day < WEEKDAYS; ++day) letters += r.weekdays[day] != 0 ? "Y" : "N";
  return letters;
}

// The keystroke-file schedule: fixed tokens of its own around the library's format 24.
std::string KeystrokeScheduleLine(const ScheduleCommandRecord& r) {
  // Add wins over remove. With neither, mode and options stay empty and only the keystroke file is
  // written.
  const std::string mode = r.addEvent == 1 ? "S" : r.removeEvent == 1 ? "C" : "";
  // A deletion names its event too: without the number it would say nothing of which one goes.
  std::string options = mode.empty() ? std::string() : " N=" + std::to_string(r.eventNumber);
  // Date, time and repetition are written only for an added event. Event 3 with no date, interval
  // time 08:30 and the monthly flag gives " N=3 T=+08:30 R=M".
  if (r.addEvent == 1) {
    if (r.date[0] != 0) options += " D=" + Field(r.date);
    const std::string time = Field(r.time);
    // A time of "00:00" counts as no time at all, just like an empty one.
    if (!time.empty() && time != "00:00") options += (r.intervalSet == 1 ? " T=+" : " T=") + time;
    // At most one repetition is written, the first flag set in this order; only daily and weekly
    // carry the day letters.
    if (r.once != 0) options += " R=O";
    else if (r.daily != 0) options += " R=D" + WeekLetters(r);
    else if (r.weekly != 0) options += " R=W" + WeekLetters(r);
    else if (r.monthly != 0) options += " R=M";
  }
  return FillLineFormat(24, FORMAT_ROOM, mode, "K=" + Field(r.keystrokeFile), options);
}

std::string WinScheduleLine(const ScheduleCommandRecord& r) {
  // BuildSchedulePieces does the wording for the target given; this rule only places its fifteen
  // pieces, in the order format 26 takes them.
  const detail::SchedulePieces p = detail::BuildSchedulePieces(r, SCRIPT_TARGET_DOS);
  return FillLineFormat(26, FORMAT_ROOM, p.action, p.name, p.command, p.parameters, p.state, p.date, p.time,
                        p.frequency, p.schedule, p.days, p.retry, p.redirect, p.applicationType, p.windowType,
                        p.description);
}

std::string WarningLine(const TextCommandRecord& r) {
  // The signed 16-bit view makes large stored values negative: 65535 becomes -1 and, like 0, gives
  // no minutes piece.
  const auto minutes = static_cast<std::int16_t>(r.option);
  const std::string minutesPiece = minutes >= 1 ? FillLineFormat(642, 10, static_cast<int>(minutes)) : std::string();
  const std::string textPiece = r.text[0] != 0 ? FillLineFormat(641, 10, Field(r.text)) : std::string();
  return FillLineFormat(29, FORMAT_ROOM, minutesPiece, textPiece);
}

// Takes the word from the playback format itself, cutting it at the first blank, so both playback
// commands change together when format 25 does. A format without a blank is used whole.
std::string PlaybackWordLine() {
  std::string word = LoadLineString(25, FORMAT_ROOM);
  const std::size_t blank = word.find(' ');
  if (blank != std::string::npos) word.resize(blank);
  return word;
}

std::string BuildDosLine(int type, const void* record) {
  switch (type) {
    case DOS_CMD_COMMENT: return TextLine(3, As<TextCommandRecord>(record));
    case DOS_CMD_COPY: return CopyLine(As<CopyCommandRecord>(record));
    case DOS_CMD_DELETE: {
      const auto& r = As<TextCommandRecord>(record);
      // Here a nonzero option adds 1017, the word CopyLine writes when it is not to prompt for
      // each file.
      return FillLineFormat(16, FORMAT_ROOM, Field(r.text), WordIf(r.option != 0, 1017));
    }
    case DOS_CMD_DISK_SPACE: return DiskSpaceLine(19, As<DiskSpaceCommandRecord>(record));
    case DOS_CMD_ANY_COMMAND: {
      const auto& r = As<TextCommandRecord>(record);
      // Option 1 makes the text the whole line; otherwise it goes through format 11.
      return r.option == 1 ? Field(r.text) : TextLine(11, r);
    }
    case DOS_CMD_WIN_ICON: return IconLine(As<IconCommandRecord>(record));
    case DOS_CMD_WIN_INI: return IniLine(As<IniCommandRecord>(record));
    case DOS_CMD_ENVIRONMENT: return EnvironmentLine(As<EnvCommandRecord>(record));
    case DOS_CMD_EXIT: return ExitLine(As<TextCommandRecord>(record));
    case DOS_CMD_GOTO: return TextLine(5, As<TextCommandRecord>(record));
    case DOS_CMD_ON_ERROR: return TextLine(7, As<TextCommandRecord>(record));
    case DOS_CMD_IF: return ConditionLine(12, As<ConditionRecord>(record), true);
    case DOS_CMD_CHECK_DIR: return CheckDirectoryLine(14, As<TextCommandRecord>(record));
    case DOS_CMD_IF_EXISTS: {
      const auto& r = As<TextCommandRecord>(record);
      // The prefix text 103 is joined to the file name because format 8 has a single slot for
      // both.
      const std::string name = r.option != 0 ? LoadLineString(103, PIECE_FORMAT_ROOM) + Field(r.text) : Field(r.text);
      return FillLineFormat(8, FORMAT_ROOM, name);
    }
    case DOS_CMD_PLAYBACK: return TextLine(25, As<TextCommandRecord>(record));
    case DOS_CMD_LABEL: return TextLine(9, As<TextCommandRecord>(record));
    case DOS_CMD_LOCATE_PATH: return TextLine(10, As<TextCommandRecord>(record));
    case DOS_CMD_LOG_MESSAGE: return TextLine(6, As<TextCommandRecord>(record));
    case DOS_CMD_OCCURRENCES: return OccurrencesLine(As<LocateCommandRecord>(record));
    case DOS_CMD_RENAME: {
      const auto& r = As<RenameCommandRecord>(record);
      return FillLineFormat(18, FORMAT_ROOM, Field(r.oldName), Field(r.newName));
    }
    case DOS_CMD_SCHEDULE: return KeystrokeScheduleLine(As<ScheduleCommandRecord>(record));
    case DOS_CMD_WIN_SCHEDULE: return WinScheduleLine(As<ScheduleCommandRecord>(record));
    case DOS_CMD_PLAYBACK_WORD: return PlaybackWordLine();
    case DOS_CMD_SET_PROCESSED: return ConditionLine(13, As<ConditionRecord>(record), false);
    case DOS_CMD_START_DATE: return TextLine(4, As<TextCommandRecord>(record));
    case DOS_CMD_WARNING: return WarningLine(As<TextCommandRecord>(record));
    // An unknown type gives a readable message as its line. It arrives with a null record, so this
    // branch must not read one.
    default: return INVALID_DOS_COMMAND;
  }
}

}  // namespace

void BuildDosScriptLine(int type, const void* record, char* lineBuffer) {
  // The rules read their record without testing it for null, so RunLineBuilder is told which types
  // need one. Types outside the range and the bare playback word get null even when the caller
  // passed a record.
  const bool needsRecord = type >= 0 && type < DOS_CMD_COUNT && type != DOS_CMD_PLAYBACK_WORD;
  RunLineBuilder(BuildDosLine, type, needsRecord ? record : nullptr, needsRecord, lineBuffer);
}

}  // namespace script
