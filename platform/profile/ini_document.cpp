// Parsing, lookup, editing and writing of profile files (see ini_document.h).
#include "platform/profile/ini_document.h"

#include "platform/dos/ascii.h"

#include <algorithm>

namespace profile {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// The result is a view into the caller's text and lives no longer than that text. Text made only
// of blanks gives an empty view.
std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  return a.size() == b.size() &&
         dos::EqualsIgnoreCase(a, b);
}

TIniDocument::LineEntry TIniDocument::ParseLine(std::string_view text) {
  LineEntry line;
  line.text = std::string(text);
  std::string_view body = TrimBlanks(text);
  // Comments are sorted out before '=' is looked for, so "; a=b" is no entry. The bracket is
  // tested before it too, so "[a=b]" is a section.
  if (body.empty() || body.front() == ';') return line;
  if (body.front() == '[') {
    std::string_view name = body.substr(1);
    // Text after the bracket is ignored, and without a closing bracket the rest of the line is the
    // name: "[ Main ] x" and "[Main" both give "Main".
    if (std::size_t close = name.find(']'); close != std::string_view::npos) name = name.substr(0, close);
    line.kind = LineKind::Section;
    line.name = std::string(TrimBlanks(name));
    return line;
  }
  std::size_t equals = body.find('=');
  if (equals == std::string_view::npos) return line;
  line.kind = LineKind::Entry;
  line.name = std::string(TrimBlanks(body.substr(0, equals)));
  // Only the first '=' splits, so "path = a=b" gives the name "path" and the value "a=b".
  line.value = std::string(TrimBlanks(body.substr(equals + 1)));
  return line;
}

TIniDocument TIniDocument::Parse(std::string_view text) {
  TIniDocument doc;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    doc.lines_.push_back(ParseLine(line));
    // The last line had no line end. Text that does end in one leaves the loop through its
    // condition, so "a=1\r\n" gives one line and no empty second one.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return doc;
}

std::string TIniDocument::Serialize() const {
  std::string text;
  for (const LineEntry& line : lines_) {
    // Only text is written, never name or value, so a change to an entry must replace its text
    // too. A bare LF and a missing last line end both come out as CR LF.
    text += line.text;
    text += "\r\n";
  }
  return text;
}

// Each header switches inside on or off, and lines before the first header belong to no section.
// With [A], x=1, [B], y=2, [a], z=3 the section "A" gives 0, 1, 4, 5. The indexes rise, which the
// deleting methods rely on.
std::vector<std::size_t> TIniDocument::SectionLines(std::string_view section) const {
  std::vector<std::size_t> indexes;
  bool inside = false;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == LineKind::Section) inside = SameName(lines_[i].name, section);
    if (inside) indexes.push_back(i);
  }
  return indexes;
}

// The first matching line wins, even if the section comes in several blocks. A key with nothing
// after '=' gives an empty string, which differs from the nullopt of a missing key.
std::optional<std::string> TIniDocument::Find(std::string_view section, std::string_view key) const {
  for (std::size_t i : SectionLines(section))
    if (lines_[i].kind == LineKind::Entry && SameName(lines_[i].name, key)) return lines_[i].value;
  return std::nullopt;
}

std::vector<std::string> TIniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const LineEntry& line : lines_) {
    if (line.kind != LineKind::Section) continue;
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, line.name); }))
      names.push_back(line.name);
  }
  return names;
}

std::vector<std::string> TIniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  for (std::size_t i : SectionLines(section)) {
    const LineEntry& line = lines_[i];
    if (line.kind != LineKind::Entry) continue;
    if (std::none_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, line.name); }))
      names.push_back(line.name);
  }
  return names;
}

void TIniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  // Parsing the finished line keeps text, name and value in step. Blanks around the value stay in
  // the text but not in the stored value.
  LineEntry entry = ParseLine(std::string(TrimBlanks(key)) + "=" + std::string(value));
  std::vector<std::size_t> indexes = SectionLines(section);
  if (indexes.empty()) {
    // The separating blank line is added only if the file has lines and the last one is not blank
    // already.
    if (!lines_.empty() && !TrimBlanks(lines_.back().text).empty()) lines_.push_back(ParseLine(""));
    lines_.push_back(ParseLine("[" + std::string(TrimBlanks(section)) + "]"));
    lines_.push_back(std::move(entry));
    return;
  }
  for (std::size_t i : indexes) {
    if (lines_[i].kind == LineKind::Entry && SameName(lines_[i].name, key)) {
      lines_[i] = std::move(entry);
      return;
    }
  }
  // A new key goes after the last key of the section's first block (its header when it has none),
  // so comments and blank lines that lead into the next section stay in front of it.
  std::size_t after = indexes.front();
  // With [A], a=1, ;note, [B] the scan stops at [B] with after at 1, so the new key goes to index
  // 2, ahead of the comment.
  for (std::size_t i = after + 1; i < lines_.size() && lines_[i].kind != LineKind::Section; ++i)
    if (lines_[i].kind == LineKind::Entry) after = i;
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(after) + 1, std::move(entry));
}

bool TIniDocument::DeleteKey(std::string_view section, std::string_view key) {
  std::vector<std::size_t> doomed;
  for (std::size_t i : SectionLines(section))
    if (lines_[i].kind == LineKind::Entry && SameName(lines_[i].name, key)) doomed.push_back(i);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
  return !doomed.empty();
}

bool TIniDocument::DeleteSection(std::string_view section) {
  // The indexes cover the headers and comments of every block with this name, including comments
  // that stand just before the next section.
  std::vector<std::size_t> doomed = SectionLines(section);
  for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(*it));
  return !doomed.empty();
}

}  // namespace profile
