// Directory lists in dialogs over the DOS layer: the files of a pattern, sub-directories as
// "[name]", drives as "[-c-]", and the selection read back as a name, "name\" or "c:".
//
// Invariants: a list shows names as the directory listing of this platform did, in lower case;
// the path searchSpec given to DlgDirList is written back (the pattern alone) only when that fits in
// the text it held; every copy into a caller's buffer is bounded by its room.
#include <algorithm>
#include <cstring>

#include "platform/dos/dos.h"
#include "platform/win/core.h"

namespace win::detail {

namespace {

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool IsRootDirectory() {
  std::string dir;
  // A directory that cannot be read counts as the root, so that no "[..]" is offered for it.
  if (dos::GetCurrentDirectory(0, dir) != dos::DOS_OK) return true;
  return dir.empty() || dir == "\\";
}

}  // namespace

// Collects files, then sub-directories, then drives, each part as fileType asks. An empty pattern
// means "*.*". ok turns false only when the file search fails for a reason other than finding
// nothing.
std::vector<std::string> DirectoryListEntries(std::string_view pattern, UINT fileType, bool& ok) {
  std::vector<std::string> out;
  ok = true;
  std::string searchSpec = pattern.empty() ? std::string("*.*") : std::string(pattern);
  // DDL_EXCLUSIVE without a file attribute skips the files: together with DDL_DRIVES it lists
  // drives alone.
  if (!(fileType & DDL_EXCLUSIVE) || (fileType & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE))) {
    std::uint16_t mask = dos::ATTR_NORMAL;
    if (fileType & DDL_HIDDEN) mask |= dos::ATTR_HIDDEN;
    if (fileType & DDL_SYSTEM) mask |= dos::ATTR_SYSTEM;
    dos::TFindData find;
    dos::DosResult rc = dos::FindFirst(searchSpec, mask, find);
    if (rc != dos::DOS_OK && rc != dos::DOSERR_FILE_NOT_FOUND && rc != dos::DOSERR_NO_MORE_FILES) {
      ok = false;
      return out;
    }
    for (; rc == dos::DOS_OK; rc = dos::FindNext(find)) {
      if (find.attributes & dos::ATTR_DIRECTORY) continue;
      // Under DDL_EXCLUSIVE a file needs at least one of the requested attributes; a file with
      // none of them is left out.
      if ((fileType & DDL_EXCLUSIVE) && !(find.attributes & (fileType & 0x27))) continue;
      out.push_back(Lower(find.name));
    }
  }
  if (fileType & DDL_DIRECTORY) {
    std::size_t cut = searchSpec.find_last_of("\\:");
    // Directories are listed whatever the file pattern says: "c:\docs\*.txt" is searched again as
    // "c:\docs\*.*". The parent entry is added only for a pattern without a path, because it
    // refers to the current directory.
    std::string dirSpec = (cut == std::string::npos ? std::string() : searchSpec.substr(0, cut + 1)) + "*.*";
    if (cut == std::string::npos && !IsRootDirectory()) out.push_back("[..]");
    dos::TFindData find;
    for (dos::DosResult rc = dos::FindFirst(dirSpec, dos::ATTR_DIRECTORY, find); rc == dos::DOS_OK;
         rc = dos::FindNext(find)) {
      std::string name = find.name;
      // The search can return plain files as well, so the attribute is tested. The entry ".." is
      // dropped since "[..]" was dealt with above.
      if (!(find.attributes & dos::ATTR_DIRECTORY) || name == "." || name == "..") continue;
      out.push_back("[" + Lower(name) + "]");
    }
  }
  if (fileType & DDL_DRIVES) {
    for (const dos::DriveEntry& drive : dos::ListDrives()) {
      std::string entry = "[-";
      entry.push_back(static_cast<char>(drive.letter - 'A' + 'a'));
      entry += "-]";
      out.push_back(entry);
    }
  }
  return out;
}

}  // namespace win::detail

using namespace win::detail;

