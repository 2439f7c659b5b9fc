// Program Manager's groups, their file and the command language of its DDE executes.
#include "peers/progman/groups.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"

namespace progman {

namespace {

// Strips spaces and tabs only; a text of nothing else comes back empty.
std::string Trim(std::string_view text) {
  std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

// "a, "b,c" ,d" -> a | b,c | d; an unclosed quote is a fault.
std::optional<std::vector<std::string>> SplitArguments(std::string_view text) {
  std::vector<std::string> out;
  std::string current;
  bool quoted = false, wasQuoted = false;
  for (char c : text) {
    // Quotes are dropped and only switch the state, so a comma between them is ordinary text.
    // There is no escape for a quote itself.
    if (c == '"') {
      quoted = !quoted;
      wasQuoted = true;
    } else if (c == ',' && !quoted) {
      out.push_back(wasQuoted ? current : Trim(current));
      current.clear();
      wasQuoted = false;
    } else {
      current += c;
    }
  }
  if (quoted) return std::nullopt;
  // Tells no arguments from an empty one: "()" gives none, "(a,)" gives "a" and an empty string,
  // and a pair of quotes alone gives one empty string.
  if (!out.empty() || !Trim(current).empty() || wasQuoted) out.push_back(wasQuoted ? current : Trim(current));
  return out;
}

// The name an item gets from its command when none is given: the program's file name.
std::string NameFromCommand(std::string_view command) {
  // "C:\WIN\NOTEPAD.EXE A.TXT" is cut at the first blank, then after the last separator, then at
  // the first dot, giving "NOTEPAD".
  std::string program = Trim(command.substr(0, command.find(' ')));
  std::size_t slash = program.find_last_of("\\/:");
  if (slash != std::string::npos) program = program.substr(slash + 1);
  std::size_t dot = program.find('.');
  return dot == std::string::npos ? program : program.substr(0, dot);
}

// A group made without a file gets one named after it, as an 8.3 name.
std::string DefaultGroupFile(std::string_view group) {
  // Only letters and digits count, up to eight: "Main Tools 95" gives "MAINTOOL.GRP", and a name
  // with none of them gives "GROUP.GRP".
  std::string stem;
  for (char c : group)
    if (std::isalnum(static_cast<unsigned char>(c)) && stem.size() < 8) stem += dos::ToUpperAscii(c);
  return (stem.empty() ? std::string("GROUP") : stem) + ".GRP";
}

// One to four digits and no sign, so std::stoi cannot overflow or throw. On failure the value is
// left alone, which Load relies on.
bool ParseNumber(std::string_view text, int& value) {
  std::string digits = Trim(text);
  if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return false;
  value = std::stoi(digits);
  return true;
}

constexpr char FIELD = '|';

}  // namespace

// Reads the whole block before anything runs; one fault anywhere yields nothing.
// "[CreateGroup(Tools)][ShowGroup(Tools,1)]" gives two entries with one and two arguments.
std::optional<std::vector<TCommandEntry>> ParseCommands(std::string_view block) {
  std::vector<TCommandEntry> commands;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < block.size() && (block[i] == ' ' || block[i] == '\t' || block[i] == '\r' || block[i] == '\n')) ++i;
  };
  skipBlanks();
  while (i < block.size()) {
    if (block[i] != '[') return std::nullopt;
    // The command ends at the first ']' outside quotes.
    std::size_t end = i + 1;
    bool quoted = false;
    while (end < block.size() && (quoted || block[end] != ']')) {
      if (block[end] == '"') quoted = !quoted;
      ++end;
    }
    if (end >= block.size()) return std::nullopt;
    std::string_view body = block.substr(i + 1, end - i - 1);
    TCommandEntry command;
    std::size_t open = body.find('(');
    if (open == std::string_view::npos) {
      command.name = Trim(body);
    } else {
      // Pairs the first "(" with the last ")", so parentheses inside arguments survive:
      // "AddItem(a.exe,Run (fast))" has the second argument "Run (fast)". Only blanks may follow
      // the last one.
      std::size_t close = body.rfind(')');
      if (close == std::string_view::npos || close < open || !Trim(body.substr(close + 1)).empty()) return std::nullopt;
      command.name = Trim(body.substr(0, open));
      std::optional<std::vector<std::string>> arguments = SplitArguments(body.substr(open + 1, close - open - 1));
      if (!arguments) return std::nullopt;
      command.arguments = std::move(*arguments);
    }
    if (command.name.empty()) return std::nullopt;
    commands.push_back(std::move(command));
    i = end + 1;
    skipBlanks();
  }
  // An empty or all-blank block is refused too.
  if (commands.empty()) return std::nullopt;
  return commands;
}

