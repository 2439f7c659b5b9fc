// Catalogue messages: see messages.h.
#include "console/messages.h"

#include <string>

#include "catalogue/catalogue_ids.h"
#include "console/console_state.h"
#include "platform/format/format.h"

namespace console {
namespace {

char sharedText[MESSAGE_ROOM];

constexpr const char* INVALID_MESSAGE_TEXT = "** Invalid message ID or message resource missing **\nMessage ID = %d";
constexpr const char* INVALID_SEVERITY_CAPTION = "*** INVALID SEVERITY CODE ***";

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