// Splits the specification into place and pattern, moves to the place, and only then fills the
// list from the bare pattern. For "c:\docs\*.txt" the drive becomes c, the directory "\docs" and
// the pattern "*.txt". The drive and directory stay changed even when a later step returns FALSE.
int DlgDirList(HWND dialog, LPSTR pathSpec, int listBoxId, int staticPathId, UINT fileType) {
  std::string searchSpec = pathSpec != nullptr && *pathSpec != 0 ? std::string(pathSpec) : std::string("*.*");
  std::replace(searchSpec.begin(), searchSpec.end(), '/', '\\');
  std::string pattern = searchSpec;
  std::size_t cut = searchSpec.find_last_of("\\:");
  std::string place = cut == std::string::npos ? std::string() : searchSpec.substr(0, cut + 1);
  if (cut != std::string::npos) pattern = searchSpec.substr(cut + 1);
  if (pattern.find_first_of("*?") == std::string::npos) {
    // A name without wildcards is a directory (or drive) to go to.
    dos::ResolvedPath resolved;
    if (!pattern.empty() || !place.empty()) {
      // Tested before anything is changed, so a name that is not a directory leaves the drive, the
      // directory and the caller's text as they were.
      if (dos::ResolvePath(searchSpec, resolved) != dos::DOS_OK || !resolved.isDirectory) return FALSE;
      place = searchSpec;
    }
    pattern = "*.*";
  }
  if (place.size() >= 2 && place[1] == ':') {
    if (dos::SetCurrentDrive(place[0]) != dos::DOS_OK) return FALSE;
    place = place.substr(2);
  }
  if (!place.empty()) {
    // The trailing separator is dropped from "\docs\", but a lone "\" has to stay because it names
    // the root.
    if (place.size() > 1 && place.back() == '\\') place.pop_back();
    if (dos::ChangeDirectory(place) != dos::DOS_OK) return FALSE;
  }
  // The old text's length is the only known room. "c:\docs\*.txt" shrinks to "*.txt", while "a"
  // cannot hold "*.*" and is left unchanged.
  if (pathSpec != nullptr && pattern.size() <= std::strlen(pathSpec)) {
    std::memcpy(pathSpec, pattern.c_str(), pattern.size() + 1);
  }
  if (listBoxId != 0) {
    HWND list = GetDlgItem(dialog, listBoxId);
    if (list == nullptr) return FALSE;
    // List and combo boxes number their messages differently, so the class decides which set is
    // sent.
    bool combo = dos::EqualsIgnoreCase(Find(list)->className, "COMBOBOX");
    SendMessage(list, combo ? CB_RESETCONTENT : LB_RESETCONTENT, 0, 0);
    bool ok = true;
    for (const std::string& entry : DirectoryListEntries(pattern, fileType, ok))
      SendMessage(list, combo ? CB_ADDSTRING : LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    // The old content is already gone at this point, so a failed search does not leave outdated
    // names in the list.
    if (!ok) return FALSE;
  }
  if (staticPathId != 0) {
    std::string dir;
    char drive = dos::GetCurrentDrive();
    if (dos::GetCurrentDirectory(0, dir) == dos::DOS_OK) {
      std::string shown;
      shown.push_back(drive);
      shown += ":";
      // An empty directory stands for the root, so drive C shows as "c:\" once lowered.
      shown += dir.empty() ? "\\" : dir;
      SetDlgItemText(dialog, staticPathId, Lower(shown).c_str());
    }
  }
  return TRUE;
}

// TRUE means a directory or drive was selected. FALSE covers both a file and a failure; in the
// failure cases the buffer, when there is one with room, holds an empty string.
BOOL DlgDirSelectEx(HWND dialog, LPSTR buffer, int room, int listBoxId) {
  if (buffer == nullptr || room <= 0) return FALSE;
  buffer[0] = 0;
  HWND list = GetDlgItem(dialog, listBoxId);
  if (list == nullptr) return FALSE;
  LRESULT index = SendMessage(list, LB_GETCURSEL, 0, 0);
  if (index < 0) return FALSE;
  LRESULT length = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (length < 0) return FALSE;
  // One extra character makes room for the terminator that LB_GETTEXT writes; the resize below
  // takes it off again.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(length));
  std::string out;
  BOOL directory = FALSE;
  // Drives are tested before directories because "[-c-]" also has the brackets of a directory
  // entry. It gives "c:", while "[docs]" gives "docs\".
  if (text.size() == 5 && text.compare(0, 2, "[-") == 0 && text.compare(3, 2, "-]") == 0) {
    out = std::string(1, text[2]) + ":";
    directory = TRUE;
  } else if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
    out = text.substr(1, text.size() - 2) + "\\";
    directory = TRUE;
  } else {
    out = text;
    // A name without an extension gets a final dot, so "makefile" is returned as "makefile.".
    if (out.find('.') == std::string::npos) out += ".";
  }
  CopyToBuffer(out, buffer, room);
  return directory;
}

BOOL DlgDirSelect(HWND dialog, LPSTR buffer, int listBoxId) { return DlgDirSelectEx(dialog, buffer, 128, listBoxId); }
