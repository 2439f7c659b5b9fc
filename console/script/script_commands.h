// The script commands of both workstation languages: command types, the command records that the
// dialogs fill and the line builders read, and the limits of a built line.
//
// Command records live only in memory (a zero-filled block per command, freed by the editor once
// its line is built), so a field a dialog leaves alone reads as 0 or as the empty string. Every
// record starts with the unused word `reserved`; text fields are NUL-terminated and bounded by
// their arrays.
#pragma once

#include <cstddef>
#include <cstdint>

namespace script {

using ScriptTarget = std::uint8_t;
inline constexpr ScriptTarget SCRIPT_TARGET_DOS = 1;
inline constexpr ScriptTarget SCRIPT_TARGET_OS2 = 2;

// A built line, its CR LF counted, holds at most this many characters when it is inserted.
inline constexpr std::size_t DOS_LINE_LIMIT = 128;
inline constexpr std::size_t OS2_LINE_LIMIT = 300;

// The builders' output: one NUL-terminated line ending in CR LF.
inline constexpr std::size_t SCRIPT_LINE_BUFFER_BYTES = 1024;

enum DosCommandType : int {
  DOS_CMD_COMMENT = 0,
  DOS_CMD_COPY = 1,
  DOS_CMD_DELETE = 2,
  DOS_CMD_DISK_SPACE = 3,
  DOS_CMD_ANY_COMMAND = 4,
  DOS_CMD_WIN_ICON = 5,
  DOS_CMD_WIN_INI = 6,
  DOS_CMD_ENVIRONMENT = 7,
  DOS_CMD_EXIT = 8,
  DOS_CMD_GOTO = 9,
  DOS_CMD_ON_ERROR = 10,
  DOS_CMD_IF = 11,
  DOS_CMD_CHECK_DIR = 12,
  DOS_CMD_IF_EXISTS = 13,
  DOS_CMD_PLAYBACK = 14,
  DOS_CMD_LABEL = 15,
  DOS_CMD_LOCATE_PATH = 16,
  DOS_CMD_LOG_MESSAGE = 17,
  DOS_CMD_OCCURRENCES = 18,
  DOS_CMD_RENAME = 19,
  DOS_CMD_SCHEDULE = 20,
  DOS_CMD_WIN_SCHEDULE = 21,
  DOS_CMD_PLAYBACK_WORD = 22,
  DOS_CMD_SET_PROCESSED = 23,
  DOS_CMD_START_DATE = 24,
  DOS_CMD_WARNING = 25,
  DOS_CMD_COUNT = 26,
};

enum Os2CommandType : int {
  OS2_CMD_UPDATE = 0,
  OS2_CMD_COMMENT = 1,
  OS2_CMD_DISK_SPACE = 2,
  OS2_CMD_ICON = 3,
  OS2_CMD_INI = 4,
  OS2_CMD_ENVIRONMENT = 5,
  OS2_CMD_CHECK_DIR = 6,
  OS2_CMD_KEYSTROKE = 7,
  OS2_CMD_PATH_OF_FILE = 8,
  OS2_CMD_LOCATE_FILE = 9,
  OS2_CMD_ANY_COMMAND = 10,
  OS2_CMD_PM_TO_TOP = 11,
  OS2_CMD_PM_CLOSE = 12,
  OS2_CMD_FIXED_LINE = 13,
  OS2_CMD_SCHEDULE = 14,
  OS2_CMD_PAUSE = 15,
  OS2_CMD_SET_RC = 16,
  OS2_CMD_SET_LOG = 17,
  OS2_CMD_START_DATE = 18,
  OS2_CMD_COUNT = 19,
};

// ---- the records ---------------------------------------------------------------------------------

struct TextCommandRecord {
  std::uint16_t reserved;
  std::uint16_t option;
  char text[256];
};

struct StartDateCommandRecord {
  std::uint16_t reserved;
  std::uint16_t option;
  char earliestDate[9];
  char latestDate[9];
};

// The IF dialog's condition words.
inline constexpr std::uint16_t CONDITION_FIRST = 120;
inline constexpr std::uint16_t CONDITION_LAST = 127;

struct ConditionRecord {
  std::uint16_t reserved;
  std::uint16_t option;  // IF: 0 "One", 1 "Any"
  std::uint16_t condition;
  std::uint16_t logSelector;
  char fileName[128];
  char startDate[9];
  char startTime[9];
  char endDate[9];
  char endTime[9];
  char reasonCode[9];
  char user[9];
};

struct PauseCommandRecord {
  std::uint16_t reserved;
  std::uint16_t option;
  char resumeTime[9];
  std::uint16_t isInterval;
  std::uint16_t hideCountdown;
};

// Copy flags.
inline constexpr std::uint8_t COPY_RESET_ARCHIVE = 0xF0;
inline constexpr std::uint8_t COPY_KEEP_ARCHIVE = 0x0F;
inline constexpr std::uint8_t COPY_EMPTY_SUBDIRECTORIES = 0xF0;
inline constexpr std::uint8_t COPY_FROM_SUBDIRECTORIES = 0x0F;
inline constexpr std::uint16_t COPY_PROMPT_EACH = 0x0F00;
inline constexpr std::uint16_t COPY_VERIFY = 0x00F0;
inline constexpr std::uint16_t COPY_WAIT_FOR_DISK = 0x000F;

struct CopyCommandRecord {
  std::uint16_t reserved;
  char sourceFiles[128];
  char destinationFiles[128];
  char sinceDate[10];
  std::uint8_t archiveFlags;
  std::uint8_t subdirectoryFlags;
  std::uint16_t copyFlags;
};

// The directory check's option bits.
inline constexpr std::uint16_t CHECK_DIR_CREATE = 0xFF00;
inline constexpr std::uint16_t CHECK_DIR_QUIET = 0x00FF;

struct DiskSpaceCommandRecord {
  std::uint16_t reserved;
  char fileName[129];
  std::uint16_t thisDirectory;
  std::uint16_t allSubdirectories;
  char directory[129];
  char requiredSpace[17];
  std::uint16_t quiet;
};

struct RenameCommandRecord {
  std::uint16_t reserved;
  char oldName[129];
  char newName[129];
};

struct UpdateCommandRecord {
  std::uint16_t reserved;
  char fileName[129];
  char parameters[129];
  char oldExtension[5];
  char newExtension[5];
  char savedExtension[5];
  std::uint16_t startApplication;
};

inline constexpr int KEYSTROKE_VARIABLES = 10;

struct KeystrokeCommandRecord {
  std::uint16_t reserved;
  char keystrokeFile[129];
  char windowTitle[64];
  char variables[KEYSTROKE_VARIABLES][129];
  std::uint16_t ignoreMissing;
};

inline constexpr int DRIVE_COUNT = 26;
inline constexpr std::uint32_t ALL_DRIVES = (1u << DRIVE_COUNT) - 1;

// The dispatcher's record blocks start two bytes past an aligned address (console::AllocBlock), so
// the record with the one 32-bit field is laid out at 2-byte alignment.
#pragma pack(push, 2)
struct LocateCommandRecord {
  std::uint16_t reserved;
  char fileName[14];
  char resultsFile[130];
  char excludePath[130];
  char commandFile[129];
  std::uint16_t appendResults;
  std::uint16_t rexxCommands;
  std::uint32_t driveMask;
};
#pragma pack(pop)
static_assert(alignof(LocateCommandRecord) == 2);

enum : std::uint16_t { ENV_ADD_TEXT = 0, ENV_DELETE_TEXT = 1, ENV_ADD_VARIABLE = 2 };

struct EnvCommandRecord {
  std::uint16_t reserved;
  std::uint16_t option;
  char variable[128];
  char value[256];
  char inputFile[129];
  char outputFile[129];
};

struct IconCommandRecord {
  std::uint16_t reserved;
  char iconName[64];
  char groupName[64];
  char programPath[129];
  char parameters[129];
  char workingDirectory[129];
  char position[16];
  char size[16];
  std::uint16_t addIcon;
  std::uint16_t replaceIcon;
  std::uint16_t quiet;
  std::uint16_t presentationManager;
  std::uint16_t os2Window;
  std::uint16_t dosCommand;
  std::uint16_t closeOnExit;
  std::uint16_t fullScreen;
};

struct IniCommandRecord {
  std::uint16_t reserved;
  char section[33];
  char keyName[33];
  char value[35];
  char inputFile[129];
  char outputFile[129];
  std::uint16_t addPair;
  std::uint16_t removePair;
  std::uint16_t exportPairs;
  std::uint16_t importPairs;
  std::uint16_t listPairs;
  std::uint16_t binaryData;
};

struct PmCloseCommandRecord {
  std::uint16_t reserved;
  char windowTitle[64];
  std::uint16_t titleIsAppName;
  std::uint16_t noConfirmation;
};

inline constexpr int WEEKDAYS = 7;

struct ScheduleCommandRecord {
  std::uint16_t reserved;
  std::uint16_t addEvent;
  std::uint16_t modifyEvent;
  std::uint16_t removeEvent;
  char eventName[11];
  char description[65];
  char command[65];
  char parameters[65];
  char keystrokeFile[9];
  std::uint16_t eventNumber;
  std::uint16_t once;
  std::uint16_t timed;
  std::uint16_t daily;
  std::uint16_t weekly;
  std::uint16_t monthly;
  std::uint16_t weekdays[WEEKDAYS];  // Sunday first
  char time[6];
  std::uint16_t intervalSet;
  char interval[6];
  char retryLimit[6];
  char date[11];
  std::uint16_t applicationType;
  std::uint16_t windowType;
  std::uint16_t eventState;
  std::uint16_t useCommandProcessor;
  std::uint16_t redirectOutput;
};

}  // namespace script
