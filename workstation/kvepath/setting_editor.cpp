// Finding and editing the lines that define a variable.
//
// A line defines the variable when its first word is PATH (for the PATH variable, with or
// without "="), or its first word is the variable followed by "=", or it is SET, the variable
// and "=". The value after the variable's word is a list of entries; an entry matches the path
// ignoring case and one trailing "\".
#include "workstation/kvepath/setting_editor.h"

#include <string_view>
#include <vector>

#include "platform/dos/ascii.h"
#include "workstation/kvepath/exit_codes.h"

namespace kvepath {
namespace {

constexpr std::string_view WORD_SEPARATORS = " \t\n=,/|&<>()^@'\"";
constexpr std::string_view ENTRY_SEPARATORS = "; \t\n=";

struct TSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The next run of characters outside `separators`, starting the search at `from`.
std::optional<TSpan> NextToken(std::string_view text, std::size_t from, std::string_view separators) {
  const std::size_t begin = text.find_first_not_of(separators, from);
  if (begin == std::string_view::npos) return std::nullopt;
  std::size_t end = text.find_first_of(separators, begin);
  if (end == std::string_view::npos) end = text.size();
  return TSpan{begin, end};
}

std::string_view TextOf(std::string_view text, TSpan span) { return text.substr(span.begin, span.end - span.begin); }

}  // namespace

TSettingEditor::TSettingEditor(const TEditRequest& request)
    : function_(request.function), variable_(request.variable), path_(request.path) {}

std::optional<std::size_t> TSettingEditor::FindDefinition(const std::string& line) const {
  const auto first = NextToken(line, 0, WORD_SEPARATORS);
  if (!first) return std::nullopt;
  const std::string_view firstWord = TextOf(line, *first);
  const auto followedByEquals = [&line](TSpan word) { return word.end < line.size() && line[word.end] == '='; };

  if (dos::EqualsIgnoreCase(variable_, "PATH") && dos::EqualsIgnoreCase(firstWord, "PATH")) return first->end;
  if (dos::EqualsIgnoreCase(firstWord, variable_) && followedByEquals(*first)) return first->end;
  if (dos::EqualsIgnoreCase(firstWord, "SET")) {
    const auto second = NextToken(line, first->end, WORD_SEPARATORS);
    if (second && dos::EqualsIgnoreCase(TextOf(line, *second), variable_) && followedByEquals(*second)) {
      return second->end;
    }
  }
  return std::nullopt;
}

namespace {

// The entries of the value that match the path, in line order.
std::vector<TSpan> FindMatches(std::string_view line, std::size_t valueStart, std::string_view path) {
  std::vector<TSpan> matches;
  for (auto entry = NextToken(line, valueStart, ENTRY_SEPARATORS); entry;
       entry = NextToken(line, entry->end, ENTRY_SEPARATORS)) {
    std::string_view text = TextOf(line, *entry);
    if (text.ends_with('\\')) text.remove_suffix(1);
    if (dos::EqualsIgnoreCase(text, path)) matches.push_back(*entry);
  }
  return matches;
}

}  // namespace

void TSettingEditor::EditLine(std::string& line) {
  const auto valueStart = FindDefinition(line);
  if (!valueStart) return;
  switch (function_) {
    case TEditFunction::Add:
      AddTo(line, *valueStart);
      break;
    case TEditFunction::Set:
      SetIn(line, *valueStart);
      break;
    case TEditFunction::Remove:
      RemoveFrom(line, *valueStart);
      break;
  }
}

void TSettingEditor::AddTo(std::string& line, std::size_t valueStart) {
  // A bare "PATH" gets a blank, so the command word and the new entry stay apart.
  if (line[valueStart] == '\n') line.insert(valueStart, " ");
  if (!FindMatches(line, valueStart, path_).empty()) {
    if (!edited_) result_ = EXIT_ALREADY_PRESENT;
    return;
  }
  line.pop_back();
  if (!line.ends_with(';')) line.push_back(';');
  line.append(path_).push_back('\n');
  edited_ = true;
  result_ = EXIT_EDITED;
}

void TSettingEditor::SetIn(std::string& line, std::size_t valueStart) {
  // The character after the variable's word ("=" or a blank) stays; a bare "PATH" gets a blank
  // so the new value stays on the same line.
  if (line[valueStart] == '\n') {
    line.resize(valueStart);
    line.push_back(' ');
  } else {
    line.resize(valueStart + 1);
  }
  line.append(path_).push_back('\n');
  edited_ = true;
  result_ = EXIT_EDITED;
}

void TSettingEditor::RemoveFrom(std::string& line, std::size_t valueStart) {
  const std::vector<TSpan> matches = FindMatches(line, valueStart, path_);
  if (!matches.empty()) {
    for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
      line.erase(match->begin, match->end - match->begin);
    }
    // A value left without entries is spelled " ;", the form that clears the setting.
    if (line.find(';') == std::string::npos) line.insert(line.size() - 1, " ;");
    edited_ = true;
  }
  result_ = edited_ ? EXIT_EDITED : EXIT_NOT_PRESENT;
}

TSettingEditor::TOutcome TSettingEditor::Finish() const {
  if (edited_ || result_ != EXIT_EDITED) return {result_, std::nullopt};
  if (function_ == TEditFunction::Remove) return {EXIT_VARIABLE_NOT_FOUND, std::nullopt};
  return {EXIT_EDITED, "SET " + variable_ + "=" + path_ + "\n"};
}

}  // namespace kvepath
