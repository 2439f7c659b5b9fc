// The formatter: one scanner of format pieces shared by Format and FormatMatches, so the check
// and the output can never disagree about what a format takes.
//
// Invariants: no argument is read beyond the list given; the bounded output never writes past its
// room; widths and precisions are capped so that a format from data cannot demand unbounded work.
#include <climits>
#include <optional>

#include "platform/format/format.h"

namespace format {
namespace {

// Digits in the format that go above this make the conversion ill-formed, while a * argument is
// clamped to it. PutInteger also sizes its digit buffer from it.
constexpr int MAX_FIELD = 4095;

// ScanSpec fills this from the format alone. Render changes width, precision and left on its own
// copy, so ScanFormat still counts arguments from the scanned values.
struct Spec {
  bool left = false, zero = false, plus = false, space = false, alt = false;
  bool starWidth = false, starPrecision = false;
  int width = 0;
  int precision = -1;  // -1: none
  bool isLong = false;
  char conversion = 0;
  bool wellFormed = false;
  std::string_view source;  // the conversion as it stands in the format, from its '%'
};

// Reads one conversion starting at fmt[at] == '%'; at ends after it.
Spec ScanSpec(std::string_view fmt, std::size_t& at) {
  Spec directive;
  const std::size_t start = at++;
  // Every exit goes through here, so source covers exactly what was consumed, even on failure.
  // "%99999d" stops after "%9999", where the cap is passed; the remaining "9d" is then walked as
  // plain text, and the output still reads "%99999d".
  auto finish = [&](bool ok) {
    directive.wellFormed = ok;
    directive.source = fmt.substr(start, at - start);
    return directive;
  };
  // No digits at all is a success with 0, so "%.d" has precision 0 rather than none. Testing the
  // cap after each digit keeps value from overflowing however long the run of digits is.
  auto number = [&](int& value) {
    value = 0;
    while (at < fmt.size() && fmt[at] >= '0' && fmt[at] <= '9') {
      value = value * 10 + (fmt[at++] - '0');
      if (value > MAX_FIELD) return false;
    }
    return true;
  };
  // A leading 0 is taken here and not as part of the width: "%08d" is the zero flag and width 8.
  for (; at < fmt.size(); ++at) {
    char c = fmt[at];
    if (c == '-') directive.left = true;
    else if (c == '0') directive.zero = true;
    else if (c == '+') directive.plus = true;
    else if (c == ' ') directive.space = true;
    else if (c == '#') directive.alt = true;
    else break;
  }
  if (at < fmt.size() && fmt[at] == '*') {
    directive.starWidth = true;
    ++at;
  } else if (!number(directive.width)) {
    return finish(false);
  }
  if (at < fmt.size() && fmt[at] == '.') {
    ++at;
    if (at < fmt.size() && fmt[at] == '*') {
      directive.starPrecision = true;
      ++at;
    } else if (!number(directive.precision)) {
      return finish(false);
    }
  }
  // h is consumed but changes nothing, since integers are 16-bit without l. One letter is taken at
  // most, so in "%lld" the second l is read as the conversion and refused.
  if (at < fmt.size() && (fmt[at] == 'l' || fmt[at] == 'h')) directive.isLong = fmt[at++] == 'l';
  if (at >= fmt.size()) return finish(false);
  directive.conversion = fmt[at++];
  switch (directive.conversion) {
    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c': case 's': case '%':
      return finish(true);
    default:
      return finish(false);
  }
}

// '%' takes nothing even with a star, as in "%*%". Render and FormatMatches also return on '%'
// before they look at stars; the three must agree or later positions shift.
int ArgumentsTaken(const Spec& directive) {
  if (directive.conversion == '%') return 0;
  return 1 + (directive.starWidth ? 1 : 0) + (directive.starPrecision ? 1 : 0);
}

bool Accepts(char conversion, ArgKind kind) {
  if (conversion == 's') return kind == ArgKind::Text;
  return kind != ArgKind::Text;  // a char is a number everywhere but %s
}

// Walks fmt: literal text goes to onText, each conversion to onSpec with the position of its
// first argument.
template <typename TextFn, typename SpecFn>
void ScanFormat(std::string_view fmt, TextFn onText, SpecFn onSpec) {
  std::size_t at = 0;
  std::size_t position = 0;
  while (at < fmt.size()) {
    std::size_t percent = fmt.find('%', at);
    if (percent == std::string_view::npos) percent = fmt.size();
    if (percent > at) onText(fmt.substr(at, percent - at));
    at = percent;
    if (at >= fmt.size()) break;
    Spec directive = ScanSpec(fmt, at);
    onSpec(directive, position);
    // position moves by what the format asks for, whether or not the arguments fitted.
    // "%-10.10s|%s" with 12 and "ok" writes the first conversion literally and still gives "ok" to
    // the second.
    if (directive.wellFormed) position += ArgumentsTaken(directive);
  }
}

// Bounded output: counts everything, stores what fits.
class TSink {
 public:
  TSink(char* out, std::size_t room) : out_(out), room_(room) {}
  explicit TSink(std::string* text) : text_(text) {}

