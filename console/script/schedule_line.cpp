// The event schedule pieces: see schedule_line.h. Each language's strings are read with the rooms
// its table gives (the longest text each may have, plus one).
#include "console/script/schedule_line.h"

#include <cstring>
#include <span>
#include <utility>

#include "console/script/line_builders.h"
#include "console/script/line_library.h"

namespace script::detail {
namespace {

// Turns a schedule record into separate text pieces, worded from string resources for the chosen
// target. BuildSchedulePieces picks one of two id tables and reads the strings through
// TScheduleStrings, which finds the buffer size for each id. A piece stays empty when its value is
// the default or does not apply, and a removal yields only the name and action. The tables are
// filled by position, so the order of the fields in ScheduleIds and of the numbers in both tables
// must change together.
struct TypeWord {
  std::uint16_t type;
  UINT word;
};

struct ScheduleIds {
  UINT remove, add, modify;
  UINT commandFormat, descriptionFormat, parametersFormat;
  UINT stateFormat, inactiveWord;
  UINT dateFormat, timeFormat;
  UINT frequencyFormat, timedWord, dailyWord, weeklyWord, monthlyWord;
  UINT intervalFormat, scheduleTimeFormat;
  UINT daysWord, sundayWord;
  UINT retryFormat;
  UINT processorFormat, processorWord;  // 0: the language has no such piece
  UINT redirectFormat, redirectWord;
  UINT applicationFormat;
  // The type for which no piece is written, which is why three words are enough for four possible
  // types.
  std::uint16_t applicationDefault;
  TypeWord applicationWords[3];
  UINT windowFormat;
  std::uint16_t windowDefault;
  TypeWord windowWords[3];
  std::span<const std::pair<UINT, int>> rooms;
};

// id, longest text.
constexpr std::pair<UINT, int> DOS_ROOMS[] = {
    {601, 23}, {602, 6}, {603, 3}, {604, 6}, {605, 23}, {606, 23}, {607, 9}, {608, 8}, {609, 8}, {610, 8},
    {611, 8},  {612, 5}, {613, 5}, {614, 6}, {615, 6},  {616, 12}, {617, 7}, {618, 8}, {619, 3}, {620, 3},
    {621, 3},  {622, 3}, {623, 3}, {624, 3}, {625, 3},  {626, 9},  {627, 3}, {629, 12}, {630, 10}, {631, 7},
    {632, 3},  {633, 3}, {635, 10}, {636, 9}, {637, 6}, {638, 3},
};

// Some ids occur in both room tables with different lengths, such as 629 with 12 there and 19
// here, so an id must be looked up in its own target's table.
constexpr std::pair<UINT, int> OS2_ROOMS[] = {
    {625, 11}, {626, 6}, {627, 3}, {628, 6},  {629, 19}, {630, 14}, {631, 9}, {632, 8}, {633, 8}, {634, 8},
    {635, 8},  {636, 5}, {637, 5}, {638, 6},  {639, 7},  {640, 12}, {641, 7}, {642, 8}, {643, 3}, {644, 3},
    {645, 3},  {646, 3}, {647, 3}, {648, 3},  {649, 3},  {650, 9},  {651, 7}, {652, 3}, {653, 3}, {654, 15},
    {655, 10}, {656, 4}, {657, 6}, {658, 2},  {659, 10}, {660, 6},  {661, 3}, {662, 3},
};

// The two zeros stand in the processor fields, so that piece is never written for DOS. Both
// defaults are 8, and the words cover types 1, 2 and 4.
constexpr ScheduleIds DOS_IDS = {602, 603, 604, 601, 605, 606, 607, 608, 609, 610, 611, 612, 613, 614, 615,
                                 616, 617, 618, 619, 626, 0,   0,   629, 627, 630, 8, {{1, 631}, {2, 632}, {4, 633}},
                                 635, 8,   {{1, 636}, {2, 637}, {4, 638}}, DOS_ROOMS};

// Here both defaults are 1, so the words cover types 2, 4 and 8.
constexpr ScheduleIds OS2_IDS = {626, 627, 628, 625, 629, 630, 631, 632, 633, 634, 635, 636, 637, 638, 639,
                                 640, 641, 642, 643, 650, 651, 653, 654, 652, 655, 1, {{2, 656}, {4, 657}, {8, 658}},
                                 659, 1,   {{2, 660}, {4, 661}, {8, 662}}, OS2_ROOMS};

// Holds a reference to its id table, which must outlive it; the tables used here are constants
// that last for the whole program.
class TScheduleStrings {
 public:
  explicit TScheduleStrings(const ScheduleIds& ids) : ids_(ids) {}

