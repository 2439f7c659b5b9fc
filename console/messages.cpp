// Catalogue messages: see messages.h.
#include "console/messages.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "catalogue/catalogue_ids.h"
#include "console/console_state.h"
#include "platform/format/format.h"

namespace console {
namespace {

char sharedText[MESSAGE_ROOM];

constexpr const char* INVALID_MESSAGE_TEXT = "** Invalid message ID or message resource missing **\nMessage ID = %d";
constexpr const char* INVALID_SEVERITY_CAPTION = "*** INVALID SEVERITY CODE ***";

// Action and completion codes with texts of their own run from 0 to 33.
constexpr std::int32_t LAST_ACTION_CODE = 33;

// The insert goes to a string conversion and the number to a numeric one. A text with a number
// conversion alone gets the number in first place; a text that fits neither form is formatted all
// the same, its mismatched conversions written out as they stand.
void FormatCatalogueText(const char* text, std::string_view insert, std::int32_t number) {
  using format::ArgKind;
  if (!format::FormatMatches(text, {ArgKind::Text, ArgKind::Number}) && format::FormatMatches(text, {ArgKind::Number}))
    format::Format(sharedText, sizeof sharedText, text, {number});
  else
    format::Format(sharedText, sizeof sharedText, text, {insert, number});
}

}  // namespace

const char* FormatString(UINT id, std::string_view insert, std::int32_t number) {
  const HINSTANCE catalogueLibrary = g_console.catalogueLibrary;
  char text[MESSAGE_ROOM];
  if (catalogueLibrary != nullptr && LoadString(catalogueLibrary, id, text, sizeof text) > 0)
    FormatCatalogueText(text, insert, number);
  else
    format::Format(sharedText, sizeof sharedText, INVALID_MESSAGE_TEXT, {id});
  return sharedText;
}

const char* JobActionText(std::int32_t code, bool failed) {
  if (code < 0 || code > LAST_ACTION_CODE) return FormatString(catalogue::MSG_INVALID_ACTION_CODE, {}, code);
  return FormatString(static_cast<UINT>((failed ? catalogue::ACTION_FAILURE_TEXT_BASE : catalogue::NODE_STATUS_TEXT_BASE) + code));
}

const char* CompletionCodeText(std::int32_t code) {
  if (code >= 0 && code <= LAST_ACTION_CODE) return FormatString(static_cast<UINT>(catalogue::COMPLETION_TEXT_BASE + code));
  const auto lowByte = static_cast<UINT>(code & 0xFF);
  if (code < 0 && lowByte >= 128) return FormatString(catalogue::STORAGE_COMPLETION_TEXT_BASE + (lowByte - 128));
  return FormatString(catalogue::MSG_INVALID_STATUS_CODE, {}, code);
}

bool ReadErrorMessage(UINT id, format::Arg first, format::Arg second, char* out, std::size_t room) {
  if (out == nullptr || room == 0) return false;
  out[0] = 0;
  HINSTANCE library = LoadLibrary(ERROR_MESSAGE_LIBRARY);
  if (reinterpret_cast<std::uintptr_t>(library) < HINSTANCE_ERROR) return false;
  char text[MESSAGE_ROOM];
  const bool found = LoadString(library, id, text, sizeof text) > 0;
  FreeLibrary(library);
  if (!found) return false;
  format::Format(out, std::min<std::size_t>(room, MESSAGE_ROOM), text, {first, second});
  return true;
}

int ShowStringMessage(HWND window, UINT id, int severity, UINT style, std::string_view insert, std::int32_t number) {
  // Copied out of the shared buffer: a FormatString while the box is open must not change it.
  const std::string text = FormatString(id, insert, number);
  const HINSTANCE catalogueLibrary = g_console.catalogueLibrary;
  char caption[MESSAGE_ROOM];
  if (severity < 0 || catalogueLibrary == nullptr ||
      LoadString(catalogueLibrary, catalogue::CAPTION_BASE + static_cast<UINT>(severity), caption, sizeof caption) <= 0)
    format::Format(caption, sizeof caption, INVALID_SEVERITY_CAPTION, {});
  return MessageBox(window, text.c_str(), caption, style);
}

}  // namespace console
