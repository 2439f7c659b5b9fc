// Reading driver scripts: words, quoted texts with escapes, control ids by number or name, key
// names, and the message box answers.
#include "platform/ui/script.h"

#include <cctype>
#include <cstdlib>

#include "platform/dos/ascii.h"

namespace ui {

namespace {

struct TKeyName {
  const char* name;
  UINT key;
};

// Names must be upper case, because ParseKeys raises its input before comparing. Each key and name
// should stand here once: ParseKeys adds a key for every matching row, and KeyNames takes the last
// row that matches.
constexpr TKeyName KEY_NAMES[] = {
    {"ENTER", VK_RETURN}, {"ESC", VK_ESCAPE},  {"TAB", VK_TAB},     {"DEL", VK_DELETE},  {"BACK", VK_BACK},
    {"SPACE", VK_SPACE},  {"UP", VK_UP},       {"DOWN", VK_DOWN},   {"LEFT", VK_LEFT},   {"RIGHT", VK_RIGHT},
    {"HOME", VK_HOME},    {"END", VK_END},     {"PGUP", VK_PRIOR},  {"PGDN", VK_NEXT},   {"INS", VK_INSERT},
    {"F1", VK_F1},        {"F2", VK_F2},       {"F3", VK_F3},       {"F4", VK_F4},       {"F5", VK_F5},
    {"F10", VK_F10},      {"SHIFT", VK_SHIFT}, {"CTRL", VK_CONTROL}, {"ALT", VK_MENU},
};

// Symbolic ids that ParseId tries before it reads a number; they are compared with the raised
// word, so they must be upper case.
constexpr struct {
  const char* name;
  int id;
} ID_NAMES[] = {{"IDOK", IDOK},         {"IDCANCEL", IDCANCEL}, {"IDABORT", IDABORT}, {"IDRETRY", IDRETRY},
                {"IDIGNORE", IDIGNORE}, {"IDYES", IDYES},       {"IDNO", IDNO}};

// The button names a MSGBOX step may give after "->", written without the ID prefix that ID_NAMES
// has.
constexpr struct {
  const char* name;
  int answer;
} ANSWERS[] = {{"OK", IDOK},         {"CANCEL", IDCANCEL}, {"YES", IDYES},      {"NO", IDNO},
               {"ABORT", IDABORT},   {"RETRY", IDRETRY},   {"IGNORE", IDIGNORE}};

// The words of a line: bare words and quoted texts (marked by quoted[i]).
bool SplitLine(std::string_view line, std::vector<std::string>& words, std::vector<bool>& quoted, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    // The cast matters for bytes above 0x7F: isspace is undefined for a negative char.
    if (std::isspace(static_cast<unsigned char>(line[i]))) {
      ++i;
      continue;
    }
    // A quote opens a new word even without a space before it, and its content keeps spaces as
    // they are.
    if (line[i] == '"') {
      std::string word;
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          char e = line[i++];
          switch (e) {
            case 'n': word.push_back('\n'); break;
            case 't': word.push_back('\t'); break;
            case 'r': word.push_back('\r'); break;
            case '\\': word.push_back('\\'); break;
            case '"': word.push_back('"'); break;
            // An unknown escape fails the whole line instead of being kept as typed, so a script
            // cannot silently carry a different text.
            default:
              error = std::string("unknown escape \\") + e;
              return false;
          }
          continue;
        }
        word.push_back(c);
      }
      if (!closed) {
        error = "a text is not closed with \"";
        return false;
      }
      // An empty pair of quotes still adds a word, so a step can ask for an empty text. The flag
      // pushed with it keeps both vectors the same length, which ParseLine relies on when it
      // indexes them together.
      words.push_back(word);
      quoted.push_back(true);
      continue;
    }
    // A bare word ends at a space or at a quote, so abc"d e" splits into the bare word abc and the
    // quoted text d e.
    std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '"') ++i;
    words.emplace_back(line.substr(start, i - start));
    quoted.push_back(false);
  }
  return true;
}

// Takes a known name in any case or a number from 0 to 0xFFFF. On failure id keeps its old value.
bool ParseId(const std::string& word, int& id) {
  for (const auto& name : ID_NAMES)
    if (dos::ToUpperAscii(word) == name.name) {
      id = name.id;
      return true;
    }
  if (word.empty()) return false;
  char* end = nullptr;
  // Base 0 lets the prefix choose the notation: 100 is decimal, 0x64 is the same id in hex, and a
  // leading zero means octal, so 010 is 8.
  long value = std::strtol(word.c_str(), &end, 0);
  // end must stand on the terminating zero, so a number with trailing letters such as 12ab is
  // refused.
  if (*end != 0 || value < 0 || value > 0xFFFF) return false;
  id = static_cast<int>(value);
  return true;
}

