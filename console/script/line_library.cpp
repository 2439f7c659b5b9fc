// The script-language string libraries: see line_library.h.
#include "console/script/line_library.h"

#include <array>
#include <utility>
#include <vector>

namespace script {
namespace {

HINSTANCE g_lineLibrary = nullptr;

}  // namespace

HINSTANCE LineLibrary() { return g_lineLibrary; }

// Only replaces the handle. The previous library is not freed here, so whoever loaded it must
// still release it.
void SetLineLibrary(HINSTANCE library) { g_lineLibrary = library; }

HINSTANCE LoadScriptLibrary(const char* name) {
  HINSTANCE library = LoadLibrary(name);
  // A failed load may come back as a small error number instead of null, so values up to
  // HINSTANCE_ERROR are turned into null.
  return reinterpret_cast<std::uintptr_t>(library) > HINSTANCE_ERROR ? library : nullptr;
}

std::string LoadLibraryString(HINSTANCE library, UINT id, int room) {
  if (library == nullptr || room <= 0) return {};
  std::vector<char> buffer(static_cast<std::size_t>(room), 0);
  const int length = LoadString(library, id, buffer.data(), room);
  return length > 0 ? std::string(buffer.data()) : std::string();
}

namespace {

// Taking all of them rules out a conversion too many; failing without the last rules out one too
// few (the last argument would be left over).
template <std::size_t... I>
bool TakesExactly(std::string_view fmt, std::span<const format::ArgKind> kinds, std::index_sequence<I...>) {
  constexpr std::size_t last = sizeof...(I);
  return format::FormatMatches(fmt, {kinds[I]..., kinds[last]}) && !format::FormatMatches(fmt, {kinds[I]...});
}

template <std::size_t N>
bool TakesExactlyN(std::string_view fmt, std::span<const format::ArgKind> kinds) {
  return TakesExactly(fmt, kinds, std::make_index_sequence<N - 1>());
}

template <std::size_t... N>
constexpr auto MakeCheckers(std::index_sequence<N...>) {
  return std::array<bool (*)(std::string_view, std::span<const format::ArgKind>), sizeof...(N)>{
      &TakesExactlyN<N + 1>...};
}

// FormatMatches is given a braced list, whose length is fixed at compile time, so there is one
// checker for each count. Three kinds use CHECKERS[2], which is TakesExactlyN<3>: it tries kinds 0
// to 2, then only 0 and 1.
constexpr auto CHECKERS = MakeCheckers(std::make_index_sequence<MAX_FORMAT_CONVERSIONS>());

}  // namespace

bool FormatTakesExactly(std::string_view fmt, std::span<const format::ArgKind> kinds) {
  // Handled first because size() - 1 would wrap around for an empty list. The limit below likewise
  // keeps the index inside the table.
  if (kinds.empty()) return format::FormatMatches(fmt, {});
  if (kinds.size() > MAX_FORMAT_CONVERSIONS) return false;
  return CHECKERS[kinds.size() - 1](fmt, kinds);
}

}  // namespace script
