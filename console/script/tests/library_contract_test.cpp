// The shipped script-language libraries against the contract the builders and the editor read them
// by: every id they use is there, each format holds exactly the conversions its command passes,
// and every text fits the room it is loaded with. The libraries are loaded from beside the program.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <map>
#include <string>
#include <vector>

#include "console/script/line_library.h"
#include "platform/win/resource_library.h"
#include "platform/win/win.h"

namespace {

using format::ArgKind;

// A rule for one id. The longest value limits the stored text itself, before any insert is filled
// in. CheckLibrary reads the conversions only when isFormat is set, so a plain text may contain
// percent signs.
struct TStringRule {
  std::vector<ArgKind> conversions;  // a format: exactly these; a plain text: none required
  int longest;                        // characters
  bool isFormat;
};

using TContract = std::map<unsigned, TStringRule>;

// The rule asks for n text conversions in a row and nothing more: Format(3) accepts three strings
// but neither two nor two strings and a number.
TStringRule Format(int n, int longest = 63) { return {std::vector<ArgKind>(static_cast<std::size_t>(n), ArgKind::Text), longest, true}; }
TStringRule Text(int longest) { return {{}, longest, false}; }

void AddFormats(TContract& c, std::initializer_list<std::pair<unsigned, int>> formats) {
  // A pair is an id and its number of texts. {15, 9} demands nine string conversions of DOS format
  // 15, matching the nine inserts that the copy cases in the line builder test expect.
  for (const auto& [id, n] : formats) c[id] = Format(n);
}
void AddOptionWords(TContract& c, std::initializer_list<unsigned> ids) {
  for (unsigned id : ids) c[id] = Text(2);  // some pieces read only two characters of a word
}
void AddEditorTexts(TContract& c) {
  c[501] = Text(127);
  c[502] = Text(24);
  c[503] = Text(8);
  c[3001] = Text(15);
  c[3002] = Text(127);
  c[3003] = Text(127);
  c[3004] = Format(1);
  c[3005] = Text(255);
}
// Schedule strings: format ids take one text, the rest are words; each with its longest text.
void AddSchedule(TContract& c, std::initializer_list<unsigned> formats, std::initializer_list<std::pair<unsigned, int>> all) {
  // Lengths go in first because the second loop reads them back. DOS id 601 becomes Text(23) and
  // is then replaced by Format(1, 23). A format id without an entry in the length list would get a
  // limit of 0 and fail for any text.
  for (const auto& [id, longest] : all) c[id] = Text(longest);
  for (unsigned id : formats) c[id] = Format(1, c[id].longest);
}

TContract DosContract() {
  TContract c;
  AddFormats(c, {{0, 5}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {10, 1}, {11, 1}, {14, 3},
                 {15, 9}, {16, 2}, {17, 5}, {18, 2}, {19, 1}, {24, 3}, {25, 1}, {26, 15}, {27, 5}, {28, 5}, {29, 2}});
  c[12] = Text(127);
  c[13] = Text(127);
  c[101] = Text(63);
  c[102] = Text(63);
  c[103] = Text(31);
  c[110] = Text(127);
  c[111] = Text(127);
  // Id 118 is not in this list, so a DOS library that carries it fails as an unknown id.
  for (unsigned id : {112u, 113u, 114u, 115u, 116u, 117u, 119u}) c[id] = Format(1, 31);
  for (unsigned id = 120; id <= 127; ++id) c[id] = Text(127);
  AddEditorTexts(c);
  for (unsigned id : {504u, 505u, 506u}) c[id] = Text(127);
  c[507] = Text(128);
  AddSchedule(c, {601, 605, 606, 607, 609, 610, 611, 616, 617, 626, 629, 630, 635},
              {{601, 23}, {602, 6}, {603, 3}, {604, 6}, {605, 23}, {606, 23}, {607, 9}, {608, 8}, {609, 8},
               {610, 8}, {611, 8}, {612, 5}, {613, 5}, {614, 6}, {615, 6}, {616, 12}, {617, 7}, {618, 8},
               {619, 3}, {620, 3}, {621, 3}, {622, 3}, {623, 3}, {624, 3}, {625, 3}, {626, 9}, {627, 3},
               {629, 12}, {630, 10}, {631, 7}, {632, 3}, {633, 3}, {635, 10}, {636, 9}, {637, 6}, {638, 3}});
  c[640] = Text(7);
  c[641] = Format(1, 9);
  // The one rule in either contract that takes a number instead of texts, so it is written out
  // without Format, which can only ask for texts.
  c[642] = {{ArgKind::Number}, 9, true};
  AddOptionWords(c, {1001, 1003, 1004, 1005, 1006, 1011, 1012, 1013, 1016, 1017, 1018, 1019, 1022, 1023, 1024});
  return c;
}

// The same id can mean different things in the two languages: 601 is a plain text of up to 128
// characters here but a one-text format of up to 23 in DosContract. Ids cannot be carried from one
// contract to the other unchecked.
TContract Os2Contract() {
  TContract c;
  AddFormats(c, {{0, 5}, {1, 1}, {2, 2}, {4, 3}, {6, 5}, {7, 12}, {8, 6}, {9, 3}, {10, 3}, {11, 3}, {12, 1},
                 {13, 1}, {14, 3}, {16, 3}, {17, 1}, {18, 2}, {20, 3}, {21, 16}});
  c[19] = Text(511);
  AddEditorTexts(c);
  c[601] = Text(128);
  c[621] = Text(63);
  for (unsigned id : {605u, 609u, 613u, 614u, 615u, 616u, 617u, 618u}) c[id] = Text(31);
  c[619] = Text(133);
  AddSchedule(c, {625, 629, 630, 631, 633, 634, 635, 640, 641, 650, 651, 654, 655, 659},
              {{625, 11}, {626, 6}, {627, 3}, {628, 6}, {629, 19}, {630, 14}, {631, 9}, {632, 8}, {633, 8},
               {634, 8}, {635, 8}, {636, 5}, {637, 5}, {638, 6}, {639, 7}, {640, 12}, {641, 7}, {642, 8},
               {643, 3}, {644, 3}, {645, 3}, {646, 3}, {647, 3}, {648, 3}, {649, 3}, {650, 9}, {651, 7},
               {652, 3}, {653, 3}, {654, 15}, {655, 10}, {656, 4}, {657, 6}, {658, 2}, {659, 10}, {660, 6},
               {661, 3}, {662, 3}});
  AddOptionWords(c, {1001, 1003, 1004, 1005, 1006, 1009, 1011, 1012, 1013, 1014, 1015, 1016, 1017, 1018, 1019,
                     1022, 1023, 1024});
  for (unsigned id = 1027; id <= 1052; ++id) c[id] = Text(3);
  return c;
}

// Returns an empty map when the module cannot be loaded or has no table function. The checks are
// EXPECT because ASSERT cannot be used in a function that returns a value, so each null pointer is
// also handled by hand.
std::map<unsigned, std::string> LoadTable(const std::string& file) {
  std::map<unsigned, std::string> texts;
  void* module = dlopen((win::ProgramDirectory() + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(module, nullptr) << file << ": " << dlerror();
  if (module == nullptr) return texts;
  auto table = reinterpret_cast<KvStringTableFunction>(dlsym(module, KV_STRING_TABLE_SYMBOL));
  EXPECT_NE(table, nullptr) << file;
  std::size_t count = 0;
  const KvStringResource* entries = table != nullptr ? table(&count) : nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    // Strict ascent also rules out duplicates. The map would silently keep the last of two equal
    // ids, so they have to be caught here, on the raw table.
    if (i > 0) {
      EXPECT_LT(entries[i - 1].id, entries[i].id) << file << ": ids ascend once";
    }
    texts[entries[i].id] = entries[i].text;
  }
  // The texts were copied into strings above, so nothing returned points into the module once it
  // is closed.
  dlclose(module);
  return texts;
}

void CheckLibrary(const std::string& file, const TContract& contract) {
  const std::map<unsigned, std::string> texts = LoadTable(file);
  ASSERT_FALSE(texts.empty()) << file;
  // The comparison runs both ways: this loop finds ids the contract does not know, and the next
  // finds contract ids the library lacks.
  for (const auto& [id, text] : texts) {
    EXPECT_TRUE(contract.count(id) == 1) << file << ": " << id << " is no id of the language";
  }
  for (const auto& [id, rule] : contract) {
    auto found = texts.find(id);
    if (found == texts.end()) {
      // A missing id is recorded and skipped, so one run reports the remaining ids as well.
      ADD_FAILURE() << file << ": " << id << " is missing";
      continue;
    }
    const std::string& text = found->second;
    EXPECT_LE(text.size(), static_cast<std::size_t>(rule.longest)) << file << ": " << id << " \"" << text << "\"";
    if (rule.isFormat) {
      EXPECT_TRUE(script::FormatTakesExactly(text, rule.conversions)) << file << ": " << id << " \"" << text << "\"";
    }
  }
}

TEST(ScriptLibraryContractTest, DosLinesFollowsItsContract) { CheckLibrary("libdoslines.so", DosContract()); }
TEST(ScriptLibraryContractTest, Os2LinesFollowsItsContract) { CheckLibrary("libos2lines.so", Os2Contract()); }

TEST(ScriptLibraryContractTest, TheCommandNameLibrariesNameEveryCommand) {
  for (const auto& [file, count] : {std::pair<std::string, unsigned>{"libdosverbs.so", script::DOS_CMD_COUNT},
                                    std::pair<std::string, unsigned>{"libos2verbs.so", script::OS2_CMD_COUNT}}) {
    const std::map<unsigned, std::string> names = LoadTable(file);
    // The equal count together with the lookup of 0 to count - 1 below leaves no room for an extra
    // id.
    EXPECT_EQ(names.size(), count) << file;
    for (unsigned id = 0; id < count; ++id) {
      auto found = names.find(id);
      // This has to be ASSERT, since the next lines read through the iterator.
      ASSERT_NE(found, names.end()) << file << ": " << id;
      EXPECT_FALSE(found->second.empty());
      EXPECT_LE(found->second.size(), 511u);
    }
  }
}

}  // namespace
