// The text form of the driver's steps (KV_UI_SCRIPT): one step per line, as README.md describes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/driver.h"

namespace ui {

// Parses a whole script. On a bad line returns false with "line N: what is wrong" in error.
bool ParseScript(std::string_view text, std::vector<TStep>& steps, std::string& error);
// A text with the escapes a script string uses (\n, \t, \r, \\, \").
std::string EscapeScriptText(std::string_view text);
// "CTRL+ENTER" <-> {VK_CONTROL, VK_RETURN}; false for an unknown key name.
bool ParseKeys(std::string_view text, std::vector<UINT>& keys);
std::string KeyNames(const std::vector<UINT>& keys);

}  // namespace ui
