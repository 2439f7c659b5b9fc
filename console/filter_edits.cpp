// Filtering edits: see filter_edits.h. What is not refused goes to the edit's own handling, so
// the text limit, backspace and the selection work as in any edit.
#include "console/filter_edits.h"

#include <cstring>

namespace console {
namespace {

constexpr const char* FILE_NAME_REFUSED = "<>=,;:.*?[]()/+!~ \\";  // a base name: no directory either
constexpr UINT REFUSAL_BEEP = static_cast<UINT>(-1);

// WM_CHAR carries the character as an unsigned byte: 0xE9 is above 31, not a control character.
unsigned char CharOf(const owl::TMessage& msg) { return static_cast<unsigned char>(msg.WParam & 0xFF); }

bool IsIn(unsigned char ch, const char* set) { return ch != 0 && std::strchr(set, ch) != nullptr; }

std::string TextOf(HWND window) {
  const int length = GetWindowTextLength(window);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  text.resize(static_cast<std::size_t>(GetWindowText(window, text.data(), length + 1)));
  return text;
}

// The text read as a number: its leading digits, saturated far above any maximum.
long NumberOf(const std::string& text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value > 100000000L ? value : value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// ---- TCharSetEdit ----------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TCharSetEdit, owl::TEdit)
  EV_MESSAGE(WM_CHAR, FilterChar),
END_RESPONSE_TABLE;

TCharSetEdit::TCharSetEdit(owl::TWindowsObject* parent, int resourceId, int textLimit, const char* allowed)
    : owl::TEdit(parent, resourceId, textLimit + 1), allowed_(allowed != nullptr ? allowed : "") {}

void TCharSetEdit::FilterChar(owl::TMessage& msg) {
  const unsigned char ch = CharOf(msg);
  if (ch > 31 && !IsIn(ch, allowed_.c_str())) {
    MessageBeep(REFUSAL_BEEP);
    return;
  }
  DefaultProcessing(msg);
}

// ---- TNumberEdit -----------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TNumberEdit, owl::TEdit)
  EV_MESSAGE(WM_CHAR, FilterChar),
END_RESPONSE_TABLE;

TNumberEdit::TNumberEdit(owl::TWindowsObject* parent, int resourceId, int textLimit, long maximum)
    : owl::TEdit(parent, resourceId, textLimit + 1), maximum_(maximum) {}

void TNumberEdit::FilterChar(owl::TMessage& msg) {
  const unsigned char ch = CharOf(msg);
  if (ch < 32) {
    DefaultProcessing(msg);
    return;
  }
  if (ch < '0' || ch > '9') {
    MessageBeep(REFUSAL_BEEP);
    return;
  }
  int start = 0, end = 0;
  GetSelection(start, end);
  const std::string before = TextOf(HWindow);
  const std::string replaced = before.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
  DefaultProcessing(msg);
  // Only a digit that went in is checked: one the text limit kept out changed nothing.
  const std::string expected = before.substr(0, static_cast<std::size_t>(start)) + static_cast<char>(ch) +
                               before.substr(static_cast<std::size_t>(end));
  const std::string after = TextOf(HWindow);
  if (after != expected || NumberOf(after) <= maximum_) return;
  SetSelection(start, start + 1);
  Insert(replaced.c_str());
  SetSelection(start, start + static_cast<int>(replaced.size()));
  MessageBeep(REFUSAL_BEEP);
}

// ---- TFileNameEdit ---------------------------------------------------------------------------

DEFINE_RESPONSE_TABLE(TFileNameEdit, owl::TEdit)
  EV_MESSAGE(WM_CHAR, FilterChar),
END_RESPONSE_TABLE;

TFileNameEdit::TFileNameEdit(owl::TWindowsObject* parent, int resourceId, int textLimit)
    : owl::TEdit(parent, resourceId, textLimit + 1) {}

void TFileNameEdit::FilterChar(owl::TMessage& msg) {
  if (IsIn(CharOf(msg), FILE_NAME_REFUSED)) {
    MessageBeep(REFUSAL_BEEP);
    return;
  }
  DefaultProcessing(msg);
}

}  // namespace console