  // An id of 0 gives empty text without a load, so callers may pass on a word that was not found.
  std::string Word(UINT id) const { return id == 0 ? std::string() : LoadLineString(id, Room(id)); }
  std::string Format(UINT id, const std::string& text) const { return FillLineFormat(id, Room(id), text); }
  const ScheduleIds& Ids() const { return ids_; }

 private:
  // Adds one to the longest text for the terminator. An id absent from the table gets room for the
  // terminator alone, so a new string needs an entry in the table as well.
  int Room(UINT id) const {
    for (const auto& [known, longest] : ids_.rooms)
      if (known == id) return longest + 1;
    return 1;
  }
  const ScheduleIds& ids_;
};

// The dialog stores blank time edits as "00:00", so that text counts as no time given.
bool IsTime(const std::string& text) { return !text.empty() && text != "00:00"; }

UINT WordOfType(const TypeWord (&words)[3], std::uint16_t type) {
  for (const TypeWord& word : words)
    if (word.type == type) return word.word;
  // A type with no word, such as 0 when no button was checked, ends as empty text in the format.
  return 0;
}

}  // namespace

SchedulePieces BuildSchedulePieces(const ScheduleCommandRecord& r, ScriptTarget target) {
  const TScheduleStrings s(target == SCRIPT_TARGET_OS2 ? OS2_IDS : DOS_IDS);
  const ScheduleIds& ids = s.Ids();
  SchedulePieces p;
  p.name = Field(r.eventName);
  if (r.removeEvent != 0) {
    p.action = s.Word(ids.remove);
    return p;
  }
  p.action = s.Word(r.addEvent != 0 ? ids.add : ids.modify);
  // Only an added event carries its command; a modified one leaves it out.
  if (r.addEvent != 0) p.command = s.Format(ids.commandFormat, Field(r.command));
  if (r.description[0] != 0) p.description = s.Format(ids.descriptionFormat, Field(r.description));
  if (r.parameters[0] != 0) p.parameters = s.Format(ids.parametersFormat, Field(r.parameters));
  if (r.eventState != 1) p.state = s.Format(ids.stateFormat, s.Word(ids.inactiveWord));
  if (r.date[0] != 0) p.date = s.Format(ids.dateFormat, Field(r.date));
  const std::string time = Field(r.time);
  if (IsTime(time)) p.time = s.Format(ids.timeFormat, time);
  // Once is the default and gets no piece. If several flags are set, the first in the order timed,
  // daily, weekly, monthly wins; with none set, the format is filled with empty text.
  if (r.once == 0) {
    const UINT word = r.timed != 0 ? ids.timedWord
                      : r.daily != 0 ? ids.dailyWord
                      : r.weekly != 0 ? ids.weeklyWord
                      : r.monthly != 0 ? ids.monthlyWord
                                       : 0;
    p.frequency = s.Format(ids.frequencyFormat, s.Word(word));
  }
  // The time is not passed through IsTime here, so a daily event at midnight still gets a schedule
  // of "00:00" although p.time stays empty.
  if (r.timed != 0) p.schedule = s.Format(ids.intervalFormat, Field(r.interval));
  else if (r.daily != 0 || r.weekly != 0 || r.monthly != 0) p.schedule = s.Format(ids.scheduleTimeFormat, time);
  if (r.weekly != 0) {
    p.days = s.Word(ids.daysWord);
    bool first = true;
    for (int day = 0; day < WEEKDAYS; ++day) {
      if (r.weekdays[day] == 0) continue;
      if (!first) p.days += "/";
      // The seven day words must have consecutive ids from Sunday on. Monday and Friday for DOS
      // load 619 + 1 = 620 and 619 + 5 = 624, joined by a slash.
      p.days += s.Word(ids.sundayWord + static_cast<UINT>(day));
      first = false;
    }
  }
  const std::string retry = Field(r.retryLimit);
  if (IsTime(retry)) p.retry = s.Format(ids.retryFormat, retry);
  // This piece reports the exception: it is written when the command processor is not used.
  if (ids.processorFormat != 0 && r.useCommandProcessor == 0)
    p.commandProcessor = s.Format(ids.processorFormat, s.Word(ids.processorWord));
  if (r.redirectOutput == 1) p.redirect = s.Format(ids.redirectFormat, s.Word(ids.redirectWord));
  if (r.applicationType != ids.applicationDefault)
    p.applicationType = s.Format(ids.applicationFormat, s.Word(WordOfType(ids.applicationWords, r.applicationType)));
  if (r.windowType != ids.windowDefault)
    p.windowType = s.Format(ids.windowFormat, s.Word(WordOfType(ids.windowWords, r.windowType)));
  return p;
}

}  // namespace script::detail