// Builds one step from the words of a line. There must be at least one word, which ParseScript
// ensures, since the verb is read from w[0] at once. Verbs match in any case, and error is set on
// each path that returns false.
bool ParseLine(const std::vector<std::string>& w, const std::vector<bool>& q, TStep& step, std::string& error) {
  std::string verb = dos::ToUpperAscii(w[0]);
  // n counts the verb too, so need(3) asks for two arguments. It runs before the code that indexes
  // w directly; the id and text helpers check their own position.
  auto need = [&](std::size_t n) {
    if (w.size() < n) error = "\"" + w[0] + "\" needs " + std::to_string(n - 1) + " argument(s)";
    return w.size() >= n;
  };
  auto id = [&](std::size_t at, int& out) {
    if (at >= w.size() || !ParseId(w[at], out)) {
      error = "a control id is needed (a number or IDOK, IDCANCEL, ...)";
      return false;
    }
    return true;
  };
  // The word must have been quoted, so a bare word is not taken for a text by mistake.
  auto text = [&](std::size_t at, std::string& out) {
    if (at >= w.size() || !q[at]) {
      error = "a quoted text is needed";
      return false;
    }
    out = w[at];
    return true;
  };
  if (verb == "WAIT") {
    if (!need(2)) return false;
    step = Wait(w[1]);
    // Without a third word, rounds stays as Wait set it.
    if (w.size() > 2) step.rounds = std::atoi(w[2].c_str());
    return true;
  }
  if (verb == "TYPE" || verb == "SETTEXT") {
    int control = 0;
    std::string value;
    if (!need(3) || !id(1, control) || !text(2, value)) return false;
    // Both verbs take the same arguments and differ only in the step they build.
    step = verb == "TYPE" ? Type(control, value) : SetText(control, value);
    return true;
  }
  if (verb == "SELECT" || verb == "DBLCLICK") {
    int control = 0;
    if (!need(3) || !id(1, control)) return false;
    std::size_t at = 2;
    bool add = false;
    // Only a bare + means adding to the selection; a quoted "+" is the text of an item. After it
    // the item moves from word 2 to word 3, hence the new range check below.
    if (!q[at] && w[at] == "+") {
      add = true;
      ++at;
    }
    if (at >= w.size()) {
      error = "an item (\"text\" or #index) is needed";
      return false;
    }
    // A bare #3 selects by index 3, while a quoted "#3" looks for an item with that text. A bare #
    // with no digits falls through to the error.
    if (!q[at] && w[at].size() > 1 && w[at][0] == '#') {
      step = SelectIndex(control, std::atoi(w[at].c_str() + 1), add);
    } else if (q[at]) {
      step = Select(control, w[at], add);
    } else {
      error = "an item (\"text\" or #index) is needed";
      return false;
    }
    // A double click names its item just as a selection does, so the finished step only has its
    // kind changed.
    if (verb == "DBLCLICK") step.kind = StepKind::DoubleClick;
    return true;
  }
  if (verb == "CHECK" || verb == "UNCHECK" || verb == "CLICK" || verb == "FOCUS") {
    int control = 0;
    if (!need(2) || !id(1, control)) return false;
    step = verb == "CHECK" ? Check(control) : verb == "UNCHECK" ? Uncheck(control) : verb == "CLICK" ? Click(control) : Focus(control);
    return true;
  }
  if (verb == "MENU") {
    if (!need(2)) return false;
    bool f1 = w.size() > 2 && dos::ToUpperAscii(w[2]) == "F1";
    // Quotes decide the form: a quoted word is a path through the menu's texts, a bare one a
    // command id that ParseId must accept.
    if (q[1]) {
      step = MenuPath(w[1], f1);
    } else {
      int command = 0;
      if (!id(1, command)) return false;
      step = Menu(static_cast<UINT>(command), f1);
    }
    return true;
  }
  if (verb == "KEY") {
    if (!need(2)) return false;
    std::vector<UINT> keys;
    if (!ParseKeys(w[1], keys)) {
      error = "unknown key " + w[1];
      return false;
    }
    // Control stays 0 when the line names none; a third word that is not an id is an error.
    int control = 0;
    if (w.size() > 2 && !id(2, control)) return false;
    step = Key(keys, control);
    return true;
  }
  if (verb == "MSGBOX") {
    std::string boxText, caption;
    if (!need(5) || !text(1, boxText) || !text(2, caption)) return false;
    // The arrow must be a word of its own, with spaces around it, because the answer is read from
    // the word after it.
    if (w[3] != "->") {
      error = "msgbox \"text\" \"caption\" -> ANSWER";
      return false;
    }
    for (const auto& answer : ANSWERS)
      if (dos::ToUpperAscii(w[4]) == answer.name) {
        step = ExpectMessageBox(boxText, caption, answer.answer);
        return true;
      }
    error = "unknown answer " + w[4];
    return false;
  }
  if (verb == "CLOCK") {
    if (!need(2)) return false;
    std::string value = w[1];
    // The plus sign is optional: +500 and 500 both advance the clock by 500 milliseconds.
    if (!value.empty() && value[0] == '+') value.erase(0, 1);
    char* end = nullptr;
    unsigned long ms = std::strtoul(value.c_str(), &end, 10);
    // The empty check is needed because strtoul would read a lone + as 0 and stop at the end of
    // the text, just as for a valid number.
    if (value.empty() || *end != 0) {
      error = "clock +<milliseconds>";
      return false;
    }
    step = AdvanceClock(static_cast<DWORD>(ms));
    return true;
  }
  if (verb == "CLOSE") {
    step = Close();
    return true;
  }
  if (verb == "IDLE") {
    if (!need(2)) return false;
    step = Idle(std::atoi(w[1].c_str()));
    return true;
  }
  if (verb == "SHOW") {
    int control = 0;
    if (!need(2) || !id(1, control)) return false;
    step = Show(control);
    return true;
  }
  if (verb == "END") {
    step = End();
    return true;
  }
  error = "unknown step \"" + w[0] + "\"";
  return false;
}

}  // namespace

