// The headless driver's script text from any bytes, and key names: a script either parses or
// names the line at fault, and a key list that parses gives back its names as a list that parses
// to the same keys, and an escaped text comes back from a script as it was.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_world.h"
#include "platform/ui/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<ui::TStep> steps;
  std::string error;
  if (!ui::ParseScript(text, steps, error))
    KV_FUZZ_CHECK(error.rfind("line ", 0) == 0, "a refused script without its line: " + error);

  std::vector<UINT> keys;
  if (ui::ParseKeys(text, keys)) {
    std::vector<UINT> again;
    KV_FUZZ_CHECK(ui::ParseKeys(ui::KeyNames(keys), again) && again == keys,
                  "key names do not parse back: " + ui::KeyNames(keys));
  }
  // Any text, escaped, is typed back as it was.
  std::vector<ui::TStep> typed;
  std::string typeError;
  const bool parsed = ui::ParseScript("type 104 \"" + ui::EscapeScriptText(text) + "\"\n", typed, typeError);
  KV_FUZZ_CHECK(parsed && typed.size() == 1 && typed[0].text == text,
                "an escaped text does not come back: " + ui::EscapeScriptText(text) + " " + typeError);
  return 0;
}
