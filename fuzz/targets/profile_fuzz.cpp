// Profile files from any bytes: the document model and the Windows profile calls over a planted
// file. A document serialized and parsed again serializes the same; a key set with well-formed
// names is found with its trimmed value; a query writes no more than its room (a heap block of
// exactly that size) and ends in a NUL.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/support/fuzz_world.h"
#include "platform/profile/ini_document.h"
#include "platform/profile/win_profile.h"

namespace {

// What a caller may pass as a name: no line breaks, no '=' or ']' and not empty once trimmed.
bool WellFormedName(std::string_view name) {
  const std::string_view trimmed = profile::TrimBlanks(name);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return false;
  for (char c : name)
    if (c == '\r' || c == '\n' || c == '=' || c == ']' || c == '\0') return false;
  return true;
}

bool OneLine(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

void Query(const char* app, const char* key, std::size_t room) {
  std::unique_ptr<char[]> out(new char[room]);
  const int got = GetPrivateProfileString(app, key, "default", out.get(), static_cast<int>(room), "F:\\FUZZ.INI");
  KV_FUZZ_CHECK(got >= 0 && static_cast<std::size_t>(got) < room, "a query returned more than its room");
}

}  // namespace

// Input: the room (one byte), section, key and value up to NULs, then the file's text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fuzzsupport::TFuzzWorld& world = fuzzsupport::TFuzzWorld::Get();
  fuzzsupport::TFuzzInput input(data, size);
  const std::size_t room = 1 + input.U8() % 64;
  const std::string section = input.Until('\0');
  const std::string key = input.Until('\0');
  const std::string value = input.Until('\0');
  const std::string text = input.Rest();

  profile::TIniDocument document = profile::TIniDocument::Parse(text);
  const std::string once = document.Serialize();
  KV_FUZZ_CHECK(profile::TIniDocument::Parse(once).Serialize() == once, "a serialized document reads differently");
  for (const std::string& name : document.SectionNames())
    for (const std::string& entry : document.KeyNames(name))
      KV_FUZZ_CHECK(document.Find(name, entry).has_value(), "a listed key is not found: " + name + "/" + entry);
  if (WellFormedName(section) && WellFormedName(key) && OneLine(value)) {
    document.Set(section, key, value);
    const auto found = document.Find(section, key);
    KV_FUZZ_CHECK(found && *found == profile::TrimBlanks(value), "a key set is not found: " + section + "/" + key);
    KV_FUZZ_CHECK(document.DeleteKey(section, key) && !document.Find(section, key), "a key deleted is still there");
  }
  document.DeleteSection(section);

  world.ClearDrive();
  world.Plant("FUZZ.INI", text);
  Query(section.c_str(), key.c_str(), room);
  Query(section.c_str(), nullptr, room);
  Query(nullptr, nullptr, room);
  GetPrivateProfileInt(section.c_str(), key.c_str(), 7, "F:\\FUZZ.INI");
  if (WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), "F:\\FUZZ.INI") != 0 &&
      OneLine(value) && WellFormedName(section) && WellFormedName(key)) {
    std::unique_ptr<char[]> out(new char[value.size() + 2]);
    GetPrivateProfileString(section.c_str(), key.c_str(), "", out.get(), static_cast<int>(value.size() + 2),
                            "F:\\FUZZ.INI");
    KV_FUZZ_CHECK(std::string_view(out.get()) == profile::TrimBlanks(value), "a value written reads back otherwise");
  }
  return 0;
}
