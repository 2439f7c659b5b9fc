// Text conversions and the public reads of a window's text, class and style.
#include "platform/ui/qt/texts.h"

#include <algorithm>

namespace ui::qt {

// Each byte becomes the character with the same code, so the length stays the same and an index
// into the bytes is also an index into the result.
QString FromAnsi(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Keeps the low byte of codes 1 to 0xFF. Since zero and higher codes are dropped, the result can
// be shorter than the input: "a€b" gives "ab".
std::string ToAnsi(const QString& text) {
  std::string out;
  out.reserve(static_cast<std::size_t>(text.size()));
  for (QChar c : text)
    if (c.unicode() != 0 && c.unicode() <= 0xFF) out.push_back(static_cast<char>(c.unicode()));
  return out;
}

// Drops a CR only when an LF follows directly; a lone CR stays. QtIndexOf and CoreIndexOf skip by
// the same test, so the three must change together.
QString FromCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return FromAnsi(out);
}

// Counts the characters before coreIndex that FromCrLf would keep. In "a\r\nb" index 3 gives 2,
// while index 2, between CR and LF, gives 1, the same as index 1.
int QtIndexOf(std::string_view crLfText, int coreIndex) {
  int limit = std::clamp(coreIndex, 0, static_cast<int>(crLfText.size()));
  int qtIndex = 0;
  for (int i = 0; i < limit; ++i) {
    if (crLfText[static_cast<std::size_t>(i)] == '\r' && static_cast<std::size_t>(i) + 1 < crLfText.size() &&
        crLfText[static_cast<std::size_t>(i) + 1] == '\n')
      continue;
    ++qtIndex;
  }
  return qtIndex;
}

// Steps over a CR LF pair as one position, so in "a\r\nb" index 2 gives 3. An index past the end
// gives the text's size, a negative one 0.
int CoreIndexOf(std::string_view crLfText, int qtIndex) {
  int seen = 0;
  std::size_t i = 0;
  while (i < crLfText.size() && seen < qtIndex) {
    if (crLfText[i] == '\r' && i + 1 < crLfText.size() && crLfText[i + 1] == '\n') ++i;
    ++i;
    ++seen;
  }
  return static_cast<int>(i);
}

QString WithoutMnemonics(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    // '&' marks the next character ("&&" marks an '&'); a lone '&' at the end marks nothing.
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size()) out.append(text[++i]);
      continue;
    }
    out.append(text[i]);
  }
  return out;
}

std::string WindowTextOf(HWND window) {
  int length = GetWindowTextLength(window);
  if (length <= 0) return {};
  // The extra byte is room for the terminating zero that GetWindowText writes; the resize below
  // cuts it off again.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  int copied = GetWindowText(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(std::clamp(copied, 0, length)));
  return text;
}

std::string ClassNameOf(HWND window) {
  char name[64] = {};
  int copied = GetClassName(window, name, sizeof name);
  return std::string(name, static_cast<std::size_t>(std::clamp(copied, 0, static_cast<int>(sizeof name) - 1)));
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(GetWindowLong(window, GWL_STYLE)); }

bool IsChildWindow(HWND window) { return (StyleOf(window) & WS_CHILD) != 0; }

// Null, a handle that is no longer a window, or 64 child levels without a top-level window all
// give nullptr.
HWND TopLevelWindowOf(HWND window) {
  // GetParent of a top-level window is its owner, so the climb stops at the first non-child.
  for (int depth = 0; window != nullptr && IsWindow(window) && depth < 64; ++depth) {
    if (!IsChildWindow(window)) return window;
    window = GetParent(window);
  }
  return nullptr;
}

}  // namespace ui::qt
