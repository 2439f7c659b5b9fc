// INI: one key of win.ini or of a profile file named by /S, queried, set or cleared.
//
// A named file with a directory is made to exist before the write, and only ever created new:
// a file that is there but cannot be read is left as it is, never truncated.
#include <optional>
#include <string>
#include <vector>

#include "platform/dos/ascii.h"
#include "platform/dos/dos.h"
#include "platform/profile/win_profile.h"
#include "receiver/receiver.h"
#include "receiver/result_tables.h"

namespace receiver {

namespace {

constexpr const char* DEFAULT_PROFILE = "win.ini";

enum TIniFunction { INI_NONE, INI_ADD, INI_REMOVE, INI_LIST };

}  // namespace

std::int16_t QueryIniKey(TMailbox& mailbox, const std::optional<std::string>& file, const std::string& section,
                         const std::string& key) {
  if (section.empty() || key.empty()) return WriteResult(IniMessageTable, mailbox, 115);
  char value[common::MAILBOX_TEXT_BYTES] = {};
  int read = GetPrivateProfileString(section.c_str(), key.c_str(), "", value, sizeof value,
                                     file ? file->c_str() : DEFAULT_PROFILE);
  if (read <= 0) return WriteResult(IniMessageTable, mailbox, file ? 117 : 116);
  std::string text = key + "=";
  std::size_t room = common::MAILBOX_TEXT_BYTES - 1;  // the NUL
  std::size_t fixed = text.size() + 2;
  std::string valueText(value, static_cast<std::size_t>(read));
  if (fixed + valueText.size() > room) valueText.resize(fixed < room ? room - fixed : 0);
  text += valueText + "\r\n";
  mailbox.WriteText(text);
  mailbox.SetCode(0);
  return 0;
}

std::int16_t WriteIniKey(TMailbox& mailbox, const std::optional<std::string>& file, const std::string& section,
                         const std::string& key, const std::string& value, bool clearing) {
  if (section.empty() || (!clearing && (key.empty() || value.empty())))
    return WriteResult(IniMessageTable, mailbox, 119);
  if (file && file->find('\\') != std::string::npos) {
    dos::TDosFile handle;
    if (dos::OpenFile(*file, dos::OPEN_READ | dos::SHARE_DENY_NONE, handle) != dos::DOS_OK) {
      dos::DosResult made = dos::CreateFile(*file, 0, dos::OPEN_READ_WRITE, true, handle);
      if (made != dos::DOS_OK && made != dos::DOSERR_FILE_EXISTS) return WriteResult(IniMessageTable, mailbox, 118);
    }
  }
  if (WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), file ? file->c_str() : DEFAULT_PROFILE) == 0)
    return WriteResult(IniMessageTable, mailbox, file ? 117 : 120);
  return WriteResult(IniMessageTable, mailbox, 0);
}

std::int16_t RunIniCommand(TMailbox& mailbox) {
  std::vector<std::string> strings = mailbox.Strings();
  TIniFunction function = INI_NONE;
  std::optional<std::string> file;
  std::vector<std::string> texts;  // section, key, value
  for (std::size_t i = 1; i < strings.size(); ++i) {
    const std::string& token = strings[i];
    if (token[0] != '/' && token[0] != '-') {
      if (texts.size() == 3) return WriteResult(IniMessageTable, mailbox, 101);
      texts.push_back(token);
      continue;
    }
    char letter = token.size() > 1 ? dos::ToUpperAscii(token[1]) : 0;
    switch (letter) {
      case 'A': case 'R': case 'L':
        if (function != INI_NONE) return WriteResult(IniMessageTable, mailbox, 114);
        function = letter == 'A' ? INI_ADD : letter == 'R' ? INI_REMOVE : INI_LIST;
        break;
      case 'H': return WriteResult(IniMessageTable, mailbox, 100);
      case 'S':
        if (file) return WriteResult(IniMessageTable, mailbox, 106);
        if (token.size() < 3 || (token[2] != ':' && token[2] != '=')) return WriteResult(IniMessageTable, mailbox, 105);
        // "/S:" with no name (as a script line without a file gives it) is the default file.
        if (token.size() > 3) file = token.substr(3);
        else file = std::nullopt;
        break;
      default: return WriteResult(IniMessageTable, mailbox, 104);
    }
  }
  texts.resize(3);
  if (function == INI_ADD) return WriteIniKey(mailbox, file, texts[0], texts[1], texts[2], false);
  if (function == INI_REMOVE) return WriteIniKey(mailbox, file, texts[0], texts[1], "", true);
  return QueryIniKey(mailbox, file, texts[0], texts[1]);
}

}  // namespace receiver
