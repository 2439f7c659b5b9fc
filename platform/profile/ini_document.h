// The profile file model shared by the Windows and the OS/2 profile: lines of sections, keys and
// everything else, kept as they were read so a rewrite changes only what was asked.
//
// Invariants: section and key names compare case-insensitively with blanks around them ignored;
// the first '=' of a line splits key from value and both are trimmed of blanks; comments (';'),
// blank lines and lines that are neither keep their text; the sections of one name count as one
// section, in file order. Serialize writes CR LF after every line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace profile {

class TIniDocument {
 public:
  // Lines end in CR LF or in a bare LF.
  static TIniDocument Parse(std::string_view text);
  std::string Serialize() const;

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  // Names in file order, each once (spelled as first seen).
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;

  // Replaces the first line of the key, or adds "key=value" after the last key of the section,
  // or adds the section at the end of the file (after one blank line) with the key in it.
  void Set(std::string_view section, std::string_view key, std::string_view value);
  // Remove every line of the key / every line of the section. False when there was none.
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);

 private:
  enum class LineKind { Other, Section, Entry };
  struct LineEntry {
    std::string text;   // as read, without its line end
    LineKind kind = LineKind::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // entries: the trimmed value
  };
  static LineEntry ParseLine(std::string_view text);
  // Indexes of the lines of every block of the section, headers included.
  std::vector<std::size_t> SectionLines(std::string_view section) const;

  std::vector<LineEntry> lines_;
};

// ASCII case-insensitive equality of two names after trimming blanks.
bool SameName(std::string_view a, std::string_view b);
std::string_view TrimBlanks(std::string_view text);

}  // namespace profile