  void Put(char c) {
    // The last slot is kept for the NUL. The test adds 1 to length_ because room_ - 1 would wrap
    // around for a room of 0.
    if (text_ != nullptr) text_->push_back(c);
    else if (length_ + 1 < room_) out_[length_] = c;
    ++length_;
  }
  void Put(std::string_view s) {
    for (char c : s) Put(c);
  }
  void Repeat(char c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  void Finish() {
    // After a cut, length_ lies beyond the buffer, so the NUL goes into the last slot: "SD002A" in
    // a room of 4 leaves "SD0" and a NUL at index 3.
    if (text_ == nullptr && room_ > 0) out_[length_ < room_ ? length_ : room_ - 1] = 0;
  }
  std::size_t Length() const { return length_; }

 private:
  char* out_ = nullptr;
  std::size_t room_ = 0;
  std::string* text_ = nullptr;
  std::size_t length_ = 0;
};

// The prefix is kept apart from the body so that zeros go between sign and digits: -42 in "%05d"
// is "-", two zeros and "42". The left flag is tested first and so overrides zeroPad.
void PutPadded(TSink& sink, const Spec& directive, std::string_view prefix, std::string_view body, bool zeroPad) {
  int pad = directive.width - static_cast<int>(prefix.size() + body.size());
  if (pad < 0) pad = 0;
  if (directive.left) {
    sink.Put(prefix);
    sink.Put(body);
    sink.Repeat(' ', pad);
  } else if (zeroPad) {
    sink.Put(prefix);
    sink.Repeat('0', pad);
    sink.Put(body);
  } else {
    sink.Repeat(' ', pad);
    sink.Put(prefix);
    sink.Put(body);
  }
}

void PutText(TSink& sink, const Spec& directive, std::string_view text) {
  if (directive.precision >= 0 && static_cast<std::size_t>(directive.precision) < text.size())
    text = text.substr(0, static_cast<std::size_t>(directive.precision));
  PutPadded(sink, directive, {}, text, directive.zero);
}

void PutInteger(TSink& sink, const Spec& directive, std::int64_t raw) {
  const char conv = directive.conversion;
  const bool isSigned = conv == 'd' || conv == 'i';
  std::int64_t value;
  if (directive.isLong) value = isSigned ? std::int64_t{static_cast<std::int32_t>(raw)} : std::int64_t{static_cast<std::uint32_t>(raw)};
  else value = isSigned ? std::int64_t{static_cast<std::int16_t>(raw)} : std::int64_t{static_cast<std::uint16_t>(raw)};

  const bool negative = value < 0;
  // value has at most 32 significant bits in a 64-bit type, so negating even -2147483648 cannot
  // overflow.
  std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
  const unsigned base = (conv == 'x' || conv == 'X') ? 16 : conv == 'o' ? 8 : 10;
  const char* digitSet = conv == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

  // Digits are collected lowest first and reversed into body. The buffer holds the longest case: a
  // precision of 4095 and the one zero that # may add.
  char digits[MAX_FIELD + 32];
  int count = 0;
  for (std::uint64_t v = magnitude; v != 0; v /= base) digits[count++] = digitSet[v % base];
  // The value 0 leaves the loop above with no digits. Without a precision the minimum of 1 turns
  // that into "0"; an explicit 0 leaves it empty.
  int minimum = directive.precision < 0 ? 1 : directive.precision;
  while (count < minimum) digits[count++] = '0';
  // digits[count - 1] is the leading digit. 8 gives "10" and becomes "010"; a plain 0 gets no
  // second zero, but "%#.0o" of 0 still prints "0".
  if (directive.alt && conv == 'o' && (count == 0 || digits[count - 1] != '0')) digits[count++] = '0';
  std::string body(digits, static_cast<std::size_t>(count));
  body.assign(body.rbegin(), body.rend());

  std::string prefix;
  if (negative) prefix = "-";
  else if (isSigned && directive.plus) prefix = "+";
  else if (isSigned && directive.space) prefix = " ";
  if (directive.alt && magnitude != 0 && base == 16) prefix += conv == 'X' ? "0X" : "0x";
  PutPadded(sink, directive, prefix, body, directive.zero && directive.precision < 0);
}

void Render(TSink& sink, std::string_view fmt, std::initializer_list<Arg> args) {
  const Arg* list = args.begin();
  const std::size_t count = args.size();
  auto argAt = [&](std::size_t i) -> const Arg* { return i < count ? &list[i] : nullptr; };

  ScanFormat(fmt, [&](std::string_view text) { sink.Put(text); },
             [&](Spec directive, std::size_t position) {
               if (!directive.wellFormed) return sink.Put(directive.source);
               if (directive.conversion == '%') return sink.Put('%');
               // Takes the next argument and steps the lambda's own copy of position, so after the
               // stars it points at the value to convert.
               auto starValue = [&](std::optional<int>& into) {
                 const Arg* a = argAt(position++);
                 if (a == nullptr || a->kind == ArgKind::Text) return false;
                 // Clamped while still 64-bit, so the narrowing to int loses nothing.
                 into = a->number > MAX_FIELD ? MAX_FIELD : a->number < -MAX_FIELD ? -MAX_FIELD : static_cast<int>(a->number);
                 return true;
               };
               std::optional<int> width, precision;
               if (directive.starWidth && !starValue(width)) return sink.Put(directive.source);
               if (directive.starPrecision && !starValue(precision)) return sink.Put(directive.source);
               // All checks come before any output of this conversion, so it is either rendered
               // whole or written literally.
               const Arg* a = argAt(position);
               if (a == nullptr || !Accepts(directive.conversion, a->kind)) return sink.Put(directive.source);
               if (width) {
                 // A negative * width means left-aligned: -5 and 7 in "%*d" give "7" and four
                 // spaces.
                 if (*width < 0) directive.left = true;
                 directive.width = *width < 0 ? -*width : *width;
               }
               if (precision) directive.precision = *precision < 0 ? -1 : *precision;

               if (directive.conversion == 's') return PutText(sink, directive, a->text);
               if (directive.conversion == 'c') {
                 const char c = static_cast<char>(a->number);
                 // Without this, "%.0c" would cut the char away. The explicit length of 1 below
                 // also lets a char of 0 through.
                 directive.precision = -1;
                 return PutText(sink, directive, std::string_view(&c, 1));
               }
               PutInteger(sink, directive, a->number);
             });
  sink.Finish();
}

int ClampLength(std::size_t length) { return length > INT_MAX ? INT_MAX : static_cast<int>(length); }

}  // namespace

int Format(char* out, std::size_t room, std::string_view fmt, std::initializer_list<Arg> args) {
  // A null out gets room 0 whatever the caller passed, so the call just measures.
  TSink sink(out, out == nullptr ? 0 : room);
  Render(sink, fmt, args);
  return ClampLength(sink.Length());
}

std::string Format(std::string_view fmt, std::initializer_list<Arg> args) {
  std::string text;
  TSink sink(&text);
  Render(sink, fmt, args);
  return text;
}

bool FormatMatches(std::string_view fmt, std::initializer_list<ArgKind> kinds) {
  bool matches = true;
  ScanFormat(fmt, [](std::string_view) {},
             [&](const Spec& directive, std::size_t position) {
               if (!directive.wellFormed) {
                 matches = false;
                 return;
               }
               // Must take arguments in Render's order: width star, precision star, value. Stars
               // are checked as 'd', so a Char passes here as it does in starValue.
               auto take = [&](char conversion) {
                 if (position >= kinds.size() || !Accepts(conversion, kinds.begin()[position])) matches = false;
                 ++position;
               };
               if (directive.conversion == '%') return;
               if (directive.starWidth) take('d');
               if (directive.starPrecision) take('d');
               take(directive.conversion);
             });
  return matches;
}

}  // namespace format