TGroupStore::TGroupStore(std::filesystem::path file) : file_(std::move(file)) {}

bool TGroupStore::Load() {
  groups_.clear();
  std::ifstream in(file_, std::ios::binary);
  // A file that does not exist yet is a good start with no groups; one that exists but cannot be
  // opened is a failure.
  if (!in) return !std::filesystem::exists(file_);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[' && line.back() == ']') {
      groups_.push_back(TGroupEntry{line.substr(1, line.size() - 2), "", 1, {}});
      continue;
    }
    std::size_t equals = line.find('=');
    // Lines ahead of the first group header have no group to belong to and are skipped, as are
    // lines without "=".
    if (groups_.empty() || equals == std::string::npos) continue;
    std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    TGroupEntry& group = groups_.back();
    if (dos::EqualsIgnoreCase(key, "File")) {
      group.file = value;
    } else if (dos::EqualsIgnoreCase(key, "Show")) {
      // The result is ignored on purpose of the default: an unreadable number leaves the 1 set at
      // the header.
      ParseNumber(value, group.show);
    } else if (dos::EqualsIgnoreCase(key, "Item")) {
      TItemEntry item;
      std::vector<std::string> fields;
      std::stringstream parts(value);
      for (std::string field; std::getline(parts, field, FIELD);) fields.push_back(field);
      if (fields.empty()) continue;
      item.name = fields[0];
      if (fields.size() > 1) item.command = fields[1];
      // The min keeps the start within the vector when the line holds only a name.
      item.more.assign(fields.begin() + std::min<std::size_t>(2, fields.size()), fields.end());
      group.items.push_back(std::move(item));
    }
  }
  return true;
}

bool TGroupStore::Save() const {
  std::string text = "; Program Manager groups of this workstation\n";
  for (const TGroupEntry& group : groups_) {
    text += "[" + group.name + "]\nFile=" + group.file + "\nShow=" + std::to_string(group.show) + "\n";
    for (const TItemEntry& item : group.items) {
      text += "Item=" + item.name + FIELD + item.command;
      for (const std::string& field : item.more) text += FIELD + field;
      text += "\n";
    }
  }
  // Written beside the real file and renamed over it, so a failed write leaves the old groups in
  // place. The inner block closes the stream before the rename, and the flush brings out write
  // errors while they can still be reported.
  std::filesystem::path temporary = file_;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out || !(out << text) || !out.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(temporary, file_, error);
  return !error;
}

std::string TGroupStore::Listing() const {
  std::string out;
  for (const TGroupEntry& group : groups_) {
    out += group.name + " (" + group.file + ")\n";
    for (const TItemEntry& item : group.items) out += "  " + item.name + ": " + item.command + "\n";
  }
  return out;
}

// A syntax fault stops the block before any command runs. A command that fails later ends it
// there, but the ones before it stay in force.
bool TGroupStore::Execute(std::string_view block) {
  std::optional<std::vector<TCommandEntry>> commands = ParseCommands(block);
  if (!commands) return false;
  for (const TCommandEntry& command : *commands)
    if (!Run(command)) return false;
  return true;
}

bool TGroupStore::Run(const TCommandEntry& command) {
  using Handler = bool (TGroupStore::*)(const std::vector<std::string>&);
  static const std::pair<const char*, Handler> HANDLERS[] = {
      {"CreateGroup", &TGroupStore::CreateGroup}, {"DeleteGroup", &TGroupStore::DeleteGroup},
      {"ShowGroup", &TGroupStore::ShowGroup},     {"AddItem", &TGroupStore::AddItem},
      {"DeleteItem", &TGroupStore::DeleteItem},   {"ReplaceItem", &TGroupStore::ReplaceItem},
  };
  for (const auto& [name, handler] : HANDLERS)
    if (dos::EqualsIgnoreCase(command.name, name)) return (this->*handler)(command.arguments);
  return false;
}

