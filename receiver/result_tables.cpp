/*
 * Turns the numeric result of a receiver command into the text and code that the mailbox carries
 * back. Three constant tables pair codes with texts; WriteResult searches the one its caller
 * passes, formats the row it stops at and stores text and code in the mailbox. The same number can
 * stand for different texts: 102 is a missing source file for INI but a missing command for SCHED,
 * so a caller must pass the table of its own command. Nothing is kept here between calls.
 */
#include "receiver/result_tables.h"

#include <string>

#include "platform/format/format.h"

namespace receiver {

namespace {

// Text of row 150. It goes through format::Format as the pattern, just like the short messages, so
// a percent sign added here would be read as formatting.
constexpr const char* ICON_USAGE =
    "Usage: ICON [options] <group> <icon> <cmd> [<params> [<wdir>]]\n\n"
    "  /A       Add the icon.  (default)\n"
    "  /R       Remove the icon.\n"
    "  /P       Replace the icon.\n"
    "  <group>  The name of the Program Manager group.\n"
    "  <icon>   The caption on the icon..\n"
    "  <cmd>    The fully qualified filename of the application.\n"
    "  <params> The parameters to the application.\n"
    "  <wdir>   The working directory.\n";

constexpr const char* INI_USAGE =
    "Usage:  INI [options] <section> [<key name> [<value>]]\n\n"
    "    Sets or Clears sections of a profile (*.INI) file.\n"
    "    <section>    The section header of the .INI file. (eg. [Colors])\n"
    "    <key name>   The key name within the section. (eg. Menu)\n"
    "    <value>      The value of the key. (eg. 192 220 192)\n"
    "  /A             Add the key/value pair.\n"
    "  /R             Remove the key/value pair.\n"
    "  /S:<filename>  The INI file to modify.\n";

// PARAM is a shortened form: the parser's keyword table holds PARAMETERS and accepts a prefix of
// three or more letters. A keyword renamed there has to be renamed here too.
constexpr const char* SCHED_USAGE =
    "Usage: SCHEDULE ADD <name> COMMAND=<command> <fields>\n"
    "        MODIFY <name> <fields to modify>\n"
    "        REMOVE <name>\n"
    "        DISPLAY\n"
    "        STOP <name>\n\n"
    "  Optional Fields for ADD and MODIFY:\n\n"
    "    DESCRIPTION=<description>\n"
    "    PARAM=<parameter string>\n"
    "    STATE=[INACTIVE|ACTIVE]\n"
    "    DATE=mm/dd/yy\n"
    "    TIME=[+]hh:mm\n"
    "    LIMIT=hh:mm\n"
    "    TYPE=[ONCE|TIMED|DAILY|WEEKLY|MONTHLY]\n"
    "    INTERVAL=hh:mm\n"
    "    DAYS=<day>[/<day>] where <day> = [SUN|MON|TUE|WED|THU|FRI|SAT]\n"
    "    REDIRECT=[ON|OFF]\n"
    "    APPLIC=[WINDOWS|PIF|EXE|DOS]\n"
    "    WINDOW=[INVISIBLE|NORMAL|MINIMIZED|MAXIMIZED]\n";

}  // namespace

// The -1 row must stay last: the search has no other bound, and a row placed after it would not be
// reached.
const ResultTextRecord IconMessageTable[] = {
    {0, "Command successful.\n"},
    {150, ICON_USAGE},
    {151, "Too many parameters specified on the command line.\n"},
    {152, "Unrecognized Option.\n"},
    {153, "Invalid Separator.\n"},
    {154, "More than one function to perform specified.\n"},
    {155, "Could not create the group.\n"},
    {156, "Could not add the icon to the group.\n"},
    {157, "Could not remove the icon from the group.\n"},
    {158, "Could not find the icon within the group.\n"},
    {159, "Could not remove the group.\n"},
    {160, "Could not find the specified group.\n"},
    {161, "Error connecting to Program Manager.\n"},
    {162, "Could not activate the specified group.\n"},
    {-1, "\n"},
};

// The rows are not in numeric order (103 stands before 102), which a search from the top allows
// and a binary search would not. 113 has no row, so it gets the closing text.
const ResultTextRecord IniMessageTable[] = {
    {0, "Command successful.\n"},
    {100, INI_USAGE},
    {101, "Too many parameters specified on the command line.\n"},
    {104, "Unrecognized Option.\n"},
    {105, "Invalid Separator.\n"},
    {106, "Already specified a source filename.\n"},
    {107, "Already specified a destination filename.\n"},
    {111, "Error opening source file.\n"},
    {112, "Error opening destination file.\n"},
    {103, "No destination .INI file specified.\n"},
    {102, "No source .INI file specified.\n"},
    {114, "More than one function to perform specified.\n"},
    {115, "You must supply a section name and key name for this function.\n"},
    {116, "Keyname not found.\n"},
    {117, "INI file not found.\n"},
    {118, "Error creating INI file.\n"},
    {119, "You must supply a section name, key name and value for this function.\n"},
    {120, "Error writing string to INI file.\n"},
    {-1, "\n"},
};

// A row with %s shows the caller's insert and a row without it drops the insert, so callers may
// pass the faulty token along with the code without checking the text first.
const ResultTextRecord SchedMessageTable[] = {
    {0, "Command successful.\n"},
    {100, SCHED_USAGE},
    {101, "Unknown option [%s].\n"},
    {102, "A command for the event must be specified.\n"},
    {103, "The name of the event must be specified.\n"},
    {104, "Time must be in hh:mm format. [%s]\n"},
    {105, "Date must be in mm/dd/yy format. [%s]\n"},
    {106, "Unknown interval type [%s].  TIMED, DAILY, WEEKLY, MONTHLY are the available types.\n"},
    {107, "The name, %s, is already being used.\n"},
    {108, "Unknown state [%s]. ACTIVE and INACTIVE are the available states.\n"},
    {109, "No event with the name %s was found.\n"},
    {110, "Schedule is full.  New event cannot be added.\n"},
    {111, "Unrecognized day: %s.  Legal values are SUN, MON, TUE, WED, THU, FRI, and SAT.\n"},
    {112, "Can only request one function at a time. ADD, MODIFY, REMOVE, or LIST [%s].\n"},
    {113, "Unknown application type [%s]. WINDOWS, PIF, EXE, and DOS are the available types.\n"},
    {114, "Unknown initial window type [%s]. INVISIBLE, NORMAL, MINIMIZED and MAXIMIZED are the available types.\n"},
    {115, "Event Processor is not available. Try again later.\n"},
    {116, "Error encountered.\n"},
    {117, "Error adding event.\n"},
    {118, "Error removing event.\n"},
    {119, "Error modifying event.\n"},
    {120, "Error executing event.\n"},
    {121, "Error stopping event. Event may not be running.\n"},
    {-1, "\n"},
};

// The table must not be null and must have its -1 row, or the loop runs past its end.
std::int16_t WriteResult(const ResultTextRecord* table, TMailbox& mailbox, int code, std::string_view insert) {
  const ResultTextRecord* row = table;
  while (row->code != -1 && row->code != code) ++row;
  // The insert may be a string of the mailbox itself: it is copied before the area is written.
  std::string copy(insert);
  mailbox.WriteText(format::Format(row->text, {copy}));
  // The caller's code is stored, not the row's: 999 is absent from the ICON table, so the text
  // becomes "\n" while the mailbox and the return value still hold 999, not -1.
  mailbox.SetCode(static_cast<std::int16_t>(code));
  return static_cast<std::int16_t>(code);
}

}  // namespace receiver