// Cuts the text at each plus and looks up the parts in order, so "ctrl+a" gives VK_CONTROL, then
// 'A'. Empty text is refused. On an unknown part keys still holds those found before it, so
// callers must not use it after false.
bool ParseKeys(std::string_view text, std::vector<UINT>& keys) {
  keys.clear();
  std::string rest = dos::ToUpperAscii(text);
  while (!rest.empty()) {
    std::size_t plus = rest.find('+');
    std::string part = rest.substr(0, plus);
    bool found = false;
    for (const auto& name : KEY_NAMES)
      if (part == name.name) {
        keys.push_back(name.key);
        found = true;
      }
    // The virtual-key codes of letters and digits equal their upper-case ASCII codes, so the
    // raised character is the key itself.
    if (!found && part.size() == 1 && std::isalnum(static_cast<unsigned char>(part[0]))) {
      keys.push_back(static_cast<UINT>(part[0]));
      found = true;
    }
    if (!found) return false;
    if (plus == std::string::npos) break;
    rest = rest.substr(plus + 1);
  }
  return !keys.empty();
}

// Joins the names with plus signs in the given order. A key without a row in KEY_NAMES is written
// as the character with its code, which fits the letters and digits ParseKeys accepts.
std::string KeyNames(const std::vector<UINT>& keys) {
  std::string out;
  for (UINT key : keys) {
    std::string name;
    for (const auto& entry : KEY_NAMES)
      if (entry.key == key) name = entry.name;
    if (name.empty()) name = std::string(1, static_cast<char>(key));
    out += (out.empty() ? "" : "+") + name;
  }
  return out;
}

// The reverse of the escapes SplitLine reads, so a new escape has to be added in both places. The
// surrounding quotes are left to the caller.
std::string EscapeScriptText(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default: out.push_back(c);
    }
  }
  return out;
}

// Stops at the first bad line; steps then holds the steps of the lines before it. Error is written
// only on failure.
bool ParseScript(std::string_view text, std::vector<TStep>& steps, std::string& error) {
  steps.clear();
  int number = 0;
  std::size_t start = 0;
  // start may equal the size: a script ending in a line break has one last empty line, which adds
  // no step, and the missing next break then ends the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // Blank and comment lines are counted too, so the number in an error or a step matches the
    // line in the script.
    ++number;
    // Lines are cut at LF, so a script with CR LF line ends leaves a CR here.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string> words;
    std::vector<bool> quoted;
    std::string problem;
    if (!SplitLine(line, words, quoted, problem)) {
      error = "line " + std::to_string(number) + ": " + problem;
      return false;
    }
    // Blank lines and lines whose first bare word starts with # add no step. The # needs no space
    // after it, and it marks a comment only at the start of a line; later it belongs to an item
    // index.
    if (!words.empty() && !(words[0].size() > 0 && words[0][0] == '#' && !quoted[0])) {
      TStep step;
      if (!ParseLine(words, quoted, step, problem)) {
        error = "line " + std::to_string(number) + ": " + problem;
        return false;
      }
      step.line = number;
      steps.push_back(step);
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return true;
}

}  // namespace ui