// The pointer leads into groups_ and is good only until a group is added or erased.
TGroupEntry* TGroupStore::FindGroup(std::string_view name) {
  for (TGroupEntry& group : groups_)
    if (dos::EqualsIgnoreCase(group.name, name)) return &group;
  return nullptr;
}

// The active group is remembered by name and looked up each time, because a pointer would not
// survive changes to the vector.
TGroupEntry* TGroupStore::Active() { return active_.empty() ? nullptr : FindGroup(active_); }

bool TGroupStore::CreateGroup(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments.size() > 2 || arguments[0].empty()) return false;
  // An existing group is only made active.
  if (FindGroup(arguments[0]) == nullptr) {
    std::string file = arguments.size() > 1 && !arguments[1].empty() ? arguments[1] : DefaultGroupFile(arguments[0]);
    groups_.push_back(TGroupEntry{arguments[0], file, 1, {}});
  }
  active_ = arguments[0];
  // A position left by ReplaceItem belongs to the group active until now, so it is dropped with
  // the switch.
  replaceAt_.reset();
  return true;
}

bool TGroupStore::DeleteGroup(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return false;
  TGroupEntry* group = FindGroup(arguments[0]);
  if (group == nullptr) return false;
  // Compared before the erase, after which the pointer no longer refers to this group. With no
  // active group, the item commands fail until CreateGroup or ShowGroup names one.
  if (dos::EqualsIgnoreCase(group->name, active_)) active_.clear();
  groups_.erase(groups_.begin() + (group - groups_.data()));
  return true;
}

bool TGroupStore::ShowGroup(const std::vector<std::string>& arguments) {
  int show = 0;
  // Number and range are checked before the group is touched, so a refused command changes neither
  // its state nor the active group.
  if (arguments.size() != 2 || !ParseNumber(arguments[1], show) || show < 1 || show > 8) return false;
  TGroupEntry* group = FindGroup(arguments[0]);
  if (group == nullptr) return false;
  group->show = show;
  active_ = group->name;
  replaceAt_.reset();
  return true;
}

bool TGroupStore::AddItem(const std::vector<std::string>& arguments) {
  TGroupEntry* group = Active();
  // Nine arguments at most: the command, the name and seven more that are kept as text.
  if (group == nullptr || arguments.empty() || arguments[0].empty() || arguments.size() > 9) return false;
  TItemEntry item;
  item.command = arguments[0];
  item.name = arguments.size() > 1 && !arguments[1].empty() ? arguments[1] : NameFromCommand(arguments[0]);
  item.more.assign(arguments.begin() + std::min<std::size_t>(2, arguments.size()), arguments.end());
  while (!item.more.empty() && item.more.back().empty()) item.more.pop_back();
  // Without a pending replacement the item goes to the end. After ReplaceItem took out the second
  // of three items, the position is 1 and the new one lands between the other two. The min below
  // covers a list that a DeleteItem has shortened in between.
  std::size_t at = replaceAt_.value_or(group->items.size());
  group->items.insert(group->items.begin() + static_cast<std::ptrdiff_t>(std::min(at, group->items.size())), item);
  replaceAt_.reset();
  return true;
}

bool TGroupStore::DeleteItem(const std::vector<std::string>& arguments) {
  TGroupEntry* group = Active();
  if (group == nullptr || arguments.size() != 1) return false;
  // Takes the first item of that name in the active group, ignoring case; later ones of the same
  // name stay.
  auto it = std::find_if(group->items.begin(), group->items.end(),
                         [&](const TItemEntry& item) { return dos::EqualsIgnoreCase(item.name, arguments[0]); });
  if (it == group->items.end()) return false;
  group->items.erase(it);
  return true;
}

bool TGroupStore::ReplaceItem(const std::vector<std::string>& arguments) {
  TGroupEntry* group = Active();
  if (group == nullptr || arguments.size() != 1) return false;
  auto it = std::find_if(group->items.begin(), group->items.end(),
                         [&](const TItemEntry& item) { return dos::EqualsIgnoreCase(item.name, arguments[0]); });
  if (it == group->items.end()) return false;
  // The old item goes at once and only its position is kept for the next AddItem. If none follows,
  // this amounts to a delete.
  replaceAt_ = static_cast<std::size_t>(it - group->items.begin());
  group->items.erase(it);
  return true;
}

std::filesystem::path GroupFileOfWorkstation() { return dos::WorkstationRoot() / "progman.groups"; }

}  // namespace progman
