// Parsing of the start option string; a bad string changes nothing.
#include "platform/recmgr/start_options.h"

#include "platform/dos/ascii.h"

#include <cctype>

namespace recmgr {

namespace {

// Holds one row per option letter: the member of TStartOptions it sets and the inclusive range it
// accepts. ParseStartOptions walks the text once, looks each letter up here and fills a local copy
// that reaches the caller only when the whole string has passed.
struct TOptionRule {
  char letter;
  std::uint16_t TStartOptions::*value;
  std::uint32_t minimum;
  std::uint32_t maximum;
};

constexpr TOptionRule RULES[] = {
    {'M', &TStartOptions::memoryKilobytes, 1, 64},
    {'P', &TStartOptions::maxPageSize, 512, 4096},
    {'F', &TStartOptions::maxOpenFiles, 1, 255},
    {'U', &TStartOptions::users, 0, 255},
    {'L', &TStartOptions::locks, 0, 255},
};

}  // namespace

RctStatus ParseStartOptions(std::string_view text, TStartOptions& out) {
  TStartOptions options;
  unsigned seen = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      ++at;
      continue;
    }
    // Spaces are skipped only between options; slash, letter and colon must be adjacent. The
    // bounds check comes first, so a string ending in "/m" is refused without reading past it.
    if (text[at] != '/' || at + 2 >= text.size() || text[at + 2] != ':') return RCT_STATUS_INVALID_OPTIONS;
    char letter = dos::ToUpperAscii(text[at + 1]);
    at += 3;
    std::uint32_t number = 0;
    std::size_t digits = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at, ++digits) {
      number = number * 10 + static_cast<std::uint32_t>(text[at] - '0');
      // Checked after every digit, so the product never exceeds 655359 and the later cast to 16
      // bits loses nothing.
      if (number > 0xFFFF) return RCT_STATUS_INVALID_OPTIONS;
    }
    if (digits == 0) return RCT_STATUS_INVALID_OPTIONS;
    std::size_t rule = 0;
    while (rule < std::size(RULES) && RULES[rule].letter != letter) ++rule;
    if (rule == std::size(RULES) || (seen & (1u << rule)) || number < RULES[rule].minimum ||
        number > RULES[rule].maximum)
      return RCT_STATUS_INVALID_OPTIONS;
    // A multiple of 512 as well as in range: 1000 passes the table and fails here.
    if (letter == 'P' && number % 512 != 0) return RCT_STATUS_INVALID_OPTIONS;
    seen |= 1u << rule;
    options.*RULES[rule].value = static_cast<std::uint16_t>(number);
  }
  out = options;
  return RCT_STATUS_OK;
}

}  // namespace recmgr
